/*
 * Checks how a screen cell, a character byte with an attribute byte, becomes something a terminal
 * can show, and that a pipe is refused as a terminal. The style tests run cell_style() over two
 * tables: one gives the exact style for an attribute and a number of colours, the other gives
 * pairs that must differ on a monochrome terminal. The glyph tests put all 256 bytes through
 * cell_glyph() in its Unicode and ASCII forms, then compare chosen bytes exactly. Apart from the
 * pipe test, nothing here opens a device.
 */
#include "platform/terminal/terminal.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace platform {
namespace {

// The values of `expected` are foreground, background, bold, blink, reverse and underline; the
// rows with colour leave underline at its default. In `attr` the low four bits are the foreground,
// the next three the background and the top bit is blink. Red and blue trade places on the way to
// curses: 0x4E has background 4, which becomes 1, and foreground 14, which becomes 11 with 16
// colours, or 3 and bold with 8.
struct StyleCase {
  const char* what;
  uint8_t attr;
  int colors;
  CellStyle expected;
};

// curses colour numbers: 0 black, 1 red, 2 green, 3 yellow/brown, 4 blue, 5 magenta, 6 cyan,
// 7 white/grey; 8-15 their bright forms.
const StyleCase kStyleCases[] = {
    {"light grey on black", 0x07, 8, {7, 0, false, false, false}},
    {"bright white on blue, 8 colours", 0x1F, 8, {7, 4, true, false, false}},
    {"bright white on blue, 256 colours", 0x1F, 256, {15, 4, false, false, false}},
    {"yellow on red, 16 colours", 0x4E, 16, {11, 1, false, false, false}},
    {"yellow on red, 8 colours", 0x4E, 8, {3, 1, true, false, false}},
    {"brown on cyan", 0x36, 8, {3, 6, false, false, false}},
    {"magenta on green", 0x25, 8, {5, 2, false, false, false}},
    {"light red on black", 0x0C, 16, {9, 0, false, false, false}},
    {"black on light grey", 0x70, 8, {0, 7, false, false, false}},
    {"blinking yellow on blue, 16 colours", 0x9E, 16, {11, 4, false, true, false}},
    {"blinking yellow on blue, 8 colours", 0x9E, 8, {3, 4, true, true, false}},
    {"no colour: grey on black is plain", 0x07, 0, {-1, -1, false, false, false, false}},
    {"no colour: bright is bold", 0x0F, 0, {-1, -1, true, false, false, false}},
    {"no colour: black on white is reverse, underlined",
     0x70,
     0,
     {-1, -1, false, false, true, true}},
    {"no colour: blue on white is reverse", 0x71, 0, {-1, -1, false, false, true, false}},
    {"no colour: white on blue is plain", 0x17, 0, {-1, -1, false, false, false, false}},
    {"no colour: bright white on blue is bold", 0x1F, 0, {-1, -1, true, false, false, false}},
    {"no colour: yellow on red is bold", 0x4E, 0, {-1, -1, true, false, false, false}},
    {"no colour: black on green is reverse, underlined",
     0x20,
     0,
     {-1, -1, false, false, true, true}},
    {"no colour: blink", 0x87, 0, {-1, -1, false, true, false, false}},
};

// Colours that stand side by side on the screens, and must look apart without colour too.
struct Neighbours {
  const char* what;
  uint8_t a, b;
};
// Without colour only bold, reverse, underline and blink can tell a pair apart. By the table
// above, 0x17 is plain, 0x1F bold, 0x71 reverse, and 0x70 reverse with underline, so black and
// blue text on white still differ.
const Neighbours kNeighbours[] = {
    {"main menu: highlighted item and the other items", 0x17, 0x71},
    {"main menu: highlighted item and the panel", 0x17, 0x1F},
    {"menu item and the panel", 0x71, 0x1F},
    {"card form: empty entry field and the panel", 0x70, 0x71},
    {"card form: field with the cursor and the panel", 0x07, 0x71},
    {"card form: field with the cursor and another field", 0x07, 0x70},
    {"card form: panel and its top edge", 0x71, 0x17},
    {"lookup form: prompt and the background", 0x71, 0x1F},
    {"list: highlight bar and the other rows", 0x07, 0x70},
    {"lists: the list and its frame", 0x70, 0x4E},
    {"help window and the screen below", 0x20, 0x07},
};

TEST(Terminal, MonochromeKeepsNeighboursApart) {
  for (const Neighbours& n : kNeighbours) {
    // Both 0 and 2 colours count as monochrome here, so a change to the styles must keep each pair
    // distinct for both.
    for (int colors : {0, 2}) {
      EXPECT_NE(cell_style(n.a, colors), cell_style(n.b, colors)) << n.what;
    }
  }
}

TEST(Terminal, CellStyles) {
  for (const StyleCase& c : kStyleCases) {
    const CellStyle s = cell_style(c.attr, c.colors);
    EXPECT_EQ(s, c.expected) << c.what << ": fg " << s.fg << " bg " << s.bg << " bold " << s.bold
                             << " blink " << s.blink << " reverse " << s.reverse << " underline "
                             << s.underline;
  }
}

// Covers DEL and the range 0x80 to 0x9F besides the codes below the space, since a terminal may
// act on those too: 0x9B, for one, can start a control sequence.
bool is_control(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

TEST(Terminal, EveryByteIsDrawnAsAPrintableGlyph) {
  // The counter is an int because a uint8_t would wrap from 255 to 0 and never end the loop.
  for (int b = 0; b < 256; ++b) {
    const char32_t unicode = cell_glyph(static_cast<uint8_t>(b), Glyphs::kUnicode);
    const char32_t ascii = cell_glyph(static_cast<uint8_t>(b), Glyphs::kAscii);
    EXPECT_FALSE(is_control(unicode)) << "byte " << b;
    EXPECT_TRUE(ascii >= 0x20 && ascii < 0x7F) << "byte " << b;
  }
}

// The bytes follow code page 437, in which the codes below 0x20 have pictures of their own. The
// ASCII form keeps the nearest shape: lines, corners and shades become - | + #, and the accented e
// at 0x82 loses its accent.
TEST(Terminal, Glyphs) {
  EXPECT_EQ(cell_glyph(0x00, Glyphs::kUnicode), U' ');
  EXPECT_EQ(cell_glyph(0x01, Glyphs::kUnicode), U'\u263A');
  EXPECT_EQ(cell_glyph(0x0A, Glyphs::kUnicode), U'\u25D9');  // a line feed is drawn, not sent
  EXPECT_EQ(cell_glyph(0x1B, Glyphs::kUnicode), U'\u2190');  // so is an ESC
  EXPECT_EQ(cell_glyph(0xC9, Glyphs::kUnicode), U'\u2554');
  EXPECT_EQ(cell_glyph('A', Glyphs::kAscii), U'A');
  EXPECT_EQ(cell_glyph(0xC4, Glyphs::kAscii), U'-');  // single horizontal line
  EXPECT_EQ(cell_glyph(0xBA, Glyphs::kAscii), U'|');  // double vertical line
  EXPECT_EQ(cell_glyph(0xC9, Glyphs::kAscii), U'+');  // double top-left corner
  EXPECT_EQ(cell_glyph(0xB1, Glyphs::kAscii), U'#');  // shade
  EXPECT_EQ(cell_glyph(0x82, Glyphs::kAscii), U'e');
}

TEST(Terminal, RefusesWhatIsNotATerminal) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::string error;
  EXPECT_EQ(make_terminal_backend(fds[0], fds[1], error), nullptr);
  EXPECT_NE(error.find("terminal"), std::string::npos) << error;
  close(fds[0]);
  close(fds[1]);
  restore_terminal();  // nothing open: harmless
}

}  // namespace
}  // namespace platform
