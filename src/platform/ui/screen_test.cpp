/*
 * Exercises the shared screen and the windows drawn on it, comparing single cells, runs of text
 * and whole grid copies. SetUp() resets the screen before each test, because the tests and the
 * windows all work on the object screen() returns. Drawing calls use 1-based rows and columns
 * while a Grid is indexed from 0, so cell (4, 10) is before[3][9].
 */
#include "platform/ui/screen.h"

#include <gtest/gtest.h>

#include "platform/ui/window.h"

namespace platform {
namespace {

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { screen().reset(); }
};

// Static because Window keeps a reference to its spec and reads it again when closing. The picture
// is 5 by 3 in a 6 by 4 window, which leaves the last column and row for shadows and transparent
// cells.
const WindowSpec& boxed() {
  static const WindowSpec spec{
      .row = 3,
      .col = 5,
      .height = 4,
      .width = 6,
      .colour = 0x1F,
      .picture = {"╔═══╗", "║ab ║", "╚═══╝"},
      .paints = {{{1, 1, 3, 5}, 0x74}},
      .shadows = {{2, 6, 4, 6}, {4, 3, 4, 6}},
      .transparent = {{1, 6, 1, 6}, {4, 1, 4, 2}},
      .labels = {{2, 2, "ab", 0x1E}},
  };
  return spec;
}

TEST_F(ScreenTest, WindowDrawsPictureColoursShadowAndRestoresEveryCell) {
  Screen& s = screen();
  // Neighbouring rows differ in letter and colour, so a cell restored from the wrong row shows up:
  // row 4 is 'E' in 0x34.
  for (int r = 1; r <= kScreenRows; ++r)
    s.write(r, 1, std::string(kScreenCols, static_cast<char>('A' + r % 26)), 0x30 + r % 8);
  const Grid before = s.grid();
  {
    Window w(boxed());
    EXPECT_EQ(s.text(3, 5, 5), "\xC9\xCD\xCD\xCD\xBB");
    EXPECT_EQ(s.cell(3, 5).attr, 0x74);
    EXPECT_EQ(s.text(4, 6, 2), "ab");
    EXPECT_EQ(s.cell(4, 6).attr, 0x1E);
    // A shadow keeps the character underneath in dark grey.
    EXPECT_EQ(s.cell(4, 10), (Cell{before[3][9].ch, 0x08}));
    EXPECT_EQ(s.cell(6, 8), (Cell{before[5][7].ch, 0x08}));
    // Transparent cells keep the screen underneath as it was.
    EXPECT_EQ(s.cell(3, 10), before[2][9]);
    EXPECT_EQ(s.cell(6, 5), before[5][4]);
    EXPECT_EQ(s.cell(6, 6), before[5][5]);
    // The picture's short rows are padded in the window's own colour... under the paint.
    EXPECT_EQ(s.cell(4, 8).ch, ' ');
  }
  EXPECT_EQ(s.grid(), before);
}

TEST_F(ScreenTest, NestedWindowsRestoreInReverseOrder) {
  Screen& s = screen();
  const Grid empty = s.grid();
  auto outer = std::make_unique<Window>(boxed());
  const Grid with_outer = s.grid();
  {
    WindowSpec inner_spec = boxed();
    inner_spec.row = 4;
    inner_spec.col = 7;
    Window inner(inner_spec);
    EXPECT_NE(s.grid(), with_outer);
  }
  EXPECT_EQ(s.grid(), with_outer);
  outer.reset();
  EXPECT_EQ(s.grid(), empty);
}

TEST_F(ScreenTest, DrawingIsClippedToTheScreen) {
  Screen& s = screen();
  s.write(25, 78, "XYZW", 0x1F);
  EXPECT_EQ(s.text(25, 78, 3), "XYZ");
  s.fill({20, 70, 40, 120}, '#', 0x20);
  EXPECT_EQ(s.cell(25, 80), (Cell{'#', 0x20}));
  s.write(0, 1, "no", 0x1F);
  // Here a falls on column -1, b on 0 and c on 1: clipping drops characters without shifting the
  // rest.
  s.write(1, -1, "abc", 0x1F);
  EXPECT_EQ(s.text(1, 1, 1), "c");
}

TEST_F(ScreenTest, ScrollMovesRowsAndBlanksTheFreedRowKeepingColours) {
  Screen& s = screen();
  for (int r = 1; r <= 4; ++r) s.write(r, 1, std::string(3, static_cast<char>('0' + r)), 0x70 + r);
  s.scroll({1, 1, 4, 2}, 1);
  EXPECT_EQ(s.text(1, 1, 3), "221");
  EXPECT_EQ(s.text(3, 1, 3), "443");  // column 3 is outside the rectangle
  EXPECT_EQ(s.text(4, 1, 3), "  4");
  EXPECT_EQ(s.cell(4, 1).attr, 0x74);
  // The rows now read "221", "332", "443" and "  4"; moving down by two drops the lower pair and
  // blanks rows 1 and 2.
  s.scroll({1, 1, 4, 3}, -2);
  EXPECT_EQ(s.text(1, 1, 3), "   ");
  EXPECT_EQ(s.text(3, 1, 3), "221");
  EXPECT_EQ(s.text(4, 1, 3), "332");
}

TEST_F(ScreenTest, ClearUsesTheCurrentColours) {
  Screen& s = screen();
  s.write(10, 10, "text", 0x1F);
  s.set_colours(0x70);
  s.clear();
  EXPECT_EQ(s.cell(10, 10), (Cell{' ', 0x70}));
  s.cancel_colours();
  s.write(1, 1, "x");
  EXPECT_EQ(s.cell(1, 1).attr, 0x07);
}

}  // namespace
}  // namespace platform
