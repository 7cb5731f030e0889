// What the figure groups of store.cpp, browsers.cpp and lists.cpp share: the bare baselines'
// connection to BARE.DB, the store's error state as a figure's failure, a repetition's manual
// time, the records read per key, the process's memory, and the files the printed lists go to.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bare.h"

namespace bench {

inline constexpr int kSteps = 1000;  // read_next steps, Down keys

// The baselines' connection to BARE.DB: durable writes, rollback journal, as the store's.
Db& bare();
void close_bare();

bool store_ok();
std::string store_failure(const char* what);

std::string trimmed(std::string_view v);

std::string reads_note(const std::vector<long>& reads, const char* per = "key");

// Records the manual time of a repetition (the figure the group is named after).
void iteration_time(benchmark::State& state, double seconds);

long proc_status_kib(const char* field);

// Sets the peak resident size back to the present one (Linux: clear_refs 5).
bool reset_peak_rss();

std::string printer_path(const char* name);

void use_printer(const std::string& path);

uintmax_t file_size(const std::string& path);

}  // namespace bench
