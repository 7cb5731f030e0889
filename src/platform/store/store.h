// The record store: indexed files of fixed-layout records on SQLite.
//
// A logical file is described by a FileSpec (its fields with offsets, widths and kinds, its keys
// as lists of fields, and the size of its note if it has one). An IndexedFile works on a record
// buffer and a note buffer owned by the caller (the data layer's globals); every operation reads
// from or writes into those buffers, exactly as the classic indexed-file operations do.
//
// Files on disk, for a file named NAME (data file NAME.DAT):
//   NAME.DAT        SQLite database, table "records": one typed column per field (texts as UTF-8
//                   without their padding, numbers as numbers), the record pointer is the rowid.
//   NAME.K01 ...    one SQLite database per key, in the order the keys are declared: table
//                   "entries" (key BLOB, rid INTEGER, PRIMARY KEY(key, rid)) WITHOUT ROWID.
//   NAME.MEM        the note of each record (only for files with a note).
// All of them are attached to one connection; every add, change, delete and key rebuild is one
// transaction across them (rollback journal, synchronous=FULL on every schema), so a crash
// leaves either all or none of an operation. The values of records and notes reach SQLite only
// as bound parameters, never in SQL text; the SQL texts that are put together are made of the
// layout's names (files, schemas, columns, keys) and of numbers the store makes itself (the
// parameter numbers of the bulk add's multi-row INSERT, counts of entries added, change stamps,
// cache sizes). While the program only reads, its reads
// share one read transaction: other programs (the sqlite3 tool) can read the files meanwhile,
// but not change them until the program's next write or close.
//
// Errors: after every operation the error state (store_error()) of the thread that made it holds
// a number and an upper-case text, 0 and "" when the operation worked. Numbers the program relies
// on:
//   2  "FILE NOT FOUND"          open: the data file is missing, or it and the other files
//                                there hold nothing (a first start killed while it made them);
//                                add/change/delete: one of the files was removed (or renamed)
//                                while open, and nothing was written
//   5  "ACCESS DENIED"           a file exists but may not be read or written
//   30 "DISK READ ERROR"         an operation that reads or positions failed in a way SQLite does
//                                not report (memory ran out); the read transaction has ended
//   32 "FILE IS IN USE"          another running copy has the collection open
//   33 "RECORD NOT AVAILABLE"    read next/previous past the end/beginning; change or delete
//                                without a current record
//   35 "RECORD NOT FOUND"        read by key or by pointer found nothing
//   36 "INVALID DATA FILE"       the data file is not a database of this program
//   37 "FILE NOT OPEN"           an operation on a file that is not open
//   40 "CREATES DUPLICATE KEY"   add/change would give a no-duplicates key a second entry
//   46 "KEY FILE MUST BE REBUILT" open: a key file is missing, damaged, foreign, holds a
//                                different number of entries than the data file has records, or
//                                it or the data file changed since they last agreed (their
//                                change stamps, see store/schema.cpp), or a record has a rowid
//                                of 0 or below (another tool wrote it);
//                                read in key order or by key: the key file is damaged (an
//                                entry without its record or with another key than its
//                                record's), and it is marked so that the next open reports 46
//   73 "MEMO FILE NOT FOUND"     open: the note file is missing (never created by open)
//   57 "INVALID MEMO FILE"       open: the note file is damaged or foreign
//   80 "FILE ALREADY EXISTS"     create: one of the files is already there (nothing is changed)
//   81 "NOT A FILE"              open/create/rebuild: a directory (or another entry that is not a
//                                plain file) has the name of one of the files; nothing changed
//   82 "NO RECORD POINTER LEFT"  add: every record pointer (rowid) above 0 is taken
//   90 "DISK WRITE ERROR"        a write failed (disk full, I/O error); nothing was written
//                                (a write that meets a damaged file reports 36 instead); also a
//                                write, create or rebuild that failed in a way SQLite does not
//                                report (memory ran out), rolled back as well
//   91 "TEMP ERROR"              a temporary file of the sort of key entries (rebuild, check,
//                                bulk add, a pass without its key file) could not be made or
//                                written: the temporary directory is full or failing, not a
//                                file of the collection; nothing was written. The detail names
//                                the directory and the system's reason
// No exception leaves this module.
//
// The store's files, in platform/store/ (only they include <sqlite3.h>, and only their target
// links SQLite):
//   store/store.h       this interface
//   store/store.cpp     the public operations: each sets the error state; no exception leaves
//   store/impl.h        IndexedFile::Impl (private): which thread may touch its state, and its
//                       members grouped by the file that defines them
//   store/layout.h, connection.h, counts.h, cursor.h, writer.h  (private) its state by what
//                       guards it: the layout, the connection, the counts, the cursor, the writer
//   store/choices.h, errors.h, sql.h, history.h  (private) what the store's files share: the
//                       calls' enums, the error numbers, the SQLite plumbing, the history's SQL
//   store/errors.cpp    the error state and its one table of numbers and texts; failed SQLite and
//                       system calls as error numbers
//   store/codec.h, .cpp value and key encoding: fields to typed columns and back, fields to key
//                       bytes whose memcmp order is the values' order
//   store/schema.cpp    the check of a FileSpec, the names of the files, each file's schema and
//                       stamp (application_id, user_version)
//   store/files.cpp     open, create, rebuild keys, lock, close; the SQLite connection
//   store/cursor.cpp    positions, reads in an order, by key and by pointer; the read
//                       transaction; damaged key files found while reading
//   store/few_fields.cpp a pass of a few fields in a key order, sorted from the data file
//   store/write.cpp     add, change, delete, each in one write transaction
//   store/snapshot.cpp  opening for reading only beside a running program; one read
//                       transaction over every file; a whole pass in one order
//   store/check.cpp     the check of every file, and its repair
//   store/bulk.h, .cpp  many records added in one transaction, also those of several files:
//                       the bulk add's class, its threads and what each touches
//   store/bulk_fills.cpp the bulk add's fills of the key files
//   store/bulk_parts.cpp the bulk add's other files and its commit
//   store/batches.cpp   the batches a bulk add records, read and removed again across the files
//   store/backup.cpp    a copy of the data and note files with SQLite's online backup
//   store/find.cpp      a tree of conditions as one query with bound values: find()
//   store/group.cpp     the records a tree selects counted and summed per group: group()
//   store/query_text.cpp the SQL of a tree, its bound values, what find and group share
//   store/record_queue.h, .cpp  the records handed to the bulk add, kept in a temporary file
//   store/temp_file.h, .cpp     temporary files without a name, for sorting and queues
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class RecordQueue;

