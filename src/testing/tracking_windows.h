// What the tests of the FIND and SUMMARY windows (tracking/) share: the cards they run over (which
// the tests of the found cards' printout print), where the windows' cells are on the screen, and
// reading their rows and texts. For the tests only.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/cp437.h"
#include "testing/cards.h"
#include "testing/scenario.h"

namespace testing_support::tracking_windows {

// The windows are at screen row 3, column 2.
inline int srow(int window_row) {
  return window_row + 2;
}
inline int scol(int window_col) {
  return window_col + 1;
}
inline constexpr int kRows = 12;       // rows of the list
inline constexpr int kBarWidth = 73;   // from window column 3
inline constexpr uint8_t kBar = 0x07;  // the bar's colour

inline std::string trimmed(std::string t) {
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

// ALPHA and DELTA are the same card held twice (DELTA's number "01"); CHARLIE's names are
// longer than the columns.
inline const std::vector<testing_support::Card>& window_cards() {
  static const std::vector<testing_support::Card> cards = {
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
       .location = "BOX 2",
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
       .location = "BOX 1",
       .value = 15000},
      {.rn = 3,
       .cat = "B",
       .year = 1985,
       .company = "DONRUSS",
       .number = "44",
       .last = "CHARLIEMACINTOSHSMITH",
       .first = "CALVINCOOLIDGE",
       .team = "CUBS",
       .grade = "EX",
       .bought = 1990,
       .cost = 500,
       .location = "BOX 2",
       .value = 1234567,
       .note = "ROOKIE CARD"},
      {.rn = 4,
       .cat = "B",
       .year = 1987,
       .company = "TOPPS",
       .number = "01",
       .last = "DELTA",
       .first = "DAN",
       .team = "METS",
       .grade = "MT",
       .bought = 1991,
       .cost = 100,
       .location = "SAFE",
       .value = 100},
  };
  return cards;
}

// The texts of the list's rows from window row `top`, `width` wide from window column 3, without
// their trailing blanks; blank rows at the end left out.
inline std::vector<std::string> row_texts(const testing_support::Scenario& s, int top, int width) {
  std::vector<std::string> out;
  for (int r = 0; r < kRows; ++r) out.push_back(trimmed(s.text(srow(top + r), scol(3), width)));
  while (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

// The row of the list the bar is on (1-based); 0 when none is.
inline int bar_row(const testing_support::Scenario& s, int top) {
  for (int r = 0; r < kRows; ++r)
    if (s.attr_is(srow(top + r), scol(3), kBarWidth, kBar)) return r + 1;
  return 0;
}

// A text a window shows at its window row and column, in its colour.
struct WindowText {
  int row, col;
  std::string text;  // UTF-8
  uint8_t attr;
};

// Each text at its place in its colour.
inline void expect_texts(const testing_support::Scenario& s, const std::vector<WindowText>& texts) {
  for (const WindowText& t : texts) {
    SCOPED_TRACE(t.text);
    const int length = static_cast<int>(platform::utf8_to_cp437(t.text).size());
    EXPECT_EQ(s.text(srow(t.row), scol(t.col), length), t.text) << s.dump();
    EXPECT_TRUE(s.attr_is(srow(t.row), scol(t.col), length, t.attr));
  }
}

// Types a query quickly (one search, once the locator's pause has passed).
inline void type_quickly(testing_support::Scenario& s, std::string_view text) {
  for (char c : text) s.backend().push_key(static_cast<uint8_t>(c), 10);
  s.idle();
}

}  // namespace testing_support::tracking_windows
