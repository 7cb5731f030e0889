// How the backend draws a cell and the screen of a terminal that is too small: all computed
// without a terminal, so that the tests can look at it.
#include <algorithm>
#include <string>

#include "platform/terminal/terminal.h"
#include "platform/ui/cp437.h"

namespace platform {

namespace {

// ASCII stand-ins for code page 437, used only where no UTF-8 locale exists.
constexpr char kAsciiLow[] = " oo******oo*****><|!PS_|^v><L-^v";  // 0x00-0x1F
constexpr char kAsciiHigh[] =                                     // 0x80-0xFF
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--%%!<>"
    "###|++++++|+++++"
    "++++-++++++++=++"
    "+++++++++++#####"
    "aBGpSsutFTOd8fen"
    "=+><||/~o..vn2# ";
static_assert(sizeof(kAsciiLow) == 32 + 1 && sizeof(kAsciiHigh) == 128 + 1);

constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// How light each PC colour looks (the luma of the colour graphics adapter's palette), so that a
// terminal without colour can tell light text on a dark ground from dark text on a light one.
constexpr int kLightness[16] = {0,  19,  100, 119, 51,  70,  101, 170,
                                85, 104, 185, 198, 136, 155, 236, 255};

}  // namespace

char32_t cell_glyph(uint8_t ch, Glyphs glyphs) {
  if (ch == 0x00) return U' ';
  if (glyphs == Glyphs::kUnicode) return cp437_to_unicode(ch);
  if (ch < 0x20) return static_cast<unsigned char>(kAsciiLow[ch]);
  if (ch < 0x7F) return ch;
  if (ch == 0x7F) return U'^';  // the house glyph
  return static_cast<unsigned char>(kAsciiHigh[ch - 0x80]);
}

int pc_to_ansi(int pc_colour) {
  return kPcToAnsi[pc_colour & 7];
}

CellStyle cell_style(uint8_t attr, int colors) {
  CellStyle s;
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x07;
  const bool bright = fg >= 8;
  s.blink = (attr & 0x80) != 0;
  if (colors < 8) {
    // Dark text on a lighter ground is reverse video; black text there (entry fields, lists)
    // is underlined too, so that a field stays apart from the coloured panel around it. Light
    // text keeps the terminal's own ground, bold where the colour is bright.
    s.reverse = kLightness[bg] > kLightness[fg];
    s.underline = s.reverse && (fg & 7) == 0;
    s.bold = !s.reverse && bright;
    return s;
  }
  s.bg = pc_to_ansi(bg);
  s.fg = pc_to_ansi(fg) + (bright && colors >= 16 ? 8 : 0);
  s.bold = bright && colors < 16;
  return s;
}

std::string too_small_message(int cols, int rows) {
  return "HOBBYDEX needs a terminal of at least " + std::to_string(kScreenCols) + " x " +
         std::to_string(kScreenRows) + " (now " + std::to_string(cols) + " x " +
         std::to_string(rows) + ")";
}

std::string too_small_way_out(bool started) {
  return started ? "Ctrl-C ends HOBBYDEX." : "Esc or q leaves HOBBYDEX.";
}

std::string grow_request(int cols, int rows) {
  if (cols >= kScreenCols && rows >= kScreenRows) return {};
  return "\033[8;" + std::to_string(std::max(rows, kScreenRows)) + ";" +
         std::to_string(std::max(cols, kScreenCols)) + "t";
}

}  // namespace platform
