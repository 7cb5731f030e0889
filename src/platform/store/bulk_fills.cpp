// The bulk add's fills (bulk.h): each key file filled from the entries made of the queue's records
// (or of the rows of a file's data file), sorted and inserted in their order on a connection and
// thread of its own, up to its commit.
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/store/bulk.h"
#include "platform/store/codec.h"
#include "platform/store/parallel.h"
#include "platform/ui/types.h"

namespace platform {

using namespace store;

namespace {

constexpr int kFillCacheKiB = 256;  // of a key file while it is filled (in order)

}  // namespace

// The entries of key k of every record of file `f`'s data file in `schema` added to `to` (a
// pass over the columns of the key).
Error IndexedFile::Impl::BulkWrite::row_entries(Impl& f, sqlite3* on, const std::string& schema,
                                                size_t k, EntrySorter& to) {
  const std::vector<size_t> fields = f.key_fields({k});
  const std::string sql =
      "SELECT r.rid" + f.columns_of(fields) + " FROM " + schema + ".records AS r";
  std::vector<uint8_t> rec(f.spec.record_size, ' '), key;
  int failed = 0;  // the sorter's errno
  const int rc = each_row_on(on, sql, [&](sqlite3_stmt* s) {
    for (size_t j = 0; j < fields.size(); ++j)
      f.load_field(s, static_cast<int>(j + 1), fields[j], rec.data());
    failed = f.add_entry(to, k, rec.data(), sqlite3_column_int64(s, 0), key);
    return failed == 0;
  });
  if (failed != 0) return sorter_error(to, failed);
  return rc == SQLITE_OK ? kOk : write_error(rc);
}

// ---- KeyFill ----------------------------------------------------------------------------------

void IndexedFile::Impl::KeyFill::end_write_behind() {
  if (write_behind >= 0) ::close(write_behind);
  write_behind = -1;
}

Error IndexedFile::Impl::KeyFill::commit() {
  const int rc = exec_on(db, "COMMIT");
  committed = rc == SQLITE_OK;
  if (sqlite3_get_autocommit(db)) end_write_behind();
  return committed ? kOk : write_error(rc);
}

IndexedFile::Impl::KeyFill::~KeyFill() {
  if (db) {
    if (!sqlite3_get_autocommit(db)) exec_on(db, "ROLLBACK");
    sqlite3_close_v2(db);
  }
  end_write_behind();
}
// ---- the fills ----------------------------------------------------------------------------------

// Every key file of the first file filled, up to its commit. The fills run to their commit and no
// further; nothing waits for another fill, so that any number of threads does them all.
void IndexedFile::Impl::BulkWrite::fill_all() {
  BulkTarget& own = targets_[0];
  in_parallel(file_.spec.keys.size(), threads_, [&](size_t k) {
    try {
      own.fills[k].error = fill(k);
    } catch (...) {
      own.fills[k].error = kWriteError;
    }
    own.entries[k].reset();
  });
}

// Key file k of the first file: its entries made from the queue (unless they were made as the
// records were inserted), then the file filled.
Error IndexedFile::Impl::BulkWrite::fill(size_t k) {
  BulkTarget& own = targets_[0];
  if (queued_) {
    RecordQueue::Reader reader;
    std::vector<uint8_t> rec(file_.spec.record_size), note(file_.spec.memo_size), key;
    int64_t rid = base_rid_;
    while (take_record(reader, rec.data(), note.data()))
      if (const auto e = file_.add_entry(*own.entries[k], k, rec.data(), ++rid, key); e != 0)
        return sorter_error(*own.entries[k], e);
    if (const auto e = queue_error(); e != kOk) return e;
  }
  return fill_target_key(own, k);
}

// Key file k of a target filled from its entries (made already).
Error IndexedFile::Impl::BulkWrite::fill_target_key(BulkTarget& t, size_t k) {
  EntrySorter& made = *t.entries[k];
  if (t.rows[k]) {
    // The key file may not know every record: the new entries are checked against the
    // records' own.
    EntrySorter& all = *t.rows[k];
    const int e =
        made.each([&](const uint8_t* key, int64_t rid) { return all.add(key, rid) == 0; });
    if (e != 0) return sorter_error(all, e);
    if (const auto d = t.file->find_duplicate(all); d != kOk) return d;
    t.rows[k].reset();
  }
  const auto count = static_cast<int64_t>(made.size());
  return count == 0 ? kOk
                    : fill_key_file(*t.file, k, made, count, t.fills[k],
                                    t.outside ? HeldEntries::Unchecked : HeldEntries::Checked);
}

// Key file k of file `f` gets the `added` new entries of `entries`. With HeldEntries::Checked, a
// new entry of a no-duplicates key is refused when the file holds one with its bytes.
Error IndexedFile::Impl::BulkWrite::fill_key_file(Impl& f, size_t k, EntrySorter& entries,
                                                  int64_t added, KeyFill& fill,
                                                  HeldEntries checked) {
  fill.write_behind = ::open(f.key_path(k).c_str(), O_RDONLY | O_CLOEXEC);
  int rc = store::connect(f.key_path(k), "rw", &fill.db);
  if (rc == SQLITE_OK) rc = exec_on(fill.db, "PRAGMA cache_size=-" + std::to_string(kFillCacheKiB));
  if (rc == SQLITE_OK) rc = exec_on(fill.db, "BEGIN IMMEDIATE");
  for (const SchemaObject& o : f.key_objects)
    if (rc == SQLITE_OK && is_counting_trigger(o)) rc = exec_on(fill.db, "DROP TRIGGER " + o.name);
  // A key file that held no entries before can only clash within the new ones.
  int64_t held = 1;
  bool found = true;  // a file without its one row of tally or stamp is damaged
  if (rc == SQLITE_OK && !f.spec.keys[k].duplicates)
    rc = query_int_on(fill.db, "SELECT entries FROM tally", &held, &found);
  if (rc == SQLITE_OK && !found) rc = SQLITE_CORRUPT;
  if (rc != SQLITE_OK) return write_error(rc);
  if (const auto e = f.insert_entries({fill.db, "main", fill.write_behind}, k, entries,
                                      held != 0 ? checked : HeldEntries::Unchecked);
      e != kOk)
    return e;
  rc = exec_on(fill.db, "UPDATE tally SET entries = entries + " + std::to_string(added));
  for (const SchemaObject& o : f.key_objects)
    if (rc == SQLITE_OK && is_counting_trigger(o)) rc = exec_on(fill.db, o.create_in("main"));
  // The stamp triggers were set aside with the counting ones: the file gets a new stamp once,
  // as the first of its single adds would have given it.
  if (rc == SQLITE_OK) rc = exec_on(fill.db, "UPDATE stamp SET changed = random()");
  if (rc == SQLITE_OK) rc = query_int_on(fill.db, "SELECT changed FROM stamp", &fill.stamp, &found);
  if (rc == SQLITE_OK && !found) rc = SQLITE_CORRUPT;
  // Written out now, so that a file waiting for the commit keeps no cache.
  if (rc == SQLITE_OK) rc = sqlite3_db_cacheflush(fill.db);
  sqlite3_db_release_memory(fill.db);
  return rc == SQLITE_OK ? kOk : write_error(rc);
}
}  // namespace platform