struct StoreError {
  // The numbers of the table above; their texts come from store_error_text().
  enum Number : int {
    kOk = 0,
    kFileNotFound = 2,
    kAccessDenied = 5,
    kReadError = 30,
    kFileInUse = 32,
    kNotAvailable = 33,
    kRecordNotFound = 35,
    kInvalidDataFile = 36,
    kFileNotOpen = 37,
    kDuplicateKey = 40,
    kRebuildKeys = 46,
    kInvalidMemo = 57,
    kMemoNotFound = 73,
    kFileExists = 80,
    kNotAFile = 81,
    kNoPointerLeft = 82,
    kWriteError = 90,
    kTempError = 91,
  };
  int number = 0;
  std::string text;  // upper case; empty when number is 0
  // What more there is to tell, for some errors only (else empty): for 91 the temporary
  // directory and the system's reason ("/tmp: No space left on device"); for a copy of
  // backup_to that fails SQLite's integrity check (36, 57) the file's name and the check's
  // first finding.
  std::string detail;
};

// The error state of the last store operation of this thread, shared by every file (each thread
// has its own: a store call on another thread never changes what this one reads).
const StoreError& store_error();
int error_code();
const std::string& error_text();
// The text of an error number, from the store's one table: "" for 0, "UNKNOWN ERROR" for a
// number the table does not hold.
const char* store_error_text(int number);
// Sets the error state to a number and its text from the table, without a detail (a caller that
// tells an error of its own in the store's terms, e.g. 35 when there is no record to read).
void set_store_error(StoreError::Number number);
// Sets the error state to a number and a text as given (to restore a state saved before; tests
// that simulate failures).
void set_store_error(int number, std::string text);

