// The criterion pop-ups: the pick list opened at once, the choice left in the card field.
#include <gtest/gtest.h>

#include <cstring>

#include "data/files.h"
#include "data/globals.h"
#include "lookups/lookups.h"
#include "platform/ui/keys.h"
#include "testing/scenario.h"

namespace {

using namespace platform;
using testing_support::Scenario;

class CriterionPopup : public ::testing::Test {
 protected:
  void SetUp() override {
    s.open_files();
    for (const char* team : {"CUBS", "RED SOX", "YANKEES"}) {
      TMS::TEAMS = team;
      TEAMS.add();
    }
    SCF::RECORD = {};
    REQUEST = 0;
  }
  Scenario s;
};

TEST_F(CriterionPopup, OpensTheListOnTheCurrentValueAndCopiesTheChoice) {
  SCF::CARDTEAM = "RED SOX";
  s.run(ASKTEAMPRINT);
  // The pop-up's instruction beside the pick list (window at screen row 16, column 44).
  EXPECT_EQ(s.text(17, 48, 3), "Use");
  EXPECT_EQ(s.text(17, 52, 1), "↑");
  EXPECT_EQ(s.attr(17, 52), 0x0E);
  EXPECT_EQ(s.text(18, 52, 16), "to highlight the");
  EXPECT_EQ(s.text(19, 58, 4), "TEAM");
  EXPECT_TRUE(s.attr_is(19, 55, 10, 0x70));
  EXPECT_EQ(s.attr(19, 54), 0x02);
  EXPECT_EQ(s.text(20, 52, 17), "you wish to print");
  EXPECT_EQ(s.text(21, 53, 15), "and press ENTER");
  // The value is there, black on black.
  EXPECT_EQ(s.text(22, 44, 7), "RED SOX");
  EXPECT_TRUE(s.attr_is(22, 44, 30, 0x00));
  // The pick list's bar is on the team (list rows from screen row 4, bar from column 3);
  // fewer than a page follow it, so the list shows its last page.
  EXPECT_EQ(s.text(5, 4, 7), "RED SOX");
  EXPECT_EQ(s.attr(5, 3), 0x07);
  s.keys({kDown, kEnter});
  EXPECT_TRUE(s.finished());
  EXPECT_EQ(SCF::CARDTEAM.trimmed(), "YANKEES");
  EXPECT_EQ(REQUEST, 0);
  EXPECT_EQ(s.text(17, 48, 3), "   ");  // the pop-up is gone
}

TEST_F(CriterionPopup, AValueNotInTheTableOpensTheListAtTheValueNotOnATeamReadBefore) {
  TMS::TEAMS = "YANKEES";  // read before: the team file's current record
  TEAMS.read_by_key(TMS::TEAMKEY);
  ASSERT_EQ(error_code(), 0);
  SCF::CARDTEAM = "DODGERS";
  s.run(ASKTEAM);
  s.key(kEnter);  // the bar is on the next team after DODGERS
  EXPECT_TRUE(s.finished());
  EXPECT_EQ(SCF::CARDTEAM.trimmed(), "RED SOX");
}

TEST_F(CriterionPopup, LeavingTheListWithoutAChoiceKeepsTheFieldAndTheRequest) {
  for (int key : {kEsc, kCtrlEsc}) {
    SCF::CARDTEAM = "CUBS";
    REQUEST = 4;
    s.run(ASKTEAM);
    s.key(kDown);
    s.key(key);
    EXPECT_TRUE(s.finished());
    EXPECT_EQ(SCF::CARDTEAM.trimmed(), "CUBS");
    EXPECT_EQ(REQUEST, 4);
    EXPECT_EQ(s.text(17, 48, 3), "   ");
  }
}

TEST_F(CriterionPopup, AnEmptyLookupFileGivesABlankCriterion) {
  SCF::CATEGORY = "B";
  s.run(ASKCATS);
  EXPECT_TRUE(s.finished());
  EXPECT_TRUE(SCF::CATEGORY.blank());
  EXPECT_EQ(REQUEST, 0);
}

TEST_F(CriterionPopup, TheSixWindowsSayWhatTheyAskFor) {
  CAT::CATCODE = "H";
  CAT::CATEGORIES = "HOCKEY";
  CATEGORY.add();
  COS::CARDCOMPANY = "TOPPS";
  CARDCOMP.add();
  const struct {
    void (*procedure)();
    const char* word;
    int word_col;
    const char* line5;
    int line5_col;
    const char* line6;
    int line6_col;
  } cases[] = {
      {ASKTEAM, "TEAM", 15, "you wish to view", 9, "and press ENTER.", 9},
      {ASKCATS, "SPORTS  CATEGORY", 9, "you wish to view", 9, "and press ENTER.", 9},
      {ASKCOMPANY, "CARD ISSUING COMPANY", 7, "you wish to view", 9, "and press ENTER.", 9},
      {ASKTEAMPRINT, "TEAM", 15, "you wish to print", 9, "and press ENTER", 10},
      {ASKCATSPRINT, "SPORTS  CATEGORY", 9, "you wish to print", 9, "and press ENTER", 10},
      {ASKCOMPPRINT, "CARD ISSUING COMPANY", 7, "you wish to print", 8, "and press ENTER", 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    s.run(c.procedure);
    EXPECT_EQ(s.text(19, 43 + c.word_col, static_cast<int>(strlen(c.word))), c.word);
    EXPECT_EQ(s.attr(19, 43 + c.word_col), 0x70);
    EXPECT_EQ(s.text(20, 43 + c.line5_col, static_cast<int>(strlen(c.line5))), c.line5);
    EXPECT_EQ(s.text(21, 43 + c.line6_col, static_cast<int>(strlen(c.line6))), c.line6);
    EXPECT_EQ(s.attr(23, 46), 0x08);  // the shadow row
    s.key(kEnter);
    EXPECT_TRUE(s.finished());
  }
}

}  // namespace
