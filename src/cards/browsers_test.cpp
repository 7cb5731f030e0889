// The six card browsers, run headless over cards built through the store.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cards/cards.h"
#include "data/files.h"
#include "data/globals.h"
#include "patterns/browse.h"
#include "platform/ui/keys.h"
#include "platform/ui/screen.h"
#include "testing/cards.h"
#include "testing/lookups.h"
#include "testing/read_count.h"
#include "testing/scenario.h"

namespace {

using namespace platform;
using testing_support::Card;
using testing_support::Scenario;

// The browsers' window is at screen row 3, column 2.
int srow(int window_row) {
  return window_row + 2;
}
int scol(int window_col) {
  return window_col + 1;
}

// ---- The browsers as the user sees them ----

struct Browser {
  const char* name;
  void (*procedure)();
  int top, rows;           // window row of the first list row; rows per page
  int bar_col, bar_width;  // window columns of the highlight bar
  int last_name_col;       // where a row shows the player's last name
  // Filtered browsers: puts the criterion into the card buffer, where the pop-up's pick list
  // opens on it. Null for the browsers of the whole collection.
  void (*criterion)(std::string_view value) = nullptr;
};

const Browser kNameView{"NAMEVIEW", NAMEVIEW, 7, 12, 5, 70, 6};
const Browser kYearView{"YEARVIEW", YEARVIEW, 7, 12, 4, 71, 30};
const Browser kNumberView{"NUMBERVIEW", NUMBERVIEW, 7, 12, 4, 71, 42};
const Browser kTeamView{"TEAMVIEW", TEAMVIEW, 6, 13,
                        5,          70,       6, [](std::string_view v) { SCF::CARDTEAM = v; }};
const Browser kCatsView{"CATSVIEW", CATSVIEW, 6, 13,
                        5,          70,       6, [](std::string_view v) { SCF::CATEGORY = v; }};
const Browser kCompanyView{
    "COMPANYVIEW", COMPANYVIEW, 6, 13, 3, 72, 4, [](std::string_view v) { SCF::ISSUECOMPANY = v; }};

// Opens a browser. A filtered one first asks for its criterion: its pick list opens on the
// value in the card buffer, and Enter takes it.
void open(Scenario& s, const Browser& b, std::string_view criterion = {}) {
  s.stop();  // the one before, if it still runs, so that nothing else touches the buffer
  if (b.criterion) {
    CARDFILE.clear();
    b.criterion(criterion);
  }
  s.run(b.procedure);
  if (b.criterion) s.key(kEnter);
}

std::string trimmed(std::string t) {
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

// The last names on the list rows, "" for a blank row.
std::vector<std::string> names(const Scenario& s, const Browser& b) {
  std::vector<std::string> out;
  for (int r = 0; r < b.rows; ++r)
    out.push_back(trimmed(s.text(srow(b.top + r), scol(b.last_name_col), 25)));
  return out;
}

// The list row (1-based) the bar is on: the one row shown reversed; 0 when there is none.
int bar_row(const Scenario& s, const Browser& b) {
  int found = 0;
  for (int r = 0; r < b.rows; ++r)
    if (s.attr_is(srow(b.top + r), scol(b.bar_col), b.bar_width, 0x07)) found = found ? -1 : r + 1;
  return found;
}

std::string on_bar(const Scenario& s, const Browser& b) {
  const int r = bar_row(s, b);
  return r >= 1 ? names(s, b)[r - 1] : "(no bar)";
}

// A page of the list: the names given, then blank rows.
std::vector<std::string> page(const Browser& b, std::vector<std::string> shown) {
  shown.resize(b.rows);
  return shown;
}

std::string player(int i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "PLAYER %02d", i);
  return buf;
}

// Players first .. last, as a page.
std::vector<std::string> players(const Browser& b, int first, int last) {
  std::vector<std::string> v;
  for (int i = first; i <= last; ++i) v.push_back(player(i));
  return page(b, v);
}

// ---- Cards and lookup records, through the store ----

// The cards of these lists: first name JOHN, issued 1987 by TOPPS, card number 1, a CUBS card
// of category B in grade MT, unless the test gives another value.
void add_card(Card c) {
  for (auto [field, value] : {std::pair{&c.first, "JOHN"},
                              {&c.number, "1"},
                              {&c.team, "CUBS"},
                              {&c.cat, "B"},
                              {&c.company, "TOPPS"},
                              {&c.grade, "MT"}})
    if (field->empty()) *field = value;
  if (c.year == 0) c.year = 1987;
  testing_support::add_card(c);
}

// The card with this record number, read from the file.
bool read_card(int number) {
  CARDFILE.clear();
  EXPECT_TRUE(SCF::RECORDNUMBER.set_scaled(number));
  CARDFILE.read_by_key(SCF::RIN);
  return error_code() == 0;
}

// Twenty players in name order; their years (1987 missing) and card numbers in other orders.
struct Player {
  const char* last;
  int year;
  const char* card_number;
};
const Player kPlayers[] = {
    {"ADAMS", 1985, "7"},   {"BAKER", 1990, "120"}, {"CLARK", 1980, "12"},  {"DAVIS", 1988, "3"},
    {"EVANS", 1986, "115"}, {"FOSTER", 1992, "44"}, {"GREEN", 1981, "8"},   {"HALL", 1983, "9"},
    {"JONES", 1984, "10"},  {"KING", 1989, "14"},   {"LEWIS", 1991, "15"},  {"MOORE", 1993, "16"},
    {"PARKER", 1994, "17"}, {"SMALL", 1982, "18"},  {"SMITH", 1995, "19"},  {"SMYTH", 1996, "20"},
    {"SNOW", 1997, "21"},   {"TAYLOR", 1998, "22"}, {"WALKER", 1999, "23"}, {"YOUNG", 2000, "24"},
};

class CardBrowsers : public ::testing::Test {
 protected:
  void SetUp() override {
    s.open_files();
    using namespace testing_support;
    for (auto [code, name] : {std::pair{"B", "BASEBALL"}, {"F", "FOOTBALL"}, {"H", "HOCKEY"}})
      add_category(code, name);
    for (const char* company : {"FLEER", "TOPPS", "UPPER DECK"}) add_company(company);
    for (const char* team : {"CUBS", "METS", "YANKEES"}) add_team(team);
    add_grade("MT", "MINT");
  }

  void add_players() {
    int n = 0;
    for (const Player& p : kPlayers)
      add_card({.rn = ++n, .year = p.year, .number = p.card_number, .last = p.last});
  }