// Tests only: a function called at the named steps of create() ("data file made": the data file
// is on disk, the others not yet), of rebuild_keys() ("key entries sorted") and of add_all()
// ("key files committed": the records not yet), so that a test can hold or end a copy there.
// Null, the default, calls nothing.
using StoreStepHook = void (*)(const char* step);
void set_store_step_hook(StoreStepHook hook);
// Tests only: the number of threads add_all fills key files with; 0, the default, is as many as
// the machine has processors, at most 8.
void set_store_fill_threads(size_t threads);
// The version of the SQLite library the store runs on, e.g. "3.40.1".
const char* store_library_version();

enum class FieldKind : uint8_t { Text, Decimal };

struct FieldSpec {
  const char* name;  // column name, e.g. "LASTNAME"
  uint16_t offset;   // byte offset in the record
  uint16_t width;    // bytes
  FieldKind kind;
  uint8_t digits = 0;  // Decimal: digits before the point
  uint8_t places = 0;  // Decimal: digits after the point
};

struct KeySpec {
  const char* name;         // e.g. "NAME"
  std::vector<int> fields;  // indices into FileSpec::fields, in comparison order
  bool duplicates = true;   // false: a second entry with the same key is refused (40)
};

// An object of the data file beside its records that the file's owner declares: a table (or an
// index or trigger) made with the file, and added to a file of an earlier version, in the step of
// the schema version `version` (see store/schema.cpp). `body` is the text after "CREATE TABLE "
// (or "CREATE TRIGGER ", ...): "name(columns...)"; `fill`, when given, a statement run once after
// it is made in an upgrade (the data file is schema "main").
struct TableSpec {
  int version;
  const char* type;  // "table", "index", "trigger"
  const char* name;
  const char* body;
  const char* fill = nullptr;
};

// The tables (among FileSpec::tables) in which a bulk add given a BatchLog records what it
// added, in its own transaction; a file without them (null) keeps no batches. Their columns, as
// the store writes and reads them:
//   batches(batch INTEGER PRIMARY KEY, made TEXT NOT NULL, source TEXT NOT NULL)
//   records(batch INTEGER NOT NULL, rid INTEGER NOT NULL, name INTEGER NOT NULL,
//           digest INTEGER NOT NULL, ...)   one row per record of the file added
//   others(batch INTEGER NOT NULL, file TEXT NOT NULL, rid INTEGER NOT NULL, name TEXT NOT NULL,
//          digest INTEGER NOT NULL, ...)   one row per record of another file added with them
//                                           (the values of its first key, tab-separated, name it)
// `name_field` is the whole-number field kept with each record (what names it to the user).
struct BatchTables {
  const char* batches = nullptr;
  const char* records = nullptr;
  const char* others = nullptr;
  int name_field = 0;
};

// A number field whose every change the data file keeps (see "Histories" below): `value` is the
// field, `label` a whole-number field kept with each change (what names the record at that time),
// `cost` a number field of the same places summed by day beside it. -1: the file keeps none.
struct HistorySpec {
  int value = -1;
  int label = -1;
  int cost = -1;
};

struct FileSpec {
  const char* name;    // "CARDFILE"; the data file is NAME.DAT
  size_t record_size;  // bytes
  std::vector<FieldSpec> fields;
  std::vector<KeySpec> keys;
  size_t memo_size = 0;  // bytes of the note; 0 = the file has no note
  std::vector<TableSpec> tables = {};
  BatchTables batches = {};
  HistorySpec history{};
};

// What a bulk add records of itself in the first file's batch tables: when (as the caller
// writes it) and where the records came from.
struct BatchLog {
  std::string made;
  std::string source;
};

// A batch as the file keeps it: its number, when and whence, and what it added: each record of
// the file with the digest of the record and its note as they were added, and the records of the
// other files (by data file name, "TEAMS.DAT"), each with its name and digest as well.
struct Batch {
  int64_t number = 0;
  std::string made, source;
  struct Record {
    int64_t pointer = 0;
    int64_t name = 0;
    uint64_t digest = 0;
  };
  std::vector<Record> records;
  struct Other {
    std::string file;
    int64_t pointer = 0;
    std::string name;  // the values of its first key as text (code page 437), tab-separated
    uint64_t digest = 0;
  };
  std::vector<Other> others;
};

