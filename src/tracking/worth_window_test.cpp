// COLLECTION WORTH BY MONTH, run headless over cards added and changed through the store on days
// of the test's own (the store's clock; the program's today from HOBBYDEX_NOW): the window as
// drawn with its bars, paging, F5's printout, and a collection without figures.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>
#include <vector>

#include "data/files.h"
#include "platform/store/store.h"
#include "platform/ui/cp437.h"
#include "platform/ui/keys.h"
#include "platform/ui/screen.h"
#include "testing/cards.h"
#include "testing/scenario.h"
#include "tracking/tracking.h"

namespace {

using namespace platform;
using testing_support::Card;
using testing_support::change_value;
using testing_support::local_noon;
using testing_support::on_day;
using testing_support::Scenario;

// The window is at screen row 3, column 2.
int srow(int window_row) {
  return window_row + 2;
}
int scol(int window_col) {
  return window_col + 1;
}
constexpr int kListTop = 7, kRows = 12;

std::string trimmed(std::string t) {
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

// Two cards in October 2025, a third in September 2026, ALPHA's value changed twice in November
// 2026 and BRAVO's once; today is in December 2026.
class Worth : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("HOBBYDEX_NOW", "2026-12-20-120000", 1);
    unsetenv("HOBBYDEX_PRINTER");
    s.open_files();
    on_day(local_noon(2025, 10, 15), [] {
      testing_support::add_cards({
          {.rn = 1, .cat = "B", .last = "ALPHA", .cost = 1000, .value = 5000},
          {.rn = 2, .cat = "B", .last = "BRAVO", .value = 0},
      });
    });
    on_day(local_noon(2026, 9, 15), [] {
      testing_support::add_card({.rn = 3, .last = "CHARLIE", .cost = 100, .value = 100});
    });
    on_day(local_noon(2026, 11, 3), [] { change_value(1, 7500); });
    on_day(local_noon(2026, 11, 20), [] {
      change_value(1, 6000);
      change_value(2, 1200);
    });
  }
  void TearDown() override {
    set_store_clock(std::nullopt);
    unsetenv("HOBBYDEX_NOW");
    unsetenv("HOBBYDEX_PRINTER");
  }

  // A list row from the bar's column, as UTF-8.
  std::string row(int r) const { return trimmed(s.text(srow(kListTop + r - 1), scol(3), 73)); }

  Scenario s;
};

TEST_F(Worth, TheWindowAsDrawn) {
  s.run(WORTH);
  struct Text {
    int row, col;
    std::string text;
    uint8_t attr;
  };
  const Text texts[] = {
      {2, 3, "F-1 = HELP", 0x4E},
      {2, 66, "ESC = EXIT", 0x4E},
      {3, 5, "COLLECTION WORTH BY MONTH", 0x0F},
      {3, 63, "NEWEST FIRST", 0x0F},
      {6, 3, "Month     Cards           Cost          Value           Gain Value bar", 0x4F},
      // Newest first; the largest value (73.00) has the whole bar of 12 columns, 51.00 17
      // halves of its 24, 50.00 16. The first row carries the bar.
      {7, 3, "2026-12       3          11.00          73.00          62.00 ████████████", 0x07},
      {8, 3, "2026-11       3          11.00          73.00          62.00 ████████████", 0x70},
      {9, 3, "2026-10       3          11.00          51.00          40.00 ████████▌", 0x70},
      {10, 3, "2026-09       3          11.00          51.00          40.00 ████████▌", 0x70},
      {11, 3, "2026-08       2          10.00          50.00          40.00 ████████", 0x70},
      {18, 3, "2026-01       2          10.00          50.00          40.00 ████████", 0x70},
      {19, 2, std::string(75, ' '), 0x1E},
      {20, 3, "PGUP PGDN = MORE   F5 = PRINT   ESC = EXIT", 0x4E},
  };
  for (const Text& t : texts) {
    SCOPED_TRACE(t.text);
    const int length = static_cast<int>(utf8_to_cp437(t.text).size());
    EXPECT_EQ(s.text(srow(t.row), scol(t.col), length), t.text) << s.dump();
    EXPECT_TRUE(s.attr_is(srow(t.row), scol(t.col), length, t.attr));
  }
  // Fifteen months: PgDn shows the last full page, back to October 2025.
  s.key(kPgDn);
  EXPECT_EQ(row(1), "2026-09       3          11.00          51.00          40.00 ████████▌")
      << s.dump();
  EXPECT_EQ(row(12), "2025-10       2          10.00          50.00          40.00 ████████");
  s.key(kPgUp);
  EXPECT_EQ(row(1).substr(0, 7), "2026-12");
  s.key(kEsc);
  EXPECT_TRUE(s.finished());
}

// F5 prints the months in the report model, the window staying open.
TEST_F(Worth, F5PrintsTheMonths) {
  const std::string printer = (s.dir() / "printer.out").string();
  setenv("HOBBYDEX_PRINTER", printer.c_str(), 1);
  s.run(WORTH);
  s.key(kF5);
  EXPECT_FALSE(s.finished());
  std::FILE* f = std::fopen(printer.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::string printed;
  for (int c; (c = std::fgetc(f)) != EOF;) printed += static_cast<char>(c);
  std::fclose(f);
  EXPECT_NE(printed.find("HOBBYDEX COLLECTION WORTH BY MONTH"), std::string::npos);
  EXPECT_NE(printed.find("    2026-12      3            11.00            73.00             62.00"
                         "\r\n    2026-11"),
            std::string::npos)
      << printed;
  EXPECT_NE(printed.find("    2025-10      2            10.00            50.00             40.00"
                         "\r\n\r"),
            std::string::npos)
      << printed;
}

// A collection whose history holds nothing: the window says so; F5 beeps; Esc leaves.
TEST(WorthEmpty, NoFiguresYet) {
  Scenario s;
  s.open_files();
  s.run(WORTH);
  EXPECT_EQ(trimmed(s.text(srow(19), scol(3), 73)), "No figures yet") << s.dump();
  const int beeps = s.backend().beeps();
  s.key(kF5);
  EXPECT_EQ(s.backend().beeps(), beeps + 1);
  s.key(kEsc);
  EXPECT_TRUE(s.finished());
}

}  // namespace
