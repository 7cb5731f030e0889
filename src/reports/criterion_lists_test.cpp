// The lists for one team, category or company: the printed bytes for a chosen value, the
// names from the lookup files, the page rule, the catalogue's year groups, and the card record
// they leave.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "data/files.h"
#include "data/globals.h"
#include "platform/ui/keys.h"
#include "reports/reports.h"
#include "testing/print_check.h"

namespace {

using namespace reports_testing;
using testing_support::add_cards;
using testing_support::Card;

const std::vector<Card> kTeamCards = {
    {.rn = 1,
     .cat = "K",
     .year = 1986,
     .company = "FLEER",
     .number = "57",
     .last = "JORDAN",
     .first = "MICHAEL",
     .team = "CHICAGO BULLS",
     .value = 125000},
    {.rn = 2,
     .cat = "K",
     .year = 1981,
     .company = "TOPPS",
     .number = "101",
     .last = "BIRD",
     .first = "LARRY",
     .team = "BOSTON CELTICS",
     .value = 7500},
    {.rn = 3,
     .cat = "K",
     .year = 1990,
     .company = "HOOPS",
     .number = "65",
     .last = "PIPPEN",
     .first = "SCOTTIE",
     .team = "CHICAGO BULLS",
     .value = 250},
    {.rn = 4,
     .cat = "K",
     .year = 1988,
     .company = "FLEER",
     .number = "17",
     .last = "JORDAN",
     .first = "MICHAEL",
     .team = "CHICAGO BULLS",
     .value = 30000},
    {.rn = 5,
     .cat = "K",
     .year = 1989,
     .company = "HOOPS",
     .number = "2",
     .last = "THOMAS",
     .first = "ISIAH",
     .team = "DETROIT PISTONS",
     .value = 150},
    // Another spelling of the team is another team: the values compare byte by byte.
    {.rn = 6,
     .cat = "K",
     .year = 1991,
     .company = "HOOPS",
     .number = "30",
     .last = "GRANT",
     .first = "HORACE",
     .team = "Chicago Bulls",
     .value = 99},
    {.rn = 7,
     .cat = "K",
     .year = 1992,
     .company = "SKYBOX",
     .number = "7",
     .last = "COLEMAN",
     .first = "DERRICK",
     .team = "NEW JERSEY NETS",
     .value = 25},
};

const std::vector<Card> kCategoryCards = {
    {.rn = 1,
     .cat = "F",
     .year = 1958,
     .company = "TOPPS",
     .number = "62",
     .last = "BROWN",
     .first = "JIM",
     .value = 90000},
    {.rn = 2,
     .cat = "B",
     .year = 1952,
     .company = "TOPPS",
     .number = "311",
     .last = "MANTLE",
     .first = "MICKEY",
     .value = 9999999},
    {.rn = 3,
     .cat = "A",
     .year = 1991,
     .company = "UPPER DECK",
     .number = "5",
     .last = "MONTANA",
     .first = "JOE",
     .value = 400},
    {.rn = 4,
     .cat = "B",
     .year = 1954,
     .company = "BOWMAN",
     .number = "66",
     .last = "WILLIAMS",
     .first = "TED",
     .value = 150000},
    {.rn = 5,
     .cat = "B",
     .year = 1933,
     .company = "GOUDEY",
     .number = "53",
     .last = "RUTH",
     .first = "BABE",
     .value = 5000000},
    {.rn = 6,
     .cat = "Z",
     .year = 1979,
     .company = "O-PEE-CHEE",
     .number = "18",
     .last = "GRETZKY",
     .first = "WAYNE",
     .value = 1250050},
};

// A FLEER card, 26 TOPPS cards of 1989 (more than a page: the page breaks inside the year),
// alternating categories B and F, then two TOPPS cards of 1990 added out of key order, and an
// UPPER DECK card.
std::vector<Card> company_cards() {
  std::vector<Card> cards = {{.rn = 1,
                              .cat = "B",
                              .year = 1989,
                              .company = "FLEER",
                              .number = "548",
                              .last = "JOHNSON",
                              .first = "RANDY",
                              .grade = "NM",
                              .value = 800}};
  for (int i = 1; i <= 26; ++i) {
    char number[16], name[32];
    std::snprintf(number, sizeof number, "%03d", i);
    std::snprintf(name, sizeof name, "PLAYER %02d", i);
    cards.push_back({.rn = 1 + i,
                     .cat = i % 2 ? "B" : "F",
                     .year = 1989,
                     .company = "TOPPS",
                     .number = number,
                     .last = name,
                     .grade = "EX",
                     .value = i * 100});
  }
  cards.push_back({.rn = 28,
                   .cat = "B",
                   .year = 1990,
                   .company = "TOPPS",
                   .number = "414",
                   .last = "THOMAS",
                   .first = "FRANK",
                   .grade = "MT",
                   .value = 1500});
  cards.push_back({.rn = 29,
                   .cat = "B",
                   .year = 1990,
                   .company = "TOPPS",
                   .number = "061",
                   .last = "SOSA",
                   .first = "SAMMY",
                   .grade = "VG",
                   .value = 600});
  cards.push_back({.rn = 30,
                   .cat = "B",
                   .year = 1988,
                   .company = "UPPER DECK",
                   .number = "1",
                   .last = "GRIFFEY",
                   .first = "KEN",
                   .grade = "NM",
                   .value = 4500});
  return cards;
}

void lookups() {
  for (const char* team : {"BOSTON CELTICS", "CHICAGO BULLS", "DETROIT PISTONS", "MIAMI HEAT"})
    add_team(team);
  add_category("A", "AUTO RACING");
  add_category("B", "BASEBALL");
  add_category("F", "FOOTBALL");
  for (const char* company : {"FLEER", "TOPPS", "UPPER DECK"}) add_company(company);
}

// The lookups and the cards stored, and card `rn` read into the card record: what the record
// holds before a list is printed, which the list must leave as it is.
CardBuffer stored_with_card_read(const std::vector<Card>& cards, int rn) {
  lookups();
  add_cards(cards);
  read_card(rn);
  return card_buffer();
}

enum class List { Team, Category, Company };

// Chooses the value as the pop-up would (into the card record's field) and prints the list.
void print_for(List list, std::string_view value) {
  switch (list) {
    case List::Team:
      SCF::CARDTEAM = value;
      print_team_list();
      break;
    case List::Category:
      SCF::CATEGORY = value;
      print_category_list();
      break;
    case List::Company:
      SCF::ISSUECOMPANY = value;
      print_company_list();
      break;
  }
}

TEST(CriterionLists, PrintTheCardsOfTheChosenValue) {
  struct Case {
    const char* expected;
    std::vector<Card> cards;
    List list;
    const char* value;
  };
  const Case cases[] = {
      {"team_list_chicago_bulls", kTeamCards, List::Team, "CHICAGO BULLS"},
      // Not in TEAMS: a blank name, the cards all the same.
      {"team_list_team_not_in_teams", kTeamCards, List::Team, "NEW JERSEY NETS"},
      // No card: the header with the name, the end band, the footer.
      {"team_list_no_cards", kTeamCards, List::Team, "MIAMI HEAT"},
      {"category_list_baseball", kCategoryCards, List::Category, "B"},
      {"category_list_code_not_in_category", kCategoryCards, List::Category, "Z"},
      // 24 cards fill the 49 body lines but one; a 25th starts page 2.
      {"category_list_24_cards", numbered(24), List::Category, "B"},
      {"category_list_25_cards", numbered(25), List::Category, "B"},
      // The company header at the start and after the change of year, not after the page
      // break inside 1989.
      {"company_list_two_years", company_cards(), List::Company, "TOPPS"},
      {"company_list_no_cards", company_cards(), List::Company, "DONRUSS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    PrintScenario s;
    lookups();
    add_cards(c.cards);
    print_for(c.list, c.value);
    EXPECT_TRUE(prints_as(c.expected, s.printed()));
  }
}

TEST(CriterionLists, TheCardRecordHoldsTheCardItHeldBefore) {
  struct Case {
    List list;
    const char* value;
    std::vector<Card> cards;
  };
  const Case cases[] = {
      {List::Team, "CHICAGO BULLS", kTeamCards},
      {List::Category, "B", kCategoryCards},
      {List::Company, "TOPPS", company_cards()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    PrintScenario s;
    const CardBuffer before = stored_with_card_read(c.cards, 5);
    print_for(c.list, c.value);
    EXPECT_EQ(card_buffer(), before);
  }
}

TEST(CriterionLists, CtrlEscInTheCatalogueEjectsThePage) {
  PrintScenario s;
  const CardBuffer before = stored_with_card_read(company_cards(), 3);
  Typist typist;
  // Looks: 1 after the group header, 2 and 3 after the first two cards.
  typist.on_peek = [](Typist& t, int peek) {
    if (peek == 3) t.push_key(platform::kCtrlEsc);
  };
  platform::set_backend(&typist);
  print_for(List::Company, "TOPPS");

  // The run as far as the second card's band, then the footer padded to the end of the page:
  // 51 body lines less the group header and two cards.
  const std::string full = expected_bytes("company_list_two_years");
  const size_t second_card = full.find("\r\n\n\r", full.find("PLAYER 03")) + 4;
  EXPECT_EQ(visible(s.printed()), visible(full.substr(0, second_card) + "\r" +
                                          std::string(45, '\n') + "\r\n\n\n\n\n\n\r"));
  EXPECT_EQ(card_buffer(), before);
}

TEST(CriterionLists, TryingAFailedPrintoutAgainPrintsTheChosenValueAgain) {
  // The card in the record has another value than the one chosen: the first try reads it back
  // when it ends, and the second must still print the list of the chosen value.
  struct Case {
    const char* expected;
    std::vector<Card> cards;
    int card_read;
    List list;
    const char* value;
  };
  const Case cases[] = {
      {"team_list_chicago_bulls", kTeamCards, 2, List::Team, "CHICAGO BULLS"},
      {"category_list_baseball", kCategoryCards, 3, List::Category, "B"},
      {"company_list_two_years", company_cards(), 1, List::Company, "TOPPS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    PrintScenario s;
    const CardBuffer before = stored_with_card_read(c.cards, c.card_read);
    // A command that takes the whole first printout and fails, then takes the second.
    const std::string tried = (s.dir() / "tried").string();
    const std::string out = (s.dir() / "out").string();
    setenv("HOBBYDEX_PRINTER",
           ("|sh -c 'if [ -e \"$0\" ]; then cat > \"$1\"; else touch \"$0\"; cat > /dev/null; "
            "exit 3; fi' " +
            tried + " " + out)
               .c_str(),
           1);
    s.run([&] { print_for(c.list, c.value); });
    ASSERT_TRUE(s.idle());
    ASSERT_NE(s.row(15).find("Press Enter to try again, Esc to give up"), std::string::npos)
        << s.dump();
    s.key(platform::kEnter);
    ASSERT_TRUE(s.finished()) << s.dump();
    EXPECT_TRUE(prints_as(c.expected, read_file(out)));
    EXPECT_EQ(card_buffer(), before);
  }
}

// Through the pop-up, as the print menu calls the lists. The pick list opens on the value the
// card record holds; Down moves to the next entry.
struct PopupCase {
  const char* name;
  void (*list)();
  std::vector<Card> cards;
  int card_read;  // the card in the record when the list is called
};

std::vector<PopupCase> popup_cases() {
  return {
      // Card 2 is a BOSTON CELTICS card: Down goes to CHICAGO BULLS.
      {"team_list_chicago_bulls", REPORTTEAMS, kTeamCards, 2},
      // Card 3 is in category A: Down goes to B.
      {"category_list_baseball", REPORTCATS, kCategoryCards, 3},
      // Card 1 is a FLEER card: Down goes to TOPPS.
      {"company_list_two_years", REPORTCOMPS, company_cards(), 1},
  };
}

TEST(CriterionListsFromThePopup, AChoiceWithEnterPrintsTheListForIt) {
  for (const PopupCase& c : popup_cases()) {
    SCOPED_TRACE(c.name);
    PrintScenario s;
    const CardBuffer before = stored_with_card_read(c.cards, c.card_read);
    REQUEST = request::kChange;
    s.run(c.list);
    ASSERT_FALSE(s.finished()) << s.dump();
    s.keys({platform::kDown, platform::kEnter});
    ASSERT_TRUE(s.finished()) << s.dump();
    EXPECT_TRUE(prints_as(c.name, s.printed()));
    EXPECT_EQ(card_buffer(), before);
    EXPECT_EQ(REQUEST, request::kChange);
  }
}

TEST(CriterionListsFromThePopup, LeavingThePickListWithoutAChoicePrintsNothing) {
  for (int key : {platform::kEsc, platform::kCtrlEsc}) {
    for (const PopupCase& c : popup_cases()) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(key);
      PrintScenario s;
      const CardBuffer before = stored_with_card_read(c.cards, c.card_read);
      REQUEST = request::kChange;
      s.run(c.list);
      s.keys({platform::kDown, key});
      ASSERT_TRUE(s.finished()) << s.dump();
      EXPECT_FALSE(std::filesystem::exists(s.printer_file()));
      EXPECT_EQ(card_buffer(), before);
      EXPECT_EQ(REQUEST, request::kChange);
    }
  }
}

TEST(CriterionListsFromThePopup, AnEmptyLookupFileChoosesABlankValueAndPrintsItsCards) {
  PrintScenario s;
  std::vector<Card> cards = kTeamCards;
  cards.push_back({.rn = 8,
                   .cat = "K",
                   .year = 1993,
                   .company = "UPPER DECK",
                   .number = "12",
                   .last = "UNKNOWN",
                   .value = 100});
  add_cards(cards);
  read_card(1);
  s.run(REPORTTEAMS);  // TEAMS is empty: the pop-up ends at once with a blank team
  ASSERT_TRUE(s.finished()) << s.dump();
  EXPECT_TRUE(prints_as("team_list_blank_team", s.printed()));
}

}  // namespace
