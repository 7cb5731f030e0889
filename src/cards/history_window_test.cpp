// A card's value history (F8), run headless over cards whose values were changed through the
// store on days of the test's own (the store's clock): the window as drawn over the name list,
// the rows with their change and per cent, paging, the keys that close it, the card forms (a
// card being changed, being deleted, being added) and F8 on each of the six card lists.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cards/cards.h"
#include "data/files.h"
#include "data/globals.h"
#include "platform/store/store.h"
#include "platform/ui/cp437.h"
#include "platform/ui/keys.h"
#include "platform/ui/screen.h"
#include "testing/cards.h"
#include "testing/scenario.h"

namespace {

using namespace platform;
using testing_support::Card;
using testing_support::change_value;
using testing_support::on_day;
using testing_support::Scenario;

int64_t noon(int year, int month, int day) {
  return testing_support::local_noon(year, month, day);
}

// The history window is at screen row 5, column 13.
int hrow(int window_row) {
  return window_row + 4;
}
int hcol(int window_col) {
  return window_col + 12;
}
constexpr int kListTop = 5, kRows = 10;

std::string trimmed(std::string t) {
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

// ALPHA's value goes 50.00, 75.00, 60.00; BRAVO (no cost) 0.00, 12.00; CHARLIE has twelve
// rows, one a day.
const std::vector<Card> kCards = {
    {.rn = 1,
     .cat = "B",
     .year = 1987,
     .company = "TOPPS",
     .number = "1",
     .last = "ALPHA",
     .first = "ANN",
     .team = "CUBS",
     .grade = "MT",
     .bought = 1990,
     .cost = 1000,
     .value = 5000},
    {.rn = 2,
     .cat = "B",
     .year = 1990,
     .company = "TOPPS",
     .number = "2",
     .last = "BRAVO",
     .first = "BEN",
     .team = "CUBS",
     .grade = "NM",
     .value = 0},
    {.rn = 3,
     .cat = "B",
     .year = 1991,
     .company = "TOPPS",
     .number = "3",
     .last = "CHARLIE",
     .first = "CAL",
     .team = "CUBS",
     .grade = "EX",
     .cost = 100,
     .value = 100},
};

class CardHistory : public ::testing::Test {
 protected:
  void SetUp() override {
    s.open_files();
    on_day(noon(2026, 11, 2), [] { testing_support::add_cards(kCards); });
    on_day(noon(2026, 11, 20), [] { change_value(1, 7500); });
    on_day(noon(2026, 12, 5), [] {
      change_value(1, 6000);
      change_value(2, 1200);
    });
    for (int i = 2; i <= 12; ++i) on_day(noon(2026, 12, 10 + i), [i] { change_value(3, i * 100); });
    CARDFILE.clear();
  }
  void TearDown() override { set_store_clock(std::nullopt); }

  // A list row from its first text column (the bar begins a column before it).
  std::string list_row(int r) const { return trimmed(s.text(hrow(kListTop + r - 1), hcol(3), 52)); }
  std::string card_line() const { return trimmed(s.text(hrow(2), hcol(3), 52)); }
  std::string figures_line() const { return trimmed(s.text(hrow(3), hcol(3), 52)); }
  bool window_open() const { return s.text(hrow(1), hcol(3), 15) == " VALUE HISTORY "; }

  Scenario s;
};

TEST_F(CardHistory, TheWindowOverTheNameList) {
  s.run(NAMEVIEW);
  s.key(kF8);
  struct Text {
    int row, col;
    std::string text;
    uint8_t attr;
  };
  const Text texts[] = {
      {1, 1, "┌─", 0x40},
      {1, 3, " VALUE HISTORY ", 0x4E},
      {1, 55, "┐", 0x40},
      {2, 1, "│", 0x40},
      {2, 3, "ALPHA, ANN  1987 TOPPS #1", 0x4E},
      {3, 3, "Cost     10.00   Bought 1990   Gain      50.00", 0x4E},
      {4, 2, " Date            Value     Change       Per cent     ", 0x4F},
      // The first row carries the bar.
      {5, 2, " 2026-11-02      50.00", 0x07},
      {6, 2, " 2026-11-20      75.00      25.00          50.0%", 0x70},
      {7, 2, " 2026-12-05      60.00     -15.00         -20.0%", 0x70},
      {8, 2, std::string(53, ' '), 0x70},
      {15, 1, "└─", 0x40},
      {15, 3, " PGUP PGDN = MORE   ENTER, ESC = CLOSE ", 0x4E},
  };
  for (const Text& t : texts) {
    SCOPED_TRACE(t.text);
    const int length = static_cast<int>(utf8_to_cp437(t.text).size());
    EXPECT_EQ(s.text(hrow(t.row), hcol(t.col), length), t.text) << s.dump();
    EXPECT_TRUE(s.attr_is(hrow(t.row), hcol(t.col), length, t.attr));
  }
  // Its drop shadow, right of it and under it.
  EXPECT_EQ(s.attr(hrow(2), hcol(56)), 0x08);
  EXPECT_EQ(s.attr(hrow(16), hcol(3)), 0x08);
  // Each closing key gives the list back as it was.
  for (int key : {kEsc, kEnter, kF10}) {
    SCOPED_TRACE(key);
    if (!window_open()) s.key(kF8);
    ASSERT_TRUE(window_open()) << s.dump();
    s.key(key);
    EXPECT_FALSE(window_open()) << s.dump();
    EXPECT_EQ(trimmed(s.text(5, 6, 25)), "VIEW CARDS BY PLAYER NAME") << s.dump();
    EXPECT_FALSE(s.finished());
  }
}

// Per cent is blank when the value before was 0, the gain when the card cost nothing, the year
// bought when it is 0.
TEST_F(CardHistory, BlanksWhereThereIsNothingToCompareWith) {
  s.run(NAMEVIEW);
  s.key(kDown);
  s.key(kF8);
  EXPECT_EQ(card_line(), "BRAVO, BEN  1990 TOPPS #2") << s.dump();
  EXPECT_EQ(figures_line(), "Cost      0.00   Bought        Gain");
  EXPECT_EQ(list_row(1), "2026-11-02       0.00");
  EXPECT_EQ(list_row(2), "2026-12-05      12.00      12.00");
}

// Ten rows a page: PgDn shows the rest, PgUp the first page again.
TEST_F(CardHistory, PgDnAndPgUp) {
  s.run(NAMEVIEW);
  s.keys({kDown, kDown, kF8});
  EXPECT_EQ(list_row(1), "2026-11-02       1.00") << s.dump();
  EXPECT_EQ(list_row(2), "2026-12-12       2.00       1.00         100.0%");
  EXPECT_EQ(list_row(10), "2026-12-20      10.00       1.00          11.1%");
  // The last page is a full one, as in every list: the twelve rows' last ten.
  s.key(kPgDn);
  EXPECT_EQ(list_row(1), "2026-12-13       3.00       1.00          50.0%") << s.dump();
  EXPECT_EQ(list_row(9), "2026-12-21      11.00       1.00          10.0%");
  EXPECT_EQ(list_row(10), "2026-12-22      12.00       1.00           9.1%");
  s.key(kPgUp);
  EXPECT_EQ(list_row(1), "2026-11-02       1.00") << s.dump();
}

// On the card form (beside F1 and F5): the stored card's history, the values typed into the
// form kept; at the delete prompt as well; a card being added has none yet.
TEST_F(CardHistory, OnTheCardForms) {
  s.run(NAMEVIEW);
  s.key(kEnter);  // the card form on ALPHA
  s.type("Z");    // the category field now shows Z, not yet stored
  s.key(kF8);
  EXPECT_EQ(card_line(), "ALPHA, ANN  1987 TOPPS #1") << s.dump();
  EXPECT_EQ(list_row(3), "2026-12-05      60.00     -15.00         -20.0%");
  s.key(kEsc);
  EXPECT_FALSE(window_open());
  EXPECT_NE(s.dump().find("Record will be Changed"), std::string::npos) << s.dump();
  EXPECT_EQ(s.text(6, 35, 1), "Z") << s.dump();  // the category field at window row 5, column 15
  s.key(kCtrlEsc);
  ASSERT_NE(s.dump().find("VIEW CARDS BY PLAYER NAME"), std::string::npos) << s.dump();
  EXPECT_EQ(CARDFILE.record_count(), 3);

  s.key(kDel);  // the delete prompt on ALPHA
  ASSERT_NE(s.dump().find("Press Enter to Delete"), std::string::npos) << s.dump();
  s.key(kF8);
  EXPECT_EQ(card_line(), "ALPHA, ANN  1987 TOPPS #1") << s.dump();
  s.key(kEnter);  // closes the window, not the prompt
  EXPECT_NE(s.dump().find("Press Enter to Delete"), std::string::npos) << s.dump();
  s.key(kEsc);  // the card is kept
  EXPECT_EQ(CARDFILE.record_count(), 3);

  s.key(kIns);  // a card being added
  ASSERT_NE(s.dump().find("Record will be Added"), std::string::npos) << s.dump();
  s.key(kF8);
  ASSERT_TRUE(window_open()) << s.dump();
  EXPECT_EQ(list_row(1), "No history yet");
  EXPECT_EQ(card_line(), "");
  s.key(kEsc);
  EXPECT_NE(s.dump().find("Record will be Added"), std::string::npos) << s.dump();
}

// F8 on each of the six card lists: the highlighted card's history (ALPHA is first in each).
struct ListCase {
  const char* name;
  void (*list)();
  bool asks;  // a filtered list: its pop-up's pick list takes the one entry with Enter
};
const ListCase kLists[] = {
    {"NAMEVIEW", NAMEVIEW, false},     {"YEARVIEW", YEARVIEW, false},
    {"NUMBERVIEW", NUMBERVIEW, false}, {"TEAMVIEW", TEAMVIEW, true},
    {"CATSVIEW", CATSVIEW, true},      {"COMPANYVIEW", COMPANYVIEW, true},
};

void PrintTo(const ListCase& c, std::ostream* os) {
  *os << c.name;
}

class CardListHistory : public CardHistory, public ::testing::WithParamInterface<ListCase> {};

TEST_P(CardListHistory, F8ShowsTheHighlightedCardsHistory) {
  TEAMS.clear();
  TMS::TEAMS = "CUBS";
  TEAMS.add();
  CATEGORY.clear();
  CAT::CATCODE = "B";
  CAT::CATEGORIES = "BASEBALL";
  CATEGORY.add();
  CARDCOMP.clear();
  COS::CARDCOMPANY = "TOPPS";
  CARDCOMP.add();
  ASSERT_EQ(error_code(), 0) << error_text();
  CARDFILE.clear();
  s.run(GetParam().list);
  if (GetParam().asks) s.key(kEnter);
  s.key(kF8);
  EXPECT_EQ(card_line(), "ALPHA, ANN  1987 TOPPS #1") << s.dump();
  EXPECT_EQ(list_row(2), "2026-11-20      75.00      25.00          50.0%");
  s.key(kEsc);
  EXPECT_FALSE(window_open());
  EXPECT_FALSE(s.finished());
}

INSTANTIATE_TEST_SUITE_P(Lists, CardListHistory, ::testing::ValuesIn(kLists),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