  // n cards of the team CUBS, category B and company TOPPS, PLAYER 01 .. n in the order of all
  // three keys, between cards of other teams, categories and companies.
  void add_criterion_cards(int n) {
    add_card({.rn = 100,
              .cat = "A",
              .year = 1900,
              .company = "ALPHA",
              .last = "AARON",
              .team = "ANGELS"});
    for (int i = 1; i <= n; ++i)
      add_card({.rn = i, .year = 1950 + i, .number = std::to_string(i), .last = player(i)});
    add_card({.rn = 101,
              .cat = "Z",
              .year = 1900,
              .company = "ZEBRA",
              .last = "ZORN",
              .team = "YANKEES"});
  }

  // Paints the screen under the browser with a letter and a colour that change from cell to
  // cell, neither of them one the browser draws.
  static Cell under(int row, int col) {
    return {static_cast<uint8_t>('a' + (row * 7 + col) % 26),
            static_cast<uint8_t>(0x21 + (row + col) % 6)};
  }
  static void paint_screen_under() {
    for (int r = 1; r <= kScreenRows; ++r)
      for (int c = 1; c <= kScreenCols; ++c) screen().put(r, c, under(r, c));
  }

  // Runs NAMEVIEW with these keys already typed ahead (key, hundredths of a second after the
  // key before it), and returns the number of records the browser has read once it waits for
  // the next key. The keys are queued before the browser starts, so none of them can arrive
  // late.
  long reads_with_keys_typed_ahead(std::vector<std::pair<int, int>> keys) {
    s.run([this, keys] {
      for (auto [key, delay] : keys) s.backend().push_key(key, delay);
      reads_mark_ = testing_support::records_read();
      NAMEVIEW();
    });
    return reads_since_mark();
  }
  // Records read since the last NAMEVIEW of reads_with_keys_typed_ahead started.
  long reads_since_mark() const { return testing_support::records_read() - reads_mark_; }

  // Stops the browser a case left running and empties the collection for the next case.
  void remove_every_card() {
    s.stop();
    CARDFILE.set_start(SCF::RIN);
    while (!CARDFILE.eof()) {
      CARDFILE.read_next();
      CARDFILE.remove();
    }
  }

  // Clears a field of the card form (the cursor at its start) and types a new value.
  void retype(const std::string& text, int width) {
    for (int i = 0; i < width; ++i) s.key(kDel);
    s.type(text);
  }

