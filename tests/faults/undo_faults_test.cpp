// Writes that fail part way through the undo of an import: the n-th file-changing call of
// `hobbydex import --undo-last` fails (for every fourth n the undo makes, and each of the last 40,
// where the files commit), as a full or failing disk would make it. Each time the undo either says
// "nothing undone" with the disk's error and the collection keeps the import, wholly, and the undo
// then works once the disk does; or it worked around the failure, says what it removed and the
// collection is as before the import. The files open afterwards with keys that agree with their
// records.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "data/files.h"
#include "fault_vfs.h"
#include "support/collection.h"
#include "support/imports.h"

namespace {

using namespace collection;

// Opens the seven files as the start does (rebuilding keys when asked to): what they hold, with
// keys that agree with it.
Model open_and_read() {
  for (const FileRef& f : all_file_refs()) {
    f.file->open();
    if (platform::error_code() == platform::StoreError::kRebuildKeys) f.file->rebuild_keys();
    EXPECT_EQ(platform::error_code(), 0) << f.file->name() << ": " << platform::error_text();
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

class UndoFaults : public ::testing::Test {
 protected:
  TestDirectory dir_{"hobbydex-undo-faults"};

  void SetUp() override { fault_vfs::install(); }
  void TearDown() override {
    fault_vfs::disarm();
    close_all();
  }
};

TEST_F(UndoFaults, AnUndoWhoseWriteFailsKeepsTheImportWhollyAndWorksAgainLater) {
  first_import();
  ASSERT_FALSE(HasFailure());
  const Model before = open_and_read();
  import_to_undo(30, 2);
  ASSERT_FALSE(HasFailure());
  const auto imported = collection_files_here();
  const Model after = open_and_read();
  ASSERT_FALSE(HasFailure());
  ASSERT_EQ(after[kChecklists].size(), 2u);

  restore_collection_files(imported);
  fault_vfs::count();
  const CommandRun whole = run_in_process({"import", "--undo-last"});
  fault_vfs::disarm();
  ASSERT_EQ(whole.status, 0) << whole.err;
  const int64_t calls = fault_vfs::calls();
  ASSERT_GT(calls, 0);
  ASSERT_TRUE(open_and_read() == before) << "the undo does not give back the collection";

  int refused = 0, tried = 0;
  for (int64_t n = 1; n <= calls; ++n) {
    if (n % 4 != 1 && n <= calls - 40) continue;
    ++tried;
    SCOPED_TRACE("failing call " + std::to_string(n) + " of " + std::to_string(calls));
    restore_collection_files(imported);
    fault_vfs::fail_at(n);
    const CommandRun r = run_in_process({"import", "--undo-last"});
    fault_vfs::disarm();
    const Model m = open_and_read();
    if (r.status != 0) {
      ++refused;
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err.rfind("hobbydex: nothing undone: ", 0), 0u) << r.err;
      EXPECT_NE(r.err.find("DISK WRITE ERROR"), std::string::npos) << r.err;
      EXPECT_TRUE(m == after) << "a failed undo left part of itself behind";
      const CommandRun again = run_in_process({"import", "--undo-last"});
      EXPECT_EQ(again.status, 0) << again.err;
      EXPECT_EQ(again.out, whole.out);
      EXPECT_TRUE(open_and_read() == before) << "the undo tried again did not work";
    } else {
      EXPECT_EQ(r.out, whole.out);
      EXPECT_TRUE(m == before) << "an undo said done is not there";
    }
    if (HasFailure()) return;
  }
  EXPECT_GT(refused, tried / 2) << "most failing calls must fail the undo";
  std::printf("%d of %d failing calls (of the undo's %lld) refused the undo\n", refused, tried,
              static_cast<long long>(calls));
}

}  // namespace
