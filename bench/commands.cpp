#include "commands.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bare.h"
#include "data/files.h"
#include "figures.h"
#include "fixture.h"

extern char** environ;

namespace bench {

namespace {

namespace fs = std::filesystem;

// Crosses the pipe as raw bytes, so it has to stay free of pointers and strings. A status of -1
// stands for a program that did not start, did not exit normally, or could not be reached through
// the helper.
struct Run {
  int status = -1;
  double seconds = 0;
  long peak_kib = 0;
};

// Runs the program with `args` in directory `cwd` and waits for it.
Run spawn(const std::string& cwd, const std::vector<std::string>& args) {
  std::vector<std::string> words{HOBBYDEX_BIN};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers lead into the strings held by `words`, which must not grow or change until
  // posix_spawn has returned.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  // The directory changes in the child alone; the calling process stays where it is.
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  Run r;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    // A child ended by a signal has no exit code and is reported as -1. Linux gives ru_maxrss in
    // KiB, hence the field's name.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.peak_kib = usage.ru_maxrss;
  }
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  posix_spawn_file_actions_destroy(&actions);
  return r;
}

// The kernel's peak memory of a child counts what the process that started it had when it
// did, so the commands are started by a small process of their own, forked before the
// benchmark builds its collection: the peak reported is then the command's own (or, for a
// command smaller than that process, an upper bound of it).
struct Runner {
  // `to` is the end requests are written to, `from` the end replies are read from. A negative `to`
  // tells hobbydex that there is no helper.
  int to = -1, from = -1;
};
Runner& runner() {
  static Runner r;
  return r;
}

// A pipe may hand over fewer bytes than asked for, so this reads on until `n` have come. End of
// file or an error before that gives false.
bool read_all(int fd, void* p, size_t n) {
  auto* b = static_cast<char*>(p);
  while (n > 0) {
    const ssize_t got = read(fd, b, n);
    if (got <= 0) return false;
    b += got;
    n -= static_cast<size_t>(got);
  }
  return true;
}

void serve(int in, int out) {
  for (;;) {
    uint32_t size = 0;
    // End of file here means the benchmark has closed its end or exited, and the helper ends with
    // it. _exit skips the exit handlers and stdio buffers inherited through fork.
    if (!read_all(in, &size, sizeof size)) _exit(0);
    std::string request(size, '\0');
    if (!read_all(in, request.data(), size)) _exit(0);
    std::vector<std::string> words;
    // Each word, the last included, ends in a NUL, so find always hits and empty arguments
    // survive. "/tmp\0check\0" is 11 bytes: the words end at 4 and 10, and `at` goes 0, 5, 11 and
    // stops.
    for (size_t at = 0; at < request.size();) {
      const size_t end = request.find('\0', at);
      words.push_back(request.substr(at, end - at));
      at = end + 1;
    }
    const std::string cwd = words.front();
    words.erase(words.begin());
    const Run r = spawn(cwd, words);
    if (write(out, &r, sizeof r) != static_cast<ssize_t>(sizeof r)) _exit(1);
  }
}

Run hobbydex(const std::vector<std::string>& args) {
  const Runner& run = runner();
  if (run.to < 0) return spawn(fs::current_path().string(), args);
  // The directory travels with each request because the helper keeps the one it was forked in,
  // while collection() moves the benchmark into a new one.
  std::string request = fs::current_path().string();
  request += '\0';
  for (const std::string& a : args) request += a + '\0';
  const auto size = static_cast<uint32_t>(request.size());
  Run r;
  if (write(run.to, &size, sizeof size) != static_cast<ssize_t>(sizeof size) ||
      write(run.to, request.data(), size) != static_cast<ssize_t>(size) ||
      !read_all(run.from, &r, sizeof r))
    r.status = -1;
  return r;
}

std::string memory_note(const Run& r) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "peak memory %.1f MiB (aim: < 30 MB)",
                static_cast<double>(r.peak_kib) / 1024);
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
    // A failed run adds no sample, so it cannot pull the median down. Manual timing still wants a
    // time for the iteration, hence the token 1e-9.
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
  // The export benchmark may have been filtered out, so the CSV is made here if absent. The line
  // above has already created the directory it goes into.
  if (!fs::exists(csv_path())) hobbydex({"export", "--output=" + csv_path()});
}

void BM_Import(benchmark::State& state) {
  timed(state, "9b",
        {"import", "--add-lookups", "--directory=" + (work() / "imported").string(), csv_path()},
        fresh_import_target);
}

// The import of 9b made again (untimed), then undone.
void fresh_undo_target() {
  fresh_import_target();
  const Run r = hobbydex(
      {"import", "--add-lookups", "--directory=" + (work() / "imported").string(), csv_path()});
  if (r.status != 0) failed("9h", "the import to undo: exit status " + std::to_string(r.status));
}

void BM_UndoImport(benchmark::State& state) {
  timed(state, "9h", {"import", "--undo-last", "--directory=" + (work() / "imported").string()},
        fresh_undo_target);
}

std::string json_path() {
  return (work() / "cards.json").string();
}

void fresh_json_import_target() {
  fs::remove_all(work() / "imported-json");
  fs::create_directories(work() / "imported-json");
  if (!fs::exists(json_path())) hobbydex({"export", "--format=json", "--output=" + json_path()});
}

