#include "terminal.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cards/cards.h"
#include "data/globals.h"
#include "figures.h"
#include "fixture.h"
#include "lookups/lookups.h"
#include "platform/terminal/terminal.h"
#include "platform/ui/backend.h"
#include "platform/ui/program_end.h"
#include "reports/reports.h"
#include "session.h"

extern char** environ;

namespace bench {
namespace {

constexpr int kDowns = 300;     // Down keys measured one at a time
constexpr int kPageKeys = 60;   // PgDn keys
constexpr int kLastPages = 10;  // Ctrl-PgDn keys, each after a Ctrl-PgUp
constexpr int kTimeoutMs = 20000;

// What an xterm sends for the keys used here.
constexpr const char* kEndBytes = "\033[F";
constexpr const char* kDownBytes = "\033[B";
constexpr const char* kPgDnBytes = "\033[6~";
constexpr const char* kCtrlPgUpBytes = "\033[5;5~";
constexpr const char* kCtrlPgDnBytes = "\033[6;5~";

// A pseudo-terminal of 80 x 25 whose output a thread reads (and counts) as a terminal
// emulator would.
class Pty {
 public:
  Pty() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    slave_ = ::open(ptsname(master_), O_RDWR | O_NOCTTY);
    struct winsize ws {};
    ws.ws_col = 80;
    ws.ws_row = 25;
    ioctl(master_, TIOCSWINSZ, &ws);
    drain_ = std::thread([this] {
      char buf[65536];
      while (!stop_) {
        struct pollfd p = {master_, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0) continue;
        const ssize_t n = read(master_, buf, sizeof buf);
        if (n <= 0) break;
        received_ += n;
      }
    });
  }
  ~Pty() {
    stop_ = true;
    if (drain_.joinable()) drain_.join();
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  bool ok() const { return slave_ >= 0; }
  int slave() const { return slave_; }
  // The terminal sends `bytes` in one write, as it sends a key.
  void send(const char* bytes) const {
    [[maybe_unused]] const ssize_t n = write(master_, bytes, std::strlen(bytes));
  }
  long long received() const { return received_; }

 private:
  int master_ = -1, slave_ = -1;
  std::thread drain_;
  std::atomic<bool> stop_ = false;
  std::atomic<long long> received_ = 0;
};

// The real terminal backend, telling the benchmark each time the program waits for a key.
class Watched final : public platform::Backend {
 public:
  explicit Watched(std::unique_ptr<platform::Backend> real) : real_(std::move(real)) {}

  void show(const platform::Grid& grid, const platform::CursorState& cursor) override {
    real_->show(grid, cursor);
  }
  int read_key() override {
    if (no_keys_) platform::end_program(1);  // a printout that stopped for a box
    waiting();
    return real_->read_key();
  }
  int peek_key() override { return real_->peek_key(); }
  bool wait_for_key(int hundredths) override {
    waiting();
    return real_->wait_for_key(hundredths);
  }
  void beep() override { real_->beep(); }
  int64_t clock() override { return real_->clock(); }
  platform::Date today() override { return real_->today(); }

  // A procedure that must not wait for a key ends the program instead.
  void refuse_keys() { no_keys_ = true; }
  // The procedure has returned (on its thread).
  void set_ended() {
    {
      std::lock_guard lock(mutex_);
      ended_ = true;
    }
    changed_.notify_all();
  }
  bool ended() {
    std::lock_guard lock(mutex_);
    return ended_;
  }
  long waits() {
    std::lock_guard lock(mutex_);
    return waits_;
  }
  // Waits until the program has come to a wait for a key (read_key, or wait_for_key: the
  // locator's pause) more than `seen` times and is asleep in it; false after kTimeoutMs or
  // when the procedure has returned.
  bool wait_past(long seen) {
    long tid = 0;
    {
      std::unique_lock lock(mutex_);
      if (!changed_.wait_for(lock, std::chrono::milliseconds(kTimeoutMs),
                             [&] { return waits_ > seen || ended_; }) ||
          ended_)
        return false;
      tid = tid_;
    }
    const std::string stat = "/proc/self/task/" + std::to_string(tid) + "/stat";
    for (int i = 0; i < 100000; ++i) {
      if (thread_state(stat) == 'S') return true;
      std::this_thread::yield();
    }
    return false;
  }

 private:
  static char thread_state(const std::string& stat) {
    std::FILE* f = std::fopen(stat.c_str(), "r");
    if (!f) return '?';
    char buf[256] = {};
    const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    const char* close_paren = std::strrchr(buf, ')');
    return n > 0 && close_paren && close_paren[1] == ' ' ? close_paren[2] : '?';
  }

  void waiting() {
    {
      std::lock_guard lock(mutex_);
      ++waits_;
      tid_ = static_cast<long>(syscall(SYS_gettid));
    }
    changed_.notify_all();
  }

