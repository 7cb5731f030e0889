// The store's own work at 99,999 cards: opening the five files, rebuilding CARDFILE's keys, a pass
// in record order, read_next steps and positionings in a key order, and one durable add, each
// beside the same work done by the bare SQLite library; and the peak memory of a session.
#pragma once

namespace bench {

// In a process of its own (the benchmark's own memory would hide the program's): a session of
// the program on the collection in `dir`. The five files opened and CARDFILE's keys rebuilt, then
// a pass in record order and in every key order, each followed by release_hints as a list
// closing gives it, and a card changed, deleted and added again. Prints the peak resident memory
// after the rebuild and at the end, in KiB.
int peak_rss_child(const char* dir);
void declare_store_figures();
void register_store_benchmarks();

}  // namespace bench
