// The program-stop box: a message the user must answer before anything else happens.
//
// A framed box of 7 rows by 50 columns at screen row 10, column 16 shows the message between
// single quotes, cut to 46 characters including the quotes, and below it "Press Esc to quit
// program, Enter to continue". Esc or Ctrl-Esc (Ctrl-Q on a plain terminal) end the program
// with exit code 1; Enter or Ctrl-Enter close the box, restore the screen under it and return.
// Every other key beeps.
#pragma once

#include <string>
#include <string_view>

namespace platform {

inline constexpr int kStopExitCode = 1;

// The text the box shows for a message: quoted and cut to 46 characters.
std::string stop_box_text(std::string_view message);

void stop_box(std::string_view message);

}  // namespace platform
