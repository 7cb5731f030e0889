// Many records added in one write transaction (an import): all of them, or none.
//
// Adding them one by one would insert every key entry where its key falls, each with the
// trigger that counts it and the one that renews the file's change stamp. Instead those triggers
// are set aside, the records and notes are inserted many rows to a statement, each with the rid
// it is given here (the next one, as a single add takes it), and each key's new entries are made
// as the records go in. Then the key files are filled side by side, each on a connection and a
// thread of its own: its entries sorted (in bounded memory) and inserted in their order, its
// count raised and its stamp renewed once and its triggers put back, so that the files afterwards
// are as single adds would have left them.
//
// The key files commit first, the data and note files last, recording the key files' new stamps
// as agreed. Until then nothing the program reads has changed; a failure or a crash between the
// commits leaves key files whose stamps are not the agreed ones, which the next open rebuilds.
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <thread>

#include "platform/store/codec.h"
#include "platform/store/impl.h"
#include "platform/store/parallel.h"
#include "platform/temp_file.h"

namespace platform {

using namespace store;

namespace {

constexpr int kBulkCacheKiB = 4096;    // page cache of the data and note files while adding
constexpr int kFillCacheKiB = 256;     // of a key file while it is filled (in order)
constexpr size_t kFillThreads = 8;     // key files filled at once
constexpr size_t kRowsPerInsert = 64;  // records (or notes) inserted by one statement

// The triggers that fire on every insert: the one that counts the row and the one that renews
// the file's change stamp (both named "..._added").
bool is_counting_trigger(const SchemaObject& o) {
  return o.type == "trigger" && o.name.size() > 6 &&
         o.name.compare(o.name.size() - 6, 6, "_added") == 0;
}

int exec_on(sqlite3* db, const std::string& sql) {
  return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
}

// One integer from a query of one row.
int query_on(sqlite3* db, const char* sql, int64_t* value) {
  sqlite3_stmt* raw = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
  const Stmt s(raw);
  if (rc != SQLITE_OK) return rc;
  rc = sqlite3_step(s.get());
  if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? SQLITE_CORRUPT : rc;
  *value = sqlite3_column_int64(s.get(), 0);
  return SQLITE_OK;
}

// Rows waiting for one multi-row INSERT: each a rid and the bytes its other values are bound
// from, bound only when the statement runs (texts without a copy: the bytes stay until then).
class RowBatch {
 public:
  using Bind = std::function<int(sqlite3_stmt*, int first, const uint8_t* bytes)>;
  // `into`: "table(columns..., rid)"; `values`: the parameters of a row besides its rid.
  RowBatch(sqlite3* db, std::string into, int values, size_t width, Bind bind)
      : db_(db), into_(std::move(into)), values_(values), width_(width), bind_(std::move(bind)) {}

  int add(int64_t rid, const uint8_t* bytes) {
    rids_.push_back(rid);
    bytes_.insert(bytes_.end(), bytes, bytes + width_);
    return rids_.size() == kRowsPerInsert ? run() : SQLITE_OK;
  }

  int run() {
    const size_t rows = rids_.size();
    if (rows == 0) return SQLITE_OK;
    Stmt once;
    sqlite3_stmt* s = full_.get();
    if (!s || rows != kRowsPerInsert) {
      std::string sql = "INSERT INTO " + into_ + " VALUES ";
      int n = 0;
      for (size_t j = 0; j < rows; ++j) {
        sql += j ? ", (" : "(";
        for (int v = 0; v <= values_; ++v) sql += (v ? ", ?" : "?") + std::to_string(++n);
        sql += ")";
      }
      sqlite3_stmt* raw = nullptr;
      if (const int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &raw, nullptr); rc != SQLITE_OK)
        return rc;
      (rows == kRowsPerInsert ? full_ : once).reset(raw);
      s = raw;
    }
    for (size_t j = 0; j < rows; ++j) {
      const int first = static_cast<int>(j) * (values_ + 1) + 1;
      if (const int rc = bind_(s, first, bytes_.data() + j * width_); rc != SQLITE_OK) return rc;
      sqlite3_bind_int64(s, first + values_, rids_[j]);
    }
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    rids_.clear();
    bytes_.clear();  // keeps its memory, which the texts bound from it point into
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
  }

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

// Records with their rids and notes, kept in a temporary file until they are inserted.
class RecordSpool {
 public:
  RecordSpool(size_t record_size, size_t note_size) : record_(record_size), note_(note_size) {
    if (const int fd = unnamed_temp_file(); fd < 0 || !(file_ = fdopen(fd, "w+b"))) {
      error_ = errno;
      if (fd >= 0) ::close(fd);
    }
  }
  ~RecordSpool() {
    if (file_) std::fclose(file_);
  }
  RecordSpool(const RecordSpool&) = delete;
  RecordSpool& operator=(const RecordSpool&) = delete;

