// The checklists at 99,999 cards: 50 checklists of 792 numbers (1-792), each of a set of the
// collection, with 150 wants each (37 of them priced). What the CHECKLISTS window reads for its
// rows (every checklist, its progress and its cost to finish), what one checklist's grid reads,
// and the want list of every checklist printed to a file; each beside the bare SQL that reads
// the same cards from the bare database (its index on the company key's columns).
#pragma once

namespace bench {

void declare_checklist_figures();
void register_checklist_benchmarks();

}  // namespace bench
