// The store's private header: IndexedFile::Impl, the members its parts define. Only the store's
// own files include it (see store.h for the map of them). What the parts share is in the private
// headers it includes: choices.h, errors.h, sql.h, history.h, and the state of a file, one header
// per part of it (layout.h, connection.h, counts.h, cursor.h, writer.h).
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/store/choices.h"
#include "platform/store/codec.h"
#include "platform/store/connection.h"
#include "platform/store/counts.h"
#include "platform/store/cursor.h"
#include "platform/store/errors.h"
#include "platform/store/history.h"
#include "platform/store/layout.h"
#include "platform/store/sorter.h"
#include "platform/store/sql.h"
#include "platform/store/store.h"
#include "platform/store/writer.h"

// ---- the state of a file, by what guards it ------------------------------------------------
//
// An IndexedFile, and everything of its Impl, belongs to the thread that uses it: nothing of it
// is locked, and no other thread touches it, with one exception. While a bulk add runs
// (bulk.h), its fill threads read the FileLayout of each file being added to (and nothing else
// of it), and its inserter uses the bulk add's own connection; the calling thread touches the
// file's Connection, Cursor and Writer only once they are joined. The layout is set by the
// constructor and by the open (the directory, the schemas) and changes at no other time, so
// that those reads need no lock. The error state is each thread's own (errors.cpp). Between
// connections (the file's own, the bulk add's, the fills', other programs') SQLite's file locks
// guard each file; the collection lock keeps another copy of the program out of the directory.