  void put(int64_t rid, const uint8_t* record, const uint8_t* note) {
    if (error_) return;
    if (std::fwrite(&rid, sizeof rid, 1, file_) != 1 ||
        std::fwrite(record, record_, 1, file_) != 1 ||
        (note_ > 0 && std::fwrite(note, note_, 1, file_) != 1))
      error_ = errno ? errno : EIO;
    ++count_;
  }
  // Ready to be read from the first record: 0 or the errno of what failed.
  int rewind() {
    if (!error_ && (std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0)) error_ = errno;
    return error_;
  }
  // The next record into the buffers; false at the end or on a failed read (error()).
  bool get(int64_t* rid, uint8_t* record, uint8_t* note) {
    if (error_ || count_ == 0) return false;
    if (std::fread(rid, sizeof *rid, 1, file_) != 1 || std::fread(record, record_, 1, file_) != 1 ||
        (note_ > 0 && std::fread(note, note_, 1, file_) != 1)) {
      error_ = std::ferror(file_) ? errno : EIO;
      return false;
    }
    --count_;
    return true;
  }
  int error() const { return error_; }

 private:
  size_t record_, note_;
  FILE* file_ = nullptr;
  int error_ = 0;
  size_t count_ = 0;  // put and not yet got
};

}  // namespace

// A key file being filled on a connection of its own. Its write transaction stays open until
// every file of the add is ready; unless committed, it is rolled back when this goes.
struct IndexedFile::Impl::KeyFill {
  sqlite3* db = nullptr;
  int error = kOk;
  int64_t stamp = 0;  // the file's new change stamp
  KeyFill() = default;
  KeyFill(const KeyFill&) = delete;
  KeyFill& operator=(const KeyFill&) = delete;
  ~KeyFill() {
    if (!db) return;
    if (!sqlite3_get_autocommit(db)) exec_on(db, "ROLLBACK");
    sqlite3_close_v2(db);
  }
};

// Key file k gets the `added` new entries of `entries`; on a thread of its own, touching nothing
// of this object but what it only reads.
int IndexedFile::Impl::fill_key_file(size_t k, EntrySorter& entries, int64_t added, KeyFill& fill) {
  int rc = connect(key_path(k), "rw", &fill.db);
  if (rc == SQLITE_OK) rc = exec_on(fill.db, "PRAGMA cache_size=-" + std::to_string(kFillCacheKiB));
  if (rc == SQLITE_OK) rc = exec_on(fill.db, "BEGIN IMMEDIATE");
  for (const SchemaObject& o : key_objects)
    if (rc == SQLITE_OK && is_counting_trigger(o)) rc = exec_on(fill.db, "DROP TRIGGER " + o.name);
  // A key file that held no entries before can only clash within the new ones.
  int64_t held = 1;
  if (rc == SQLITE_OK && !spec.keys[k].duplicates)
    rc = query_on(fill.db, "SELECT entries FROM tally", &held);
  if (rc != SQLITE_OK) return write_error(rc);
  if (const int e = insert_entries({fill.db, "main"}, k, entries, held != 0); e != kOk) return e;
  rc = exec_on(fill.db, "UPDATE tally SET entries = entries + " + std::to_string(added));
  for (const SchemaObject& o : key_objects)
    if (rc == SQLITE_OK && is_counting_trigger(o)) rc = exec_on(fill.db, o.create_in("main"));
  // The stamp triggers were set aside with the counting ones: the file gets a new stamp once,
  // as the first of its single adds would have given it.
  if (rc == SQLITE_OK) rc = exec_on(fill.db, "UPDATE stamp SET changed = random()");
  if (rc == SQLITE_OK) rc = query_on(fill.db, "SELECT changed FROM stamp", &fill.stamp);
  // Written out now, so that a file waiting for the commit keeps no cache.
  if (rc == SQLITE_OK) rc = sqlite3_db_cacheflush(fill.db);
  sqlite3_db_release_memory(fill.db);
  return rc == SQLITE_OK ? kOk : write_error(rc);
}

int IndexedFile::Impl::add_all(const std::function<bool()>& next) {
  if (!open) return kFileNotOpen;
  end_read();
  finalize_statements();  // the schema changes below would make them prepare again
  // The pages the transaction changes are written out after the records (and the cache given
  // back), so that the memory taken is one cache, not every page written.
  std::vector<std::string> schemas{"main"};
  if (has_memo) schemas.push_back("memo");
  for (const std::string& schema : schemas)
    exec("PRAGMA " + schema + ".cache_size=-" + std::to_string(kBulkCacheKiB));
  struct Restore {
    Impl& file;
    const std::vector<std::string>& schemas;
    ~Restore() {
      if (!file.db) return;  // closed after a failure
      for (const std::string& schema : schemas)
        file.exec("PRAGMA " + schema + ".cache_size=-" +
                  std::to_string(schema == "main" ? kDataCacheKiB : 2000));
    }
  } restore{*this, schemas};

  // Deferred: this connection locks only the data and note files, as it writes them; the key
  // files are written by connections of their own.
  WriteTransaction tx(*this);
  int rc = tx.begin_deferred();
  if (rc != SQLITE_OK) return write_error(rc);
  for (const SchemaObject& o : data_objects)
    if (rc == SQLITE_OK && is_counting_trigger(o)) rc = exec("DROP TRIGGER main." + o.name);
  if (rc != SQLITE_OK) return write_error(rc);

  std::string columns;
  for (const FieldSpec& f : spec.fields) columns += quoted(f.name) + ", ";
  const int fields = static_cast<int>(spec.fields.size());
  RowBatch records(db, "main.records(" + columns + "rid)", fields, spec.record_size,
                   [&](sqlite3_stmt* s, int first, const uint8_t* rec) {
                     return bind_fields(s, rec, first, true);
                   });
  RowBatch notes(db, "memo.notes(note, rid)", 1, spec.memo_size,
                 [&](sqlite3_stmt* s, int first, const uint8_t* note) {
                   return bind_text(s, first, note, spec.memo_size, true);
                 });
  // Every key entry of the new records, made from the record as a single add makes it. With
  // the files filled side by side, each sort has a share of the memory.
  const size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, kFillThreads);
  KeyEntries entries;
  for (size_t k = 0; k < spec.keys.size(); ++k)
    entries.push_back(std::make_unique<EntrySorter>(key_width[k], kSortMemory / threads));
  std::vector<uint8_t> key;
  int64_t added = 0;
  // The rid after the highest there is or was, as SQLite gives a single add; where a row of
  // another tool took the largest one, the lowest free one, asked for each record.
  int64_t highest = 0;
  if ((rc = query_int("SELECT max(coalesce((SELECT max(rid) FROM main.records), 0), "
                      "coalesce((SELECT seq FROM main.sqlite_sequence WHERE name = 'records'), 0))",
                      &highest)) != SQLITE_OK)
    return write_error(rc);
  // The records wait in a temporary file while the key entries are made, and go into the data
  // file while the key files are filled.
  RecordSpool spooled(spec.record_size, has_memo ? spec.memo_size : 0);
  auto insert = [&](int64_t rid, const uint8_t* rec, const uint8_t* note) {
    int r = records.add(rid, rec);
    if (r == SQLITE_OK && has_memo && !note_blank(note)) r = notes.add(rid, note);
    return r;
  };
  while (next()) {
    int64_t rid = 0;
    if (highest < std::numeric_limits<int64_t>::max()) {
      rid = ++highest;
      spooled.put(rid, record, memo);
    } else {
      // The free rid is asked of the file: every record before is inserted at once.
      if (const int e = new_rid(&rid, true); e != kOk) return e;
      if ((rc = insert(rid, record, memo)) != SQLITE_OK || (rc = records.run()) != SQLITE_OK ||
          (rc = notes.run()) != SQLITE_OK)
        return write_error(rc);
    }
    for (size_t k = 0; k < spec.keys.size(); ++k) {
      key.resize(key_width[k]);
      make_key(record, k, key.data());
      if (const int e = entries[k]->add(key.data(), rid); e != 0) return errno_error(e);
    }
    ++added;
  }
  if (added == 0) return kOk;  // nothing to commit
  if (const int e = spooled.rewind(); e != 0) return errno_error(e);

