#include "commands/import_entries.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace commands {
namespace {

// A record of 8 bytes: a 6-byte name, then a 2-byte code that is the key (as a grade's).
std::string grade(int name, int code) {
  char b[9];
  std::snprintf(b, sizeof b, "N%05d%02d", name, code % 100);
  return b;
}

TEST(NewEntries, EveryEntryFoundByKeyAndRecordInOrderAcrossBlocksAndGrowth) {
  NewEntries entries(8, 6, 2);
  EXPECT_FALSE(entries.holds_key("00"));
  EXPECT_FALSE(entries.holds_record(grade(0, 0)));
  // More than a block holds (64 KiB of 8-byte records) and many growths of the hash table;
  // codes repeat, so that several records share a key.
  constexpr int kCount = 30000;
  for (int i = 0; i < kCount; ++i) entries.add(grade(i, i / 7));
  ASSERT_EQ(entries.size(), size_t{kCount});
  for (int i = 0; i < kCount; ++i) {
    ASSERT_EQ(entries.record(static_cast<size_t>(i)), grade(i, i / 7));
    ASSERT_TRUE(entries.holds_record(grade(i, i / 7)));
  }
  // Every code 00-99 is taken; a record of a taken code with another name is not held.
  for (int c = 0; c < 100; ++c) EXPECT_TRUE(entries.holds_key(grade(0, c).substr(6))) << c;
  EXPECT_FALSE(entries.holds_record("N0000101"));
  EXPECT_FALSE(entries.holds_key("AB"));
}

}  // namespace
}  // namespace commands
