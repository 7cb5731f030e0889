// The print menu, run headless: its window as drawn, its keys, and the lists it starts while
// it stays on the screen.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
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

// A collection with one card, one company and one team, the printer a file of the scenario, and a
// screen full of kUnder.
class PrintMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    s.open_files();
    COS::CARDCOMPANY = "TOPPS";
    CARDCOMP.add();
    TMS::TEAMS = "YANKEES";
    TEAMS.add();
    add_card({.rn = 1, .company = "TOPPS", .last = "MANTLE"});
    setenv("HOBBYDEX_PRINTER", (s.dir() / "printer.out").c_str(), 1);
    screen().fill({1, 1, 25, 80}, kUnder.ch, kUnder.attr);
  }
  void TearDown() override { unsetenv("HOBBYDEX_PRINTER"); }

  std::string printed() const {
    std::ifstream in(s.dir() / "printer.out", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // The item whose text starts at this screen position is the highlighted one.
  bool highlighted(int row, int col, int length) const { return s.attr_is(row, col, length, 0x1F); }

  Scenario s;
};

// Screen positions of the four items: row, column, length.
struct Item {
  int row, col, length;
};
constexpr Item kByName{10, 14, 16}, kTeam{13, 19, 6}, kCategory{14, 14, 17}, kCompany{15, 11, 22};

TEST_F(PrintMenu, TheWindowIsAsDrawn) {
  s.run(PRINTMENU);
  ASSERT_FALSE(s.finished());

  // Texts: window column 1 is screen column 4.
  const char* const rows[] = {
      "╔══════════════════════════════════╗", "║       HOBBYDEX PRINT MENU        ║",
      "║     ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀     ║", "║      Print COMPLETE list...      ║",
      "║          BY PLAYER NAME          ║", "║                                  ║",
      "║       List for SPECIFIC...       ║", "║               TEAM               ║",
      "║          SPORTS CATEGORY         ║", "║       CARD ISSUING COMPANY       ║",
      "║                                  ║", "║       ▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄    ║",
      "╠══════════════════════════════════╣", "║  Use ↑ or ↓ arrows to Highlight  ║",
      "║     & press ENTER to select.     ║", "║       Press ESCAPE to exit.      ║",
      "╚══════════════════════════════════╝",
  };
  for (int r = 0; r < 17; ++r) EXPECT_EQ(s.text(6 + r, 4, 36), rows[r]) << "row " << 6 + r;

  // Colours, by screen row and column.
  struct Area {
    int row, col, length;
    uint8_t attr;
  };
  const Area areas[] = {
      {6, 4, 36, 0x1B},   {18, 4, 36, 0x1B},  {22, 4, 36, 0x1B},  // frame lines
      {7, 5, 34, 0x74},                                           // the title on its bar
      {8, 5, 5, 0x1F},    {8, 10, 24, 0x71},  {8, 34, 5, 0x1F},   // the upper-half blocks
      {9, 5, 5, 0x1F},    {9, 10, 1, 0x70},   {9, 11, 5, 0x70},   {9, 16, 1, 0x70},
      {9, 17, 8, 0xF4},   {9, 25, 1, 0x70},   {9, 26, 7, 0x70},   {9, 33, 1, 0x70},
      {9, 34, 5, 0x1F},  // "COMPLETE" blinks; no panel shadow beside the panel's first row
      {10, 10, 4, 0x70},  {10, 14, 16, 0x1F}, {10, 30, 4, 0x70},  // item 1 highlighted
      {10, 34, 1, 0x08},  {10, 35, 4, 0x1F},                      // the panel's shadow
      {11, 10, 24, 0x70}, {11, 34, 1, 0x08},  {12, 12, 8, 0x70},  {12, 21, 8, 0xF4},
      {12, 29, 3, 0x70},                                           // "SPECIFIC" blinks
      {13, 19, 6, 0x71},  {14, 14, 17, 0x71}, {15, 11, 22, 0x71},  // items 2 to 4
      {16, 10, 24, 0x70}, {16, 34, 1, 0x08},  {16, 5, 5, 0x1F},   {17, 5, 7, 0x1F},
      {17, 12, 23, 0x01}, {17, 35, 4, 0x1F},  // the bottom shadow
      {19, 5, 6, 0x1E},   {19, 11, 1, 0x31},  {19, 12, 4, 0x1E},  {19, 16, 1, 0x31},
      {19, 17, 22, 0x1E}, {20, 5, 34, 0x1E},  {21, 5, 34, 0x1E},  // help lines, blue arrows
  };
  for (const Area& a : areas)
    EXPECT_TRUE(s.attr_is(a.row, a.col, a.length, a.attr))
        << "row " << a.row << " col " << a.col << ": " << int(s.attr(a.row, a.col));
  for (int row = 6; row <= 22; ++row) {
    EXPECT_EQ(s.attr(row, 4), 0x1B) << row;  // the frame's sides
    EXPECT_EQ(s.attr(row, 39), 0x1B) << row;
  }

  // The drop shadow darkens what was underneath; three corner cells show it unchanged.
  for (int row = 7; row <= 22; ++row) EXPECT_EQ(s.cell(row, 40), (Cell{'x', 0x08})) << row;
  for (int col = 6; col <= 40; ++col) EXPECT_EQ(s.cell(23, col), (Cell{'x', 0x08})) << col;
  EXPECT_EQ(s.cell(6, 40), kUnder);
  EXPECT_EQ(s.cell(23, 4), kUnder);
  EXPECT_EQ(s.cell(23, 5), kUnder);
  EXPECT_EQ(s.cell(5, 4), kUnder);
  EXPECT_EQ(s.cell(24, 4), kUnder);

  // Esc gives the screen back as it was.
  s.key(kEsc);
  ASSERT_TRUE(s.finished());
  for (int row = 1; row <= 25; ++row) EXPECT_TRUE(s.attr_is(row, 1, 80, kUnder.attr)) << row;
  EXPECT_EQ(s.text(10, 1, 80), std::string(80, 'x'));
}

TEST_F(PrintMenu, TypedLettersHighlightTheirItems) {
  s.run(PRINTMENU);
  EXPECT_TRUE(highlighted(kByName.row, kByName.col, kByName.length));
  s.key('T');
  EXPECT_TRUE(highlighted(kTeam.row, kTeam.col, kTeam.length));
  EXPECT_TRUE(s.attr_is(kByName.row, kByName.col, kByName.length, 0x71));
  s.key('c');
  EXPECT_TRUE(highlighted(kCompany.row, kCompany.col, kCompany.length));
  EXPECT_TRUE(s.attr_is(kTeam.row, kTeam.col, kTeam.length, 0x71));
  s.key('S');
  EXPECT_TRUE(highlighted(kCategory.row, kCategory.col, kCategory.length));
  EXPECT_FALSE(s.finished());
  EXPECT_FALSE(std::filesystem::exists(s.dir() / "printer.out"));  // moving prints nothing
}

TEST_F(PrintMenu, TheCollectionListPrintsWhileTheMenuStaysOnTheScreen) {
  s.run(PRINTMENU);
  const std::string before = s.dump();
  s.key(kEnter);
  ASSERT_FALSE(s.finished());
  EXPECT_EQ(s.dump(), before);  // no window opened, the highlight on the item still
  const std::string list = printed();
  EXPECT_EQ(list.substr(0, 56), "\r" + std::string(25, ' ') + "HOBBYDEX LIST BY PLAYER'S NAME");
  EXPECT_NE(list.find("MANTLE"), std::string::npos);
  EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 66);  // one page
}

