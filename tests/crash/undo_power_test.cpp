// Power loss during the undo of an import: the collection works through a disk that loses power
// at a random moment of `hobbydex import --undo-last` (see power_vfs.h) of a JSON import of cards,
// a new team, checklists with their number lists and wants. The next start must open every file,
// find the collection as the import left it or as it was before the import (never between, and
// never the import again once the undo said it was done), with keys that agree with the records.
//
// HOBBYDEX_POWER_CUTS sets the number of cuts (default 60); HOBBYDEX_POWER_SEED=n makes the same
// choices again as the run whose failure named seed n.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "data/files.h"
#include "power_vfs.h"
#include "support/collection.h"
#include "support/imports.h"

namespace {

using namespace collection;

uint64_t run_seed() {
  static const uint64_t seed = [] {
    if (const char* v = std::getenv("HOBBYDEX_POWER_SEED"); v && *v)
      return static_cast<uint64_t>(std::strtoull(v, nullptr, 10));
    return static_cast<uint64_t>(std::random_device{}());
  }();
  return seed;
}

int cuts() {
  if (const char* v = std::getenv("HOBBYDEX_POWER_CUTS"); v && *v) return std::max(1, std::atoi(v));
  return 60;
}

// Opens the seven files as the start does (rebuilding keys when asked to): what they hold, with
// keys that agree with it.
Model open_and_read() {
  for (const FileRef& f : all_file_refs()) {
    f.file->open();
    if (platform::error_code() == platform::StoreError::kRebuildKeys) f.file->rebuild_keys();
    EXPECT_EQ(platform::error_code(), 0)
        << f.file->name() << " does not open: " << platform::error_text() << "; " << listing();
  }
  Model m;
  if (::testing::Test::HasFailure()) {
    close_all();
    return m;
  }
  for (const FileRef& f : all_file_refs()) m.push_back(read_all(f));
  for (size_t i = 0; i < m.size(); ++i) expect_keys_agree(all_file_refs()[i], m[i]);
  close_all();
  return m;
}

class UndoPowerLoss : public ::testing::Test {
 protected:
  TestDirectory dir_{"hobbydex-undo-power"};

  void SetUp() override { power_vfs::install(); }
  void TearDown() override {
    close_all();
    power_vfs::settle();
  }
};

TEST_F(UndoPowerLoss, AnUndoCutByAPowerLossLeavesTheImportOrTheCollectionAsBeforeIt) {
  first_import();
  ASSERT_FALSE(HasFailure());
  power_vfs::settle();
  const Model before = open_and_read();
  ASSERT_FALSE(HasFailure());
  import_to_undo(300, 4);
  ASSERT_FALSE(HasFailure());
  power_vfs::settle();
  const auto imported = collection_files_here();
  const Model after = open_and_read();
  ASSERT_FALSE(HasFailure());
  ASSERT_EQ(after[kCards].size(), before[kCards].size() + 300);
  ASSERT_EQ(after[kTeams].size(), before[kTeams].size() + 1);
  ASSERT_EQ(after[kChecklists].size(), 4u);
  ASSERT_EQ(after[kWants].size(), 12u);

  // The undo without a cut: the collection as before, and how many calls it makes.
  restore_collection_files(imported);
  power_vfs::settle();
  power_vfs::cut_at(int64_t{1} << 40);  // counts every call, cuts at none
  const CommandRun whole = run_in_process({"import", "--undo-last"});
  ASSERT_EQ(whole.status, 0) << whole.err;
  const int64_t calls = power_vfs::calls();
  power_vfs::settle();
  ASSERT_TRUE(open_and_read() == before) << "the undo does not give back the collection";
  ASSERT_GT(calls, 0);

  std::mt19937_64 rng(run_seed());
  int kept = 0, undone = 0, acknowledged = 0;
  for (int round = 0; round < cuts(); ++round) {
    SCOPED_TRACE("seed " + std::to_string(run_seed()) + ", round " + std::to_string(round));
    restore_collection_files(imported);
    power_vfs::settle();
    power_vfs::cut_at(between(rng, 1, calls + calls / 10 + 1));
    const CommandRun r = run_in_process({"import", "--undo-last"});
    power_vfs::cut_now();
    close_all();
    power_vfs::materialize(rng);
    const Model m = open_and_read();
    power_vfs::settle();
    ASSERT_FALSE(HasFailure());
    if (r.status == 0) {
      ++acknowledged;
      EXPECT_TRUE(m == before) << "an undo said done is not there";
      EXPECT_EQ(r.out, whole.out);
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err.rfind("hobbydex: nothing undone: ", 0), 0u) << r.err;
    }
    if (m == after) {
      ++kept;
    } else if (m == before) {
      ++undone;
    } else {
      ADD_FAILURE() << "part of the import is undone: " << m[kCards].size() << " cards, "
                    << m[kTeams].size() << " teams, " << m[kChecklists].size() << " checklists, "
                    << m[kWants].size() << " wants";
    }
    ASSERT_FALSE(HasFailure());
  }
  std::printf("%d cuts in an undo of %lld calls: %d left the import, %d undid it (%d said done)\n",
              cuts(), static_cast<long long>(calls), kept, undone, acknowledged);
}

}  // namespace
