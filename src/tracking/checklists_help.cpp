/*
 * Holds the wording and layout of two full-window help texts, one for the list of checklists and
 * one for a single checklist's grid. Each function builds a constant description on its first call
 * and hands it to the shared help runner, so neither keeps state of its own or depends on the
 * other. The text restates keys and rules that are coded in the screens themselves, so a change to
 * a key, the page size or the cell marks there has to be repeated here by hand.
 */
#include "tracking/checklists_help.h"

#include "patterns/help.h"

// The browse in CHECKLISTS takes this function as its help hook, so it has to stay callable
// without arguments. The cost described follows make_rows: with 5 numbers, 2 owned, and wants of
// $12.50 and $0.00 on missing ones, the row reads $12.50 (1 of 3 priced).
void CHECKLISTSHELP() {
  // Rows 8 and 19 belong to the dividers and 21 to the prompt. Text fills the other rows from 2 to
  // 20, so another line needs one replaced or the layout moved.
  static const HelpSpec help{
      .row = 2,
      .col = 2,
      .height = 23,
      .width = 79,
      .boxes = {{.area = {1, 1, 22, 78},
                 .title = "Set Checklists Help",
                 .single_dividers = {8},
                 .double_dividers = {19}}},
      .texts =
          {
              {2, 3, "A checklist is a set (sport, company, year) and its card numbers, typed as"},
              {3, 3, "numbers and ranges: 1-792, or 1-660, 661T-792T, U1-U132 (a range keeps the"},
              {4, 3, "letters before and after its number; 07 is 7). A card owns a number when it"},
              {5, 3, "has the set and that number; each more card with it is a spare. Each row:"},
              {6, 3, "the numbers owned, the list's size, the per cent owned and the cost to"},
              {7, 3, "finish (the priced wants of missing numbers, and how many are priced)."},
              {9, 3, "INS: add a checklist       F10: change it      DEL: delete it and its wants"},
              {10, 3, "ENTER: the checklist's grid of numbers (owned, missing, spares)"},
              {11, 3, "F6: the grade order, best first: a copy is below a checklist's target"},
              {12, 3, "grade when its grade comes later in that order or is not in it"},
              {13, 3, "↑ ↓ PgUp PgDn Ctrl-PgUp Ctrl-PgDn Home End: move the highlight bar"},
              {14, 3, "F5: print the WANT LIST or the TRADE LIST of every checklist"},
              {15, 3, "ESC: leave   Ctrl-ESC: leave at once"},
              {16, 3, "In the checklist's form the sport, company and target grade come from"},
              {17, 3, "their tables (a value not there opens the table's list); the numbers fill"},
              {18, 3, "three lines of 50, like a card's note. A list that is not one is told."},
              {20, 3, "F7 opens SET CHECKLISTS on the main menu and the card files menu."},
          },
      .prompt_row = 21,
      .prompt_col = 23,
  };
  run_help(help);
}

// The 135 a page is 15 rows of 9 cells. The +N mark leaves out one copy: three cards of number 2
// show as 2+2.
void GRIDHELP() {
  // Same frame and dividers as the other help, but row 18 is free here for one more line.
  static const HelpSpec help{
      .row = 2,
      .col = 2,
      .height = 23,
      .width = 79,
      .boxes = {{.area = {1, 1, 22, 78},
                 .title = "Checklist Grid Help",
                 .single_dividers = {8},
                 .double_dividers = {19}}},
      .texts =
          {
              {2, 3, "Every number of the checklist in number order, 135 a page. A number in"},
              {3, 3, "yellow on red is missing: no card of the set has it; its want (the player"},
              {4, 3, "and the price you would pay) shows on the message row. +2 after a number:"},
              {5, 3, "two spare cards beyond the best one. ^: no card of the number reaches the"},
              {6, 3, "checklist's target grade in the grade order (F6 in SET CHECKLISTS)."},
              {7, 3, "An empty collection shows every number missing."},
              {9, 3, "← →: the number before, after        ↑ ↓: a row up, down"},
              {10, 3, "PgUp PgDn: a page back, on          Ctrl-PgUp Ctrl-PgDn: first, last"},
              {11, 3, "Home End: the first, the last number of the page"},
              {12, 3, "ENTER on an owned number: its card in the card form, or FIND CARDS on"},
              {13, 3, "the set and the number when several cards have it"},
              {14, 3, "ENTER on a missing number: its want, added or changed"},
              {15, 3, "DEL on a missing number with a want: the want removed after the prompt"},
              {16, 3, "F5: print this checklist's WANT LIST or TRADE LIST"},
              {17, 3, "ESC: leave   Ctrl-ESC: leave at once"},
              {20, 3, "A card saved that gives a checklist a number shows how much is owned."},
          },
      .prompt_row = 21,
      .prompt_col = 23,
  };
  run_help(help);
}
