// COLLECTION SUMMARY, run headless over cards built through the store: the window as drawn, the
// groupings (Tab, Shift-Tab) and the orders (F6), Enter on a group from the menus and from FIND,
// an empty collection, the keys that beep, F4 from the card lists, the printout and the help.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "cards/cards.h"
#include "data/files.h"
#include "data/globals.h"
#include "platform/ui/cp437.h"
#include "platform/ui/keys.h"
#include "platform/ui/screen.h"
#include "testing/cards.h"
#include "testing/lookups.h"
#include "testing/scenario.h"
#include "testing/tracking_windows.h"
#include "tracking/tracking.h"

namespace {

using namespace platform;
using testing_support::add_category;
using testing_support::add_grade;
using testing_support::Card;
using testing_support::Scenario;

using namespace testing_support::tracking_windows;
constexpr int kTop = 6, kTotalRow = 18;

// A row as the window shows it: name 24, cards 6, value 16, gain 17, share 6.
std::string line(const char* name, const char* cards, const char* value, const char* gain,
                 const char* share) {
  char text[128];
  std::snprintf(text, sizeof text, "%-24s %6s %16s %17s %6s", name, cards, value, gain, share);
  return text;
}

const std::vector<Card>& kCards = window_cards();

class SummaryWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    s.open_files();
    card_list_windows().find = find_cards_window;
    card_list_windows().summary = summary_window;
  }
  void TearDown() override { card_list_windows() = {}; }
  void add_the_cards() {
    testing_support::add_cards(kCards);
    add_category("B", "BASEBALL");
    add_category("F", "FOOTBALL");
    add_grade("EX", "EXCELLENT");
    add_grade("MT", "MINT");
    add_grade("NM", "NEAR MINT");
  }

  // The groups' names on the rows (the column's 24), "" for a blank row.
  std::vector<std::string> groups() const { return row_texts(s, kTop, 24); }
  std::string row(int r) const { return s.text(srow(kTop + r - 1), scol(3), 73); }
  std::string totals() const { return s.text(srow(kTotalRow), scol(3), 73); }
  std::string title() const { return trimmed(s.text(srow(3), scol(5), 40)); }
  std::string order() const { return trimmed(s.text(srow(3), scol(45), 30)); }
  std::string query_shown() const { return trimmed(s.text(srow(4), scol(11), 64)); }
  std::string message() const { return trimmed(s.text(srow(19), scol(3), 73)); }
  // The row the bar is on (1-based); 0 when none is.
  int bar() const { return bar_row(s, kTop); }
  // FIND's query and its rows' last names (FIND's list starts a row lower).
  std::string find_query() const { return trimmed(s.text(srow(4), scol(10), 60)); }
  std::vector<std::string> found() const { return row_texts(s, 7, 15); }
  void query(std::string_view text) { type_quickly(s, text); }

  Scenario s;
};

TEST_F(SummaryWindow, TheWindowAsDrawn) {
  add_the_cards();
  s.run(SUMMARY);
  const std::vector<WindowText> texts = {
      {1, 1, "┌────────────┐", 0x40},
      {2, 3, "F-1 = HELP", 0x4E},
      {2, 66, "ESC = EXIT", 0x4E},
      {3, 3, "  COLLECTION SUMMARY BY TEAM", 0x0F},
      {3, 45, "ORDER: NAME", 0x0F},
      {4, 3, "Cards: [", 0x4E},
      {4, 11, "Every card" + std::string(54, ' '), 0x70},
      {4, 75, "]", 0x4E},
      {5, 3, "Group                     Cards            Value              Gain  Share", 0x4F},
      // One row a group in the name order; the first carries the bar.
      {6, 3, line("CUBS", "2", "12,395.67", "12,380.67", "98.8"), 0x07},
      {7, 3, line("METS", "2", "151.00", "-50.00", "1.2"), 0x70},
      {8, 3, std::string(73, ' '), 0x70},
      {17, 3, std::string(73, ' '), 0x70},
      {18, 3, line("TOTAL", "4", "12,546.67", "12,330.67", "100.0"), 0x0F},
      {19, 2, std::string(75, ' '), 0x1E},
      {20, 3, "TAB/SHIFT-TAB = GROUPING  F6 = ORDER  ENTER = FIND CARDS  F5 = PRINT", 0x4E},
  };
  expect_texts(s, texts);
  // The frame's sides beside the rows are the headings' colour, as in FIND.
  EXPECT_EQ(s.attr(srow(6), scol(2)), 0x4F);
  EXPECT_EQ(s.attr(srow(6), scol(76)), 0x4F);
  // Esc leaves, and the screen under the window comes back.
  s.key(kEsc);
  EXPECT_TRUE(s.finished());
}

