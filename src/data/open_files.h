// Opening the collection at start: every file is opened, created when missing, or has its keys
// rebuilt when they are damaged, with progress on the status line (screen row 25).
//
// A file that can be neither opened, created nor repaired shows the program-stop box, again
// each time the user answers Enter; Esc there ends the program. A missing note file is never
// created: the collection cannot be used until it is restored.
#pragma once

#include "platform/store/store.h"

// Opens CARDFILE, GRADES, CARDCOMP, TEAMS, CATEGORY, WANTLIST and WANTS in this order (the last
// two are made when missing, as in a collection made by an earlier version), then clears the
// screen.
void G_OPENFILES();

// Opens, creates or repairs one file; returns only when it is open and usable.
void G_OPENFILES2(platform::IndexedFile& file);
