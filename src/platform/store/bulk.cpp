// Many records added at once (an import): all of them, or none.
//
// Adding them one by one would insert every key entry where its key falls, each with the
// trigger that counts it and the one that renews the file's change stamp. Instead those triggers
// are set aside and each record is given its rid here (the next one, as a single add takes it).
// As the records come, a thread of their own inserts them and their notes into the data and note
// files, many rows to a statement, while each key's new entries are made. Then the key files are
// filled side by side, each on a connection and a thread of its own: its entries sorted (in
// bounded memory) and inserted in their order, its count raised and its stamp renewed once and its
// triggers put back, so that the files afterwards are as single adds would have left them.
//
// Each key file commits as soon as it is filled, the data and note files last, recording the key
// files' new stamps as agreed. Until then nothing the program reads has changed; a failure or a
// crash between the commits leaves key files whose stamps are not the agreed ones, which the next
// open rebuilds.
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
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
constexpr size_t kFillThreads = 8;   // key files filled at once

// The triggers that fire on every insert: the one that counts the row and the one that renews
// the file's change stamp (both named "..._added").
bool is_counting_trigger(const SchemaObject& o) {
  return o.type == "trigger" && o.name.size() > 6 &&
         o.name.compare(o.name.size() - 6, 6, "_added") == 0;
}

}  // namespace

// A key file being filled on a connection of its own. Its write transaction commits once every
// no-duplicates key has taken its entries; unless committed, it is rolled back when this goes.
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
  ~KeyFill() {
    if (db) {
      if (!sqlite3_get_autocommit(db)) exec_on(db, "ROLLBACK");
      sqlite3_close_v2(db);
    }
    end_write_behind();
  }
};

