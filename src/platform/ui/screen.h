// The 25 x 80 screen: an in-memory grid of cells that every procedure draws into.
//
// Rows and columns are 1-based screen positions. Drawing is clipped to the screen, so no
// caller can write outside it. The grid reaches the user only through the installed backend:
// refresh() shows it, and the keyboard functions show it before they wait for a key.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/ui/backend.h"

namespace platform {

struct Rect {
  int top = 1, left = 1, bottom = 1, right = 1;  // inclusive
  int height() const { return bottom - top + 1; }
  int width() const { return right - left + 1; }
};

inline constexpr uint8_t kShadowAttr = 0x08;

class Screen {
 public:
  Screen() { reset(); }
  void reset();

  const Grid& grid() const { return grid_; }
  Cell cell(int row, int col) const;
  void put(int row, int col, Cell cell);

  // Writes code page 437 text; with no attribute, in the current colours.
  void write(int row, int col, std::string_view cp437, uint8_t attr);
  void write(int row, int col, std::string_view cp437) { write(row, col, cp437, colours()); }
  // Fills a rectangle with one character in one attribute.
  void fill(const Rect& r, uint8_t ch, uint8_t attr);
  // Sets the attribute of every cell in a rectangle, keeping the characters.
  void paint(const Rect& r, uint8_t attr);
  // Moves the contents of a rectangle up (n > 0) or down (n < 0) by |n| rows; the rows that
  // come free are blanked, keeping their attributes.
  void scroll(const Rect& r, int n);
  // Blanks a rectangle, keeping its attributes.
  void blank(const Rect& r);
  // Clears the whole screen to blanks in the current colours.
  void clear();

  // Current colours for writes without an attribute; cancelled, they are white on black.
  void set_colours(uint8_t attr) { colours_ = attr; }
  void cancel_colours() { colours_ = 0x07; }
  uint8_t colours() const { return colours_; }

  void place_cursor(int row, int col) { cursor_ = {row, col, true}; }
  void hide_cursor() { cursor_.visible = false; }
  void set_cursor(const CursorState& c) { cursor_ = c; }
  const CursorState& cursor() const { return cursor_; }

  // The code page 437 characters of a stretch of one row (tests and diagnostics).
  std::string text(int row, int col, int length) const;

 private:
  Grid grid_;
  uint8_t colours_ = 0x07;
  CursorState cursor_;
};

Screen& screen();

// Shows the grid on the backend now (for progress text written without waiting for a key).
void refresh();
// Shows the grid and returns once the terminal is large enough for all of it.
void show_whole();

// Keyboard, sound and clock, through the installed backend. read_key shows the screen first.
int read_key();
// Runs `action` once, when read_key next has a key and before it returns it (a box shown until
// the next key takes itself away so, and the key then acts as usual). A later call replaces
// an action not yet run.
void after_next_key(std::function<void()> action);
int peek_key();
bool wait_for_key(int hundredths);
void beep();
int64_t clock_hundredths();
Date today();

}  // namespace platform
