// REVALUE, run headless over cards built through the store: the window as drawn, a table of its
// keys (what the bar and its cell show afterwards, and the values the file holds), the company
// locator with the keys typed behind it, and an empty collection.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "data/files.h"
#include "data/globals.h"
#include "data/value_history.h"
#include "platform/ui/cp437.h"
#include "platform/ui/keys.h"
#include "platform/ui/screen.h"
#include "testing/cards.h"
#include "testing/scenario.h"
#include "tracking/tracking.h"

namespace {

using namespace platform;
using testing_support::Card;
using testing_support::Scenario;

// The window is at screen row 3, column 2.
int srow(int window_row) {
  return window_row + 2;
}
int scol(int window_col) {
  return window_col + 1;
}
constexpr int kListTop = 7, kRows = 12;
constexpr int kValueCol = 57, kCellCol = 67, kCellWidth = 9;

std::string trimmed(std::string t) {
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

// In the company catalogue's order: DONRUSS (3), FLEER (2), TOPPS 1987 #1 (1), TOPPS 1987 #2
// (4), TOPPS 1990 (6), UPPER DECK (5).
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
     .cost = 1000,
     .value = 5000},
    {.rn = 2,
     .cat = "F",
     .year = 1990,
     .company = "FLEER",
     .number = "7",
     .last = "BRAVO",
     .first = "BEN",
     .team = "METS",
     .grade = "NM",
     .cost = 20000,
     .value = 15000},
    {.rn = 3,
     .cat = "B",
     .year = 1985,
     .company = "DONRUSS",
     .number = "44",
     .last = "CHARLIEMACINTOSHSMITHERS",
     .first = "CAL",
     .team = "CUBS",
     .grade = "EX",
     .cost = 500,
     .value = 1234567},
    {.rn = 4,
     .cat = "B",
     .year = 1987,
     .company = "TOPPS",
     .number = "2",
     .last = "DELTA",
     .first = "DAN",
     .team = "METS",
     .grade = "MT",
     .cost = 100,
     .value = 100},
    {.rn = 5,
     .cat = "B",
     .year = 1989,
     .company = "UPPER DECK",
     .number = "1",
     .last = "ECHO",
     .first = "EVE",
     .team = "CUBS",
     .grade = "NM",
     .cost = 300,
     .value = 1000},
    {.rn = 6,
     .cat = "F",
     .year = 1990,
     .company = "TOPPS",
     .number = "5",
     .last = "FOXTROT",
     .first = "FAY",
     .team = "METS",
     .grade = "EX",
     .cost = 200,
     .value = 750},
};

// Record number -> value in hundredths, as the cards were made.
std::map<int, int64_t> made_values() {
  std::map<int, int64_t> v;
  for (const Card& c : kCards) v[c.rn] = c.value;
  return v;
}

// Every card's value as CARDFILE holds it, by record number.
std::map<int, int64_t> stored_values() {
  std::map<int, int64_t> v;
  CARDFILE.clear(Clear::Lowest);
  CARDFILE.set_start(SCF::RIN);
  for (;;) {
    CARDFILE.read_next();
    if (error_code() != 0) break;
    v[static_cast<int>(SCF::RECORDNUMBER.value())] = SCF::VALUE.scaled();
  }
  return v;
}

class Revalue : public ::testing::Test {
 protected:
  void SetUp() override {
    s.open_files();
    testing_support::add_cards(kCards);
  }

  // The row the bar is on (1-based); 0 when none is.
  int bar() const {
    for (int r = 0; r < kRows; ++r)
      if (s.attr_is(srow(kListTop + r), scol(3), kCellCol - 3, 0x07)) return r + 1;
    return 0;
  }
  // The cell's text on a row, as shown.
  std::string cell(int row) const {
    return s.text(srow(kListTop + row - 1), scol(kCellCol), kCellWidth);
  }
  std::string recorded(int row) const {
    return s.text(srow(kListTop + row - 1), scol(kValueCol), 9);
  }
  std::string company(int row) const {
    return trimmed(s.text(srow(kListTop + row - 1), scol(3), 15));
  }

  Scenario s;
};

