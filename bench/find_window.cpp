/*
 * Times the FIND CARDS window through one live session per repetition. The session opens the
 * window and then takes the keys in a fixed order, each span going to its own figure. Opening
 * counts in wall time, the keys in processor time, and the bursts are divided by their number of
 * keys.
 */
#include "find_window.h"

#include <benchmark/benchmark.h>

#include <vector>

#include "figures.h"
#include "fixture.h"
#include "platform/ui/keys.h"
#include "session.h"
#include "tracking/tracking.h"

namespace bench {

namespace {

constexpr int kSteps = 1000;  // Down keys
constexpr int kPages = 100;   // PgDn keys

void BM_FindWindow(benchmark::State& state) {
  collection();
  for (auto _ : state) {
    Session s(FIND);
    const Span open = s.started();
    figure("10h").ours.push_back(open.wall);
    // Sent before the timed Downs, because 10i is the cost of Down on the bottom row.
    s.key(platform::kEnd);
    const Span down = s.keys(std::vector<int>(kSteps, platform::kDown));
    figure("10i").ours.push_back(down.cpu / kSteps);
    const Span pages = s.keys(std::vector<int>(kPages, platform::kPgDn));
    figure("10j").ours.push_back(pages.cpu / kPages);
    const Span last = s.key(platform::kCtrlPgDn);
    figure("10k").ours.push_back(last.cpu);
    // One session serves all four figures, so its failure spoils them all.
    if (s.finished() || !s.ok())
      for (const char* id : {"10h", "10i", "10j", "10k"})
        failed(id, s.error().empty() ? "the window ended or stopped answering" : s.error());
    s.stop();
    state.SetIterationTime(open.wall > 0 ? open.wall : 1e-9);
  }
}

}  // namespace

void declare_find_window_figures() {
  constexpr double ms = 1e-3;
  declare("10h", "FIND CARDS window, every card: open (found, totals, 1st page)", Clock::kWall, 0);
  declare("10i", "FIND CARDS: Down on the bottom row, per key (1,000)", Clock::kCpu, 0.2 * ms);
  declare("10j", "FIND CARDS: PgDn, per key (100)", Clock::kCpu, 0.2 * ms);
  declare("10k", "FIND CARDS: Ctrl-PgDn", Clock::kCpu, 0.2 * ms);
}

void register_find_window_benchmarks() {
  register_group("10h_find_window", BM_FindWindow);
}

}  // namespace bench
