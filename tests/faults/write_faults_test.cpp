// Writes that fail part way: the n-th file-changing call of an add, a change, a delete and a key
// rebuild fails (for every n the operation makes), as a full or failing disk would make it.
// Each time the store must report a disk write error and keep the collection as it was before
// the operation, wholly; the same operation must work when tried again; and the files must open
// afterwards without an error, with keys that agree with their records.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>

#include "fault_vfs.h"
#include "platform/store/store.h"
#include "support/collection.h"

namespace {

namespace fs = std::filesystem;
using namespace collection;

constexpr int kCardsInFixture = 6;

// A small collection made once: six cards with notes and two teams, kept as the bytes of its
// files so that every attempt starts from the same files.
class WriteFaults : public ::testing::Test {
 protected:
  TestDirectory dir_{"hobbydex-faults"};  // first: made before, removed after everything else

  void SetUp() override {
    fault_vfs::install();
    ASSERT_NO_FATAL_FAILURE(create_all());
    std::mt19937_64 rng(7);
    for (int i = 1; i <= kCardsInFixture; ++i) {
      SCF::RECORD = new_card(rng, i);
      NOTES = random_note(rng);
      CARDFILE.add();
      ASSERT_EQ(platform::error_code(), 0) << platform::error_text();
    }
    for (const char* team : {"CUBS", "EXPOS"}) {
      TMS::TEAMS = team;
      TEAMS.add();
    }
    close_all();
    for (const auto& e : fs::directory_iterator(".")) {
      const std::string name = e.path().filename();
      files_[name] = read_file(name);
    }
  }
  void TearDown() override {
    fault_vfs::disarm();
    close_all();
  }

  // The files as made by SetUp, opened.
  void restore_and_open() {
    close_all();
    for (const auto& e : fs::directory_iterator(".")) fs::remove(e.path());
    for (const auto& [name, bytes] : files_) write_file(name, bytes);
    for (const FileRef& f : all_file_refs()) {
      f.file->open();
      ASSERT_EQ(platform::error_code(), 0) << f.file->name() << ": " << platform::error_text();
    }
  }

  // Runs `op` on the restored files with the n-th file-changing call failing, for n = 1, 2, ...
  // until the operation makes fewer calls than n. `op` leaves the store's error state behind.
  void sweep(const std::function<void()>& op) {
    restore_and_open();
    const Model before = read_collection();
    fault_vfs::count();
    op();
    fault_vfs::disarm();
    ASSERT_EQ(platform::error_code(), 0) << platform::error_text();
    const int64_t calls = fault_vfs::calls();
    ASSERT_GT(calls, 0);
    const Model after = read_collection();
    ASSERT_NE(before, after);

    int refused = 0;
    for (int64_t n = 1; n <= calls; ++n) {
      SCOPED_TRACE("failing call " + std::to_string(n) + " of " + std::to_string(calls));
      restore_and_open();
      fault_vfs::fail_at(n);
      op();
      fault_vfs::disarm();
      const int error = platform::error_code();
      const std::string text = platform::error_text();
      const Model now = read_collection();
      if (error != 0) {
        ++refused;
        EXPECT_EQ(error, 90) << text;
        EXPECT_EQ(text, "DISK WRITE ERROR");
        EXPECT_TRUE(now == before) << "a failed write left part of itself behind";
        op();  // the disk works again: so does the operation
        EXPECT_EQ(platform::error_code(), 0) << platform::error_text();
      } else {
        // A failure SQLite could work around (or after the operation was safely done).
        EXPECT_TRUE(now == after) << "a write reported as done is not there";
      }
      close_all();
      for (const FileRef& f : all_file_refs()) {
        f.file->open();
        EXPECT_EQ(platform::error_code(), 0) << f.file->name() << ": " << platform::error_text();
      }
      const Model reopened = read_collection();
      EXPECT_TRUE(reopened == after) << "cards: " << describe(reopened[kCards]);
      for (size_t i = 0; i < all_file_refs().size(); ++i)
        expect_keys_agree(all_file_refs()[i], reopened[i]);
      if (HasFailure()) return;
    }
    EXPECT_GT(refused, calls / 2) << "most failing calls must fail the operation";
    std::printf("%d of %lld failing calls refused the operation\n", refused,
                static_cast<long long>(calls));
  }

  std::map<std::string, std::string> files_;
};

TEST_F(WriteFaults, AddingACard) {
  std::mt19937_64 rng(11);
  const SCF::Record card = new_card(rng, kCardsInFixture + 1);
  sweep([&] {
    SCF::RECORD = card;
    NOTES = "A NEW CARD WITH A NOTE";
    CARDFILE.add();
  });
}

TEST_F(WriteFaults, ChangingACard) {
  sweep([&] {
    set(SCF::RECORDNUMBER, 3);
    CARDFILE.read_by_key(SCF::RIN);
    if (platform::error_code() != 0) return;
    SCF::LASTNAME = "ZIMMER";  // moves its entries in several key files
    SCF::CARDTEAM = "EXPOS";
    set(SCF::ISSUEYEAR, 1999);
    NOTES = "CHANGED";
    CARDFILE.change();
  });
}

TEST_F(WriteFaults, DeletingACard) {
  sweep([&] {
    set(SCF::RECORDNUMBER, 4);
    CARDFILE.read_by_key(SCF::RIN);
    if (platform::error_code() != 0) return;
    CARDFILE.remove();
  });
}

TEST_F(WriteFaults, DeletingATeam) {
  sweep([&] {
    TMS::TEAMS = "CUBS";
    TEAMS.read_by_key(TMS::TEAMKEY);
    if (platform::error_code() != 0) return;
    TEAMS.remove();
  });
}

// A key file lost: the rebuild that makes it again fails part way. The next start must find
// the keys still to be rebuilt (or rebuilt wholly), rebuild them and find every card.
TEST_F(WriteFaults, RebuildingTheKeys) {
  const auto lose_a_key_file = [&] {
    restore_and_open();
    close_all();
    fs::remove("CARDFILE.K06");
    CARDFILE.open();
    ASSERT_EQ(platform::error_code(), 46) << platform::error_text();
  };
  restore_and_open();
  const Table cards = read_all(all_file_refs()[kCards]);
  lose_a_key_file();
  fault_vfs::count();
  CARDFILE.rebuild_keys();
  fault_vfs::disarm();
  ASSERT_EQ(platform::error_code(), 0) << platform::error_text();
  const int64_t calls = fault_vfs::calls();

  int refused = 0;
  for (int64_t n = 1; n <= calls; ++n) {
    SCOPED_TRACE("failing call " + std::to_string(n) + " of " + std::to_string(calls));
    lose_a_key_file();
    fault_vfs::fail_at(n);
    CARDFILE.rebuild_keys();
    fault_vfs::disarm();
    if (platform::error_code() != 0) {
      ++refused;
      EXPECT_EQ(platform::error_code(), 90) << platform::error_text();
      EXPECT_FALSE(CARDFILE.is_open());
    }
    CARDFILE.close();
    CARDFILE.open();  // the next start
    if (platform::error_code() == 46) CARDFILE.rebuild_keys();
    ASSERT_EQ(platform::error_code(), 0) << platform::error_text();
    EXPECT_TRUE(read_all(all_file_refs()[kCards]) == cards);
    expect_keys_agree(all_file_refs()[kCards], cards);
    if (HasFailure()) return;
  }
  EXPECT_GT(refused, calls / 2);
  std::printf("%d of %lld failing calls refused the rebuild\n", refused,
              static_cast<long long>(calls));
}

}  // namespace
