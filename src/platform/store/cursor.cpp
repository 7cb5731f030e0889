// Positions, reads in an order, by key and by pointer, the read transaction they share, and the
// detection of damaged key files.
//
// The position in an order is a point (key bytes, rid) with two flags: read_next returns the
// first entry after the point (or at it, when next_incl is set), read_previous the last entry
// before it (or at it, when prev_incl is set). Start and end are points below and above every
// entry. After a read the point is the record read with both flags clear; a skip (which, from a
// record, passes that record first) leaves the point on the last record passed with the flag of
// the way back set, so that the next read in the other direction returns that record again. In
// record order the key part is unused and the rid alone orders the records.
//
// Reads step a live statement: the statement of the last read_next (read_previous) stays open
// while reads go on in the same direction, so a pass costs one step per record (in record order
// the notes come from a second statement merged by rid). eof() and bof() step the statement of
// their direction ahead and keep the row for the read that follows. Any positioning and every
// write drops the live statements.
//
// The reads share one read transaction (BEGIN DEFERRED at the first read), held while the
// program only reads, so that a read does not lock and check every file again. It holds a
// shared lock on each file read so far: other readers (the sqlite3 tool) read on, writers have
// to wait for it to end. It ends before every write (which starts its own transaction as ever), at
// close, and after a statement that failed; a killed program leaves nothing of it behind.
//
// A long pass in key order (kLongPass records from one statement) goes on with a statement that
// reads the records alone: the note of only the records that have one is looked up, by the rids
// of the note file, read once in the read transaction (no one can change that file while it
// lasts, and the list is forgotten when it ends). Joining the note file for every record would
// cost a search of it per record. The data file has a larger page cache than SQLite's default,
// since a pass in key order visits its pages in no order.
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/store/codec.h"
#include "platform/store/impl.h"

namespace platform::store {

// Points below and above every rid: record pointers use all 64 bits.
constexpr int64_t kLowestRid = std::numeric_limits<int64_t>::min();
constexpr int64_t kHighestRid = std::numeric_limits<int64_t>::max();
constexpr int64_t kLongPass = 1024;  // records one statement reads in key order before it splits

}  // namespace platform::store

