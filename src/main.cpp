// hobbydex: the catalogue of a sports trading card collection, kept in the current directory.
#include <signal.h>

#include <cstdio>

#include "platform/program_end.h"
#include "platform/terminal.h"
#include "shell/shell.h"

int main(int argc, char** argv) {
  if (argc > 1) {
    std::fprintf(stderr,
                 "usage: %s\n"
                 "Start HOBBYDEX without arguments in the directory that holds the collection.\n",
                 argv[0]);
    return 2;
  }
  // A write beyond the file-size limit is an ordinary error (told like a full disk), never the
  // end of the program. Print commands start with the default action again.
  signal(SIGXFSZ, SIG_IGN);
  auto terminal = platform::make_terminal_backend();
  if (!terminal) return 1;  // the reason has been printed
  platform::set_backend(terminal.get());

  int exit_code = 0;
  try {
    HOBBYDEX();
  } catch (const platform::ProgramEnd& end) {
    exit_code = end.exit_code;
  }
  platform::restore_terminal();
  return exit_code;
}
