/*
 * Draws one fixed page of help text over the collection summary. A single constant holds the frame
 * and its texts, each placed by row and column, and is handed to the help pattern to show. The
 * summary's browse specification takes the function as its help action, so it has no arguments and
 * the page reads the same whatever the grouping, order or query.
 */
#include "tracking/summary_help.h"

#include "patterns/help.h"

void SUMMARYHELP() {
  // Built on the first call and kept for later ones. The texts skip rows 8 and 20, the numbers
  // given to the dividers, so added lines must skip them too. Nothing ties the wording to the key
  // table in summary_window.cpp: a key changed there needs its line changed here, and the window's
  // test searches for several of these phrases.
  static const HelpSpec help{
      .row = 2,
      .col = 2,
      .height = 23,
      .width = 79,
      .boxes = {{.area = {1, 1, 22, 78},
                 .title = "Collection Summary Help",
                 .single_dividers = {8},
                 .double_dividers = {20}}},
      .texts =
          {
              {2, 3, "The cards of the collection, a card list or FIND's query in groups, each"},
              {3, 3, "with its cards, value, gain (value less cost) and share of the value, the"},
              {4, 3, "total below them; the printout shows their cost as well."},
              {5, 3, "Groups: team, year, category, company, grade, location ((blank): none),"},
              {6, 3, "player (LAST, FIRST), year bought ((none): 0), set (YEAR COMPANY CAT)."},
              {7, 3, "An empty collection shows only the total, of zeros."},
              {9, 3, "TAB, Shift-TAB: the next, the previous grouping"},
              {10, 3, "F6: the order (name; cards, value, gain: high to low)"},
              {11, 3, "↑ ↓ PgUp PgDn Ctrl-PgUp Ctrl-PgDn Home End: move the highlight bar"},
              {12, 3, "ENTER, F-10: FIND CARDS opens on the group's cards; from FIND, FIND's"},
              {13, 3, "query is joined with the group's term, (query) term, and FIND shows it"},
              {14, 3, "F5: print the summary   ESC: leave   Ctrl-ESC: leave at once"},
              {15, 3, "F7: each group's change of value since a day, in place of the gain"},
              {16, 3, "F4 opens the summary on the main and card files menus, in the card lists"},
              {17, 3, "(the whole collection, or a filtered list's cards) and in FIND (the cards"},
              {18, 3, "found). In a FIND opened from a summary F4 beeps."},
          },
      .prompt_row = 21,
      .prompt_col = 23,
  };
  run_help(help);
}
