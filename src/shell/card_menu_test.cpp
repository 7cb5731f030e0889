// The card files menu, run headless: its window as drawn, its keys, and the browsers it opens.
#include <gtest/gtest.h>

#include <string>

#include "data/files.h"
#include "platform/ui/keys.h"
#include "platform/ui/screen.h"
#include "shell/shell.h"
#include "testing/cards.h"
#include "testing/scenario.h"

namespace {

using namespace platform;
using testing_support::add_card;
using testing_support::Scenario;

constexpr Cell kUnder{'x', 0x4E};  // what the screen held before the menu opened

// A collection of one card whose team, category and company are in their lookup tables, and a
// screen full of kUnder.
class CardMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    s.open_files();
    TMS::TEAMS = "YANKEES";
    TEAMS.add();
    CAT::CATCODE = "B";
    CAT::CATEGORIES = "BASEBALL";
    CATEGORY.add();
    COS::CARDCOMPANY = "TOPPS";
    CARDCOMP.add();
    add_card({.rn = 1,
              .cat = "B",
              .year = 1952,
              .company = "TOPPS",
              .number = "311",
              .last = "MANTLE",
              .team = "YANKEES"});
    screen().fill({1, 1, 25, 80}, kUnder.ch, kUnder.attr);
  }

  // The item whose text starts at this screen position is the highlighted one.
  bool highlighted(int row, int col, int length) const { return s.attr_is(row, col, length, 0x1F); }

  Scenario s;
};

// Screen positions of the six items: row, column, length.
struct Item {
  int row, col, length;
};
constexpr Item kItems[] = {{9, 9, 26},   {11, 18, 6},  {12, 18, 17},
                           {13, 18, 17}, {14, 18, 15}, {15, 18, 13}};

TEST_F(CardMenu, TheWindowIsAsDrawn) {
  s.run(CARDWORKS);
  ASSERT_FALSE(s.finished());

  // Texts: window column 1 is screen column 4.
  const char* const rows[] = {
      "╔══════════════════════════════════╗", "║     HOBBYDEX CARD FILES MENU     ║",
      "║   ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀   ║", "║    ADD NEW CARDS/VIEW BY NAME    ║",
      "║                or                ║", "║    View By.. TEAM                ║",
      "║              SPORTS CATEGORY     ║", "║              ISSUING COMPANY     ║",
      "║              YEAR OF ISSUE       ║", "║              CARD NUMBER         ║",
      "║                                  ║", "║                                  ║",
      "╠══════════════════════════════════╣", "║  Use ↑ or ↓ arrows to Highlight  ║",
      "║     & press ENTER to select.     ║", "║       Press ESCAPE to exit.      ║",
      "╚══════════════════════════════════╝",
  };
  for (int r = 0; r < 17; ++r) EXPECT_EQ(s.text(6 + r, 4, 36), rows[r]) << "row " << 6 + r;

  // Colours, by screen row and column.
  for (int r : {6, 18, 22}) EXPECT_TRUE(s.attr_is(r, 4, 36, 0x1B)) << r;
  for (int r = 7; r <= 21; ++r) {
    EXPECT_EQ(s.attr(r, 4), 0x1B) << r;
    EXPECT_EQ(s.attr(r, 39), 0x1B) << r;
  }
  EXPECT_TRUE(s.attr_is(7, 5, 34, 0x74));   // the title on its bar
  EXPECT_TRUE(s.attr_is(8, 8, 28, 0x71));   // the blocks under it
  EXPECT_TRUE(s.attr_is(10, 21, 2, 0x70));  // "or"
  EXPECT_TRUE(s.attr_is(11, 9, 9, 0x70));   // "View By.."
  EXPECT_TRUE(highlighted(kItems[0].row, kItems[0].col, kItems[0].length));
  for (int i = 1; i < 6; ++i)
    EXPECT_TRUE(s.attr_is(kItems[i].row, kItems[i].col, kItems[i].length, 0x71)) << i;
  // The item panel, black on white, with its shadow to the right and below.
  EXPECT_TRUE(s.attr_is(10, 8, 13, 0x70));
  EXPECT_TRUE(s.attr_is(16, 8, 28, 0x70));
  EXPECT_EQ(s.attr(8, 36), 0x1F);
  for (int r = 9; r <= 16; ++r) EXPECT_EQ(s.attr(r, 36), 0x08) << r;
  EXPECT_TRUE(s.attr_is(17, 10, 27, 0x08));
  EXPECT_TRUE(s.attr_is(17, 5, 5, 0x1F));
  EXPECT_TRUE(s.attr_is(12, 5, 3, 0x1F));
  EXPECT_TRUE(s.attr_is(12, 37, 2, 0x1F));
  // The help lines; the arrows blue on cyan.
  EXPECT_TRUE(s.attr_is(19, 5, 6, 0x1E));
  EXPECT_EQ(s.attr(19, 11), 0x31);
  EXPECT_EQ(s.attr(19, 16), 0x31);
  EXPECT_TRUE(s.attr_is(20, 5, 34, 0x1E));
  EXPECT_TRUE(s.attr_is(21, 5, 34, 0x1E));
  // The drop shadow keeps the characters underneath; three cells show the screen unchanged.
  for (int r = 7; r <= 22; ++r) EXPECT_EQ(s.cell(r, 40), (Cell{kUnder.ch, 0x08})) << r;
  for (int c = 6; c <= 40; ++c) EXPECT_EQ(s.cell(23, c), (Cell{kUnder.ch, 0x08})) << c;
  EXPECT_EQ(s.cell(6, 40), kUnder);
  EXPECT_EQ(s.cell(23, 4), kUnder);
  EXPECT_EQ(s.cell(23, 5), kUnder);
  EXPECT_EQ(s.cell(5, 10), kUnder);
  EXPECT_EQ(s.cell(12, 41), kUnder);
}