// F7 asks for a day: each group's change of value since its end shows in the gain's column,
// headed Change; a text that is no date beeps and is asked again, Esc leaves the question
// changing nothing, and a blank answer shows the gain again.
TEST_F(SummaryWindow, F7ShowsTheChangeOfEachGroupSinceADayInPlaceOfTheGain) {
  const auto noon = [](int month, int day) {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = 12;
    t.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&t));
  };
  set_store_clock(noon(3, 1));
  add_the_cards();
  set_store_clock(noon(4, 10));
  // BRAVO (METS) from 150.00 to 100.00.
  ASSERT_TRUE(SCF::RECORDNUMBER.set_scaled(2));
  CARDFILE.read_by_key(SCF::RIN);
  ASSERT_TRUE(SCF::VALUE.set_scaled(10000));
  CARDFILE.change();
  ASSERT_EQ(error_code(), 0) << error_text();
  set_store_clock(std::nullopt);
  s.run(SUMMARY);
  const std::string gain_rows[] = {row(1), row(2), totals()};

  s.key(kF7);
  EXPECT_EQ(s.text(11, 22, 36), "CHANGE SINCE            (YYYY-MM-DD)") << s.dump();
  const int beeps = s.backend().beeps();
  query("2026-13-01");
  s.key(kEnter);
  EXPECT_EQ(s.backend().beeps(), beeps + 1);
  EXPECT_EQ(s.text(11, 22, 12), "CHANGE SINCE") << "still asked";
  s.key(kEsc);
  EXPECT_EQ(row(1), gain_rows[0]) << "Esc changes nothing";

  s.key(kF7);
  query("2026-03-31");
  s.key(kEnter);
  EXPECT_EQ(s.text(srow(5), scol(63), 6), "Change") << s.dump();
  EXPECT_EQ(row(1), line("CUBS", "2", "12,395.67", "0.00", "99.2"));
  EXPECT_EQ(row(2), line("METS", "2", "101.00", "-50.00", "0.8"));
  EXPECT_EQ(totals(), line("TOTAL", "4", "12,496.67", "-50.00", "100.0"));
  EXPECT_EQ(message(), "CHANGE SINCE THE END OF 2026-03-31");
  s.key(kTab);  // another grouping keeps counting the change
  EXPECT_EQ(s.text(srow(5), scol(63), 6), "Change");
  EXPECT_EQ(totals(), line("TOTAL", "4", "12,496.67", "-50.00", "100.0"));

  s.key(kShiftTab);
  s.key(kF7);
  s.key(kEnter);  // blank: the gain again
  EXPECT_EQ(s.text(srow(5), scol(63), 6), "  Gain");
  EXPECT_EQ(row(2), line("METS", "2", "101.00", "-100.00", "0.8"));
  EXPECT_EQ(totals(), line("TOTAL", "4", "12,496.67", "12,280.67", "100.0"));
}

// Tab goes through the nine groupings, each in its name order with its names; Shift-Tab goes
// back through them.
// A key typed while the cards are grouped stops the grouping: two Tab typed ahead pass over the
// groupings by team and by year, neither of whose groups is ever shown, to that by category.
TEST_F(SummaryWindow, AKeyTypedStopsTheGrouping) {
  add_the_cards();
  s.run([this] {
    s.backend().keep_frames();
    s.backend().push_key(kTab);
    s.backend().push_key(kTab);
    SUMMARY();
  });
  EXPECT_EQ(title(), "COLLECTION SUMMARY BY CATEGORY");
  EXPECT_EQ(groups(), (std::vector<std::string>{"B BASEBALL", "F FOOTBALL"}));
  bool year_titled = false;
  for (const Grid& frame : s.backend().frames()) {
    std::string rows;
    for (int r = 0; r <= kRows; ++r)
      for (int c = 0; c < kBarWidth; ++c)
        rows += static_cast<char>(frame[srow(kTop + r) - 1][scol(3 + c) - 1].ch);
    EXPECT_EQ(rows.find("CUBS"), std::string::npos) << "the groups by team were shown";
    EXPECT_EQ(rows.find("1987"), std::string::npos) << "the groups by year were shown";
    std::string title;
    for (int c = 0; c < 40; ++c) title += static_cast<char>(frame[srow(3) - 1][scol(5 + c) - 1].ch);
    year_titled = year_titled || trimmed(title) == "COLLECTION SUMMARY BY YEAR";
  }
  EXPECT_TRUE(year_titled);
}