namespace platform {

using namespace store;

// The FROM clause of the reads in order k, with the notes joined unless told not to.
std::string IndexedFile::Impl::order_from(int k, Notes notes) const {
  const bool join_notes = notes == Notes::Joined;
  if (k < 0) {
    std::string from = " FROM main.records AS r";
    if (has_memo && join_notes) from += " LEFT JOIN memo.notes AS n ON n.rid = r.rid";
    return from;
  }
  // LEFT JOIN: the entries lead (as CROSS JOIN would make them), and an entry whose record
  // is missing still comes, with a null r.rid, for the read to find the key file damaged.
  std::string from =
      " FROM " + key_schema(k) + ".entries AS e LEFT JOIN main.records AS r ON r.rid = e.rid";
  if (has_memo && join_notes) from += " LEFT JOIN memo.notes AS n ON n.rid = e.rid";
  return from;
}

// The statement reading records forward or backward from a bound point in order `k`;
// Notes::Apart: in a key order, without the notes.
int IndexedFile::Impl::stream_statement(int k, Direction way, Notes notes, sqlite3_stmt** out) {
  const bool forward = way == Direction::Forward;
  OrderStatements& o = orders[k + 1];
  const bool split = notes == Notes::Apart && k >= 0;
  Stmt& slot =
      split ? (forward ? o.split_forward : o.split_backward) : (forward ? o.forward : o.backward);
  return prepared(
      slot,
      [&] {
        if (k < 0)
          return "SELECT NULL, r.rid" + field_columns + order_from(k, Notes::Apart) +
                 " WHERE r.rid " + (forward ? ">" : "<") + " ?2 ORDER BY r.rid" +
                 (forward ? "" : " DESC");
        return "SELECT e.key, r.rid" + (split ? field_columns : record_columns) +
               order_from(k, split ? Notes::Apart : Notes::Joined) + " WHERE (e.key, e.rid) " +
               (forward ? ">" : "<") + " (?1, ?2) ORDER BY e.key" + (forward ? "" : " DESC") +
               ", e.rid" + (forward ? "" : " DESC");
      },
      out);
}

// The same walk over the order alone (for skip).
int IndexedFile::Impl::walk_statement(int k, Direction way, sqlite3_stmt** out) {
  const bool forward = way == Direction::Forward;
  OrderStatements& o = orders[k + 1];
  return prepared(
      forward ? o.walk_forward : o.walk_backward,
      [&] {
        const std::string dir_word = forward ? "" : " DESC";
        if (k < 0)
          return std::string("SELECT NULL, rid FROM main.records WHERE rid ") +
                 (forward ? ">" : "<") + " ?2 ORDER BY rid" + dir_word;
        return "SELECT key, rid FROM " + key_schema(k) + ".entries WHERE (key, rid) " +
               (forward ? ">" : "<") + " (?1, ?2) ORDER BY key" + dir_word + ", rid" + dir_word;
      },
      out);
}

Bound IndexedFile::Impl::point_bound(Direction way) const {
  return (way == Direction::Forward ? next_incl : prev_incl) ? Bound::Inclusive : Bound::Exclusive;
}

// Binds the current point for a walk forward or backward.
void IndexedFile::Impl::bind_point(sqlite3_stmt* s, Direction way, Bound bound) {
  const bool forward = way == Direction::Forward;
  const bool inclusive = bound == Bound::Inclusive;
  if (order >= 0) bind_blob(s, 1, pos_key);
  // An inclusive point is the rid one below (above) it; past the ends of the 64 bits that is a
  // real number, which SQLite compares with the rids exactly.
  if (forward && inclusive && pos_rid == kLowestRid)
    sqlite3_bind_double(s, 2, -0x1.0000000000001p63);
  else if (!forward && inclusive && pos_rid == kHighestRid)
    sqlite3_bind_double(s, 2, 0x1p63);
  else
    sqlite3_bind_int64(s, 2,
                       forward ? pos_rid - (inclusive ? 1 : 0) : pos_rid + (inclusive ? 1 : 0));
}

int IndexedFile::Impl::notes_statement(Direction way, sqlite3_stmt** out) {
  const bool forward = way == Direction::Forward;
  OrderStatements& o = orders[0];
  return prepared(
      forward ? o.notes_forward : o.notes_backward,
      [&] {
        return std::string("SELECT rid, note FROM memo.notes WHERE rid ") + (forward ? ">" : "<") +
               " ?2 ORDER BY rid" + (forward ? "" : " DESC");
      },
      out);
}

void IndexedFile::Impl::drop(Stream& st) {
  if (st.stmt) sqlite3_reset(st.stmt);
  if (st.notes) sqlite3_reset(st.notes);
  if (st.entries) sqlite3_reset(st.entries);
  st = Stream{};
}

// Record order: the note of record `rid` from the notes statement running alongside.
Error IndexedFile::Impl::merge_note(Stream& st, Direction way, int64_t rid) {
  const bool forward = way == Direction::Forward;
  auto behind = [&] { return forward ? st.notes_rid < rid : st.notes_rid > rid; };
  while (!st.notes_started || (st.notes_row && behind())) {
    st.notes_started = true;
    const int rc = sqlite3_step(st.notes);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return read_error(rc);
    st.notes_row = rc == SQLITE_ROW;
    if (st.notes_row) st.notes_rid = sqlite3_column_int64(st.notes, 0);
  }
  if (st.notes_row && st.notes_rid == rid)
    put_text(sqlite3_column_text(st.notes, 1), sqlite3_column_bytes(st.notes, 1), memo,
             spec.memo_size);
  else
    std::memset(memo, ' ', spec.memo_size);
  return kOk;
}

void IndexedFile::Impl::drop_streams() {
  drop(forward_stream);
  drop(backward_stream);
}

void IndexedFile::Impl::to_start() {
  pos_key.clear();
  pos_rid = kLowestRid;
  next_incl = true;
  prev_incl = false;
}

void IndexedFile::Impl::to_end() {
  pos_key.assign(order >= 0 ? key_width[order] + 1 : 0, '\xFF');
  pos_rid = kHighestRid;
  next_incl = false;
  prev_incl = order < 0;
}

bool IndexedFile::Impl::at_start() const {
  return pos_key.empty() && pos_rid == kLowestRid && next_incl;
}

bool IndexedFile::Impl::at_end() const {
  if (order < 0) return pos_rid == kHighestRid && prev_incl;
  return pos_key.size() > key_width[order] && pos_rid == kHighestRid;
}

void IndexedFile::Impl::on_record(const std::string* key, int64_t rid) {
  if (order >= 0) pos_key = *key;
  pos_rid = rid;
  next_incl = prev_incl = false;
}

// Steps the stream of a direction ahead if it has not been; `row` tells whether it found one.
Error IndexedFile::Impl::peek(Direction way, bool* row) {
  Stream& st = way == Direction::Forward ? forward_stream : backward_stream;
  if (!st.stmt) {
    if (const int rc = begin_read(); rc != SQLITE_OK) return read_error(rc);
    const bool few = few_pass(order, way);
    const bool split = !few && order >= 0 && has_memo && noted == Noted::Known;
    sqlite3_stmt* s = nullptr;
    const int rc = few ? few_statement(order, &s)
                       : stream_statement(order, way, split ? Notes::Apart : Notes::Joined, &s);
    if (rc != SQLITE_OK) return read_error(rc);
    sqlite3_reset(s);
    if (!few) bind_point(s, way, point_bound(way));
    st.stmt = s;
    st.pending = false;
    st.split = split;
    st.few = few;
    st.whole = !few && order >= 0 && (way == Direction::Forward ? at_start() : at_end());
    if (few) {
      sqlite3_stmt* w = nullptr;
      const int wrc = walk_statement(order, way, &w);
      if (wrc != SQLITE_OK) {
        drop(st);
        return read_error(wrc);
      }
      sqlite3_reset(w);
      bind_point(w, way, point_bound(way));
      st.entries = w;
    }
    if (order < 0 && has_memo) {
      sqlite3_stmt* n = nullptr;
      const int nrc = notes_statement(way, &n);
      if (nrc != SQLITE_OK) {
        drop(st);
        return read_error(nrc);
      }
      sqlite3_reset(n);
      bind_point(n, way, point_bound(way));
      st.notes = n;
    }
  }
  if (!st.pending) {
    const int rc = st.few && !st.sorted ? few_first_step(st.stmt) : sqlite3_step(st.stmt);
    st.sorted = true;
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
      drop(st);
      return order_read_error(order, rc);
    }
    st.pending = true;
    st.row = rc == SQLITE_ROW;
    if (st.row) ++st.seen;
    if (st.few && !st.row) {
      if (const auto e = few_check_entry(st, false, 0); e != kOk) return e;
    }
    // A pass over the whole order that met fewer entries than there are records: the key file
    // holds entries its order cannot reach (a damaged page whose cells read as nothing).
    if (!st.row && st.whole && st.seen != data_tally) {
      drop_streams();
      return key_damaged(static_cast<size_t>(order));
    }
  }
  *row = st.row;
  return kOk;
}

