// The store's private header of a file's connection: the sqlite3 connection with its statement
// cache, its queries and its transactions, and the write transaction that rolls back unless it
// commits.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/store/sql.h"

namespace platform::store {

struct OrderStatements {
  Stmt forward, backward, walk_forward, walk_backward;
  Stmt notes_forward, notes_backward;  // record order only
  Stmt split_forward, split_backward;  // key orders: the records without their notes
  Stmt few_forward;                    // key orders: a pass of a few fields (few_fields.cpp)
};
struct KeyStatements {
  Stmt insert, insert_over, erase, duplicate, find;
};

// The file's own connection: the data file with the note file and the key files attached, its
// statement cache, and its transactions (the read transaction the reads share, or a write's).
struct Connection {
  sqlite3* db = nullptr;
  std::shared_ptr<CollectionLock> collection_lock;
  bool open = false;
  std::vector<bool> key_attached;
  std::vector<OrderStatements> orders;  // [0] record order, [k + 1] key k
  std::vector<KeyStatements> keys;
  std::vector<Stmt> agree_stmts;  // [0] data file, [k + 1] key file k
  Stmt by_pointer, insert_record, update_record, delete_record, insert_note, delete_note,
      count_records, tally_records, highest_rid, free_rid, begin_stmt, begin_read_stmt, noted_stmt,
      note_stmt, commit_stmt, rollback_stmt, history_stmt;
  bool reading = false;  // the read transaction of the reads is open
  // A find's: the connection the query functions were given to, and its test of whether the key
  // files are in step with the records.
  sqlite3* functions_on = nullptr;
  Stmt keys_in_step_stmt;
  // A find's last statements with their SQL, the most recently used first (find.cpp).
  std::vector<std::pair<std::string, Stmt>> find_stmts;

  // Each gives SQLite's result.
  int exec(const std::string& sql);
  // Runs a statement with one number bound to ?1.
  int exec_with(const std::string& sql, int64_t value);
  // One integer from a query run once (`found`: whether it gave a row).
  int query_int(const std::string& sql, int64_t* value, bool* found = nullptr);
  // A statement for one use, not kept.
  int prepare(const std::string& sql, Stmt* out) { return prepare_once(db, sql, out); }
  // A query run once, each row to `row` until it returns false (see each_row_on).
  template <class Row>
  int each_row(const std::string& sql, Row&& row,
               const std::function<void(sqlite3_stmt*)>& bind = nullptr) {
    return each_row_on(db, sql, std::forward<Row>(row), bind);
  }
  // A statement of the cache, prepared the first time it is needed.
  template <class MakeSql>
  int prepared(Stmt& slot, MakeSql&& make_sql, sqlite3_stmt** out) {
    if (!slot) {
      const std::string sql = make_sql();
      sqlite3_stmt* s = nullptr;
      const int rc =
          sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
      if (rc != SQLITE_OK) {
        sqlite3_finalize(s);
        return rc;
      }
      slot.reset(s);
    }
    *out = slot.get();
    return SQLITE_OK;
  }
  // Runs a statement that returns no rows and resets it.
  static int run(sqlite3_stmt* s);
  int attach(const std::string& file, const std::string& schema, const char* mode);
  // The write transaction (BEGIN IMMEDIATE), and its end.
  int begin();
  int commit();
  // Undoes everything of the transaction that is open, if one is; it throws nothing (a write
  // transaction ends with it while an exception leaves the write).
  void rollback() noexcept;
};

// The write transaction of an add, change, delete, create or key rebuild (BEGIN IMMEDIATE):
// unless commit() worked, everything written in it is rolled back when it goes out of scope.
class WriteTransaction {
 public:
  explicit WriteTransaction(Connection& file) : file_(file) {}
  ~WriteTransaction() {
    if (begun_ && !committed_) file_.rollback();
  }
  WriteTransaction(const WriteTransaction&) = delete;
  WriteTransaction& operator=(const WriteTransaction&) = delete;
  int begin() {  // SQLite's result
    begun_ = true;
    return file_.begin();
  }
  int commit() {  // SQLite's result; SQLITE_OK keeps what was written
    const int rc = file_.commit();
    committed_ = rc == SQLITE_OK;
    return rc;
  }

 private:
  Connection& file_;
  bool begun_ = false;
  bool committed_ = false;
};

}  // namespace platform::store