TEST_F(SummaryWindow, TabAndShiftTabChangeTheGrouping) {
  add_the_cards();
  s.run(SUMMARY);
  struct Case {
    const char* title;
    std::vector<std::string> groups;
  };
  const Case cases[] = {
      {"COLLECTION SUMMARY BY TEAM", {"CUBS", "METS"}},
      {"COLLECTION SUMMARY BY YEAR", {"1985", "1987", "1990"}},
      {"COLLECTION SUMMARY BY CATEGORY", {"B BASEBALL", "F FOOTBALL"}},
      {"COLLECTION SUMMARY BY COMPANY", {"DONRUSS", "FLEER", "TOPPS"}},
      {"COLLECTION SUMMARY BY GRADE", {"EX EXCELLENT", "MT MINT", "NM NEAR MINT"}},
      {"COLLECTION SUMMARY BY LOCATION", {"BOX 1", "BOX 2", "SAFE"}},
      {"COLLECTION SUMMARY BY PLAYER",
       {"ALPHA, ANN", "BRAVO, BEN", "CHARLIEMACINTOSHSMITH, C", "DELTA, DAN"}},
      {"COLLECTION SUMMARY BY YEAR BOUGHT", {"(none)", "1990", "1991"}},
      {"COLLECTION SUMMARY BY SET", {"1985 DONRUSS B", "1987 TOPPS B", "1990 FLEER F"}},
  };
  const int n = static_cast<int>(std::size(cases));
  for (int i = 0; i <= n; ++i) {
    const Case& c = cases[i % n];
    SCOPED_TRACE(c.title);
    EXPECT_EQ(title(), c.title) << s.dump();
    EXPECT_EQ(groups(), c.groups);
    EXPECT_EQ(bar(), 1);
    // The total is the same whatever the grouping.
    EXPECT_EQ(totals(), line("TOTAL", "4", "12,546.67", "12,330.67", "100.0"));
    s.key(kDown);
    s.key(kTab);
  }
  for (int i = n; i >= 0; --i) {
    s.key(kShiftTab);
    const Case& c = cases[i % n];
    SCOPED_TRACE(c.title);
    EXPECT_EQ(title(), c.title);
    EXPECT_EQ(groups(), c.groups);
  }
  // A set's row: its cards and figures (ALPHA and DELTA are the 1987 TOPPS B set).
  s.key(kShiftTab);
  EXPECT_EQ(title(), "COLLECTION SUMMARY BY SET");
  EXPECT_EQ(row(2), line("1987 TOPPS B", "2", "51.00", "40.00", "0.4"));
}

