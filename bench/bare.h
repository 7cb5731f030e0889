// The bare SQLite library, as the benchmark uses it: to fill the collection's files quickly and
// to do the same work as the program without the program's layers (the baselines).
//
// Failures are not expected here; one that happens is printed and marks the baseline as
// failed (ok() false) rather than ending the run.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>

#include "platform/store/store.h"

namespace bench {

class Stmt {
 public:
  Stmt() = default;
  Stmt(sqlite3* db, const std::string& sql);
  ~Stmt();
  Stmt(Stmt&& other) noexcept : s_(other.s_) { other.s_ = nullptr; }
  Stmt& operator=(Stmt&& other) noexcept;
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;

  sqlite3_stmt* get() const { return s_; }
  explicit operator bool() const { return s_ != nullptr; }
  // Steps once: true on a row.
  bool step();
  // Steps to the end (a statement without rows); false on an error.
  bool run();
  void reset();
  void bind_text(int index, const std::string& text);
  void bind_int(int index, int64_t value);

 private:
  sqlite3_stmt* s_ = nullptr;
};

// A connection in multi-thread mode (no mutex per call), like the store's.
class Db {
 public:
  Db() = default;
  explicit Db(const std::string& path, bool create = false);
  ~Db();
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  sqlite3* get() const { return db_; }
  bool ok() const { return db_ != nullptr && ok_; }
  // Runs SQL text without parameters; false (and printed) on an error.
  bool exec(const std::string& sql);
  Stmt prepare(const std::string& sql);
  void close();

 private:
  sqlite3* db_ = nullptr;
  bool ok_ = true;
};

// `"NAME"` quoting of an identifier.
std::string quoted(const char* name);
// The field columns of a file, quoted and separated by commas.
std::string column_list(const platform::FileSpec& spec, const char* prefix = "");
// "?1, ?2, ..." for the fields.
std::string parameter_list(const platform::FileSpec& spec);
// The columns of key k, in comparison order.
std::string key_columns(const platform::FileSpec& spec, int k);
// Binds the record's fields as parameters 1..n as the store writes them: texts as UTF-8 (the
// benchmark's texts are plain ASCII) without their trailing blanks, numbers as numbers.
void bind_record(sqlite3_stmt* s, const platform::FileSpec& spec, const void* record);
// Reads every column of the current row (what a reader does with each value); the sum keeps
// the compiler from dropping the work.
int64_t touch_row(sqlite3_stmt* s);

}  // namespace bench