TEST_F(CardMenu, EscAndCtrlEscReturnAndTheScreenComesBack) {
  for (int key : {kEsc, kCtrlEsc}) {
    s.run(CARDWORKS);
    s.key(kDown);
    s.key(key);
    EXPECT_TRUE(s.finished());
    for (int r = 1; r <= 25; ++r) EXPECT_TRUE(s.attr_is(r, 1, 80, kUnder.attr)) << r;
    EXPECT_EQ(s.text(7, 10, 24), "xxxxxxxxxxxxxxxxxxxxxxxx");
  }
  // Opened again, the highlight starts on the first item.
  s.run(CARDWORKS);
  EXPECT_TRUE(highlighted(kItems[0].row, kItems[0].col, kItems[0].length));
}

TEST_F(CardMenu, EachItemOpensItsBrowserAndTheMenuComesBackOnIt) {
  struct Case {
    const char* name;
    int downs;  // Down presses from the first item
    bool asks;  // a filtered browser: its pick list opens first; Enter takes the entry
    const char* title;
    int title_col;  // screen column of the title on screen row 5
  };
  const Case cases[] = {
      {"by name", 0, false, "VIEW CARDS BY PLAYER NAME", 6},
      {"team", 1, true, "VIEW CARDS FOR THE", 13},
      {"category", 2, true, "VIEW CARDS FOR THE SPORTS CATEGORY", 12},
      {"company", 3, true, "VIEW CARDS ISSUED BY", 19},
      {"year", 4, false, "VIEW CARDS BY YEAR OF ISSUE", 27},
      {"card number", 5, false, "VIEW BY CARD NUMBER", 31},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s.run(CARDWORKS);
    for (int i = 0; i < c.downs; ++i) s.key(kDown);
    ASSERT_TRUE(highlighted(kItems[c.downs].row, kItems[c.downs].col, kItems[c.downs].length));
    s.key(kEnter);
    if (c.asks) {
      EXPECT_NE(s.dump().find("you wish to view"), std::string::npos) << s.dump();
      s.key(kEnter);
    }
    EXPECT_EQ(s.text(5, c.title_col, static_cast<int>(std::string(c.title).size())), c.title)
        << s.dump();
    EXPECT_NE(s.dump().find("MANTLE"), std::string::npos);
    s.key(kEsc);
    EXPECT_FALSE(s.finished());
    EXPECT_EQ(s.text(7, 10, 24), "HOBBYDEX CARD FILES MENU");
    EXPECT_TRUE(highlighted(kItems[c.downs].row, kItems[c.downs].col, kItems[c.downs].length));
  }
}

TEST_F(CardMenu, DownOnTheLowestItemOpensTheCardNumberBrowser) {
  s.run(CARDWORKS);
  s.keys({kDown, kDown, kDown, kDown, kDown});
  ASSERT_TRUE(highlighted(kItems[5].row, kItems[5].col, kItems[5].length));
  s.key(kDown);
  EXPECT_EQ(s.text(5, 31, 19), "VIEW BY CARD NUMBER") << s.dump();
  EXPECT_EQ(s.text(9, 6, 3), "311");
}

