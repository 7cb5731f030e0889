/*
 * Passes fixed-size entries from one putting thread to any number of getters through a temporary
 * file. put() gathers entries in memory and write_pending() appends them in blocks, then raises
 * readable_ under the lock and wakes the getters. get() waits for that mark to pass its reader's
 * position, reads a block into the reader and copies entries out of it. finish() or abandon() has
 * to end the putting, or a getter that has caught up keeps waiting unless a file operation fails.
 */
#include "platform/store/record_queue.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/store/temp_file.h"

namespace platform {

namespace {

constexpr size_t kBlockRecords = 256;  // records written or read at a time

}  // namespace

RecordQueue::RecordQueue(size_t record_size, size_t note_size)
    : record_(record_size), note_(note_size), entry_(sizeof(int64_t) + record_size + note_size) {
  if ((fd_ = unnamed_temp_file(&dir_)) < 0) error_ = errno;
}

RecordQueue::~RecordQueue() {
  if (fd_ >= 0) ::close(fd_);
}

void RecordQueue::fail(int e) {
  std::lock_guard<std::mutex> held(lock_);
  if (error_ == 0) error_ = e;
  grown_.notify_all();
}

int RecordQueue::error() {
  std::lock_guard<std::mutex> held(lock_);
  return error_;
}

void RecordQueue::put(int64_t number, const uint8_t* record, const uint8_t* note) {
  const auto* r = reinterpret_cast<const uint8_t*>(&number);
  pending_.insert(pending_.end(), r, r + sizeof number);
  pending_.insert(pending_.end(), record, record + record_);
  if (note_ > 0) pending_.insert(pending_.end(), note, note + note_);
  // With 7-byte records and 3-byte notes an entry takes 8 + 7 + 3 = 18 bytes, so a write falls due
  // at 256 * 18 = 4608 bytes.
  if (pending_.size() >= kBlockRecords * entry_) write_pending();
}

void RecordQueue::write_pending() {
  if (put_failed_) pending_.clear();  // nothing after a record that was lost
  if (pending_.empty()) return;
  const uint8_t* p = pending_.data();
  size_t n = pending_.size();
  size_t offset = written_;
  while (n > 0 && fd_ >= 0) {
    const ssize_t w = ::pwrite(fd_, p, n, static_cast<off_t>(offset));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      fail(w < 0 ? errno : EIO);
      break;
    }
    p += w;
    n -= static_cast<size_t>(w);
    offset += static_cast<size_t>(w);
  }
  pending_.clear();
  if (n > 0 || fd_ < 0) {  // failed: the getters stop, and nothing part-written is readable
    put_failed_ = true;
    return;
  }
  written_ = offset;
  std::lock_guard<std::mutex> held(lock_);
  readable_ = written_;
  grown_.notify_all();
}

void RecordQueue::finish() {
  write_pending();
  std::lock_guard<std::mutex> held(lock_);
  finished_ = true;
  grown_.notify_all();
}

void RecordQueue::abandon() {
  std::lock_guard<std::mutex> held(lock_);
  abandoned_ = true;
  grown_.notify_all();
}

bool RecordQueue::wait_end() {
  std::unique_lock<std::mutex> held(lock_);
  // A file error does not end this wait: finish() or abandon() is needed even after a failed
  // write.
  grown_.wait(held, [&] { return finished_ || abandoned_; });
  return finished_ && !abandoned_;
}

bool RecordQueue::complete() {
  std::lock_guard<std::mutex> held(lock_);
  return finished_ && !abandoned_ && error_ == 0;
}

bool RecordQueue::get(Reader& reader, int64_t* number, uint8_t* record, uint8_t* note) {
  if (reader.at_ == reader.block_.size()) {
    size_t n = 0;
    {
      std::unique_lock<std::mutex> held(lock_);
      grown_.wait(held,
                  [&] { return readable_ > reader.read_ || finished_ || abandoned_ || error_; });
      // After finish() this is false while entries are left unread, so a slow getter still
      // receives them.
      if (abandoned_ || error_ || readable_ == reader.read_) return false;
      // Both terms are multiples of entry_, so at_ later lands exactly on the block's end.
      n = std::min(readable_ - reader.read_, kBlockRecords * entry_);
    }
    reader.block_.resize(n);
    size_t got = 0;
    while (got < n) {
      // Read without the lock: bytes below readable_ are not written again, and pread() does not
      // move the file offset the getters share.
      const ssize_t r =
          ::pread(fd_, reader.block_.data() + got, n - got, static_cast<off_t>(reader.read_ + got));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) {
        fail(r < 0 ? errno : EIO);
        return false;
      }
      got += static_cast<size_t>(r);
    }
    reader.read_ += n;
    reader.at_ = 0;
  }
  const uint8_t* p = reader.block_.data() + reader.at_;
  std::memcpy(number, p, sizeof *number);
  std::memcpy(record, p + sizeof *number, record_);
  if (note_ > 0) std::memcpy(note, p + sizeof *number + record_, note_);
  reader.at_ += entry_;
  return true;
}

}  // namespace platform