// Key file k gets the `added` new entries of `entries`; on a thread of its own, touching nothing
// of this object but what it only reads.
int IndexedFile::Impl::fill_key_file(size_t k, EntrySorter& entries, int64_t added, KeyFill& fill) {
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
  if (const int e = insert_entries({fill.db, "main", fill.write_behind}, k, entries, held != 0);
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
  int64_t added = 0;
  // The rid after the highest there is or was, as SQLite gives a single add; where a row of
  // another tool took the largest one, the lowest free one, asked for each record.
  int64_t highest = 0;
  if ((rc = query_int("SELECT max(coalesce((SELECT max(rid) FROM main.records), 0), "
                      "coalesce((SELECT seq FROM main.sqlite_sequence WHERE name = 'records'), 0))",
                      &highest)) != SQLITE_OK)
    return write_error(rc);
  auto insert = [&](int64_t rid, const uint8_t* rec, const uint8_t* note) {
    int r = records.add(rid, rec);
    if (r == SQLITE_OK && has_memo && !note_blank(note)) r = notes.add(rid, note);
    return r;
  };

  // The rest of the data file's rows, its count, triggers and stamp, written out and through
  // to the disk (by the inserter as soon as the records are in, while the key files are being
  // filled).
  auto finish_data = [&](int64_t count) {
    int r = records.run();
    if (r == SQLITE_OK) r = notes.run();
    if (r == SQLITE_OK) r = exec_with("UPDATE main.tally SET records = records + ?1", count);
    for (const SchemaObject& o : data_objects)
      if (r == SQLITE_OK && is_counting_trigger(o)) r = exec(o.create_in("main"));
    if (r == SQLITE_OK) r = exec("UPDATE main.stamp SET changed = random()");
    if (r == SQLITE_OK) r = agree(0);
    if (r == SQLITE_OK) r = sqlite3_db_cacheflush(db);
    sqlite3_db_release_memory(db);
    for (const std::string& schema : schemas)
      if (r == SQLITE_OK) r = write_through(db, schema.c_str());
    return r == SQLITE_OK ? kOk : write_error(r);
  };

  // Where every rid to come can be the next one, the records go through a queue to a thread that
  // inserts them and to the threads of the key files, which make their entries as they come.
  // Else (a row of another tool near the largest rid, or no thread or temporary file to be had)
  // the records are inserted and their entries made here, one by one.
  RecordQueue queue(spec.record_size, has_memo ? spec.memo_size : 0);
  bool queued = queue.error() == 0 && highest < std::numeric_limits<int64_t>::max() / 2;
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
      data_error = r != SQLITE_OK      ? write_error(r)
                   : !queue.complete() ? errno_error(queue.error() ? queue.error() : EIO)
                   : count > 0         ? finish_data(count)
                                       : kOk;
    } catch (...) {
      data_error = kWriteError;
    }
  };

  // Each key file commits as soon as it is filled, once every no-duplicates key has taken its
  // entries: only those refuse an add as it is meant to be refused (40), with every file left
  // as it was. Their tasks come first, so that a task waiting for them never holds the thread
  // one of them needs.
  std::vector<size_t> key_order;
  for (bool unique : {true, false})
    for (size_t k = 0; k < spec.keys.size(); ++k)
      if (spec.keys[k].duplicates != unique) key_order.push_back(k);
  struct {
    std::mutex lock;
    std::condition_variable done;
    size_t unique_left = 0;
    bool refused = false;
  } gate;
  for (const KeySpec& key : spec.keys) gate.unique_left += key.duplicates ? 0 : 1;
  std::vector<KeyFill> fills(spec.keys.size());
  auto fill = [&](size_t k, KeyFill& f) {
    if (queued) {
      RecordQueue::Reader reader;
      std::vector<uint8_t> rec(spec.record_size), note(spec.memo_size), key;
      int64_t rid = 0;
      while (queue.get(reader, &rid, rec.data(), note.data()))
        if (const int e = add_entry(*entries[k], k, rec.data(), rid, key); e != 0)
          return errno_error(e);
      if (!queue.complete()) return errno_error(queue.error() ? queue.error() : EIO);
    }
    const auto made = static_cast<int64_t>(entries[k]->size());
    return made == 0 ? kOk : fill_key_file(k, *entries[k], made, f);
  };
  auto fill_all = [&] {
    in_parallel(fills.size(), threads, [&](size_t task) {
      const size_t k = key_order[task];
      KeyFill& f = fills[k];
      try {
        f.error = fill(k, f);
      } catch (...) {
        f.error = kWriteError;
      }
      entries[k].reset();
      std::unique_lock<std::mutex> held(gate.lock);
      if (!spec.keys[k].duplicates) {
        gate.refused = gate.refused || f.error != kOk;
        if (--gate.unique_left == 0) gate.done.notify_all();
      }
      gate.done.wait(held, [&] { return gate.unique_left == 0; });
      if (gate.refused || f.error != kOk || !f.db) return;
      held.unlock();
      const int c = exec_on(f.db, "COMMIT");
      f.committed = c == SQLITE_OK;
      if (sqlite3_get_autocommit(f.db)) f.end_write_behind();
      if (!f.committed) f.error = write_error(c);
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
  while (next()) {
    int64_t rid = 0;
    if (queued) {
      rid = ++highest;
      queue.put(rid, record, memo);
    } else {
      if (highest < std::numeric_limits<int64_t>::max()) {
        rid = ++highest;
      } else {
        // The free rid is asked of the file, with every record before it inserted.
        if ((rc = records.run()) != SQLITE_OK || (rc = notes.run()) != SQLITE_OK)
          return write_error(rc);
        if (const int e = new_rid(&rid, true); e != kOk) return e;
      }
      if ((rc = insert(rid, record, memo)) != SQLITE_OK) return write_error(rc);
      for (size_t k = 0; k < spec.keys.size(); ++k)
        if (const int e = add_entry(*entries[k], k, record, rid, key); e != 0)
          return errno_error(e);
    }
    ++added;
  }
  queue.finish();
  if (!queued && added > 0) data_error = finish_data(added);
  if (filler.joinable())
    filler.join();
  else
    fill_all();
  if (inserter.joinable()) inserter.join();

  if (added == 0) return data_error;  // nothing to commit
  int e = data_error;
  for (const KeyFill& f : fills)
    if (e == kOk) e = f.error;
  for (size_t k = 0; k < fills.size() && e == kOk; ++k) {
    rc = exec("INSERT OR REPLACE INTO main.agreed(file, stamp) VALUES (" + std::to_string(k + 1) +
              ", " + std::to_string(fills[k].stamp) + ")");
    if (rc != SQLITE_OK) e = write_error(rc);
  }
  finalize_statements();
  if (e == kOk) step("key files committed");
  if (e == kOk && (rc = tx.commit()) != SQLITE_OK) e = write_error(rc);
  if (e != kOk) {
    const bool ahead =
        std::any_of(fills.begin(), fills.end(), [](const KeyFill& f) { return f.committed; });
    if (!ahead) return e;
    // Key files hold the new entries while the records are not there: closed now, the file is
    // opened next with those keys rebuilt.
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
