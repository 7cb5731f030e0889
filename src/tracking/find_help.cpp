/*
 * Shows the help for FIND's query language and keys as one fixed window. FINDHELP holds the whole
 * window as data (boxes, dividers, texts, prompt position) and hands it to run_help, which does
 * the drawing and key handling. It takes nothing from the query or the list, so its texts must be
 * changed by hand when the language or the keys change.
 */
#include "tracking/find_help.h"

#include "patterns/help.h"

void FINDHELP() {
  // Built on the first call and reused after that. Rows 14 and 20 are dividers, so texts stay off
  // them: 2-13 the language, 15-19 the keys. A text from column 3 has 75 cells before the border
  // at column 78.
  static const HelpSpec help{
      .row = 2,
      .col = 2,
      .height = 23,
      .width = 79,
      .boxes = {{.area = {1, 1, 22, 78},
                 .title = "Find Cards Help",
                 .single_dividers = {14},
                 .double_dividers = {20}}},
      .texts =
          {
              {2, 3, "Type a query after Find: the list follows once you pause typing."},
              {3, 3, "Terms are joined by and; OR between terms binds weaker; ( ) group;"},
              {4, 3, "a - before a term negates it (-dup, -loc:SAFE)."},
              {5, 3, "A word matches the card's text fields (names, team, company, card"},
              {6, 3, "number, location, category and grade codes) and its note."},
              {7, 3, "name last first team cat co no grade loc note: field:text holds it,"},
              {8, 3, "field=text is exactly it, field=\"\" is blank (cat, grade: code or name)."},
              {9, 3, "year bought value cost:  :N  :N-M  :N-  :-M  >N  >=N  <N  <=N  =N"},
              {10, 3, "gain (value - cost), change (value - the value it had at since:YYYY-MM-DD,"},
              {11, 3, "else its first): > >= < <= = (gain>-10); money: 2 decimals, no commas."},
              {12, 3, "dup: held more than once.  Quote a text holding : < > = or a blank:"},
              {13, 3, "loc=\"BOX 2\" (\"\" is one quote).  An empty query finds every card."},
              {15, 3, "Characters, Backspace: the query   ESC: clears it, then leaves"},
              {16, 3, "↑ ↓ PgUp PgDn Ctrl-PgUp Ctrl-PgDn Home End: move the highlight bar"},
              {17, 3, "F6: the order (name, value, gain, year, company, location)"},
              {18, 3, "ENTER, F-10: the card form  DEL: delete it  F5: print  F8: value history"},
              {19, 3, "F4: summary  Ctrl-ESC: leave at once  F3: FIND on the menus and lists"},
          },
      .prompt_row = 21,
      .prompt_col = 23,
  };
  run_help(help);
}