// F6 goes through the four orders: name, then cards, value and gain, high to low, ties in name
// order.
TEST_F(SummaryWindow, F6ChangesTheOrder) {
  add_the_cards();
  s.run(SUMMARY);
  for (int i = 0; i < 5; ++i) s.key(kTab);
  ASSERT_EQ(title(), "COLLECTION SUMMARY BY LOCATION");
  struct Case {
    const char* order;
    std::vector<std::string> groups;
  };
  const Case cases[] = {
      {"ORDER: CARDS, HIGH TO LOW", {"BOX 2", "BOX 1", "SAFE"}},
      {"ORDER: VALUE, HIGH TO LOW", {"BOX 2", "BOX 1", "SAFE"}},
      {"ORDER: GAIN, HIGH TO LOW", {"BOX 2", "SAFE", "BOX 1"}},
      {"ORDER: NAME", {"BOX 1", "BOX 2", "SAFE"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.order);
    s.key(kDown);
    s.key(kF6);
    EXPECT_EQ(order(), c.order);
    EXPECT_EQ(groups(), c.groups);
    EXPECT_EQ(bar(), 1);
  }
  // The order holds when the grouping changes.
  s.key(kF6);
  s.key(kF6);
  s.key(kShiftTab);
  EXPECT_EQ(order(), "ORDER: VALUE, HIGH TO LOW");
  EXPECT_EQ(groups(), (std::vector<std::string>{"EX EXCELLENT", "NM NEAR MINT", "MT MINT"}));
}

// Opened from a menu, Enter on a group opens FIND over the summary with the group's exact term;
// F4 there beeps. A card deleted in that FIND is gone from the groups when it returns, the bar
// on the same row.
TEST_F(SummaryWindow, EnterFromTheMenuOpensFindOverTheSummary) {
  add_the_cards();
  s.run(SUMMARY);
  s.keys({kDown, kEnter});
  EXPECT_EQ(trimmed(s.text(srow(3), scol(5), 10)), "FIND CARDS") << s.dump();
  EXPECT_EQ(find_query(), "team=METS");
  EXPECT_EQ(found(), (std::vector<std::string>{"BRAVO", "DELTA"}));
  const int beeps = s.backend().beeps();
  s.key(kF4);
  EXPECT_EQ(s.backend().beeps(), beeps + 1);
  EXPECT_EQ(found(), (std::vector<std::string>{"BRAVO", "DELTA"}));
  s.keys({kDel, kEnter});  // BRAVO deleted
  EXPECT_EQ(found(), (std::vector<std::string>{"DELTA"}));
  s.keys({kEsc, kEsc});  // the query cleared, FIND left
  EXPECT_EQ(title(), "COLLECTION SUMMARY BY TEAM") << s.dump();
  EXPECT_EQ(row(2), line("METS", "1", "1.00", "0.00", "0.0"));
  EXPECT_EQ(totals(), line("TOTAL", "3", "12,396.67", "12,380.67", "100.0"));
  EXPECT_EQ(bar(), 2);
  // F10 as Enter; a year's term.
  s.keys({kTab, kF10});
  EXPECT_EQ(find_query(), "year=1985") << s.dump();
  EXPECT_EQ(found(), (std::vector<std::string>{"CHARLIEMACINTOS"}));
  s.key(kCtrlEsc);
  EXPECT_EQ(title(), "COLLECTION SUMMARY BY YEAR");
  s.key(kCtrlEsc);
  EXPECT_TRUE(s.finished());
}

// Opened from FIND, the summary is of the cards found, the query shown; Enter on a group joins
// its exact term to FIND's query, closes the summary, and FIND shows the result, where F4 opens
// the summary again.
TEST_F(SummaryWindow, EnterFromFindJoinsTheQuery) {
  add_the_cards();
  s.run(FIND);
  query("-dup");
  ASSERT_EQ(found(), (std::vector<std::string>{"BRAVO", "CHARLIEMACINTOS"}));
  s.key(kF4);
  EXPECT_EQ(title(), "COLLECTION SUMMARY BY TEAM") << s.dump();
  EXPECT_EQ(query_shown(), "-DUP");
  EXPECT_EQ(groups(), (std::vector<std::string>{"CUBS", "METS"}));
  EXPECT_EQ(totals(), line("TOTAL", "2", "12,495.67", "12,290.67", "100.0"));
  s.keys({kDown, kEnter});
  EXPECT_EQ(trimmed(s.text(srow(3), scol(5), 10)), "FIND CARDS") << s.dump();
  EXPECT_EQ(find_query(), "(-DUP) team=METS");
  EXPECT_EQ(found(), (std::vector<std::string>{"BRAVO"}));
  EXPECT_EQ(s.text(srow(5), scol(10), 7), "      1");
  // The joined query is FIND's own: F4 summarises it, Esc there returns to FIND unchanged.
  s.key(kF4);
  EXPECT_EQ(query_shown(), "(-DUP) team=METS") << s.dump();
  EXPECT_EQ(groups(), (std::vector<std::string>{"METS"}));
  s.key(kEsc);
  EXPECT_EQ(find_query(), "(-DUP) team=METS");
  EXPECT_EQ(found(), (std::vector<std::string>{"BRAVO"}));
  // Esc clears the query, the next leaves.
  s.keys({kEsc, kEsc});
  EXPECT_TRUE(s.finished());
}

// A group whose query would be longer than FIND's 60 characters is told, and the summary stays.
TEST_F(SummaryWindow, AQueryFindCannotHoldIsTold) {
  add_the_cards();
  s.run(FIND);
  query("-dup -loc:xyz");
  s.key(kF4);
  for (int i = 0; i < 6; ++i) s.key(kTab);
  ASSERT_EQ(title(), "COLLECTION SUMMARY BY PLAYER") << s.dump();
  s.key(kDown);
  const int beeps = s.backend().beeps();
  s.key(kEnter);
  EXPECT_EQ(s.backend().beeps(), beeps + 1);
  EXPECT_EQ(title(), "COLLECTION SUMMARY BY PLAYER") << s.dump();
  EXPECT_NE(message().find("longer than FIND's 60 characters"), std::string::npos) << message();
  // A group whose query fits goes to FIND.
  s.keys({kUp, kEnter});
  EXPECT_EQ(find_query(), "(-DUP -LOC:XYZ) last=BRAVO first=BEN") << s.dump();
}

// An empty collection shows only a totals row of zeros, without a share; Enter beeps there, the
// groupings still change.
TEST_F(SummaryWindow, AnEmptyCollectionShowsOnlyZeroTotals) {
  s.run(SUMMARY);
  const std::string zeros = line("TOTAL", "0", "0.00", "0.00", "");
  EXPECT_EQ(groups(), std::vector<std::string>{}) << s.dump();
  EXPECT_EQ(totals(), zeros);
  const int beeps = s.backend().beeps();
  s.keys({kEnter, kF10, kDown});
  EXPECT_EQ(s.backend().beeps(), beeps + 3);
  s.key(kTab);
  EXPECT_EQ(title(), "COLLECTION SUMMARY BY YEAR");
  EXPECT_EQ(totals(), zeros);
  s.key(kEsc);
  EXPECT_TRUE(s.finished());
}

// More groups than the page: the rows scroll as the card lists' do.
TEST_F(SummaryWindow, ManyGroupsScroll) {
  std::vector<Card> cards;
  for (int i = 1; i <= 15; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "TEAM %02d", i);
    cards.push_back({.rn = i, .team = name, .value = 100});
  }
  testing_support::add_cards(cards);
  s.run(SUMMARY);
  auto teams = [](int from, int to) {
    std::vector<std::string> out;
    for (int i = from; i <= to; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "TEAM %02d", i);
      out.push_back(name);
    }
    return out;
  };
  EXPECT_EQ(groups(), teams(1, 12));
  for (int i = 0; i < 12; ++i) s.key(kDown);
  EXPECT_EQ(groups(), teams(2, 13));
  EXPECT_EQ(bar(), 12);
  s.key(kCtrlPgDn);
  EXPECT_EQ(groups(), teams(4, 15));
  EXPECT_EQ(bar(), 12);
  s.key(kPgUp);
  EXPECT_EQ(groups(), teams(1, 12));
  s.key(kPgDn);
  EXPECT_EQ(groups(), teams(4, 15));
  s.key(kCtrlPgUp);
  EXPECT_EQ(groups(), teams(1, 12));
  EXPECT_EQ(bar(), 1);
  EXPECT_EQ(row(1), line("TEAM 01", "1", "1.00", "1.00", "6.7"));
  EXPECT_EQ(totals(), line("TOTAL", "15", "15.00", "15.00", "100.0"));
}