TEST_F(Revalue, TheWindowAsDrawn) {
  s.run(REVALUE);
  struct Text {
    int row, col;
    std::string text;
    uint8_t attr;
  };
  const Text texts[] = {
      {1, 1, "┌────────────┐", 0x40},
      {2, 3, "F-1 = HELP", 0x4E},
      {2, 66, "ESC = EXIT", 0x4E},
      {3, 5, "REVALUE CARDS", 0x0F},
      {3, 40, "ORDER: COMPANY, YEAR, SPORT, CARD #", 0x0F},
      {4, 3, "Company: [", 0x4E},
      {4, 13, std::string(15, ' '), 0x70},
      {4, 28, "]", 0x4E},
      {5, 3, "                    Card Sport                         Recorded       New", 0x4F},
      {6, 3, "Company         Year No. Code Player Name         Grade   Value     Value", 0x4F},
      // The company catalogue's columns, the last name cut to 20; the first row carries the
      // bar and its empty cell.
      {7, 3, "DONRUSS         1985 44    B  CHARLIEMACINTOSHSMIT EX 12,345.67 ", 0x07},
      {7, 67, std::string(9, ' '), 0x1E},
      {8, 3, "FLEER           1990 7     F  BRAVO                NM    150.00", 0x70},
      {9, 3, "TOPPS           1987 1     B  ALPHA                MT     50.00", 0x70},
      {10, 3, "TOPPS           1987 2     B  DELTA                MT      1.00", 0x70},
      {11, 3, "TOPPS           1990 5     F  FOXTROT              EX      7.50", 0x70},
      {12, 3, "UPPER DECK      1989 1     B  ECHO                 NM     10.00", 0x70},
      {13, 3, std::string(73, ' '), 0x70},
      {19, 2, " ", 0x1E},
      {19, 4, "Type the card's new value and press ENTER to store it", 0x1E},
      {20, 3, "ENTER = STORE & NEXT   ↑ ↓ PGUP PGDN = MOVE   ESC = DROP VALUE, EXIT", 0x4E},
  };
  for (const Text& t : texts) {
    SCOPED_TRACE(t.text);
    const int length = static_cast<int>(utf8_to_cp437(t.text).size());
    EXPECT_EQ(s.text(srow(t.row), scol(t.col), length), t.text) << s.dump();
    EXPECT_TRUE(s.attr_is(srow(t.row), scol(t.col), length, t.attr));
  }
  // The cursor waits in the cell.
  const CursorState cursor = s.backend().cursor();
  EXPECT_TRUE(cursor.visible);
  EXPECT_EQ(cursor.row, srow(kListTop));
  EXPECT_EQ(cursor.col, scol(kCellCol));
}

// A key of the table: a program key, or a text typed one key per character.
struct Step {
  int key = 0;
  std::string text = {};
};
Step k(int key) {
  return {key};
}
Step t(std::string text) {
  return {0, std::move(text)};
}

struct KeyCase {
  const char* name;
  std::vector<Step> steps;
  bool open;                       // the window is still open afterwards
  int bar;                         // the bar's row afterwards (open)
  std::string cell;                // the cell on the bar's row afterwards (open)
  std::map<int, int64_t> changed;  // record number -> value, beside the values made
  int beeps = 0;
};

