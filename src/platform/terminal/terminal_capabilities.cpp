/*
 * Asks terminfo what the terminal can do and picks the locale that decides between Unicode and
 * ASCII glyphs. capability() reads whichever terminfo entry is current, so setupterm() or
 * newterm() must have succeeded before it is called.
 */
#include "platform/terminal/terminal_capabilities.h"

#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS 1
#include <langinfo.h>
#include <ncurses.h>
#include <strings.h>
#include <term.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

namespace platform::terminal {

namespace {

bool codeset_is_utf8() {
  const char* cs = nl_langinfo(CODESET);
  return cs != nullptr && (strcasecmp(cs, "UTF-8") == 0 || strcasecmp(cs, "utf8") == 0);
}

std::string term_name() {
  const char* term = std::getenv("TERM");
  return term ? term : "";
}

}  // namespace

std::string capability(const char* name) {
  const char* s = tigetstr(name);
  // tigetstr() gives -1 for a name that is no string capability, null for one the terminal lacks.
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
  std::string out;
  for (const char* p = s; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end != nullptr) {
        // The loop's ++p then steps past the '>': "ab$<5>c" becomes "abc". An unclosed "$<" is
        // kept as text.
        p = end;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

std::string unknown_terminal_type() {
  return "unknown terminal type \"" + term_name() +
         "\" (set TERM to a terminal type this system knows)";
}

bool usable_terminal_type(int output_fd, std::string& error) {
  int status = 0;
  // With a status pointer setupterm() returns an error; with null it would print a message and
  // exit.
  if (setupterm(nullptr, output_fd, &status) != OK) {
    error = unknown_terminal_type();
    return false;
  }
  const bool addressable = !capability("cup").empty() && tigetflag("hc") <= 0;
  // Only after the queries above, which read this entry.
  del_curterm(cur_term);
  if (!addressable) {
    error = "the terminal type \"" + term_name() +
            "\" cannot move the cursor (no cursor addressing); HOBBYDEX needs a terminal that can";
  }
  return addressable;
}

Glyphs choose_character_type() {
  // The codeset is checked too, since setlocale() also succeeds for "C".
  if (std::setlocale(LC_CTYPE, "") != nullptr && codeset_is_utf8()) return Glyphs::kUnicode;
  for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8", "en_US.utf8"}) {
    if (std::setlocale(LC_CTYPE, name) != nullptr && codeset_is_utf8()) return Glyphs::kUnicode;
  }
  std::setlocale(LC_CTYPE, "");
  return Glyphs::kAscii;
}

bool linux_console() {
  const char* term = std::getenv("TERM");
  return term != nullptr && std::strncmp(term, "linux", 5) == 0;
}

}  // namespace platform::terminal