  // The data and note files (task 0) and each key file (task k + 1) side by side.
  auto write_data = [&] {
    std::vector<uint8_t> rec(spec.record_size), note(spec.memo_size);
    int64_t rid = 0;
    int r = SQLITE_OK;
    while (r == SQLITE_OK && spooled.get(&rid, rec.data(), note.data()))
      r = insert(rid, rec.data(), note.data());
    if (spooled.error() != 0) return errno_error(spooled.error());
    if (r == SQLITE_OK) r = records.run();
    if (r == SQLITE_OK) r = notes.run();
    if (r == SQLITE_OK) r = exec_with("UPDATE main.tally SET records = records + ?1", added);
    for (const SchemaObject& o : data_objects)
      if (r == SQLITE_OK && is_counting_trigger(o)) r = exec(o.create_in("main"));
    if (r == SQLITE_OK) r = exec("UPDATE main.stamp SET changed = random()");
    if (r == SQLITE_OK) r = agree(0);
    if (r == SQLITE_OK) r = sqlite3_db_cacheflush(db);
    sqlite3_db_release_memory(db);
    return r == SQLITE_OK ? kOk : write_error(r);
  };
  int data_error = kOk;
  std::vector<KeyFill> fills(spec.keys.size());
  in_parallel(fills.size() + 1, threads + 1, [&](size_t task) {
    int& error = task == 0 ? data_error : fills[task - 1].error;
    try {
      error = task == 0 ? write_data()
                        : fill_key_file(task - 1, *entries[task - 1], added, fills[task - 1]);
    } catch (...) {
      error = kWriteError;
    }
    if (task > 0) entries[task - 1].reset();
  });
  if (data_error != kOk) return data_error;
  for (const KeyFill& f : fills)
    if (f.error != kOk) return f.error;
  for (size_t k = 0; k < fills.size() && rc == SQLITE_OK; ++k) {
    rc = exec("INSERT OR REPLACE INTO main.agreed(file, stamp) VALUES (" + std::to_string(k + 1) +
              ", " + std::to_string(fills[k].stamp) + ")");
  }
  if (rc != SQLITE_OK) return write_error(rc);
  finalize_statements();

  in_parallel(fills.size(), fills.size(), [&](size_t k) {
    const int c = exec_on(fills[k].db, "COMMIT");
    fills[k].error = c == SQLITE_OK ? kOk : write_error(c);
  });
  int e = kOk;
  for (const KeyFill& f : fills)
    if (e == kOk) e = f.error;
  if (e == kOk) step("key files committed");
  if (e == kOk && (rc = tx.commit()) != SQLITE_OK) e = write_error(rc);
  if (e != kOk) {
    // Key files may hold the new entries while the records are not there: closed now, the file
    // is opened next with those keys rebuilt.
    rollback();
    fills.clear();
    shutdown();
    return e;
  }
  data_tally += added;
  current = 0;
  to_start();
  return kOk;
}

void IndexedFile::add_all(const std::function<bool()>& next) {
  try {
    store::set_error(impl_->add_all(next));
  } catch (...) {
    impl_->rollback();
    store::set_error(kWriteError);
  }
}

}  // namespace platform
