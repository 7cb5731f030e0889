// Windows as data: a picture, colour areas, shadows and labels, opened over the screen.
//
// A WindowSpec describes a window the way its drawing reads: its place and size, its own
// colour, its picture (rows of UTF-8 text, box characters included, converted to code page
// 437), colour areas applied in order, drop-shadow areas (attribute 0x08 over the characters
// that were on the screen underneath), cells that keep the screen underneath unchanged, and
// labels (a text at a place in a colour). All positions inside a spec are 1-based rows and
// columns of the window.
//
// A Window object opens the window: it saves the cells it covers and draws its WindowSpec; its
// destructor restores the saved cells, so a procedure's window closes on every way out.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/screen.h"

namespace platform {

struct Paint {
  Rect area;  // window rows and columns
  uint8_t attr;
};

struct Label {
  int row, col;
  std::string_view text;  // UTF-8
  uint8_t attr;
};

struct WindowSpec {
  int row = 1, col = 1;  // screen position of the window's top-left cell
  int height = 1, width = 1;
  uint8_t colour = 0x07;                  // the window's own colour
  std::vector<std::string_view> picture;  // UTF-8 rows; a short row is padded with blanks
  std::vector<Paint> paints;
  std::vector<Rect> shadows;
  std::vector<Rect> transparent;
  std::vector<Label> labels;
};

class Window {
 public:
  explicit Window(const WindowSpec& spec);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  const WindowSpec& spec() const { return spec_; }
  int screen_row(int row) const { return spec_.row + row - 1; }
  int screen_col(int col) const { return spec_.col + col - 1; }
  Rect screen_rect(const Rect& r) const {
    return {screen_row(r.top), screen_col(r.left), screen_row(r.bottom), screen_col(r.right)};
  }

  // Drawing at window positions, in code page 437.
  void write(int row, int col, std::string_view cp437, uint8_t attr);

 private:
  const WindowSpec& spec_;
  std::vector<Cell> saved_;  // the covered cells, row by row
};

// The description's picture as code page 437 rows, each exactly `width` bytes.
std::vector<std::string> picture_rows(const WindowSpec& spec);

}  // namespace platform
