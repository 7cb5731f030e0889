/*
 * Keeps one shared grid of cells that drawing changes in memory, and passes it to the backend when
 * it is to be seen. Single-cell access checks its position, while the rectangle operations clip
 * first and then index the grid directly. The free functions at the end join the shared screen to
 * the backend's keyboard, sound and clock.
 */
#include "platform/ui/screen.h"

#include <algorithm>

namespace platform {
namespace {

bool on_screen(int row, int col) {
  return row >= 1 && row <= kScreenRows && col >= 1 && col <= kScreenCols;
}

// A rectangle wholly off the screen comes out with its edges crossed, such as top 26 and bottom
// 25, so loops over it do nothing.
Rect clip(const Rect& r) {
  return {std::max(r.top, 1), std::max(r.left, 1), std::min(r.bottom, kScreenRows),
          std::min(r.right, kScreenCols)};
}

}  // namespace

void Screen::reset() {
  for (auto& row : grid_) row.fill(Cell{});
  colours_ = 0x07;
  cursor_ = {};
}

Cell Screen::cell(int row, int col) const {
  return on_screen(row, col) ? grid_[row - 1][col - 1] : Cell{};
}

void Screen::put(int row, int col, Cell c) {
  if (on_screen(row, col)) grid_[row - 1][col - 1] = c;
}

// Each character goes through put(), so text that runs past an edge loses only the part outside:
// four characters written at column 79 show two.
void Screen::write(int row, int col, std::string_view text, uint8_t attr) {
  for (size_t i = 0; i < text.size(); ++i)
    put(row, col + static_cast<int>(i), Cell{static_cast<uint8_t>(text[i]), attr});
}

void Screen::fill(const Rect& r0, uint8_t ch, uint8_t attr) {
  const Rect r = clip(r0);
  for (int row = r.top; row <= r.bottom; ++row)
    for (int col = r.left; col <= r.right; ++col) grid_[row - 1][col - 1] = Cell{ch, attr};
}

void Screen::paint(const Rect& r0, uint8_t attr) {
  const Rect r = clip(r0);
  for (int row = r.top; row <= r.bottom; ++row)
    for (int col = r.left; col <= r.right; ++col) grid_[row - 1][col - 1].attr = attr;
}

void Screen::blank(const Rect& r0) {
  const Rect r = clip(r0);
  for (int row = r.top; row <= r.bottom; ++row)
    for (int col = r.left; col <= r.right; ++col) grid_[row - 1][col - 1].ch = ' ';
}

void Screen::scroll(const Rect& r0, int n) {
  const Rect r = clip(r0);
  if (r.top > r.bottom || r.left > r.right || n == 0) return;
  const int h = r.height();
  if (n >= h || -n >= h) {
    blank(r);
    return;
  }
  // Copies characters and attributes together; the rows blanked afterwards keep the attributes
  // they had before the move.
  auto copy_row = [&](int to, int from) {
    for (int col = r.left; col <= r.right; ++col) grid_[to - 1][col - 1] = grid_[from - 1][col - 1];
  };
  if (n > 0) {
    // The copy runs from the top when moving up and from the bottom when moving down, so no row is
    // overwritten before it is read. For rows 5 to 10 and n = 2, rows 7 to 10 move to 5 to 8, and
    // 9 and 10 are blanked.
    for (int row = r.top; row + n <= r.bottom; ++row) copy_row(row, row + n);
    blank({r.bottom - n + 1, r.left, r.bottom, r.right});
  } else {
    const int m = -n;
    for (int row = r.bottom; row - m >= r.top; --row) copy_row(row, row - m);
    blank({r.top, r.left, r.top + m - 1, r.right});
  }
}

void Screen::clear() {
  fill({1, 1, kScreenRows, kScreenCols}, ' ', colours_);
}

// The result has the requested length even past the edge, where cell() supplies default cells.
std::string Screen::text(int row, int col, int length) const {
  std::string out;
  for (int i = 0; i < length; ++i) out += static_cast<char>(cell(row, col + i).ch);
  return out;
}

Screen& screen() {
  static Screen s;
  return s;
}

void refresh() {
  backend().show(screen().grid(), screen().cursor());
}

void show_whole() {
  backend().show_whole(screen().grid(), screen().cursor());
}

namespace {
std::function<void()>& next_key_action() {
  static std::function<void()> action;
  return action;
}
}  // namespace

void after_next_key(std::function<void()> action) {
  next_key_action() = std::move(action);
}

int read_key() {
  refresh();
  const int key = backend().read_key();
  if (std::function<void()> action = std::move(next_key_action())) {
    // The slot is emptied before the action runs, so an action may itself call after_next_key
    // without its new entry being wiped.
    next_key_action() = nullptr;
    action();
  }
  return key;
}
int peek_key() {
  return backend().peek_key();
}
bool wait_for_key(int hundredths) {
  refresh();
  return backend().wait_for_key(hundredths);
}
void beep() {
  backend().beep();
}
int64_t clock_hundredths() {
  return backend().clock();
}
Date today() {
  return backend().today();
}

}  // namespace platform
