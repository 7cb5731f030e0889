// hobbydex: the catalogue of a sports trading card collection.
#include <signal.h>

#include "commands/command_line.h"
#include "data/value_history.h"
#include "platform/terminal/terminal.h"
#include "platform/ui/program_end.h"
#include "shell/shell.h"

namespace {

// The screen program on the collection in the current directory.
int interactive() {
  auto terminal = platform::make_terminal_backend();
  if (!terminal) return commands::kFailure;  // the reason has been printed
  platform::set_backend(terminal.get());

  int exit_code = commands::kSuccess;
  try {
    HOBBYDEX();
  } catch (const platform::ProgramEnd& end) {
    exit_code = end.exit_code;
  }
  platform::restore_terminal();
  return exit_code;
}

}  // namespace

int main(int argc, char** argv) {
  // A write beyond the file-size limit is an ordinary error (told like a full disk), never the
  // end of the program, in the screen program and in every command. Print commands start with
  // the default action again.
  signal(SIGXFSZ, SIG_IGN);
  value_history::follow_clock_hook();
  return commands::run_command_line(argc, argv, interactive);
}
