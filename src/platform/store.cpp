// The record store on SQLite.
//
// One connection per logical file: NAME.DAT is the main database, the note file is attached as
// "memo" and the key files as "k1", "k2", ... Every write is one transaction over all of them.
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
//
// A write that fails is rolled back whole (ROLLBACK, or SQLite's own rollback of a failed
// commit); the error tells permission (5), a lock held by someone else (32) or anything else
// (90). Another copy of the program is kept out by flock() on NAME.DAT, held while open.
//
// Each file carries application_id kApplicationId and a user_version made of the schema
// version, its role (0 data, 1..n key number, 255 note) and a hash of the part of the FileSpec
// it depends on, so a file of another program, of another key or of another layout is foreign.
// The data file and every key file keep their number of rows in a one-row table "tally" that
// triggers of the file itself maintain (also for changes made with the sqlite3 tool); open
// compares the key tallies with the data tally instead of counting the rows, which would read
// every page of every file.
#include "platform/store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>

#include "platform/cp437.h"
#include "platform/types.h"

namespace platform {

namespace {

StoreError& error_state() {
  static StoreError state;
  return state;
}

enum ErrorNumber : int {
  kOk = 0,
  kFileNotFound = 2,
  kAccessDenied = 5,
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
  kWriteError = 90,
};

const char* text_for(int number) {
  switch (number) {
    case kFileNotFound:
      return "FILE NOT FOUND";
    case kAccessDenied:
      return "ACCESS DENIED";
    case kFileInUse:
      return "FILE IS IN USE";
    case kNotAvailable:
      return "RECORD NOT AVAILABLE";
    case kRecordNotFound:
      return "RECORD NOT FOUND";
    case kInvalidDataFile:
      return "INVALID DATA FILE";
    case kFileNotOpen:
      return "FILE NOT OPEN";
    case kDuplicateKey:
      return "CREATES DUPLICATE KEY";
    case kRebuildKeys:
      return "KEY FILE MUST BE REBUILT";
    case kInvalidMemo:
      return "INVALID MEMO FILE";
    case kMemoNotFound:
      return "MEMO FILE NOT FOUND";
    case kFileExists:
      return "FILE ALREADY EXISTS";
    case kWriteError:
      return "DISK WRITE ERROR";
    default:
      return "UNKNOWN ERROR";
  }
}

void report(int number) {
  if (number == kOk) {
    StoreError& e = error_state();  // every read reports; most find the state clear already
    e.number = 0;
    e.text.clear();
  } else
    set_store_error(number, text_for(number));
}

constexpr int32_t kApplicationId = 0x48444558;  // "HDEX"
constexpr int kSchemaVersion = 1;
constexpr int kDataRole = 0;
constexpr int kMemoRole = 255;
constexpr size_t kBatchRows = 128;  // key entries per INSERT while rebuilding
constexpr int kMaxKeys = 9;         // with the note file: SQLite attaches at most 10 databases
constexpr int64_t kEndRid = int64_t{1} << 62;  // above every rid, with room for +1
constexpr int kDataCacheKiB = 16 * 1024;       // page cache of the data file (SQLite: 2 MiB)
constexpr int64_t kLongPass = 1024;  // records one statement reads in key order before it splits

// A failed SQLite call while reading: what the user is told.
int read_error(int rc) {
  switch (rc & 0xFF) {
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return kAccessDenied;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return kFileInUse;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
    case SQLITE_SCHEMA:
    case SQLITE_MISMATCH:
      return kInvalidDataFile;
    default:
      return kWriteError;
  }
}

// A failed SQLite call while writing: the transaction has been rolled back. A file removed or
// renamed while open is not written (SQLite refuses it, since a journal could not find it
// again), and the user is told it is gone.
int write_error(int rc) {
  if (rc == SQLITE_READONLY_DBMOVED) return kFileNotFound;
  switch (rc & 0xFF) {
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return kAccessDenied;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return kFileInUse;
    case SQLITE_CORRUPT:  // a damaged file, not a failing disk
    case SQLITE_NOTADB:
    case SQLITE_CONSTRAINT:  // only damage gives two records one pointer or a key entry twice
      return kInvalidDataFile;
    default:
      return kWriteError;
  }
}

// A failed SQLite call while opening a file: permission and locks are told as such, anything
// else means the file is not usable (`damaged` is the number for that file).
int open_error(int rc, int damaged) {
  switch (rc & 0xFF) {
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return kAccessDenied;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return kFileInUse;
    case SQLITE_NOMEM:
      return kWriteError;
    default:
      return damaged;
  }
}

int errno_error(int e) {
  switch (e) {
    case ENOENT:
      return kFileNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
      return kAccessDenied;
    default:
      return kWriteError;
  }
}

struct StmtDeleter {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

int64_t power_of_ten(int n) {
  int64_t v = 1;
  for (int i = 0; i < n; ++i) v *= 10;
  return v;
}

// Largest magnitude a packed field of `width` bytes can hold.
int64_t field_capacity(const FieldSpec& f) {
  return packed_limit(std::min(2 * f.width - 1, 18));
}

// Largest magnitude the field's declared digits allow.
int64_t declared_limit(const FieldSpec& f) {
  return packed_limit(std::min(f.digits + f.places, 18));
}

bool printable_ascii(const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (p[i] < 0x20 || p[i] > 0x7E) return false;
  return true;
}

// The length of the run of printable ASCII bytes (0x20..0x7E) at the start of p[0..n), eight
// bytes at a time where it can.
size_t printable_prefix(const unsigned char* p, size_t n) {
  constexpr uint64_t kOnes = 0x0101010101010101u;
  constexpr uint64_t kHighs = 0x8080808080808080u;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    const uint64_t below = (w - kOnes * 0x20) & ~w & kHighs;  // some byte < 0x20
    const uint64_t above = ((w + kOnes) | w) & kHighs;        // some byte > 0x7E
    if ((below | above) != 0) break;
  }
  while (i < n && static_cast<uint8_t>(p[i] - 0x20) < 0x5F) ++i;
  return i;
}

// UTF-8 column text into a blank-padded code page 437 field.
void put_text(const unsigned char* utf8, int bytes, uint8_t* dst, size_t width) {
  const size_t n = bytes > 0 && utf8 ? static_cast<size_t>(bytes) : 0;
  const size_t limit = std::min(n, width);
  // Printable ASCII is the same in both; most stored text is nothing else.
  size_t i = printable_prefix(utf8, limit);
  std::memcpy(dst, utf8 ? utf8 : dst, i);
  if (i < limit) {
    const std::string rest =
        utf8_to_cp437(std::string_view(reinterpret_cast<const char*>(utf8) + i, n - i));
    const size_t m = std::min(rest.size(), width - i);
    std::memcpy(dst + i, rest.data(), m);
    i += m;
  }
  if (i < width) std::memset(dst + i, ' ', width - i);
}

// The packed byte of each two-digit number: its tens in the high nibble, its units in the low.
constexpr auto kDigitPairs = [] {
  std::array<uint8_t, 100> pairs{};
  for (int i = 0; i < 100; ++i) pairs[i] = static_cast<uint8_t>((i / 10) << 4 | (i % 10));
  return pairs;
}();

// The packed-decimal bytes of a value that fits (the layout of packed_encode, two digits a
// byte: the whole-file pass writes every number of every record).
void put_packed(int64_t value, uint8_t* out, int width) {
  const bool negative = value < 0;
  uint64_t m = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  out[width - 1] = static_cast<uint8_t>((m % 10) << 4 | (negative ? 0x0D : 0x0C));
  m /= 10;
  for (int i = width - 2; i >= 0; --i) {
    out[i] = kDigitPairs[m % 100];
    m /= 100;
  }
}

size_t trimmed_size(const uint8_t* p, size_t width) {
  while (width > 0 && p[width - 1] == ' ') --width;
  return width;
}

// Binds a code page 437 field as UTF-8 text without its trailing blanks.
int bind_text(sqlite3_stmt* s, int index, const uint8_t* p, size_t width) {
  const size_t n = trimmed_size(p, width);
  if (printable_ascii(p, n))
    return sqlite3_bind_text(s, index, reinterpret_cast<const char*>(p), static_cast<int>(n),
                             SQLITE_TRANSIENT);
  const std::string utf8 = cp437_to_utf8(std::string_view(reinterpret_cast<const char*>(p), n));
  return sqlite3_bind_text(s, index, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

int bind_blob(sqlite3_stmt* s, int index, const std::string& bytes) {
  // A non-null pointer also for zero bytes: a null one would bind NULL, not an empty blob.
  return sqlite3_bind_blob(s, index, bytes.empty() ? "" : bytes.data(),
                           static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
}

std::string quoted(const char* identifier) {
  std::string out = "\"";
  for (const char* p = identifier; *p; ++p) {
    if (*p == '"') out += '"';
    out += *p;
  }
  return out + "\"";
}

// A path as an SQLite URI file name, with the characters that would end the path escaped.
std::string uri(const std::string& path, const char* mode) {
  std::string out = "file:";
  for (unsigned char c : path) {
    if (c == '%' || c == '?' || c == '#' || c <= 0x20 || c >= 0x7F) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "?mode=" + mode;
}

// The number of pages of the database in `path`, -1 when it cannot be read. Like every open,
// this rolls back a journal that a killed writer left beside the file.
int64_t pages_of(const std::string& path) {
  sqlite3* db = nullptr;
  int64_t pages = -1;
  if (sqlite3_open_v2(uri(path, "rw").c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI,
                      nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA page_count", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
      pages = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
  }
  sqlite3_close_v2(db);
  return pages;
}

uint32_t fnv1a(std::string_view text) {
  uint32_t h = 2166136261u;
  for (unsigned char c : text) {
    h ^= c;
    h *= 16777619u;
  }
  return h;
}

int32_t stamp(int role, const std::string& description) {
  const uint32_t h = fnv1a(description);
  const uint32_t folded = (h ^ (h >> 16)) & 0xFFFF;
  return static_cast<int32_t>((static_cast<uint32_t>(kSchemaVersion) << 24) |
                              (static_cast<uint32_t>(role) << 16) | folded);
}

std::string describe(const FieldSpec& f) {
  return std::to_string(f.offset) + ":" + std::to_string(f.width) + ":" +
         (f.kind == FieldKind::Text ? "T" : "D") + std::to_string(f.digits) + "." +
         std::to_string(f.places);
}

// One object of a file's schema as sqlite_schema keeps it.
struct SchemaObject {
  std::string type;
  std::string name;
  std::string body;  // the text after "CREATE TABLE " / "CREATE TRIGGER " and the schema name
  std::string sql() const { return "CREATE " + upper(type) + " " + body; }
  std::string create_in(const std::string& schema) const {
    return "CREATE " + upper(type) + " " + schema + "." + body;
  }
  static std::string upper(const std::string& s) {
    std::string u = s;
    for (char& c : u) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return u;
  }
};

std::vector<SchemaObject> tally_objects(const char* table, const char* column) {
  const std::string t = table, c = column;
  return {
      {"table", "tally", "tally(" + c + " INTEGER NOT NULL)"},
      {"trigger", t + "_added",
       t + "_added AFTER INSERT ON " + t + " BEGIN UPDATE tally SET " + c + " = " + c +
           " + 1; END"},
      {"trigger", t + "_removed",
       t + "_removed AFTER DELETE ON " + t + " BEGIN UPDATE tally SET " + c + " = " + c +
           " - 1; END"},
  };
}

}  // namespace

const StoreError& store_error() {
  return error_state();
}
int error_code() {
  return error_state().number;
}
const std::string& error_text() {
  return error_state().text;
}
void set_store_error(int number, std::string text) {
  StoreError& e = error_state();
  e.number = number;
  e.text = std::move(text);
}

struct IndexedFile::Impl {
  Impl(const FileSpec& s, void* rec, void* note)
      : spec(s), record(static_cast<uint8_t*>(rec)), memo(static_cast<uint8_t*>(note)) {
    data_name = std::string(spec.name ? spec.name : "") + ".DAT";
    has_memo = spec.memo_size > 0;
    if (has_memo && !memo) {
      own_memo.assign(spec.memo_size, ' ');
      memo = own_memo.data();
    }
    valid_spec = check_spec();
    if (!valid_spec) return;
    for (const KeySpec& k : spec.keys) {
      size_t w = 0;
      for (int fi : k.fields) w += spec.fields[fi].width;
      key_width.push_back(w);
    }
    orders.resize(spec.keys.size() + 1);
    keys.resize(spec.keys.size());
    key_attached.assign(spec.keys.size(), false);
    new_keys.resize(spec.keys.size());
    old_keys.resize(spec.keys.size());
    old_record.assign(spec.record_size, ' ');
    old_note.assign(spec.memo_size, ' ');
    build_schemas();
  }

  ~Impl() { shutdown(); }

  // ---- the description ----------------------------------------------------------------------

  bool check_spec() const {
    if (!spec.name || !*spec.name || spec.record_size == 0 || !record) return false;
    if (spec.keys.size() > static_cast<size_t>(kMaxKeys - (spec.memo_size > 0 ? 1 : 0)))
      return false;
    for (const FieldSpec& f : spec.fields) {
      if (!f.name || !*f.name || f.width == 0) return false;
      if (size_t(f.offset) + f.width > spec.record_size) return false;
      if (f.kind == FieldKind::Decimal &&
          (f.width > 9 || f.digits + f.places > 2 * f.width - 1 || f.digits + f.places == 0))
        return false;
    }
    for (const KeySpec& k : spec.keys) {
      if (k.fields.empty()) return false;
      for (int fi : k.fields)
        if (fi < 0 || size_t(fi) >= spec.fields.size()) return false;
    }
    return true;
  }

  std::string key_schema(size_t k) const { return "k" + std::to_string(k + 1); }

  std::string key_suffix(size_t k) const {
    char buf[24];
    std::snprintf(buf, sizeof buf, ".K%02zu", k + 1);
    return buf;
  }

  std::string path(const std::string& suffix) const { return dir + "/" + spec.name + suffix; }
  std::string data_path() const { return path(".DAT"); }
  std::string memo_path() const { return path(".MEM"); }
  std::string key_path(size_t k) const { return path(key_suffix(k)); }

  void build_schemas() {
    std::string cols = "records(rid INTEGER PRIMARY KEY AUTOINCREMENT";
    std::string data_desc = std::string(spec.name) + "|" + std::to_string(spec.record_size);
    for (const FieldSpec& f : spec.fields) {
      cols += ", " + quoted(f.name) + " " +
              (f.kind == FieldKind::Text ? "TEXT"
               : f.places == 0           ? "INTEGER"
                                         : "REAL");
      data_desc += "|" + std::string(f.name) + "=" + describe(f);
    }
    cols += ")";
    data_objects = {{"table", "records", cols},
                    {"table", "sqlite_sequence", "sqlite_sequence(name,seq)"}};
    for (auto& o : tally_objects("records", "records")) data_objects.push_back(o);
    std::sort(data_objects.begin(), data_objects.end(),
              [](const SchemaObject& a, const SchemaObject& b) { return a.name < b.name; });
    data_stamp = stamp(kDataRole, data_desc);

    key_objects = {{"table", "entries",
                    "entries(key BLOB, rid INTEGER, PRIMARY KEY(key, rid)) WITHOUT ROWID"}};
    for (auto& o : tally_objects("entries", "entries")) key_objects.push_back(o);
    std::sort(key_objects.begin(), key_objects.end(),
              [](const SchemaObject& a, const SchemaObject& b) { return a.name < b.name; });
    for (size_t k = 0; k < spec.keys.size(); ++k) {
      const KeySpec& key = spec.keys[k];
      std::string desc = std::string(spec.name) + "|" + std::to_string(k + 1) + "|" +
                         (key.name ? key.name : "") + "|" + (key.duplicates ? "D" : "U");
      for (int fi : key.fields) desc += "|" + describe(spec.fields[fi]);
      key_stamps.push_back(stamp(static_cast<int>(k + 1), desc));
    }

    memo_objects = {{"table", "notes", "notes(rid INTEGER PRIMARY KEY, note TEXT)"}};
    memo_stamp = stamp(kMemoRole, std::string(spec.name) + "|" + std::to_string(spec.memo_size));

    field_columns.clear();
    for (const FieldSpec& f : spec.fields) field_columns += ", r." + quoted(f.name);
    record_columns = field_columns + (has_memo ? ", n.note" : "");
    for (const FieldSpec& f : spec.fields) {
      field_scale.push_back(static_cast<double>(power_of_ten(f.places)));
      Loader l;
      l.offset = f.offset;
      l.width = f.width;
      l.kind = f.kind == FieldKind::Text ? Loader::Text
               : f.places == 0           ? Loader::Whole
                                         : Loader::Scaled;
      l.cap = f.kind == FieldKind::Decimal ? field_capacity(f) : 0;
      l.scale = field_scale.back();
      loaders.push_back(l);
    }
  }

  // ---- keys and records as bytes ------------------------------------------------------------

  // Writes a field's key bytes: texts as they are, numbers biased by 10^(digits+places) and
  // big-endian, so that memcmp order is numeric order.
  static void key_component(const uint8_t* rec, const FieldSpec& f, uint8_t* out) {
    if (f.kind == FieldKind::Text) {
      std::memcpy(out, rec + f.offset, f.width);
      return;
    }
    const int64_t limit = declared_limit(f);
    const int64_t v = std::clamp(packed_decode(rec + f.offset, f.width), -limit, limit);
    uint64_t biased = static_cast<uint64_t>(v + limit + 1);
    for (int i = f.width - 1; i >= 0; --i) {
      out[i] = static_cast<uint8_t>(biased & 0xFF);
      biased >>= 8;
    }
  }

  void make_key(const uint8_t* rec, size_t k, uint8_t* out) const {
    for (int fi : spec.keys[k].fields) {
      const FieldSpec& f = spec.fields[fi];
      key_component(rec, f, out);
      out += f.width;
    }
  }

  void make_key(const uint8_t* rec, size_t k, std::string& out) const {
    out.resize(key_width[k]);
    make_key(rec, k, reinterpret_cast<uint8_t*>(out.data()));
  }

  // Columns `first`.. of a row into a record (and note) buffer.
  void load_row(sqlite3_stmt* s, int first, uint8_t* rec, uint8_t* note) const {
    int col = first;
    for (const Loader& f : loaders) {
      uint8_t* dst = rec + f.offset;
      switch (f.kind) {
        case Loader::Text: {
          const unsigned char* text = sqlite3_column_text(s, col);
          put_text(text, sqlite3_column_bytes(s, col), dst, f.width);
          break;
        }
        case Loader::Whole:
          put_packed(std::clamp<int64_t>(sqlite3_column_int64(s, col), -f.cap, f.cap), dst,
                     f.width);
          break;
        case Loader::Scaled: {
          const double x = sqlite3_column_double(s, col) * f.scale;
          int64_t v = 0;
          if (std::isfinite(x) && std::fabs(x) < 9e18)
            v = static_cast<int64_t>(x < 0 ? x - 0.5 : x + 0.5);  // nearest: x*10^p is near whole
          put_packed(std::clamp(v, -f.cap, f.cap), dst, f.width);
          break;
        }
      }
      ++col;
    }
    if (has_memo && note) {
      put_text(sqlite3_column_text(s, col), sqlite3_column_bytes(s, col), note, spec.memo_size);
    }
  }

  int bind_fields(sqlite3_stmt* s, const uint8_t* rec) const {
    for (size_t i = 0; i < spec.fields.size(); ++i) {
      const FieldSpec& f = spec.fields[i];
      const int index = static_cast<int>(i + 1);
      int rc;
      if (f.kind == FieldKind::Text) {
        rc = bind_text(s, index, rec + f.offset, f.width);
      } else {
        const int64_t v = packed_decode(rec + f.offset, f.width);
        rc = f.places == 0 ? sqlite3_bind_int64(s, index, v)
                           : sqlite3_bind_double(s, index, static_cast<double>(v) / field_scale[i]);
      }
      if (rc != SQLITE_OK) return rc;
    }
    return SQLITE_OK;
  }

  bool note_blank(const uint8_t* note) const { return trimmed_size(note, spec.memo_size) == 0; }

  // ---- SQLite plumbing ----------------------------------------------------------------------

  int exec(const std::string& sql) {
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  }

  // Runs a statement with one number bound to ?1.
  int exec_with(const std::string& sql, int64_t value) {
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr);
    if (rc == SQLITE_OK) {
      sqlite3_bind_int64(s, 1, value);
      rc = run(s);
    }
    sqlite3_finalize(s);
    return rc;
  }

  // A statement of the cache, prepared the first time it is needed.
  template <class MakeSql>
  int prepared(Stmt& slot, MakeSql&& make_sql, sqlite3_stmt** out) {
    if (!slot) {
      const std::string sql = make_sql();
      sqlite3_stmt* s = nullptr;
      const int rc =
          sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
      if (rc != SQLITE_OK) {
        sqlite3_finalize(s);
        return rc;
      }
      slot.reset(s);
    }
    *out = slot.get();
    return SQLITE_OK;
  }

  // Runs a statement that returns no rows and resets it.
  static int run(sqlite3_stmt* s) {
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    return rc == SQLITE_DONE || rc == SQLITE_ROW ? SQLITE_OK : rc;
  }

  // One integer from a query run once (open checks).
  int query_int(const std::string& sql, int64_t* value, bool* found = nullptr) {
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr);
    if (rc == SQLITE_OK) {
      rc = sqlite3_step(s);
      if (rc == SQLITE_ROW) {
        *value = sqlite3_column_int64(s, 0);
        if (found) *found = true;
        rc = sqlite3_step(s) == SQLITE_ROW ? SQLITE_CORRUPT : SQLITE_OK;  // one row only
      } else if (rc == SQLITE_DONE) {
        if (found) *found = false;
        rc = SQLITE_OK;
      }
    }
    sqlite3_finalize(s);
    return rc;
  }

  // Stamp and schema of an attached file; `damaged` is the number told when they are wrong.
  int check_file(const std::string& schema, int32_t expected_stamp,
                 const std::vector<SchemaObject>& expected, int damaged) {
    int64_t v = 0;
    int rc = query_int("PRAGMA " + schema + ".application_id", &v);
    if (rc != SQLITE_OK) return open_error(rc, damaged);
    if (v != kApplicationId) return damaged;
    rc = query_int("PRAGMA " + schema + ".user_version", &v);
    if (rc != SQLITE_OK) return open_error(rc, damaged);
    if (v != expected_stamp) return damaged;

    sqlite3_stmt* s = nullptr;
    const std::string sql =
        "SELECT type, name, sql FROM " + schema + ".sqlite_schema ORDER BY name";
    rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr);
    int result = kOk;
    size_t i = 0;
    while (rc == SQLITE_OK) {
      const int step = sqlite3_step(s);
      if (step == SQLITE_DONE) break;
      if (step != SQLITE_ROW) {
        rc = step;
        break;
      }
      auto col = [&](int c) {
        const unsigned char* t = sqlite3_column_text(s, c);
        return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
      };
      if (i >= expected.size() || col(0) != expected[i].type || col(1) != expected[i].name ||
          col(2) != expected[i].sql()) {
        result = damaged;
        break;
      }
      ++i;
    }
    sqlite3_finalize(s);
    if (rc != SQLITE_OK) return open_error(rc, damaged);
    if (result == kOk && i != expected.size()) result = damaged;
    return result;
  }

  int configure_schema(const std::string& schema) {
    sqlite3_stmt* s = nullptr;
    // journal_mode answers with a row; a file left in WAL mode is switched back here.
    int rc = sqlite3_prepare_v2(db, ("PRAGMA " + schema + ".journal_mode=DELETE").c_str(), -1, &s,
                                nullptr);
    if (rc == SQLITE_OK) {
      rc = sqlite3_step(s);
      if (rc == SQLITE_ROW) {
        const unsigned char* mode = sqlite3_column_text(s, 0);
        rc = mode && std::strcmp(reinterpret_cast<const char*>(mode), "delete") == 0
                 ? SQLITE_OK
                 : SQLITE_CANTOPEN;
      }
    }
    sqlite3_finalize(s);
    if (rc != SQLITE_OK && rc != SQLITE_DONE) return rc;
    // A pass in key order reads the data file's pages in no order at all, one for each record:
    // they stay in memory (the 99,999 cards of a large collection take about 9 MiB) instead of
    // being read again from the file, record after record. The key files are read in their
    // order and keep SQLite's default.
    if (schema == "main") {
      rc = exec("PRAGMA main.cache_size=-" + std::to_string(kDataCacheKiB));
      if (rc != SQLITE_OK) return rc;
    }
    return exec("PRAGMA " + schema + ".synchronous=FULL");
  }

  int attach(const std::string& file, const std::string& schema, const char* mode) {
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(db, ("ATTACH DATABASE ?1 AS " + schema).c_str(), -1, &s, nullptr);
    if (rc == SQLITE_OK) {
      const std::string name = uri(file, mode);
      sqlite3_bind_text(s, 1, name.c_str(), -1, SQLITE_TRANSIENT);
      rc = sqlite3_step(s);
      if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    sqlite3_finalize(s);
    return rc;
  }

  int open_connection(const std::string& file, const char* mode) {
    const std::string name = uri(file, mode);
    // The connection may create files, so that rebuild_keys() can attach new key files with
    // mode=rwc; every file opened with mode=rw must exist.
    const int flags =
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
      sqlite3_close_v2(db);
      db = nullptr;
      return rc;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 2000);
    return SQLITE_OK;
  }

  int take_lock(int fd) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      lock_fd = fd;
      return kOk;
    }
    const int e = errno;
    ::close(fd);
    return e == EWOULDBLOCK ? kFileInUse : errno_error(e);
  }

