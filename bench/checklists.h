// The checklists' printouts and data at 99,999 cards: 50 checklists of 792 numbers (1-792),
// each of a set of the collection, with 150 wants each (37 of them priced), unless another group
// of figures left checklists in the collection, which are then used as they are. The want list
// and the trade list of every checklist printed to a file, and (apart from the CHECKLISTS window
// and the grid that show them) the data the window's rows and one grid read; each beside the
// bare SQL that reads the same sets' cards from the bare database (its index on the company
// key's columns).
#pragma once

namespace bench {

void declare_checklist_figures();
void register_checklist_benchmarks();

}  // namespace bench