const KeyCase kKeyCases[] = {
    {"TypingShowsInTheCellOnly", {t("12.5")}, true, 1, "12.5", {}},
    {"BackspaceTakesBackTheLastCharacter", {t("12.5"), k(kBackspace)}, true, 1, "12.", {}},
    {"EnterStoresAndMovesDown", {t("12.5"), k(kEnter)}, true, 2, "", {{3, 1250}}},
    {"EnterStoresCardAfterCard",
     {t("1"), k(kEnter), t("2"), k(kEnter), t("0.05"), k(kEnter)},
     true,
     4,
     "",
     {{3, 100}, {2, 200}, {1, 5}}},
    {"EnterOnNothingMovesOn", {k(kEnter), k(kEnter)}, true, 3, "", {}},
    {"TheSameValueMovesOn", {t("150"), k(kDown), t("150.00"), k(kEnter)}, true, 3, "", {}},
    {"UpDropsTheValue", {k(kDown), t("99"), k(kUp)}, true, 1, "", {}},
    {"DownDropsTheValue", {t("99"), k(kDown), k(kEnter)}, true, 3, "", {}},
    {"PgDnDropsTheValue", {t("99"), k(kPgDn), k(kEnter)}, true, 2, "", {}},
    {"EscDropsTheValue", {t("99"), k(kEsc)}, true, 1, "", {}},
    {"EscDropsThenEnterStoresNothing", {t("99"), k(kEsc), k(kEnter)}, true, 2, "", {}},
    {"ASecondEscLeaves", {t("99"), k(kEsc), k(kEsc)}, false, 0, "", {}},
    {"EscWithNothingTypedLeaves", {k(kDown), k(kEsc)}, false, 0, "", {}},
    {"CtrlEscLeavesAtOnce", {t("99"), k(kCtrlEsc)}, false, 0, "", {}},
    {"AtMost99999Point99", {t("100000")}, true, 1, "10000", {}, 1},
    {"TheLargestValueIsStored", {t("99999.99"), k(kEnter)}, true, 2, "", {{3, 9999999}}},
    {"TwoDecimalsAtMost", {t("1.234")}, true, 1, "1.23", {}, 1},
    {"OneDecimalPoint", {t("1.2.")}, true, 1, "1.2", {}, 1},
    {"APointAloneIsNoValue", {t("."), k(kEnter)}, true, 1, ".", {}, 1},
    {"AZeroValueIsStored", {t("0"), k(kEnter)}, true, 2, "", {{3, 0}}},
    {"TheLastCardStaysOnEnter",
     {k(kCtrlPgDn), t("3"), k(kEnter), t("4"), k(kEnter)},
     true,
     6,
     "",
     {{5, 400}}},
};

void PrintTo(const KeyCase& c, std::ostream* os) {
  *os << c.name;
}

class RevalueKeys : public Revalue, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(RevalueKeys, TheBarTheCellAndTheFile) {
  const KeyCase& c = GetParam();
  s.run(REVALUE);
  const int beeps = s.backend().beeps();
  for (const Step& step : c.steps) {
    if (step.key != 0)
      s.key(step.key);
    else
      s.type(step.text);
  }
  EXPECT_EQ(s.backend().beeps() - beeps, c.beeps);
  EXPECT_EQ(!s.finished(), c.open) << s.dump();
  if (c.open) {
    EXPECT_EQ(bar(), c.bar) << s.dump();
    EXPECT_EQ(trimmed(cell(c.bar)), c.cell) << s.dump();
    EXPECT_TRUE(s.attr_is(srow(kListTop + c.bar - 1), scol(kCellCol), kCellWidth, 0x1E));
    // No other row shows a cell.
    for (int r = 1; r <= 6; ++r)
      if (r != c.bar) {
        EXPECT_EQ(trimmed(cell(r)), "") << "row " << r << "\n" << s.dump();
        EXPECT_FALSE(s.attr_is(srow(kListTop + r - 1), scol(kCellCol), 1, 0x1E)) << r;
      }
    s.key(kCtrlEsc);
  }
  ASSERT_TRUE(s.finished());
  std::map<int, int64_t> expected = made_values();
  for (const auto& [rn, value] : c.changed) expected[rn] = value;
  EXPECT_EQ(stored_values(), expected);
}