// One finding of a check: its text (the name of the file it concerns first), and whether a
// repair sets out to mend it (a key file rebuilt, a note without its record removed). After a
// check with Repair::Yes, `repaired` tells whether the same check made again after the repair
// found it mended; when not, `unrepaired` says why (e.g. "the key files cannot be rebuilt
// while CARDFILE.K06 is not a file").
struct CheckFinding {
  std::string text;
  bool repairable = false;
  bool repaired = false;
  std::string unrepaired;
};
enum class Repair : bool { No, Yes };

enum class Clear : int8_t { Lowest = -1, Blank = 0, Highest = 1 };

// The record pointer: the record's rowid, all 64 bits of it; 0 means no record (open renumbers
// stored records whose rowid is 0 or below, see rebuild_keys()).
using RecordPointer = int64_t;

// ---- Finding records: a tree of conditions run as one query ----------------------------------

// A value of a record that a condition tests or an order sorts by: one field, the difference of
// two number fields with the same places (field minus `minus`), or the note.
struct Operand {
  static constexpr int kNote = -1;
  int field = 0;   // index into FileSpec::fields, or kNote
  int minus = -1;  // a number field subtracted from `field`; -1: none
  // The history field's change (`field` must be it, `minus` -1): its value less the value it had
  // at the end of day `since` (YYYYMMDD as a number, 20260131: the last history row on or before
  // that day; a record without one counts from its first row), or, `since` 0, less its first
  // row's. 0 for a file that holds no history (one of the version before, opened to be read).
  bool change = false;
  int32_t since = 0;
};

// Contains: the text holds the value anywhere (a plain substring test: no character is a
// wildcard); Equal: a text or number equals it; the others compare numbers.
enum class Comparison : uint8_t { Contains, Equal, Less, LessOrEqual, Greater, GreaterOrEqual };

// A condition on one record. Texts are code page 437, compared with the text as stored (without
// its padding blanks; a note is its characters run together, a record without one has a blank
// note); numbers are scaled integers (hundredths for a field of two places).
struct Predicate {
  enum class Kind : uint8_t {
    All,       // every record
    And,       // every part holds (none: every record)
    Or,        // a part holds (none: no record)
    Not,       // its one part does not hold
    Compare,   // operand, comparison, value
    Repeated,  // another record holds the same values of `fields`
  };
  Kind kind = Kind::All;
  std::vector<Predicate> parts;
  Operand operand;
  Comparison comparison = Comparison::Equal;
  std::string text;
  int64_t number = 0;
  // Repeated: the fields, each compared through its normaliser where one is given (a function
  // of the field's code page 437 text without its padding; null compares the value as stored).
  using Normaliser = std::string (*)(std::string_view cp437);
  std::vector<int> fields;
  std::vector<Normaliser> normalisers;  // empty, or one per field
};

// One term of an order: texts in the order of their code page 437 bytes (as the keys order
// them), numbers by value.
struct SortTerm {
  Operand by;
  bool descending = false;
};

// What find() found: the record pointers in the order asked for (ties in record-pointer order),
// and per summed number field the sum of its scaled values over them. `stopped`: the caller's
// go_on answered false before the query had run to its end; what was found is then incomplete.
struct Found {
  std::vector<RecordPointer> pointers;
  std::vector<int64_t> sums;
  int64_t count = 0;  // the records found (count() gives it without their pointers)
  bool stopped = false;
};

// What group() found: the groups of the records, in the order of their values (field by field;
// texts in the order of their code page 437 bytes, as if padded with blanks, numbers by value).
// Kept column by column, so that a grouping of many small groups holds little per group: group
// g has `counts[g]` records; its value of grouped field i is `texts[g * fields + i]` for a text
// field (code page 437, without its padding) and `numbers[g * fields + i]` for a number field
// (scaled; the other array holds "" or 0 there); the sum of summed field j over its records is
// `sums[g * summed + j]`. `stopped` as in Found.
struct Grouped {
  size_t fields = 0, summed = 0;
  std::vector<std::string> texts;
  std::vector<int64_t> numbers;
  std::vector<int64_t> counts;
  std::vector<int64_t> sums;
  bool stopped = false;
  size_t size() const { return counts.size(); }
  const std::string& text(size_t g, size_t i) const { return texts[g * fields + i]; }
  int64_t number(size_t g, size_t i) const { return numbers[g * fields + i]; }
  int64_t sum(size_t g, size_t j) const { return sums[g * summed + j]; }
};