Error IndexedFile::Impl::read(Direction way) {
  return finish_read(read_on(way));
}

Error IndexedFile::Impl::read_on(Direction way) {
  if (!open) return kFileNotOpen;
  bool row = false;
  if (auto e = peek(way, &row); e != kOk) return e;
  if (!row) return kNotAvailable;
  const bool forward = way == Direction::Forward;
  Stream& st = forward ? forward_stream : backward_stream;
  if (order >= 0 && !st.few && sqlite3_column_type(st.stmt, 1) == SQLITE_NULL) {
    drop_streams();
    return key_damaged(static_cast<size_t>(order));
  }
  if (order >= 0) keep_buffers();
  if (st.few) {
    load_fields(st.stmt, 2, few_fields, record);
  } else if (st.notes) {
    if (auto e = merge_note(st, way, sqlite3_column_int64(st.stmt, 1)); e != kOk) {
      drop(st);
      return e;
    }
    load_row(st.stmt, 2, record, nullptr);
  } else if (st.split) {
    if (auto e = look_up_note(sqlite3_column_int64(st.stmt, 1)); e != kOk) {
      drop(st);
      return e;
    }
    load_row(st.stmt, 2, record, nullptr);
  } else {
    load_row(st.stmt, 2, record, memo);
  }
  if (order >= 0) {
    const void* key = sqlite3_column_blob(st.stmt, 0);
    pos_key.assign(key ? static_cast<const char*>(key) : "",
                   static_cast<size_t>(sqlite3_column_bytes(st.stmt, 0)));
    if (!st.few && !entry_is_record(static_cast<size_t>(order), pos_key)) {
      drop_streams();
      restore_buffers();
      return key_damaged(static_cast<size_t>(order));
    }
    if (st.few) {
      if (const auto e = few_check_entry(st, true, sqlite3_column_int64(st.stmt, 1)); e != kOk) {
        restore_buffers();
        return e;
      }
    }
  }
  pos_rid = sqlite3_column_int64(st.stmt, 1);
  next_incl = prev_incl = false;
  current = pos_rid;
  st.pending = false;
  drop(forward ? backward_stream : forward_stream);
  // A long pass in key order goes on without the notes joined: the stream ends here and the
  // next read starts the split one at the record just read.
  if (order >= 0 && has_memo && !st.split && !st.few && ++st.rows >= kLongPass &&
      noted != Noted::Failed) {
    if (noted == Noted::Unknown) load_noted_rids();
    if (noted == Noted::Known) drop(st);
  }
  return kOk;
}