INSTANTIATE_TEST_SUITE_P(Keys, RevalueKeys, ::testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A stored value shows at once in the recorded column, and the list goes on from the next card.
TEST_F(Revalue, AStoredValueShowsInItsRow) {
  s.run(REVALUE);
  s.type("12.5");
  EXPECT_EQ(recorded(1), "12,345.67");
  s.key(kEnter);
  EXPECT_EQ(recorded(1), "    12.50") << s.dump();
  EXPECT_EQ(trimmed(cell(1)), "");
  EXPECT_EQ(bar(), 2);
  // The cursor waits in the cell on the bar's new row.
  EXPECT_EQ(s.backend().cursor().row, srow(kListTop + 1));
  EXPECT_EQ(s.backend().cursor().col, scol(kCellCol));
  s.type("7");
  EXPECT_EQ(s.backend().cursor().col, scol(kCellCol) + 1);
}

// Each value stored is one change of its card, kept in the card's history with the value before
// it; a value stored again the same is no change.
TEST_F(Revalue, EachStoredValueIsAChangeInTheCardsHistory) {
  s.run(REVALUE);
  s.type("12.5");
  s.key(kEnter);
  s.type("150");  // BRAVO's value as it is
  s.key(kEnter);
  s.type("0.99");
  s.key(kEnter);
  s.key(kCtrlEsc);
  ASSERT_TRUE(s.finished());
  // The history as the next start reads it.
  CARDFILE.close();
  CARDFILE.open();
  auto history = [](int rn) {
    EXPECT_TRUE(SCF::RECORDNUMBER.set_scaled(rn));
    CARDFILE.read_by_key(SCF::RIN);
    EXPECT_EQ(error_code(), 0) << error_text();
    std::vector<std::pair<std::optional<int64_t>, std::optional<int64_t>>> out;
    for (const value_history::Change& c : value_history::read_card_history(CARDFILE.pointer()))
      out.push_back({c.old_value, c.new_value});
    return out;
  };
  using Row = std::pair<std::optional<int64_t>, std::optional<int64_t>>;
  EXPECT_EQ(history(3), (std::vector<Row>{{std::nullopt, 1234567}, {1234567, 1250}}));
  EXPECT_EQ(history(2), (std::vector<Row>{{std::nullopt, 15000}}));
  EXPECT_EQ(history(1), (std::vector<Row>{{std::nullopt, 5000}, {5000, 99}}));
}

// F8 shows the highlighted card's value history; the value typed stays typed.
TEST_F(Revalue, F8ShowsTheCardsHistory) {
  s.run(REVALUE);
  s.key(kDown);  // FLEER
  s.type("9");
  s.key(kF8);
  EXPECT_EQ(s.text(5, 15, 15), " VALUE HISTORY ") << s.dump();
  EXPECT_EQ(trimmed(s.text(6, 15, 52)), "BRAVO, BEN  1990 FLEER #7");
  s.key(kEsc);
  EXPECT_EQ(bar(), 2) << s.dump();
  EXPECT_EQ(trimmed(cell(2)), "9");
  s.key(kEnter);
  s.key(kCtrlEsc);
  std::map<int, int64_t> expected = made_values();
  expected[2] = 900;
  EXPECT_EQ(stored_values(), expected);
}

// Letters go to the company locator, which moves the bar once typing pauses; digits then type
// the value of the card it found. Keys typed without a pause are never dropped: the search for
// the letters runs before the digits that follow them, which go to the card it finds.
TEST_F(Revalue, TheCompanyLocator) {
  s.run(REVALUE);
  s.type("top");
  EXPECT_EQ(trimmed(s.text(srow(4), scol(13), 15)), "TOP");
  EXPECT_EQ(company(bar()), "TOPPS") << s.dump();
  EXPECT_EQ(s.text(srow(kListTop + bar() - 1), scol(24), 1), "1");
  s.type("5");
  // The locator is emptied once a value is typed.
  EXPECT_EQ(trimmed(s.text(srow(4), scol(13), 15)), "");
  s.key(kEnter);
  // Typed at once, with no pause between the letters and the digits.
  for (int key : std::vector<int>{'U', 'P', '2', '5', kEnter}) s.backend().push_key(key);
  s.idle();
  EXPECT_EQ(company(bar()), "UPPER DECK") << s.dump();
  // Backspace with nothing typed in the cell edits the locator's text.
  s.type("fx");
  s.key(kBackspace);
  EXPECT_EQ(trimmed(s.text(srow(4), scol(13), 15)), "F");
  EXPECT_EQ(company(bar()), "FLEER") << s.dump();
  s.key(kCtrlEsc);
  std::map<int, int64_t> expected = made_values();
  expected[1] = 500;
  expected[5] = 2500;
  EXPECT_EQ(stored_values(), expected);
}

// A letter typed with a value not yet stored drops it: the search moves the bar.
TEST_F(Revalue, ALetterDropsTheValue) {
  s.run(REVALUE);
  s.type("42");
  s.type("u");
  EXPECT_EQ(company(bar()), "UPPER DECK");
  EXPECT_EQ(trimmed(cell(bar())), "");
  EXPECT_EQ(trimmed(cell(1)), "");
  s.key(kEnter);
  s.key(kCtrlEsc);
  EXPECT_EQ(stored_values(), made_values());
}

// With no cards the list closes at once.
TEST(RevalueEmpty, ClosesAtOnce) {
  Scenario s;
  s.open_files();
  s.run(REVALUE);
  EXPECT_TRUE(s.finished()) << s.dump();
}

}  // namespace
