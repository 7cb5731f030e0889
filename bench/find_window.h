// The FIND CARDS window at 99,999 cards: opened on every card (the query run with its count and
// totals, the first page shown), and the keys on the found list (processor time per key).
#pragma once

namespace bench {

void declare_find_window_figures();
void register_find_window_benchmarks();

}  // namespace bench