  Scenario s;
  long reads_mark_ = 0;  // written on the program thread before it waits for a key
};

// ---- The windows ----

struct Text {
  int row, col;  // window position
  std::string text;
  uint8_t attr;
};

struct Band {
  int row, left, right;  // window position
  uint8_t attr;
};

struct WindowCase {
  const Browser& browser;
  const char* criterion;
  int tee_row;                // the line under the title (and locator) rows
  std::vector<int> dividers;  // the tees between the key-hint boxes
  std::vector<Text> texts;
  std::vector<Band> bands;
};

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// A frame line from column 1 to 77 with tees at the divider columns.
std::string line(const char* left, const char* fill, const char* right,
                 const std::vector<int>& tees, const char* tee) {
  std::string out = left;
  for (int c = 2; c <= 76; ++c)
    out += std::find(tees.begin(), tees.end(), c) != tees.end() ? tee : fill;
  return out + right;
}

const std::vector<Text> kCorners = {{2, 3, "F-1 = HELP", 0x4E}, {2, 66, "ESC = EXIT", 0x4E}};

TEST_F(CardBrowsers, EachWindowAsDrawn) {
  add_card({.rn = 1, .year = 1987, .number = "12", .last = "SMITH"});
  add_card({.rn = 2, .year = 1990, .number = "7", .last = "JONES"});
  const WindowCase cases[] = {
      {kNameView,
       nullptr,
       5,
       {32, 47},
       {{3, 5, "VIEW CARDS BY PLAYER NAME", 0x0F},
        {3, 47, "Cards in file is...[", 0x0F},
        {3, 67, "     2", 0x0E},
        {3, 73, "]", 0x0F},
        {4, 9, "Enter Last Name to search for...[", 0x4E},
        {4, 43, std::string(25, ' '), 0x70},
        {4, 69, "]", 0x4E},
        {6, 6, "Last Name", 0x4F},
        {6, 34, "First Name", 0x4F},
        {6, 62, "Year", 0x4F},
        {6, 69, "Card #", 0x4F},
        {20, 3, "HIGHLIGHT & DELETE = DELETE", 0x4E},
        {20, 35, "INS = ADD", 0x4E},
        {20, 50, "HIGHLIGHT & ENTER = SELECT", 0x4E}},
       {{3, 3, 46, 0x0F},
        {3, 76, 76, 0x4F},
        {4, 2, 8, 0x4E},
        {4, 42, 68, 0x70},
        {4, 70, 76, 0x4E}}},
      {kYearView,
       nullptr,
       5,
       {40},
       {{3, 26, "VIEW CARDS BY YEAR OF ISSUE", 0x0F},
        {4, 22, "Enter Year to search for...[", 0x4E},
        {4, 51, "   0", 0x70},
        {4, 56, "]", 0x4E},
        {6, 5, "Year", 0x4F},
        {6, 12, "Card Company", 0x4F},
        {6, 30, "Last Name", 0x4F},
        {6, 55, "Sports Code", 0x4F},
        {6, 69, "Card #", 0x4F},
        {20, 8, "HIGHLIGHT & DELETE = DELETE", 0x4E},
        {20, 46, "HIGHLIGHT & ENTER = SELECT", 0x4E}},
       {{3, 2, 11, 0x4E}, {3, 12, 66, 0x0F}, {3, 67, 76, 0x4E}, {4, 50, 55, 0x70}}},
      {kNumberView,
       nullptr,
       5,
       {39},
       {{3, 30, "VIEW BY CARD NUMBER", 0x0F},
        {4, 19, "Enter Card Number to search for...[", 0x4E},
        {4, 55, "    ", 0x70},
        {4, 60, "]", 0x4E},
        {6, 4, "Card #", 0x4F},
        {6, 12, "Card Company", 0x4F},
        {6, 29, "Sport Code", 0x4F},
        {6, 42, "Last Name", 0x4F},
        {6, 70, "Year", 0x4F},
        {20, 7, "HIGHLIGHT & DELETE = DELETE", 0x4E},
        {20, 46, "HIGHLIGHT & ENTER = SELECT", 0x4E}},
       {{3, 2, 11, 0x4E}, {3, 12, 66, 0x0F}, {3, 67, 76, 0x4E}, {4, 54, 59, 0x70}}},
      {kTeamView,
       "CUBS",
       4,
       {39},
       {{3, 12, "VIEW CARDS FOR THE", 0x0F},
        {3, 32, "CUBS" + std::string(26, ' '), 0x70},
        {3, 63, "TEAM", 0x0F},
        {5, 6, "Player's Last Name", 0x4F},
        {5, 34, "First Name", 0x4F},
        {5, 63, "Year", 0x4F},
        {5, 69, "Card #", 0x4F},
        {20, 7, "HIGHLIGHT & DELETE = DELETE", 0x4E},
        {20, 46, "HIGHLIGHT & ENTER = SELECT", 0x4E}},
       {{3, 2, 9, 0x4E}, {3, 10, 31, 0x0F}, {3, 62, 68, 0x0F}, {3, 69, 76, 0x4E}}},
      {kCatsView,
       "B",
       4,
       {39},
       {{3, 11, "VIEW CARDS FOR THE SPORTS CATEGORY.....[", 0x0F},
        {3, 52, "BASEBALL       ", 0x70},
        {3, 68, "]", 0x0F},
        {5, 6, "Player's Last Name", 0x4F},
        {5, 34, "First Name", 0x4F},
        {5, 63, "Year", 0x4F},
        {5, 69, "Card #", 0x4F},
        {20, 7, "HIGHLIGHT & DELETE = DELETE", 0x4E},
        {20, 46, "HIGHLIGHT & ENTER = SELECT", 0x4E}},
       {{3, 2, 8, 0x4E}, {3, 9, 51, 0x0F}, {3, 67, 69, 0x0F}, {3, 70, 76, 0x4E}}},
      {kCompanyView,
       "TOPPS",
       4,
       {39},
       {{3, 18, "VIEW CARDS ISSUED BY.....[", 0x0F},
        {3, 45, "TOPPS          ", 0x70},
        {3, 61, "]", 0x0F},
        {5, 4, "Player's Last Name", 0x4F},
        {5, 31, "First Name", 0x4F},
        {5, 58, "Year", 0x4F},
        {5, 64, "Card #", 0x4F},
        {5, 71, "Sport", 0x4F},
        {20, 7, "HIGHLIGHT & DELETE = DELETE", 0x4E},
        {20, 46, "HIGHLIGHT & ENTER = SELECT", 0x4E}},
       {{3, 2, 11, 0x4E}, {3, 12, 44, 0x0F}, {3, 60, 66, 0x0F}, {3, 67, 76, 0x4E}}},
  };
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(c.browser.name);
    const Browser& b = c.browser;
    paint_screen_under();
    open(s, b, c.criterion ? c.criterion : "");
    ASSERT_FALSE(s.finished()) << s.dump();

    // The corner boxes on row 1, the screen underneath between them and right of them.
    EXPECT_EQ(s.text(srow(1), scol(1), 14), "┌────────────┐");
    EXPECT_EQ(s.text(srow(1), scol(64), 14), "┌────────────┐");
    EXPECT_TRUE(s.attr_is(srow(1), scol(1), 14, 0x40));
    EXPECT_TRUE(s.attr_is(srow(1), scol(64), 14, 0x40));
    for (int col : {15, 40, 63, 78})
      EXPECT_EQ(s.cell(srow(1), scol(col)), under(srow(1), scol(col))) << col;
    // Row 2: the hints in the boxes and the main frame's top edge between them.
    EXPECT_EQ(s.text(srow(2), scol(1), 77), "│ F-1 = HELP └" + repeat("─", 49) + "┘ ESC = EXIT │");
    EXPECT_TRUE(s.attr_is(srow(2), scol(14), 51, 0x40));
    EXPECT_EQ(s.attr(srow(2), scol(2)), 0x4E);
    EXPECT_EQ(s.attr(srow(2), scol(76)), 0x4E);
    // The tee lines and the bottom border, the sides between them.
    EXPECT_EQ(s.text(srow(c.tee_row), scol(1), 77), line("├", "─", "┤", {}, ""));
    EXPECT_EQ(s.text(srow(19), scol(1), 77), line("├", "─", "┤", c.dividers, "┬"));
    EXPECT_EQ(s.text(srow(21), scol(1), 77), line("└", "─", "┘", c.dividers, "┴"));
    for (int r : {c.tee_row, 19, 21}) EXPECT_TRUE(s.attr_is(srow(r), scol(1), 77, 0x40)) << r;
    for (int d : c.dividers) {
      EXPECT_EQ(s.text(srow(20), scol(d), 1), "│");
      EXPECT_EQ(s.attr(srow(20), scol(d)), 0x40);
    }
    for (int r : {3, b.top, 18, 20}) {
      EXPECT_EQ(s.text(srow(r), scol(1), 1), "│") << r;
      EXPECT_EQ(s.text(srow(r), scol(77), 1), "│") << r;
      EXPECT_EQ(s.attr(srow(r), scol(1)), 0x40) << r;
      EXPECT_EQ(s.attr(srow(r), scol(77)), 0x40) << r;
    }
    // The drop shadow keeps the characters underneath; the first two cells of row 22 show
    // the screen unchanged.
    for (int r = 2; r <= 22; ++r)
      EXPECT_EQ(s.cell(srow(r), scol(78)), (Cell{under(srow(r), scol(78)).ch, 0x08})) << r;
    for (int col = 3; col <= 77; ++col)
      EXPECT_EQ(s.cell(srow(22), scol(col)), (Cell{under(srow(22), scol(col)).ch, 0x08})) << col;
    for (int col : {1, 2}) EXPECT_EQ(s.cell(srow(22), scol(col)), under(srow(22), scol(col)));

    for (const Text& t : c.texts) {
      EXPECT_EQ(s.text(srow(t.row), scol(t.col), static_cast<int>(t.text.size())), t.text)
          << t.row << "," << t.col;
      EXPECT_TRUE(s.attr_is(srow(t.row), scol(t.col), static_cast<int>(t.text.size()), t.attr))
          << t.text;
    }
    for (const Band& band : c.bands)
      EXPECT_TRUE(s.attr_is(srow(band.row), scol(band.left), band.right - band.left + 1, band.attr))
          << band.row << "," << band.left;
    // Headings, list rows (black on white, bright white on red at their ends), the bar on
    // the first card, reversed.
    EXPECT_TRUE(s.attr_is(srow(b.top - 1), scol(3), 74, 0x4F));
    for (int r : {b.top + 1, b.top + b.rows - 1}) {
      EXPECT_EQ(s.attr(srow(r), scol(2)), 0x4F) << r;
      EXPECT_TRUE(s.attr_is(srow(r), scol(3), 73, 0x70)) << r;
      EXPECT_EQ(s.attr(srow(r), scol(76)), 0x4F) << r;
    }
    EXPECT_EQ(bar_row(s, b), 1);
    EXPECT_TRUE(s.attr_is(srow(b.top), scol(3), b.bar_col - 3, 0x70));
    EXPECT_TRUE(s.attr_is(srow(b.top), scol(b.bar_col + b.bar_width),
                          75 - (b.bar_col + b.bar_width) + 1, 0x70));
    EXPECT_EQ(s.attr(srow(b.top + b.rows), scol(40)), 0x40);  // the list ends at row 18

    // Esc leaves and gives the screen back as it was.
    s.key(kEsc);
    EXPECT_TRUE(s.finished());
    for (int r = 3; r <= 24; ++r)
      for (int col = 2; col <= 79; ++col)
        ASSERT_EQ(s.cell(r, col), under(r, col)) << r << "," << col;
  }
}

