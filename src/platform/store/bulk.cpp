// Many records added at once (an import): all of them, or none, also across several files.
//
// Adding them one by one would insert every key entry where its key falls, each with the
// trigger that counts it and the one that renews the file's change stamp. Instead those triggers
// are set aside and each record is given its rid here (the next one, as a single add takes it).
// The data files (and their note files) are written on one connection of the bulk add's own, which
// has them attached and nothing else, so that one commit writes them all: SQLite's commit across
// attached files in rollback-journal mode is one, whatever happens during it. The records of the
// first file come through a queue (the caller's, or one the records of `next` are put into):
// one thread inserts them and their notes, many rows to a statement, while each key's fill reads
// the same queue and makes its entries; the other files' records are taken once the first file's
// have all come. Then the key files are filled side by side, each on a connection and a thread of
// its own: its entries sorted (in bounded memory) and inserted in their order, its count raised
// and its stamp renewed once and its triggers put back, so that the files afterwards are as
// single adds would have left them.
//
// Every key file is filled up to its commit; only when every one of them is ready (no key refused
// an entry) do they commit, and the data files last, in one transaction that records the key
// files' new stamps as agreed. Until then nothing the program reads has changed; a failure or a
// crash between the commits leaves key files whose counts and stamps are not the agreed ones,
// which the next open rebuilds.
//
// This file holds the beginning, the first file's records and their inserter; bulk_fills.cpp the
// fills of the key files, bulk_parts.cpp the other files' records and the commit.
//
// A data file that another program changed since its keys were last in step (its stamp is not
// the agreed one) cannot trust its key files to know its records: the no-duplicates keys of the
// new records are then checked against the records themselves, and the stamps are left
// disagreeing, so that the next open rebuilds the keys.
#include "platform/store/bulk.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/store/codec.h"
#include "platform/store/parallel.h"
#include "platform/ui/types.h"

