// A checklist's grid, run headless over cards and checklists built through the store: the cells
// as drawn (spares, below the target, missing numbers in their colour), the moves as a table of
// keys, the want edited, shown and removed, Enter on a number owned once and more than once, an
// empty collection.
#include "tracking/checklist_grid.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cards/cards.h"
#include "data/checklists.h"
#include "data/files.h"
#include "platform/ui/keys.h"
#include "reports/want_list.h"
#include "testing/cards.h"
#include "testing/checklists.h"
#include "testing/scenario.h"

namespace {

using namespace platform;
using testing_support::Card;
using testing_support::Scenario;

// The window is at screen row 3, column 2; the cells from window row 4, column 4, 8 wide.
int srow(int window_row) {
  return window_row + 2;
}
int scol(int window_col) {
  return window_col + 1;
}
int cell_row(int place) {
  return srow(4 + place / 9);
}
int cell_col(int place) {
  return scol(4 + place % 9 * 8);
}

std::string trimmed(std::string t) {
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

std::string read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Without the blanks around it.
std::string stripped(std::string t) {
  t = trimmed(t);
  while (!t.empty() && t.front() == ' ') t.erase(0, 1);
  return t;
}

Card card(int rn, std::string number, std::string grade, std::string company = "STARLINE") {
  return {.rn = rn,
          .cat = "B",
          .year = 1987,
          .company = std::move(company),
          .number = std::move(number),
          .last = "PLAYER" + std::to_string(rn),
          .first = "A",
          .team = "CUBS",
          .grade = std::move(grade)};
}

class ChecklistGrid : public ::testing::Test {
 protected:
  void SetUp() override {
    s.open_files();
    testing_support::add_lookups();
  }
  // Opens the grid of the checklist numbered 1.
  void open() {
    s.run([] {
      WANTLIST.clear();
      (void)WNL::CHECKLISTNUMBER.set_scaled(1);
      WANTLIST.read_by_key(WNL::NUMBERKEY);
      checklist_grid(checklist::checklist_in_buffers());
    });
  }
  std::string cell(int place) const { return s.text(cell_row(place), cell_col(place), 8); }
  uint8_t cell_attr(int place) const { return s.attr(cell_row(place), cell_col(place)); }
  std::string message() const { return trimmed(s.text(srow(19), scol(3), 73)); }
  std::string title() const { return trimmed(s.text(srow(3), scol(3), 73)); }

  Scenario s;
};

TEST_F(ChecklistGrid, TheCellsAsDrawn) {
  testing_support::add_checklist(1, "1987 STARLINE", "B", "STARLINE", 1987, "NM",
                                 "1-4, 07, 661T-662T, U1");
  testing_support::set_grade_order("MT NM EX VG");
  // 1 once in mint; 2 three times, the best in excellent (below the near-mint target); 7 as
  // "07"; 661T; a card of another company with number 3 owns nothing here.
  testing_support::add_cards({card(1, "1", "MT"), card(2, "2", "EX"), card(3, "2", "EX"),
                              card(4, "2", "VG"), card(5, "07", "NM"), card(6, "661T", "MT"),
                              card(7, "3", "MT", "FLEER")});
  open();
  const std::vector<std::string> cells = {" 1", " 2+2^", " 3", " 4", " 7", " 661T", " 662T", " U1"};
  for (size_t i = 0; i < cells.size(); ++i)
    EXPECT_EQ(trimmed(cell(static_cast<int>(i))), cells[i]) << "cell " << i << "\n" << s.dump();
  const std::vector<bool> missing = {false, false, true, true, false, false, true, true};
  for (size_t i = 1; i < missing.size(); ++i)
    EXPECT_EQ(cell_attr(static_cast<int>(i)), missing[i] ? 0x4E : 0x70) << "cell " << i;
  EXPECT_EQ(cell_attr(0), 0x07);                              // the cursor on the first number
  EXPECT_TRUE(s.attr_is(cell_row(8), cell_col(8), 8, 0x70));  // no number: the list's colour
  EXPECT_EQ(title().substr(0, 40), " 1987 STARLINE   B STARLINE 1987   TARGE");
  EXPECT_NE(title().find("4 of 8 owned (50%)"), std::string::npos) << title();
  EXPECT_TRUE(message().starts_with("1  OWNED: 1 card, best grade MT")) << message();
  EXPECT_EQ(s.text(srow(20), scol(3), 40), "ENTER = CARD/WANT  DEL = DROP WANT  F5 =");
  s.key(kRight);
  EXPECT_TRUE(message().starts_with("2  OWNED: 3 cards, best grade EX (below the target)"))
      << message();
  s.key(kRight);
  EXPECT_EQ(cell_attr(2), 0x0E);  // a missing number under the cursor
  EXPECT_TRUE(message().starts_with("3  MISSING  (no want: ENTER adds one)")) << message();
  s.key(kEsc);
  EXPECT_TRUE(s.finished());
}

TEST_F(ChecklistGrid, TheMoves) {
  testing_support::add_checklist(1, "BIG SET", "B", "STARLINE", 1987, "", "1-300");
  open();
  // Each row: the keys typed from the first number, the number the cursor is on, its page.
  struct Case {
    std::vector<int> keys;
    std::string number;
    int page;
  };
  const Case cases[] = {
      {{}, "1", 1},
      {{kRight}, "2", 1},
      {{kRight, kLeft}, "1", 1},
      {{kLeft}, "1", 1},
      {{kDown}, "10", 1},
      {{kDown, kUp}, "1", 1},
      {{kUp}, "1", 1},
      {{kEnd}, "135", 1},
      {{kEnd, kRight}, "136", 2},
      {{kEnd, kRight, kHome}, "136", 2},
      {{kPgDn}, "136", 2},
      {{kPgDn, kPgDn}, "271", 3},
      {{kPgDn, kPgDn, kPgDn}, "271", 3},
      {{kPgDn, kPgDn, kEnd}, "300", 3},
      {{kPgDn, kPgUp}, "1", 1},
      {{kCtrlPgDn}, "300", 3},
      {{kCtrlPgDn, kDown}, "300", 3},
      {{kCtrlPgDn, kUp}, "291", 3},
      {{kCtrlPgDn, kCtrlPgUp}, "1", 1},
      {{kRight, kRight, kPgDn, kPgUp}, "3", 1},
  };
  for (const Case& c : cases) {
    s.key(kCtrlPgUp);
    for (int k : c.keys) s.key(k);
    const std::string m = message();
    EXPECT_EQ(m.substr(0, m.find(' ')), c.number) << "after " << c.keys.size() << " keys";
    EXPECT_EQ(m.substr(m.rfind("PAGE")), "PAGE " + std::to_string(c.page) + " OF 3");
    const int place = (std::stoi(c.number) - 1) % 135;
    EXPECT_EQ(trimmed(cell(place)), " " + c.number);
    EXPECT_EQ(cell_attr(place), 0x0E);
  }
  // The last page shows its 30 numbers and blank cells after them.
  s.key(kCtrlPgDn);
  EXPECT_EQ(trimmed(cell(0)), " 271");
  EXPECT_EQ(trimmed(cell(30)), "");
}

TEST_F(ChecklistGrid, AWantIsEditedShownAndRemoved) {
  testing_support::add_checklist(1, "1987 STARLINE", "B", "STARLINE", 1987, "", "1-5");
  testing_support::add_cards({card(1, "1", "MT")});
  open();
  s.keys({kRight, kEnter});
  ASSERT_NE(s.dump().find("WANTED CARD"), std::string::npos) << s.dump();
  EXPECT_NE(s.dump().find("2 of 1987 STARLINE"), std::string::npos) << s.dump();
  s.type("griffey ken");
  s.key(kEnter);
  s.type("12.50");
  s.key(kF10);
  EXPECT_TRUE(message().starts_with("2  MISSING  WANT: GRIFFEY KEN  $12.50")) << message();
  EXPECT_EQ(testing_support::wants(), (std::vector<std::string>{"1 2 GRIFFEY KEN 12.50"}));
  // Enter again changes it; Del on a number without a want and on an owned one beeps.
  s.keys({kEnter});
  s.key(kF10);
  const int beeps = s.backend().beeps();
  s.keys({kRight, kDel, kCtrlPgUp, kDel});
  EXPECT_EQ(s.backend().beeps(), beeps + 2);
  // Del on the want: the form's prompt, then Enter removes it.
  s.keys({kRight, kDel});
  EXPECT_NE(s.dump().find("Press Enter to Delete"), std::string::npos) << s.dump();
  s.key(kEnter);
  EXPECT_TRUE(message().starts_with("2  MISSING  ")) << message();
  EXPECT_TRUE(testing_support::wants().empty());
}

TEST_F(ChecklistGrid, EnterOnAnOwnedNumber) {
  testing_support::add_checklist(1, "1987 STARLINE", "B", "STARLINE", 1987, "", "1-3");
  testing_support::add_cards({card(1, "1", "MT"), card(2, "2", "MT"), card(3, "02", "EX")});
  testing_support::set_grade_order("MT NM EX VG");
  open();
  // Held once: the card form on that card.
  s.key(kEnter);
  EXPECT_NE(s.dump().find("SPORTS CARD ENTRY FORM"), std::string::npos) << s.dump();
  EXPECT_NE(s.dump().find("PLAYER1"), std::string::npos) << s.dump();
  s.key(kCtrlEsc);
  // Held twice, written two ways: FIND on the set and both ways of the number.
  s.keys({kRight, kEnter});
  ASSERT_NE(s.dump().find("FIND CARDS"), std::string::npos) << s.dump();
  EXPECT_NE(s.dump().find("Find: [cat=B co=STARLINE year=1987 (no=02 or no=2)"), std::string::npos)
      << s.dump();
  EXPECT_NE(s.dump().find("PLAYER2"), std::string::npos);
  EXPECT_NE(s.dump().find("PLAYER3"), std::string::npos);
  s.key(kEsc);
  s.key(kEsc);
  EXPECT_TRUE(message().starts_with("2  OWNED: 2 cards, best grade MT")) << message();
}

TEST_F(ChecklistGrid, ACardSavedThatCompletesANumberIsToldOverTheLegend) {
  testing_support::add_checklist(1, "1987 STARLINE", "B", "STARLINE", 1987, "", "1-4");
  testing_support::add_cards({card(1, "1", "MT"), card(2, "1", "EX")});
  open();
  const std::string legend = s.text(srow(20), scol(2), 75);
  // Number 1 is held twice: FIND opens; the second card there changed to number 3.
  s.key(kEnter);
  ASSERT_NE(s.dump().find("FIND CARDS"), std::string::npos) << s.dump();
  s.key(kDown);
  s.key(kEnter);
  ASSERT_NE(s.dump().find("SPORTS CARD ENTRY FORM"), std::string::npos) << s.dump();
  s.keys({kEnter, kEnter});
  s.type("3");
  s.key(kF10);
  // FIND shows the box first (the card form returned to it); its next key acts as usual.
  EXPECT_EQ(stripped(s.text(srow(20), scol(2), 75)), "1987 STARLINE: 2 of 4 owned (50%)");
  s.key(kEsc);  // FIND's query cleared
  s.key(kEsc);  // FIND left
  EXPECT_EQ(s.text(srow(20), scol(2), 75), legend);
  EXPECT_TRUE(message().starts_with("1  OWNED: 1 card")) << message();
  EXPECT_EQ(cell_attr(2), 0x70);  // 3 is owned now
}

TEST_F(ChecklistGrid, TheGridShowsTheBoxOfACardSavedFromIt) {
  testing_support::add_checklist(1, "1987 STARLINE", "B", "STARLINE", 1987, "", "1-4");
  testing_support::add_cards({card(1, "1", "MT"), card(2, "2", "MT")});
  open();
  const std::string legend = s.text(srow(20), scol(2), 75);
  s.key(kEnter);
  s.keys({kEnter, kEnter});
  s.type("4");
  s.key(kF10);
  EXPECT_EQ(stripped(s.text(srow(20), scol(2), 75)), "1987 STARLINE: 2 of 4 owned (50%)")
      << s.dump();
  EXPECT_EQ(s.attr(srow(20), scol(2)), 0x1F);
  EXPECT_EQ(s.attr(srow(20), scol(76)), 0x1F);
  EXPECT_EQ(s.attr(srow(20), scol(77)), 0x40);  // the frame's side is not covered
  // The next key takes it away and moves the cursor.
  s.key(kRight);
  EXPECT_EQ(s.text(srow(20), scol(2), 75), legend);
  EXPECT_TRUE(message().starts_with("2  OWNED")) << message();
  EXPECT_EQ(cell_attr(0), 0x4E);  // 1 is missing now
}

TEST_F(ChecklistGrid, AnEmptyCollectionShowsEveryNumberMissing) {
  testing_support::add_checklist(1, "1987 STARLINE", "B", "STARLINE", 1987, "NM", "1-20");
  open();
  for (int i = 1; i < 20; ++i) EXPECT_EQ(cell_attr(i), 0x4E) << "cell " << i;
  EXPECT_NE(title().find("0 of 20 owned (0%)"), std::string::npos) << title();
  const int beeps = s.backend().beeps();
  s.keys({kIns, kF10, 'x'});
  EXPECT_EQ(s.backend().beeps(), beeps + 3);
  s.key(kF1);
  EXPECT_NE(s.dump().find("Checklist Grid Help"), std::string::npos) << s.dump();
  s.key(kEsc);
  s.key(kCtrlEsc);
  EXPECT_TRUE(s.finished());
}

// F5 in the grid: the same pop-up, for this checklist alone.
TEST_F(ChecklistGrid, F5PrintsThisChecklistsWantListOrTradeList) {
  testing_support::add_checklist(1, "1987 STARLINE", "B", "STARLINE", 1987, "", "1-5");
  testing_support::add_checklist(2, "1986 STARLINE", "B", "STARLINE", 1986, "", "1-5");
  testing_support::add_cards({card(1, "1", "MT"), card(2, "1", "EX")});
  const std::filesystem::path printer = s.dir() / "printer.out";
  setenv("HOBBYDEX_PRINTER", printer.c_str(), 1);
  open();
  s.keys({kF5, kEnter});
  const std::string want_list = read(printer);
  std::filesystem::remove(printer);
  s.keys({kF5, kDown, kEnter});
  const std::string trade_list = read(printer);
  std::filesystem::remove(printer);
  // The grid is as it was.
  EXPECT_TRUE(message().starts_with("1  OWNED: 2 cards")) << message();
  s.key(kEsc);
  ASSERT_TRUE(s.finished());
  s.run([] { reports::print_want_list(1); });
  EXPECT_EQ(want_list, read(printer));
  std::filesystem::remove(printer);
  s.run([] { reports::print_trade_list(1); });
  EXPECT_EQ(trade_list, read(printer));
  EXPECT_NE(want_list.find("1987 STARLINE"), std::string::npos);
  EXPECT_EQ(want_list.find("1986 STARLINE"), std::string::npos);
  EXPECT_NE(trade_list.find("HOBBYDEX TRADE LIST"), std::string::npos);
  unsetenv("HOBBYDEX_PRINTER");
}

}  // namespace