// ---- Histories: every change of a file's history field -----------------------------------
//
// A file whose FileSpec names a history field keeps, in its data file, a row for every change of
// that field (made by triggers of the file itself, so that every writer's change is kept, the
// sqlite3 tool's too, in the transaction of the change): an add gives a row without an old value,
// a change of the field one with both, a delete one without a new value. Beside it, one row per
// day on which the records changed: how many there were, and the sums of the cost and the value
// fields after the day's last change. Dates are the local date SQLite takes as now
// (date('now','localtime')); values are scaled integers (hundredths for a field of two places).
struct HistoryRow {
  std::string day;  // "YYYY-MM-DD"
  int64_t label = 0;
  std::optional<int64_t> old_value, new_value;
};
struct DayRow {
  std::string day;  // "YYYY-MM-DD"
  int64_t records = 0, cost = 0, value = 0;
};
// A history row a bulk add writes in place of the first row of one of its records: `index` is
// the record's place in the add (0 its first record; below 0: the row is left out), and a record
// with rows given gets exactly those, in their order. Small, for an add of many: the day as the
// number YYYYMMDD.
struct GivenHistory {
  int64_t index = -1;
  int64_t label = 0;
  int64_t old_value = 0, new_value = 0;
  int32_t day = 0;
  bool has_old = false, has_new = false;
};
// One new value of the history field for the record at `pointer` (set_values).
struct NewValue {
  RecordPointer pointer = 0;
  int64_t value = 0;
};

// Tests only: the time SQLite takes as now, in seconds since the epoch, for every connection
// opened from then on (a clock of the store's own over SQLite's default file system, whose other
// calls it passes on); nullopt: the system clock again.
void set_store_clock(std::optional<int64_t> seconds_since_epoch);

class IndexedFile {
 public:
  // `record` must hold spec.record_size bytes and `memo` spec.memo_size bytes (or be null when
  // the file has no note); both stay owned by the caller and must outlive the file.
  IndexedFile(const FileSpec& spec, void* record, void* memo = nullptr);
  ~IndexedFile();
  IndexedFile(const IndexedFile&) = delete;
  IndexedFile& operator=(const IndexedFile&) = delete;

  // The data file's name, e.g. "CARDFILE.DAT".
  const std::string& name() const;
  const FileSpec& spec() const;
  // The record buffer this file reads into and writes from.
  void* record_buffer() const;

  // Opens the data, key and note files of the current directory. Never creates a file. After
  // 46 the data and note files stay attached (and the collection locked) for rebuild_keys();
  // is_open() is false until the rebuild has worked.
  void open();
  // The same for work that only reads under the lock (an import's dry run): a data file of an
  // earlier version with change stamps is taken as it is instead of being upgraded (a bulk add
  // with a BatchLog is then refused with 90).
  void open_as_is();
  // Creates the data, key and note files empty and opens them. No file that is there is
  // replaced, but for the empty files of a first start killed while it made them (see 2).
  void create();
  // Rebuilds every key file from the records (after open reported 46; it also opens a file
  // that is not open yet). Records whose rowid is 0 or below get new ones above 0, with
  // their notes, in the same transaction.
  void rebuild_keys();
  // Closes every file (tests and program end; the program itself never closes a file).
  void close();
  // Closes the file and removes its data, key and note files with their journals: for files
  // this process has just made and gives up unused (an import refused after it made the
  // collection it was to fill).
  void remove_files();
  bool is_open() const;

