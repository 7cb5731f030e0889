// The four card-to-lookup relations: find reads the lookup record of the card field's value,
// pick opens the list and copies the choice into the card field.
#include "lookups/relations.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "data/files.h"
#include "data/globals.h"
#include "platform/ui/keys.h"
#include "testing/scenario.h"

namespace {

using namespace platform;
using testing_support::Scenario;

// One relation as the card and the lookup file hold it.
struct Case {
  Lookup lookup;
  IndexedFile& file;
  std::function<void(std::string_view code)> store;  // adds the lookup record of `code`
  std::function<void(std::string_view code)> set_card;
  std::function<std::string()> card;
  std::function<std::string()> key_field;
  // For companies and teams the key field is itself the name, so this returns the same text as
  // key_field.
  std::function<std::string()> description;  // the lookup record's name of `code`
};

// Makes a copy, so a text taken from a record buffer survives later reads, and gives the literals
// below a std::string to be joined to with +.
std::string str(std::string_view v) {
  return std::string(v);
}

// Built on the first call and kept until the program ends, so the fixture can hold a reference
// into it. The order must match kNames in case_name, since both are indexed by the test parameter.
const std::vector<Case>& cases() {
  static const std::vector<Case> c = {
      {Lookup::kCategory, CATEGORY,
       [](std::string_view code) {
         CAT::CATCODE = code;
         // The name contains the code ("SPORT B" for B), which lets the find test check that name
         // and code come from the same record.
         CAT::CATEGORIES = "SPORT " + str(code);
         CATEGORY.add();
       },
       [](std::string_view code) { SCF::CATEGORY = code; },
       [] { return str(SCF::CATEGORY.trimmed()); }, [] { return str(CAT::CATCODE.trimmed()); },
       [] { return str(CAT::CATEGORIES.trimmed()); }},
      {Lookup::kCompany, CARDCOMP,
       [](std::string_view code) {
         COS::CARDCOMPANY = code;
         CARDCOMP.add();
       },
       [](std::string_view code) { SCF::ISSUECOMPANY = code; },
       [] { return str(SCF::ISSUECOMPANY.trimmed()); },
       [] { return str(COS::CARDCOMPANY.trimmed()); },
       [] { return str(COS::CARDCOMPANY.trimmed()); }},
      {Lookup::kGrade, GRADES,
       [](std::string_view code) {
         GRA::GRADECODE = code;
         GRA::GRADING = "GRADE " + str(code);
         GRADES.add();
       },
       [](std::string_view code) { SCF::CARDGRADE = code; },
       [] { return str(SCF::CARDGRADE.trimmed()); }, [] { return str(GRA::GRADECODE.trimmed()); },
       [] { return str(GRA::GRADING.trimmed()); }},
      {Lookup::kTeam, TEAMS,
       [](std::string_view code) {
         TMS::TEAMS = code;
         TEAMS.add();
       },
       [](std::string_view code) { SCF::CARDTEAM = code; },
       [] { return str(SCF::CARDTEAM.trimmed()); }, [] { return str(TMS::TEAMS.trimmed()); },
       [] { return str(TMS::TEAMS.trimmed()); }},
  };
  return c;
}

// Codes that fit every relation (a category code is one character).
constexpr std::string_view kFirst = "B", kSecond = "D", kMissing = "C";

// Runs each test once per relation, on a lookup file holding B and D. The missing code C sorts
// between them, so a list opened at C has an entry on either side.
class Relations : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    s.open_files();
    c.store(kFirst);
    c.store(kSecond);
    // A fatal failure here keeps the test body from running on a half-filled file.
    ASSERT_EQ(c.file.record_count(), 2);
    // Neither the 4 that pick sets nor the 0 that reports a choice, so finding 2 afterwards shows
    // that pick put the caller's value back.
    REQUEST = 2;
  }
  Scenario s;
  const Case& c = cases()[GetParam()];
};

TEST_P(Relations, FindReadsTheLookupRecordOfTheCardFieldsValue) {
  // Two codes, so a lookup that stayed on one record whatever the card holds would fail.
  for (std::string_view code : {kFirst, kSecond}) {
    c.set_card(code);
    EXPECT_TRUE(find(c.lookup, Miss::kBlank));
    EXPECT_EQ(c.key_field(), code);
    EXPECT_NE(c.file.pointer(), 0);
    EXPECT_NE(c.description().find(code), std::string::npos) << c.description();
    EXPECT_EQ(c.card(), code);  // the card keeps its value
  }
}

TEST_P(Relations, AMissLeavesABlankRecordOrTheValueWithoutACurrentRecord) {
  // A successful find comes first, so the buffer holds B's record and the miss has something to
  // blank.
  c.set_card(kFirst);
  ASSERT_TRUE(find(c.lookup, Miss::kBlank));
  c.set_card(kMissing);
  EXPECT_FALSE(find(c.lookup, Miss::kBlank));
  EXPECT_EQ(c.key_field(), "");
  EXPECT_EQ(c.description(), "");

  c.set_card(kFirst);
  // Makes B the current record again; the zero pointer checked below is then the work of the miss.
  ASSERT_TRUE(find(c.lookup, Miss::kDetach));
  c.set_card(kMissing);
  EXPECT_FALSE(find(c.lookup, Miss::kDetach));
  EXPECT_EQ(c.key_field(), kMissing);
  EXPECT_EQ(c.file.pointer(), 0);
  EXPECT_EQ(c.card(), kMissing);
}

TEST_P(Relations, PickCopiesTheChoiceIntoTheCardFieldAndKeepsRequest) {
  c.set_card(kMissing);
  // Starts as the opposite of the expected answer, so the test cannot pass unless pick returned
  // and assigned it.
  bool chosen = false;
  // run comes back while the list waits for a key. The variables captured by reference must
  // therefore outlive this call, and chosen has its answer only once the scenario has finished.
  s.run([&] {
    find(c.lookup, Miss::kDetach);
    chosen = pick(c.lookup, List::kPickList);
  });
  s.key(kEnter);  // the list opens at the value: the bar on the code after it
  ASSERT_TRUE(s.finished());
  EXPECT_TRUE(chosen);
  // The card went in with C, which is not in the file; Enter took D, the next code, and pick
  // copied it over the C.
  EXPECT_EQ(c.card(), kSecond);
  EXPECT_EQ(REQUEST, 2);
}

TEST_P(Relations, LeavingTheListKeepsTheCardFieldAndRequest) {
  c.set_card(kMissing);
  bool chosen = true;
  s.run([&] {
    find(c.lookup, Miss::kDetach);
    // The browser this time, where the test above opens the pick list, so both branches of
    // pick_value are run.
    chosen = pick(c.lookup, List::kBrowser);
  });
  s.key(kEsc);
  ASSERT_TRUE(s.finished());
  EXPECT_FALSE(chosen);
  EXPECT_EQ(c.card(), kMissing);
  EXPECT_EQ(REQUEST, 2);
}

// Turns the index into a readable test name ending, such as Grade for 2.
std::string case_name(const ::testing::TestParamInfo<int>& info) {
  constexpr const char* kNames[] = {"Category", "Company", "Grade", "Team"};
  return kNames[info.param];
}

// The end of Range is excluded, giving 0 to 3; a further relation needs a higher end as well as
// its entries in cases() and kNames.
INSTANTIATE_TEST_SUITE_P(All, Relations, ::testing::Range(0, 4), case_name);

}  // namespace
