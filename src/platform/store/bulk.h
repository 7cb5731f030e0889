// The bulk add: many records of one file (and those of a few other files) added in one
// transaction, the key files filled on threads of their own (bulk.cpp, bulk_fills.cpp,
// bulk_parts.cpp). Only the store's own files include it.
//
// Threads, and what each may touch:
//   the calling thread  everything, but what a running thread owns (below) only once it is
//                       joined; with the caller's queue it is the inserter itself;
//   the inserter        (next(): a thread of its own) the bulk add's connection and its row
//                       batches, the first file's `added`, `data_error_`, until it is joined;
//   a fill              key file k of a target: its KeyFill, its entries and rows, through a
//                       reader of its own of the queue; of the file only what stays the same
//                       from open to close (its description, key widths, schemas, paths).
// The queue guards itself (its own lock). Nothing else is shared while the threads run; the
// members below say which thread they belong to.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/store/impl.h"
#include "platform/store/record_queue.h"
#include "platform/store/row_batch.h"

namespace platform {

namespace store {
// Attaches data or note file `file` as `schema` to the bulk connection `db`, and gives it the
// settings every writer keeps (rollback journal, synced, a cache of its own); SQLite's result.
int attach_on(sqlite3* db, const std::string& file, const std::string& schema);
int configure_on(sqlite3* db, const std::string& schema);
// The triggers that fire on every insert: the one that counts the row and the one that renews
// the file's change stamp (both named "..._added").
bool is_counting_trigger(const SchemaObject& o);
// The lowest free rid above 0 of the data file in `schema`: kOk, 82 when there is none.
Error free_rid_on(sqlite3* on, const std::string& schema, int64_t* rid);
// `"A", "B", ` for the fields of `spec`: the columns of a row inserted.
std::string insert_columns(const FileSpec& spec);
// The highest rid there can be.
constexpr int64_t kHighestRid = std::numeric_limits<int64_t>::max();
}  // namespace store

// A key file being filled on a connection of its own (its fill's until the fills are joined,
// then the calling thread's). Its write transaction stays open, ready to commit, until every
// key file is filled; unless committed, it is rolled back when this goes.
struct IndexedFile::Impl::KeyFill {
  sqlite3* db = nullptr;
  Error error = store::kOk;
  int64_t stamp = 0;  // the file's new change stamp
  bool committed = false;
  // A descriptor of the key file of its own, through which the writing out of the pages is
  // started while the entries go in (so that the disk works while they are made, not all at the
  // commit). Closing a descriptor ends every lock this process holds on the file, so it is
  // closed only where no connection holds one: once this file's transaction has ended (the
  // program's own connection does not touch a key file during a bulk add).
  int write_behind = -1;

  KeyFill() = default;
  KeyFill(const KeyFill&) = delete;
  KeyFill& operator=(const KeyFill&) = delete;
  ~KeyFill();
  void end_write_behind();
  Error commit();
};

// A record of another file that a bulk add recording a batch added: its rid, what names it (the
// values of the file's first key) and the digest of it and its note.
struct LoggedRecord {
  int64_t rid;
  std::string name;
  uint64_t digest;
};

// One data file of a bulk add: the file, its schema on the bulk add's connection, where its
// records come from, and what is made for its key files.
struct IndexedFile::Impl::BulkTarget {
  Impl* file;
  std::string schema;
  std::string note_schema;            // its note file's, when it has one
  const std::function<bool()>* next;  // the other files' (the first file's come otherwise)
  int64_t highest = 0;        // the largest rid there is or was; the next record gets the one after
  int64_t first_highest = 0;  // `highest` before the add: the new records' rids are above it
  std::vector<int64_t> free_rids;  // rids below it given to new records (none were left above)
  bool outside = false;            // another program changed the data file since its keys agreed
  int64_t added = 0;               // of the first file: the inserter's until it is joined
  // Of the other files, when a batch is recorded: each record added (its rid, name and digest).
  std::vector<LoggedRecord> logged;
  KeyEntries entries;  // per key, the new records' entries: key k's fill's
  KeyEntries rows;     // per no-duplicates key, when `outside`: the records held (the fill's)
  std::vector<KeyFill> fills;  // per key: key k's fill's
};

// The connection of a bulk add: every data file and note file, no key file; closing it
// rolls back whatever it has not committed.
struct IndexedFile::Impl::BulkConnection {
  sqlite3* db = nullptr;
  BulkConnection() = default;
  BulkConnection(const BulkConnection&) = delete;
  BulkConnection& operator=(const BulkConnection&) = delete;
  ~BulkConnection() {
    if (db) sqlite3_close_v2(db);
  }
};

// One bulk add, run once: from_next or from_queue. Either every record of every file is added
// or none. The destructor stops the threads, whatever ended the add early.
class IndexedFile::Impl::BulkWrite {
 public:
  // `log`: the batch recorded in the first file's batch tables (null: none).
  BulkWrite(Impl& file, const std::vector<BulkPart>& parts, const BatchLog* log = nullptr);
  // The parts of IndexedFile::add_all's `with`.
  static std::vector<BulkPart> parts_of(const std::vector<IndexedFile::BulkAdd>& with);
  ~BulkWrite();
  BulkWrite(const BulkWrite&) = delete;
  BulkWrite& operator=(const BulkWrite&) = delete;

