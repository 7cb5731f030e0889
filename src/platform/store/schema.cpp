// The description of a logical file: the check of its FileSpec, the names of its files, the
// schema each file must hold and the stamp (application_id, user_version) that tells it apart.
//
// Each file carries application_id kApplicationId and a user_version made of the schema
// version, its role (0 data, 1..n key number, 255 note) and a hash of the part of the FileSpec
// it depends on, so a file of another program, of another key or of another layout is foreign.
// The data file and every key file keep their number of rows in a one-row table "tally" that
// triggers of the file itself maintain (also for changes made with the sqlite3 tool); open
// compares the key tallies with the data tally instead of counting the rows, which would read
// every page of every file.
//
// Change stamps tell exactly whether a key file agrees with the data file, also after edits with
// the sqlite3 tool and after a file was restored from a copy. The data file and every key file
// keep a one-row table "stamp" that triggers of the file set to a new random 64-bit value on
// every insert, update and delete of its rows (whoever makes them). The data file's table
// "agreed" holds, for the data file itself (file 0) and for each key file (file k), the stamp
// with which it last agreed; every write of the program brings the rows of the files it wrote up
// to date in the same transaction. At open a key file agrees when the data file's stamp is the one
// agreed for file 0 and its own stamp is the one agreed for it: a change made behind the
// program's back, or a file older or newer than the others, shows as a stamp that differs, and
// the keys are rebuilt. The check reads three rows per key file, whatever the size.
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/store/codec.h"
#include "platform/store/impl.h"

