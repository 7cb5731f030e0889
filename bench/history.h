// The value history at 99,999 cards: a card's history, the worth month by month over five years
// of daily rows, and what the history's triggers add to the save of a changed value.
#pragma once

namespace bench {

void declare_history_figures();
void register_history_benchmarks();

}  // namespace bench
