// The terminal backend: the screen grid shown in the user's terminal through ncursesw, keys
// read as raw bytes and decoded by key_decode.h.
//
// There is at most one terminal open at a time. Opening it takes the terminal over (raw
// input, no echo, the alternate screen, the keyboard protocols that report Ctrl-Esc,
// Ctrl-Enter and Ctrl-PgUp/PgDn where the terminal can); restore_terminal() gives it back as
// it was found. The terminal is restored on every way out: the program's own end, SIGINT,
// SIGTERM and SIGHUP (which end the program with 128 + the signal number at its next wait for
// a key, see backend.h), and the crash signals (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL,
// SIGQUIT), after which the signal takes its course.
//
// Only this module sees <ncurses.h>. It sets LC_CTYPE (never the other locale categories) to a
// UTF-8 locale so that the code page 437 glyphs can be shown; when the system has none, the
// screen is drawn with ASCII stand-ins (+ - | # ...).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/backend.h"

namespace platform {

// Opens the terminal on standard input and output. When that cannot be done (not a terminal,
// unknown terminal type, already open) it prints the reason to standard error and returns
// nullptr.
std::unique_ptr<Backend> make_terminal_backend();
// The same on the given file descriptors, giving the reason in `error` instead of printing it.
std::unique_ptr<Backend> make_terminal_backend(int input_fd, int output_fd, std::string& error);

// Gives the terminal back as it was found: keyboard protocols off, cursor shown, normal
// screen, the terminal modes of before. Idempotent, and harmless when no terminal is open.
// Destroying the backend does the same.
void restore_terminal();

// --- What the backend computes without a terminal (exposed for the tests) ---

// How cells are drawn: the Unicode glyphs of code page 437, or ASCII stand-ins where no UTF-8
// locale exists.
enum class Glyphs { kUnicode, kAscii };

// The printable character a cell shows: never a control character, whatever the byte. Byte
// 0x00 is a blank.
char32_t cell_glyph(uint8_t ch, Glyphs glyphs);

// The ANSI (and curses) colour number of a PC colour 0-7 (PC order black, blue, green, cyan,
// red, magenta, brown, light grey).
int pc_to_ansi(int pc_colour);

// How a PC attribute is drawn on a terminal with `colors` colours (the terminfo count; 0 for
// a terminal without colour). Bright foregrounds (8-15) are colours 8-15 where the terminal
// has 16 colours, else the normal colour in bold.
struct CellStyle {
  int fg = -1;  // curses colour number; -1 without colour
  int bg = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;    // without colour: dark text on a lighter ground
  bool underline = false;  // without colour: black text on a lighter ground
  friend bool operator==(const CellStyle&, const CellStyle&) = default;
};
CellStyle cell_style(uint8_t attr, int colors);

// The line shown instead of the screen while the terminal is smaller than 80 x 25, and the line
// below it that says how to leave: Esc or q before the program's screen was ever shown
// (`started` false), Ctrl-C once it has been.
std::string too_small_message(int cols, int rows);
std::string too_small_way_out(bool started);

// The control sequence that asks a terminal of `cols` x `rows` to grow to at least 80 x 25
// (never to shrink); "" when it is large enough.
std::string grow_request(int cols, int rows);

}  // namespace platform
