// A card saved, changed or deleted through its form while the disk fails (whichever write of
// the operation fails: the first, one in the middle, the last) or while a file is taken away:
// the user sees the stop box with the error, then the form again with the error on its message
// line and nothing written; once all is well again the same key saves.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "cards/cards.h"
#include "data/files.h"
#include "data/globals.h"
#include "fault_vfs.h"
#include "platform/store/store.h"
#include "platform/ui/keys.h"
#include "testing/cards.h"
#include "testing/lookups.h"
#include "testing/scenario.h"

namespace {

using namespace platform;
using testing_support::Scenario;

enum class Op { kAdd, kChange, kDelete };

struct Case {
  const char* name;
  Op op;
};

const char* kTitles[] = {"Adding to CARDFILE", "Changing CARDFILE", "Deleting from CARDFILE"};

// The last name of card 7 as stored ("" when there is none); the form's buffer and position
// are left as they were.
std::string stored_last_name() {
  const SCF::Record typed = SCF::RECORD;
  const auto note = NOTES;
  const RecordPointer at = CARDFILE.pointer();
  CARDFILE.clear();
  EXPECT_TRUE(SCF::RECORDNUMBER.set_scaled(7));
  CARDFILE.read_by_key(SCF::RIN);
  const std::string name = error_code() == 0 ? std::string(SCF::LASTNAME.trimmed()) : "";
  SCF::RECORD = typed;
  NOTES = note;
  CARDFILE.read_by_pointer(at);
  SCF::RECORD = typed;
  NOTES = note;
  return name;
}

// What goes wrong while the form waits for its save key, the error the user is then told, and
// how it comes right again.
struct Fault {
  std::function<void()> strike;
  std::function<void()> mend;
  std::string error;
};

// The n-th write call of the save fails.
Fault failing_write(int64_t n) {
  return {[n] { fault_vfs::fail_at(n); }, [] { fault_vfs::disarm(); }, "DISK WRITE ERROR"};
}

// A key file every save writes is taken away, and put back.
Fault key_file_taken_away() {
  return {[] { std::filesystem::rename("CARDFILE.K06", "CARDFILE.K06.away"); },
          [] { std::filesystem::rename("CARDFILE.K06.away", "CARDFILE.K06"); }, "FILE NOT FOUND"};
}

// The process may write no byte more to any file (the file-size limit of `ulimit -f` at 0),
// with SIGXFSZ ignored as the program ignores it: every write fails with EFBIG.
Fault file_size_limit() {
  static rlimit old{};
  return {[] {
            signal(SIGXFSZ, SIG_IGN);
            getrlimit(RLIMIT_FSIZE, &old);
            rlimit none = old;
            none.rlim_cur = 0;
            setrlimit(RLIMIT_FSIZE, &none);
          },
          [] {
            setrlimit(RLIMIT_FSIZE, &old);
            signal(SIGXFSZ, SIG_DFL);
          },
          "DISK WRITE ERROR"};
}

// One attempt: the form is filled in and saved while `fault` strikes (none: the save works).
// Returns the number of write calls the save made.
int64_t attempt(const Case& c, const Fault* fault) {
  Scenario s;
  s.open_files();
  testing_support::add_category("B", "BASEBALL");
  testing_support::add_company("TOPPS");
  testing_support::add_grade("MT", "MINT");
  testing_support::add_team("CUBS");
  // A card whose every required field is filled in.
  testing_support::fill_card({.rn = 7,
                              .cat = "B",
                              .year = 1987,
                              .company = "TOPPS",
                              .number = "1",
                              .last = "SMITH",
                              .first = "JOHN",
                              .team = "CUBS",
                              .grade = "MT"});
  if (c.op != Op::kAdd) {
    CARDFILE.add();
    CARDFILE.read_by_key(SCF::RIN);
  } else {
    CARDFILE.read_by_pointer(0);
  }
  const int64_t cards_before = CARDFILE.record_count();
  REQUEST = c.op == Op::kAdd ? 1 : c.op == Op::kChange ? 2 : 3;
  s.run(c.op == Op::kDelete ? CARDVIEW : CARDFORM);
  if (c.op == Op::kChange) {
    for (int i = 0; i < 5; ++i) s.key(kEnter);  // to the last name
    s.type("jones");
  }
  const int save_key = c.op == Op::kDelete ? kEnter : kF10;
  if (!fault) {
    fault_vfs::count();
    s.key(save_key);
    fault_vfs::disarm();
    EXPECT_TRUE(s.finished()) << s.dump();
    return fault_vfs::calls();
  }
  fault->strike();
  s.key(save_key);
  fault->mend();

  const std::string title = kTitles[REQUEST - 1];
  const std::string shown = ("Error: " + fault->error + " " + title).substr(0, 32);
  EXPECT_NE(s.dump().find("'" + shown + "'"), std::string::npos) << s.dump();
  EXPECT_NE(s.dump().find("Press Esc to quit program, Enter to continue"), std::string::npos);
  s.key(kEnter);
  EXPECT_FALSE(s.finished());
  std::string message = fault->error;  // centred in the form's 30-character message line
  message.insert(0, (30 - message.size()) / 2, ' ');
  message.resize(30, ' ');
  EXPECT_EQ(s.text(4, 35, 30), message) << s.dump();
  EXPECT_EQ(CARDFILE.record_count(), cards_before);
  EXPECT_EQ(stored_last_name(), c.op == Op::kAdd ? "" : "SMITH");

  s.key(save_key);  // all is well again
  EXPECT_TRUE(s.finished()) << s.dump();
  EXPECT_EQ(REQUEST, 0);
  EXPECT_EQ(CARDFILE.record_count(), cards_before + (c.op == Op::kAdd) - (c.op == Op::kDelete));
  EXPECT_EQ(stored_last_name(), c.op == Op::kAdd ? "SMITH" : c.op == Op::kChange ? "JONES" : "");
  return 0;
}

class FormFaults : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override { fault_vfs::install(); }
  void TearDown() override { fault_vfs::disarm(); }
};

TEST_P(FormFaults, AFailingWriteShowsTheStopBoxAndTheFormSavesOnceTheDiskWorks) {
  const int64_t calls = attempt(GetParam(), nullptr);
  ASSERT_GT(calls, 2);
  for (int64_t n : {int64_t{1}, calls / 2, calls}) {
    SCOPED_TRACE("failing call " + std::to_string(n) + " of " + std::to_string(calls));
    const Fault fault = failing_write(n);
    attempt(GetParam(), &fault);
    if (HasFailure()) return;
  }
}

TEST_P(FormFaults, AKeyFileTakenAwayShowsTheStopBoxAndTheFormSavesOnceItIsBack) {
  const Fault fault = key_file_taken_away();
  attempt(GetParam(), &fault);
}

TEST_P(FormFaults, AFileSizeLimitShowsTheStopBoxAndTheFormSavesOnceItIsLifted) {
  const Fault fault = file_size_limit();
  attempt(GetParam(), &fault);
}

INSTANTIATE_TEST_SUITE_P(Cards, FormFaults,
                         ::testing::Values(Case{"Add", Op::kAdd}, Case{"Change", Op::kChange},
                                           Case{"Delete", Op::kDelete}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
