// Many records added at once (an import): all of them, or none, also across several files.
//
// Adding them one by one would insert every key entry where its key falls, each with the
// trigger that counts it and the one that renews the file's change stamp. Instead those triggers
// are set aside and each record is given its rid here (the next one, as a single add takes it).
// The data files (and the note file) are written on one connection of the bulk add's own, which
// has them attached and nothing else, so that one commit writes them all: SQLite's commit across
// attached files in rollback-journal mode is one, whatever happens during it. As the records of
// the first file come, a thread of their own inserts them and their notes, many rows to a
// statement, while each key's new entries are made; the other files' records are taken once the
// first file's have all come. Then the key files are filled side by side, each on a connection and
// a thread of its own: its entries sorted (in bounded memory) and inserted in their order, its
// count raised and its stamp renewed once and its triggers put back, so that the files afterwards
// are as single adds would have left them.
//
// Every key file is filled up to its commit; only when every one of them is ready (no key refused
// an entry) do they commit, and the data files last, in one transaction that records the key
// files' new stamps as agreed. Until then nothing the program reads has changed; a failure or a
// crash between the commits leaves key files whose counts and stamps are not the agreed ones,
// which the next open rebuilds.
//
// A data file that another program changed since its keys were last in step (its stamp is not
// the agreed one) cannot trust its key files to know its records: the no-duplicates keys of the
// new records are then checked against the records themselves, and the stamps are left
// disagreeing, so that the next open rebuilds the keys.
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <optional>
#include <thread>

#include "platform/record_queue.h"
#include "platform/store/codec.h"
#include "platform/store/impl.h"
#include "platform/store/parallel.h"
#include "platform/store/row_batch.h"

