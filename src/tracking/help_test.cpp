// The help windows of FIND and of the summary, run headless over a patterned caller's screen: its
// boxes, texts, shadow and show-through, and its answer to each key.
#include "testing/help_check.h"
#include "tracking/find_help.h"
#include "tracking/revalue_help.h"
#include "tracking/summary_help.h"
#include "tracking/worth_help.h"

namespace {

using namespace platform;

// Each entry gives a window's name, its function, its screen row and column, height and width, the
// box with its single and double dividers, the shadow strips, texts, and last the prompt's row and
// column. Positions after the size count from 1 inside the window. The box is one row and one
// column smaller than the window, which leaves room for the shadow: REVALUEHELP is 18 by 75, so
// its box ends at 17, 74 and its shadow fills column 75 from row 2 and row 18 from column 3. The
// prompt goes right below the double divider, here row 16 under 15.
const std::vector<HelpWindow> kWindows = {
    {"FINDHELP",
     FINDHELP,
     2,
     2,
     23,
     79,
     {{{1, 1, 22, 78}, {14}, {20}}},
     {{2, 79, 22, 79}, {23, 3, 23, 79}},
     {},
     {{1, 3, "Find Cards Help"},
      {3, 3, "Terms are joined by and; OR between terms binds weaker; ( ) group;"},
      {7, 3, "name last first team cat co no grade loc note: field:text holds it,"},
      {9, 3, "year bought value cost:  :N  :N-M  :N-  :-M  >N  >=N  <N  <=N  =N"},
      {10, 3, "gain (value - cost), change (value - the value it had at since:YYYY-MM-DD,"},
      {12, 3, "dup: held more than once.  Quote a text holding : < > = or a blank:"},
      {15, 3, "Characters, Backspace: the query   ESC: clears it, then leaves"},
      {17, 3, "F6: the order (name, value, gain, year, company, location)"},
      {18, 3, "ENTER, F-10: the card form  DEL: delete it  F5: print  F8: value history"},
      {19, 3, "F4: summary  Ctrl-ESC: leave at once  F3: FIND on the menus and lists"}},
     21,
     23},
    {"SUMMARYHELP",
     SUMMARYHELP,
     2,
     2,
     23,
     79,
     {{{1, 1, 22, 78}, {8}, {20}}},
     {{2, 79, 22, 79}, {23, 3, 23, 79}},
     {},
     {{1, 3, "Collection Summary Help"},
      {2, 3, "The cards of the collection, a card list or FIND's query in groups, each"},
      {5, 3, "Groups: team, year, category, company, grade, location ((blank): none),"},
      {9, 3, "TAB, Shift-TAB: the next, the previous grouping"},
      {10, 3, "F6: the order (name; cards, value, gain: high to low)"},
      {12, 3, "ENTER, F-10: FIND CARDS opens on the group's cards; from FIND, FIND's"},
      {14, 3, "F5: print the summary   ESC: leave   Ctrl-ESC: leave at once"},
      {18, 3, "found). In a FIND opened from a summary F4 beeps."}},
     21,
     23},
    {"REVALUEHELP",
     REVALUEHELP,
     4,
     4,
     18,
     75,
     {{{1, 1, 17, 74}, {7}, {15}}},
     {{2, 75, 17, 75}, {18, 3, 18, 75}},
     {},
     {{1, 3, "Revalue Cards Help"},
      {2, 3, "Every card in the order of the company catalog (company, year, sport's"},
      {8, 3, "0-9 .  Backspace: type the new value (at most 99,999.99)"},
      {9, 3, "ENTER: store it and go to the next card (nothing typed: next card)"},
      {12, 3, "ESC: drops a value not stored; with none, leaves the list"},
      {14, 3, "F9 opens REVALUE on the main menu and the card files menu."}},
     16,
     21},
    {"WORTHHELP",
     WORTHHELP,
     6,
     6,
     13,
     71,
     {{{1, 1, 12, 70}, {6}, {10}}},
     {{2, 71, 12, 71}, {13, 3, 13, 71}},
     {},
     {{1, 3, "Collection Worth Help"},
      {2, 3, "Each row is a month, the newest first: the number of cards, their"},
      {7, 3, "↑ ↓ PgUp PgDn Ctrl-PgUp Ctrl-PgDn Home End: move the bar"},
      {8, 3, "F5: print the months   ESC: leave   Ctrl-ESC: leave at once"},
      {9, 3, "F8 opens it on the main menu and the card files menu."}},
     11,
     19},
};

// The texts are a selection: REVALUEHELP's spec has twelve lines and its entry names six of them
// plus the title, so rewording an unlisted line needs no change here, while moving a divider, the
// prompt or a listed line does. A further help window is covered by adding its entry to the table.
HELP_WINDOW_TESTS(TrackingHelp, kWindows);

}  // namespace
