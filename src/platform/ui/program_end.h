// Ending the program from anywhere: the stop box's Esc, a termination signal.
//
// end_program() throws ProgramEnd, which unwinds every open window and statement and is caught
// only at the top of the program (main, or the scenario harness), which then restores the
// terminal and exits with the code. Nothing else throws or catches it.
#pragma once

namespace platform {

struct ProgramEnd {
  int exit_code;
};

[[noreturn]] inline void end_program(int exit_code) {
  throw ProgramEnd{exit_code};
}

}  // namespace platform
