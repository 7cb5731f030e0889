// The printed lists at 99,999 cards: CARDLIST of every card and REPORTTEAMS of a team of 10,000
// cards (and its list alone) written to a file, each beside the same lines written from the bare
// SQLite library's query.
#pragma once

namespace bench {

void declare_list_figures();
void register_list_benchmarks();

}  // namespace bench
