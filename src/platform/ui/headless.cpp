/*
 * Plays scripted keys to a program and records what it shows, so a test on another thread can
 * drive and inspect it. push_key queues keys that read_key, wait_for_key and peek_key hand to the
 * program, moving a virtual clock by their delays instead of sleeping. One mutex guards the shared
 * state, and one condition variable serves both directions: a new key wakes the program, and a
 * program blocked for a key wakes wait_idle. The getters return copies, which a test can keep
 * while the program goes on drawing.
 */
#include "platform/ui/headless.h"

#include <chrono>

#include "platform/ui/keys.h"
#include "platform/ui/program_end.h"

namespace platform {

void HeadlessBackend::push_key(int key, int delay) {
  std::lock_guard lock(mu_);
  keys_.push_back({key, delay});
  cv_.notify_all();
}

// waiting_ stays true after push_key until the program thread wakes, so the test for an empty
// queue is what stops this from reporting idle while a key is still to be taken.
bool HeadlessBackend::wait_idle(int timeout_ms) {
  std::unique_lock lock(mu_);
  return cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                      [&] { return finished_ || (waiting_ && keys_.empty()); });
}

void HeadlessBackend::set_finished() {
  std::lock_guard lock(mu_);
  finished_ = true;
  cv_.notify_all();
}

bool HeadlessBackend::finished() const {
  std::lock_guard lock(mu_);
  return finished_;
}

void HeadlessBackend::close() {
  std::lock_guard lock(mu_);
  closed_ = true;
  cv_.notify_all();
}

void HeadlessBackend::reset() {
  std::lock_guard lock(mu_);
  keys_.clear();
  shown_ = Grid{};
  status_lines_.clear();
  status_attrs_.clear();
  keep_frames_ = false;
  frames_.clear();
  beeps_ = 0;
  waiting_ = finished_ = closed_ = false;
}

Grid HeadlessBackend::shown() const {
  std::lock_guard lock(mu_);
  return shown_;
}

std::vector<std::string> HeadlessBackend::status_lines() const {
  std::lock_guard lock(mu_);
  return status_lines_;
}

std::vector<uint8_t> HeadlessBackend::status_attrs() const {
  std::lock_guard lock(mu_);
  return status_attrs_;
}

int HeadlessBackend::beeps() const {
  std::lock_guard lock(mu_);
  return beeps_;
}

size_t HeadlessBackend::pending_keys() const {
  std::lock_guard lock(mu_);
  return keys_.size();
}

void HeadlessBackend::set_clock(int64_t h) {
  std::lock_guard lock(mu_);
  clock_ = h;
}

void HeadlessBackend::set_date(const Date& d) {
  std::lock_guard lock(mu_);
  date_ = d;
}

CursorState HeadlessBackend::cursor() const {
  std::lock_guard lock(mu_);
  return cursor_;
}

void HeadlessBackend::show(const Grid& grid, const CursorState& cursor) {
  std::lock_guard lock(mu_);
  shown_ = grid;
  cursor_ = cursor;
  if (keep_frames_) frames_.push_back(grid);
  std::string row;
  for (const Cell& c : grid[kScreenRows - 1]) row += static_cast<char>(c.ch);
  const uint8_t attr = grid[kScreenRows - 1][kScreenCols / 2].attr;
  // Both vectors grow together, so finding one non-empty makes back() valid on both.
  if (status_lines_.empty() || status_lines_.back() != row || status_attrs_.back() != attr) {
    status_lines_.push_back(row);
    status_attrs_.push_back(attr);
  }
}

void HeadlessBackend::keep_frames() {
  std::lock_guard lock(mu_);
  keep_frames_ = true;
}

std::vector<Grid> HeadlessBackend::frames() const {
  std::lock_guard lock(mu_);
  return frames_;
}

int HeadlessBackend::read_key() {
  std::unique_lock lock(mu_);
  waiting_ = true;
  cv_.notify_all();
  // Keys queued before close() are still delivered; only an empty queue ends the program.
  cv_.wait(lock, [&] { return closed_ || !keys_.empty(); });
  waiting_ = false;
  if (keys_.empty()) {
    lock.unlock();
    end_program(kClosedExitCode);
  }
  const Pending p = keys_.front();
  keys_.pop_front();
  clock_ += p.delay;
  return p.key;
}

int HeadlessBackend::peek_key() {
  std::lock_guard lock(mu_);
  // A key whose delay has not run out has not arrived yet, so it is not reported.
  if (keys_.empty() || keys_.front().delay > 0) return kNoKey;
  return keys_.front().key;
}

bool HeadlessBackend::wait_for_key(int hundredths) {
  std::unique_lock lock(mu_);
  if (keys_.empty()) {
    // Nothing typed ahead: the quiet time passes.
    clock_ += hundredths;
    return false;
  }
  Pending& p = keys_.front();
  if (p.delay <= hundredths) {
    clock_ += p.delay;
    p.delay = 0;
    return true;
  }
  // The rest of the delay stays with the key. With a delay of 150, a wait of 100 returns false and
  // leaves 50; a second wait of 100 advances the clock by only 50 and returns true.
  p.delay -= hundredths;
  clock_ += hundredths;
  return false;
}

void HeadlessBackend::beep() {
  std::lock_guard lock(mu_);
  ++beeps_;
}

int64_t HeadlessBackend::clock() {
  std::lock_guard lock(mu_);
  return clock_;
}

Date HeadlessBackend::today() {
  std::lock_guard lock(mu_);
  return date_;
}

}  // namespace platform
