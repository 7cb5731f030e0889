// The headless backend: a scripted keyboard, a virtual clock and a record of what was shown.
//
// Scenario tests run program procedures on a thread of their own with this backend installed.
// The test pushes keys and waits until the program is idle (blocked for its next key, or
// finished); it then reads the screen grid, the files and the printer output. Each pushed key
// may carry a delay: the virtual clock advances by that many hundredths before the key
// arrives, so "quickly" and "after a pause" are exact. A wait for a key with a timeout advances
// the clock by the timeout when the key does not come within it.
//
// close() makes the program end (ProgramEnd with code -1) as soon as it waits for a key that
// is not queued, so a test can always stop a procedure that is still running, and a test on
// the program's own thread can push its keys, close, and never block.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ui/backend.h"

namespace platform {

class HeadlessBackend : public Backend {
 public:
  static constexpr int kClosedExitCode = -1;

  // --- the test's side (any thread) ---
  void push_key(int key, int delay_hundredths = 0);
  // Waits until the program waits for a key that is not there, or has finished (see
  // set_finished). False on timeout.
  bool wait_idle(int timeout_ms = 10000);
  void set_finished();  // the program thread has ended
  bool finished() const;
  void close();
  void reset();

  Grid shown() const;  // the grid as last shown
  // From now on every grid shown is kept (for a test that asserts what showed before what).
  void keep_frames();
  std::vector<Grid> frames() const;
  // Row 25 of every shown frame that differs from the one before: its text and the attribute
  // of its middle cell.
  std::vector<std::string> status_lines() const;
  std::vector<uint8_t> status_attrs() const;
  int beeps() const;
  size_t pending_keys() const;
  void set_clock(int64_t hundredths);
  void set_date(const Date& date);

  // --- the program's side ---
  void show(const Grid& grid, const CursorState& cursor) override;
  int read_key() override;
  int peek_key() override;
  bool wait_for_key(int hundredths) override;
  void beep() override;
  int64_t clock() override;
  Date today() override;
  CursorState cursor() const;

 private:
  struct Pending {
    int key;
    int delay;
  };
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::deque<Pending> keys_;
  Grid shown_{};
  bool keep_frames_ = false;
  std::vector<Grid> frames_;
  CursorState cursor_;
  std::vector<std::string> status_lines_;
  std::vector<uint8_t> status_attrs_;
  int beeps_ = 0;
  int64_t clock_ = 12 * 360000;  // noon
  Date date_{2026, 3, 5};
  bool waiting_ = false;
  bool finished_ = false;
  bool closed_ = false;
};

}  // namespace platform
