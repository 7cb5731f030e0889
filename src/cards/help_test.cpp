// The card screens' help windows, run headless over a patterned caller's screen.
#include "cards/help.h"

#include "testing/help_check.h"

namespace {

using namespace platform;

// ---- The three card help windows ----

const std::vector<HelpWindow> kWindows = {
    {"CARDHELP",
     CARDHELP,
     2,
     3,
     22,
     77,
     {{{1, 1, 21, 76}, {}, {19}}},
     {{2, 77, 21, 77}, {22, 3, 22, 77}},
     {},
     {{1, 3, "Entry Form Help"},
      {2, 23, "These entry fields are REQUIRED:"},
      {4, 3, "issue, the GRADE or Condition of the card, the Player's LAST NAME, FIRST"},
      {10, 3, "cursor is in the appropriate entry form field.  [Highlight the correct"},
      {15, 3, "-----------------------These fields are OPTIONAL:-----------------------"},
      {16, 8, "The YEAR you bought (or obtained) the card, what you paid for the"},
      {18, 3, "card, and the 150 character length note field."}},
     20,
     22},
    {"VIEWADDHELP",
     VIEWADDHELP,
     3,
     1,
     21,
     79,
     {{{1, 1, 20, 78}, {7}, {18}}},
     {{2, 79, 20, 79}, {21, 3, 21, 79}},
     {},
     {{2, 8, "When working with the View by NAME table, enter the name you wish to"},
      {5, 4, "moves with each keypress.) You can also use the ↑ & ↓ cursor keys to move"},
      {6, 4, "the highlight bar.  All cards in the file will appear in this table."},
      {8, 8, "To Add a new card, press the INSert key and fill in the Card Entry"},
      {12, 4, "entry form. Any changes made are automatically saved when you press F-10."},
      {15, 4, "wish to delete the card, press ENTER. (To abort the delete press ESCape.)"},
      {17, 4, "as a new card in case of error."}},
     19,
     23},
    {"TABLEHELP",
     TABLEHELP,
     2,
     2,
     23,
     79,
     {{{1, 1, 22, 78}, {10}, {20}}},
     {{2, 79, 22, 79}, {23, 3, 23, 79}},
     {},
     {{2, 10, "When working with the Year of Issue or Card Number tables, enter"},
      {5, 5, "that the bar moves with each keypress.)  You can also use the ↑ & ↓"},
      {7, 5, "appear in this table."},
      {9, 5, "only the cards matching the selected criteria will appear in the table."},
      {11, 10, "To View or Edit a card, highlight the card & press ENTER.  You can"},
      {18, 5, "press the ESCape key.)   USE CAUTION!   A deleted card can be not"},
      {19, 5, "recovered.  You must re-enter it as a new card in case of error."}},
     21,
     23},
};

// Runs the checks over the three entries above. The four numbers after the function are the
// window's screen row and column, then its height and width with the shadow included: CARDHELP, at
// row 2, column 3, is 22 by 77, so its frame ends at row 21, column 76, and the shadow takes row
// 22 and column 77. Text positions count from the window's own corner, which is row 1, column 1.
// The expected lines repeat the help text word for word, so rewording or moving one of them in a
// window means changing its entry here too.
HELP_WINDOW_TESTS(CardHelp, kWindows);

}  // namespace
