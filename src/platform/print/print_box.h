// The print failure box: a printout that could not be delivered, told in the program's own
// style (the colours and frame of the stop box), with the choice of what to do.
//
// A framed box of 9 rows by 64 columns at screen row 9, column 9, titled " PRINTER ", shows the
// device on its first text line and the reason on the next two (wrapped at blanks, cut to fit),
// then "Press Enter to try again, Esc to give up". Enter or Ctrl-Enter answer Retry, Esc or
// Ctrl-Esc (Ctrl-Q on a plain terminal) answer GiveUp; every other key beeps. The screen under
// the box is restored when it closes. A notice (print_notice_box) shows the same box with
// "Press Enter to continue" and closes on Enter or Esc.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class PrintBoxAnswer { Retry, GiveUp };

PrintBoxAnswer print_failure_box(std::string_view device, std::string_view reason);
void print_notice_box(std::string_view device, std::string_view text);

// The text lines of the box for a device and a reason (UTF-8): the device cut to the box's
// width, then the reason wrapped over at most two lines.
std::vector<std::string> print_box_lines(std::string_view device, std::string_view reason);

}  // namespace platform