// The row fields, at the columns of each browser: the bar's stretch of a row, as shown.
struct RowCase {
  const Browser& browser;
  const char* criterion;
  std::vector<std::pair<int, std::string>> shown;  // window column, text
};

std::string stretch(const Browser& b, const std::vector<std::pair<int, std::string>>& shown) {
  std::string out(static_cast<size_t>(b.bar_width), ' ');
  for (const auto& [col, text] : shown)
    out.replace(static_cast<size_t>(col - b.bar_col), text.size(), text);
  return out;
}

TEST_F(CardBrowsers, RowsShowTheirFieldsAtTheirColumns) {
  add_card({.rn = 7,
            .cat = "H",
            .year = 987,
            .company = "UPPER DECK",
            .number = "12A",
            .last = "SMITH",
            .first = "JOHN",
            .team = "METS"});
  const RowCase cases[] = {
      {kNameView, nullptr, {{6, "SMITH"}, {34, "JOHN"}, {62, " 987"}, {70, "12A"}}},
      {kYearView,
       nullptr,
       {{5, " 987"}, {12, "UPPER DECK"}, {30, "SMITH"}, {60, "H"}, {70, "12A"}}},
      {kNumberView,
       nullptr,
       {{5, "12A"}, {12, "UPPER DECK"}, {33, "H"}, {42, "SMITH"}, {70, " 987"}}},
      {kTeamView, "METS", {{6, "SMITH"}, {34, "JOHN"}, {63, " 987"}, {70, "12A"}}},
      {kCatsView, "H", {{6, "SMITH"}, {34, "JOHN"}, {63, " 987"}, {70, "12A"}}},
      {kCompanyView,
       "UPPER DECK",
       {{4, "SMITH"}, {31, "JOHN"}, {58, " 987"}, {65, "12A"}, {73, "H"}}},
  };
  for (const RowCase& c : cases) {
    SCOPED_TRACE(c.browser.name);
    open(s, c.browser, c.criterion ? c.criterion : "");
    EXPECT_EQ(s.text(srow(c.browser.top), scol(c.browser.bar_col), c.browser.bar_width),
              stretch(c.browser, c.shown));
    EXPECT_EQ(names(s, c.browser), page(c.browser, {"SMITH"}));
  }
}

TEST_F(CardBrowsers, TheCounterShowsTheCardsInTheFile) {
  add_players();
  s.run(NAMEVIEW);
  EXPECT_EQ(s.text(srow(3), scol(67), 6), "    20");
  // Scrolling and searching leave it as it is.
  s.keys({kEnd, kDown, kPgDn, kCtrlPgDn});
  s.type("SM");
  EXPECT_EQ(s.text(srow(3), scol(67), 6), "    20");
}

