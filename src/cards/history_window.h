// The card's value history (F8 on the card forms, at their delete prompt, on FIND's found list
// and on the six card lists): a window of 16 x 56 over the screen with the stored card, its
// cost, year bought and gain since purchase (the value less the cost; blank when the cost is 0)
// on top, and every change of its value, oldest first, ten rows a page: the date, the value,
// the change and the change in per cent of the value before it (blank when that was 0). PgUp,
// PgDn and the arrows move in it; Esc, Enter or F10 close it. A card not yet stored (being
// added) shows "No history yet".
#pragma once

#include "platform/store/store.h"

// The window for the card stored at `card` (0: a card being added). The card file's buffer,
// note and REQUEST are as they were when it closes.
void card_history_window(platform::RecordPointer card);
