// SET CHECKLISTS, run headless over cards, checklists and wants built through the store: the
// window as drawn with its computed columns, the add form opening at once on none, a checklist
// added and changed through its form (pick lists, a refused list), Del with its wants, F6's
// grade order, Enter to the grid, the help.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "data/checklists.h"
#include "data/files.h"
#include "platform/ui/keys.h"
#include "reports/want_list.h"
#include "testing/cards.h"
#include "testing/checklists.h"
#include "testing/scenario.h"
#include "tracking/tracking.h"

namespace {

using namespace platform;
using testing_support::Card;
using testing_support::Scenario;

int srow(int window_row) {
  return window_row + 2;
}
int scol(int window_col) {
  return window_col + 1;
}
constexpr int kTop = 6, kRows = 13;

std::string trimmed(std::string t) {
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

Card card(int rn, std::string number, int year = 1987) {
  return {.rn = rn,
          .cat = "B",
          .year = year,
          .company = "STARLINE",
          .number = std::move(number),
          .last = "PLAYER" + std::to_string(rn),
          .first = "A",
          .grade = "MT"};
}

void add_want(int64_t list, const std::string& number, const std::string& player, int64_t price) {
  WANTS.clear();
  ASSERT_TRUE(WNT::CHECKLISTNUMBER.set_scaled(list));
  WNT::CARDNUMBER = number;
  WNT::PLAYER = player;
  ASSERT_TRUE(WNT::PRICE.set_scaled(price));
  WANTS.add();
  ASSERT_EQ(error_code(), 0) << error_text();
}

// The checklists' names and numbers in name order, as WANTLIST holds them.
std::vector<std::string> checklists() {
  std::vector<std::string> out;
  for (const checklist::Checklist& c : checklist::read_checklists())
    out.push_back(std::to_string(c.number) + " " + c.name + " " + c.category + " " + c.company +
                  " " + std::to_string(c.year) + " " + c.target + " [" + c.list_text + "]");
  return out;
}

std::string read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ChecklistsWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    s.open_files();
    testing_support::add_lookups();
  }
  std::string row(int r) const { return trimmed(s.text(srow(kTop + r - 1), scol(3), 73)); }
  int bar() const {
    for (int r = 0; r < kRows; ++r)
      if (s.attr_is(srow(kTop + r), scol(3), 73, 0x07)) return r + 1;
    return 0;
  }
  bool shows(std::string_view text) const { return s.dump().find(text) != std::string::npos; }

  Scenario s;
};

TEST_F(ChecklistsWindow, TheWindowAsDrawn) {
  testing_support::add_checklist(1, "1987 STARLINE", "B", "STARLINE", 1987, "", "1-15");
  testing_support::add_checklist(2, "1988 STARLINE", "B", "STARLINE", 1988, "", "1-4");
  testing_support::add_checklist(3, "1986 STARLINE", "B", "STARLINE", 1986, "", "1-2");
  testing_support::add_cards({card(1, "1"), card(2, "2"), card(3, "2"), card(4, "3", 1988),
                              card(5, "1", 1986), card(6, "2", 1986)});
  // Wants of missing numbers count; a want of an owned number (1) and one without a price
  // do not.
  add_want(1, "1", "ALPHA", 9900);
  add_want(1, "4", "DELTA", 1250);
  add_want(1, "5", "ECHO", 0);
  add_want(1, "12", "LIMA", 123456);
  s.run(CHECKLISTS);
  struct Text {
    int row, col;
    std::string text;
    uint8_t attr;
  };
  const Text texts[] = {
      {1, 1, "┌────────────┐", 0x40},
      {2, 3, "F-1 = HELP", 0x4E},
      {3, 5, "SET CHECKLISTS", 0x0F},
      {4, 3, "Grade order (F6): EX MT NM VG", 0x4E},
      {5, 3, "Checklist                     Owned  Size Done Cost to finish", 0x4F},
      {6, 3, "1986 STARLINE                     2     2 100% $0.00 (0 of 0 priced)", 0x07},
      {7, 3, "1987 STARLINE                     2    15  13% $1,247.06 (2 of 13 priced)", 0x70},
      {8, 3, "1988 STARLINE                     1     4  25% $0.00 (0 of 3 priced)", 0x70},
      {20, 3, "INS/F10/DEL = ADD/CHANGE/DELETE  ENTER = GRID  F6 = GRADES  F5 = PRINT", 0x4E},
  };
  for (const Text& t : texts) {
    EXPECT_EQ(trimmed(s.text(srow(t.row), scol(t.col), 73)).substr(0, t.text.size()), t.text)
        << "row " << t.row << "\n"
        << s.dump();
    EXPECT_EQ(s.attr(srow(t.row), scol(t.col)), t.attr) << "row " << t.row;
  }
  EXPECT_EQ(row(4), "");
  EXPECT_EQ(bar(), 1);
  s.key(kDown);
  EXPECT_EQ(bar(), 2);
  s.key(kEsc);
  EXPECT_TRUE(s.finished());
}