  // Positioning in the order of key `key` (index into spec.keys); the order is that of the key
  // bytes and then of the record pointer:
  //   set_start: the next read_next returns the first record;
  //   set_end: the next read_previous returns the last record;
  //   set_at_value: at the first record whose key is not less than the key values now in the
  //     record buffer; read_next returns it, read_previous returns the record before it;
  //   set_at_value with a pointer: at that very record if it still exists (read_next and
  //     read_previous both return it), otherwise where it would be in the order.
  // After any read of a record R (and after add or change of R), read_next returns the record
  // after R and read_previous the one before R.
  void set_start(int key);
  void set_end(int key);
  void set_at_value(int key);
  void set_at_value(int key, RecordPointer pointer);
  // Record order (no key), at the start; used for the whole-file count pass.
  void set_record_order();

  // The record after / before the current position into the buffer (and note). Past the end
  // (beginning): error 33, the buffer is left as it was.
  void read_next();
  void read_previous();
  // Look-ahead: true when no record follows (precedes) the current position in the current
  // order; both are true for a file without records. A look-ahead that fails sets the error
  // state; one that fails in a way SQLite does not report (30) answers false, since it does not
  // know that the order ends there: the read that follows tells the error again or goes on.
  bool eof();
  bool bof();
  // Moves n records (negative: back) without reading; the buffer and pointer() stay. After a
  // read of R, skip(-1) makes the next read_next return R again (and read_previous the record
  // before R), skip(1) makes the next read_previous return R; past either end it stops there.
  void skip(int n);

  // The first record (in key order) whose key equals the key values in the buffer; error 35
  // when there is none. The record becomes the current record.
  void read_by_key(int key);
  // The record with this pointer; error 35 when it does not exist. Pointer 0 detaches: the
  // file then has no current record (pointer() is 0) and the buffer is left as it is.
  void read_by_pointer(RecordPointer pointer);
  // The current record's pointer; 0 when there is none.
  RecordPointer pointer() const;

  // Writes the buffer (and note) as a new record, which becomes the current record.
  void add();
  // Adds many records in one transaction: `next` puts each into the buffers and returns true,
  // or returns false when there are no more; then the same for each file of `with` (other files
  // of the directory, open; a file with a note takes each record's note from its note buffer),
  // whose records go into the same transaction: one commit writes every data file and note file.
  // SQLite attaches at most 10 files besides the first file's data file (its note file and
  // every file of `with` with its note file count); more are refused (error 90). Either every
  // record of every file is added or none (40 when one would give a no-duplicates key a second
  // entry). Afterwards no file has a current record. The key files are filled on threads of their
  // own and commit before the records: a failure after one of them committed closes its file, whose
  // next open rebuilds the keys. Where another program changed a data file since its keys agreed,
  // its no-duplicates keys are checked against its records and its next open rebuilds the keys.
  struct BulkAdd {
    IndexedFile* file;
    std::function<bool()> next;
  };
  void add_all(const std::function<bool()>& next, const std::vector<BulkAdd>& with = {});
  // The same with the records of `queue` (put by another thread while the add runs, each with a
  // number of the putter's), until the putter finishes it; nothing is added when it is abandoned
  // or fails. The calling thread inserts them while the key files' threads read the same queue.
  // `complete` is called on each record as each of those threads takes it, before it is used
  // (several at once: it may touch only the buffers it is given); false stops the add, which then
  // adds nothing. A queue not read to its end is abandoned.
  using CompleteRecord = std::function<bool(int64_t number, uint8_t* record, uint8_t* note)>;
  void add_all(RecordQueue& queue, const CompleteRecord& complete,
               const std::vector<BulkAdd>& with = {});
  // The same, and the batch recorded as `log` in the first file's batch tables in the same
  // transaction (the file must keep batches): every record added with its rid, the value of the
  // name field and the digest (record_digest) of the record and its note; every record of the
  // other files with its data file's name and rid.
  void add_all(RecordQueue& queue, const CompleteRecord& complete, const std::vector<BulkAdd>& with,
               const BatchLog& log);
  // The last batch the file keeps into `out`: false when it keeps none (a file of a version
  // before batches, or none recorded; the error state 0), or on a read error (set).
  bool last_batch(Batch& out);
  // The digest of the record and note buffers as the batches keep it: of the field values as
  // stored (texts without their padding, numbers as numbers) and the note.
  uint64_t record_digest() const;
  // Removes batch `batch` with its records (`own`: of this file) and those of the other files
  // (`with`), their notes and key entries, in one transaction across the files as add_all makes
  // it (the key files commit first; a failure after that leaves them to be rebuilt at the next
  // open). The records must exist. Afterwards no file has a current record.
  struct BulkRemove {
    IndexedFile* file;
    std::vector<RecordPointer> pointers;
  };
  void remove_batch(int64_t batch, const std::vector<RecordPointer>& own,
                    const std::vector<BulkRemove>& with);
  // Whether another program changed the data file since the key files were last in step with
  // it: reads in key order may then lack its changes until the next open rebuilds the keys.
  bool changed_elsewhere();
  // The largest value of whole-number field `field` among the records, read from the records
  // themselves (a pass over them, not through a key); 0 when there are none.
  int64_t largest(int field);
  // Rewrites the current record from the buffer (and note).
  void change();
  // Deletes the current record; afterwards there is no current record, and read_next and
  // read_previous go on from where the record was.
  void remove();

