// Files taken away while the program runs: one of the card files removed, the directory or the
// files made read-only. Writes are refused with a message and leave the cards as they were;
// what was read stays readable; the next start rebuilds a lost key file and refuses a lost
// data or note file with a message.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include "platform/store/store.h"
#include "platform/ui/headless.h"
#include "platform/ui/screen.h"
#include "support/collection.h"

namespace {

namespace fs = std::filesystem;
using namespace collection;

constexpr uid_t kNobody = 65534;

class LostFiles : public ::testing::Test {
 protected:
  TestDirectory dir_{"hobbydex-lost"};  // first: made before, removed after everything else

  void SetUp() override {
    platform::set_backend(&screen_);
    screen_.close();  // a stop box ends the start instead of waiting for a key
  }
  void TearDown() override {
    close_all();
    platform::set_backend(nullptr);
  }

  // Five cards with notes, the files left open.
  static void make_collection() {
    ASSERT_NO_FATAL_FAILURE(create_all());
    std::mt19937_64 rng(3);
    for (int i = 1; i <= 5; ++i) {
      SCF::RECORD = new_card(rng, i);
      NOTES = "NOTE " + std::to_string(i);
      CARDFILE.add();
      ASSERT_EQ(platform::error_code(), 0) << platform::error_text();
    }
  }

  // An add, a change and a delete of a card that touch every card file, each expected to be
  // refused with `error`; the cards stay as they were.
  static void expect_writes_refused(int error, const std::string& text) {
    const Table before = read_all(all_file_refs()[kCards]);
    std::mt19937_64 rng(5);
    const std::function<void()> writes[] = {
        [&] {
          SCF::RECORD = new_card(rng, 6);
          CARDFILE.add();
        },
        [&] {
          set(SCF::RECORDNUMBER, 2);
          CARDFILE.read_by_key(SCF::RIN);
          // Every field of the card's keys but its number, and its note: every file changes.
          SCF::LASTNAME = "CHANGED";
          SCF::CARDNUMBER = "999";
          SCF::LOCATION = "ELSEWHERE";
          SCF::CATEGORY = "Z";
          SCF::CARDTEAM = "NOWHERE";
          NOTES = "CHANGED TOO";
          CARDFILE.change();
        },
        [&] {
          set(SCF::RECORDNUMBER, 3);
          CARDFILE.read_by_key(SCF::RIN);
          CARDFILE.remove();
        },
    };
    for (const auto& write : writes) {
      write();
      EXPECT_EQ(platform::error_code(), error);
      EXPECT_EQ(platform::error_text(), text);
    }
    EXPECT_TRUE(read_all(all_file_refs()[kCards]) == before) << "the cards changed";
  }

  // Runs `body` in a child process without the rights of root (as nobody, when the tests run as
  // root, so that file modes count); the test fails when the child reports a failure.
  void unprivileged(const std::function<void()>& body) {
    ASSERT_EQ(chown(dir_.path().c_str(), kNobody, kNobody) == 0 || geteuid() != 0, true);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(3);
      body();
      close_all();
      std::fflush(nullptr);
      _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the unprivileged part failed (see its messages above)";
  }

  platform::HeadlessBackend screen_;
};

struct Removed {
  const char* file;
  const char* next_start;  // what the start after says ("" = it opens, rebuilding keys)
};

TEST_F(LostFiles, AFileRemovedWhileOpenRefusesEveryWriteAndTheNextStartSaysWhatItCan) {
  const Removed cases[] = {
      {"CARDFILE.K03", ""},
      // The box shows the first 46 characters of the message; the error text follows the name.
      {"CARDFILE.MEM", "'Cannot Open Memo File for CARDFILE.DATMEMO FI"},
      {"CARDFILE.DAT", "'Cannot Create CARDFILE.DAT - Error: FILE ALRE"},
  };
  for (const Removed& c : cases) {
    SCOPED_TRACE(c.file);
    for (const auto& e : fs::directory_iterator(".")) fs::remove(e.path());
    make_collection();
    const Table cards = read_all(all_file_refs()[kCards]);
    fs::remove(c.file);
    expect_writes_refused(2, "FILE NOT FOUND");
    close_all();

    EXPECT_EQ(start_stops(screen_), c.next_start) << listing();
    if (c.next_start[0] == '\0') {
      EXPECT_TRUE(read_all(all_file_refs()[kCards]) == cards);
      expect_keys_agree(all_file_refs()[kCards], cards);
    }
    close_all();
  }
}

TEST_F(LostFiles, ADirectoryMadeReadOnlyRefusesWritesUntilItIsWritableAgain) {
  unprivileged([&] {
    make_collection();
    ASSERT_EQ(chmod(".", 0555), 0);
    expect_writes_refused(5, "ACCESS DENIED");
    ASSERT_EQ(chmod(".", 0755), 0);
    set(SCF::RECORDNUMBER, 9);
    CARDFILE.add();
    EXPECT_EQ(platform::error_code(), 0) << platform::error_text();
    EXPECT_EQ(CARDFILE.record_count(), 6);
  });
}

TEST_F(LostFiles, FilesMadeReadOnlyStopTheNextStartWithAMessage) {
  unprivileged([&] {
    make_collection();
    for (const auto& e : fs::directory_iterator(".")) ASSERT_EQ(chmod(e.path().c_str(), 0444), 0);
    close_all();
    EXPECT_EQ(start_stops(screen_), "'Cannot Open CARDFILE.DAT - Error: ACCESS DENI");
  });
}

}  // namespace