namespace platform {

struct IndexedFile::Impl : store::FileLayout,
                           store::Connection,
                           store::FileCounts,
                           store::Cursor,
                           store::Writer {
  using SchemaObject = store::SchemaObject;
  using Stmt = store::Stmt;
  using Direction = store::Direction;
  using Edge = store::Edge;
  using Error = store::Error;
  using Stream = store::Stream;
  using OrderStatements = store::OrderStatements;
  using KeyStatements = store::KeyStatements;

  Impl(const FileSpec& s, void* rec, void* note);
  ~Impl();

  // ---- the description, its schemas and stamps, the names of its files (schema.cpp) ---------

  bool check_spec() const;
  std::string key_schema(size_t k) const;
  std::string key_suffix(size_t k) const;
  std::string path(const std::string& suffix) const;
  std::string data_path() const;
  std::string memo_path() const;
  std::string key_path(size_t k) const;
  void build_schemas();
  // Stamp and schema of an attached file; `damaged` is the number told when they are wrong.
  Error check_file(const std::string& schema, int32_t expected_stamp,
                   const std::vector<SchemaObject>& expected, Error damaged);
  // One row of each table of an attached file: the table's root page and one path down to a
  // leaf, which the stamp and schema do not show; `damaged` is told when a page there is.
  Error read_each_table(const std::string& schema, const std::vector<SchemaObject>& objects,
                        Error damaged);
  int configure_schema(const std::string& schema);
  int create_schema(const std::string& schema, const std::vector<SchemaObject>& objects,
                    int32_t file_stamp, store::Triggers triggers = store::Triggers::Made);
  int create_objects(const std::string& schema, const std::vector<SchemaObject>& objects,
                     store::Triggers triggers);
  // The data file's stamp and schema, of the last version or of an earlier one (data_version
  // set): a file of version `oldest_as_is` or later is taken as it is, an older one is brought to
  // the last version in place (every step in one transaction) when `may_write`, else refused (36).
  Error check_data_version(int oldest_as_is, bool may_write);
  Error upgrade_data_file(int from);
  // Whether the data file, as open found it, holds the batch tables its description declares.
  bool keeps_batches() const;
  // The stamp a file keeps in its table "stamp" (`schema`), or the one the data file's table
  // "agreed" holds for file `file` (`schema` empty); false when there is none.
  bool read_stamp(const std::string& schema, int file, int64_t* value);
  // Records that file `file` (0 the data file, k + 1 key file k) agrees with the data as it is
  // now, in the write transaction that is open.
  int agree(size_t file);

  // ---- records and keys as bytes (codec.cpp) ------------------------------------------------

  void make_key(const uint8_t* rec, size_t k, uint8_t* out) const;
  void make_key(const uint8_t* rec, size_t k, std::string& out) const;
  // The entry of key k for record `rec` (rid `rid`) added to `to`, its key made in `scratch`:
  // 0, or the errno of the sorter.
  int add_entry(store::EntrySorter& to, size_t k, const uint8_t* rec, int64_t rid,
                std::vector<uint8_t>& scratch) const;
  // Column `col` of a row into field `field` of a record buffer.
  void load_field(sqlite3_stmt* s, int col, size_t field, uint8_t* rec) const;
  // The fields that the keys `keys` are made of, each once in field order, and the columns that
  // a pass selects for them (", r.\"A\", ...").
  std::vector<size_t> key_fields(const std::vector<size_t>& keys) const;
  std::string columns_of(const std::vector<size_t>& fields) const;
  // Columns `first`.. of a row into a record (and note) buffer.
  void load_row(sqlite3_stmt* s, int first, uint8_t* rec, uint8_t* note) const;
  // Columns `first`.. of a row (function arguments) into the given fields of a record buffer.
  void load_fields(sqlite3_stmt* s, int first, const std::vector<int>& fields, uint8_t* rec) const;
  void load_arguments(sqlite3_value** args, const std::vector<int>& fields, uint8_t* rec) const;
  // The fields of `rec` bound to the parameters from `first` on, in the order of the fields
  // (`binding`: as bind_text).
  int bind_fields(sqlite3_stmt* s, const uint8_t* rec, int first = 1,
                  store::Binding binding = store::Binding::Copied) const;
  bool note_blank(const uint8_t* note) const;
  void clear(Clear how);

  // ---- SQLite plumbing: store::Connection (files.cpp) ---------------------------------------

  // The file's connection opened, with the SQL functions the reads use (see add_key_function).
  int open_connection(const std::string& file, const char* mode);

  // ---- open, create, rebuild, lock, close (files.cpp) ---------------------------------------

  // The collection lock of `dir`, taken before any file there is opened or made: 32 when another
  // copy of the program holds it.
  Error take_lock();
  void finalize_statements();
  // Closes everything; the error state is not touched.
  void shutdown();
  Error remove_files();
  bool take_directory();
  int read_tally(const std::string& schema, const char* column, int64_t* value);
  // Data file and note file: after this the file can be used or its keys rebuilt. With
  // TableReads::Yes a table whose first pages are damaged is found here (the check leaves that
  // to SQLite's integrity check, which tells more). `writable` false (a check that only reads):
  // files that may not be written are read all the same, as on read-only media.
  enum class TableReads : bool { No, Yes };
  Error open_base(TableReads reads = TableReads::Yes, bool writable = true,
                  store::Older older = store::Older::Upgraded);
  Error open_key(size_t k);
  Error do_open(store::Older older = store::Older::Upgraded);
  std::vector<std::string> all_paths() const;
  // A first start killed before its files were complete leaves a data file and perhaps other
  // files that hold no page at all (once the journals beside them are rolled back): a file that
  // was never made. True when the data file and every other file there is are such files.
  bool never_made() const;
  Error do_create();
  Error create_under_lock();
  Error create_files();
  Error do_rebuild();
  // One sorter of entries per key.
  using KeyEntries = std::vector<std::unique_ptr<store::EntrySorter>>;
  Error fill_keys(KeyEntries& entries);
  // Every record's entry of every key, each key's in a sorter of its own, from one pass over
  // the records in one read (unless a write transaction is open already). Also sets
  // sorted_records, sorted_stamp and sorted_low_rids.
  Error sort_key_entries(KeyEntries& entries);
  // 40 when two of the sorted entries have the same key bytes, else kOk.
  Error find_duplicate(store::EntrySorter& sorted);
  // A key file as a connection sees it: the connection and the schema name it has there.
  struct KeyTarget {
    sqlite3* db;
    std::string schema;
    // A descriptor of the file through which the writing out of its pages is started as the
    // entries go in, or -1.
    int write_behind = -1;
  };
  // The entries of `sorted` inserted into key file k (`to`) in their order. With
  // `against_held`, an entry of a no-duplicates key whose key bytes the file holds already is
  // 40, as is one the sorted entries hold twice.
  Error insert_entries(const KeyTarget& to, size_t k, store::EntrySorter& sorted,
                       store::HeldEntries held);

  // ---- positions, live statements and reads (cursor.cpp) ------------------------------------

  // The FROM clause of the reads in order k, with the notes joined unless told not to.
  std::string order_from(int k, store::Notes notes = store::Notes::Joined) const;
  // The statement reading records forward or backward from a bound point in order `k`; split:
  // in a key order, without the notes.
  int stream_statement(int k, Direction way, store::Notes notes, sqlite3_stmt** out);
  // The same walk over the order alone (for skip).
  int walk_statement(int k, Direction way, sqlite3_stmt** out);
  // Binds the current point for a walk forward or backward; `bound`: whether the point itself is
  // passed (point_bound: as the position says).
  void bind_point(sqlite3_stmt* s, Direction way, store::Bound bound);
  store::Bound point_bound(Direction way) const;
  int notes_statement(Direction way, sqlite3_stmt** out);
  void drop(Stream& st);
  // Record order: the note of record `rid` from the notes statement running alongside.
  Error merge_note(Stream& st, Direction way, int64_t rid);
  void drop_streams();
  void to_start();
  void to_end();
  // Whether the point is the one to_start (to_end) puts it at.
  bool at_start() const;
  bool at_end() const;
  void on_record(const std::string* key, int64_t rid);
  // Steps the stream of a direction ahead if it has not been; `row` tells whether it found one.
  Error peek(Direction way, bool* row);
  Error read(Direction way);
  Error read_on(Direction way);
  // The rids of the records that have a note, read once in a read transaction: while it lasts
  // no other connection can change the note file (its shared lock is held) and this one ends
  // it before every write, so the list stays true until the transaction ends.
  void load_noted_rids();
  void forget_noted_rids();
  // The note of record `rid` into the note buffer, in a split pass.
  Error look_up_note(int64_t rid);
  bool at_edge(Direction way);
  Error skip(int64_t n);
  Error skip_on(int64_t n);
  // set_start/set_end (Edge) and set_at_value (with or without a pointer) in order k.
  Error position(int k, Edge edge);
  Error position_at(int k, std::optional<RecordPointer> pointer);
  Error select_by_pointer(RecordPointer p, uint8_t* rec, uint8_t* note, bool* found);
  Error read_pointer(RecordPointer p);
  Error read_pointer_on(RecordPointer p);
  Error read_key(int k);
  Error read_key_on(int k);

  // ---- a pass of a few fields (few_fields.cpp) -----------------------------------------------

  // The fields a pass from the start of a key order loads (load_only); empty: every field and
  // the note.
  std::vector<int> few_fields;
  std::vector<uint8_t> key_record;  // the key function's record buffer
  std::string key_bytes;            // and the key it made
  void set_few_fields(const std::vector<const void*>& fields);
  // Whether a stream in order k going `way` from the current point is such a pass.
  bool few_pass(int k, Direction way) const;
  int few_statement(int k, sqlite3_stmt** out);
  // The first step of such a pass, which sorts every record.
  int few_first_step(sqlite3_stmt* s);
  // The next entry of the key file beside the pass: kOk when it is the record's (`row`: the
  // pass gave one, at pos_key and `rid`), or when both have ended; else the key file is damaged.
  Error few_check_entry(Stream& st, bool row, int64_t rid);
  // The SQL function hobbydex_key(k, the fields of key k...): the key bytes of key k.
  int add_key_function();
  static void key_function(sqlite3_context* ctx, int argc, sqlite3_value** args);

  // ---- damaged key files (cursor.cpp) -------------------------------------------------------

  // True when the record just read into the buffer has the key of the entry it was read by: a
  // key file whose bytes were damaged can hold an entry with a wrong key (or with the pointer
  // of a record that is not there, which the reads check before).
  bool entry_is_record(size_t k, const std::string& entry_key);
  // A read that fails leaves the buffers as they were: reads in key order keep them until the
  // record read is known to be the one its entry names.
  void keep_buffers();
  void restore_buffers();
  // A key file found damaged while reading: the read reports 46, and the key file's tally is
  // spoilt so that the next open reports 46 too and the start rebuilds the file. Where even
  // that write fails, the key file is removed, which the next open reports the same way.
  Error key_damaged(size_t k);
  // A read in key order k that SQLite could not do: when the key file itself is damaged the
  // read reports 46 as above; damage in the data or note file is reported as such.
  Error order_read_error(int k, int rc);
  // SQLite's own check of a file's pages.
  bool schema_is_sound(const std::string& schema);

  // ---- the read transaction (cursor.cpp) ----------------------------------------------------

  // Begins the read transaction that the reads share, unless it is open already.
  int begin_read();
  // Ends the read transaction (its live statements first): before a write, on a failed
  // statement, at close.
  void end_read();
  // The result of a read: a statement that failed ends the read transaction, so that the next
  // read starts afresh (a missing record, a read past the end and a file not open do not).
  Error finish_read(Error e);
  int64_t read_number(Stmt& slot, const char* sql, Error no_row);
  int64_t count();
  int64_t tally();

  // ---- reading beside a running program, copies (snapshot.cpp, backup.cpp) ------------------

  Error open_read_only();
  // The schemas in the order writers lock them: data, note, keys.
  std::vector<std::string> schemas_in_lock_order() const;
  Error hold_snapshot();
  Error scan(int k, const std::function<bool()>& each);
  // A pass in order k without its key file: the keys made from the records and sorted.
  Error scan_sorted(int k, const std::function<bool()>& each);
  // scan() of the range of key k whose first `fields` components hold the buffer's values.
  Error scan_prefix(int k, size_t fields, const std::function<bool()>& each);
  Error backup_to(const std::string& dir);

  // ---- the check (check.cpp) ----------------------------------------------------------------

  Error integrity(const std::string& schema, const std::string& file,
                  std::vector<CheckFinding>& findings);
  // kOk with `why` empty when it does, with `why` the first difference when not; 91 when the
  // sorted keys could not be read back.
  Error key_agrees(size_t k, store::EntrySorter& made, std::string& why);
  // The findings of key file k (attached by it when it can be), each repairable; kOk, or 91
  // when the sorted keys could not be read back.
  Error check_key_file(size_t k, store::EntrySorter& made, std::vector<CheckFinding>& findings);
  // The key files rebuilt, and each key file with findings (those of key k are
  // findings[of_key[k].first, of_key[k].second)) checked again; its findings are marked repaired
  // or not, with the reason. `shared`: the fields of a no-duplicates key whose value records
  // share, which keeps the rebuild from being made ("" when there is none).
  Error repair_keys(KeyEntries& made, std::vector<CheckFinding>& findings,
                    const std::vector<std::pair<size_t, size_t>>& of_key,
                    const std::string& shared);
  // The steps of check().
  void check_pages(std::vector<CheckFinding>& findings);
  Error check_key_files(KeyEntries& made, std::vector<CheckFinding>& findings,
                        std::vector<std::pair<size_t, size_t>>& of_key);
  void check_shared_values(std::vector<CheckFinding>& findings, std::string& shared);
  int64_t check_orphan_notes(std::vector<CheckFinding>& findings);
  void repair_orphan_notes(CheckFinding& found);
  // The value history (history.cpp): cards whose value is not their history's last, and a last
  // day whose figures are not the records'; the repair adds each such card a row dated today
  // and sets today's figures from the records.
  void check_history(std::vector<CheckFinding>& findings);
  void repair_history(std::vector<CheckFinding>& findings, size_t first, size_t last);
  Error detach_unsound_keys(KeyEntries& made);
  Error check(std::vector<CheckFinding>& findings, Repair repair);

  // ---- the history (history.cpp) ------------------------------------------------------------

  Error read_history(RecordPointer pointer, std::vector<HistoryRow>& out);
  Error scan_history(const std::function<bool(RecordPointer, const HistoryRow&)>& each);
  Error read_days(std::vector<DayRow>& out);
  Error set_values(const std::vector<NewValue>& values, int64_t* changed, int64_t* difference);
  // A row of label, day, old, new from column `first` on.
  static HistoryRow history_row(sqlite3_stmt* s, int first);

  // ---- writes (write.cpp) -------------------------------------------------------------------

  using WriteTransaction = store::WriteTransaction;
  // Is there an entry of no-duplicates key k with these bytes for another record?
  int duplicate(size_t k, const std::string& key, int64_t rid, bool* found);
  int duplicate_in_rows(int64_t rid, bool* found);
  int check_duplicates(int64_t rid, bool* found);
  Error look_for_outside_change();
  Error changed_elsewhere(bool* changed);
  Error largest(int field, int64_t* value);
  int agree_data();
  int entry(size_t k, store::EntryChange change, const std::string& key, int64_t rid);
  int write_note(int64_t rid, store::OldNote old);
  void compute_new_keys();
  void after_write(int64_t rid);
  // The rid for a new record: 0 for SQLite's next one (or, NextRid::Given, that one itself), else
  // the lowest free one; 82 when none is left.
  Error new_rid(int64_t* rid, store::NextRid next = store::NextRid::Zero);
  Error renumber_low_rids();
  Error add();
  // Inserts the record buffer as a row of the data file with rid `given` (0: SQLite's next
  // one); `rid` is the one it got. SQLite's result.
  int insert_row(int64_t given, int64_t* rid);
  Error insert_buffer(int64_t* rid);
  // Adds the records `next` puts into the buffers, until it returns false (or those of the
  // caller's queue, until it is finished), and those of each part's file, in one transaction
  // (bulk.cpp, bulk.h).
  struct BulkPart {
    Impl* file;
    const std::function<bool()>* next;
  };
  Error add_all(const std::function<bool()>& next, const std::vector<BulkPart>& parts);
  Error add_all(RecordQueue& queue, const CompleteRecord& complete,
                const std::vector<BulkPart>& parts);
  struct KeyFill;
  struct BulkTarget;
  struct BulkConnection;
  class BulkWrite;
  // ---- batches (batches.cpp) -----------------------------------------------------------------

  // The digest of a record and its note (batches keep it of each record a bulk add added).
  uint64_t digest_of(const uint8_t* rec, const uint8_t* note) const;
  // What names a record to the user: the values of its first key's fields as text (texts
  // without their padding, numbers as numbers), separated by tabs.
  std::string name_of(const uint8_t* rec) const;
  Error last_batch(Batch& out, bool* found);
  struct Removal;
  Error remove_batch(int64_t batch, const std::vector<RecordPointer>& own,
                     const std::vector<std::pair<Impl*, std::vector<RecordPointer>>>& others);
  // The check's findings of the batch tables (rows of no batch, batches with damaged rows), each
  // repairable: appended, and how many there are. The repair removes those rows and batches and
  // marks each finding from `first` on repaired when a check after it finds none.
  size_t check_batches(std::vector<CheckFinding>& findings);
  void repair_batches(std::vector<CheckFinding>& findings, size_t first);

  // Begins a change or delete of the current record: the write transaction is begun and the
  // record's stored form read into old_record/old_note and its keys into old_keys. kOk, or the
  // error with the transaction abandoned.
  Error begin_on_current(WriteTransaction& tx);
  Error change();
  Error remove();

  // ---- state: the layout (store::FileLayout), the connection (store::Connection), the file's
  // counts (store::FileCounts), the cursor (store::Cursor) and the writer (store::Writer) ----

  uint8_t* record;  // the caller's buffers
  uint8_t* memo;
  std::vector<uint8_t> own_memo;  // the note buffer of a file given none
};

}  // namespace platform