  std::unique_ptr<platform::Backend> real_;
  bool no_keys_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
  long waits_ = 0;
  long tid_ = 0;
  bool ended_ = false;
};

// The terminal backend opened on a pseudo-terminal and installed for the program; the
// benchmark's own backend again when it goes.
class OnTerminal {
 public:
  OnTerminal() {
    if (!pty_.ok()) {
      error_ = "no pseudo-terminal";
      return;
    }
    const char* term = std::getenv("TERM");
    if (term) saved_term_ = term;
    had_term_ = term != nullptr;
    setenv("TERM", "xterm-256color", 1);
    auto real = platform::make_terminal_backend(pty_.slave(), pty_.slave(), error_);
    if (!real) return;
    watched_ = std::make_unique<Watched>(std::move(real));
    platform::set_backend(watched_.get());
  }
  ~OnTerminal() {
    watched_.reset();  // restores the terminal
    platform::set_backend(&backend());
    if (had_term_)
      setenv("TERM", saved_term_.c_str(), 1);
    else
      unsetenv("TERM");
  }
  OnTerminal(const OnTerminal&) = delete;
  OnTerminal& operator=(const OnTerminal&) = delete;

  bool ok() const { return watched_ != nullptr; }
  const std::string& error() const { return error_; }
  Watched& watched() { return *watched_; }
  Pty& pty() { return pty_; }