// The rids of the records that have a note, read once in a read transaction: while it lasts
// no other connection can change the note file (its shared lock is held) and this one ends
// it before every write, so the list stays true until the transaction ends.
void IndexedFile::Impl::load_noted_rids() {
  noted_rids.clear();
  sqlite3_stmt* s = nullptr;
  int rc = prepared(
      noted_stmt, [] { return std::string("SELECT rid FROM memo.notes ORDER BY rid"); }, &s);
  while (rc == SQLITE_OK) {
    const int step = sqlite3_step(s);
    if (step == SQLITE_DONE) break;
    if (step != SQLITE_ROW) {
      rc = step;
      break;
    }
    noted_rids.push_back(sqlite3_column_int64(s, 0));
  }
  if (s) sqlite3_reset(s);
  // Without the list the pass simply goes on with the notes joined.
  noted = rc == SQLITE_OK && std::is_sorted(noted_rids.begin(), noted_rids.end()) ? Noted::Known
                                                                                  : Noted::Failed;
  if (noted == Noted::Failed) noted_rids.clear();
}

void IndexedFile::Impl::forget_noted_rids() {
  noted = Noted::Unknown;
  noted_rids.clear();
}

// The note of record `rid` into the note buffer, in a split pass.
Error IndexedFile::Impl::look_up_note(int64_t rid) {
  if (!std::binary_search(noted_rids.begin(), noted_rids.end(), rid)) {
    std::memset(memo, ' ', spec.memo_size);
    return kOk;
  }
  sqlite3_stmt* s = nullptr;
  int rc = prepared(
      note_stmt, [] { return std::string("SELECT note FROM memo.notes WHERE rid = ?1"); }, &s);
  if (rc != SQLITE_OK) return read_error(rc);
  sqlite3_bind_int64(s, 1, rid);
  rc = sqlite3_step(s);
  if (rc == SQLITE_ROW)
    put_text(sqlite3_column_text(s, 0), sqlite3_column_bytes(s, 0), memo, spec.memo_size);
  else
    std::memset(memo, ' ', spec.memo_size);
  sqlite3_reset(s);
  return rc == SQLITE_ROW || rc == SQLITE_DONE ? kOk : read_error(rc);
}

bool IndexedFile::Impl::at_edge(Direction way) {
  if (!open) {
    set_error(kFileNotOpen);
    return true;
  }
  bool row = false;
  const auto e = finish_read(peek(way, &row));
  set_error(e);
  return e != kOk || !row;
}

Error IndexedFile::Impl::skip(int64_t n) {
  return finish_read(skip_on(n));
}

Error IndexedFile::Impl::skip_on(int64_t n) {
  if (!open) return kFileNotOpen;
  if (n == 0) return kOk;
  const Direction way = n > 0 ? Direction::Forward : Direction::Backward;
  const bool forward = way == Direction::Forward;
  // On a record (neither side inclusive) the record itself is the first one passed.
  const Bound bound = !next_incl && !prev_incl ? Bound::Inclusive : point_bound(way);
  sqlite3_stmt* s = nullptr;
  int rc = walk_statement(order, way, &s);
  if (rc != SQLITE_OK) return read_error(rc);
  drop_streams();
  if ((rc = begin_read()) != SQLITE_OK) return read_error(rc);
  bind_point(s, way, bound);
  const int64_t steps = n > 0 ? n : -n;
  std::string key;
  int64_t rid = 0;
  int64_t passed = 0;
  while (passed < steps) {
    rc = sqlite3_step(s);
    if (rc != SQLITE_ROW) break;
    if (order >= 0) {
      const void* b = sqlite3_column_blob(s, 0);
      key.assign(b ? static_cast<const char*>(b) : "",
                 static_cast<size_t>(sqlite3_column_bytes(s, 0)));
    }
    rid = sqlite3_column_int64(s, 1);
    ++passed;
  }
  sqlite3_reset(s);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return read_error(rc);
  if (passed < steps) {
    if (forward)
      to_end();
    else
      to_start();
    return kOk;
  }
  on_record(&key, rid);
  // Past the record going forward: the way back returns it; going backward the way forward.
  next_incl = !forward;
  prev_incl = forward;
  return kOk;
}