namespace platform::store {

constexpr int32_t kApplicationId = 0x48444558;  // "HDEX"
constexpr int kFirstVersion = 1;
// The key files are as version 2 made them, the note file as version 1 did: a later step of the
// data file leaves them alone, so that it needs no key rebuild.
constexpr int kKeyVersion = 2;
constexpr int kMemoVersion = 1;
constexpr int kDataRole = 0;
constexpr int kMemoRole = 255;
constexpr int kMaxKeys = 9;  // with the note file: SQLite attaches at most 10 databases

namespace {

// The store's own objects of the change stamps (version 2), and the statement that gives the
// stamp its row.
std::vector<SchemaObject> change_stamps_of_data(const FileLayout&);
const char* const kStampFill = "INSERT INTO main.stamp(changed) VALUES (random())";

// One step of the data file's schema: from the version before it to `version`. It makes the
// store's own `objects` (when given) and every object of the file's description declared for
// its version, then runs `fill` and the declared objects' fills; every step of an upgrade is
// made in one transaction. A step that changes the key files' schema must leave the stamp agreed
// for the data file unset, so that the keys are rebuilt; the others keep them.
struct SchemaStep {
  int version;
  std::vector<SchemaObject> (*objects)(const FileLayout&);
  const char* fill;
  // Statements made from the layout, run after `fill`.
  std::vector<std::string> (*layout_fills)(const FileLayout&) = nullptr;
};
std::vector<SchemaObject> history_of_data(const FileLayout&);
std::vector<std::string> first_history_of_data(const FileLayout&);
// Version 2: the change stamps of the data file (its key files are version 2's as well, so that
// the keys of a file of version 1 are rebuilt). Version 3: the tables the file's description
// declares for it (CARDFILE's batches of imported cards). Version 4: the history of a file that
// keeps one (history.cpp), the present values its first rows and the day's row made from them.
constexpr SchemaStep kSteps[] = {
    {2, change_stamps_of_data, kStampFill},
    {3, nullptr, nullptr},
    {4, history_of_data, nullptr, first_history_of_data},
};
constexpr int kHistoryVersion = 4;
constexpr int kSchemaVersion = kSteps[std::size(kSteps) - 1].version;

}  // namespace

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

uint32_t fnv1a(std::string_view text) {
  uint32_t h = 2166136261u;
  for (unsigned char c : text) {
    h ^= c;
    h *= 16777619u;
  }
  return h;
}

int32_t stamp(int role, const std::string& description, int version) {
  const uint32_t h = fnv1a(description);
  const uint32_t folded = (h ^ (h >> 16)) & 0xFFFF;
  return static_cast<int32_t>((static_cast<uint32_t>(version) << 24) |
                              (static_cast<uint32_t>(role) << 16) | folded);
}

std::string describe(const FieldSpec& f) {
  return std::to_string(f.offset) + ":" + std::to_string(f.width) + ":" +
         (f.kind == FieldKind::Text ? "T" : "D") + std::to_string(f.digits) + "." +
         std::to_string(f.places);
}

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

// The change stamp of a file whose rows are in `table`, and the triggers that renew it.
std::vector<SchemaObject> change_stamp_objects(const char* table) {
  const std::string t = table;
  const std::string renew = " ON " + t + " BEGIN UPDATE stamp SET changed = random(); END";
  return {
      {"table", "stamp", "stamp(changed INTEGER NOT NULL)"},
      {"trigger", t + "_stamp_added", t + "_stamp_added AFTER INSERT" + renew},
      {"trigger", t + "_stamp_changed", t + "_stamp_changed AFTER UPDATE" + renew},
      {"trigger", t + "_stamp_removed", t + "_stamp_removed AFTER DELETE" + renew},
  };
}

void sort_by_name(std::vector<SchemaObject>& objects) {
  std::sort(objects.begin(), objects.end(),
            [](const SchemaObject& a, const SchemaObject& b) { return a.name < b.name; });
}

namespace {

std::vector<SchemaObject> change_stamps_of_data(const FileLayout&) {
  std::vector<SchemaObject> objects = change_stamp_objects("records");
  objects.push_back(
      {"table", "agreed", "agreed(file INTEGER PRIMARY KEY, stamp INTEGER NOT NULL)"});
  return objects;
}

// What step `step` makes in the data file of `layout`: the store's objects and the declared ones.
std::vector<SchemaObject> step_objects(const SchemaStep& step, const FileLayout& layout) {
  std::vector<SchemaObject> objects;
  if (step.objects) objects = step.objects(layout);
  for (const TableSpec& t : layout.spec.tables)
    if (t.version == step.version) objects.push_back({t.type, t.name, t.body});
  return objects;
}

std::vector<SchemaObject> history_of_data(const FileLayout& layout) {
  if (!layout.has_history) return {};
  return history_objects(layout.history_columns);
}

std::vector<std::string> first_history_of_data(const FileLayout& layout) {
  if (!layout.has_history) return {};
  return first_history_sql("main", layout.history_columns, "1", 0);
}

std::vector<std::string> step_fills(const SchemaStep& step, const FileLayout& layout) {
  std::vector<std::string> fills;
  if (step.fill) fills.emplace_back(step.fill);
  if (step.layout_fills)
    for (std::string& f : step.layout_fills(layout)) fills.push_back(std::move(f));
  for (const TableSpec& t : layout.spec.tables)
    if (t.version == step.version && t.fill) fills.emplace_back(t.fill);
  return fills;
}

}  // namespace

}  // namespace platform::store