// Keys the window has no use for beep; F1 shows its help over it.
TEST_F(SummaryWindow, KeysThatBeepAndTheHelp) {
  add_the_cards();
  s.run(SUMMARY);
  for (int key : {kF3, kF4, kIns, kDel}) {
    SCOPED_TRACE(key);
    const int beeps = s.backend().beeps();
    s.key(key);
    EXPECT_EQ(s.backend().beeps(), beeps + 1);
    EXPECT_EQ(groups(), (std::vector<std::string>{"CUBS", "METS"}));
  }
  s.key(kF1);
  const std::string shown = s.dump();
  for (const char* text :
       {"Collection Summary Help", "TAB, Shift-TAB", "F6: the order", "F7: each group's change",
        "ENTER, F-10: FIND CARDS", "F5: print", "F4 opens the summary"})
    EXPECT_NE(shown.find(text), std::string::npos) << text << "\n" << shown;
  s.key(kEsc);
  EXPECT_EQ(groups(), (std::vector<std::string>{"CUBS", "METS"}));
  EXPECT_EQ(title(), "COLLECTION SUMMARY BY TEAM");
}

// F5 prints the summary as shown: its grouping, order and query, a line a group with its cost.
TEST_F(SummaryWindow, F5PrintsTheSummary) {
  add_the_cards();
  const std::filesystem::path printer = s.dir() / "printer.out";
  setenv("HOBBYDEX_PRINTER", printer.c_str(), 1);
  s.run(FIND);
  query("box");
  s.key(kF4);
  for (int i = 0; i < 5; ++i) s.key(kTab);
  s.keys({kF6, kF6});
  ASSERT_EQ(order(), "ORDER: VALUE, HIGH TO LOW");
  s.key(kF5);
  unsetenv("HOBBYDEX_PRINTER");
  std::ifstream in(printer, std::ios::binary);
  const std::string printed{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // A group's line: name 24, cards 6, cost 16, value 16, share 6, from column 5.
  auto group = [](const char* name, const char* cards, const char* cost, const char* value,
                  const char* share) {
    char text[128];
    std::snprintf(text, sizeof text, "\r\n    %-24s %6s %16s %16s %6s\r\n", name, cards, cost,
                  value, share);
    return std::string(text);
  };
  size_t at = 0;
  for (const std::string& text :
       {std::string("HOBBYDEX COLLECTION SUMMARY BY LOCATION"),
        std::string("Order: VALUE, HIGH TO LOW"), std::string("\r\n    BOX   "),
        group("BOX 2", "2", "15.00", "12,395.67", "98.8"),
        group("BOX 1", "1", "200.00", "150.00", "1.2")}) {
    const size_t found = printed.find(text, at);
    EXPECT_NE(found, std::string::npos) << text << "\n" << printed;
    if (found != std::string::npos) at = found;
  }
  EXPECT_EQ(groups(), (std::vector<std::string>{"BOX 2", "BOX 1"}));
}

// F4 in the card lists: at once, the whole collection from a list of it, a filtered list's
// criterion as the query; Enter on a group opens FIND with the criterion and the group's term.
TEST_F(SummaryWindow, F4FromTheCardLists) {
  add_the_cards();
  s.run(NAMEVIEW);
  s.backend().push_key('B', 10);
  s.backend().push_key(kF4, 10);
  s.idle();
  EXPECT_EQ(title(), "COLLECTION SUMMARY BY TEAM") << s.dump();
  EXPECT_EQ(query_shown(), "Every card");
  EXPECT_EQ(totals(), line("TOTAL", "4", "12,546.67", "12,330.67", "100.0"));
  s.key(kEsc);
  EXPECT_NE(s.dump().find("VIEW CARDS BY PLAYER NAME"), std::string::npos) << s.dump();
  EXPECT_EQ(trimmed(s.text(srow(4), scol(43), 25)), "B");
  s.keys({kEsc, kEsc});
  ASSERT_TRUE(s.finished());

  TMS::TEAMS = "CUBS";
  TEAMS.add();
  CARDFILE.clear();
  SCF::CARDTEAM = "CUBS";
  s.run(TEAMVIEW);
  s.key(kEnter);  // the team's pick list takes CUBS
  s.key(kF4);
  EXPECT_EQ(query_shown(), "team=CUBS") << s.dump();
  EXPECT_EQ(groups(), (std::vector<std::string>{"CUBS"}));
  s.key(kTab);
  EXPECT_EQ(groups(), (std::vector<std::string>{"1985", "1987"}));
  s.keys({kDown, kEnter});
  EXPECT_EQ(find_query(), "(team=CUBS) year=1987") << s.dump();
  EXPECT_EQ(found(), (std::vector<std::string>{"ALPHA"}));
  s.keys({kEsc, kEsc, kEsc});  // FIND's query cleared, FIND left, the summary left
  EXPECT_NE(s.dump().find("VIEW CARDS FOR THE"), std::string::npos) << s.dump();
}

// Unset (no summary above the lists), F4 in a list beeps.
TEST_F(SummaryWindow, F4BeepsInAListWithoutTheSummary) {
  add_the_cards();
  card_list_windows().summary = nullptr;
  s.run(YEARVIEW);
  const int beeps = s.backend().beeps();
  s.key(kF4);
  EXPECT_EQ(s.backend().beeps(), beeps + 1);
  EXPECT_NE(s.dump().find("VIEW CARDS BY YEAR OF ISSUE"), std::string::npos);
}

}  // namespace