TEST_F(ChecklistsWindow, WithNoChecklistTheAddFormOpensAtOnce) {
  testing_support::add_cards({card(1, "661T"), card(2, "U1")});
  s.run(CHECKLISTS);
  ASSERT_TRUE(shows("SET CHECKLIST ")) << s.dump();
  ASSERT_TRUE(shows("Record will be Added") || shows("Card numbers")) << s.dump();
  s.type("1987 starline");
  s.key(kEnter);
  s.type("B");
  s.key(kEnter);
  // A company not in its table opens the pick list; Enter there takes the highlighted one.
  s.type("G");
  s.key(kEnter);
  ASSERT_TRUE(shows("CARD COMPANIES")) << s.dump();
  s.key(kEnter);  // the list opens at the value typed: on STARLINE
  s.type("1987");
  s.key(kEnter);
  s.key(kEnter);  // no target grade
  s.type("1-660, 661t-792t, u1-u132");
  s.key(kF10);
  EXPECT_EQ(checklists(), (std::vector<std::string>{"1 1987 STARLINE B STARLINE 1987  [1-660, "
                                                    "661T-792T, U1-U132]"}));
  EXPECT_EQ(row(1), "1987 STARLINE                     2   924   0% $0.00 (0 of 922 priced)");
  s.key(kEsc);
  EXPECT_TRUE(s.finished());
}

TEST_F(ChecklistsWindow, EscOnTheFirstAddFormLeaves) {
  s.run(CHECKLISTS);
  ASSERT_TRUE(shows("SET CHECKLIST ")) << s.dump();
  s.key(kEsc);
  EXPECT_TRUE(s.finished()) << s.dump();
  EXPECT_TRUE(checklists().empty());
}

TEST_F(ChecklistsWindow, AListThatIsNoneIsRefusedWithItsReason) {
  testing_support::add_checklist(1, "1987 STARLINE", "B", "STARLINE", 1987, "", "1-15");
  s.run(CHECKLISTS);
  // F10 changes the highlighted checklist; its list is made one that is refused.
  s.key(kF10);
  ASSERT_TRUE(shows("1987 STARLINE")) << s.dump();
  for (int i = 0; i < 5; ++i) s.key(kEnter);
  s.type("1-15, 20T-30");
  s.key(kF10);
  EXPECT_TRUE(shows("NOT A LIST OF NUMBERS")) << s.dump();
  // The reason is the parser's, on the row under the numbers.
  const checklist::NumberList parsed = checklist::parse_number_list("1-15, 20T-30");
  ASSERT_TRUE(parsed.error);
  // The form is at screen row 6, column 10: its row 11, column 4.
  EXPECT_EQ(trimmed(s.text(16, 13, 53)), parsed.error->message.substr(0, 53)) << s.dump();
  EXPECT_EQ(s.attr(16, 13), 0x74);
  EXPECT_EQ(checklists(), (std::vector<std::string>{"1 1987 STARLINE B STARLINE 1987  [1-15]"}));
  // Ctrl-Esc leaves the form with nothing written.
  s.key(kCtrlEsc);
  EXPECT_EQ(row(1), "1987 STARLINE                     0    15   0% $0.00 (0 of 15 priced)");
}

TEST_F(ChecklistsWindow, DelDeletesTheChecklistAndItsWants) {
  testing_support::add_checklist(1, "1987 STARLINE", "B", "STARLINE", 1987, "", "1-15");
  testing_support::add_checklist(2, "1988 STARLINE", "B", "STARLINE", 1988, "", "1-4");
  add_want(1, "4", "DELTA", 1250);
  add_want(1, "5", "ECHO", 0);
  add_want(2, "4", "DELTA", 500);
  s.run(CHECKLISTS);
  s.key(kDel);
  EXPECT_TRUE(shows("Press Enter to Delete")) << s.dump();
  s.key(kEnter);
  EXPECT_EQ(checklists(), (std::vector<std::string>{"2 1988 STARLINE B STARLINE 1988  [1-4]"}));
  EXPECT_EQ(testing_support::wants(), (std::vector<std::string>{"2 4 DELTA 5.00"}));
  EXPECT_EQ(row(1).substr(0, 13), "1988 STARLINE");
  EXPECT_EQ(row(2), "");
  // Esc at the prompt keeps the checklist.
  s.keys({kDel, kEsc, kEsc});
  EXPECT_EQ(checklists().size(), 1u);
}

