// The store's private header of its SQLite plumbing: statements and their running, connections,
// the files' URIs and settings, and the objects of a file's schema.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform::store {

// The lock on a collection's directory (flock), shared by every file of this process that is
// open there, and released when the last of them closes.
struct CollectionLock;

struct StmtDeleter {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

// A statement prepared on `db` for one use (not kept in a cache); SQLite's result.
int prepare_once(sqlite3* db, const std::string& sql, Stmt* out);
// Runs `sql` once on `db`: `bind` (when given) binds its parameters, then `row` takes each row
// until it returns false. SQLite's result: SQLITE_OK once the rows ended or `row` stopped them.
template <class Row>
int each_row_on(sqlite3* db, const std::string& sql, Row&& row,
                const std::function<void(sqlite3_stmt*)>& bind = nullptr) {
  Stmt s;
  int rc = prepare_once(db, sql, &s);
  if (rc != SQLITE_OK) return rc;
  if (bind) bind(s.get());
  while ((rc = sqlite3_step(s.get())) == SQLITE_ROW)
    if (!row(s.get())) return SQLITE_OK;
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// A path as an SQLite URI file name, with the characters that would end the path escaped.
std::string uri(const std::string& path, const char* mode);
// For check_data_version: no earlier version of a data file is taken as it is.
constexpr int kUpgradeEvery = 1 << 30;
constexpr int kDataCacheKiB = 16 * 1024;   // page cache of the data file (SQLite: 2 MiB)
constexpr int kFewSortKiB = 2 * 1024;      // and while a pass of a few fields sorts
constexpr int kValuesCacheKiB = 4 * 1024;  // and while a revalue writes
// What sorting one key's entries may hold: at the largest collection the widest key's entries
// are sorted in one run.
constexpr size_t kSortMemory = 10 << 20;

// Whether another program changed the data file in `schema` of connection `on` since its key
// files were last in step with it: its change stamp is not the one agreed for it (two one-row
// reads, in the transaction that is open). SQLite's result.
int data_changed_elsewhere(sqlite3* on, const std::string& schema, bool* changed);

// Calls the test hook of set_store_step_hook with the step's name.
void step(const char* name);

// A connection to the database `file` (URI `mode`: rw, rwc or ro), in the store's settings;
// SQLite's result, with `db` null unless it is SQLITE_OK.
int connect(const std::string& file, const char* mode, sqlite3** db);

// A statement run on connection `db`; SQLite's result.
int exec_on(sqlite3* db, const std::string& sql);
// One integer from a query run once on `db` (`found`: whether it gave a row; more than one row
// is SQLITE_CORRUPT).
int query_int_on(sqlite3* db, const std::string& sql, int64_t* value, bool* found = nullptr);

// Writes what connection `db` has written to the file of `schema` so far through to the disk,
// so that the commit that follows has little left to wait for. SQLite's result.
int write_through(sqlite3* db, const char* schema);

// The number of pages of the database in `path`, -1 when it cannot be read. Like every open
// for writing, this rolls back a journal that a killed writer left beside the file.
int64_t pages_of(const std::string& path);

// An SQL identifier in double quotes.
std::string quoted(const char* identifier);

// One object of a file's schema as sqlite_schema keeps it.
struct SchemaObject {
  std::string type;
  std::string name;
  std::string body;  // the text after "CREATE TABLE " / "CREATE TRIGGER " and the schema name
  std::string sql() const { return "CREATE " + upper(type) + " " + body; }
  std::string create_in(const std::string& schema) const {
    return "CREATE " + upper(type) + " " + schema + "." + body;
  }
  static std::string upper(const std::string& s) {
    std::string u = s;
    for (char& c : u) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return u;
  }
};

}  // namespace platform::store