// F3 opens FIND over the menu; Esc brings the menu back with its highlight where it was.
TEST_F(CardMenu, F3OpensFindAndTheMenuComesBackOnItsItem) {
  s.run(CARDWORKS);
  s.keys({kDown, kDown});
  s.key(kF3);
  EXPECT_EQ(s.text(5, 6, 10), "FIND CARDS") << s.dump();
  EXPECT_EQ(s.text(9, 4, 6), "MANTLE");
  s.key(kEsc);
  EXPECT_FALSE(s.finished());
  EXPECT_EQ(s.text(7, 10, 24), "HOBBYDEX CARD FILES MENU") << s.dump();
  EXPECT_TRUE(highlighted(kItems[2].row, kItems[2].col, kItems[2].length));
  s.key(kEnter);
  EXPECT_NE(s.dump().find("you wish to view"), std::string::npos) << s.dump();
}

// F4 opens the summary of the whole collection over the menu; Esc brings the menu back with its
// highlight where it was.
TEST_F(CardMenu, F4OpensTheSummaryAndTheMenuComesBackOnItsItem) {
  s.run(CARDWORKS);
  s.keys({kDown, kDown});
  s.key(kF4);
  EXPECT_EQ(s.text(5, 6, 26), "COLLECTION SUMMARY BY TEAM") << s.dump();
  EXPECT_EQ(s.text(8, 4, 7), "YANKEES");
  s.key(kEsc);
  EXPECT_FALSE(s.finished());
  EXPECT_EQ(s.text(7, 10, 24), "HOBBYDEX CARD FILES MENU") << s.dump();
  EXPECT_TRUE(highlighted(kItems[2].row, kItems[2].col, kItems[2].length));
}

// F7 opens SET CHECKLISTS over the menu: with none yet, its add form at once; Esc there brings
// the menu back with its highlight where it was.
TEST_F(CardMenu, F7OpensTheChecklistsAndTheMenuComesBackOnItsItem) {
  s.run(CARDWORKS);
  s.keys({kDown, kDown});
  const int beeps = s.backend().beeps();
  s.key(kF7);
  EXPECT_EQ(s.text(5, 6, 14), "SET CHECKLISTS") << s.dump();
  EXPECT_NE(s.dump().find("Card numbers, e.g. 1-660"), std::string::npos) << s.dump();
  s.key(kEsc);
  EXPECT_FALSE(s.finished());
  EXPECT_EQ(s.text(7, 10, 24), "HOBBYDEX CARD FILES MENU") << s.dump();
  EXPECT_TRUE(highlighted(kItems[2].row, kItems[2].col, kItems[2].length));
  EXPECT_EQ(s.backend().beeps(), beeps);
}

// F8 opens the collection's worth by month over the menu; Esc brings the menu back with its
// highlight where it was.
TEST_F(CardMenu, F8OpensTheWorthByMonthAndTheMenuComesBackOnItsItem) {
  s.run(CARDWORKS);
  s.keys({kDown, kDown});
  s.key(kF8);
  EXPECT_EQ(s.text(5, 6, 25), "COLLECTION WORTH BY MONTH") << s.dump();
  s.key(kEsc);
  EXPECT_FALSE(s.finished());
  EXPECT_EQ(s.text(7, 10, 24), "HOBBYDEX CARD FILES MENU") << s.dump();
  EXPECT_TRUE(highlighted(kItems[2].row, kItems[2].col, kItems[2].length));
}

// F9 opens REVALUE over the menu on every card in the company catalogue's order; Esc brings the
// menu back with its highlight where it was.
TEST_F(CardMenu, F9OpensRevalueAndTheMenuComesBackOnItsItem) {
  s.run(CARDWORKS);
  s.keys({kDown, kDown});
  s.key(kF9);
  EXPECT_EQ(s.text(5, 6, 13), "REVALUE CARDS") << s.dump();
  s.key(kEsc);
  EXPECT_FALSE(s.finished());
  EXPECT_EQ(s.text(7, 10, 24), "HOBBYDEX CARD FILES MENU") << s.dump();
  EXPECT_TRUE(highlighted(kItems[2].row, kItems[2].col, kItems[2].length));
}

}  // namespace
