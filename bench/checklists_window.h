// SET CHECKLISTS and a checklist's grid at 99,999 cards, on the screen: 50 checklists of 792
// numbers with 150 wants each (those the checklists' other figures leave, or made alike),
// opened with their rows made (owned, size, per cent, cost to finish) and the first page shown,
// and one grid opened (its numbers, copies and wants), beside the bare SQL that reads the same
// sets' card numbers. The checklists' printouts and the rows' and a grid's data alone are
// bench/checklists.h.
#pragma once

namespace bench {

void declare_checklists_window_figures();
void register_checklists_window_benchmarks();

}  // namespace bench
