// The entry sorter: any number of entries, in one run or merged from many, come back in the order
// of their key bytes and then their rids.
#include "platform/store/sorter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/store/temp_file.h"

namespace platform::store {
namespace {

using Entry = std::pair<std::string, int64_t>;

std::vector<Entry> sorted_by(EntrySorter& sorter, size_t stop_after = SIZE_MAX) {
  std::vector<Entry> out;
  EXPECT_EQ(sorter.each([&](const uint8_t* key, int64_t rid) {
    out.emplace_back(std::string(reinterpret_cast<const char*>(key), sorter.width()), rid);
    return out.size() < stop_after;
  }),
            0);
  return out;
}

struct Case {
  const char* name;
  size_t width;
  size_t count;
  size_t memory;                // bytes the sort may hold: small ones make many runs to merge
  bool ascending_rids = false;  // added in rid order, as a pass over the records adds them
};

class SorterCases : public ::testing::TestWithParam<Case> {};

TEST_P(SorterCases, GivesEveryEntryInKeyThenRidOrderAgainAndAgain) {
  const Case& c = GetParam();
  std::mt19937_64 rng(c.count * 31 + c.width);
  EntrySorter sorter(c.width, c.memory);
  std::vector<Entry> expected;
  for (size_t i = 0; i < c.count; ++i) {
    // Few distinct keys, bytes 0x00 and 0xFF among them, rids in no order: many ties, which
    // the rids must order, and keys that differ only after their first eight bytes.
    std::string key(c.width, 'A');
    const uint64_t pick = rng() % 7;
    for (size_t b = 0; b < c.width; ++b)
      key[b] =
          static_cast<char>(b + 1 == c.width ? "\x00\x01\x7F\x80\xFF"[pick % 5] : 'A' + pick % 2);
    const int64_t rid = c.ascending_rids ? static_cast<int64_t>(i * 3) - 1000
                                         : static_cast<int64_t>(rng() % 1000000) - 500000;
    expected.emplace_back(key, rid);
    ASSERT_EQ(sorter.add(reinterpret_cast<const uint8_t*>(key.data()), rid), 0);
  }
  std::sort(expected.begin(), expected.end(), [](const Entry& a, const Entry& b) {
    const int k = std::memcmp(a.first.data(), b.first.data(), a.first.size());
    return k != 0 ? k < 0 : a.second < b.second;
  });
  EXPECT_EQ(sorter.size(), c.count);
  EXPECT_EQ(sorted_by(sorter), expected);
  EXPECT_EQ(sorted_by(sorter), expected) << "a second pass";
  const auto first_ten = sorted_by(sorter, 10);
  EXPECT_EQ(first_ten,
            std::vector<Entry>(expected.begin(), expected.begin() + std::min<size_t>(10, c.count)));
}

INSTANTIATE_TEST_SUITE_P(
    Sorter, SorterCases,
    ::testing::Values(Case{"None", 8, 0, 1 << 20}, Case{"OneRun", 12, 5000, 1 << 20},
                      Case{"OneByteKeys", 1, 3000, 1 << 20}, Case{"SomeRuns", 12, 5000, 100000},
                      Case{"ManyRunsWithWideKeys", 40, 20000, 64 * 1024},
                      Case{"AnEntryARun", 3, 50, 1}, Case{"RidsInOrder", 12, 5000, 1 << 20, true},
                      Case{"RidsInOrderInRuns", 9, 5000, 50000, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Sorter, EntriesAddedAfterASortAreSortedWithTheOthers) {
  EntrySorter sorter(2, 80);  // room for a few entries a run
  for (const char* key : {"BB", "AA", "CC", "AB"})
    ASSERT_EQ(sorter.add(reinterpret_cast<const uint8_t*>(key), 1), 0);
  EXPECT_EQ(sorted_by(sorter).size(), 4u);
  ASSERT_EQ(sorter.add(reinterpret_cast<const uint8_t*>("AC"), 2), 0);
  std::vector<std::string> keys;
  for (const auto& [key, rid] : sorted_by(sorter)) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"AA", "AB", "AC", "BB", "CC"}));
}

TEST(TemporaryFiles, HaveNoNameAndAreMadeInTmpWhenTmpdirCannotTakeThem) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("sortertest-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const char* old = std::getenv("TMPDIR");
  const std::string kept = old ? old : "";
  setenv("TMPDIR", dir.c_str(), 1);
  int fd = unnamed_temp_file();
  EXPECT_GE(fd, 0);
  EXPECT_EQ(write(fd, "x", 1), 1);
  EXPECT_TRUE(std::filesystem::is_empty(dir)) << "the file has a name in TMPDIR";
  close(fd);
  setenv("TMPDIR", (dir / "missing").c_str(), 1);
  fd = unnamed_temp_file();
  EXPECT_GE(fd, 0);
  close(fd);
  if (old) {
    setenv("TMPDIR", kept.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace platform::store
