// The program through the real terminal backend on a pseudo-terminal: the printed card list
// beside the sqlite3 command-line tool writing the same ordered list to a file, and the
// processor time and write() calls of a key in the browsers.
//
// The terminal is a pseudo-terminal of 80 x 25 (TERM=xterm-256color) whose other side is read
// by a thread of the benchmark, as a terminal emulator reads it. The program runs its own
// procedures in this process, on the terminal backend that the program itself uses.
#pragma once

namespace bench {

void declare_terminal_figures();
void register_terminal_benchmarks();

}  // namespace bench
