// The help windows of the card screens: each a table of boxes and texts over run_help.
#include "cards/help.h"

#include "patterns/help.h"

// Reached from on_key in card_form.cpp when F1 is pressed in CARDFORM or CARDVIEW. That handler
// stores the half-typed field first, then puts REQUEST back and reselects the field, so nothing
// here has to preserve form state. The wording must follow the form: the four lookup tables are
// the entries of kLookupFields, and the 150 characters are the note's three lines of 50. Category,
// company, grade and team count as required although they lack kRequired, because the lookup step
// stops a blank that is not in its table.
void CARDHELP() {
  // Built on the first call and reused afterwards, so it must not depend on the current card.
  // Places count from 1 inside the window. Texts fill rows 2 to 18, the divider takes row 19, the
  // prompt row 20 and the frame's bottom edge row 21. A full line has 72 characters: from column 3
  // it ends at 74, inside the right edge at 76.
  static const HelpSpec help{
      .row = 2,
      .col = 3,
      .height = 22,
      .width = 77,
      .boxes = {{.area = {1, 1, 21, 76}, .title = "Entry Form Help", .double_dividers = {19}}},
      .texts =
          {
              {2, 23, "These entry fields are REQUIRED:"},
              {3, 9, "Sport's Category CODE, COMPANY issuing card, Card NUMBER, YEAR of"},
              {4, 3, "issue, the GRADE or Condition of the card, the Player's LAST NAME, FIRST"},
              {5, 3, "NAME, and TEAM."},
              {6, 8, "There are lookup tables for the Sport's Categories, Card Companies,"},
              {7, 3, "Card Grades, and Sport's Teams.  You can type the information into these"},
              {8, 3, "fields on the entry form EXACTLY as it appears in the appropriate lookup"},
              {9, 3, "table or access the individual table by press the ENTER key while the"},
              {10, 3, "cursor is in the appropriate entry form field.  [Highlight the correct"},
              {11, 3, "information for the card you are entering and press ENTER to select it"},
              {12, 3, "(and import it to the entry field)].  You can Add or Delete information"},
              {13, 3, "from the 4 lookup tables while viewing the tables from the entry form."},
              {14, 3, "You CANNOT edit information in any of these tables from the entry form."},
              {15, 3, "-----------------------These fields are OPTIONAL:-----------------------"},
              {16, 8, "The YEAR you bought (or obtained) the card, what you paid for the"},
              {17, 3, "card, the storage or file LOCATION, the current appraised value of the"},
              {18, 3, "card, and the 150 character length note field."},
          },
      .prompt_row = 20,
      .prompt_col = 22,
  };
  // on_key restores REQUEST and the field only after this call returns; Enter brings the user back
  // to the form.
  run_help(help);
}

// Describes the by-name browser, the one that adds cards with Ins, so its lower section covers
// adding as well as editing and deleting.
void VIEWADDHELP() {
  // The single divider in row 7 parts the search advice from the card actions. Row 5 is pieced
  // together from five texts: the first has 47 characters from column 4, so it ends at 50 and the
  // arrow follows at 52. Changing its length means moving the other four.
  static const HelpSpec help{
      .row = 3,
      .col = 1,
      .height = 21,
      .width = 79,
      .boxes = {{.area = {1, 1, 20, 78}, .single_dividers = {7}, .double_dividers = {18}}},
      .texts =
          {
              {2, 8, "When working with the View by NAME table, enter the name you wish to"},
              {3, 4, "view in the player's name field at the top of the table.  The highlight"},
              {4, 4, "bar will go to the first closest entry in the file. (Notice that the bar"},
              {5, 4, "moves with each keypress.) You can also use the"},
              {5, 52, "↑"},
              {5, 54, "&"},
              {5, 56, "↓"},
              {5, 58, "cursor keys to move"},
              {6, 4, "the highlight bar.  All cards in the file will appear in this table."},
              {8, 8, "To Add a new card, press the INSert key and fill in the Card Entry"},
              {9, 4, "Form.  Press F-10 when finished to save the new card information."},
              {10, 8, "To View or Edit a card, highlight the card & press ENTER.  You can"},
              {11, 4, "then look at or change the information on the selected card on the card"},
              {12, 4, "entry form. Any changes made are automatically saved when you press F-10."},
              {13, 8, "To Delete a card, highlight the card and press DELETE. The card entry"},
              {14, 4, "form will then appear with the selected card information.  If you still"},
              {15, 4, "wish to delete the card, press ENTER. (To abort the delete press ESCape.)"},
              {16, 4, "USE CAUTION.  A deleted card can be not recovered, you must re-enter it"},
              {17, 4, "as a new card in case of error."},
          },
      .prompt_row = 19,
      .prompt_col = 23,
  };
  run_help(help);
}

// Covers the year, number, team, category and company browsers in one window. It has no paragraph
// on Ins, and it names the viewing form where the by-name help names the entry form.
void TABLEHELP() {
  // Row 5 is assembled in the same way: 61 characters from column 5 end at 65, and the arrow
  // stands at 67. Row 14 has no text, which leaves a blank line between editing and deleting.
  static const HelpSpec help{
      .row = 2,
      .col = 2,
      .height = 23,
      .width = 79,
      .boxes = {{.area = {1, 1, 22, 78}, .single_dividers = {10}, .double_dividers = {20}}},
      .texts =
          {
              {2, 10, "When working with the Year of Issue or Card Number tables, enter"},
              {3, 5, "the year (or card #) in the locator field at the top of the table. The"},
              {4, 5, "highlight bar will go to the first closest entry in the file.  (Notice"},
              {5, 5, "that the bar moves with each keypress.)  You can also use the"},
              {5, 67, "↑"},
              {5, 69, "&"},
              {5, 71, "↓"},
              {6, 5, "cursor keys to move the highlight bar.  All cards in the file will"},
              {7, 5, "appear in this table."},
              {8, 10, "When working with the Team, Sport's Category, or Company tables,"},
              {9, 5, "only the cards matching the selected criteria will appear in the table."},
              {11, 10, "To View or Edit a card, highlight the card & press ENTER.  You can"},
              {12, 5, "then look at or change the information on the card viewing form.  Any"},
              {13, 5, "changes made are automatically saved when you press F-10."},
              {15, 10, "To Delete a card, highlight the card and press DELETE.  The card"},
              {16, 5, "viewing form will then appear with the selected card information.  If"},
              {17, 5, "you still wish to delete the card, press ENTER.  (To abort the delete,"},
              {18, 5, "press the ESCape key.)   USE CAUTION!   A deleted card can be not"},
              {19, 5, "recovered.  You must re-enter it as a new card in case of error."},
          },
      .prompt_row = 21,
      .prompt_col = 23,
  };
  // No argument tells which browser is open, so the text itself has to name the tables each
  // paragraph applies to.
  run_help(help);
}