TEST_F(PrintMenu, DownOnTheLowestItemStartsTheCompanyList) {
  s.run(PRINTMENU);
  s.key('C');
  s.key(kDown);
  // The company pop-up over the menu (its window at screen row 16, column 44).
  EXPECT_EQ(s.text(19, 50, 20), "CARD ISSUING COMPANY");
  EXPECT_EQ(s.text(20, 51, 17), "you wish to print");
  s.key(kEnter);  // TOPPS, the one company
  ASSERT_FALSE(s.finished());
  EXPECT_EQ(s.text(19, 50, 20), std::string(20, 'x'));  // the pop-up is gone
  EXPECT_TRUE(highlighted(kCompany.row, kCompany.col, kCompany.length));
  const std::string list = printed();
  EXPECT_EQ(list.substr(0, 52), "\r" + std::string(25, ' ') + "HOBBYDEX LIST CATALOG LIST");
  EXPECT_NE(list.find("MANTLE"), std::string::npos);
}

TEST_F(PrintMenu, LeavingThePopUpWithoutAChoicePrintsNothingAndTheMenuGoesOn) {
  s.run(PRINTMENU);
  s.keys({'T', kEnter});
  EXPECT_EQ(s.text(19, 58, 4), "TEAM");  // the team pop-up
  s.key(kEsc);
  ASSERT_FALSE(s.finished());
  EXPECT_TRUE(highlighted(kTeam.row, kTeam.col, kTeam.length));
  EXPECT_FALSE(std::filesystem::exists(s.dir() / "printer.out"));
}

TEST_F(PrintMenu, FromTheMainMenuAndBackWithTheHighlightOnTheFirstItemEachTime) {
  s.run(START);
  s.keys({'P', kEnter});  // " PRINTED REPORTS & LISTS "
  EXPECT_EQ(s.text(7, 12, 19), "HOBBYDEX PRINT MENU");
  s.key('T');
  EXPECT_TRUE(highlighted(kTeam.row, kTeam.col, kTeam.length));
  s.key(kEsc);
  ASSERT_FALSE(s.finished());
  EXPECT_EQ(s.text(7, 6, 23), "Work on....  CARD FILES");  // the main menu again
  EXPECT_TRUE(s.attr_is(17, 10, 25, 0x17));                // its highlight where it was
  s.key(kEnter);
  EXPECT_TRUE(highlighted(kByName.row, kByName.col, kByName.length));
  EXPECT_TRUE(s.attr_is(kTeam.row, kTeam.col, kTeam.length, 0x71));
}

}  // namespace
