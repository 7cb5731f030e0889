// Checking a help window the way the user sees it: over a patterned caller's screen, every
// cell of its boxes, shadows and show-through, and its answer to each key. Shared by the help
// window tests of the lookup, card, FIND and summary screens; each test program includes it once.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "data/globals.h"
#include "platform/ui/keys.h"
#include "platform/ui/screen.h"
#include "testing/scenario.h"

namespace {

// ---- How a help window is seen: the caller's screen, the window's boxes, the keys ----

// The caller's screen under the help window: a letter and a colour that change from cell to
// cell, neither of them one that a help window draws.
platform::Cell under(int row, int col) {
  return {static_cast<uint8_t>('a' + (row * 7 + col) % 26),
          static_cast<uint8_t>(0x40 + (row + col) % 16)};
}

platform::Grid callers_screen() {
  platform::Grid g;
  for (int r = 1; r <= platform::kScreenRows; ++r)
    for (int c = 1; c <= platform::kScreenCols; ++c) g[r - 1][c - 1] = under(r, c);
  return g;
}

struct Box {
  platform::Rect area;
  std::vector<int> single_dividers, double_dividers;
};

struct Text {
  int row, col;
  std::string text;  // UTF-8
  uint8_t attr = 0x20;
};

// One help window as the user sees it; rows and columns are the window's.
struct HelpWindow {
  std::string name;
  void (*procedure)();
  int top, left, height, width;  // screen place and size
  std::vector<Box> boxes;
  std::vector<platform::Rect> shadows;
  std::vector<platform::Rect> bands;  // bright white on black
  std::vector<Text> texts;            // a sample of the texts (and the title)
  int prompt_row, prompt_col;
};
// Test names and failure messages show a window by its name.
void PrintTo(const HelpWindow& w, std::ostream* os) {
  *os << w.name;
}

constexpr char kPrompt[] = "Press ESCape to clear help message";
constexpr int kPromptLength = sizeof kPrompt - 1;

bool covers(const platform::Rect& r, int row, int col) {
  return row >= r.top && row <= r.bottom && col >= r.left && col <= r.right;
}

int cells_of(const std::string& utf8) {
  int n = 0;
  for (unsigned char ch : utf8) n += (ch & 0xC0) != 0x80;
  return n;
}

// The frame character a box shows at a window cell; empty inside a box or outside every box.
std::string frame_at(const HelpWindow& w, int r, int c) {
  auto crosses = [r](const std::vector<int>& rows) {
    return std::find(rows.begin(), rows.end(), r) != rows.end();
  };
  for (const Box& b : w.boxes) {
    const platform::Rect& a = b.area;
    if (!covers(a, r, c)) continue;
    std::array<const char*, 3> line = {"║", "", "║"};  // left end, middle, right end
    if (r == a.top)
      line = {"╔", "═", "╗"};
    else if (r == a.bottom)
      line = {"╚", "═", "╝"};
    else if (crosses(b.single_dividers))
      line = {"╟", "─", "╢"};
    else if (crosses(b.double_dividers))
      line = {"╠", "═", "╣"};
    return line[c == a.left ? 0 : c == a.right ? 2 : 1];
  }
  return "";
}

struct Call {
  std::atomic<bool> returned{false};
  std::atomic<int> request{-1};
};

// Calls the help window the way a screen does, over the caller's screen and with REQUEST set;
// afterwards the caller waits for its next key, so the restored screen is what is shown.
void call_help(testing_support::Scenario& s, const HelpWindow& w, int request, Call& call) {
  for (int r = 1; r <= platform::kScreenRows; ++r)
    for (int c = 1; c <= platform::kScreenCols; ++c) platform::screen().put(r, c, under(r, c));
  s.run([&w, request, &call] {
    REQUEST = static_cast<int16_t>(request);
    w.procedure();
    call.request = REQUEST;
    call.returned = true;
    platform::read_key();
  });
}

// Every cell of the screen as the open window must show it: the frames, the window's colours,
// the shadows over the caller's characters, the caller's screen everywhere else.
std::string window_faults(const testing_support::Scenario& s, const HelpWindow& w,
                          uint8_t prompt_attr) {
  std::string faults;
  int count = 0;
  auto fault = [&](int row, int col, const std::string& what) {
    if (++count <= 12)
      faults += "screen " + std::to_string(row) + "," + std::to_string(col) + ": " + what + "\n";
  };
  for (int row = 1; row <= platform::kScreenRows; ++row) {
    for (int col = 1; col <= platform::kScreenCols; ++col) {
      const int r = row - w.top + 1, c = col - w.left + 1;
      const platform::Cell got = s.cell(row, col);
      const bool in_window = r >= 1 && r <= w.height && c >= 1 && c <= w.width;
      bool in_box = false, in_shadow = false;
      for (const Box& b : w.boxes) in_box = in_box || (in_window && covers(b.area, r, c));
      for (const platform::Rect& sh : w.shadows)
        in_shadow = in_shadow || (in_window && covers(sh, r, c));
      if (in_shadow) {
        if (got.ch != under(row, col).ch || got.attr != platform::kShadowAttr)
          fault(row, col, "not a shadow");
        continue;
      }
      if (!in_box) {
        if (!(got == under(row, col))) fault(row, col, "the caller's screen does not show");
        continue;
      }
      bool titled = false;
      for (const Text& t : w.texts)
        titled = titled || (t.row == r && c >= t.col && c < t.col + cells_of(t.text));
      const std::string glyph = frame_at(w, r, c);
      if (!glyph.empty()) {
        if (!titled && s.text(row, col, 1) != glyph)
          fault(row, col, "frame broken: " + s.text(row, col, 1));
        if (got.attr != 0x20) fault(row, col, "frame colour");
        continue;
      }
      uint8_t attr = 0x20;
      for (const platform::Rect& band : w.bands)
        if (covers(band, r, c)) attr = 0x0F;
      if (r == w.prompt_row && c >= w.prompt_col && c < w.prompt_col + kPromptLength)
        attr = prompt_attr;
      if (got.attr != attr) fault(row, col, "colour " + std::to_string(got.attr));
      // Texts keep a blank column inside either side of their box.
      const bool margin = frame_at(w, r, c - 1) == "║" || frame_at(w, r, c + 1) == "║";
      if (margin && got.ch != ' ') fault(row, col, "text touches the frame");
    }
  }
  for (const Text& t : w.texts) {
    const int row = w.top + t.row - 1, col = w.left + t.col - 1, n = cells_of(t.text);
    if (s.text(row, col, n) != t.text) fault(row, col, "text \"" + s.text(row, col, n) + "\"");
    if (!s.attr_is(row, col, n, t.attr)) fault(row, col, "text colour");
  }
  const int row = w.top + w.prompt_row - 1, col = w.left + w.prompt_col - 1;
  if (s.text(row, col, kPromptLength) != kPrompt) fault(row, col, "no prompt");
  if (count > 12) faults += "... " + std::to_string(count) + " faults in all\n";
  return faults;
}

// A key sequence typed into an open help window, and what the user then sees.
struct KeyCase {
  std::string name;
  int request;  // what the calling screen left in REQUEST
  std::vector<int> keys;
  bool closes;
  int request_after;  // when it closes
  int beeps;
};
void PrintTo(const KeyCase& k, std::ostream* os) {
  *os << k.name;
}

const std::vector<KeyCase> kKeyCases = {
    {"EnterCloses", 2, {platform::kEnter}, true, 0, 0},
    {"F10Closes", 2, {platform::kF10}, true, 0, 0},
    {"EscClosesLeavingRequest", 2, {platform::kEsc}, true, 2, 0},
    {"CtrlEscClosesLeavingRequest", 2, {platform::kCtrlEsc}, true, 2, 0},
    {"EnterFromSelectModeCloses", 4, {platform::kEnter}, true, 0, 0},
    {"EscFromSelectModeLeavesRequest", 4, {platform::kEsc}, true, 4, 0},
    {"LetterBeepsAndStays", 2, {'x'}, false, 0, 1},
    {"DownBeepsAndStays", 2, {platform::kDown}, false, 0, 1},
    {"UpKeepsWaiting", 0, {platform::kUp}, false, 0, 0},
    {"UpThenEnterCloses", 0, {platform::kUp, platform::kEnter}, true, 0, 0},
    {"LettersThenF10Close", 1, {'a', 'b', platform::kF10}, true, 0, 2},
    {"DeleteWaitsAtTheInvisiblePrompt", 3, {}, false, 0, 0},
    {"DeleteEnterCloses", 3, {platform::kEnter}, true, 0, 0},
    {"DeleteF10Closes", 3, {platform::kF10}, true, 0, 0},
    {"DeleteEscClosesLeavingRequest", 3, {platform::kEsc}, true, 3, 0},
    {"DeleteCtrlEscClosesLeavingRequest", 3, {platform::kCtrlEsc}, true, 3, 0},
    {"DeleteLetterBeepsAndStays", 3, {'x'}, false, 0, 1},
    {"DeleteUpKeepsWaiting", 3, {platform::kUp}, false, 0, 0},
    {"DeleteLetterThenEnterCloses", 3, {'x', platform::kEnter}, true, 0, 1},
};

void check_keys(const HelpWindow& w, const KeyCase& k) {
  Call call;
  testing_support::Scenario s;
  call_help(s, w, k.request, call);
  for (int key : k.keys) s.key(key);
  EXPECT_EQ(s.backend().beeps(), k.beeps);
  ASSERT_EQ(call.returned.load(), k.closes) << s.dump();
  if (k.closes) {
    EXPECT_EQ(call.request.load(), k.request_after);
    EXPECT_TRUE(s.backend().shown() == callers_screen()) << "not restored:\n" << s.dump();
  } else {
    // Still open: at the visible prompt it is highlighted; at the delete prompt it is not.
    const uint8_t prompt_attr = k.request == 3 ? 0x20 : 0x02;
    EXPECT_EQ(window_faults(s, w, prompt_attr), "") << s.dump();
  }
}

// The window opens over the caller's screen, shows every cell as it should, and Enter closes
// it with the caller's screen restored.
void check_opens_and_restores(const HelpWindow& w) {
  Call call;
  testing_support::Scenario s;
  call_help(s, w, 2, call);
  ASSERT_FALSE(call.returned.load());
  EXPECT_EQ(window_faults(s, w, 0x02), "") << s.dump();
  s.key(platform::kEnter);
  ASSERT_TRUE(call.returned.load());
  EXPECT_TRUE(s.backend().shown() == callers_screen()) << s.dump();
}

}  // namespace