namespace platform {

using namespace store;

namespace {

constexpr int kBulkCacheKiB = 1024;  // page cache of the data and note files while adding
constexpr int kFillCacheKiB = 256;   // of a key file while it is filled (in order)
constexpr size_t kFillThreads = 8;   // key files filled at once, at most
std::atomic<size_t> fill_threads_set{0};

size_t fill_threads() {
  const size_t set = fill_threads_set.load();
  return set ? set : std::clamp<size_t>(std::thread::hardware_concurrency(), 1, kFillThreads);
}

// The triggers that fire on every insert: the one that counts the row and the one that renews
// the file's change stamp (both named "..._added").
bool is_counting_trigger(const SchemaObject& o) {
  return o.type == "trigger" && o.name.size() > 6 &&
         o.name.compare(o.name.size() - 6, 6, "_added") == 0;
}

// A queue that did not hand over every record: its temporary file failed, or it was given up.
int queue_error(RecordQueue& queue) {
  const int e = queue.error();
  return e != 0 ? temp_error(queue.directory(), e) : errno_error(EIO);
}

// The connection of a bulk add; closing it rolls back whatever it has not committed.
struct Connection {
  sqlite3* db = nullptr;
  Connection() = default;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() {
    if (db) sqlite3_close_v2(db);
  }
};

int attach_on(sqlite3* db, const std::string& file, const std::string& schema) {
  sqlite3_stmt* s = nullptr;
  int rc = sqlite3_prepare_v2(db, ("ATTACH DATABASE ?1 AS " + schema).c_str(), -1, &s, nullptr);
  if (rc == SQLITE_OK) {
    const std::string name = uri(file, "rw");
    sqlite3_bind_text(s, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    rc = sqlite3_step(s);
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
  }
  sqlite3_finalize(s);
  return rc;
}

// A file of the bulk add's connection as every writer keeps it: rollback journal, synced.
int configure_on(sqlite3* db, const std::string& schema) {
  int rc = exec_on(db, "PRAGMA " + schema + ".journal_mode=DELETE");
  if (rc == SQLITE_OK) rc = exec_on(db, "PRAGMA " + schema + ".synchronous=FULL");
  if (rc == SQLITE_OK)
    rc = exec_on(db, "PRAGMA " + schema + ".cache_size=-" + std::to_string(kBulkCacheKiB));
  return rc;
}

}  // namespace

void set_store_fill_threads(size_t threads) {
  fill_threads_set = threads;
}

// A key file being filled on a connection of its own. Its write transaction stays open, ready
// to commit, until every key file is filled; unless committed, it is rolled back when this goes.
struct IndexedFile::Impl::KeyFill {
  sqlite3* db = nullptr;
  int error = kOk;
  int64_t stamp = 0;  // the file's new change stamp
  bool committed = false;
  KeyFill() = default;
  KeyFill(const KeyFill&) = delete;
  KeyFill& operator=(const KeyFill&) = delete;
  // A descriptor of the key file of its own, through which the writing out of the pages is
  // started while the entries go in (so that the disk works while they are made, not all at the
  // commit). Closing a descriptor ends every lock this process holds on the file, so it is
  // closed only where no connection holds one: once this file's transaction has ended (the
  // program's own connection does not touch a key file during a bulk add).
  int write_behind = -1;
  void end_write_behind() {
    if (write_behind >= 0) ::close(write_behind);
    write_behind = -1;
  }
  int commit() {
    const int rc = exec_on(db, "COMMIT");
    committed = rc == SQLITE_OK;
    if (sqlite3_get_autocommit(db)) end_write_behind();
    return committed ? kOk : write_error(rc);
  }
  ~KeyFill() {
    if (db) {
      if (!sqlite3_get_autocommit(db)) exec_on(db, "ROLLBACK");
      sqlite3_close_v2(db);
    }
    end_write_behind();
  }
};

// One data file of a bulk add: the file, its schema on the bulk add's connection, where its
// records come from, and what is made for its key files.
struct IndexedFile::Impl::BulkTarget {
  Impl* file;
  std::string schema;
  const std::function<bool()>* next;
  int64_t highest = 0;   // the largest rid there is or was; the next record gets the one after
  bool outside = false;  // another program changed the data file since its keys agreed
  int64_t added = 0;
  KeyEntries entries;  // per key, the new records' entries
  KeyEntries rows;     // per no-duplicates key, when `outside`: the entries of the records held
  std::vector<KeyFill> fills;
};

// The largest rid the data file in `schema` has or had (SQLite gives a single add the next).
int IndexedFile::Impl::highest_rid_on(sqlite3* on, const std::string& schema, int64_t* highest) {
  return query_int_on(on,
                      "SELECT max(coalesce((SELECT max(rid) FROM " + schema +
                          ".records), 0), coalesce((SELECT seq FROM " + schema +
                          ".sqlite_sequence WHERE name = 'records'), 0))",
                      highest);
}

// The lowest free rid above 0 of the data file in `schema`: kOk, 82 when there is none.
int IndexedFile::Impl::free_rid_on(sqlite3* on, const std::string& schema, int64_t* rid) {
  bool found = false;
  const std::string r = schema + ".records";
  const int rc = query_int_on(on,
                              "SELECT CASE WHEN NOT EXISTS (SELECT 1 FROM " + r +
                                  " WHERE rid = 1) THEN 1 ELSE (SELECT " + "a.rid + 1 FROM " + r +
                                  " AS a WHERE a.rid >= 1 AND a.rid < 9223372036854775807 AND " +
                                  "NOT EXISTS (SELECT 1 FROM " + r +
                                  " AS b WHERE b.rid = a.rid + 1) ORDER BY a.rid " + "LIMIT 1) END",
                              rid, &found);
  if (rc != SQLITE_OK) return write_error(rc);
  return found && *rid > 0 ? kOk : kNoPointerLeft;
}

// The entries of key k of every record of the data file in `schema` added to `to` (a pass over
// the columns of the key).
int IndexedFile::Impl::row_entries(sqlite3* on, const std::string& schema, size_t k,
                                   EntrySorter& to) {
  const std::vector<size_t> fields = key_fields({k});
  const std::string sql = "SELECT r.rid" + columns_of(fields) + " FROM " + schema + ".records AS r";
  sqlite3_stmt* raw = nullptr;
  int rc = sqlite3_prepare_v2(on, sql.c_str(), -1, &raw, nullptr);
  Stmt s(raw);
  if (rc != SQLITE_OK) return write_error(rc);
  std::vector<uint8_t> rec(spec.record_size, ' '), key;
  while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
    for (size_t j = 0; j < fields.size(); ++j)
      load_field(s.get(), static_cast<int>(j + 1), fields[j], rec.data());
    if (const int e = add_entry(to, k, rec.data(), sqlite3_column_int64(s.get(), 0), key); e != 0)
      return sorter_error(to, e);
  }
  return rc == SQLITE_DONE ? kOk : write_error(rc);
}

// Key file k gets the `added` new entries of `entries`; on a thread of its own, touching nothing
// of this object but what it only reads. With `against_held`, a new entry of a no-duplicates
// key is refused when the file holds one with its bytes.
int IndexedFile::Impl::fill_key_file(size_t k, EntrySorter& entries, int64_t added, KeyFill& fill,
                                     bool against_held) {
  fill.write_behind = ::open(key_path(k).c_str(), O_RDONLY | O_CLOEXEC);
  int rc = connect(key_path(k), "rw", &fill.db);
  if (rc == SQLITE_OK) rc = exec_on(fill.db, "PRAGMA cache_size=-" + std::to_string(kFillCacheKiB));
  if (rc == SQLITE_OK) rc = exec_on(fill.db, "BEGIN IMMEDIATE");
  for (const SchemaObject& o : key_objects)
    if (rc == SQLITE_OK && is_counting_trigger(o)) rc = exec_on(fill.db, "DROP TRIGGER " + o.name);
  // A key file that held no entries before can only clash within the new ones.
  int64_t held = 1;
  bool found = true;  // a file without its one row of tally or stamp is damaged
  if (rc == SQLITE_OK && !spec.keys[k].duplicates)
    rc = query_int_on(fill.db, "SELECT entries FROM tally", &held, &found);
  if (rc == SQLITE_OK && !found) rc = SQLITE_CORRUPT;
  if (rc != SQLITE_OK) return write_error(rc);
  if (const int e = insert_entries({fill.db, "main", fill.write_behind}, k, entries,
                                   against_held && held != 0);
      e != kOk)
    return e;
  rc = exec_on(fill.db, "UPDATE tally SET entries = entries + " + std::to_string(added));
  for (const SchemaObject& o : key_objects)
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

// What a target's data file needs before its records go in: its counting triggers set aside
// (the first write, which waits a while for another program's lock as every write does), then,
// under the write lock, whether another program changed it, its highest rid, and what its keys
// are made in.
int IndexedFile::Impl::begin_target(sqlite3* on, BulkTarget& t, size_t threads) {
  Impl& f = *t.file;
  int rc = SQLITE_OK;
  for (const SchemaObject& o : f.data_objects)
    if (rc == SQLITE_OK && is_counting_trigger(o))
      rc = exec_on(on, "DROP TRIGGER " + t.schema + "." + o.name);
  if (rc == SQLITE_OK) rc = data_changed_elsewhere(on, t.schema, &t.outside);
  if (rc == SQLITE_OK) rc = highest_rid_on(on, t.schema, &t.highest);
  if (rc != SQLITE_OK) return write_error(rc);
  t.fills = std::vector<KeyFill>(f.spec.keys.size());
  t.rows.resize(f.spec.keys.size());
  for (size_t k = 0; k < f.spec.keys.size(); ++k) {
    t.entries.push_back(std::make_unique<EntrySorter>(f.key_width[k], kSortMemory / threads));
    if (!t.outside || f.spec.keys[k].duplicates) continue;
    t.rows[k] = std::make_unique<EntrySorter>(f.key_width[k], kSortMemory / threads);
    if (const int e = f.row_entries(on, t.schema, k, *t.rows[k]); e != kOk) return e;
  }
  return kOk;
}

// The end of a target's data file: its count, its triggers back, its stamp renewed (and agreed,
// unless another program changed the file), all written through to the disk.
int IndexedFile::Impl::finish_target(sqlite3* on, BulkTarget& t) {
  int rc = exec_on(
      on, "UPDATE " + t.schema + ".tally SET records = records + " + std::to_string(t.added));
  for (const SchemaObject& o : t.file->data_objects)
    if (rc == SQLITE_OK && is_counting_trigger(o)) rc = exec_on(on, o.create_in(t.schema));
  if (t.added > 0) {
    if (rc == SQLITE_OK) rc = exec_on(on, "UPDATE " + t.schema + ".stamp SET changed = random()");
    if (rc == SQLITE_OK && !t.outside)
      rc = exec_on(on, "INSERT OR REPLACE INTO " + t.schema + ".agreed(file, stamp) SELECT 0, " +
                           "changed FROM " + t.schema + ".stamp");
  }
  if (rc == SQLITE_OK) rc = sqlite3_db_cacheflush(on);
  sqlite3_db_release_memory(on);
  if (rc == SQLITE_OK) rc = write_through(on, t.schema.c_str());
  if (rc == SQLITE_OK && t.schema == "main" && has_memo) rc = write_through(on, "memo");
  return rc == SQLITE_OK ? kOk : write_error(rc);
}

// Key file k of a target filled from its entries (made already); on the thread of a fill.
int IndexedFile::Impl::fill_target_key(BulkTarget& t, size_t k) {
  EntrySorter& made = *t.entries[k];
  if (t.rows[k]) {
    // The key file may not know every record: the new entries are checked against the
    // records' own.
    EntrySorter& all = *t.rows[k];
    const int e =
        made.each([&](const uint8_t* key, int64_t rid) { return all.add(key, rid) == 0; });
    if (e != 0) return sorter_error(all, e);
    if (const int d = t.file->find_duplicate(all); d != kOk) return d;
    t.rows[k].reset();
  }
  const auto count = static_cast<int64_t>(made.size());
  return count == 0 ? kOk : t.file->fill_key_file(k, made, count, t.fills[k], !t.outside);
}

int IndexedFile::Impl::add_all(const std::function<bool()>& next,
                               const std::vector<BulkPart>& parts) {
  if (!open) return kFileNotOpen;
  for (const BulkPart& p : parts)
    if (!p.file || p.file == this || !p.file->open || p.file->has_memo) return kFileNotOpen;
  end_read();
  finalize_statements();

  const size_t threads = fill_threads();
  std::vector<BulkTarget> targets;
  targets.push_back({this, "main", &next});
  for (size_t i = 0; i < parts.size(); ++i)
    targets.push_back({parts[i].file, "part" + std::to_string(i + 1), parts[i].next});
  BulkTarget& own = targets[0];

  // The bulk add's connection: every data file and the note file, no key file.
  Connection conn;
  int rc = connect(data_path(), "rw", &conn.db);
  if (rc == SQLITE_OK && has_memo) rc = attach_on(conn.db, memo_path(), "memo");
  for (size_t i = 1; rc == SQLITE_OK && i < targets.size(); ++i)
    rc = attach_on(conn.db, targets[i].file->data_path(), targets[i].schema);
  for (const BulkTarget& t : targets)
    if (rc == SQLITE_OK) rc = configure_on(conn.db, t.schema);
  if (rc == SQLITE_OK && has_memo) rc = configure_on(conn.db, "memo");
  // Deferred: each file is locked as the transaction first reads or writes it.
  if (rc == SQLITE_OK) rc = exec_on(conn.db, "BEGIN DEFERRED");
  if (rc != SQLITE_OK) return write_error(rc);
  if (const int e = begin_target(conn.db, own, threads); e != kOk) return e;

  std::string columns;
  for (const FieldSpec& f : spec.fields) columns += quoted(f.name) + ", ";
  const int fields = static_cast<int>(spec.fields.size());
  RowBatch records(conn.db, "main.records(" + columns + "rid)", fields, spec.record_size,
                   [&](sqlite3_stmt* s, int first, const uint8_t* rec) {
                     return bind_fields(s, rec, first, true);
                   });
  RowBatch notes(conn.db, "memo.notes(note, rid)", 1, spec.memo_size,
                 [&](sqlite3_stmt* s, int first, const uint8_t* note) {
                   return bind_text(s, first, note, spec.memo_size, true);
                 });
  auto insert = [&](int64_t rid, const uint8_t* rec, const uint8_t* note) {
    int r = records.add(rid, rec);
    if (r == SQLITE_OK && has_memo && !note_blank(note)) r = notes.add(rid, note);
    return r;
  };
  // The rest of the data file's rows, then its end (by the inserter as soon as the records are
  // in, while the key files are being filled).
  auto finish_data = [&] {
    int r = records.run();
    if (r == SQLITE_OK) r = notes.run();
    return r == SQLITE_OK ? finish_target(conn.db, own) : write_error(r);
  };

  // Where every rid to come can be the next one, the records go through a queue to a thread that
  // inserts them and to the threads of the key files, which make their entries as they come.
  // Else (a row of another tool near the largest rid, or no thread or temporary file to be had)
  // the records are inserted and their entries made here, one by one.
  RecordQueue queue(spec.record_size, has_memo ? spec.memo_size : 0);
  bool queued = queue.error() == 0 && own.highest < std::numeric_limits<int64_t>::max() / 2;
  int data_error = kOk;
  auto insert_queued = [&] {
    try {
      RecordQueue::Reader reader;
      std::vector<uint8_t> rec(spec.record_size), note(spec.memo_size);
      int64_t rid = 0, count = 0;
      int r = SQLITE_OK;
      while (r == SQLITE_OK && queue.get(reader, &rid, rec.data(), note.data())) {
        r = insert(rid, rec.data(), note.data());
        ++count;
      }
      own.added = count;
      data_error = r != SQLITE_OK      ? write_error(r)
                   : !queue.complete() ? queue_error(queue)
                                       : finish_data();
    } catch (...) {
      data_error = kWriteError;
    }
  };

  // The fills run to their commit and no further; nothing waits for another fill, so that any
  // number of threads does them all.
  auto fill = [&](size_t k) {
    if (queued) {
      RecordQueue::Reader reader;
      std::vector<uint8_t> rec(spec.record_size), note(spec.memo_size), key;
      int64_t rid = 0;
      while (queue.get(reader, &rid, rec.data(), note.data()))
        if (const int e = add_entry(*own.entries[k], k, rec.data(), rid, key); e != 0)
          return sorter_error(*own.entries[k], e);
      if (!queue.complete()) return queue_error(queue);
    }
    return fill_target_key(own, k);
  };
  auto fill_all = [&] {
    in_parallel(spec.keys.size(), threads, [&](size_t k) {
      try {
        own.fills[k].error = fill(k);
      } catch (...) {
        own.fills[k].error = kWriteError;
      }
      own.entries[k].reset();
    });
  };

  std::thread inserter, filler;
  try {
    if (queued) inserter = std::thread(insert_queued);
    if (queued) filler = std::thread(fill_all);
  } catch (...) {
    queued = inserter.joinable();  // without a filler the key files are filled after the records
  }
  // Whatever ends this early (a failure, an exception from `next`), the threads stop first.
  struct Stop {
    RecordQueue& queue;
    std::thread& inserter;
    std::thread& filler;
    ~Stop() {
      queue.abandon();
      for (std::thread* t : {&inserter, &filler})
        if (t->joinable()) t->join();
    }
  } stop{queue, inserter, filler};

  std::vector<uint8_t> key;
  int64_t added = 0;
  while (next()) {
    int64_t rid = 0;
    if (queued) {
      rid = ++own.highest;
      queue.put(rid, record, memo);
    } else {
      if (own.highest < std::numeric_limits<int64_t>::max()) {
        rid = ++own.highest;
      } else {
        // The free rid is asked of the file, with every record before it inserted.
        if ((rc = records.run()) != SQLITE_OK || (rc = notes.run()) != SQLITE_OK)
          return write_error(rc);
        if (const int e = free_rid_on(conn.db, "main", &rid); e != kOk) return e;
      }
      if ((rc = insert(rid, record, memo)) != SQLITE_OK) return write_error(rc);
      for (size_t k = 0; k < spec.keys.size(); ++k)
        if (const int e = add_entry(*own.entries[k], k, record, rid, key); e != 0)
          return sorter_error(*own.entries[k], e);
    }
    ++added;
  }
  queue.finish();
  if (inserter.joinable()) {
    inserter.join();  // the connection is the inserter's until then
  } else {
    own.added = added;
    data_error = finish_data();
  }
  if (data_error != kOk) return data_error;

  // The other files' records, now that this file's have all come: each file is taken up with
  // its first record.
  int64_t all_added = own.added;
  for (size_t i = 1; i < targets.size(); ++i) {
    BulkTarget& t = targets[i];
    Impl& f = *t.file;
    f.end_read();
    f.finalize_statements();
    std::optional<RowBatch> rows;
    while ((*t.next)()) {
      if (!rows) {
        if (const int e = begin_target(conn.db, t, threads); e != kOk) return e;
        std::string cols;
        for (const FieldSpec& field : f.spec.fields) cols += quoted(field.name) + ", ";
        rows.emplace(conn.db, t.schema + ".records(" + cols + "rid)",
                     static_cast<int>(f.spec.fields.size()), f.spec.record_size,
                     [&f](sqlite3_stmt* s, int first, const uint8_t* rec) {
                       return f.bind_fields(s, rec, first, true);
                     });
      }
      int64_t rid = 0;
      if (t.highest < std::numeric_limits<int64_t>::max()) {
        rid = ++t.highest;
      } else {
        if ((rc = rows->run()) != SQLITE_OK) return write_error(rc);
        if (const int e = free_rid_on(conn.db, t.schema, &rid); e != kOk) return e;
      }
      if ((rc = rows->add(rid, f.record)) != SQLITE_OK) return write_error(rc);
      for (size_t k = 0; k < f.spec.keys.size(); ++k)
        if (const int e = f.add_entry(*t.entries[k], k, f.record, rid, key); e != 0)
          return sorter_error(*t.entries[k], e);
      ++t.added;
    }
    if (!rows) continue;
    if ((rc = rows->run()) != SQLITE_OK) return write_error(rc);
    if (const int e = finish_target(conn.db, t); e != kOk) return e;
    all_added += t.added;
  }

  // Every key file filled, up to its commit.
  std::vector<std::pair<BulkTarget*, size_t>> keys_of_parts;
  for (size_t i = 1; i < targets.size(); ++i)
    for (size_t k = 0; targets[i].added > 0 && k < targets[i].fills.size(); ++k)
      keys_of_parts.emplace_back(&targets[i], k);
  in_parallel(keys_of_parts.size(), threads, [&](size_t task) {
    auto [t, k] = keys_of_parts[task];
    try {
      t->fills[k].error = fill_target_key(*t, k);
    } catch (...) {
      t->fills[k].error = kWriteError;
    }
    t->entries[k].reset();
  });
  if (filler.joinable())
    filler.join();
  else
    fill_all();
  if (all_added == 0) return kOk;  // nothing to commit
  int e = kOk;
  for (const BulkTarget& t : targets)
    for (const KeyFill& f : t.fills)
      if (e == kOk) e = f.error;
  if (e != kOk) return e;

  // Every key file is ready: they commit, then the data files, recording the key files' new
  // stamps as agreed.
  std::vector<KeyFill*> ready;
  for (BulkTarget& t : targets)
    for (KeyFill& f : t.fills)
      if (f.db) ready.push_back(&f);
  in_parallel(ready.size(), threads, [&](size_t i) {
    try {
      ready[i]->error = ready[i]->commit();
    } catch (...) {
      ready[i]->error = kWriteError;
    }
  });
  for (const KeyFill* f : ready)
    if (e == kOk) e = f->error;
  for (const BulkTarget& t : targets) {
    for (size_t k = 0; k < t.fills.size() && e == kOk; ++k) {
      if (!t.fills[k].committed) continue;
      rc = exec_on(conn.db, "INSERT OR REPLACE INTO " + t.schema + ".agreed(file, stamp) VALUES (" +
                                std::to_string(k + 1) + ", " + std::to_string(t.fills[k].stamp) +
                                ")");
      if (rc != SQLITE_OK) e = write_error(rc);
    }
  }
  if (e == kOk) step("key files committed");
  if (e == kOk && (rc = exec_on(conn.db, "COMMIT")) != SQLITE_OK) e = write_error(rc);
  if (e != kOk) {
    // Key files hold the new entries while the records are not there: each file whose key files
    // committed is closed now, and opened next with those keys rebuilt.
    exec_on(conn.db, "ROLLBACK");
    for (BulkTarget& t : targets) {
      const bool ahead =
          std::any_of(t.fills.begin(), t.fills.end(), [](const KeyFill& f) { return f.committed; });
      t.fills.clear();
      if (ahead) t.file->shutdown();
    }
    return e;
  }
  for (BulkTarget& t : targets) {
    t.file->data_tally += t.added;
    t.file->current = 0;
    t.file->to_start();
  }
  return kOk;
}

void IndexedFile::add_all(const std::function<bool()>& next, const std::vector<BulkAdd>& with) {
  try {
    std::vector<Impl::BulkPart> parts;
    for (const BulkAdd& w : with)
      parts.push_back({w.file ? w.file->impl_.get() : nullptr, &w.next});
    store::set_error(impl_->add_all(next, parts));
  } catch (...) {
    impl_->rollback();
    store::set_error(kWriteError);
  }
}

}  // namespace platform
