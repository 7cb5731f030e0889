/*
 * Opens a window by saving the cells it covers and drawing over them in layers, and closes it by
 * putting those cells back. Constructor and destructor must walk the cells in the same row-by-row
 * order, as saved_ holds no positions. Overlapping windows must close in reverse order of opening,
 * since each saved the screen as it found it.
 */
#include "platform/ui/window.h"

#include "platform/ui/cp437.h"

namespace platform {

std::vector<std::string> picture_rows(const WindowSpec& spec) {
  std::vector<std::string> rows;
  for (int r = 0; r < spec.height; ++r) {
    std::string row =
        r < static_cast<int>(spec.picture.size()) ? utf8_to_cp437(spec.picture[r]) : std::string();
    // Resized after the conversion, when one byte is one cell; a box character takes three bytes
    // in UTF-8.
    row.resize(spec.width, ' ');
    rows.push_back(std::move(row));
  }
  return rows;
}

// The spec is kept by reference and read by the destructor, so it must outlive the window.
Window::Window(const WindowSpec& spec) : spec_(spec) {
  Screen& s = screen();
  saved_.reserve(static_cast<size_t>(spec.height) * spec.width);
  for (int r = 1; r <= spec.height; ++r)
    for (int c = 1; c <= spec.width; ++c) saved_.push_back(s.cell(screen_row(r), screen_col(c)));

  const auto rows = picture_rows(spec);
  for (int r = 1; r <= spec.height; ++r)
    s.write(screen_row(r), screen_col(1), rows[r - 1], spec.colour);
  for (const Paint& p : spec.paints) s.paint(screen_rect(p.area), p.attr);
  for (const Label& l : spec.labels)
    s.write(screen_row(l.row), screen_col(l.col), utf8_to_cp437(l.text), l.attr);

  // Shadows and transparent cells read saved_ because the screen already holds the picture. The
  // bounds checks below keep the index inside saved_, which has only the window's own cells.
  auto under = [&](int r, int c) {
    return saved_[static_cast<size_t>(r - 1) * spec.width + (c - 1)];
  };
  for (const Rect& sh : spec.shadows)
    for (int r = sh.top; r <= sh.bottom; ++r)
      for (int c = sh.left; c <= sh.right; ++c)
        if (r >= 1 && r <= spec.height && c >= 1 && c <= spec.width)
          s.put(screen_row(r), screen_col(c), Cell{under(r, c).ch, kShadowAttr});
  for (const Rect& t : spec.transparent)
    for (int r = t.top; r <= t.bottom; ++r)
      for (int c = t.left; c <= t.right; ++c)
        if (r >= 1 && r <= spec.height && c >= 1 && c <= spec.width)
          s.put(screen_row(r), screen_col(c), under(r, c));
}

Window::~Window() {
  Screen& s = screen();
  size_t i = 0;
  for (int r = 1; r <= spec_.height; ++r)
    for (int c = 1; c <= spec_.width; ++c) s.put(screen_row(r), screen_col(c), saved_[i++]);
}

void Window::write(int row, int col, std::string_view cp437, uint8_t attr) {
  screen().write(screen_row(row), screen_col(col), cp437, attr);
}

}  // namespace platform
