// Writes: add, change and delete, each one transaction across the data, key and note files.
//
// A write that fails is rolled back whole (ROLLBACK, or SQLite's own rollback of a failed
// commit); the error tells permission (5), a lock held by someone else (32) or anything else
// (90). Another copy of the program is kept out by the collection lock (files.cpp). Each write
// also records, in the data file, the change stamps of the files it wrote (see schema.cpp).
//
// Another program (the sqlite3 tool) may change the data file between two writes. Each write
// therefore first compares the data file's stamp with the one agreed for it: where they differ,
// the key files may not know every record, so a no-duplicates key of the record is checked
// against the records themselves (a pass over them, only then), an entry the key file holds
// already is written over, and the data file's stamp is not agreed again, so that the next open
// rebuilds the keys.
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/store/codec.h"
#include "platform/store/impl.h"

namespace platform {

using namespace store;

int store::Connection::begin() {
  sqlite3_stmt* s = nullptr;
  int rc = prepared(
      begin_stmt, [] { return std::string("BEGIN IMMEDIATE"); }, &s);
  if (rc == SQLITE_OK) rc = run(s);
  return rc;
}

int store::Connection::commit() {
  sqlite3_stmt* s = nullptr;
  int rc = prepared(
      commit_stmt, [] { return std::string("COMMIT"); }, &s);
  if (rc == SQLITE_OK) rc = run(s);
  return rc;
}

// Undoes everything of the transaction that is open, if one is.
void store::Connection::rollback() noexcept {
  if (!db || sqlite3_get_autocommit(db)) return;
  try {
    sqlite3_stmt* s = nullptr;
    if (prepared(
            rollback_stmt, [] { return std::string("ROLLBACK"); }, &s) == SQLITE_OK)
      run(s);
  } catch (...) {
  }
  if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
}

}  // namespace platform

namespace platform::store {

int data_changed_elsewhere(sqlite3* on, const std::string& schema, bool* changed) {
  int64_t stamp = 0, agreed = 0;
  bool has_stamp = false, has_agreed = false;
  int rc = query_int_on(on, "SELECT changed FROM " + schema + ".stamp", &stamp, &has_stamp);
  if (rc == SQLITE_OK)
    rc = query_int_on(on, "SELECT stamp FROM " + schema + ".agreed WHERE file = 0", &agreed,
                      &has_agreed);
  *changed = !has_stamp || !has_agreed || stamp != agreed;
  return rc;
}

}  // namespace platform::store

