// The command line's work at 99,999 cards: export, import, backup, check and find, each run as the
// user runs it (the built program started in the collection's directory), timed on the wall
// clock with the peak memory of the run.
#pragma once

namespace bench {

// Forks the small process that starts the commands measured (before anything large is made).
void start_command_runner();
void declare_command_figures();
void register_command_benchmarks();

}  // namespace bench