TEST_F(CardBrowsers, F1ShowsTheBrowsersHelpAndEnterItsForm) {
  add_card({.rn = 1, .cat = "B", .company = "TOPPS", .last = "SMITH", .team = "CUBS"});
  struct Case {
    const Browser& browser;
    const char* criterion;
    const char* help;
    const char* form;
  };
  const Case cases[] = {
      {kNameView, nullptr, "When working with the View by NAME table", "SPORTS CARD ENTRY FORM"},
      {kYearView, nullptr, "When working with the Year of Issue or Card Number tables",
       "SPORTS CARD VIEWING FORM"},
      {kNumberView, nullptr, "When working with the Year of Issue or Card Number tables",
       "SPORTS CARD VIEWING FORM"},
      {kTeamView, "CUBS", "When working with the Year of Issue or Card Number tables",
       "SPORTS CARD VIEWING FORM"},
      {kCatsView, "B", "When working with the Year of Issue or Card Number tables",
       "SPORTS CARD VIEWING FORM"},
      {kCompanyView, "TOPPS", "When working with the Year of Issue or Card Number tables",
       "SPORTS CARD VIEWING FORM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.browser.name);
    open(s, c.browser, c.criterion ? c.criterion : "");
    s.key(kF1);
    EXPECT_NE(s.dump().find(c.help), std::string::npos) << s.dump();
    s.key(kEsc);
    EXPECT_EQ(s.dump().find(c.help), std::string::npos);
    EXPECT_EQ(names(s, c.browser), page(c.browser, {"SMITH"}));
    s.key(kEnter);
    EXPECT_NE(s.dump().find(c.form), std::string::npos) << s.dump();
    EXPECT_NE(s.dump().find("Record will be Changed"), std::string::npos);
    EXPECT_NE(s.dump().find("SMITH"), std::string::npos);
  }
}

// ---- The locators ----

struct LocatorCase {
  const Browser& browser;
  const char* typed;
  int locator_col;
  const char* shown;  // the locator as it then shows
  const char* found;  // the card the bar lands on
};

TEST_F(CardBrowsers, LocatorsTakeTheBarToTheFirstCardAtOrAfterWhatWasTyped) {
  add_players();
  const LocatorCase cases[] = {
      {kNameView, "SN", 43, "SN", "SNOW"},
      {kNameView, "S", 43, "S", "SMALL"},
      {kNameView, "B", 43, "B", "BAKER"},
      {kNameView, "ZZ", 43, "ZZ", "YOUNG"},       // beyond every name: the last card
      {kNameView, "sn", 43, "SN", "SNOW"},        // lower case searches as capitals
      {kYearView, "1987", 51, "1987", "DAVIS"},   // no card of 1987: the first of 1988
      {kYearView, "19875", 51, "1987", "DAVIS"},  // a fifth digit is ignored
      {kYearView, "198", 51, " 198", "CLARK"},
      {kYearView, "1992", 51, "1992", "FOSTER"},
      {kYearView, "2001", 51, "2001", "YOUNG"},
      {kNumberView, "12", 55, "12", "CLARK"},
      {kNumberView, "2", 55, "2", "SMYTH"},  // "2" comes before "20" in character order
      {kNumberView, "13", 55, "13", "KING"},
      {kNumberView, "99", 55, "99", "HALL"},
  };
  for (const LocatorCase& c : cases) {
    SCOPED_TRACE(std::string(c.browser.name) + " " + c.typed);
    open(s, c.browser);
    s.type(c.typed);
    EXPECT_EQ(trimmed(s.text(srow(4), scol(c.locator_col), 4)), trimmed(c.shown));
    EXPECT_EQ(on_bar(s, c.browser), c.found) << s.dump();
    const CursorState cursor = s.backend().cursor();
    EXPECT_TRUE(cursor.visible);
    EXPECT_EQ(cursor.row, srow(4));
    EXPECT_EQ(cursor.col,
              scol(c.locator_col) + std::min(static_cast<int>(std::strlen(c.typed)), 4));
  }
}

TEST_F(CardBrowsers, AFoundCardWithAFullPageAfterItComesOnTheTopRow) {
  add_players();
  s.run(NAMEVIEW);
  s.type("DA");
  EXPECT_EQ(names(s, kNameView),
            (std::vector<std::string>{"DAVIS", "EVANS", "FOSTER", "GREEN", "HALL", "JONES", "KING",
                                      "LEWIS", "MOORE", "PARKER", "SMALL", "SMITH"}));
  EXPECT_EQ(bar_row(s, kNameView), 1);
  // Fewer than a page after it: the last page, the bar on the card.
  s.keys({kBackspace, kBackspace});
  s.type("SMY");
  EXPECT_EQ(names(s, kNameView)[0], "JONES");
  EXPECT_EQ(on_bar(s, kNameView), "SMYTH");
}

TEST_F(CardBrowsers, TheNameLocatorTakesTwentyFiveCharactersAndBackspaceShortensIt) {
  add_players();
  s.run(NAMEVIEW);
  s.type("SNOWSNOWSNOWSNOWSNOWSNOWSXY");  // 27 characters
  EXPECT_EQ(s.text(srow(4), scol(43), 25), "SNOWSNOWSNOWSNOWSNOWSNOWS");
  EXPECT_EQ(s.backend().cursor().col, scol(43) + 25);
  EXPECT_EQ(on_bar(s, kNameView), "TAYLOR");  // after every SNOW
  s.key(kBackspace);
  EXPECT_EQ(s.text(srow(4), scol(43), 25), "SNOWSNOWSNOWSNOWSNOWSNOW ");
  EXPECT_EQ(s.backend().cursor().col, scol(43) + 24);
  for (int i = 0; i < 22; ++i) s.key(kBackspace);
  EXPECT_EQ(s.text(srow(4), scol(43), 25), "SN" + std::string(23, ' '));
  EXPECT_EQ(on_bar(s, kNameView), "SNOW");
  s.key(kBackspace);
  EXPECT_EQ(on_bar(s, kNameView), "SMALL");
}

TEST_F(CardBrowsers, AnArrowEmptiesTheLocatorBeforeItScrolls) {
  add_players();
  struct Case {
    const Browser& browser;
    const char* typed;
    int locator_col;
    const char* empty;   // the empty locator
    const char* before;  // the card that scrolls in above the found one
  };
  const Case cases[] = {
      {kNameView, "B", 43, "    ", "ADAMS"},
      {kYearView, "1981", 51, "   0", "CLARK"},
      {kNumberView, "115", 55, "    ", "JONES"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.browser.name);
    open(s, c.browser);
    s.type(c.typed);
    ASSERT_EQ(bar_row(s, c.browser), 1);
    s.key(kUp);  // on the top row: the bar completes and the browser scrolls
    EXPECT_EQ(s.text(srow(4), scol(c.locator_col), 4), c.empty);
    EXPECT_EQ(names(s, c.browser)[0], c.before);
    EXPECT_EQ(bar_row(s, c.browser), 1);
    // Typing again starts a new search text.
    s.type(c.typed);
    EXPECT_EQ(trimmed(s.text(srow(4), scol(c.locator_col), 4)), c.typed);
  }
}

TEST_F(CardBrowsers, TypingQuicklyMakesOneSearchForWhatWasTyped) {
  add_players();
  const long start = reads_with_keys_typed_ahead({});
  // One search, for comparison: S alone.
  const long one_search = reads_with_keys_typed_ahead({{'S', 0}}) - start;
  ASSERT_GT(one_search, 0);
  EXPECT_EQ(on_bar(s, kNameView), "SMALL");

  // S and M typed without a pause between them: one search, for "SM".
  EXPECT_EQ(reads_with_keys_typed_ahead({{'S', 0}, {'M', 0}}) - start, one_search);
  EXPECT_EQ(s.text(srow(4), scol(43), 3), "SM ");
  EXPECT_EQ(on_bar(s, kNameView), "SMALL");

  // With the pause between them, a search for each.
  reads_with_keys_typed_ahead({});
  s.type("SM");
  EXPECT_EQ(reads_since_mark() - start, 2 * one_search);
  EXPECT_EQ(s.text(srow(4), scol(43), 3), "SM ");
}

// Only a typed character or Backspace waits the locator's pause (a fast typist makes one
// search); a key that completes the bar acts at once, and a key typed soon after it is kept.
TEST_F(CardBrowsers, AKeyOnTheBarIsNeverDropped) {
  add_players();
  // What Down on the bottom row and a search for K read on their own.
  const long start = reads_with_keys_typed_ahead({{kEnd, 0}});
  const long down = reads_with_keys_typed_ahead({{kEnd, 0}, {kDown, 0}}) - start;
  EXPECT_EQ(names(s, kNameView)[0], "BAKER");
  const long search = reads_with_keys_typed_ahead({{kEnd, 0}, {'K', 0}}) - start;
  ASSERT_GT(down, 0);
  ASSERT_GT(search, 0);

  struct Case {
    const char* name;
    int then;   // the key that follows Down
    int delay;  // hundredths of a second after Down
    const char* top;
    long reads;
  };
  const Case cases[] = {
      {"Backspace at once: Down scrolls", kBackspace, 0, "BAKER", down},
      {"Backspace soon after: Down scrolls", kBackspace, 30, "BAKER", down},
      {"Backspace after the pause: Down scrolls", kBackspace, 60, "BAKER", down},
      {"a letter at once: Down, then the search", 'K', 0, "JONES", down + search},
      {"a letter soon after: Down, then the search", 'K', 30, "JONES", down + search},
      {"a letter after the pause: Down, then the search", 'K', 60, "JONES", down + search},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(reads_with_keys_typed_ahead({{kEnd, 0}, {kDown, 0}, {c.then, c.delay}}) - start,
              c.reads);
    EXPECT_EQ(names(s, kNameView)[0], c.top);
    EXPECT_EQ(on_bar(s, kNameView), c.then == 'K' ? "KING" : "PARKER");  // Down: the new bottom row
  }
}

// On the backend's clock: a key that completes the bar has acted before the locator's pause
// could have run (the clock has not moved), while a typed letter still waits it.
TEST_F(CardBrowsers, KeysThatCompleteTheBarActBeforeTheLocatorsPause) {
  add_players();
  struct Key {
    const char* name;
    std::vector<int> before;  // keys typed first, after the pause
    int key;
  };
  const Key keys[] = {
      {"Enter", {}, kEnter},
      {"PgDn", {}, kPgDn},
      {"Down on the bottom row", {kEnd}, kDown},
  };
  for (const Browser* b : {&kNameView, &kYearView, &kNumberView}) {
    for (const Key& k : keys) {
      SCOPED_TRACE(std::string(b->name) + " " + k.name);
      open(s, *b);
      for (int key : k.before) s.key(key, 60);
      const std::vector<std::string> shown = names(s, *b);
      const int64_t clock = s.backend().clock();
      s.key(k.key);
      EXPECT_EQ(s.backend().clock(), clock);
      if (k.key == kEnter) {
        EXPECT_NE(s.dump().find("SPORTS CARD"), std::string::npos) << s.dump();
        continue;
      }
      // PgDn: the eight cards after the page, under the last four of it; Down: one row on.
      const std::vector<std::string> now = names(s, *b);
      EXPECT_EQ(now[0], shown[k.key == kPgDn ? 8 : 1]) << s.dump();
      EXPECT_EQ(bar_row(s, *b), k.key == kPgDn ? 1 : 12);
    }
    // A typed letter waits the pause before its search.
    open(s, *b);
    const int64_t clock = s.backend().clock();
    s.key(b == &kNameView ? 'K' : '1');
    EXPECT_GT(s.backend().clock(), clock + 50);
  }
}

// Each way of leaving values in the card buffer, then a search: the bar lands on the first card
// whose key is at or after the typed value with the key's other fields blank or zero. The two
// SMITH cards of 1970, number 50, differ after the first field of every key; AARON (first in
// every order) and ZORN (last) carry a first name and a company that lie between theirs.
TEST_F(CardBrowsers, ALocatorSearchDoesNotDependOnWhatTheBufferHeldBefore) {
  COS::CARDCOMPANY = "DONRUSS";
  CARDCOMP.add();
  add_card({.rn = 1, .year = 1960, .company = "FLEER", .number = "1", .last = "AARON"});
  add_card({.rn = 2,
            .year = 1970,
            .company = "DONRUSS",
            .number = "50",
            .last = "SMITH",
            .first = "ADAM"});
  add_card(
      {.rn = 3, .year = 1970, .company = "TOPPS", .number = "50", .last = "SMITH", .first = "ZED"});
  add_card({.rn = 4, .year = 1990, .company = "FLEER", .number = "99", .last = "ZORN"});
  struct List {
    const Browser& browser;
    const char* typed;
    int col;            // the window column of the row field that tells the two SMITHs apart
    const char* found;  // what it shows on the bar: the first SMITH of the list's order
  };
  const List lists[] = {
      {kNameView, "SMITH", 34, "ADAM"},
      {kYearView, "1970", 12, "DONRUSS"},
      {kNumberView, "50", 12, "DONRUSS"},
  };
  std::vector<int> lookup = {kEnter, kEnter};  // the form on AARON, on to the company
  for (int i = 0; i < 15; ++i) lookup.push_back(kDel);
  // No company "G": the company list opens on TOPPS, Enter picks it; then the form is left.
  lookup.insert(lookup.end(), {int{'G'}, kEnter, kEnter, kCtrlEsc});
  struct Way {
    const char* name;
    std::vector<int> keys;
  };
  const Way ways[] = {
      {"straight away", {}},
      {"after a form opened and left", {kEnter, kCtrlEsc}},
      {"after Up on the top row", {kUp}},
      {"after Down on the bottom row", {kEnd, kDown}},
      {"after a lookup in a form left", lookup},
  };
  for (const List& l : lists) {
    for (const Way& w : ways) {
      SCOPED_TRACE(std::string(l.browser.name) + " " + w.name);
      // Typed ahead so that nothing can arrive late: each key of the way after the locator's
      // pause, then the search text as quickly as a user types it (one search).
      s.stop();
      s.run([&] {
        for (int k : w.keys) s.backend().push_key(k, 60);
        for (const char* c = l.typed; *c != 0; ++c) s.backend().push_key(*c, c == l.typed ? 60 : 0);
        l.browser.procedure();
      });
      ASSERT_FALSE(s.finished());
      const int bar = bar_row(s, l.browser);
      ASSERT_GE(bar, 1) << s.dump();
      EXPECT_EQ(s.text(srow(l.browser.top + bar - 1), scol(l.col),
                       static_cast<int>(std::strlen(l.found))),
                l.found)
          << s.dump();
      EXPECT_EQ(names(s, l.browser)[bar - 1], "SMITH");
    }
  }
}

// ---- The filtered browsers ----

const Browser* const kFiltered[] = {&kTeamView, &kCatsView, &kCompanyView};

void open_on_criterion(Scenario& s, const Browser& b) {
  const char* value = &b == &kTeamView ? "CUBS" : &b == &kCatsView ? "B" : "TOPPS";
  open(s, b, value);
}

TEST_F(CardBrowsers, APageOfExactlyThirteenCardsDoesNotMove) {
  add_criterion_cards(13);
  for (const Browser* b : kFiltered) {
    SCOPED_TRACE(b->name);
    open_on_criterion(s, *b);
    const auto all = players(*b, 1, 13);
    EXPECT_EQ(names(s, *b), all);
    s.key(kEnd);
    s.key(kDown);
    EXPECT_EQ(names(s, *b), all);
    EXPECT_EQ(bar_row(s, *b), 13);
    s.key(kPgDn);
    EXPECT_EQ(names(s, *b), all);
    s.key(kCtrlPgDn);
    EXPECT_EQ(names(s, *b), all);
    EXPECT_EQ(bar_row(s, *b), 13);
    s.key(kHome);
    s.key(kUp);
    s.key(kPgUp);
    EXPECT_EQ(names(s, *b), all);
    EXPECT_EQ(bar_row(s, *b), 1);
  }
}

TEST_F(CardBrowsers, ThirtyCardsPageWithinTheirCriterion) {
  add_criterion_cards(30);
  for (const Browser* b : kFiltered) {
    SCOPED_TRACE(b->name);
    open_on_criterion(s, *b);
    EXPECT_EQ(names(s, *b), players(*b, 1, 13));
    s.key(kCtrlPgDn);
    EXPECT_EQ(names(s, *b), players(*b, 18, 30));
    EXPECT_EQ(bar_row(s, *b), 13);
    s.key(kDown);  // the last card of the criterion: nothing follows
    EXPECT_EQ(names(s, *b), players(*b, 18, 30));
    s.key(kPgUp);
    EXPECT_EQ(names(s, *b), players(*b, 5, 17));
    s.key(kHome);
    s.key(kUp);
    EXPECT_EQ(names(s, *b), players(*b, 4, 16));
    s.key(kCtrlPgUp);
    s.key(kUp);  // the first card of the criterion: nothing before it
    EXPECT_EQ(names(s, *b), players(*b, 1, 13));
    s.key(kPgDn);
    EXPECT_EQ(names(s, *b), players(*b, 14, 26));
  }
}

TEST_F(CardBrowsers, ACriterionWithoutCardsClosesTheBrowserAtOnce) {
  add_criterion_cards(3);
  struct Case {
    const char* name;
    const Browser& browser;
    const char* criterion;
    int pick_key;  // in the pick list
  };
  const Case cases[] = {
      {"a team without cards", kTeamView, "METS", kEnter},
      {"a category without cards", kCatsView, "H", kEnter},
      {"a company without cards", kCompanyView, "FLEER", kEnter},
      {"the pick list left while the criterion was blank", kTeamView, "", kEsc},
      {"a blank company", kCompanyView, "", kEsc},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CARDFILE.clear();
    c.browser.criterion(c.criterion);
    REQUEST = 2;  // a value left from before; the empty list answers 0
    s.run(c.browser.procedure);
    s.key(c.pick_key);
    EXPECT_TRUE(s.finished()) << s.dump();
    EXPECT_EQ(REQUEST, 0);
    EXPECT_TRUE(SCF::CARDTEAM.blank());
    EXPECT_TRUE(SCF::ISSUECOMPANY.blank());
    EXPECT_TRUE(SCF::LASTNAME.blank());
  }
  // A list with cards returns REQUEST as it was.
  CARDFILE.clear();
  SCF::CARDTEAM = "CUBS";
  REQUEST = 2;
  s.run(TEAMVIEW);
  s.key(kEnter);
  EXPECT_EQ(names(s, kTeamView), players(kTeamView, 1, 3));
  s.key(kEsc);
  EXPECT_TRUE(s.finished());
  EXPECT_EQ(REQUEST, 2);
}

TEST_F(CardBrowsers, ACriterionMissingFromItsLookupTableShowsABlankDescription) {
  add_criterion_cards(2);
  add_card({.rn = 50, .cat = "X", .company = "PACIFIC", .last = "XAVIER", .team = "EXPOS"});
  add_card({.rn = 51, .cat = "X", .company = "PACIFIC", .last = "XU", .team = "EXPOS"});
  struct Case {
    const Browser& browser;
    const char* criterion;
    int col, width;  // the description in the title row
  };
  const Case cases[] = {
      {kTeamView, "EXPOS", 32, 30},
      {kCatsView, "X", 52, 15},
      {kCompanyView, "PACIFIC", 45, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.browser.name);
    s.stop();
    CARDFILE.clear();
    c.browser.criterion(c.criterion);
    s.run(c.browser.procedure);
    s.key(kEsc);  // the pick list has no such entry; leaving it keeps the value
    EXPECT_EQ(names(s, c.browser), page(c.browser, {"XAVIER", "XU"})) << s.dump();
    EXPECT_EQ(s.text(srow(3), scol(c.col), c.width), std::string(c.width, ' '));
    EXPECT_TRUE(s.attr_is(srow(3), scol(c.col), c.width, 0x70));
  }
}

// ---- Adding, changing and deleting through the forms ----

// Fills the card form of a new card, from its first field, and saves it with F10.
void type_new_card(Scenario& s, const char* last) {
  for (const char* v : {"b", "topps", "12", "1987", "mt"}) {
    s.type(v);
    s.key(kEnter);
  }
  s.type(last);
  s.key(kEnter);
  for (const char* v : {"john", "cubs"}) {
    s.type(v);
    s.key(kEnter);
  }
  s.key(kF10);
}

constexpr int kFormNumberRow = 23, kFormNumberCol = 60;  // "(RIN ... )" on the card form

TEST_F(CardBrowsers, TheFirstCardOfAnEmptyCollection) {
  s.run(NAMEVIEW);
  EXPECT_NE(s.dump().find("Record will be Added"), std::string::npos) << s.dump();
  EXPECT_EQ(s.text(kFormNumberRow, kFormNumberCol, 13), "(RIN      1 )");
  type_new_card(s, "smith");
  ASSERT_FALSE(s.finished()) << s.dump();
  EXPECT_EQ(names(s, kNameView), page(kNameView, {"SMITH"}));
  EXPECT_EQ(bar_row(s, kNameView), 1);
  EXPECT_EQ(s.text(srow(3), scol(67), 6), "     1");
  s.stop();
  ASSERT_TRUE(read_card(1));
  EXPECT_EQ(SCF::LASTNAME.trimmed(), "SMITH");

  // Abandoning the form of an empty collection closes the browser.
  CARDFILE.set_start(SCF::NAME);
  CARDFILE.read_next();
  CARDFILE.remove();
  s.run(NAMEVIEW);
  s.key(kEsc);
  EXPECT_TRUE(s.finished());
  EXPECT_EQ(CARDFILE.record_count(), 0);
}

TEST_F(CardBrowsers, ANewCardGetsTheNumberAboveTheHighest) {
  struct Case {
    const char* name;
    std::vector<int> stored, deleted;
    const char* shown;  // the number on the add form
    int stored_as;      // 0: the card is refused
  };
  const Case cases[] = {
      {"one above the highest", {1, 2, 57}, {}, "(RIN     58 )", 58},
      {"lower numbers deleted", {1, 2, 57}, {1, 2}, "(RIN     58 )", 58},
      {"the highest deleted: one above the highest left", {4, 57}, {57}, "(RIN      5 )", 5},
      {"a full collection: no number, and the form refuses to save",
       {99999},
       {},
       "(RIN      0 )",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    remove_every_card();
    for (int n : c.stored) add_card({.rn = n, .last = "CARD " + std::to_string(n)});
    for (int n : c.deleted) {
      ASSERT_TRUE(read_card(n));
      CARDFILE.remove();
    }
    const int64_t count = CARDFILE.record_count();
    s.run(NAMEVIEW);
    s.key(kIns);
    EXPECT_EQ(s.text(kFormNumberRow, kFormNumberCol, 13), c.shown) << s.dump();
    type_new_card(s, "newman");
    if (c.stored_as == 0) {
      EXPECT_NE(s.dump().find("COLLECTION IS FULL"), std::string::npos) << s.dump();
      s.key(kCtrlEsc);
      EXPECT_EQ(CARDFILE.record_count(), count);
      EXPECT_EQ(s.text(srow(3), scol(67), 6), "     1");
      continue;
    }
    EXPECT_EQ(CARDFILE.record_count(), count + 1);
    EXPECT_EQ(on_bar(s, kNameView), "NEWMAN");
    ASSERT_TRUE(read_card(c.stored_as));
    EXPECT_EQ(SCF::LASTNAME.trimmed(), "NEWMAN");
  }
}

TEST_F(CardBrowsers, TheCounterFollowsWhatTheFormsDid) {
  struct Case {
    const char* name;
    std::function<void()> keys;
    const char* counter;
  };
  const Case cases[] = {
      {"an add",
       [this] {
         s.key(kIns);
         type_new_card(s, "newman");
       },
       "    21"},
      {"an abandoned add",
       [this] {
         s.keys({kIns, kEsc});
       },
       "    20"},
      {"a change",
       [this] {
         s.keys({kEnter, kF10});
       },
       "    20"},
      {"an abandoned change",
       [this] {
         s.keys({kEnter, kCtrlEsc});
       },
       "    20"},
      {"a delete",
       [this] {
         s.keys({kDel, kEnter});
       },
       "    19"},
      {"an abandoned delete",
       [this] {
         s.keys({kDel, kEsc});
       },
       "    20"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    remove_every_card();
    add_players();
    s.run(NAMEVIEW);
    c.keys();
    ASSERT_FALSE(s.finished()) << s.dump();
    EXPECT_EQ(s.text(srow(3), scol(67), 6), c.counter) << s.dump();
    s.type("K");  // a search leaves the count as it is
    EXPECT_EQ(s.text(srow(3), scol(67), 6), c.counter);
  }
}

TEST_F(CardBrowsers, AChangedLastNameMovesTheCardAndTheBarFollowsIt) {
  add_players();
  s.run(NAMEVIEW);
  s.key(kDown);  // BAKER
  s.key(kEnter);
  for (int i = 0; i < 5; ++i) s.key(kEnter);  // to the last name
  retype("turner", 25);
  s.key(kF10);
  ASSERT_FALSE(s.finished()) << s.dump();
  EXPECT_EQ(on_bar(s, kNameView), "TURNER");
  EXPECT_EQ(names(s, kNameView),
            (std::vector<std::string>{"KING", "LEWIS", "MOORE", "PARKER", "SMALL", "SMITH", "SMYTH",
                                      "SNOW", "TAYLOR", "TURNER", "WALKER", "YOUNG"}));
  EXPECT_EQ(s.text(srow(3), scol(67), 6), "    20");
  ASSERT_TRUE(read_card(2));
  EXPECT_EQ(SCF::LASTNAME.trimmed(), "TURNER");
}

TEST_F(CardBrowsers, ACardChangedToAnotherTeamLeavesTheTeamsList) {
  add_criterion_cards(3);
  open(s, kTeamView, "CUBS");
  s.key(kDown);  // PLAYER 02
  s.key(kEnter);
  EXPECT_NE(s.dump().find("SPORTS CARD VIEWING FORM"), std::string::npos);
  for (int i = 0; i < 7; ++i) s.key(kEnter);  // to the team
  retype("mets", 30);
  s.key(kF10);
  ASSERT_FALSE(s.finished()) << s.dump();
  EXPECT_EQ(names(s, kTeamView), page(kTeamView, {player(1), player(3)}));
  EXPECT_EQ(bar_row(s, kTeamView), 2);
  ASSERT_TRUE(read_card(2));
  EXPECT_EQ(SCF::CARDTEAM.trimmed(), "METS");
}

TEST_F(CardBrowsers, DeletingTheLastCardOfTheListReopensTheAddFormOrClosesTheBrowser) {
  struct Case {
    const Browser& browser;
    const char* criterion;
    bool add_form;  // NAMEVIEW opens the add form; the others close
  };
  const Case cases[] = {
      {kNameView, nullptr, true}, {kYearView, nullptr, false}, {kNumberView, nullptr, false},
      {kTeamView, "CUBS", false}, {kCatsView, "B", false},     {kCompanyView, "TOPPS", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.browser.name);
    add_card({.rn = 1, .last = "SMITH"});
    // A card of another team, category and company stays.
    if (c.criterion)
      add_card({.rn = 2, .cat = "H", .company = "FLEER", .last = "OTHER", .team = "METS"});
    open(s, c.browser, c.criterion ? c.criterion : "");
    s.keys({kDel, kEnter});
    EXPECT_FALSE(read_card(1));
    if (c.add_form) {
      EXPECT_NE(s.dump().find("Record will be Added"), std::string::npos) << s.dump();
      EXPECT_EQ(s.text(kFormNumberRow, kFormNumberCol, 13), "(RIN      1 )");
      s.key(kEsc);
    }
    EXPECT_TRUE(s.finished()) << s.dump();
    if (c.criterion) {
      EXPECT_TRUE(read_card(2));
      CARDFILE.remove();
    }
  }
}

TEST_F(CardBrowsers, DeletingACardKeepsTheBarOnItsRow) {
  add_criterion_cards(20);
  open(s, kCompanyView, "TOPPS");
  s.keys({kDown, kDown, kDown});
  s.keys({kDel, kEnter});
  std::vector<std::string> expected;
  for (int i : {1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}) expected.push_back(player(i));
  EXPECT_EQ(names(s, kCompanyView), expected);
  EXPECT_EQ(bar_row(s, kCompanyView), 4);
}

}  // namespace
