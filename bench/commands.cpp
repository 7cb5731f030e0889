#include "commands.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "data/files.h"
#include "figures.h"
#include "fixture.h"

extern char** environ;

namespace bench {

namespace {

namespace fs = std::filesystem;

constexpr int kReps = 5;

struct Run {
  int status = -1;
  double seconds = 0;
  long peak_kib = 0;
};

Run hobbydex(const std::vector<std::string>& args) {
  std::vector<std::string> words{HOBBYDEX_BIN};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  Run r;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.peak_kib = usage.ru_maxrss;
  }
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  posix_spawn_file_actions_destroy(&actions);
  return r;
}

std::string memory_note(const Run& r) {
  char buf[64];
  // The kernel's peak counts the benchmark's own memory too, which the child has until exec:
  // an upper bound of the command's.
  std::snprintf(buf, sizeof buf, "peak memory <= %.1f MiB", static_cast<double>(r.peak_kib) / 1024);
  return buf;
}

fs::path work() {
  return collection().dir / "commands";
}
std::string csv_path() {
  return (work() / "cards.csv").string();
}

// Times one command per repetition; `before` readies the repetition (untimed).
void timed(benchmark::State& state, const char* id, const std::vector<std::string>& args,
           void (*before)() = nullptr) {
  Figure& f = figure(id);
  for (auto _ : state) {
    if (before) before();
    const Run r = hobbydex(args);
    if (r.status != 0) {
      failed(id, "exit status " + std::to_string(r.status));
      state.SetIterationTime(1e-9);
      continue;
    }
    f.ours.push_back(r.seconds);
    f.note = memory_note(r);
    state.SetIterationTime(r.seconds);
  }
}

void BM_Export(benchmark::State& state) {
  fs::create_directories(work());
  timed(state, "9a", {"export", "--output=" + csv_path()});
}

void fresh_import_target() {
  fs::remove_all(work() / "imported");
  fs::create_directories(work() / "imported");
  if (!fs::exists(csv_path())) hobbydex({"export", "--output=" + csv_path()});
}

void BM_Import(benchmark::State& state) {
  timed(state, "9b",
        {"import", "--add-lookups", "--directory=" + (work() / "imported").string(), csv_path()},
        fresh_import_target);
}

void fresh_backup_target() {
  fs::create_directories(work());
  fs::remove_all(work() / "backup");
}

void BM_Backup(benchmark::State& state) {
  timed(state, "9c", {"backup", "--output=" + (work() / "backup").string()}, fresh_backup_target);
}

// The check takes the collection's lock: the benchmark's own files are closed meanwhile.
void BM_Check(benchmark::State& state) {
  close_files();
  timed(state, "9d", {"check"});
  open_files();
}

}  // namespace

void declare_command_figures() {
  declare("9a", "hobbydex export, 99,999 cards to CSV", Clock::kWall, 1.0);
  declare("9b", "hobbydex import of that CSV into an empty collection", Clock::kWall, 1.0);
  declare("9c", "hobbydex backup", Clock::kWall, 1.0);
  declare("9d", "hobbydex check", Clock::kWall, 3.0);
}

void register_command_benchmarks() {
  auto add = [](const char* name, void (*fn)(benchmark::State&)) {
    benchmark::RegisterBenchmark(name, fn)
        ->Iterations(1)
        ->Repetitions(kReps)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->ReportAggregatesOnly(true);
  };
  add("9a_export_csv", BM_Export);
  add("9b_import_csv", BM_Import);
  add("9c_backup", BM_Backup);
  add("9d_check", BM_Check);
}

}  // namespace bench
