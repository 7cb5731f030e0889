// The figures the benchmark reports, and the one summary table printed at the end.
//
// Every figure is declared up front, so the table always shows all of them: measured ones with
// the median of their repetitions beside the median of the bare SQLite baseline and the ratio,
// the others as "failed" (with the reason) or "not run" (left out by --benchmark_filter).
// Nothing is asserted: an aim is shown beside the figure, never enforced.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace benchmark {
class State;
}

namespace bench {

// Repetitions of every group of figures.
inline constexpr int kReps = 5;

enum class Clock { kWall, kCpu };

struct Figure {
  std::string id;    // "1", "7b"
  std::string what;  // what was timed, and per what
  Clock clock = Clock::kWall;
  double aim = 0;                  // seconds; 0: no aim
  double ratio_aim = 0;            // the ratio to the baseline to stay under; 0: none
  std::string bare_what;           // what the baseline does; empty: no baseline
  std::vector<double> ours, bare;  // seconds, one per repetition
  std::string note;                // reads per key, memory, output size
  std::string status;              // "failed: ...", or empty
};

// Declares a figure (in table order).
Figure& declare(std::string id, std::string what, Clock clock, double aim,
                std::string bare_what = {});
Figure& figure(const std::string& id);
void failed(const std::string& id, const std::string& why);

double median(std::vector<double> v);
// "12.3 ms", "4.56 us", "1.23 s"
std::string format_seconds(double s);

void print_table(std::FILE* out, const std::string& heading);

// Registers a group of figures with Google Benchmark: kReps repetitions of one iteration, each
// timing itself, aggregates only.
void register_group(const char* name, void (*fn)(benchmark::State&));

}  // namespace bench
