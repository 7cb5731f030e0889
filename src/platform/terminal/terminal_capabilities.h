// What the terminal can do and the locale it is drawn in: its terminfo strings, whether its type
// can show the screen at all, the character type (UTF-8 where the system has one), and the
// keyboard protocols asked of it.
#pragma once

#include <string>
#include <string_view>

#include "platform/terminal/terminal.h"

namespace platform::terminal {

// Keyboard protocols: xterm's modifyOtherKeys level 1 and the kitty protocol's
// "disambiguate" level, under which Ctrl-Esc, Ctrl-Enter and Ctrl-PgUp/PgDn are reported.
constexpr std::string_view kKeyboardProtocolsOn = "\033[>4;1m\033[>1u";
constexpr std::string_view kKeyboardProtocolsOff = "\033[<u\033[>4;0m";

// A terminfo string of the current terminal without its padding ($<5>), or "" when the terminal
// has none.
std::string capability(const char* name);

// Whether the terminal type can show the screen, asked before anything is sent to it; the reason
// in `error` when not.
bool usable_terminal_type(int output_fd, std::string& error);

// The error told when curses does not know the terminal type.
std::string unknown_terminal_type();

// Takes the character type from the environment; when that is not UTF-8 (LANG unset, "C"),
// a UTF-8 one of the system's. Only LC_CTYPE changes: number formatting and collation stay
// those of the "C" locale the program runs in.
Glyphs choose_character_type();

// Whether TERM names the Linux console, whose parser prints the sequences it does not know (so
// that no keyboard protocol is asked of it), and whose size is the video mode's.
bool linux_console();

}  // namespace platform::terminal