TEST_F(ChecklistsWindow, F6EditsTheGradeOrder) {
  testing_support::add_checklist(1, "1987 STARLINE", "B", "STARLINE", 1987, "NM", "1-3");
  s.run(CHECKLISTS);
  s.key(kF6);
  ASSERT_TRUE(shows("GRADE ORDER, BEST FIRST")) << s.dump();
  // It starts from the GRADES key order; a code not in GRADES is refused.
  // The form is at screen row 8, column 10: the box from its row 5, column 6.
  EXPECT_EQ(s.text(12, 15, 12), "EX MT NM VG ") << s.dump();
  s.type("mt nm ex zz");
  s.key(kF10);
  EXPECT_TRUE(shows("NOT A GRADE: ZZ")) << s.dump();
  // An order without a grade is refused too (every copy would be below every target).
  s.key(kHome);
  s.type(std::string(11, ' '));
  s.key(kF10);
  EXPECT_TRUE(shows("NO GRADE GIVEN")) << s.dump();
  s.key(kHome);
  s.type("mt nm ex vg   ");
  s.key(kF10);
  EXPECT_EQ(checklist::read_grade_order(), (std::vector<std::string>{"MT", "NM", "EX", "VG"}))
      << s.dump();
  EXPECT_EQ(trimmed(s.text(srow(4), scol(3), 73)), "Grade order (F6): MT NM EX VG");
  // The grade order's record is no checklist: the list still holds one row.
  EXPECT_EQ(row(2), "");
  EXPECT_EQ(checklists().size(), 1u);
}

TEST_F(ChecklistsWindow, EnterOpensTheGridAndF1TheHelp) {
  testing_support::add_checklist(1, "1987 STARLINE", "B", "STARLINE", 1987, "", "1-3");
  s.run(CHECKLISTS);
  s.key(kEnter);
  ASSERT_TRUE(shows("0 of 3 owned (0%)")) << s.dump();
  // A want priced in the grid counts in the row once the grid is left.
  s.keys({kEnter});
  s.type("alpha");
  s.key(kEnter);
  s.type("7.25");
  s.key(kF10);
  s.key(kEsc);
  EXPECT_EQ(row(1), "1987 STARLINE                     0     3   0% $7.25 (1 of 3 priced)");
  s.key(kF1);
  EXPECT_TRUE(shows("Set Checklists Help")) << s.dump();
  s.key(kEsc);
  s.key(kEsc);
  EXPECT_TRUE(s.finished());
}

// F5 asks which printout in a two-item pop-up: of every checklist from this window. What it
// prints is what the printout itself prints when run alone.
TEST_F(ChecklistsWindow, F5PrintsTheWantListOrTheTradeListOfEveryChecklist) {
  testing_support::add_checklist(1, "1987 STARLINE", "B", "STARLINE", 1987, "", "1-15");
  testing_support::add_checklist(2, "1988 STARLINE", "B", "STARLINE", 1988, "", "1-4");
  testing_support::add_cards({card(1, "1"), card(2, "2"), card(3, "2"), card(4, "3", 1988)});
  add_want(1, "4", "DELTA", 1250);
  const std::filesystem::path printer = s.dir() / "printer.out";
  setenv("HOBBYDEX_PRINTER", printer.c_str(), 1);
  s.run(CHECKLISTS);
  s.key(kF5);
  ASSERT_TRUE(shows("WANT LIST")) << s.dump();
  ASSERT_TRUE(shows("TRADE LIST")) << s.dump();
  s.key(kEsc);  // no choice: nothing printed
  EXPECT_FALSE(shows("TRADE LIST")) << s.dump();
  EXPECT_FALSE(std::filesystem::exists(printer));
  s.keys({kF5, kEnter});
  const std::string want_list = read(printer);
  std::filesystem::remove(printer);
  s.keys({kF5, kDown, kEnter});
  const std::string trade_list = read(printer);
  std::filesystem::remove(printer);
  s.key(kEsc);
  ASSERT_TRUE(s.finished());
  s.run([] { reports::print_want_list(std::nullopt); });
  EXPECT_EQ(want_list, read(printer));
  std::filesystem::remove(printer);
  s.run([] { reports::print_trade_list(std::nullopt); });
  EXPECT_EQ(trade_list, read(printer));
  EXPECT_NE(want_list.find("HOBBYDEX WANT LIST"), std::string::npos);
  EXPECT_NE(trade_list.find("HOBBYDEX TRADE LIST"), std::string::npos);
  unsetenv("HOBBYDEX_PRINTER");
}

}  // namespace