namespace platform {

std::vector<size_t> IndexedFile::Impl::key_fields(const std::vector<size_t>& of_keys) const {
  std::vector<bool> used(spec.fields.size(), false);
  for (size_t k : of_keys)
    for (int f : spec.keys[k].fields) used[static_cast<size_t>(f)] = true;
  std::vector<size_t> fields;
  for (size_t f = 0; f < used.size(); ++f)
    if (used[f]) fields.push_back(f);
  return fields;
}

std::string IndexedFile::Impl::columns_of(const std::vector<size_t>& fields) const {
  std::string columns;
  for (size_t f : fields) columns += ", r." + quoted(spec.fields[f].name);
  return columns;
}

// Is there a record other than `rid` whose no-duplicates key has the bytes of the new keys? A
// pass over the records themselves (only the columns of those keys), for a data file another
// program changed.
int IndexedFile::Impl::duplicate_in_rows(int64_t rid, bool* found) {
  *found = false;
  std::vector<size_t> unique;
  for (size_t k = 0; k < spec.keys.size(); ++k)
    if (!spec.keys[k].duplicates) unique.push_back(k);
  if (unique.empty()) return SQLITE_OK;
  const std::vector<size_t> fields = key_fields(unique);
  const std::string sql =
      "SELECT r.rid" + columns_of(fields) + " FROM main.records AS r WHERE r.rid <> ?1";
  std::vector<uint8_t> rec(spec.record_size, ' ');
  std::string key;
  return each_row(
      sql,
      [&](sqlite3_stmt* s) {
        for (size_t j = 0; j < fields.size(); ++j)
          load_field(s, static_cast<int>(j + 1), fields[j], rec.data());
        for (size_t k : unique) {
          make_key(rec.data(), k, key);
          if ((*found = key == new_keys[k])) return false;
        }
        return true;
      },
      [rid](sqlite3_stmt* s) { sqlite3_bind_int64(s, 1, rid); });
}

// Is there an entry of no-duplicates key k with these bytes for another record?
int IndexedFile::Impl::duplicate(size_t k, const std::string& key, int64_t rid, bool* found) {
  sqlite3_stmt* s = nullptr;
  int rc = prepared(
      keys[k].duplicate,
      [&] {
        return "SELECT rid FROM " + key_schema(k) + ".entries WHERE key = ?1 AND rid <> ?2 LIMIT 1";
      },
      &s);
  if (rc != SQLITE_OK) return rc;
  bind_blob(s, 1, key);
  sqlite3_bind_int64(s, 2, rid);
  rc = sqlite3_step(s);
  *found = rc == SQLITE_ROW;
  sqlite3_reset(s);
  return rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int IndexedFile::Impl::check_duplicates(int64_t rid, bool* found) {
  *found = false;
  if (outside) return duplicate_in_rows(rid, found);
  for (size_t k = 0; k < spec.keys.size() && !*found; ++k) {
    if (spec.keys[k].duplicates) continue;
    if (int rc = duplicate(k, new_keys[k], rid, found); rc != SQLITE_OK) return rc;
  }
  return SQLITE_OK;
}

int IndexedFile::Impl::entry(size_t k, EntryChange change, const std::string& key, int64_t rid) {
  const bool insert = change == EntryChange::Insert;
  sqlite3_stmt* s = nullptr;
  // A key file another program's changes left behind may hold the entry already.
  int rc =
      insert ? prepared(
                   outside ? keys[k].insert_over : keys[k].insert,
                   [&] {
                     return std::string(outside ? "INSERT OR REPLACE INTO " : "INSERT INTO ") +
                            key_schema(k) + ".entries(key, rid) VALUES (?1, ?2)";
                   },
                   &s)
             : prepared(
                   keys[k].erase,
                   [&] {
                     return "DELETE FROM " + key_schema(k) + ".entries WHERE key = ?1 AND rid = ?2";
                   },
                   &s);
  if (rc != SQLITE_OK) return rc;
  bind_blob(s, 1, key);
  sqlite3_bind_int64(s, 2, rid);
  return run(s);
}

int IndexedFile::Impl::write_note(int64_t rid, OldNote old) {
  sqlite3_stmt* s = nullptr;
  int rc = SQLITE_OK;
  if (old == OldNote::Erased) {
    rc = prepared(
        delete_note, [] { return std::string("DELETE FROM memo.notes WHERE rid = ?1"); }, &s);
    if (rc != SQLITE_OK) return rc;
    sqlite3_bind_int64(s, 1, rid);
    if ((rc = run(s)) != SQLITE_OK) return rc;
  }
  if (note_blank(memo)) return SQLITE_OK;  // a blank note has no row
  rc = prepared(
      insert_note, [] { return std::string("INSERT INTO memo.notes(rid, note) VALUES (?1, ?2)"); },
      &s);
  if (rc != SQLITE_OK) return rc;
  sqlite3_bind_int64(s, 1, rid);
  if ((rc = bind_text(s, 2, memo, spec.memo_size)) != SQLITE_OK) return rc;
  return run(s);
}

void IndexedFile::Impl::compute_new_keys() {
  for (size_t k = 0; k < spec.keys.size(); ++k) make_key(record, k, new_keys[k]);
}

void IndexedFile::Impl::after_write(int64_t rid) {
  current = rid;
  on_record(order >= 0 ? &new_keys[order] : nullptr, rid);
}

// The rid of a new record: 0 lets SQLite give the next one, which it does while no rid (nor the
// file's sequence of rids) has reached the largest there is; a row another tool wrote there
// leaves none above it, and the new record gets the lowest free rid above 0 instead.
Error IndexedFile::Impl::new_rid(int64_t* rid, NextRid next) {
  *rid = 0;
  sqlite3_stmt* s = nullptr;
  int rc = prepared(
      highest_rid,
      [] {
        return std::string(
            "SELECT max(coalesce((SELECT max(rid) FROM main.records), 0), coalesce((SELECT seq "
            "FROM main.sqlite_sequence WHERE name = 'records'), 0))");
      },
      &s);
  if (rc != SQLITE_OK) return write_error(rc);
  rc = sqlite3_step(s);
  const int64_t highest = rc == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0;
  sqlite3_reset(s);
  if (rc != SQLITE_ROW) return write_error(rc);
  if (highest < std::numeric_limits<int64_t>::max()) {
    if (next == NextRid::Given) *rid = std::max<int64_t>(highest, 0) + 1;
    return kOk;
  }
  rc = prepared(
      free_rid,
      [] {
        return std::string(
            "SELECT CASE WHEN NOT EXISTS (SELECT 1 FROM main.records WHERE rid = 1) THEN 1 ELSE "
            "(SELECT r.rid + 1 FROM main.records AS r WHERE r.rid >= 1 AND r.rid < "
            "9223372036854775807 AND NOT EXISTS (SELECT 1 FROM main.records AS n WHERE n.rid = "
            "r.rid + 1) ORDER BY r.rid LIMIT 1) END");
      },
      &s);
  if (rc != SQLITE_OK) return write_error(rc);
  rc = sqlite3_step(s);
  const bool none = rc == SQLITE_ROW && sqlite3_column_type(s, 0) == SQLITE_NULL;
  if (rc == SQLITE_ROW) *rid = sqlite3_column_int64(s, 0);
  sqlite3_reset(s);
  if (rc != SQLITE_ROW) return write_error(rc);
  return none ? kNoPointerLeft : kOk;
}

// Records whose rid is 0 or below (written by another tool; 0 means "no record" to the program)
// get new rids, with their notes; in the transaction of a key rebuild, which makes the keys
// anew.
Error IndexedFile::Impl::renumber_low_rids() {
  Stmt low_stmt, move_stmt, clear_stmt, move_note_stmt, move_history_stmt;
  int rc = prepare("SELECT rid FROM main.records WHERE rid <= 0 ORDER BY rid LIMIT 1", &low_stmt);
  if (rc == SQLITE_OK) rc = prepare("UPDATE main.records SET rid = ?1 WHERE rid = ?2", &move_stmt);
  if (rc == SQLITE_OK && has_memo)
    rc = prepare("DELETE FROM memo.notes WHERE rid = ?1", &clear_stmt);
  if (rc == SQLITE_OK && has_memo)
    rc = prepare("UPDATE memo.notes SET rid = ?1 WHERE rid = ?2", &move_note_stmt);
  // The record's history goes with it (its value is not changed, so no row is added).
  if (rc == SQLITE_OK && history_held)
    rc = prepare("UPDATE main.history SET rid = ?1 WHERE rid = ?2", &move_history_stmt);
  sqlite3_stmt* low = low_stmt.get();
  sqlite3_stmt* clear_note = clear_stmt.get();
  Error e = rc == SQLITE_OK ? kOk : write_error(rc);
  while (e == kOk) {
    rc = sqlite3_step(low);
    if (rc != SQLITE_ROW) {
      if (rc != SQLITE_DONE) e = write_error(rc);
      break;
    }
    const int64_t old = sqlite3_column_int64(low, 0);
    sqlite3_reset(low);
    int64_t fresh = 0;
    if ((e = new_rid(&fresh, NextRid::Given)) != kOk) break;
    for (sqlite3_stmt* s :
         {move_stmt.get(), clear_note, move_note_stmt.get(), move_history_stmt.get()}) {
      if (!s) continue;
      sqlite3_bind_int64(s, 1, fresh);
      if (s != clear_note) sqlite3_bind_int64(s, 2, old);
      if ((rc = run(s)) != SQLITE_OK) {
        e = write_error(rc);
        break;
      }
    }
  }
  return e;
}

// Inside the write transaction that has begun: whether another program changed the data file
// since the keys agreed with it (then `outside` holds for this write).
Error IndexedFile::Impl::look_for_outside_change() {
  const int rc = data_changed_elsewhere(db, "main", &outside);
  return rc == SQLITE_OK ? kOk : write_error(rc);
}

// The data file agrees with the keys as they are now, unless another program changed it: then
// its stamp is left as it is, not the agreed one, and the next open rebuilds the keys.
int IndexedFile::Impl::agree_data() {
  return outside ? SQLITE_OK : agree(0);
}

Error IndexedFile::Impl::add() {
  if (!open) return kFileNotOpen;
  end_read();
  WriteTransaction tx(*this);
  int rc = tx.begin();
  if (rc != SQLITE_OK) return write_error(rc);
  if (const auto e = look_for_outside_change(); e != kOk) return e;
  int64_t rid = 0;
  if (auto e = insert_buffer(&rid); e != kOk) return e;
  if ((rc = tx.commit()) != SQLITE_OK) return write_error(rc);
  ++data_tally;
  after_write(rid);
  return kOk;
}

// Inserts the record buffer as a row of the data file with rid `given` (0: SQLite's next one);
// `rid` is the one it got.
int IndexedFile::Impl::insert_row(int64_t given, int64_t* rid) {
  sqlite3_stmt* s = nullptr;
  int rc = prepared(
      insert_record,
      [&] {
        std::string cols, values;
        for (size_t i = 0; i < spec.fields.size(); ++i) {
          cols += (i ? ", " : "") + quoted(spec.fields[i].name);
          values += (i ? ", ?" : "?") + std::to_string(i + 1);
        }
        return "INSERT INTO main.records(" + cols + ", rid) VALUES (" + values + ", ?" +
               std::to_string(spec.fields.size() + 1) + ")";
      },
      &s);
  if (rc == SQLITE_OK) rc = bind_fields(s, record);
  const int rid_index = static_cast<int>(spec.fields.size() + 1);
  if (rc == SQLITE_OK)
    rc = given ? sqlite3_bind_int64(s, rid_index, given) : sqlite3_bind_null(s, rid_index);
  if (rc == SQLITE_OK) rc = run(s);
  *rid = rc == SQLITE_OK ? sqlite3_last_insert_rowid(db) : 0;
  return rc;
}

// Inserts the buffer (and note) as a new record with its key entries, inside the write
// transaction that is open.
Error IndexedFile::Impl::insert_buffer(int64_t* rid_out) {
  compute_new_keys();
  bool dup = false;
  int rc = check_duplicates(0, &dup);
  if (rc != SQLITE_OK) return write_error(rc);
  if (dup) return kDuplicateKey;

  int64_t given = 0;
  if (auto e = new_rid(&given); e != kOk) return e;
  int64_t rid = 0;
  if ((rc = insert_row(given, &rid)) != SQLITE_OK) return write_error(rc);
  if (rid <= 0) return kNoPointerLeft;
  for (size_t k = 0; k < spec.keys.size(); ++k)
    if ((rc = entry(k, EntryChange::Insert, new_keys[k], rid)) != SQLITE_OK ||
        (rc = agree(k + 1)) != SQLITE_OK)
      return write_error(rc);
  if (has_memo && (rc = write_note(rid, OldNote::None)) != SQLITE_OK) return write_error(rc);
  if ((rc = agree_data()) != SQLITE_OK) return write_error(rc);
  *rid_out = rid;
  return kOk;
}

// Begins a change or delete of the current record: the write transaction is begun and the
// record's stored form read into old_record/old_note and its keys into old_keys. kOk, or the
// error (the transaction is then rolled back as `tx` ends).
Error IndexedFile::Impl::begin_on_current(WriteTransaction& tx) {
  if (!open) return kFileNotOpen;
  if (current == 0) return kNotAvailable;
  end_read();
  if (const int rc = tx.begin(); rc != SQLITE_OK) return write_error(rc);
  if (const auto e = look_for_outside_change(); e != kOk) return e;
  bool found = false;
  if (auto e = select_by_pointer(current, old_record.data(), old_note.data(), &found); e != kOk)
    return e;
  if (!found) return kRecordNotFound;
  for (size_t k = 0; k < spec.keys.size(); ++k) make_key(old_record.data(), k, old_keys[k]);
  return kOk;
}

Error IndexedFile::Impl::change() {
  WriteTransaction tx(*this);
  if (auto e = begin_on_current(tx); e != kOk) return e;
  const int64_t rid = current;
  int rc = SQLITE_OK;
  compute_new_keys();
  bool dup = false;
  if ((rc = check_duplicates(rid, &dup)) != SQLITE_OK) return write_error(rc);
  if (dup) return kDuplicateKey;

  sqlite3_stmt* s = nullptr;
  rc = prepared(
      update_record,
      [&] {
        std::string sets;
        for (size_t i = 0; i < spec.fields.size(); ++i)
          sets += (i ? ", " : "") + quoted(spec.fields[i].name) + " = ?" + std::to_string(i + 1);
        return "UPDATE main.records SET " + sets + " WHERE rid = ?" +
               std::to_string(spec.fields.size() + 1);
      },
      &s);
  if (rc != SQLITE_OK) return write_error(rc);
  if ((rc = bind_fields(s, record)) != SQLITE_OK) return write_error(rc);
  sqlite3_bind_int64(s, static_cast<int>(spec.fields.size() + 1), rid);
  if ((rc = run(s)) != SQLITE_OK) return write_error(rc);
  // Only the keys and the note that differ are written, so unchanged files stay untouched.
  for (size_t k = 0; k < spec.keys.size(); ++k) {
    if (new_keys[k] == old_keys[k]) continue;
    if ((rc = entry(k, EntryChange::Erase, old_keys[k], rid)) != SQLITE_OK) return write_error(rc);
    if ((rc = entry(k, EntryChange::Insert, new_keys[k], rid)) != SQLITE_OK) return write_error(rc);
    if ((rc = agree(k + 1)) != SQLITE_OK) return write_error(rc);
  }
  if (has_memo && std::memcmp(old_note.data(), memo, spec.memo_size) != 0 &&
      (rc = write_note(rid, OldNote::Erased)) != SQLITE_OK)
    return write_error(rc);
  if ((rc = agree_data()) != SQLITE_OK) return write_error(rc);
  if ((rc = tx.commit()) != SQLITE_OK) return write_error(rc);
  after_write(rid);
  return kOk;
}

Error IndexedFile::Impl::remove() {
  WriteTransaction tx(*this);
  if (auto e = begin_on_current(tx); e != kOk) return e;
  const int64_t rid = current;
  int rc = SQLITE_OK;
  for (size_t k = 0; k < spec.keys.size(); ++k)
    if ((rc = entry(k, EntryChange::Erase, old_keys[k], rid)) != SQLITE_OK ||
        (rc = agree(k + 1)) != SQLITE_OK)
      return write_error(rc);
  sqlite3_stmt* s = nullptr;
  rc = prepared(
      delete_record, [] { return std::string("DELETE FROM main.records WHERE rid = ?1"); }, &s);
  if (rc != SQLITE_OK) return write_error(rc);
  sqlite3_bind_int64(s, 1, rid);
  if ((rc = run(s)) != SQLITE_OK) return write_error(rc);
  if (has_memo) {
    rc = prepared(
        delete_note, [] { return std::string("DELETE FROM memo.notes WHERE rid = ?1"); }, &s);
    if (rc != SQLITE_OK) return write_error(rc);
    sqlite3_bind_int64(s, 1, rid);
    if ((rc = run(s)) != SQLITE_OK) return write_error(rc);
  }
  if ((rc = agree_data()) != SQLITE_OK) return write_error(rc);
  if ((rc = tx.commit()) != SQLITE_OK) return write_error(rc);
  --data_tally;
  current = 0;  // the position stays where the record was
  return kOk;
}

// Reads beside the writes: whether the data file changed behind the program's back, and a
// number found in the records themselves rather than through a key.
Error IndexedFile::Impl::changed_elsewhere(bool* changed) {
  *changed = false;
  int rc = begin_read();
  if (rc == SQLITE_OK) rc = data_changed_elsewhere(db, "main", changed);
  return finish_read(rc == SQLITE_OK ? kOk : read_error(rc));
}

Error IndexedFile::Impl::largest(int field, int64_t* value) {
  *value = 0;
  if (field < 0 || static_cast<size_t>(field) >= spec.fields.size()) return kRecordNotFound;
  int rc = begin_read();
  if (rc == SQLITE_OK)
    rc = query_int("SELECT coalesce(max(CAST(" + quoted(spec.fields[field].name) +
                       " AS INTEGER)), 0) FROM main.records",
                   value);
  return finish_read(rc == SQLITE_OK ? kOk : read_error(rc));
}

}  // namespace platform
