// The lookup maintenance browsers and pick lists, run headless over small fixtures.
#include <gtest/gtest.h>

#include "data/files.h"
#include "data/globals.h"
#include "lookups/lookups.h"
#include "platform/ui/keys.h"
#include "testing/lookups.h"
#include "testing/scenario.h"

namespace {

using namespace platform;
using testing_support::Scenario;

// ENTERCATS: window at screen row 2, column 5; list rows 6-12; the bar from column 8; the
// code at column 9 and the name at column 15.
constexpr int kCatTop = 6, kCatRows = 7, kCatBarCol = 8, kCatCodeCol = 9, kCatNameCol = 15;

using testing_support::add_category;

// Categories coded A, B, C ... (n of them), named after their code.
void add_categories(int n) {
  for (int i = 0; i < n; ++i) {
    const std::string code(1, static_cast<char>('A' + i));
    add_category(code, "SPORT " + code);
  }
}

// The codes shown on the list rows, "" for a blank row.
std::vector<std::string> shown_codes(const Scenario& s) {
  std::vector<std::string> out;
  for (int r = kCatTop; r < kCatTop + kCatRows; ++r) {
    std::string c = s.text(r, kCatCodeCol, 1);
    out.push_back(c == " " ? "" : c);
  }
  return out;
}

// The list row (1-based) the bar is on, 0 when none is reversed.
int bar_row(const Scenario& s) {
  int found = 0;
  for (int r = 0; r < kCatRows; ++r)
    if (s.attr_is(kCatTop + r, kCatBarCol, 23, 0x07)) found = found ? -1 : r + 1;
  return found;
}

std::vector<std::string> codes(std::initializer_list<const char*> list) {
  std::vector<std::string> v(list.begin(), list.end());
  v.resize(kCatRows);
  return v;
}

class CategoryBrowser : public ::testing::Test {
 protected:
  void SetUp() override { s.open_files(); }
  Scenario s;
};

TEST_F(CategoryBrowser, FewerRecordsThanRowsLeaveBlankRowsTheBarNeverRestsOn) {
  add_categories(5);
  s.run(ENTERCATS);
  EXPECT_EQ(shown_codes(s), codes({"A", "B", "C", "D", "E"}));
  EXPECT_EQ(bar_row(s), 1);
  EXPECT_EQ(s.text(kCatTop, kCatNameCol, 7), "SPORT A");
  s.key(kEnd);
  EXPECT_EQ(bar_row(s), 5);
  // Down on the last record goes through the blank rows and completes at the bottom; nothing
  // more is found, and the bar comes back on the first row.
  s.key(kDown);
  EXPECT_EQ(bar_row(s), 1);
  EXPECT_EQ(shown_codes(s), codes({"A", "B", "C", "D", "E"}));
  s.keys({kPgDn, kCtrlPgDn});
  EXPECT_EQ(shown_codes(s), codes({"A", "B", "C", "D", "E"}));
  EXPECT_EQ(bar_row(s), 5);
  s.keys({kUp, kUp, kUp, kUp, kUp});  // up to the top row, then Up at the beginning of the file
  EXPECT_EQ(bar_row(s), 1);
  EXPECT_EQ(shown_codes(s), codes({"A", "B", "C", "D", "E"}));
  s.key(kEsc);
  EXPECT_TRUE(s.finished());
}

TEST_F(CategoryBrowser, ExactlyAPageOfRecords) {
  add_categories(7);
  s.run(ENTERCATS);
  const auto page = codes({"A", "B", "C", "D", "E", "F", "G"});
  s.key(kPgDn);
  EXPECT_EQ(shown_codes(s), page);
  s.key(kCtrlPgDn);
  EXPECT_EQ(shown_codes(s), page);
  EXPECT_EQ(bar_row(s), 7);
  s.key(kDown);  // the bottom of the file: nothing changes
  EXPECT_EQ(shown_codes(s), page);
  EXPECT_EQ(bar_row(s), 7);
  s.key(kPgUp);
  EXPECT_EQ(shown_codes(s), page);
}

TEST_F(CategoryBrowser, MoreRecordsThanRowsScrollAndPage) {
  add_categories(17);  // A .. Q
  s.run(ENTERCATS);
  EXPECT_EQ(shown_codes(s), codes({"A", "B", "C", "D", "E", "F", "G"}));
  s.key(kEnd);
  s.key(kDown);  // one record scrolls in at the bottom
  EXPECT_EQ(shown_codes(s), codes({"B", "C", "D", "E", "F", "G", "H"}));
  EXPECT_EQ(bar_row(s), 7);
  s.key(kPgDn);
  EXPECT_EQ(shown_codes(s), codes({"I", "J", "K", "L", "M", "N", "O"}));
  EXPECT_EQ(bar_row(s), 7);
  s.key(kPgDn);  // only two remain: the page moves by two
  EXPECT_EQ(shown_codes(s), codes({"K", "L", "M", "N", "O", "P", "Q"}));
  s.key(kCtrlPgUp);
  EXPECT_EQ(shown_codes(s), codes({"A", "B", "C", "D", "E", "F", "G"}));
  EXPECT_EQ(bar_row(s), 1);
  s.key(kCtrlPgDn);
  EXPECT_EQ(shown_codes(s), codes({"K", "L", "M", "N", "O", "P", "Q"}));
  EXPECT_EQ(bar_row(s), 7);
  s.key(kHome);
  s.key(kUp);  // one earlier record scrolls in at the top
  EXPECT_EQ(shown_codes(s), codes({"J", "K", "L", "M", "N", "O", "P"}));
  EXPECT_EQ(bar_row(s), 1);
  s.key(kPgUp);
  EXPECT_EQ(shown_codes(s), codes({"C", "D", "E", "F", "G", "H", "I"}));
  s.key(kPgUp);
  EXPECT_EQ(shown_codes(s), codes({"A", "B", "C", "D", "E", "F", "G"}));
}

TEST_F(CategoryBrowser, AddChangeAndDeleteRebuildThePageAroundTheRecord) {
  add_categories(10);  // A .. J
  s.run(ENTERCATS);
  // Ins: the form adds "K"; the page is rebuilt with K on it and the bar on it.
  s.key(kIns);
  s.type("skating");
  s.key(kEnter);
  s.type("k");
  s.key(kEnter);
  EXPECT_EQ(REQUEST, 0);
  auto shown = shown_codes(s);
  ASSERT_EQ(shown[bar_row(s) - 1], "K") << s.dump();
  EXPECT_EQ(shown.back(), "K");  // fewer than seven follow it: the last page
  // Enter changes the highlighted entry: C becomes Z and the bar follows it.
  s.key(kCtrlPgUp);
  s.keys({kDown, kDown});
  s.key(kEnter);
  s.key(kEnter);
  s.type("z");
  s.key(kEnter);
  shown = shown_codes(s);
  EXPECT_EQ(shown[bar_row(s) - 1], "Z");
  // Del on the fourth row deletes it; the page is rebuilt from its top, the bar on row 4.
  s.key(kCtrlPgUp);
  s.keys({kDown, kDown, kDown});
  s.keys({kDel, kEnter});
  EXPECT_EQ(shown_codes(s), codes({"A", "B", "D", "F", "G", "H", "I"}));
  EXPECT_EQ(bar_row(s), 4);
  // An abandoned delete changes nothing.
  s.keys({kDel, kEsc});
  EXPECT_EQ(shown_codes(s), codes({"A", "B", "D", "F", "G", "H", "I"}));
}

TEST_F(CategoryBrowser, EmptyTableOpensTheAddFormAndAbandoningItClosesTheBrowser) {
  s.run(ENTERCATS);
  EXPECT_NE(s.dump().find("Record will be Added"), std::string::npos) << s.dump();
  s.key(kEsc);
  EXPECT_TRUE(s.finished());

  s.run(ENTERCATS);
  s.type("golf");
  s.key(kEnter);
  s.type("g");
  s.key(kEnter);
  EXPECT_FALSE(s.finished());
  EXPECT_EQ(shown_codes(s), codes({"G"}));
  EXPECT_EQ(bar_row(s), 1);
  // Deleting the only entry opens the add form again.
  s.keys({kDel, kEnter});
  EXPECT_NE(s.dump().find("Record will be Added"), std::string::npos);
  s.key(kCtrlEsc);
  EXPECT_TRUE(s.finished());
}

struct SelectCase {
  const char* name;
  const char* looked_for;
  bool read_first;  // the caller found it by key first (the file has a current record)
  int bar;          // the row the bar starts on
  std::vector<std::string> page;
};

TEST_F(CategoryBrowser, SelectModeStartsOnTheValueAndEnterReturnsIt) {
  for (const char* code : {"A", "C", "E", "G", "I", "K", "M", "O", "Q", "S", "U", "W"})
    add_category(code, std::string("SPORT ") + code);
  const SelectCase cases[] = {
      {"a value that exists", "E", true, 1, codes({"E", "G", "I", "K", "M", "O", "Q"})},
      {"one that does not: the next one", "F", false, 1,
       codes({"G", "I", "K", "M", "O", "Q", "S"})},
      {"near the end: the last page", "S", true, 5, codes({"K", "M", "O", "Q", "S", "U", "W"})},
      {"beyond every entry: the last page", "Z", false, 1,
       codes({"K", "M", "O", "Q", "S", "U", "W"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CATEGORY.read_by_pointer(0);
    CAT::CATCODE = c.looked_for;
    if (c.read_first) CATEGORY.read_by_key(CAT::SPORTCAT);
    REQUEST = 4;
    s.run(ENTERCATS);
    EXPECT_EQ(shown_codes(s), c.page);
    ASSERT_EQ(bar_row(s), c.bar);
    s.key(kEnter);
    EXPECT_TRUE(s.finished());
    EXPECT_EQ(REQUEST, 0);
    EXPECT_EQ(CAT::CATCODE.view(), c.page[c.bar - 1]);
  }
}

TEST_F(CategoryBrowser, SelectModeEscAndCtrlEscReturnNoChoiceAndF10OpensTheChangeForm) {
  add_categories(3);
  for (int key : {kEsc, kCtrlEsc}) {
    CAT::CATCODE = "B";
    CATEGORY.read_by_key(CAT::SPORTCAT);
    REQUEST = 4;
    s.run(ENTERCATS);
    s.key(key);
    EXPECT_TRUE(s.finished());
    EXPECT_EQ(REQUEST, 4);
  }
  CAT::CATCODE = "B";
  CATEGORY.read_by_key(CAT::SPORTCAT);
  REQUEST = 4;
  s.run(ENTERCATS);
  s.key(kF10);
  EXPECT_NE(s.dump().find("Record will be Changed"), std::string::npos) << s.dump();
  s.key(kEsc);  // leaves the form
  s.key(kEsc);  // leaves the browser
  EXPECT_TRUE(s.finished());
  EXPECT_EQ(REQUEST, 4);
}

TEST_F(CategoryBrowser, F1ShowsTheHelpAndTheSamePageAfterIt) {
  add_categories(3);
  s.run(ENTERCATS);
  s.key(kDown);
  s.key(kF1);
  EXPECT_NE(s.dump().find("Press ESCape to clear help message"), std::string::npos);
  s.key(kEnter);
  EXPECT_EQ(shown_codes(s), codes({"A", "B", "C"}));
  EXPECT_EQ(bar_row(s), 2);
}

TEST(PickLists, IgnoreInsDelAndF10AndReturnTheEntryOnEnter) {
  Scenario s;
  s.open_files();
  add_categories(3);
  CAT::CATCODE = "B";
  CATEGORY.read_by_key(CAT::SPORTCAT);
  REQUEST = 4;
  s.run(SELECTCATS);
  // A plain top border: no help hint.
  EXPECT_EQ(s.text(2, 5, 28), "┌──────────────────────────┐");
  s.keys({kIns, kDel, kF10, kF1, 'x'});
  EXPECT_FALSE(s.finished());
  EXPECT_EQ(CATEGORY.record_count(), 3);
  // Fewer than a page follow B: the last page, with the bar on B.
  EXPECT_EQ(shown_codes(s), codes({"A", "B", "C"}));
  EXPECT_EQ(bar_row(s), 2);
  s.key(kEnter);
  EXPECT_TRUE(s.finished());
  EXPECT_EQ(REQUEST, 0);
  EXPECT_EQ(CAT::CATCODE.view(), "B");
  EXPECT_EQ(CAT::CATEGORIES.trimmed(), "SPORT B");
}

TEST(PickLists, AnEmptyFileReturnsABlankRecordAtOnce) {
  Scenario s;
  s.open_files();
  TMS::TEAMS = "WHATEVER";
  REQUEST = 4;
  s.run(SELECTTEAMS);
  EXPECT_TRUE(s.finished());
  EXPECT_EQ(REQUEST, 0);
  EXPECT_TRUE(TMS::TEAMS.blank());
}

TEST(PickLists, EscReturnsNoChoice) {
  Scenario s;
  s.open_files();
  GRA::GRADECODE = "MT";
  GRA::GRADING = "MINT";
  GRADES.add();
  REQUEST = 4;
  s.run(SELECTGRADES);
  s.key(kEsc);
  EXPECT_TRUE(s.finished());
  EXPECT_EQ(REQUEST, 4);
}

TEST(LookupBrowsers, GradesAreListedInCodeOrder) {
  Scenario s;
  s.open_files();
  for (auto [name, code] : {std::pair{"AVERAGE", "C"}, {"MINT", "A"}, {"GOOD", "B"}}) {
    GRA::GRADING = name;
    GRA::GRADECODE = code;
    GRADES.add();
  }
  s.run(ENTERGRADES);
  // The window at screen row 2, column 4: list rows from screen row 6, name at column 6.
  EXPECT_EQ(s.text(6, 6, 12), "MINT        ");
  EXPECT_EQ(s.text(7, 6, 12), "GOOD        ");
  EXPECT_EQ(s.text(8, 6, 12), "AVERAGE     ");
  EXPECT_EQ(s.text(6, 24, 2), "A ");
  EXPECT_EQ(s.text(2, 5, 14), "F-1 key = HELP");
}

TEST(LookupBrowsers, TwentyRowsAndTheTwentyFirstScrollsIn) {
  Scenario s;
  s.open_files();
  for (int i = 1; i <= 21; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "TEAM %02d", i);
    TMS::TEAMS = name;
    TEAMS.add();
  }
  s.run(ENTERTEAMS);
  // The window at screen row 1, column 1: list rows 4-23, the name at column 4.
  EXPECT_EQ(s.text(4, 4, 7), "TEAM 01");
  EXPECT_EQ(s.text(23, 4, 7), "TEAM 20");
  s.keys({kEnd, kDown});
  EXPECT_EQ(s.text(4, 4, 7), "TEAM 02");
  EXPECT_EQ(s.text(23, 4, 7), "TEAM 21");
  EXPECT_EQ(s.attr(23, 3), 0x07);
}

}  // namespace