namespace platform {

using namespace store;

namespace {
constexpr int kBulkCacheKiB = 1024;  // page cache of the data and note files while adding
}  // namespace

namespace store {

int attach_on(sqlite3* db, const std::string& file, const std::string& schema) {
  const std::string name = uri(file, "rw");
  return each_row_on(
      db, "ATTACH DATABASE ?1 AS " + schema, [](sqlite3_stmt*) { return false; },
      [&name](sqlite3_stmt* s) { sqlite3_bind_text(s, 1, name.c_str(), -1, SQLITE_TRANSIENT); });
}

// A file of the bulk add's connection as every writer keeps it: rollback journal, synced.
int configure_on(sqlite3* db, const std::string& schema) {
  int rc = exec_on(db, "PRAGMA " + schema + ".journal_mode=DELETE");
  if (rc == SQLITE_OK) rc = exec_on(db, "PRAGMA " + schema + ".synchronous=FULL");
  if (rc == SQLITE_OK)
    rc = exec_on(db, "PRAGMA " + schema + ".cache_size=-" + std::to_string(kBulkCacheKiB));
  return rc;
}

// The triggers that fire on every insert: the one that counts the row and the one that renews
// the file's change stamp (both named "..._added").
bool is_counting_trigger(const SchemaObject& o) {
  return o.type == "trigger" && o.name.size() > 6 &&
         o.name.compare(o.name.size() - 6, 6, "_added") == 0;
}

// The lowest free rid above 0 of the data file in `schema`: kOk, 82 when there is none.
Error free_rid_on(sqlite3* on, const std::string& schema, int64_t* rid) {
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

// `"A", "B", ` for the fields of `spec`: the columns of a row inserted.
std::string insert_columns(const FileSpec& spec) {
  std::string columns;
  for (const FieldSpec& f : spec.fields) columns += quoted(f.name) + ", ";
  return columns;
}

}  // namespace store

namespace {

constexpr size_t kFillThreads = 8;  // key files filled at once, at most
std::atomic<size_t> fill_threads_set{0};

size_t fill_threads() {
  const size_t set = fill_threads_set.load();
  return set ? set : std::clamp<size_t>(std::thread::hardware_concurrency(), 1, kFillThreads);
}

// The largest rid the data file in `schema` has or had (SQLite gives a single add the next).
int highest_rid_on(sqlite3* on, const std::string& schema, int64_t* highest) {
  return query_int_on(on,
                      "SELECT max(coalesce((SELECT max(rid) FROM " + schema +
                          ".records), 0), coalesce((SELECT seq FROM " + schema +
                          ".sqlite_sequence WHERE name = 'records'), 0))",
                      highest);
}

}  // namespace

// ---- the calling thread: the beginning ---------------------------------------------------------

IndexedFile::Impl::BulkWrite::BulkWrite(Impl& file, const std::vector<BulkPart>& parts,
                                        const BatchLog* log)
    : file_(file), threads_(fill_threads()), log_(log) {
  targets_.push_back({&file, "main", file.has_memo ? "memo" : "", nullptr});
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string schema = "part" + std::to_string(i + 1);
    const bool noted = parts[i].file && parts[i].file->has_memo;
    targets_.push_back({parts[i].file, schema, noted ? schema + "memo" : "", parts[i].next});
  }
}

IndexedFile::Impl::BulkWrite::~BulkWrite() {
  stop();
}

// The threads stop: a queue not yet read to its end is abandoned (the caller's too, so that its
// putter learns that the records are not wanted), and they are joined.
void IndexedFile::Impl::BulkWrite::stop() {
  if (queue_ && !read_all_) queue_->abandon();
  for (std::thread* t : {&inserter_, &filler_})
    if (t->joinable()) t->join();
}

Error IndexedFile::Impl::BulkWrite::begin() {
  if (!file_.open) return kFileNotOpen;
  for (size_t i = 1; i < targets_.size(); ++i) {
    const Impl* f = targets_[i].file;
    if (!f || f == &file_ || !f->open) return kFileNotOpen;
  }
  file_.end_read();
  file_.finalize_statements();
  if (const auto e = connect(); e != kOk) return e;
  if (const auto e = begin_target(targets_[0]); e != kOk) return e;
  base_rid_ = targets_[0].highest;
  make_batches();
  return log_ ? begin_batch() : kOk;
}

// What a target's data file needs before its records go in: its counting triggers set aside
// (the first write, which waits a while for another program's lock as every write does), then,
// under the write lock, whether another program changed it, its highest rid, and what its keys
// are made in.
Error IndexedFile::Impl::BulkWrite::begin_target(BulkTarget& t) {
  Impl& f = *t.file;
  int rc = SQLITE_OK;
  for (const SchemaObject& o : f.data_objects)
    if (rc == SQLITE_OK && is_counting_trigger(o))
      rc = exec_on(conn_.db, "DROP TRIGGER " + t.schema + "." + o.name);
  if (rc == SQLITE_OK) rc = data_changed_elsewhere(conn_.db, t.schema, &t.outside);
  if (rc == SQLITE_OK) rc = highest_rid_on(conn_.db, t.schema, &t.highest);
  if (rc != SQLITE_OK) return write_error(rc);
  t.first_highest = t.highest;
  t.fills = std::vector<KeyFill>(f.spec.keys.size());
  t.rows.resize(f.spec.keys.size());
  for (size_t k = 0; k < f.spec.keys.size(); ++k) {
    t.entries.push_back(std::make_unique<EntrySorter>(f.key_width[k], kSortMemory / threads_));
    if (!t.outside || f.spec.keys[k].duplicates) continue;
    t.rows[k] = std::make_unique<EntrySorter>(f.key_width[k], kSortMemory / threads_);
    if (const auto e = row_entries(f, conn_.db, t.schema, k, *t.rows[k]); e != kOk) return e;
  }
  return kOk;
}

void IndexedFile::Impl::BulkWrite::make_batches() {
  const FileSpec& spec = file_.spec;
  records_.emplace(conn_.db, "main.records(" + insert_columns(spec) + "rid)",
                   static_cast<int>(spec.fields.size()), spec.record_size,
                   [this](sqlite3_stmt* s, int first, const uint8_t* rec) {
                     return file_.bind_fields(s, rec, first, Binding::Lasting);
                   });
  notes_.emplace(conn_.db, "memo.notes(note, rid)", 1, spec.memo_size,
                 [&spec](sqlite3_stmt* s, int first, const uint8_t* note) {
                   return bind_text(s, first, note, spec.memo_size, Binding::Lasting);
                 });
}

// The inserter (unless the calling thread is it) and the thread that runs the fills. Without a
// filler the key files are filled after the records; without an inserter the records are
// inserted one by one.
void IndexedFile::Impl::BulkWrite::start_threads(Inserter inserter) {
  const bool with_inserter = inserter == Inserter::OwnThread;
  try {
    if (with_inserter) inserter_ = std::thread([this] { run_inserter(); });
    filler_ = std::thread([this] { fill_all(); });
  } catch (...) {
    queued_ = !with_inserter || inserter_.joinable();
  }
}

// ---- the first file's records -------------------------------------------------------------------

Error IndexedFile::Impl::BulkWrite::from_next(const std::function<bool()>& next) {
  if (const auto e = begin(); e != kOk) return e;
  own_queue_.emplace(file_.spec.record_size, file_.has_memo ? file_.spec.memo_size : 0);
  queue_ = &*own_queue_;
  // Where every rid to come can be the next one, the records go through the queue. Else (a row
  // of another tool near the largest rid, or no temporary file to be had) they are inserted and
  // their entries made here, one by one.
  queued_ = queue_->error() == 0 && base_rid_ < kHighestRid / 2;
  if (queued_) start_threads(Inserter::OwnThread);
  if (const auto e = take_next(next); e != kOk) return e;
  return finish();
}

Error IndexedFile::Impl::BulkWrite::take_next(const std::function<bool()>& next) {
  while (next()) {
    if (queued_) {
      queue_->put(0, file_.record, file_.memo);
    } else if (const auto e = add_one(file_.record, file_.memo); e != kOk) {
      return e;
    }
  }
  queue_->finish();
  if (inserter_.joinable())
    inserter_.join();  // the connection is the inserter's until then
  else if (!queued_)
    data_error_ = finish_data();
  return kOk;
}

Error IndexedFile::Impl::BulkWrite::from_queue(RecordQueue& queue, const CompleteRecord& complete) {
  queue_ = &queue;
  complete_ = &complete;
  const size_t note = file_.has_memo ? file_.spec.memo_size : 0;
  if (queue.record_size() != file_.spec.record_size || queue.note_size() != note)
    return kWriteError;
  if (const auto e = begin(); e != kOk) return e;
  queued_ = base_rid_ < kHighestRid / 2;
  if (queued_) start_threads(Inserter::CallingThread);
  data_error_ = queued_ ? insert_queued() : take_queue_one_by_one();
  return finish();
}

bool IndexedFile::Impl::BulkWrite::take_record(RecordQueue::Reader& reader, uint8_t* rec,
                                               uint8_t* note) {
  int64_t number = 0;
  if (!queue_->get(reader, &number, rec, note)) return false;
  if (!complete_ || (*complete_)(number, rec, note)) return true;
  queue_->abandon();  // refused: no reader takes another record, and nothing is added
  return false;
}

// The queue read to its end: kOk when it was finished and every record was had; else its
// temporary file failed, or it was given up.
Error IndexedFile::Impl::BulkWrite::queue_error() const {
  if (queue_->complete()) return kOk;
  const auto e = queue_->error();
  return e != 0 ? temp_error(queue_->directory(), e) : errno_error(EIO);
}

Error IndexedFile::Impl::BulkWrite::take_queue_one_by_one() {
  RecordQueue::Reader reader;
  std::vector<uint8_t> rec(file_.spec.record_size), note(file_.spec.memo_size);
  while (take_record(reader, rec.data(), note.data()))
    if (const auto e = add_one(rec.data(), note.data()); e != kOk) return e;
  if (const auto e = queue_error(); e != kOk) return e;
  return finish_data();
}

// A record inserted and its entries made here: the next rid, or, with none left above the
// largest, the lowest free one (asked of the file, with every record before it inserted).
Error IndexedFile::Impl::BulkWrite::add_one(const uint8_t* rec, const uint8_t* note) {
  BulkTarget& own = targets_[0];
  int64_t rid = 0;
  int rc = SQLITE_OK;
  if (own.highest < kHighestRid) {
    rid = ++own.highest;
  } else {
    if ((rc = records_->run()) != SQLITE_OK || (rc = notes_->run()) != SQLITE_OK)
      return write_error(rc);
    if (const auto e = free_rid_on(conn_.db, "main", &rid); e != kOk) return e;
    own.free_rids.push_back(rid);
  }
  if (given_ && !given_->empty()) rids_.push_back(rid);
  if ((rc = insert(rid, rec, note)) != SQLITE_OK) return write_error(rc);
  std::vector<uint8_t> key;
  for (size_t k = 0; k < file_.spec.keys.size(); ++k)
    if (const auto e = file_.add_entry(*own.entries[k], k, rec, rid, key); e != 0)
      return sorter_error(*own.entries[k], e);
  ++own.added;
  return kOk;
}

// ---- the inserter -----------------------------------------------------------------------------

int IndexedFile::Impl::BulkWrite::insert(int64_t rid, const uint8_t* rec, const uint8_t* note) {
  int rc = records_->add(rid, rec);
  if (rc == SQLITE_OK && file_.has_memo && !file_.note_blank(note)) rc = notes_->add(rid, note);
  if (rc == SQLITE_OK && logged_) {
    const FieldSpec& named = file_.spec.fields[static_cast<size_t>(file_.spec.batches.name_field)];
    const int64_t row[3] = {batch_, packed_decode(rec + named.offset, named.width),
                            static_cast<int64_t>(file_.digest_of(rec, note))};
    rc = logged_->add(rid, reinterpret_cast<const uint8_t*>(row));
  }
  return rc;
}

// The records of the queue inserted as they come, numbered on from base_rid_ (their keys are
// made by the fills), then the end of the data file.
Error IndexedFile::Impl::BulkWrite::insert_queued() {
  RecordQueue::Reader reader;
  std::vector<uint8_t> rec(file_.spec.record_size), note(file_.spec.memo_size);
  int64_t rid = base_rid_;
  int rc = SQLITE_OK;
  while (rc == SQLITE_OK && take_record(reader, rec.data(), note.data()))
    rc = insert(++rid, rec.data(), note.data());
  targets_[0].added = rid - base_rid_;
  if (rc != SQLITE_OK) return write_error(rc);
  if (const auto e = queue_error(); e != kOk) return e;
  return finish_data();
}

void IndexedFile::Impl::BulkWrite::run_inserter() {
  try {
    data_error_ = insert_queued();
  } catch (...) {
    data_error_ = kWriteError;
  }
}

// The rest of the data file's rows, then its end (by the inserter as soon as the records are
// in, while the key files are being filled).
Error IndexedFile::Impl::BulkWrite::finish_data() {
  int rc = records_->run();
  if (rc == SQLITE_OK) rc = notes_->run();
  if (rc == SQLITE_OK && logged_) rc = logged_->run();
  return rc == SQLITE_OK ? finish_target(targets_[0]) : write_error(rc);
}

// The end of a target's data file: its count, its triggers back, its stamp renewed (and agreed,
// unless another program changed the file), all written through to the disk.
Error IndexedFile::Impl::BulkWrite::finish_target(BulkTarget& t) {
  sqlite3* on = conn_.db;
  int rc = exec_on(
      on, "UPDATE " + t.schema + ".tally SET records = records + " + std::to_string(t.added));
  if (rc == SQLITE_OK && t.added > 0 && t.file->history_held) rc = write_history(t);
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
  if (rc == SQLITE_OK && !t.note_schema.empty()) rc = write_through(on, t.note_schema.c_str());
  return rc == SQLITE_OK ? kOk : write_error(rc);
}

// The rows given for records of the first file, in their order, then one statement for the first
// row of every new record that was given none (and one for each record put below the others).
int IndexedFile::Impl::BulkWrite::write_history(BulkTarget& t) {
  sqlite3* on = conn_.db;
  const HistoryColumns& columns = t.file->history_columns;
  int64_t after = 0;
  int rc = last_history_row(on, t.schema, &after);
  if (rc == SQLITE_OK && &t == &targets_[0] && given_ && !given_->empty()) {
    Stmt insert;
    rc = prepare_once(on,
                      "INSERT INTO " + t.schema +
                          ".history(rid, label, day, old, new) VALUES (?1, ?2, ?3, ?4, ?5)",
                      &insert);
    for (const GivenHistory& g : *given_) {
      if (rc != SQLITE_OK) break;
      if (g.index < 0 || g.index >= t.added) continue;
      const int64_t rid =
          rids_.empty() ? base_rid_ + 1 + g.index : rids_[static_cast<size_t>(g.index)];
      sqlite3_stmt* s = insert.get();
      sqlite3_bind_int64(s, 1, rid);
      char day[32];
      std::snprintf(day, sizeof day, "%04d-%02d-%02d", g.day / 10000, g.day / 100 % 100,
                    g.day % 100);
      sqlite3_bind_int64(s, 2, g.label);
      sqlite3_bind_text(s, 3, day, -1, SQLITE_TRANSIENT);
      if (g.has_old)
        sqlite3_bind_int64(s, 4, g.old_value);
      else
        sqlite3_bind_null(s, 4);
      if (g.has_new)
        sqlite3_bind_int64(s, 5, g.new_value);
      else
        sqlite3_bind_null(s, 5);
      rc = Connection::run(s);
    }
  }
  if (rc == SQLITE_OK)
    rc = first_history_rows(on, t.schema, columns, "r.rid > " + std::to_string(t.first_highest),
                            after);
  for (const int64_t rid : t.free_rids)
    if (rc == SQLITE_OK)
      rc = first_history_rows(on, t.schema, columns, "r.rid = " + std::to_string(rid), after);
  return rc;
}

void set_store_fill_threads(size_t threads) {
  fill_threads_set = threads;
}

Error IndexedFile::Impl::add_all(const std::function<bool()>& next,
                                 const std::vector<BulkPart>& parts) {
  BulkWrite bulk(*this, parts);
  return bulk.from_next(next);
}

Error IndexedFile::Impl::add_all(RecordQueue& queue, const CompleteRecord& complete,
                                 const std::vector<BulkPart>& parts) {
  BulkWrite bulk(*this, parts);
  return bulk.from_queue(queue, complete);
}

std::vector<IndexedFile::Impl::BulkPart> IndexedFile::Impl::BulkWrite::parts_of(
    const std::vector<IndexedFile::BulkAdd>& with) {
  std::vector<BulkPart> parts;
  for (const IndexedFile::BulkAdd& w : with)
    parts.push_back({w.file ? w.file->impl_.get() : nullptr, &w.next});
  return parts;
}

void IndexedFile::add_all(const std::function<bool()>& next, const std::vector<BulkAdd>& with) {
  try {
    store::set_error(impl_->add_all(next, Impl::BulkWrite::parts_of(with)));
  } catch (...) {
    impl_->rollback();
    store::set_error(kWriteError);
  }
}

void IndexedFile::add_all(RecordQueue& queue, const CompleteRecord& complete,
                          const std::vector<BulkAdd>& with) {
  try {
    store::set_error(impl_->add_all(queue, complete, Impl::BulkWrite::parts_of(with)));
  } catch (...) {
    impl_->rollback();
    store::set_error(kWriteError);
  }
}

void IndexedFile::add_all(RecordQueue& queue, const CompleteRecord& complete,
                          const std::vector<BulkAdd>& with, const BatchLog& log,
                          const std::vector<GivenHistory>& history) {
  try {
    Impl::BulkWrite bulk(*impl_, Impl::BulkWrite::parts_of(with), &log);
    bulk.give_history(&history);
    store::set_error(bulk.from_queue(queue, complete));
  } catch (...) {
    impl_->rollback();
    store::set_error(kWriteError);
  }
}

}  // namespace platform