  // Sets every field to blanks and zeros (Blank), to the lowest possible values (Lowest: texts
  // all 0x00 bytes, numbers the most negative value) or to the highest (Highest: 0xFF bytes,
  // the largest value). Blank also blanks the note.
  void clear(Clear how = Clear::Blank);

  // A printout of a few fields of every record: from now on a pass from the start of a key
  // order (set_start, then read_next record after record) loads only these fields of the record
  // buffer (each given by its place there), never the note; the rest of the buffers keeps what
  // it held (the position in the order is the record's all the same). Such a pass reads the data
  // file in its own order and sorts the records by their key bytes, instead of looking each record
  // up from its key entry. Every other read loads the whole record as ever. Empty: every field and
  // the note again.
  void load_only(const std::vector<const void*>& fields);

  // Performance hints; they have no visible effect. release_hints gives back the memory of the
  // page caches that a pass filled (the pages are read again from the files when needed).
  void key_cache_hint(int /*key*/) {}
  void read_ahead_hint() {}
  void release_hints();

  // Opens the files of the current directory for reading only, without the lock, so that it
  // works while the program has them open (export, backup). Never creates or changes a file.
  // Key files that are missing or unsound are left out (see scan). Only hold_snapshot, scan,
  // find, read_by_pointer, backup_to and close work on a file opened so.
  void open_read_only();
  // Holds one read transaction over the data, note and key files from now until the next
  // write or close(): every read sees the same moment of all of them. A writer elsewhere waits
  // for it to end.
  void hold_snapshot();
  // Ends the snapshot that hold_snapshot or scan holds, so that writers elsewhere need not wait
  // for the next write or close().
  void end_snapshot();
  // A pass over every record in the order of key `key` (-1: record order) under the snapshot:
  // each record (and note) in turn into the buffers, then `each` is called; it returns false
  // to stop. Memory does not grow with the file, but where the key file was left out: then
  // the records are sorted by their keys first (an order of numbers alone by SQLite).
  void scan(int key, const std::function<bool()>& each);
  // The same pass over the records whose key `key` begins with the values its first `fields`
  // fields hold now in the record buffer (a stretch of that key's order: the cards of one set by
  // the company key's company, year and category), in that key's order; where its key file was
  // left out, every record is read and those whose key begins so are handed on, in record order.
  void scan_prefix(int key, size_t fields, const std::function<bool()>& each);
  // Copies the data file and the note file, as one moment of both, into directory `dir` under
  // their own names (NAME.DAT, NAME.MEM), which must not exist there (80). The key files are
  // not copied: opening the copy rebuilds them (46). Each copy is proved by SQLite's integrity
  // check, read only: one that fails it is removed again and told as 36 (the data file) or 57
  // (the note file), with the file's name and the check's first finding as the detail.
  void backup_to(const std::string& dir);

