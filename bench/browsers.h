// The browsers at 99,999 cards and teams: the lookup browser ENTERTEAMS and the card browser
// NAMEVIEW (opening, Down, PgDn, Ctrl-PgDn, the locator), and a card saved through its form
// CARDFORM, each beside the same work done by the bare SQLite library.
#pragma once

namespace bench {

void declare_browser_figures();
void register_browser_benchmarks();

}  // namespace bench
