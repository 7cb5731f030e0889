// The box after a save in the card form: a card added or changed that gives a checklist a number
// it was missing shows "NAME: N of M owned (P%)" over the list's key hints until the next key,
// which then acts as usual; a save that completes nothing shows none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cards/cards.h"
#include "data/files.h"
#include "patterns/notice.h"
#include "platform/ui/keys.h"
#include "testing/cards.h"
#include "testing/checklists.h"
#include "testing/scenario.h"

namespace {

using namespace platform;
using testing_support::Card;
using testing_support::Scenario;

// NAMEVIEW's window is at screen row 3, column 2; its key hints on window row 20.
constexpr int kHintRow = 22;

std::string trimmed(std::string t) {
  while (!t.empty() && t.back() == ' ') t.pop_back();
  while (!t.empty() && t.front() == ' ') t.erase(0, 1);
  return t;
}

Card card(int rn, std::string number) {
  return {.rn = rn,
          .cat = "B",
          .year = 1987,
          .company = "STARLINE",
          .number = std::move(number),
          .last = "PLAYER" + std::to_string(rn),
          .first = "A",
          .team = "CUBS",
          .grade = "MT"};
}

// Two checklists of one set (in name order 1987 A-TEAM comes first) and two cards of it.
void fill(Scenario& s) {
  s.open_files();
  testing_support::add_lookups();
  testing_support::add_checklist(1, "1987 STARLINE", "B", "STARLINE", 1987, "", "1-10");
  testing_support::add_checklist(2, "1987 A-TEAM", "B", "STARLINE", 1987, "", "5-6");
  testing_support::add_cards({card(1, "1"), card(2, "2")});
  leave_notice("");
}

// Types a card into the open card form, field by field, and saves it (F10).
void type_card(Scenario& s, const std::string& number, const std::string& year = "1987",
               const std::string& company = "STARLINE") {
  for (const std::string& field : {std::string("B"), company, number, year, std::string("MT"),
                                   std::string("NEW"), std::string("CARD"), std::string("CUBS")}) {
    s.type(field);
    s.key(kEnter);
  }
  s.key(kF10);
}

std::string hints(const Scenario& s) {
  return trimmed(s.text(kHintRow, 3, 75));
}

TEST(AfterASave, ACardAddedTellsTheChecklistItCompletes) {
  struct Case {
    std::string number, year, company;
    std::string box;  // "": none
  };
  const Case cases[] = {
      {"3", "1987", "STARLINE", "1987 STARLINE: 3 of 10 owned (30%)"},
      {"03", "1987", "STARLINE", "1987 STARLINE: 3 of 10 owned (30%)"},
      // Listed by both: the first in name order.
      {"5", "1987", "STARLINE", "1987 A-TEAM: 1 of 2 owned (50%)"},
      // Owned already: a spare completes nothing.
      {"2", "1987", "STARLINE", ""},
      {"11", "1987", "STARLINE", ""},
      {"3", "1988", "STARLINE", ""},
      {"3", "1987", "FLEER", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number + " " + c.year + " " + c.company);
    Scenario s2;
    fill(s2);
    s2.run(NAMEVIEW);
    const std::string before = hints(s2);
    s2.key(kIns);
    type_card(s2, c.number, c.year, c.company);
    ASSERT_EQ(s2.dump().find("SPORTS CARD ENTRY FORM"), std::string::npos) << s2.dump();
    const std::string shown = hints(s2);
    if (c.box.empty()) {
      EXPECT_EQ(shown, before) << s2.dump();
      continue;
    }
    EXPECT_EQ(shown, c.box) << s2.dump();
    EXPECT_TRUE(s2.attr_is(kHintRow, 3, 75, kNoticeColour));
    // The next key takes the box away and acts: Down moves the bar from the new card (NEW, on
    // the first row) to the second.
    EXPECT_TRUE(s2.attr_is(9, 6, 70, 0x07)) << s2.dump();
    s2.key(kDown);
    EXPECT_EQ(hints(s2), before);
    EXPECT_EQ(s2.attr(kHintRow, 4), 0x4E);
    EXPECT_TRUE(s2.attr_is(10, 6, 70, 0x07)) << "the bar on the second row\n" << s2.dump();
  }
}

TEST(AfterASave, ACardChangedToAMissingNumber) {
  Scenario s;
  fill(s);
  s.run(NAMEVIEW);
  // PLAYER1's card (number 1) changed to number 4: 1 is missing now, 4 owned.
  s.key(kEnter);
  ASSERT_NE(s.dump().find("PLAYER1"), std::string::npos) << s.dump();
  s.keys({kEnter, kEnter});
  s.type("4   ");
  s.key(kF10);
  EXPECT_EQ(hints(s), "1987 STARLINE: 2 of 10 owned (20%)") << s.dump();
  // Saved again unchanged: nothing is completed.
  s.key(kEnter);
  s.key(kF10);
  EXPECT_EQ(hints(s).substr(0, 27), "HIGHLIGHT & DELETE = DELETE") << s.dump();
}

TEST(AfterASave, TheListAndTheCardAreAsTheFormLeftThem) {
  Scenario s;
  fill(s);
  // The box is made by reading the checklists' files and the set's cards: the list the form
  // returns to still shows the new card highlighted, and the card as typed is the one stored.
  s.run(NAMEVIEW);
  s.key(kIns);
  type_card(s, "7");
  EXPECT_EQ(hints(s), "1987 STARLINE: 3 of 10 owned (30%)") << s.dump();
  // NAME order: NEW comes before PLAYER1 and PLAYER2, on the first row with the bar.
  EXPECT_EQ(s.text(9, 7, 3), "NEW");
  EXPECT_TRUE(s.attr_is(9, 6, 70, 0x07)) << s.dump();
  s.key(kEsc);
  CARDFILE.clear(Clear::Lowest);
  CARDFILE.set_start(SCF::RIN);
  std::vector<std::string> stored;
  for (CARDFILE.read_next(); error_code() == 0; CARDFILE.read_next())
    stored.push_back(std::string(SCF::CARDNUMBER.trimmed()) + " " +
                     std::string(SCF::LASTNAME.trimmed()) + " " +
                     std::to_string(SCF::RECORDNUMBER.value()));
  EXPECT_EQ(stored, (std::vector<std::string>{"1 PLAYER1 1", "2 PLAYER2 2", "7 NEW 3"}));
}

}  // namespace
