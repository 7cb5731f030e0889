// Running program procedures for the benchmark, as the scenario tests do but without GoogleTest.
//
// A Session starts a procedure on a thread of its own with the headless backend installed and
// waits until it asks for its first key (or ends). Keys are pushed all at once and the session
// waits until the program is idle again, so the time measured is the program working through
// them, not the handing over of each key. The backend notes, at every key the program reads,
// how many records the program read for the key before it (testing/read_count.h).
//
// Clocks: wall time on the steady clock, processor time of the whole process
// (CLOCK_PROCESS_CPUTIME_ID; the benchmark's own thread sleeps while the program works).
#pragma once

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/headless.h"

namespace bench {

double wall_seconds();
double cpu_seconds();

struct Span {
  double wall = 0;
  double cpu = 0;
};

// Measures a stretch of work done on this thread (or by the program thread while this one
// waits).
class Stopwatch {
 public:
  Stopwatch() : wall_(wall_seconds()), cpu_(cpu_seconds()) {}
  Span elapsed() const { return {wall_seconds() - wall_, cpu_seconds() - cpu_}; }

 private:
  double wall_, cpu_;
};

class BenchBackend : public platform::HeadlessBackend {
 public:
  int read_key() override;
  // From now on (the program waiting for a key), every key's records read are kept.
  void start_segment();
  const std::vector<long>& reads_per_key() const { return reads_; }

 private:
  long mark_ = 0;
  bool counting_ = false;
  std::vector<long> reads_;
};

// The backend the benchmark installs at start.
BenchBackend& backend();
// The screen as the program last showed it, as UTF-8 lines (for a failure's explanation).
std::string shown_screen();

class Session {
 public:
  // Starts the procedure and waits until it is idle; started() is the time that took.
  explicit Session(std::function<void()> procedure);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  Span started() const { return started_; }
  // Pushes the keys (each with the delay, in hundredths of the virtual clock) and waits until
  // the program is idle or has ended.
  Span keys(const std::vector<int>& keys, int delay_hundredths = 0);
  Span key(int key) { return keys({key}); }
  // True when the procedure has returned (or ended the program).
  bool finished() const;
  // False once the program failed to come back for a key in time or threw something other
  // than the program's end.
  bool ok() const { return ok_ && error_.empty(); }
  const std::string& error() const { return error_; }
  // Ends a procedure still waiting for keys and joins its thread.
  void stop();

 private:
  bool wait();

  std::thread thread_;
  Span started_;
  bool ok_ = true;
  std::string error_;
};

}  // namespace bench