// The two test suites of a table of help windows: SUITE, each window opened and closed, and
// SUITE##Keys, each window's answer to each of kKeyCases. Test names are the windows' names
// (and the key cases').
#define HELP_WINDOW_TESTS(SUITE, WINDOWS)                                                  \
  class SUITE : public ::testing::TestWithParam<HelpWindow> {};                            \
  TEST_P(SUITE, OpensOverTheCallersScreenAndRestoresIt) {                                  \
    check_opens_and_restores(GetParam());                                                  \
  }                                                                                        \
  INSTANTIATE_TEST_SUITE_P(Windows, SUITE, ::testing::ValuesIn(WINDOWS),                   \
                           [](const auto& info) { return info.param.name; });              \
  class SUITE##Keys : public ::testing::TestWithParam<std::tuple<HelpWindow, KeyCase>> {}; \
  TEST_P(SUITE##Keys, AnswersTheKey) {                                                     \
    check_keys(std::get<0>(GetParam()), std::get<1>(GetParam()));                          \
  }                                                                                        \
  INSTANTIATE_TEST_SUITE_P(                                                                \
      Windows, SUITE##Keys,                                                                \
      ::testing::Combine(::testing::ValuesIn(WINDOWS), ::testing::ValuesIn(kKeyCases)),    \
      [](const auto& info) {                                                               \
        return std::get<0>(info.param).name + "_" + std::get<1>(info.param).name;          \
      })
