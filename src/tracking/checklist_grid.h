// One checklist's grid: every number of its list in number order, nine cells of 8 to a row, 15
// rows (135 numbers) a page, in FIND's 22 x 78 frame.
//
// A cell shows the number, `+N` for N spares and `^` when no copy reaches the target grade;
// a missing number has a colour of its own (yellow on red, 0x4E), its want (player, price) on
// the message row when the cursor is on it. The grid is a screen of its own kind, with its own
// keyboard loop:
//   Left, Right        the number before, after
//   Up, Down           the number a row up, down
//   PgUp, PgDn         a page back, on (the same place on it, or the last number)
//   Ctrl-PgUp/PgDn     the first, the last number
//   Home, End          the first, the last number of the page
//   Enter              owned: the card form of its one card, or FIND CARDS on the set and
//                      number (exact terms) when several cards have it; missing: its want's
//                      form (added when there is none)
//   Del                a missing number's want removed (after the form's prompt); else a beep
//   F5                 the pop-up of the printouts: this checklist's want list or trade list
//   F1 help, Esc leaves, Ctrl-Esc at once; other keys beep.
// After the card form or FIND the cards are read afresh, and a notice the card form left
// (patterns/notice.h) covers the key legend until the next key.
#pragma once

#include <cstdint>
#include <string>

#include "data/checklists.h"

void checklist_grid(const checklist::Checklist& list);

// Money as the checklists' screens show it: "$1,247.06".
std::string dollars(int64_t hundredths);