namespace platform {

using namespace store;

IndexedFile::Impl::Impl(const FileSpec& s, void* rec, void* note)
    : store::FileLayout(s), record(static_cast<uint8_t*>(rec)), memo(static_cast<uint8_t*>(note)) {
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
  agree_stmts.resize(spec.keys.size() + 1);
  key_attached.assign(spec.keys.size(), false);
  new_keys.resize(spec.keys.size());
  old_keys.resize(spec.keys.size());
  old_record.assign(spec.record_size, ' ');
  old_note.assign(spec.memo_size, ' ');
  build_schemas();
}

IndexedFile::Impl::~Impl() {
  shutdown();
}

bool IndexedFile::Impl::check_spec() const {
  if (!spec.name || !*spec.name || spec.record_size == 0 || !record) return false;
  if (spec.keys.size() > static_cast<size_t>(kMaxKeys - (spec.memo_size > 0 ? 1 : 0))) return false;
  for (const FieldSpec& f : spec.fields) {
    if (!f.name || !*f.name || f.width == 0) return false;
    if (size_t(f.offset) + f.width > spec.record_size) return false;
    if (f.kind == FieldKind::Decimal &&
        (f.width > 9 || f.digits + f.places > 2 * f.width - 1 || f.digits + f.places == 0))
      return false;
  }
  const HistorySpec& h = spec.history;
  if (h.value >= 0 || h.label >= 0 || h.cost >= 0) {
    // The fields are numbers of the file, and the history field is in no key (a change of many
    // values writes no key file).
    for (int fi : {h.value, h.label, h.cost})
      if (fi < 0 || size_t(fi) >= spec.fields.size() || spec.fields[fi].kind != FieldKind::Decimal)
        return false;
    if (spec.fields[h.label].places != 0 ||
        spec.fields[h.cost].places != spec.fields[h.value].places)
      return false;
    for (const KeySpec& k : spec.keys)
      for (int fi : k.fields)
        if (fi == h.value) return false;
  }
  for (const KeySpec& k : spec.keys) {
    if (k.fields.empty()) return false;
    for (int fi : k.fields)
      if (fi < 0 || size_t(fi) >= spec.fields.size()) return false;
  }
  return true;
}

std::string IndexedFile::Impl::key_schema(size_t k) const {
  std::string name = "k";
  name += std::to_string(k + 1);
  return name;
}

std::string IndexedFile::Impl::key_suffix(size_t k) const {
  char buf[24];
  std::snprintf(buf, sizeof buf, ".K%02zu", k + 1);
  return buf;
}

std::string IndexedFile::Impl::path(const std::string& suffix) const {
  return dir + "/" + spec.name + suffix;
}

std::string IndexedFile::Impl::data_path() const {
  return path(".DAT");
}

std::string IndexedFile::Impl::memo_path() const {
  return path(".MEM");
}

std::string IndexedFile::Impl::key_path(size_t k) const {
  return path(key_suffix(k));
}

void IndexedFile::Impl::build_schemas() {
  std::string cols = "records(rid INTEGER PRIMARY KEY AUTOINCREMENT";
  std::string data_desc = std::string(spec.name) + "|" + std::to_string(spec.record_size);
  for (const FieldSpec& f : spec.fields) {
    cols += ", ";
    cols += quoted(f.name);
    cols += f.kind == FieldKind::Text ? " TEXT" : f.places == 0 ? " INTEGER" : " REAL";
    data_desc += '|';
    data_desc += f.name;
    data_desc += '=';
    data_desc += describe(f);
  }
  cols += ")";
  const HistorySpec& h = spec.history;
  has_history = h.value >= 0;
  if (has_history) {
    history_columns.value = quoted(spec.fields[h.value].name);
    history_columns.cost = quoted(spec.fields[h.cost].name);
    history_columns.label = quoted(spec.fields[h.label].name);
    history_columns.scale = power_of_ten(spec.fields[h.value].places);
  }
  // Version 1: the records and their tally; each step adds its objects to the version before.
  std::vector<SchemaObject> objects = {{"table", "records", cols},
                                       {"table", "sqlite_sequence", "sqlite_sequence(name,seq)"}};
  for (auto& o : tally_objects("records", "records")) objects.push_back(o);
  data_objects_at.clear();
  data_stamp_at.clear();
  auto keep = [&](int version) {
    std::vector<SchemaObject> sorted = objects;
    sort_by_name(sorted);
    data_objects_at.push_back(std::move(sorted));
    data_stamp_at.push_back(stamp(kDataRole, data_desc, version));
  };
  keep(kFirstVersion);
  for (const SchemaStep& step : kSteps) {
    for (auto& o : step_objects(step, *this)) objects.push_back(std::move(o));
    keep(step.version);
  }
  data_objects = data_objects_at.back();
  data_stamp = data_stamp_at.back();
  data_version = kSchemaVersion;

  key_objects = {
      {"table", "entries", "entries(key BLOB, rid INTEGER, PRIMARY KEY(key, rid)) WITHOUT ROWID"}};
  for (auto& o : tally_objects("entries", "entries")) key_objects.push_back(o);
  for (auto& o : change_stamp_objects("entries")) key_objects.push_back(o);
  sort_by_name(key_objects);
  for (size_t k = 0; k < spec.keys.size(); ++k) {
    const KeySpec& key = spec.keys[k];
    std::string desc(spec.name);
    desc += '|';
    desc += std::to_string(k + 1);
    desc += '|';
    desc += key.name ? key.name : "";
    desc += '|';
    desc += key.duplicates ? 'D' : 'U';
    for (int fi : key.fields) {
      desc += '|';
      desc += describe(spec.fields[fi]);
    }
    key_stamps.push_back(stamp(static_cast<int>(k + 1), desc, kKeyVersion));
  }

  memo_objects = {{"table", "notes", "notes(rid INTEGER PRIMARY KEY, note TEXT)"}};
  memo_stamp =
      stamp(kMemoRole, std::string(spec.name) + "|" + std::to_string(spec.memo_size), kMemoVersion);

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

// Stamp and schema of an attached file; `damaged` is the number told when they are wrong.
Error IndexedFile::Impl::check_file(const std::string& schema, int32_t expected_stamp,
                                    const std::vector<SchemaObject>& expected, Error damaged) {
  int64_t v = 0;
  int rc = query_int("PRAGMA " + schema + ".application_id", &v);
  if (rc != SQLITE_OK) return open_error(rc, damaged);
  if (v != kApplicationId) return damaged;
  rc = query_int("PRAGMA " + schema + ".user_version", &v);
  if (rc != SQLITE_OK) return open_error(rc, damaged);
  if (v != expected_stamp) return damaged;

  Stmt held;
  rc = prepare("SELECT type, name, sql FROM " + schema + ".sqlite_schema ORDER BY name", &held);
  sqlite3_stmt* s = held.get();
  Error result = kOk;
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
  if (rc != SQLITE_OK) return open_error(rc, damaged);
  if (result == kOk && i != expected.size()) result = damaged;
  return result;
}

// One row of each table of an attached file. The stamp and the schema are read from the file's
// first page; a table's own root page is read only when the table is, and a damaged one would
// otherwise first show in the middle of the work (a note file whose notes could not be read
// looks like one without notes). A few pages at any size.
Error IndexedFile::Impl::read_each_table(const std::string& schema,
                                         const std::vector<SchemaObject>& objects, Error damaged) {
  for (const SchemaObject& o : objects) {
    if (o.type != "table") continue;
    int64_t one = 0;
    const int rc =
        query_int("SELECT 1 FROM " + schema + "." + quoted(o.name.c_str()) + " LIMIT 1", &one);
    if (rc != SQLITE_OK) return open_error(rc, damaged);
  }
  return kOk;
}

int IndexedFile::Impl::configure_schema(const std::string& schema) {
  Stmt held;
  // journal_mode answers with a row; a file left in WAL mode is switched back here.
  int rc = prepare("PRAGMA " + schema + ".journal_mode=DELETE", &held);
  sqlite3_stmt* s = held.get();
  if (rc == SQLITE_OK) {
    rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) {
      const unsigned char* mode = sqlite3_column_text(s, 0);
      rc = mode && std::strcmp(reinterpret_cast<const char*>(mode), "delete") == 0
               ? SQLITE_OK
               : SQLITE_CANTOPEN;
    }
  }
  held.reset();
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

int IndexedFile::Impl::create_schema(const std::string& schema,
                                     const std::vector<SchemaObject>& objects, int32_t file_stamp,
                                     Triggers triggers) {
  int rc = exec("PRAGMA " + schema + ".application_id=" + std::to_string(kApplicationId));
  if (rc == SQLITE_OK)
    rc = exec("PRAGMA " + schema + ".user_version=" + std::to_string(file_stamp));
  if (rc == SQLITE_OK) rc = create_objects(schema, objects, triggers);
  return rc;
}

int IndexedFile::Impl::create_objects(const std::string& schema,
                                      const std::vector<SchemaObject>& objects, Triggers triggers) {
  int rc = SQLITE_OK;
  // Tables first, then the indexes and triggers on them.
  for (const char* type : {"table", "index", "trigger"}) {
    for (const SchemaObject& o : objects) {
      if (rc != SQLITE_OK) break;
      if (o.type != type || o.name == "sqlite_sequence") continue;  // SQLite makes that one
      if (o.type == "trigger" && triggers == Triggers::Left) continue;
      rc = exec(o.create_in(schema));
    }
  }
  return rc;
}

// The data file's stamp and schema: of the last version, or of an earlier one. A file of an
// earlier version from `oldest_as_is` on is taken as it is; an older one is upgraded when the
// open may write (`may_write`: it gets each later step's objects and fills and the last stamp in
// one transaction), else refused. No step but the one that brought the change stamps touches the
// key files or the stamps agreed.
Error IndexedFile::Impl::check_data_version(int oldest_as_is, bool may_write) {
  data_version = kSchemaVersion;
  history_held = has_history;
  const Error last = check_file("main", data_stamp, data_objects, kInvalidDataFile);
  if (last != kInvalidDataFile) return last;
  for (int v = kSchemaVersion - 1; v >= kFirstVersion; --v) {
    const auto at = static_cast<size_t>(v - 1);
    if (check_file("main", data_stamp_at[at], data_objects_at[at], kInvalidDataFile) != kOk)
      continue;
    if (v >= oldest_as_is) {
      data_version = v;
      history_held = has_history && v >= kHistoryVersion;
      return kOk;
    }
    return may_write ? upgrade_data_file(v) : kInvalidDataFile;
  }
  return kInvalidDataFile;
}

Error IndexedFile::Impl::upgrade_data_file(int from) {
  int rc = configure_schema("main");
  if (rc != SQLITE_OK) return open_error(rc, kInvalidDataFile);
  WriteTransaction tx(*this);
  rc = tx.begin();
  for (const SchemaStep& step : kSteps) {
    if (step.version <= from) continue;
    if (rc == SQLITE_OK) rc = create_objects("main", step_objects(step, *this), Triggers::Made);
    for (const std::string& fill : step_fills(step, *this))
      if (rc == SQLITE_OK) rc = exec(fill);
  }
  if (rc == SQLITE_OK) rc = exec("PRAGMA main.user_version=" + std::to_string(data_stamp));
  if (rc == SQLITE_OK) rc = tx.commit();
  if (rc != SQLITE_OK) return write_error(rc);
  data_version = kSchemaVersion;
  return kOk;
}

bool IndexedFile::Impl::keeps_batches() const {
  const BatchTables& b = spec.batches;
  if (!b.batches || !b.records || !b.others) return false;
  for (const TableSpec& t : spec.tables)
    if (std::strcmp(t.name, b.batches) == 0) return t.version <= data_version;
  return false;
}

// The stamp a file keeps in its table "stamp" (`schema`), or the one the data file's table
// "agreed" holds for file `file` (`schema` empty); false when there is none.
bool IndexedFile::Impl::read_stamp(const std::string& schema, int file, int64_t* value) {
  bool found = false;
  const std::string sql = schema.empty()
                              ? "SELECT stamp FROM main.agreed WHERE file = " + std::to_string(file)
                              : "SELECT changed FROM " + schema + ".stamp";
  return query_int(sql, value, &found) == SQLITE_OK && found;
}

// Records in the data file that file `file` (0 the data file, k + 1 key file k) agrees with
// the data as it is now: its present stamp becomes the agreed one.
int IndexedFile::Impl::agree(size_t file) {
  sqlite3_stmt* s = nullptr;
  const int rc = prepared(
      agree_stmts[file],
      [&] {
        const std::string schema = file == 0 ? "main" : key_schema(file - 1);
        return "INSERT OR REPLACE INTO main.agreed(file, stamp) SELECT " + std::to_string(file) +
               ", changed FROM " + schema + ".stamp";
      },
      &s);
  return rc == SQLITE_OK ? run(s) : rc;
}

}  // namespace platform