  // Checks the files of the current directory under the lock (32 while another copy has them
  // open): SQLite's integrity check of every file, every key file against the records, records
  // sharing the value of a no-duplicates key, notes without their record; each finding is
  // appended. With Repair::Yes the key files are rebuilt when any is unsound and notes without
  // their record are removed, and what was repaired is checked again (see CheckFinding);
  // records are never changed. Afterwards the file is open for reading (reads by a key file
  // left unsound as scan tells). An error is set only when the check itself could not be made
  // (the data or note file cannot be opened, the records cannot be read or sorted); a repair
  // that fails is told in the findings it concerned.
  void check(std::vector<CheckFinding>& findings, Repair repair);

  // The history of the record at `pointer`, oldest first (empty for a file that keeps none, or a
  // data file of the version before the histories, opened for reading only). Works on a file
  // opened either way; inside the read transaction.
  void read_history(RecordPointer pointer, std::vector<HistoryRow>& out);
  // Every history row of every record, by record pointer and then oldest first: `each` is given
  // each in turn (false stops). Under the snapshot, as scan.
  void scan_history(const std::function<bool(RecordPointer, const HistoryRow&)>& each);
  // The rows of the days on which the records changed, oldest first.
  void read_days(std::vector<DayRow>& out);
  // Sets the history field of each record named to its new value, in one transaction (each
  // change with its history row and its day's figures); a record whose value is that already is
  // left alone. `changed` is how many changed and `difference` the change of their sum. 35 when a
  // pointer names no record (nothing is written); 36 when the file keeps no history. The field is
  // in no key, so no key file is written.
  void set_values(const std::vector<NewValue>& values, int64_t* changed, int64_t* difference);
  // The same add_all with a batch recorded, and history rows given for some of its records (see
  // GivenHistory): read once the queue is finished.
  void add_all(RecordQueue& queue, const CompleteRecord& complete, const std::vector<BulkAdd>& with,
               const BatchLog& log, const std::vector<GivenHistory>& history);

  // Number of records (for tests and the benchmark: it counts them, which takes a pass).
  int64_t record_count();
  // Number of records as the data file keeps it (every insert and delete keeps it, the sqlite3
  // tool's too): the same number as record_count() without reading the records; 36 when the
  // data file does not hold it.
  int64_t tally();

  // Every record for which `where` holds, in `order`, with the sums of the number fields
  // `summed`, in one query over the records (joined to their notes when `where` tests a
  // note) inside the read transaction; the buffers and the current position are not touched.
  // Every value of the tree is a bound parameter: no text of it becomes SQL. `go_on`, when
  // given, is asked now and then while the query runs (it must not throw); false stops it. 35 for a
  // tree that names a field the file does not have or tests a value in a way its kind does not
  // allow.
  void find(const Predicate& where, const std::vector<SortTerm>& order,
            const std::vector<int>& summed, Found& out, const std::function<bool()>& go_on = {});

  // The first `limit` of those records in `order` (their pointers only): a page shown before
  // the whole list is known. Where the order is a key's, its key file is walked and stops at
  // the page's end; where `where` asks every record for a value of a key's first field, only
  // that key's entries of the value are read. Inside the same read transaction as find() and
  // count(), so that the page, the count and the list are of one state of the file.
  void find_first(const Predicate& where, const std::vector<SortTerm>& order, size_t limit,
                  Found& out, const std::function<bool()>& go_on = {});

  // How many records `where` holds for (`out.count`) and the sums of the number fields
  // `summed` over them, without their pointers (narrowed by a key as find_first is).
  void count(const Predicate& where, const std::vector<int>& summed, Found& out,
             const std::function<bool()>& go_on = {});

  // The records for which `where` holds, grouped by the values of the fields `by` (a text blank
  // or null is the blank text, a number null is 0), each group with its count and the sums of
  // the number fields `summed`: one GROUP BY query over the records inside the read
  // transaction, every value of the tree bound as in find(); the buffers and the current
  // position are not touched. `go_on` and the errors as in find().
  void group(const Predicate& where, const std::vector<int>& by, const std::vector<int>& summed,
             Grouped& out, const std::function<bool()>& go_on = {});
  // The same with the sums of operands (a number field, the difference of two, the history
  // field's change) in place of fields.
  void group_sums(const Predicate& where, const std::vector<int>& by,
                  const std::vector<Operand>& summed, Grouped& out,
                  const std::function<bool()>& go_on = {});

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