Error IndexedFile::Impl::position(int k, Edge edge) {
  if (!open) return kFileNotOpen;
  if (k < -1 || k >= static_cast<int>(spec.keys.size())) return kRecordNotFound;
  drop_streams();
  order = k;
  if (edge == Edge::End)
    to_end();
  else
    to_start();
  return kOk;
}

Error IndexedFile::Impl::position_at(int k, std::optional<RecordPointer> pointer) {
  if (!open) return kFileNotOpen;
  if (k < 0 || k >= static_cast<int>(spec.keys.size())) return kRecordNotFound;
  drop_streams();
  order = k;
  make_key(record, static_cast<size_t>(k), pos_key);
  pos_rid = pointer.value_or(kLowestRid);
  next_incl = true;
  prev_incl = pointer.has_value();
  return kOk;
}

Error IndexedFile::Impl::select_by_pointer(RecordPointer p, uint8_t* rec, uint8_t* note,
                                           bool* found) {
  sqlite3_stmt* s = nullptr;
  int rc = prepared(
      by_pointer,
      [&] { return "SELECT NULL, r.rid" + record_columns + order_from(-1) + " WHERE r.rid = ?1"; },
      &s);
  if (rc != SQLITE_OK) return read_error(rc);
  sqlite3_bind_int64(s, 1, p);
  rc = sqlite3_step(s);
  *found = rc == SQLITE_ROW;
  if (*found) load_row(s, 2, rec, note);
  sqlite3_reset(s);
  return rc == SQLITE_ROW || rc == SQLITE_DONE ? kOk : read_error(rc);
}

Error IndexedFile::Impl::read_pointer(RecordPointer p) {
  return finish_read(read_pointer_on(p));
}

Error IndexedFile::Impl::read_pointer_on(RecordPointer p) {
  if (!open) return kFileNotOpen;
  if (p == 0) {
    current = 0;
    return kOk;
  }
  drop_streams();
  if (const int rc = begin_read(); rc != SQLITE_OK) return read_error(rc);
  bool found = false;
  if (auto e = select_by_pointer(p, record, memo, &found); e != kOk) return e;
  if (!found) return kRecordNotFound;
  if (order >= 0) make_key(record, static_cast<size_t>(order), scratch_key);
  on_record(&scratch_key, p);
  current = p;
  return kOk;
}

Error IndexedFile::Impl::read_key(int k) {
  return finish_read(read_key_on(k));
}

Error IndexedFile::Impl::read_key_on(int k) {
  if (!open) return kFileNotOpen;
  if (k < 0 || k >= static_cast<int>(spec.keys.size())) return kRecordNotFound;
  drop_streams();
  int rc = begin_read();
  if (rc != SQLITE_OK) return read_error(rc);
  sqlite3_stmt* s = nullptr;
  rc = prepared(
      keys[k].find,
      [&] {
        return "SELECT e.key, r.rid" + record_columns + order_from(k) +
               " WHERE e.key = ?1 ORDER BY e.rid LIMIT 1";
      },
      &s);
  if (rc != SQLITE_OK) return read_error(rc);
  make_key(record, static_cast<size_t>(k), scratch_key);
  bind_blob(s, 1, scratch_key);
  rc = sqlite3_step(s);
  if (rc == SQLITE_ROW) {
    if (sqlite3_column_type(s, 1) == SQLITE_NULL) {
      sqlite3_reset(s);
      return key_damaged(static_cast<size_t>(k));
    }
    keep_buffers();
    load_row(s, 2, record, memo);
    const int64_t rid = sqlite3_column_int64(s, 1);
    sqlite3_reset(s);
    if (!entry_is_record(static_cast<size_t>(k), scratch_key)) {
      restore_buffers();
      return key_damaged(static_cast<size_t>(k));
    }
    order = k;
    on_record(&scratch_key, rid);
    current = rid;
    return kOk;
  }
  sqlite3_reset(s);
  return rc == SQLITE_DONE ? kRecordNotFound : order_read_error(k, rc);
}

// True when the record just read into the buffer has the key of the entry it was read by: a
// key file whose bytes were damaged can hold an entry with a wrong key (or with the pointer
// of a record that is not there, which the reads check before).
bool IndexedFile::Impl::entry_is_record(size_t k, const std::string& entry_key) {
  make_key(record, k, check_key);
  return check_key == entry_key;
}