 private:
  Pty pty_;
  std::unique_ptr<Watched> watched_;
  std::string error_;
  std::string saved_term_;
  bool had_term_ = false;
};

void iteration_time(benchmark::State& state, double seconds) {
  state.SetIterationTime(seconds > 0 ? seconds : 1e-9);
}

double thread_cpu_seconds(pthread_t thread) {
  clockid_t id;
  if (pthread_getcpuclockid(thread, &id) != 0) return 0;
  timespec ts{};
  clock_gettime(id, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// write() calls the whole process has made (Linux: /proc/self/io).
long long process_writes() {
  std::FILE* f = std::fopen("/proc/self/io", "r");
  if (!f) return -1;
  char line[128];
  long long n = -1;
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, "syscw:", 6) == 0) n = std::atoll(line + 6);
  std::fclose(f);
  return n;
}

// ---- the printed card list through the terminal, beside the sqlite3 tool ---------------------

// The sqlite3 tool writing the printed fields of every card in NAME order to `path`; its wall
// time from start to end, NAN when it failed.
double sqlite3_list(const std::string& path) {
  std::vector<std::string> words{
      "sqlite3", "CARDFILE.DAT",
      "SELECT LASTNAME, ISSUEYEAR, ISSUECOMPANY, CARDNUMBER, CATEGORY, VALUE FROM records "
      "ORDER BY LASTNAME, FIRSTNAME, rowid"};
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const Stopwatch watch;
  pid_t pid = 0;
  int status = -1;
  if (posix_spawnp(&pid, "sqlite3", &actions, nullptr, argv.data(), environ) == 0)
    waitpid(pid, &status, 0);
  const double t = watch.elapsed().wall;
  posix_spawn_file_actions_destroy(&actions);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? t : NAN;
}

uintmax_t size_of(const std::string& path) {
  std::error_code ec;
  const uintmax_t n = std::filesystem::file_size(path, ec);
  return ec ? 0 : n;
}

void BM_CardListOnTerminal(benchmark::State& state) {
  Figure& f = figure("11a");
  const std::string path = (collection().dir / "CARDLIST-TERMINAL.PRN").string();
  const std::string bare_path = (collection().dir / "SQLITE3.TXT").string();
  for (auto _ : state) {
    std::filesystem::remove(path);
    setenv("HOBBYDEX_PRINTER", path.c_str(), 1);
    double t = 0;
    {
      OnTerminal terminal;
      if (!terminal.ok()) {
        failed("11a", terminal.error());
        return;
      }
      terminal.watched().refuse_keys();
      const Stopwatch watch;
      try {
        CARDLIST();
      } catch (const platform::ProgramEnd&) {
        failed("11a", "CARDLIST waited for a key");
      }
      t = watch.elapsed().wall;
    }
    f.ours.push_back(t);
    iteration_time(state, t);
    const double bare = sqlite3_list(bare_path);
    if (std::isnan(bare)) failed("11a", "the sqlite3 tool failed (is it installed?)");
    f.bare.push_back(bare);
    char note[128];
    std::snprintf(note, sizeof note, "%.1f MiB printed; sqlite3 wrote %.1f MiB",
                  static_cast<double>(size_of(path)) / (1 << 20),
                  static_cast<double>(size_of(bare_path)) / (1 << 20));
    f.note = note;
  }
}

// ---- keys in the browsers through the terminal ------------------------------------------------

struct KeyCost {
  std::vector<double> cpu;        // processor time of the program's thread, per key
  std::vector<long long> writes;  // write() calls, per key
};

std::string writes_note(const KeyCost& k) {
  if (k.writes.empty()) return "no keys";
  long long sum = 0, most = 0;
  for (long long w : k.writes) {
    sum += w;
    most = std::max(most, w);
  }
  const double cpu_most = *std::max_element(k.cpu.begin(), k.cpu.end());
  char buf[128];
  std::snprintf(buf, sizeof buf, "write() calls/key %.2f (max %lld); slowest key %s",
                static_cast<double>(sum) / static_cast<double>(k.writes.size()), most,
                format_seconds(cpu_most).c_str());
  return buf;
}

double mean(const std::vector<double>& v) {
  double s = 0;
  for (double x : v) s += x;
  return v.empty() ? NAN : s / static_cast<double>(v.size());
}

// One browser on the terminal: End, then Down, PgDn and Ctrl-PgDn keys, each sent alone and
// measured from the moment it is sent until the program is asleep in its next wait for a key.
// In a browser with a locator that wait is the locator's half second of quiet, after which
// the key moves the bar: there a key's moving is measured in the interval of the key after it
// (`deferred`), and a key whose own cost does not count (End) follows the last one measured.
void browse_on_terminal(void (*procedure)(), bool deferred, const char* down_id,
                        const char* page_id, const char* last_id, benchmark::State& state) {
  OnTerminal terminal;
  if (!terminal.ok()) {
    for (const char* id : {down_id, page_id, last_id}) failed(id, terminal.error());
    return;
  }
  Watched& w = terminal.watched();
  Pty& pty = terminal.pty();
  REQUEST = 0;
  std::thread program([&] {
    try {
      procedure();
    } catch (const platform::ProgramEnd&) {
    }
    w.set_ended();
  });
  KeyCost down, page, last;
  std::vector<std::pair<const char*, KeyCost*>> keys;
  keys.emplace_back(kEndBytes, nullptr);
  for (int i = 0; i < kDowns; ++i) keys.emplace_back(kDownBytes, &down);
  for (int i = 0; i < kPageKeys; ++i) keys.emplace_back(kPgDnBytes, &page);
  for (int i = 0; i < kLastPages; ++i) {
    keys.emplace_back(kCtrlPgUpBytes, nullptr);
    keys.emplace_back(kCtrlPgDnBytes, &last);
    keys.emplace_back(kEndBytes, nullptr);
  }

  const pthread_t handle = program.native_handle();
  bool ok = w.wait_past(0);
  KeyCost* previous = nullptr;
  for (const auto& [bytes, cost] : keys) {
    if (!ok) break;
    const long seen = w.waits();
    const double cpu = thread_cpu_seconds(handle);
    const long long writes = process_writes();
    pty.send(bytes);
    ok = w.wait_past(seen);
    KeyCost* to = deferred ? previous : cost;
    if (to && ok) {
      to->cpu.push_back(thread_cpu_seconds(handle) - cpu);
      to->writes.push_back(process_writes() - writes - 1);  // less the key sent
    }
    previous = cost;
  }
  for (int i = 0; i < 5 && !w.ended(); ++i) {
    pty.send("\033");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (!w.ended()) pty.send("\003");  // Ctrl-C ends the program
  program.join();
  if (!ok) {
    for (const char* id : {down_id, page_id, last_id})
      failed(id, "the browser ended or stopped answering");
    return;
  }
  figure(down_id).ours.push_back(mean(down.cpu));
  figure(down_id).note = writes_note(down);
  figure(page_id).ours.push_back(mean(page.cpu));
  figure(page_id).note = writes_note(page);
  figure(last_id).ours.push_back(mean(last.cpu));
  figure(last_id).note = writes_note(last);
  iteration_time(state, mean(down.cpu));
}

void BM_NameViewOnTerminal(benchmark::State& state) {
  for (auto _ : state) browse_on_terminal(NAMEVIEW, true, "11b", "11c", "11d", state);
}

void BM_EnterTeamsOnTerminal(benchmark::State& state) {
  for (auto _ : state) browse_on_terminal(ENTERTEAMS, false, "11e", "11f", "11g", state);
}

}  // namespace

void declare_terminal_figures() {
  constexpr double ms = 1e-3;
  const Clock wall = Clock::kWall, cpu = Clock::kCpu;
  declare("11a", "CARDLIST through a pseudo-terminal (xterm-256color)", wall, 0,
          "the sqlite3 tool (a process of its own) writing the printed fields of every card "
          "ORDER BY LASTNAME, FIRSTNAME to a file; run after each CARDLIST")
      .ratio_aim = 1.1;
  declare("11b", "terminal: NAMEVIEW Down on the bottom row, per key", cpu, 0.2 * ms);
  declare("11c", "terminal: NAMEVIEW PgDn, per key", cpu, 0.2 * ms);
  declare("11d", "terminal: NAMEVIEW Ctrl-PgDn, per key", cpu, 0.2 * ms);
  declare("11e", "terminal: ENTERTEAMS Down on the bottom row, per key", cpu, 0.2 * ms);
  declare("11f", "terminal: ENTERTEAMS PgDn, per key", cpu, 0.2 * ms);
  declare("11g", "terminal: ENTERTEAMS Ctrl-PgDn, per key", cpu, 0.2 * ms);
}

void register_terminal_benchmarks() {
  register_group("11a_cardlist_on_terminal", BM_CardListOnTerminal);
  register_group("11b_nameview_keys_on_terminal", BM_NameViewOnTerminal);
  register_group("11e_enterteams_keys_on_terminal", BM_EnterTeamsOnTerminal);
}

}  // namespace bench
