/*
 * Describes REVALUE's help window as one constant spec of frame, dividers, texts and prompt
 * position, and hands it to the shared help runner; the browse list in revalue_window.cpp receives
 * the function as its help callback.
 */
#include "tracking/revalue_help.h"

#include "patterns/help.h"

void REVALUEHELP() {
  // Built on the first call and reused afterwards. Texts skip rows 7 and 15, where the dividers
  // run, and a line starting in column 3 must end by column 73, since the frame's right edge is
  // column 74.
  static const HelpSpec help{
      .row = 4,
      .col = 4,
      .height = 18,
      .width = 75,
      .boxes = {{.area = {1, 1, 17, 74},
                 .title = "Revalue Cards Help",
                 .single_dividers = {7},
                 .double_dividers = {15}}},
      .texts =
          {
              {2, 3, "Every card in the order of the company catalog (company, year, sport's"},
              {3, 3, "category, card number) with its recorded value.  Type the new value of"},
              {4, 3, "the highlighted card and press ENTER: it is stored at once and the bar"},
              {5, 3, "goes to the next card, so that a price guide is worked through card by"},
              {6, 3, "card.  Each change is kept in the card's history (F8 on a card)."},
              {8, 3, "0-9 .  Backspace: type the new value (at most 99,999.99)"},
              {9, 3, "ENTER: store it and go to the next card (nothing typed: next card)"},
              {10, 3, "Letters: find a company (the bar goes there once you pause typing)"},
              {11, 3, "↑ ↓ PgUp PgDn Home End: move the bar; a value not stored is dropped"},
              {12, 3, "ESC: drops a value not stored; with none, leaves the list"},
              {13, 3, "F8: the card's value history   Ctrl-ESC: leave at once"},
              {14, 3, "F9 opens REVALUE on the main menu and the card files menu."},
          },
      .prompt_row = 16,
      .prompt_col = 21,
  };
  run_help(help);
}