  // The first file's records from `next`, which puts each into the file's buffers; a store
  // error number.
  Error from_next(const std::function<bool()>& next);
  // The first file's records from the caller's queue, until it is finished (a store error
  // number; a queue abandoned or failed adds nothing). The calling thread inserts them.
  Error from_queue(RecordQueue& queue, const CompleteRecord& complete);
  // History rows given for some of the first file's records (read once its records are in).
  void give_history(const std::vector<GivenHistory>* history) { given_ = history; }

 private:
  // ---- steps of the calling thread ----
  Error begin();
  Error connect();
  Error begin_target(BulkTarget& t);
  void make_batches();
  // Who inserts the first file's records: the calling thread, or a thread of the bulk add's own.
  enum class Inserter : uint8_t { CallingThread, OwnThread };
  void start_threads(Inserter inserter);
  Error take_next(const std::function<bool()>& next);
  Error take_queue_one_by_one();
  Error add_one(const uint8_t* rec, const uint8_t* note);
  Error finish();
  Error begin_batch();
  Error log_others();
  Error take_parts();
  Error take_part(BulkTarget& t);
  Error add_part_record(BulkTarget& t, store::RowBatch& rows, store::RowBatch* notes);
  void fill_parts();
  Error fills_error() const;
  Error commit();
  Error commit_key_files();
  Error record_agreed_stamps();
  void undo_after(int error);
  void after_commit();
  void stop();
  // ---- the inserter's (or the calling thread's, where there is no inserter) ----
  int insert(int64_t rid, const uint8_t* rec, const uint8_t* note);
  Error insert_queued();
  void run_inserter();
  Error finish_data();
  Error finish_target(BulkTarget& t);
  // The history rows of a target's new records: those given, the first row of every other.
  int write_history(BulkTarget& t);
  // ---- a fill's ----
  void fill_all();
  Error fill(size_t k);
  Error fill_target_key(BulkTarget& t, size_t k);
  Error fill_key_file(Impl& f, size_t k, store::EntrySorter& entries, int64_t added, KeyFill& fill,
                      store::HeldEntries checked);
  bool take_record(RecordQueue::Reader& reader, uint8_t* rec, uint8_t* note);
  static Error row_entries(Impl& f, sqlite3* on, const std::string& schema, size_t k,
                           store::EntrySorter& to);
  Error queue_error() const;

  Impl& file_;            // the first file: the calling thread's; the fills read its layout
  const size_t threads_;  // key files filled at once (constant)
  std::vector<BulkTarget> targets_;  // [0] the first file, then the parts (see BulkTarget)
  BulkConnection conn_;              // the calling thread's; the inserter's while it runs
  std::optional<store::RowBatch> records_,
      notes_;  // the first file's rows to insert: the inserter's
  // The batch recorded (null: none), its number, and the rows of its records: the inserter's.
  const BatchLog* log_ = nullptr;
  int64_t batch_ = 0;
  std::optional<store::RowBatch> logged_;
  std::optional<RecordQueue> own_queue_;      // from_next: the records of `next`
  RecordQueue* queue_ = nullptr;              // the queue read (own or the caller's): constant
  const CompleteRecord* complete_ = nullptr;  // from_queue: constant
  // The records go through the queue to the inserter and the fills, each record numbered from
  // `base_rid_` on; else they are inserted one by one. Set before the threads start.
  bool queued_ = false;
  int64_t base_rid_ = 0;
  const std::vector<GivenHistory>* given_ = nullptr;  // constant
  std::vector<int64_t> rids_;      // the first file's rids in the order of its records, one by one
  Error data_error_ = store::kOk;  // the inserter's until it is joined
  bool read_all_ = false;  // every reader of the queue is done with it (the calling thread's)
  std::thread inserter_, filler_;  // started and joined by the calling thread
};

}  // namespace platform
