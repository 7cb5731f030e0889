// A card saved, changed or deleted through its form while the disk fails: whichever write of
// the operation fails (the first, one in the middle, the last), the user sees the stop box with
// the disk error, then the form again with the error on its message line and nothing written;
// once the disk works again the same key saves.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "cards/cards.h"
#include "data/files.h"
#include "data/globals.h"
#include "fault_vfs.h"
#include "platform/keys.h"
#include "platform/store.h"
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

// One attempt: the form is filled in, the n-th write call of its save fails (0: none fails).
// Returns the number of write calls the save made.
int64_t attempt(const Case& c, int64_t n) {
  Scenario s;
  s.open_files();
  CAT::CATCODE = "B";
  CAT::CATEGORIES = "BASEBALL";
  CATEGORY.add();
  COS::CARDCOMPANY = "TOPPS";
  CARDCOMP.add();
  GRA::GRADECODE = "MT";
  GRA::GRADING = "MINT";
  GRADES.add();
  TMS::TEAMS = "CUBS";
  TEAMS.add();
  // A card whose every required field is filled in.
  CARDFILE.clear();
  EXPECT_TRUE(SCF::RECORDNUMBER.set_scaled(7));
  SCF::CATEGORY = "B";
  SCF::ISSUECOMPANY = "TOPPS";
  SCF::CARDNUMBER = "1";
  EXPECT_TRUE(SCF::ISSUEYEAR.set_scaled(1987));
  SCF::CARDGRADE = "MT";
  SCF::LASTNAME = "SMITH";
  SCF::FIRSTNAME = "JOHN";
  SCF::CARDTEAM = "CUBS";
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
  if (n == 0) fault_vfs::count(); else fault_vfs::fail_at(n);
  s.key(save_key);
  fault_vfs::disarm();
  const int64_t calls = fault_vfs::calls();
  if (n == 0) {
    EXPECT_TRUE(s.finished()) << s.dump();
    return calls;
  }

  const std::string title = kTitles[REQUEST - 1];
  const std::string shown = ("Error: DISK WRITE ERROR " + title).substr(0, 32);
  EXPECT_NE(s.dump().find("'" + shown + "'"), std::string::npos) << s.dump();
  EXPECT_NE(s.dump().find("Press Esc to quit program, Enter to continue"), std::string::npos);
  s.key(kEnter);
  EXPECT_FALSE(s.finished());
  EXPECT_EQ(s.text(4, 35, 30), "       DISK WRITE ERROR       ") << s.dump();
  EXPECT_EQ(CARDFILE.record_count(), cards_before);
  EXPECT_EQ(stored_last_name(), c.op == Op::kAdd ? "" : "SMITH");

  s.key(save_key);  // the disk works again
  EXPECT_TRUE(s.finished()) << s.dump();
  EXPECT_EQ(REQUEST, 0);
  EXPECT_EQ(CARDFILE.record_count(), cards_before + (c.op == Op::kAdd) - (c.op == Op::kDelete));
  EXPECT_EQ(stored_last_name(),
            c.op == Op::kAdd ? "SMITH" : c.op == Op::kChange ? "JONES" : "");
  return calls;
}

class FormFaults : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override { fault_vfs::install(); }
  void TearDown() override { fault_vfs::disarm(); }
};

TEST_P(FormFaults, AFailingWriteShowsTheStopBoxAndTheFormSavesOnceTheDiskWorks) {
  const int64_t calls = attempt(GetParam(), 0);
  ASSERT_GT(calls, 2);
  for (int64_t n : {int64_t{1}, calls / 2, calls}) {
    SCOPED_TRACE("failing call " + std::to_string(n) + " of " + std::to_string(calls));
    attempt(GetParam(), n);
    if (HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Cards, FormFaults,
                         ::testing::Values(Case{"Add", Op::kAdd}, Case{"Change", Op::kChange},
                                           Case{"Delete", Op::kDelete}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
