// The collection summary's groupings at 99,999 cards: each grouping made through the store
// (the groups with their count, cost and value, named and sorted by value), beside the same
// question asked of the bare SQL (GROUP BY the grouping's columns, count/sum, ORDER BY the value).
#pragma once

namespace bench {

void declare_summary_figures();
void register_summary_benchmarks();

}  // namespace bench
