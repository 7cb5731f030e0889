// Records handed from the thread that makes them to threads that take them, through a temporary
// file.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

// Records (a number, the record's bytes and its note's) put by one thread and got by others as
// they come, each getter through a reader of its own. They go through a temporary file, so that
// a getter may fall behind without memory growing.
class RecordQueue {
 public:
  RecordQueue(size_t record_size, size_t note_size);
  ~RecordQueue();
  RecordQueue(const RecordQueue&) = delete;
  RecordQueue& operator=(const RecordQueue&) = delete;

  void put(int64_t number, const uint8_t* record, const uint8_t* note);
  // Everything put can be got; get() returns false after the last.
  void finish();
  // get() returns false from now on.
  void abandon();
  // Where one getter is.
  class Reader {
    friend class RecordQueue;
    std::vector<uint8_t> block_;  // read, being got
    size_t at_ = 0;               // the next record in block_
    size_t read_ = 0;             // bytes of the file read
  };
  // The next record into the buffers; false at the end, once abandoned, or when a file
  // operation failed.
  bool get(Reader& reader, int64_t* number, uint8_t* record, uint8_t* note);
  // Waits until the putter has finished or abandoned the queue: true when it finished (what it
  // wrote before finish() is then seen by the caller).
  bool wait_end();
  size_t record_size() const { return record_; }
  size_t note_size() const { return note_; }
  // 0, or the errno of the first failed file operation.
  int error();
  // The directory of the temporary file (the one a failure concerns).
  const std::string& directory() const { return dir_; }
  // Finished, and neither abandoned nor failed: a getter whose get() returned false has had
  // every record.
  bool complete();

 private:
  void write_pending();
  void fail(int e);

  size_t record_, note_, entry_;
  int fd_ = -1;
  std::string dir_;
  std::vector<uint8_t> pending_;  // put, not yet written (the putter's)
  size_t written_ = 0;            // bytes written to the file (the putter's)
  bool put_failed_ = false;       // a write failed (the putter's)
  std::mutex lock_;
  std::condition_variable grown_;
  size_t readable_ = 0;  // bytes of whole records in the file (guarded)
  bool finished_ = false, abandoned_ = false;
  int error_ = 0;
};

}  // namespace platform
