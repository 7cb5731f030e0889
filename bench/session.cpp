#include "session.h"

#include <time.h>

#include <chrono>
#include <exception>

#include "platform/ui/cp437.h"
#include "platform/ui/program_end.h"
#include "platform/ui/screen.h"
#include "testing/read_count.h"

namespace bench {

namespace {
constexpr int kIdleTimeoutMs = 120000;  // far above anything measured here
}  // namespace

double wall_seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

int BenchBackend::read_key() {
  // Runs on the program thread before it waits; the benchmark thread reads the counts only
  // after wait_idle(), which the base class's lock orders after this.
  const long now = testing_support::records_read();
  if (counting_) reads_.push_back(now - mark_);
  mark_ = now;
  counting_ = true;
  return HeadlessBackend::read_key();
}

void BenchBackend::start_segment() {
  reads_.clear();
  mark_ = testing_support::records_read();
}

BenchBackend& backend() {
  static BenchBackend b;
  return b;
}

std::string shown_screen() {
  const platform::Grid g = backend().shown();
  std::string out;
  for (const auto& row : g) {
    std::string cp;
    for (const platform::Cell& c : row) cp += static_cast<char>(c.ch);
    out += platform::cp437_to_utf8(cp) + "\n";
  }
  return out;
}

Session::Session(std::function<void()> procedure) {
  BenchBackend& b = backend();
  b.reset();
  const Stopwatch watch;
  thread_ = std::thread([this, procedure = std::move(procedure)] {
    try {
      procedure();
    } catch (const platform::ProgramEnd&) {
      // stop(), or the program ending itself: either way the procedure is over.
    } catch (const std::exception& e) {
      error_ = e.what();
    } catch (...) {
      error_ = "unknown exception";
    }
    platform::refresh();
    backend().set_finished();
  });
  ok_ = wait();
  started_ = watch.elapsed();
}

Session::~Session() {
  stop();
}

bool Session::wait() {
  return backend().wait_idle(kIdleTimeoutMs);
}

Span Session::keys(const std::vector<int>& keys, int delay) {
  BenchBackend& b = backend();
  const Stopwatch watch;
  for (int k : keys) b.push_key(k, delay);
  if (!wait()) ok_ = false;
  return watch.elapsed();
}

bool Session::finished() const {
  return backend().finished();
}

void Session::stop() {
  if (thread_.joinable()) {
    backend().close();
    thread_.join();
  }
}

}  // namespace bench
