// hobbydex: the catalogue of a sports trading card collection.
#include "platform/program_end.h"
#include "platform/terminal.h"
#include "shell/command_line.h"
#include "shell/shell.h"

namespace {

// The screen program on the collection in the current directory.
int interactive() {
  auto terminal = platform::make_terminal_backend();
  if (!terminal) return shell::kFailure;  // the reason has been printed
  platform::set_backend(terminal.get());

  int exit_code = shell::kSuccess;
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
  return shell::run_command_line(argc, argv, interactive);
}
