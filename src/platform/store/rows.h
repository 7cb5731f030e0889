// Rows on their way into a file during a bulk add: a batch for one multi-row INSERT, and a queue
// of records between the thread that makes them and the one that inserts them.
#pragma once

#include <sqlite3.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/store/impl.h"

namespace platform::store {

// Rows waiting for one multi-row INSERT: each a rid and the bytes its other values are bound
// from, bound only when the statement runs (texts without a copy: the bytes stay until then).
class RowBatch {
 public:
  static constexpr size_t kRows = 64;  // rows inserted by one statement
  using Bind = std::function<int(sqlite3_stmt*, int first, const uint8_t* bytes)>;
  // `into`: "table(columns..., rid)"; `values`: the parameters of a row besides its rid.
  RowBatch(sqlite3* db, std::string into, int values, size_t width, Bind bind);
  // SQLite's result: the rows run when the batch is full.
  int add(int64_t rid, const uint8_t* bytes);
  // Inserts the rows waiting; SQLite's result.
  int run();

 private:
  sqlite3* db_;
  std::string into_;
  int values_;
  size_t width_;
  Bind bind_;
  std::vector<int64_t> rids_;
  std::vector<uint8_t> bytes_;
  Stmt full_;
};

// Records with their rids and notes, put by one thread and got by others as they come, each
// getter through a reader of its own. They go through a temporary file, so that a getter may
// fall behind without memory growing.
class RecordQueue {
 public:
  RecordQueue(size_t record_size, size_t note_size);
  ~RecordQueue();
  RecordQueue(const RecordQueue&) = delete;
  RecordQueue& operator=(const RecordQueue&) = delete;

  void put(int64_t rid, const uint8_t* record, const uint8_t* note);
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
  bool get(Reader& reader, int64_t* rid, uint8_t* record, uint8_t* note);
  // 0, or the errno of the first failed file operation.
  int error();
  // Every record put was got: finished, not abandoned, no error.
  bool complete();

 private:
  void write_pending();
  void fail(int e);

  size_t record_, note_, entry_;
  int fd_ = -1;
  std::vector<uint8_t> pending_;  // put, not yet written (the putter's)
  size_t written_ = 0;            // bytes written to the file (the putter's)
  std::mutex lock_;
  std::condition_variable grown_;
  size_t readable_ = 0;  // bytes of whole records in the file (guarded)
  bool finished_ = false, abandoned_ = false;
  int error_ = 0;
};

}  // namespace platform::store