// The program's own JSON export, its 99,999 teams with it, into an empty collection: the lookup
// entries to add are checked and held until the one transaction takes them.
void BM_ImportJson(benchmark::State& state) {
  timed(state, "9g", {"import", "--directory=" + (work() / "imported-json").string(), json_path()},
        fresh_json_import_target);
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

// Every card held once (the query that reads and sorts the most) as CSV, to /dev/null.
void BM_FindCommand(benchmark::State& state) {
  timed(state, "9e", {"find", "--format=csv", "--", "-dup"});
}

// The grouping with the most groups (one a player, nearly one a card) as CSV, to /dev/null.
void BM_SummaryCommand(benchmark::State& state) {
  timed(state, "9f", {"summary", "--by=player", "--sort=value", "--format=csv"});
}

std::string values_path() {
  return (work() / "values.csv").string();
}

// A file of a new value for every card, other values at every repetition.
void fresh_values() {
  static int repetition = 0;
  ++repetition;
  fs::create_directories(work());
  std::string csv = "RECORDNUMBER,VALUE\n";
  for (const SCF::Record& card : collection().cards)
    csv += std::to_string(card.RECORDNUMBER.value()) + "," +
           std::to_string((card.RECORDNUMBER.value() * 7 + repetition) % 99999) + ".5" +
           std::to_string(repetition % 10) + "\n";
  std::FILE* f = std::fopen(values_path().c_str(), "wb");
  if (f) {
    std::fwrite(csv.data(), 1, csv.size(), f);
    std::fclose(f);
  }
}

// Every card's value from a CSV file, in one transaction with a history row each; the
// revalue takes the collection's lock, so the benchmark's own files are closed meanwhile. The
// baseline: the same 99,999 UPDATEs in one transaction of the bare database.
//
// Both end with the values they had before, so that the figures after this one (FIND in value
// and gain order, against the bare database) ask both the same question: the collection by a
// last revalue (untimed) of the bare database's values, which are the collection's.
void BM_Revalue(benchmark::State& state) {
  Db db(collection().bare_path.string());
  db.exec("CREATE TEMP TABLE kept(rid INTEGER PRIMARY KEY, RECORDNUMBER, VALUE)");
  db.exec("INSERT INTO kept SELECT rid, RECORDNUMBER, VALUE FROM records");
  close_files();
  timed(state, "14c", {"revalue", values_path()}, fresh_values);
  std::string csv = "RECORDNUMBER,VALUE\n";
  Stmt kept = db.prepare("SELECT RECORDNUMBER, printf('%.2f', VALUE) FROM kept ORDER BY rid");
  while (kept.step())
    csv += std::to_string(sqlite3_column_int64(kept.get(), 0)) + "," +
           reinterpret_cast<const char*>(sqlite3_column_text(kept.get(), 1)) + "\n";
  kept = Stmt();
  if (std::FILE* f = std::fopen(values_path().c_str(), "wb")) {
    std::fwrite(csv.data(), 1, csv.size(), f);
    std::fclose(f);
  }
  if (hobbydex({"revalue", values_path()}).status != 0)
    failed("14c", "the revalue back to the values before");
  open_files();
  Stmt update = db.prepare("UPDATE records SET VALUE = ?1 WHERE rid = ?2");
  for (int rep = 0; rep < kReps; ++rep) {
    const auto start = std::chrono::steady_clock::now();
    db.exec("BEGIN IMMEDIATE");
    for (int64_t rid = 1; rid <= kCards; ++rid) {
      sqlite3_bind_double(update.get(), 1, static_cast<double>((rid * 7 + rep) % 99999) + 0.5);
      update.bind_int(2, rid);
      update.run();
      update.reset();
    }
    db.exec("COMMIT");
    figure("14c").bare.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  db.exec("UPDATE records SET VALUE = (SELECT VALUE FROM kept WHERE kept.rid = records.rid)");
}

}  // namespace

void start_command_runner() {
  int to[2], from[2];
  if (pipe(to) != 0) return;
  if (pipe(from) != 0) {
    close(to[0]);
    close(to[1]);
    return;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    // If the helper kept its copy of this write end, its read would not see end of file when the
    // benchmark exits, and it would linger.
    close(to[1]);
    close(from[0]);
    serve(to[0], from[1]);
  }
  close(to[0]);
  close(from[1]);
  if (pid < 0) {
    close(to[1]);
    close(from[0]);
    return;
  }
  // Set last, so any earlier failure leaves `to` at -1 and hobbydex starts the commands itself.
  runner() = {to[1], from[0]};
}

void declare_command_figures() {
  declare("9a", "hobbydex export, 99,999 cards to CSV", Clock::kWall, 1.0);
  declare("9b", "hobbydex import of that CSV into an empty collection", Clock::kWall, 1.0);
  declare("9c", "hobbydex backup", Clock::kWall, 1.0);
  declare("9d", "hobbydex check", Clock::kWall, 3.0);
  declare("9e", "hobbydex find -- -dup, every card as CSV", Clock::kWall, 1.0);
  declare("9f", "hobbydex summary --by=player --sort=value as CSV", Clock::kWall, 1.0);
  declare("9g", "hobbydex import of its JSON export, 99,999 teams too", Clock::kWall, 1.0);
  declare("9h", "hobbydex import --undo-last of the import of 9b", Clock::kWall, 1.0);
  declare("14c", "hobbydex revalue of 99,999 values, each with its history row", Clock::kWall, 2.0,
          "99,999 UPDATEs of VALUE in one transaction");
}

void register_command_benchmarks() {
  register_group("9a_export_csv", BM_Export);
  register_group("9b_import_csv", BM_Import);
  register_group("9c_backup", BM_Backup);
  register_group("9d_check", BM_Check);
  register_group("9e_find_csv", BM_FindCommand);
  register_group("9f_summary_csv", BM_SummaryCommand);
  register_group("9g_import_json", BM_ImportJson);
  register_group("9h_undo_import", BM_UndoImport);
  register_group("14c_revalue", BM_Revalue);
}

}  // namespace bench
