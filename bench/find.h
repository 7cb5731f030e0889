// The card finder's queries at 99,999 cards: each query run through the store (the found
// cards in their order with the count and totals, then the first page read), beside the same
// question asked of the bare SQL (the first page with ORDER BY ... LIMIT 12, and count/sum).
#pragma once

namespace bench {

void declare_find_figures();
void register_find_benchmarks();

}  // namespace bench
