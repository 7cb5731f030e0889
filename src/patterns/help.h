// The help windows: fixed text in double-line boxes over the caller's screen.
//
// A help window is described by its boxes, its texts and the place of its prompt. From that
// the window is drawn in black on green: each box framed with double lines (╔═╗║╚╝) and its
// dividers (╟─╢ single, ╠═╣ double), a drop shadow one column to the right of and one row
// below each box (attribute 0x08 over the characters underneath), and every other cell of the
// window left as the caller's screen shows it.
//
// run_help runs the form loop over that window with the prompt "Press ESCape to clear help
// message" as its one field:
//   Enter, F10           close the window; REQUEST becomes 0;
//   Esc                  closes it; REQUEST is left as it was;
//   Ctrl-Esc             closes it at once; REQUEST is left as it was;
//   Up                   back to the first field and on to the prompt again;
//   any other key        a beep; the prompt waits again.
// With REQUEST 3 (a card form that is deleting) the loop waits at its invisible delete prompt
// instead, which takes the same keys. Closing restores the screen under the window.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/ui/window.h"

inline constexpr uint8_t kHelpColour = 0x20;         // black on green
inline constexpr uint8_t kHelpPromptWaiting = 0x02;  // green on black, while the prompt waits

// One double-line box; rows and columns are the window's, frame included.
struct HelpBox {
  platform::Rect area;
  std::string_view title;            // UTF-8, set into the top border at the box's column 3
  std::vector<int> single_dividers;  // rows crossed by ╟───╢
  std::vector<int> double_dividers;  // rows crossed by ╠═══╣
};

// A text inside a box (UTF-8, window row and column).
struct HelpText {
  int row, col;
  std::string_view text;
  uint8_t attr = kHelpColour;
};

struct HelpSpec {
  int row = 1, col = 1;  // screen position of the window's top-left cell
  int height = 1, width = 1;
  std::vector<HelpBox> boxes;
  std::vector<platform::Paint> bands;  // colour areas inside the boxes, under the texts
  std::vector<HelpText> texts;
  int prompt_row = 1, prompt_col = 1;
};

void run_help(const HelpSpec& help);
