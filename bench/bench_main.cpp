// hobbydex_bench: what users of a 99,999-card collection wait for, beside the same work done by
// the bare SQLite library, so that the cost of the program's own layers shows.
//
// Google Benchmark runs each group of figures a few times (one iteration a repetition, the time
// taken by hand); every repetition also records its figures, and the table printed at the end
// gives their medians. Times are wall-clock except where the aim is processor time
// (CLOCK_PROCESS_CPUTIME_ID): the keys of the browsers. Nothing here is asserted.
//
// This file holds main: the groups of figures are declared and registered in their order, each
// group from a file of its own (store.cpp, browsers.cpp, lists.cpp, commands.cpp, find.cpp, ...).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "browsers.h"
#include "cards/cards.h"
#include "checklists.h"
#include "checklists_window.h"
#include "commands.h"
#include "data/files.h"
#include "data/globals.h"
#include "data/open_files.h"
#include "figures.h"
#include "find.h"
#include "find_window.h"
#include "fixture.h"
#include "helpers.h"
#include "history.h"
#include "lists.h"
#include "lookups/lookups.h"
#include "platform/ui/keys.h"
#include "platform/ui/screen.h"
#include "reports/reports.h"
#include "session.h"
#include "store.h"
#include "summary.h"
#include "terminal.h"
#include "testing/read_count.h"

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--peak-rss-child") == 0)
    return bench::peak_rss_child(argv[2]);
  bench::start_command_runner();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  platform::set_backend(&bench::backend());
  bench::declare_store_figures();
  bench::declare_browser_figures();
  bench::declare_list_figures();
  bench::declare_command_figures();
  bench::declare_find_figures();
  bench::declare_find_window_figures();
  bench::declare_terminal_figures();
  bench::declare_summary_figures();
  bench::declare_checklists_window_figures();
  bench::declare_checklist_figures();
  bench::declare_history_figures();

  std::printf("hobbydex_bench: building a collection of %d cards and %d teams...\n", bench::kCards,
              bench::kTeamEntries);
  std::fflush(stdout);
  const bench::Collection& c = bench::collection();
  std::printf("hobbydex_bench: built in %.1f s in %s\n", c.seconds, c.dir.string().c_str());
  std::fflush(stdout);

  bench::register_store_benchmarks();
  bench::register_browser_benchmarks();
  bench::register_list_benchmarks();
  bench::register_command_benchmarks();
  bench::register_find_benchmarks();
  bench::register_find_window_benchmarks();
  bench::register_terminal_benchmarks();
  bench::register_summary_benchmarks();
  bench::register_checklist_benchmarks();
  bench::register_checklists_window_benchmarks();
  bench::register_history_benchmarks();
  // The peak resident memory of the whole session, above what the benchmark itself holds (its
  // copy of the collection, the bare baseline's connection).
  const long session_rss = bench::proc_status_kib("VmRSS");
  const bool session_peak_reset = bench::reset_peak_rss();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const long session_peak = bench::proc_status_kib("VmHWM");

  char heading[160];
  std::snprintf(heading, sizeof heading,
                "HOBBYDEX benchmark: 99,999 cards, 99,999 teams; median of %d repetitions",
                bench::kReps);
  bench::print_table(stdout, heading);
  if (session_peak_reset)
    std::printf(
        "Peak resident memory of the whole session (every figure run): %ld KiB above the %ld KiB "
        "the benchmark held before it.\n",
        session_peak - session_rss, session_rss);
  std::fflush(stdout);
  bench::close_bare();
  bench::remove_collection();
  return 0;
}