  void finalize_statements() {
    drop_streams();
    for (auto& o : orders) o = OrderStatements{};
    for (auto& k : keys) k = KeyStatements{};
    by_pointer.reset();
    insert_record.reset();
    update_record.reset();
    delete_record.reset();
    insert_note.reset();
    delete_note.reset();
    count_records.reset();
    begin_stmt.reset();
    begin_read_stmt.reset();
    noted_stmt.reset();
    note_stmt.reset();
    commit_stmt.reset();
    rollback_stmt.reset();
  }

  // Closes everything; the error state is not touched.
  void shutdown() {
    end_read();
    finalize_statements();
    if (db) sqlite3_close_v2(db);
    db = nullptr;
    if (lock_fd >= 0) ::close(lock_fd);  // after the connection: its locks are gone by now
    lock_fd = -1;
    open = false;
    std::fill(key_attached.begin(), key_attached.end(), false);
    current = 0;
    order = -1;
    to_start();
  }

  // ---- opening ------------------------------------------------------------------------------

  bool take_directory() {
    char buf[PATH_MAX];
    if (!getcwd(buf, sizeof buf)) return false;
    dir = buf;
    if (dir == "/") dir.clear();
    return true;
  }

  int read_tally(const std::string& schema, const char* column, int64_t* value) {
    bool found = false;
    const int rc =
        query_int("SELECT " + std::string(column) + " FROM " + schema + ".tally", value, &found);
    if (rc != SQLITE_OK) return rc;
    return found ? SQLITE_OK : SQLITE_CORRUPT;
  }