// A read that fails leaves the buffers as they were: reads in key order keep them until the
// record read is known to be the one its entry names.
void IndexedFile::Impl::keep_buffers() {
  kept_record.assign(record, record + spec.record_size);
  if (has_memo) kept_note.assign(memo, memo + spec.memo_size);
}

void IndexedFile::Impl::restore_buffers() {
  std::copy(kept_record.begin(), kept_record.end(), record);
  if (has_memo) std::copy(kept_note.begin(), kept_note.end(), memo);
}

// A key file found damaged while reading: the read reports 46, and the key file's tally is
// spoilt so that the next open reports 46 too and the start rebuilds the file. Where even
// that write fails, the key file is removed, which the next open reports the same way.
Error IndexedFile::Impl::key_damaged(size_t k) {
  end_read();
  if (exec("UPDATE " + key_schema(k) + ".tally SET entries = -1") != SQLITE_OK) {
    rollback();
    ::unlink(key_path(k).c_str());
  }
  return kRebuildKeys;
}

// A read in key order k that SQLite could not do: when the key file itself is damaged the
// read reports 46 as above; damage in the data or note file is reported as such.
Error IndexedFile::Impl::order_read_error(int k, int rc) {
  const auto e = read_error(rc);
  if (e != kInvalidDataFile || k < 0) return e;
  end_read();
  if (schema_is_sound(key_schema(static_cast<size_t>(k)))) {
    if (has_memo && !schema_is_sound("memo")) return kInvalidMemo;
    return e;
  }
  return key_damaged(static_cast<size_t>(k));
}

// SQLite's own check of a file's pages.
bool IndexedFile::Impl::schema_is_sound(const std::string& schema) {
  bool sound = false;
  each_row("PRAGMA " + schema + ".quick_check(1)", [&](sqlite3_stmt* s) {
    const unsigned char* answer = sqlite3_column_text(s, 0);
    sound = answer && std::strcmp(reinterpret_cast<const char*>(answer), "ok") == 0;
    return false;
  });
  return sound;
}

// Begins the read transaction that the reads share, unless it is open already.
int IndexedFile::Impl::begin_read() {
  if (reading && !sqlite3_get_autocommit(db)) return SQLITE_OK;
  reading = false;
  forget_noted_rids();  // of an earlier transaction
  sqlite3_stmt* s = nullptr;
  int rc = prepared(
      begin_read_stmt, [] { return std::string("BEGIN DEFERRED"); }, &s);
  if (rc == SQLITE_OK) rc = run(s);
  reading = rc == SQLITE_OK;
  return rc;
}

// Ends the read transaction (its live statements first): before a write, on a failed
// statement, at close.
void IndexedFile::Impl::end_read() {
  drop_streams();
  forget_noted_rids();
  if (!reading) return;
  reading = false;
  if (!db || sqlite3_get_autocommit(db)) return;  // SQLite ended it already
  if (commit() != SQLITE_OK && !sqlite3_get_autocommit(db)) exec("ROLLBACK");
}

// The result of a read: a statement that failed ends the read transaction, so that the next
// read starts afresh (a missing record, a read past the end and a file not open do not).
Error IndexedFile::Impl::finish_read(Error e) {
  if (e != kOk && e != kNotAvailable && e != kRecordNotFound && e != kFileNotOpen) end_read();
  return e;
}

// One number that a one-row query over the data file answers, inside the read transaction;
// `no_row` is the error when the query answers no row.
int64_t IndexedFile::Impl::read_number(Stmt& slot, const char* sql, Error no_row) {
  int rc = begin_read();
  sqlite3_stmt* s = nullptr;
  if (rc == SQLITE_OK)
    rc = prepared(
        slot, [sql] { return std::string(sql); }, &s);
  if (rc != SQLITE_OK) {
    set_error(finish_read(read_error(rc)));
    return 0;
  }
  rc = sqlite3_step(s);
  const int64_t n = rc == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0;
  sqlite3_reset(s);
  set_error(rc == SQLITE_ROW    ? kOk
            : rc == SQLITE_DONE ? finish_read(no_row)
                                : finish_read(read_error(rc)));
  return n;
}

int64_t IndexedFile::Impl::count() {
  return read_number(count_records, "SELECT count(*) FROM main.records", read_error(SQLITE_DONE));
}

int64_t IndexedFile::Impl::tally() {
  return read_number(tally_records, "SELECT records FROM main.tally", kInvalidDataFile);
}

}  // namespace platform
