/*
 * Describes the help window as constant data, built on the first call and reused after, and hands
 * it to run_help.
 */
#include "tracking/worth_help.h"

#include "patterns/help.h"

void WORTHHELP() {
  // The dividers at rows 6 and 10 part the explanation (2-5), the keys (7-9) and the prompt (11),
  // so an added line means moving those below it and enlarging the box and height.
  static const HelpSpec help{
      .row = 6,
      .col = 6,
      .height = 13,
      .width = 71,
      .boxes = {{.area = {1, 1, 12, 70},
                 .title = "Collection Worth Help",
                 .single_dividers = {6},
                 .double_dividers = {10}}},
      .texts =
          {
              {2, 3, "Each row is a month, the newest first: the number of cards, their"},
              {3, 3, "cost, their value and the gain (value less cost) at its end."},
              {4, 3, "A month without a change shows the figures of the one before."},
              {5, 3, "The bar is the value: the largest value has the longest bar."},
              {7, 3, "↑ ↓ PgUp PgDn Ctrl-PgUp Ctrl-PgDn Home End: move the bar"},
              {8, 3, "F5: print the months   ESC: leave   Ctrl-ESC: leave at once"},
              {9, 3, "F8 opens it on the main menu and the card files menu."},
          },
      .prompt_row = 11,
      .prompt_col = 19,
  };
  run_help(help);
}