  // Data file and note file: after this the file can be used or its keys rebuilt.
  int open_base() {
    if (!valid_spec) return kInvalidDataFile;
    if (!take_directory()) return kAccessDenied;
    const std::string data = data_path();
    struct stat st;
    if (stat(data.c_str(), &st) != 0) return errno == ENOENT ? kFileNotFound : kAccessDenied;
    if (!S_ISREG(st.st_mode)) return kInvalidDataFile;
    // SQLite would quietly open a file it may not write read-only; the program must write.
    if (access(data.c_str(), R_OK | W_OK) != 0) return errno_error(errno);
    // The rollback journals are created next to the files.
    if (access(dir.empty() ? "/" : dir.c_str(), W_OK | X_OK) != 0) return kAccessDenied;
    const int fd = ::open(data.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return errno_error(errno);
    if (int e = take_lock(fd); e != kOk) return e;

    int rc = open_connection(data, "rw");
    if (rc != SQLITE_OK) return open_error(rc, kInvalidDataFile);
    int64_t pages = -1;
    if (query_int("PRAGMA main.page_count", &pages) == SQLITE_OK && pages == 0 && never_made())
      return kFileNotFound;  // create() makes it afresh
    if (int e = check_file("main", data_stamp, data_objects, kInvalidDataFile); e != kOk) return e;
    rc = read_tally("main", "records", &data_tally);
    if (rc != SQLITE_OK) return open_error(rc, kInvalidDataFile);
    rc = configure_schema("main");
    if (rc != SQLITE_OK) return open_error(rc, kInvalidDataFile);

    if (has_memo) {
      const std::string mem = memo_path();
      if (stat(mem.c_str(), &st) != 0) return errno == ENOENT ? kMemoNotFound : kAccessDenied;
      if (!S_ISREG(st.st_mode)) return kInvalidMemo;
      if (access(mem.c_str(), R_OK | W_OK) != 0) return errno_error(errno);
      rc = attach(mem, "memo", "rw");
      if (rc != SQLITE_OK) return open_error(rc, kInvalidMemo);
      if (int e = check_file("memo", memo_stamp, memo_objects, kInvalidMemo); e != kOk) return e;
      rc = configure_schema("memo");
      if (rc != SQLITE_OK) return open_error(rc, kInvalidMemo);
    }
    return kOk;
  }

  int open_key(size_t k) {
    const std::string file = key_path(k);
    struct stat st;
    if (stat(file.c_str(), &st) != 0) return errno == ENOENT ? kRebuildKeys : kAccessDenied;
    if (!S_ISREG(st.st_mode)) return kRebuildKeys;
    if (access(file.c_str(), R_OK | W_OK) != 0) return errno_error(errno);
    const std::string schema = key_schema(k);
    int rc = attach(file, schema, "rw");
    if (rc != SQLITE_OK) return open_error(rc, kRebuildKeys);
    key_attached[k] = true;
    if (int e = check_file(schema, key_stamps[k], key_objects, kRebuildKeys); e != kOk) return e;
    int64_t entries = 0;
    rc = read_tally(schema, "entries", &entries);
    if (rc != SQLITE_OK) return open_error(rc, kRebuildKeys);
    if (entries != data_tally) return kRebuildKeys;
    rc = configure_schema(schema);
    if (rc != SQLITE_OK) return open_error(rc, kRebuildKeys);
    return kOk;
  }

  int do_open() {
    shutdown();
    if (int e = open_base(); e != kOk) {
      shutdown();
      return e;
    }
    for (size_t k = 0; k < spec.keys.size(); ++k) {
      const int e = open_key(k);
      if (e == kRebuildKeys) return e;  // connection and lock stay for rebuild_keys()
      if (e != kOk) {
        shutdown();
        return e;
      }
    }
    open = true;
    return kOk;
  }

  std::vector<std::string> all_paths() const {
    std::vector<std::string> out{data_path()};
    for (size_t k = 0; k < spec.keys.size(); ++k) out.push_back(key_path(k));
    if (has_memo) out.push_back(memo_path());
    return out;
  }

  // A first start killed before its files were complete leaves a data file and perhaps other
  // files that hold no page at all (once the journals beside them are rolled back): a file that
  // was never made. True when the data file and every other file there is are such files.
  bool never_made() const {
    for (const std::string& p : all_paths()) {
      struct stat st;
      if (lstat(p.c_str(), &st) != 0) {
        if (errno != ENOENT || p == data_path()) return false;
      } else if (!S_ISREG(st.st_mode) || pages_of(p) != 0) {
        return false;
      }
    }
    return true;
  }

  int do_create() {
    shutdown();
    if (!valid_spec) return kInvalidDataFile;
    if (!take_directory()) return kAccessDenied;
    if (access(dir.empty() ? "/" : dir.c_str(), W_OK | X_OK) != 0) return kAccessDenied;
    const std::vector<std::string> paths = all_paths();
    struct stat old;
    if (lstat(paths[0].c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
      // What a killed first start left is made afresh; under the lock, so that the files
      // another copy is creating at this moment stay its own. The data file goes last: killed
      // on the way, this leaves files that the next start still knows as never made.
      const int fd = ::open(paths[0].c_str(), O_RDWR | O_CLOEXEC);
      if (fd < 0) return errno_error(errno);
      if (int e = take_lock(fd); e != kOk) return e;
      const bool leftover = never_made();
      if (leftover)
        for (auto p = paths.rbegin(); p != paths.rend(); ++p) ::unlink(p->c_str());
      shutdown();
      if (!leftover) return kFileExists;
    }
    for (const std::string& p : paths) {
      struct stat st;
      if (lstat(p.c_str(), &st) == 0) return kFileExists;
      if (errno != ENOENT) return errno_error(errno);
    }
    const int fd = ::open(paths[0].c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return errno == EEXIST ? kFileExists : errno_error(errno);
    int e = take_lock(fd);
    if (e == kOk) e = create_files();
    if (e != kOk) {
      shutdown();
      for (const std::string& p : paths) {
        ::unlink(p.c_str());
        ::unlink((p + "-journal").c_str());
      }
      return e;
    }
    open = true;
    return kOk;
  }

  int create_files() {
    int rc = open_connection(data_path(), "rwc");
    if (rc == SQLITE_OK) rc = configure_schema("main");
    if (rc == SQLITE_OK && has_memo) {
      rc = attach(memo_path(), "memo", "rwc");
      if (rc == SQLITE_OK) rc = configure_schema("memo");
    }
    for (size_t k = 0; rc == SQLITE_OK && k < spec.keys.size(); ++k) {
      rc = attach(key_path(k), key_schema(k), "rwc");
      if (rc == SQLITE_OK) {
        key_attached[k] = true;
        rc = configure_schema(key_schema(k));
      }
    }
    if (rc != SQLITE_OK) return write_error(rc);

    rc = exec("BEGIN IMMEDIATE");
    if (rc == SQLITE_OK) rc = create_schema("main", data_objects, data_stamp);
    if (rc == SQLITE_OK) rc = exec("INSERT INTO main.tally(records) VALUES (0)");
    if (rc == SQLITE_OK && has_memo) rc = create_schema("memo", memo_objects, memo_stamp);
    for (size_t k = 0; rc == SQLITE_OK && k < spec.keys.size(); ++k) {
      rc = create_schema(key_schema(k), key_objects, key_stamps[k]);
      if (rc == SQLITE_OK) rc = exec("INSERT INTO " + key_schema(k) + ".tally(entries) VALUES (0)");
    }
    if (rc == SQLITE_OK) rc = exec("COMMIT");
    if (rc != SQLITE_OK) {
      rollback();
      return write_error(rc);
    }
    data_tally = 0;
    return kOk;
  }

  int create_schema(const std::string& schema, const std::vector<SchemaObject>& objects,
                    int32_t file_stamp, bool triggers = true) {
    int rc = exec("PRAGMA " + schema + ".application_id=" + std::to_string(kApplicationId));
    if (rc == SQLITE_OK)
      rc = exec("PRAGMA " + schema + ".user_version=" + std::to_string(file_stamp));
    // Tables first, then the triggers on them.
    for (const char* type : {"table", "trigger"}) {
      for (const SchemaObject& o : objects) {
        if (rc != SQLITE_OK) break;
        if (o.type != type || o.name == "sqlite_sequence") continue;  // SQLite makes that one
        if (o.type == "trigger" && !triggers) continue;
        rc = exec(o.create_in(schema));
      }
    }
    return rc;
  }

  void rollback() {
    if (db && !sqlite3_get_autocommit(db)) exec("ROLLBACK");
  }

  // ---- rebuilding the keys ------------------------------------------------------------------

  int do_rebuild() {
    if (!db) {
      if (int e = open_base(); e != kOk) {
        shutdown();
        return e;
      }
    }
    open = false;
    end_read();
    finalize_statements();
    for (size_t k = 0; k < spec.keys.size(); ++k) {
      if (key_attached[k]) {
        const int rc = exec("DETACH DATABASE " + key_schema(k));
        if (rc != SQLITE_OK) return write_error(rc);
        key_attached[k] = false;
      }
    }
    for (size_t k = 0; k < spec.keys.size(); ++k) {
      const std::string file = key_path(k);
      for (const char* extra : {"", "-journal", "-wal", "-shm"}) {
        if (::unlink((file + extra).c_str()) != 0 && errno != ENOENT) return errno_error(errno);
      }
    }
    int rc = SQLITE_OK;
    for (size_t k = 0; rc == SQLITE_OK && k < spec.keys.size(); ++k) {
      rc = attach(key_path(k), key_schema(k), "rwc");
      if (rc == SQLITE_OK) {
        key_attached[k] = true;
        rc = configure_schema(key_schema(k));
      }
      // A key file is written in one go; keep its pages in memory until the commit.
      if (rc == SQLITE_OK) rc = exec("PRAGMA " + key_schema(k) + ".cache_size=-65536");
    }
    if (rc != SQLITE_OK) return write_error(rc);

    int e = fill_keys();
    for (size_t k = 0; k < spec.keys.size(); ++k)
      exec("PRAGMA " + key_schema(k) + ".cache_size=-2000");
    if (e != kOk) return e;
    open = true;
    return kOk;
  }

  int fill_keys() {
    int rc = exec("BEGIN IMMEDIATE");
    for (size_t k = 0; rc == SQLITE_OK && k < spec.keys.size(); ++k)
      rc = create_schema(key_schema(k), key_objects, key_stamps[k], false);
    if (rc != SQLITE_OK) {
      rollback();
      return write_error(rc);
    }

    // Every record once, in rid order, into one block of memory.
    const size_t size = spec.record_size;
    std::vector<uint8_t> records;
    std::vector<int64_t> rids;
    records.reserve(static_cast<size_t>(std::clamp<int64_t>(data_tally, 0, 1 << 20)) * size);
    {
      const std::string sql =
          "SELECT NULL, r.rid" + field_columns + " FROM main.records AS r ORDER BY r.rid";
      sqlite3_stmt* s = nullptr;
      rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr);
      while (rc == SQLITE_OK) {
        const int step = sqlite3_step(s);
        if (step == SQLITE_DONE) break;
        if (step != SQLITE_ROW) {
          rc = step;
          break;
        }
        rids.push_back(sqlite3_column_int64(s, 1));
        records.resize(records.size() + size, ' ');
        load_row(s, 2, records.data() + records.size() - size, nullptr);  // no note column
      }
      sqlite3_finalize(s);
    }
    if (rc != SQLITE_OK) {
      rollback();
      return read_error(rc);
    }

    const size_t n = rids.size();
    std::vector<uint32_t> order_index(n);
    std::vector<uint8_t> bytes;
    for (size_t k = 0; rc == SQLITE_OK && k < spec.keys.size(); ++k) {
      const size_t w = key_width[k];
      bytes.resize(n * w);
      for (size_t i = 0; i < n; ++i) make_key(records.data() + i * size, k, bytes.data() + i * w);
      for (size_t i = 0; i < n; ++i) order_index[i] = static_cast<uint32_t>(i);
      // Records are in rid order, so equal keys stay in rid order by their index.
      std::sort(order_index.begin(), order_index.end(), [&](uint32_t a, uint32_t b) {
        const int c = std::memcmp(bytes.data() + size_t(a) * w, bytes.data() + size_t(b) * w, w);
        return c != 0 ? c < 0 : a < b;
      });
      // In batches of rows: run once per entry, the statement would cost more than the insert.
      const auto insert_sql = [&](size_t rows) {
        std::string sql = "INSERT INTO " + key_schema(k) + ".entries(key, rid) VALUES ";
        for (size_t j = 0; j < rows; ++j)
          sql += (j ? ", (?" : "(?") + std::to_string(2 * j + 1) + ", ?" +
                 std::to_string(2 * j + 2) + ")";
        return sql;
      };
      for (size_t i = 0; rc == SQLITE_OK && i < n;) {
        const size_t rows = std::min(kBatchRows, n - i);
        sqlite3_stmt* s = nullptr;
        rc = sqlite3_prepare_v2(db, insert_sql(rows).c_str(), -1, &s, nullptr);
        for (; rc == SQLITE_OK && n - i >= rows; i += rows) {
          for (size_t j = 0; j < rows; ++j) {
            const uint32_t r = order_index[i + j];
            sqlite3_bind_blob(s, static_cast<int>(2 * j + 1), bytes.data() + size_t(r) * w,
                              static_cast<int>(w), SQLITE_STATIC);
            sqlite3_bind_int64(s, static_cast<int>(2 * j + 2), rids[r]);
          }
          rc = run(s);
        }
        sqlite3_finalize(s);
      }
      if (rc == SQLITE_OK)
        rc = exec_with("INSERT INTO " + key_schema(k) + ".tally(entries) VALUES (?1)",
                       static_cast<int64_t>(n));
      for (const SchemaObject& o : key_objects) {
        if (rc == SQLITE_OK && o.type == "trigger") rc = exec(o.create_in(key_schema(k)));
      }
    }
    // The data tally is set right too, should it ever have drifted.
    if (rc == SQLITE_OK && data_tally != static_cast<int64_t>(n))
      rc = exec_with("UPDATE main.tally SET records = ?1", static_cast<int64_t>(n));
    if (rc == SQLITE_OK) rc = exec("COMMIT");
    if (rc != SQLITE_OK) {
      rollback();
      return write_error(rc);
    }
    data_tally = static_cast<int64_t>(n);
    return kOk;
  }

  // ---- positions and live statements --------------------------------------------------------

  struct OrderStatements {
    Stmt forward, backward, walk_forward, walk_backward;
    Stmt notes_forward, notes_backward;  // record order only
    Stmt split_forward, split_backward;  // key orders: the records without their notes
  };
  struct KeyStatements {
    Stmt insert, erase, duplicate, find;
  };
  struct Stream {
    sqlite3_stmt* stmt = nullptr;  // live statement, or null
    bool pending = false;          // stepped ahead; `row` is what the next read gets
    bool row = false;
    // In record order the notes are read by a second statement in the same order, merged
    // with the records, which costs less than a look-up per record.
    sqlite3_stmt* notes = nullptr;
    bool notes_started = false;
    bool notes_row = false;
    int64_t notes_rid = 0;
    // In key order a long pass reads the records alone and looks up the note of only the
    // records that have one (see noted_rids).
    bool split = false;
    int64_t rows = 0;  // records read from this statement
  };

  // The FROM clause of the reads in order k, with the notes joined unless told not to.
  std::string order_from(int k, bool join_notes = true) const {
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

  // The statement reading records forward or backward from a bound point in order `k`; split:
  // in a key order, without the notes.
  int stream_statement(int k, bool forward, bool split, sqlite3_stmt** out) {
    OrderStatements& o = orders[k + 1];
    split = split && k >= 0;
    Stmt& slot =
        split ? (forward ? o.split_forward : o.split_backward) : (forward ? o.forward : o.backward);
    return prepared(
        slot,
        [&] {
          if (k < 0)
            return "SELECT NULL, r.rid" + field_columns + order_from(k, false) + " WHERE r.rid " +
                   (forward ? ">" : "<") + " ?2 ORDER BY r.rid" + (forward ? "" : " DESC");
          return "SELECT e.key, r.rid" + (split ? field_columns : record_columns) +
                 order_from(k, !split) + " WHERE (e.key, e.rid) " + (forward ? ">" : "<") +
                 " (?1, ?2) ORDER BY e.key" + (forward ? "" : " DESC") + ", e.rid" +
                 (forward ? "" : " DESC");
        },
        out);
  }

  // The same walk over the order alone (for skip).
  int walk_statement(int k, bool forward, sqlite3_stmt** out) {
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

  // Binds the current point for a walk forward or backward.
  void bind_point(sqlite3_stmt* s, bool forward, bool next_inclusive, bool prev_inclusive) {
    const int64_t rid =
        forward ? pos_rid - (next_inclusive ? 1 : 0) : pos_rid + (prev_inclusive ? 1 : 0);
    if (order >= 0) bind_blob(s, 1, pos_key);
    sqlite3_bind_int64(s, 2, rid);
  }

  int notes_statement(bool forward, sqlite3_stmt** out) {
    OrderStatements& o = orders[0];
    return prepared(
        forward ? o.notes_forward : o.notes_backward,
        [&] {
          return std::string("SELECT rid, note FROM memo.notes WHERE rid ") +
                 (forward ? ">" : "<") + " ?2 ORDER BY rid" + (forward ? "" : " DESC");
        },
        out);
  }

  void drop(Stream& st) {
    if (st.stmt) sqlite3_reset(st.stmt);
    if (st.notes) sqlite3_reset(st.notes);
    st = Stream{};
  }

  // Record order: the note of record `rid` from the notes statement running alongside.
  int merge_note(Stream& st, bool forward, int64_t rid) {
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
  void drop_streams() {
    drop(forward_stream);
    drop(backward_stream);
  }

  void to_start() {
    pos_key.clear();
    pos_rid = 0;
    next_incl = true;
    prev_incl = false;
  }
  void to_end() {
    pos_key.assign(order >= 0 ? key_width[order] + 1 : 0, '\xFF');
    pos_rid = order >= 0 ? 0 : kEndRid;
    next_incl = false;
    prev_incl = false;
  }
  void on_record(const std::string* key, int64_t rid) {
    if (order >= 0) pos_key = *key;
    pos_rid = rid;
    next_incl = prev_incl = false;
  }

  // Steps the stream of a direction ahead if it has not been; `row` tells whether it found one.
  int peek(bool forward, bool* row) {
    Stream& st = forward ? forward_stream : backward_stream;
    if (!st.stmt) {
      if (const int rc = begin_read(); rc != SQLITE_OK) return read_error(rc);
      const bool split = order >= 0 && has_memo && noted == Noted::Known;
      sqlite3_stmt* s = nullptr;
      const int rc = stream_statement(order, forward, split, &s);
      if (rc != SQLITE_OK) return read_error(rc);
      sqlite3_reset(s);
      bind_point(s, forward, next_incl, prev_incl);
      st.stmt = s;
      st.pending = false;
      st.split = split;
      if (order < 0 && has_memo) {
        sqlite3_stmt* n = nullptr;
        const int nrc = notes_statement(forward, &n);
        if (nrc != SQLITE_OK) {
          drop(st);
          return read_error(nrc);
        }
        sqlite3_reset(n);
        bind_point(n, forward, next_incl, prev_incl);
        st.notes = n;
      }
    }
    if (!st.pending) {
      const int rc = sqlite3_step(st.stmt);
      if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        drop(st);
        return order_read_error(order, rc);
      }
      st.pending = true;
      st.row = rc == SQLITE_ROW;
    }
    *row = st.row;
    return kOk;
  }

  int read(bool forward) { return finish_read(read_on(forward)); }

  int read_on(bool forward) {
    if (!open) return kFileNotOpen;
    bool row = false;
    if (int e = peek(forward, &row); e != kOk) return e;
    if (!row) return kNotAvailable;
    Stream& st = forward ? forward_stream : backward_stream;
    if (order >= 0 && sqlite3_column_type(st.stmt, 1) == SQLITE_NULL) {
      drop_streams();
      return key_damaged(static_cast<size_t>(order));
    }
    if (order >= 0) keep_buffers();
    if (st.notes) {
      if (int e = merge_note(st, forward, sqlite3_column_int64(st.stmt, 1)); e != kOk) {
        drop(st);
        return e;
      }
      load_row(st.stmt, 2, record, nullptr);
    } else if (st.split) {
      if (int e = look_up_note(sqlite3_column_int64(st.stmt, 1)); e != kOk) {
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
      if (!entry_is_record(static_cast<size_t>(order), pos_key)) {
        drop_streams();
        restore_buffers();
        return key_damaged(static_cast<size_t>(order));
      }
    }
    pos_rid = sqlite3_column_int64(st.stmt, 1);
    next_incl = prev_incl = false;
    current = static_cast<RecordPointer>(pos_rid);
    st.pending = false;
    drop(forward ? backward_stream : forward_stream);
    // A long pass in key order goes on without the notes joined: the stream ends here and the
    // next read starts the split one at the record just read.
    if (order >= 0 && has_memo && !st.split && ++st.rows >= kLongPass && noted != Noted::Failed) {
      if (noted == Noted::Unknown) load_noted_rids();
      if (noted == Noted::Known) drop(st);
    }
    return kOk;
  }

  // The rids of the records that have a note, read once in a read transaction: while it lasts
  // no other connection can change the note file (its shared lock is held) and this one ends
  // it before every write, so the list stays true until the transaction ends.
  void load_noted_rids() {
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

  void forget_noted_rids() {
    noted = Noted::Unknown;
    noted_rids.clear();
  }

  // The note of record `rid` into the note buffer, in a split pass.
  int look_up_note(int64_t rid) {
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

  bool at_edge(bool forward) {
    if (!open) {
      report(kFileNotOpen);
      return true;
    }
    bool row = false;
    const int e = finish_read(peek(forward, &row));
    report(e);
    return e != kOk || !row;
  }

  int skip(int64_t n) { return finish_read(skip_on(n)); }

  int skip_on(int64_t n) {
    if (!open) return kFileNotOpen;
    if (n == 0) return kOk;
    const bool forward = n > 0;
    bool ni = next_incl, pi = prev_incl;
    if (!ni && !pi) ni = pi = true;  // on a record: the record itself is the first one passed
    sqlite3_stmt* s = nullptr;
    int rc = walk_statement(order, forward, &s);
    if (rc != SQLITE_OK) return read_error(rc);
    drop_streams();
    if ((rc = begin_read()) != SQLITE_OK) return read_error(rc);
    bind_point(s, forward, ni, pi);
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

  int position(int k, bool end) {
    if (!open) return kFileNotOpen;
    if (k < -1 || k >= static_cast<int>(spec.keys.size())) return kRecordNotFound;
    drop_streams();
    order = k;
    if (end)
      to_end();
    else
      to_start();
    return kOk;
  }

  int position_at(int k, RecordPointer pointer, bool with_pointer) {
    if (!open) return kFileNotOpen;
    if (k < 0 || k >= static_cast<int>(spec.keys.size())) return kRecordNotFound;
    drop_streams();
    order = k;
    make_key(record, static_cast<size_t>(k), pos_key);
    pos_rid = with_pointer ? pointer : 0;
    next_incl = true;
    prev_incl = with_pointer;
    return kOk;
  }

  // ---- reads by key and pointer -------------------------------------------------------------

  int select_by_pointer(RecordPointer p, uint8_t* rec, uint8_t* note, bool* found) {
    sqlite3_stmt* s = nullptr;
    int rc = prepared(
        by_pointer,
        [&] {
          return "SELECT NULL, r.rid" + record_columns + order_from(-1) + " WHERE r.rid = ?1";
        },
        &s);
    if (rc != SQLITE_OK) return read_error(rc);
    sqlite3_bind_int64(s, 1, p);
    rc = sqlite3_step(s);
    *found = rc == SQLITE_ROW;
    if (*found) load_row(s, 2, rec, note);
    sqlite3_reset(s);
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? kOk : read_error(rc);
  }

  int read_pointer(RecordPointer p) { return finish_read(read_pointer_on(p)); }

  int read_pointer_on(RecordPointer p) {
    if (!open) return kFileNotOpen;
    if (p == 0) {
      current = 0;
      return kOk;
    }
    drop_streams();
    if (const int rc = begin_read(); rc != SQLITE_OK) return read_error(rc);
    bool found = false;
    if (int e = select_by_pointer(p, record, memo, &found); e != kOk) return e;
    if (!found) return kRecordNotFound;
    if (order >= 0) make_key(record, static_cast<size_t>(order), scratch_key);
    on_record(&scratch_key, p);
    current = p;
    return kOk;
  }

  int read_key(int k) { return finish_read(read_key_on(k)); }

  int read_key_on(int k) {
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
      current = static_cast<RecordPointer>(rid);
      return kOk;
    }
    sqlite3_reset(s);
    return rc == SQLITE_DONE ? kRecordNotFound : order_read_error(k, rc);
  }

  // ---- damaged key files -------------------------------------------------------------------

  // True when the record just read into the buffer has the key of the entry it was read by: a
  // key file whose bytes were damaged can hold an entry with a wrong key (or with the pointer
  // of a record that is not there, which the reads check before).
  bool entry_is_record(size_t k, const std::string& entry_key) {
    make_key(record, k, check_key);
    return check_key == entry_key;
  }

  // A read that fails leaves the buffers as they were: reads in key order keep them until the
  // record read is known to be the one its entry names.
  void keep_buffers() {
    kept_record.assign(record, record + spec.record_size);
    if (has_memo) kept_note.assign(memo, memo + spec.memo_size);
  }
  void restore_buffers() {
    std::copy(kept_record.begin(), kept_record.end(), record);
    if (has_memo) std::copy(kept_note.begin(), kept_note.end(), memo);
  }

  // A key file found damaged while reading: the read reports 46, and the key file's tally is
  // spoilt so that the next open reports 46 too and the start rebuilds the file. Where even
  // that write fails, the key file is removed, which the next open reports the same way.
  int key_damaged(size_t k) {
    end_read();
    if (exec("UPDATE " + key_schema(k) + ".tally SET entries = -1") != SQLITE_OK) {
      rollback();
      ::unlink(key_path(k).c_str());
    }
    return kRebuildKeys;
  }

  // A read in key order k that SQLite could not do: when the key file itself is damaged the
  // read reports 46 as above; damage in the data or note file is reported as such.
  int order_read_error(int k, int rc) {
    const int e = read_error(rc);
    if (e != kInvalidDataFile || k < 0) return e;
    end_read();
    if (schema_is_sound(key_schema(static_cast<size_t>(k)))) {
      if (has_memo && !schema_is_sound("memo")) return kInvalidMemo;
      return e;
    }
    return key_damaged(static_cast<size_t>(k));
  }

  // SQLite's own check of a file's pages.
  bool schema_is_sound(const std::string& schema) {
    sqlite3_stmt* s = nullptr;
    bool sound = false;
    if (sqlite3_prepare_v2(db, ("PRAGMA " + schema + ".quick_check(1)").c_str(), -1, &s,
                           nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW) {
      const unsigned char* answer = sqlite3_column_text(s, 0);
      sound = answer && std::strcmp(reinterpret_cast<const char*>(answer), "ok") == 0;
    }
    sqlite3_finalize(s);
    return sound;
  }

  // ---- the read transaction ----------------------------------------------------------------

  // Begins the read transaction that the reads share, unless it is open already.
  int begin_read() {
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
  void end_read() {
    drop_streams();
    forget_noted_rids();
    if (!reading) return;
    reading = false;
    if (!db || sqlite3_get_autocommit(db)) return;  // SQLite ended it already
    if (commit() != SQLITE_OK && !sqlite3_get_autocommit(db)) exec("ROLLBACK");
  }

  // The result of a read: a statement that failed ends the read transaction, so that the next
  // read starts afresh (a missing record, a read past the end and a file not open do not).
  int finish_read(int e) {
    if (e != kOk && e != kNotAvailable && e != kRecordNotFound && e != kFileNotOpen) end_read();
    return e;
  }

  // ---- writes -------------------------------------------------------------------------------

  int begin() {
    sqlite3_stmt* s = nullptr;
    int rc = prepared(
        begin_stmt, [] { return std::string("BEGIN IMMEDIATE"); }, &s);
    if (rc == SQLITE_OK) rc = run(s);
    return rc;
  }

  int commit() {
    sqlite3_stmt* s = nullptr;
    int rc = prepared(
        commit_stmt, [] { return std::string("COMMIT"); }, &s);
    if (rc == SQLITE_OK) rc = run(s);
    return rc;
  }

  // Ends a failed write: everything of the transaction is undone.
  int abandon(int rc, int number) {
    if (db && !sqlite3_get_autocommit(db)) {
      sqlite3_stmt* s = nullptr;
      if (prepared(
              rollback_stmt, [] { return std::string("ROLLBACK"); }, &s) == SQLITE_OK)
        run(s);
      if (!sqlite3_get_autocommit(db)) exec("ROLLBACK");
    }
    return number != kOk ? number : write_error(rc);
  }

  // Is there an entry of no-duplicates key k with these bytes for another record?
  int duplicate(size_t k, const std::string& key, int64_t rid, bool* found) {
    sqlite3_stmt* s = nullptr;
    int rc = prepared(
        keys[k].duplicate,
        [&] {
          return "SELECT rid FROM " + key_schema(k) +
                 ".entries WHERE key = ?1 AND rid <> ?2 LIMIT 1";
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

  int check_duplicates(int64_t rid, bool* found) {
    *found = false;
    for (size_t k = 0; k < spec.keys.size() && !*found; ++k) {
      if (spec.keys[k].duplicates) continue;
      if (int rc = duplicate(k, new_keys[k], rid, found); rc != SQLITE_OK) return rc;
    }
    return SQLITE_OK;
  }

  int entry(size_t k, bool insert, const std::string& key, int64_t rid) {
    sqlite3_stmt* s = nullptr;
    int rc =
        insert
            ? prepared(
                  keys[k].insert,
                  [&] {
                    return "INSERT INTO " + key_schema(k) + ".entries(key, rid) VALUES (?1, ?2)";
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

  int write_note(int64_t rid, bool erase_old) {
    sqlite3_stmt* s = nullptr;
    int rc = SQLITE_OK;
    if (erase_old) {
      rc = prepared(
          delete_note, [] { return std::string("DELETE FROM memo.notes WHERE rid = ?1"); }, &s);
      if (rc != SQLITE_OK) return rc;
      sqlite3_bind_int64(s, 1, rid);
      if ((rc = run(s)) != SQLITE_OK) return rc;
    }
    if (note_blank(memo)) return SQLITE_OK;  // a blank note has no row
    rc = prepared(
        insert_note,
        [] { return std::string("INSERT INTO memo.notes(rid, note) VALUES (?1, ?2)"); }, &s);
    if (rc != SQLITE_OK) return rc;
    sqlite3_bind_int64(s, 1, rid);
    if ((rc = bind_text(s, 2, memo, spec.memo_size)) != SQLITE_OK) return rc;
    return run(s);
  }

  void compute_new_keys() {
    for (size_t k = 0; k < spec.keys.size(); ++k) make_key(record, k, new_keys[k]);
  }

  void after_write(int64_t rid) {
    current = static_cast<RecordPointer>(rid);
    on_record(order >= 0 ? &new_keys[order] : nullptr, rid);
  }

  int add() {
    if (!open) return kFileNotOpen;
    end_read();
    compute_new_keys();
    int rc = begin();
    if (rc != SQLITE_OK) return abandon(rc, kOk);
    bool dup = false;
    if ((rc = check_duplicates(0, &dup)) != SQLITE_OK) return abandon(rc, kOk);
    if (dup) return abandon(SQLITE_OK, kDuplicateKey);

    sqlite3_stmt* s = nullptr;
    rc = prepared(
        insert_record,
        [&] {
          std::string cols, values;
          for (size_t i = 0; i < spec.fields.size(); ++i) {
            cols += (i ? ", " : "") + quoted(spec.fields[i].name);
            values += (i ? ", ?" : "?") + std::to_string(i + 1);
          }
          return "INSERT INTO main.records(" + cols + ") VALUES (" + values + ")";
        },
        &s);
    if (rc != SQLITE_OK) return abandon(rc, kOk);
    if ((rc = bind_fields(s, record)) != SQLITE_OK) return abandon(rc, kOk);
    if ((rc = run(s)) != SQLITE_OK) return abandon(rc, kOk);
    const int64_t rid = sqlite3_last_insert_rowid(db);
    if (rid <= 0 || rid > static_cast<int64_t>(std::numeric_limits<RecordPointer>::max()))
      return abandon(SQLITE_FULL, kOk);
    for (size_t k = 0; k < spec.keys.size(); ++k)
      if ((rc = entry(k, true, new_keys[k], rid)) != SQLITE_OK) return abandon(rc, kOk);
    if (has_memo && (rc = write_note(rid, false)) != SQLITE_OK) return abandon(rc, kOk);
    if ((rc = commit()) != SQLITE_OK) return abandon(rc, kOk);
    ++data_tally;
    after_write(rid);
    return kOk;
  }

  // Begins a change or delete of the current record: the write transaction is begun and the
  // record's stored form read into old_record/old_note and its keys into old_keys. kOk, or the
  // error with the transaction abandoned.
  int begin_on_current() {
    if (!open) return kFileNotOpen;
    if (current == 0) return kNotAvailable;
    end_read();
    if (const int rc = begin(); rc != SQLITE_OK) return abandon(rc, kOk);
    bool found = false;
    if (int e = select_by_pointer(current, old_record.data(), old_note.data(), &found); e != kOk)
      return abandon(SQLITE_OK, e);
    if (!found) return abandon(SQLITE_OK, kRecordNotFound);
    for (size_t k = 0; k < spec.keys.size(); ++k) make_key(old_record.data(), k, old_keys[k]);
    return kOk;
  }

  int change() {
    if (int e = begin_on_current(); e != kOk) return e;
    const int64_t rid = current;
    int rc = SQLITE_OK;
    compute_new_keys();
    bool dup = false;
    if ((rc = check_duplicates(rid, &dup)) != SQLITE_OK) return abandon(rc, kOk);
    if (dup) return abandon(SQLITE_OK, kDuplicateKey);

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
    if (rc != SQLITE_OK) return abandon(rc, kOk);
    if ((rc = bind_fields(s, record)) != SQLITE_OK) return abandon(rc, kOk);
    sqlite3_bind_int64(s, static_cast<int>(spec.fields.size() + 1), rid);
    if ((rc = run(s)) != SQLITE_OK) return abandon(rc, kOk);
    // Only the keys and the note that differ are written, so unchanged files stay untouched.
    for (size_t k = 0; k < spec.keys.size(); ++k) {
      if (new_keys[k] == old_keys[k]) continue;
      if ((rc = entry(k, false, old_keys[k], rid)) != SQLITE_OK) return abandon(rc, kOk);
      if ((rc = entry(k, true, new_keys[k], rid)) != SQLITE_OK) return abandon(rc, kOk);
    }
    if (has_memo && std::memcmp(old_note.data(), memo, spec.memo_size) != 0 &&
        (rc = write_note(rid, true)) != SQLITE_OK)
      return abandon(rc, kOk);
    if ((rc = commit()) != SQLITE_OK) return abandon(rc, kOk);
    after_write(rid);
    return kOk;
  }

  int remove() {
    if (int e = begin_on_current(); e != kOk) return e;
    const int64_t rid = current;
    int rc = SQLITE_OK;
    for (size_t k = 0; k < spec.keys.size(); ++k)
      if ((rc = entry(k, false, old_keys[k], rid)) != SQLITE_OK) return abandon(rc, kOk);
    sqlite3_stmt* s = nullptr;
    rc = prepared(
        delete_record, [] { return std::string("DELETE FROM main.records WHERE rid = ?1"); }, &s);
    if (rc != SQLITE_OK) return abandon(rc, kOk);
    sqlite3_bind_int64(s, 1, rid);
    if ((rc = run(s)) != SQLITE_OK) return abandon(rc, kOk);
    if (has_memo) {
      rc = prepared(
          delete_note, [] { return std::string("DELETE FROM memo.notes WHERE rid = ?1"); }, &s);
      if (rc != SQLITE_OK) return abandon(rc, kOk);
      sqlite3_bind_int64(s, 1, rid);
      if ((rc = run(s)) != SQLITE_OK) return abandon(rc, kOk);
    }
    if ((rc = commit()) != SQLITE_OK) return abandon(rc, kOk);
    --data_tally;
    current = 0;  // the position stays where the record was
    return kOk;
  }

  void clear(Clear how) {
    for (const FieldSpec& f : spec.fields) {
      uint8_t* p = record + f.offset;
      if (f.kind == FieldKind::Text) {
        std::memset(p, how == Clear::Lowest ? 0x00 : how == Clear::Highest ? 0xFF : ' ', f.width);
      } else {
        const int64_t limit = declared_limit(f);
        packed_encode(how == Clear::Lowest    ? -limit
                      : how == Clear::Highest ? limit
                                              : 0,
                      p, f.width);
      }
    }
    if (how == Clear::Blank && has_memo) std::memset(memo, ' ', spec.memo_size);
  }

  int64_t count() {
    int rc = begin_read();
    sqlite3_stmt* s = nullptr;
    if (rc == SQLITE_OK)
      rc = prepared(
          count_records, [] { return std::string("SELECT count(*) FROM main.records"); }, &s);
    if (rc != SQLITE_OK) {
      report(finish_read(read_error(rc)));
      return 0;
    }
    rc = sqlite3_step(s);
    const int64_t n = rc == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0;
    sqlite3_reset(s);
    report(rc == SQLITE_ROW ? kOk : finish_read(read_error(rc)));
    return n;
  }

  // ---- state --------------------------------------------------------------------------------

  const FileSpec& spec;
  uint8_t* record;
  uint8_t* memo;
  std::vector<uint8_t> own_memo;
  std::string data_name;
  bool has_memo = false;
  bool valid_spec = false;
  std::vector<size_t> key_width;

  std::vector<SchemaObject> data_objects, key_objects, memo_objects;
  int32_t data_stamp = 0, memo_stamp = 0;
  std::vector<int32_t> key_stamps;
  std::vector<double> field_scale;  // per field: 10^places
  // Per field, what load_row needs of it, in one place.
  struct Loader {
    enum Kind : uint8_t { Text, Whole, Scaled };
    uint16_t offset = 0;
    uint16_t width = 0;
    Kind kind = Text;
    int64_t cap = 0;   // numbers: the largest magnitude the field's bytes hold
    double scale = 1;  // Scaled: 10^places
  };
  std::vector<Loader> loaders;
  std::string field_columns;   // ", r.\"A\", r.\"B\""
  std::string record_columns;  // the same and ", n.note"

  std::string dir;
  sqlite3* db = nullptr;
  int lock_fd = -1;
  bool open = false;
  std::vector<bool> key_attached;
  int64_t data_tally = 0;

  std::vector<OrderStatements> orders;  // [0] record order, [k + 1] key k
  std::vector<KeyStatements> keys;
  Stmt by_pointer, insert_record, update_record, delete_record, insert_note, delete_note,
      count_records, begin_stmt, begin_read_stmt, noted_stmt, note_stmt, commit_stmt, rollback_stmt;
  // The rids that have a note, for split passes; Known only within one read transaction.
  enum class Noted : uint8_t { Unknown, Known, Failed };
  Noted noted = Noted::Unknown;
  std::vector<int64_t> noted_rids;
  bool reading = false;  // the read transaction of the reads is open

  int order = -1;  // key index, -1 record order
  std::string pos_key;
  int64_t pos_rid = 0;
  bool next_incl = true;
  bool prev_incl = false;
  Stream forward_stream, backward_stream;

  RecordPointer current = 0;
  std::string scratch_key;
  std::string check_key;  // the key of the record just read, for entry_is_record
  std::vector<uint8_t> kept_record, kept_note;  // the buffers before a read, for restore_buffers
  std::vector<std::string> new_keys, old_keys;
  std::vector<uint8_t> old_record, old_note;
};

// ---- the public operations: each sets the error state and lets no exception out -------------

namespace {
template <class F>
void guarded(F&& f) {
  try {
    report(f());
  } catch (...) {
    report(kWriteError);
  }
}
}  // namespace

IndexedFile::IndexedFile(const FileSpec& spec, void* record, void* memo)
    : impl_(std::make_unique<Impl>(spec, record, memo)) {}

IndexedFile::~IndexedFile() = default;

const std::string& IndexedFile::name() const {
  return impl_->data_name;
}
const FileSpec& IndexedFile::spec() const {
  return impl_->spec;
}

void IndexedFile::open() {
  guarded([&] { return impl_->do_open(); });
}
void IndexedFile::create() {
  guarded([&] { return impl_->do_create(); });
}
void IndexedFile::rebuild_keys() {
  guarded([&] { return impl_->do_rebuild(); });
}
void IndexedFile::close() {
  guarded([&] {
    impl_->shutdown();
    return int{kOk};
  });
}
bool IndexedFile::is_open() const {
  return impl_->open;
}

void IndexedFile::set_start(int key) {
  guarded([&] { return impl_->position(key, false); });
}
void IndexedFile::set_end(int key) {
  guarded([&] { return impl_->position(key, true); });
}
void IndexedFile::set_at_value(int key) {
  guarded([&] { return impl_->position_at(key, 0, false); });
}
void IndexedFile::set_at_value(int key, RecordPointer pointer) {
  guarded([&] { return impl_->position_at(key, pointer, true); });
}
void IndexedFile::set_record_order() {
  guarded([&] { return impl_->position(-1, false); });
}

void IndexedFile::read_next() {
  guarded([&] { return impl_->read(true); });
}
void IndexedFile::read_previous() {
  guarded([&] { return impl_->read(false); });
}
bool IndexedFile::eof() {
  try {
    return impl_->at_edge(true);
  } catch (...) {
    report(kWriteError);
    return true;
  }
}
bool IndexedFile::bof() {
  try {
    return impl_->at_edge(false);
  } catch (...) {
    report(kWriteError);
    return true;
  }
}
void IndexedFile::skip(int n) {
  guarded([&] { return impl_->skip(n); });
}

void IndexedFile::read_by_key(int key) {
  guarded([&] { return impl_->read_key(key); });
}
void IndexedFile::read_by_pointer(RecordPointer pointer) {
  guarded([&] { return impl_->read_pointer(pointer); });
}
RecordPointer IndexedFile::pointer() const {
  return impl_->current;
}

void IndexedFile::add() {
  guarded([&] { return impl_->add(); });
}
void IndexedFile::change() {
  guarded([&] { return impl_->change(); });
}
void IndexedFile::remove() {
  guarded([&] { return impl_->remove(); });
}

void IndexedFile::clear(Clear how) {
  guarded([&] {
    impl_->clear(how);
    return int{kOk};
  });
}

int64_t IndexedFile::record_count() {
  try {
    if (!impl_->open) {
      report(kFileNotOpen);
      return 0;
    }
    return impl_->count();
  } catch (...) {
    report(kWriteError);
    return 0;
  }
}

void* IndexedFile::record_buffer() const {
  return impl_->record;
}

}  // namespace platform
