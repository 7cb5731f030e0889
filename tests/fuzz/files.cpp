/*
 * Reads the collection's files by two routes so that they can be checked against each other. One
 * opens the SQLite files read-only, past the store, and lays each row out as the fixed-width
 * record the program keeps in memory. The other walks an open IndexedFile through the store, in
 * record order and by each key. Both identify a record by its pointer, which is the rowid in the
 * data file, and compare_by_key gives the order that the keys are held to. The store route moves
 * the file's position and overwrites its shared record buffer.
 */
#include "files.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string_view>
#include <utility>

#include "data/files.h"
#include "platform/ui/cp437.h"
#include "platform/ui/types.h"

namespace fuzz {

using namespace platform;

// Gives -1 when the file cannot be opened or queried, which keeps a failure apart from an empty
// file's 0.
int64_t cards_on_disk(const std::filesystem::path& dir) {
  sqlite3* db = nullptr;
  int64_t n = -1;
  if (sqlite3_open_v2((dir / "CARDFILE.DAT").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
      SQLITE_OK) {
    // Waits up to five seconds for a lock held by another connection before the read fails.
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM records", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
  }
  // SQLite usually hands back a handle even when opening fails, so it is closed on both paths;
  // closing a null handle does nothing.
  sqlite3_close(db);
  return n;
}

// The fields are compared in the key's order and the first difference decides. Text goes by its
// bytes; packed numbers are decoded first, so that -5 sorts before 3 whatever their bytes look
// like. Zero means equal keys, and the caller must settle the tie by pointer.
int compare_by_key(const FileSpec& spec, int key, const uint8_t* a, const uint8_t* b) {
  for (int f : spec.keys[key].fields) {
    const FieldSpec& field = spec.fields[f];
    if (field.kind == FieldKind::Text) {
      if (int c = std::memcmp(a + field.offset, b + field.offset, field.width); c != 0) return c;
    } else {
      const int64_t x = packed_decode(a + field.offset, field.width);
      const int64_t y = packed_decode(b + field.offset, field.width);
      if (x != y) return x < y ? -1 : 1;
    }
  }
  return 0;
}

// An empty file gives an empty vector; no value at all means the file could not be read.
std::optional<std::vector<DiskRecord>> records_on_disk(const std::filesystem::path& dir,
                                                       const FileSpec& spec) {
  // The rowid comes first, so field i of the spec is column i + 1 of the result.
  std::string sql = "SELECT rowid";
  for (const FieldSpec& f : spec.fields) sql += std::string(", \"") + f.name + "\"";
  sql += " FROM records ORDER BY rowid";
  sqlite3* db = nullptr;
  std::optional<std::vector<DiskRecord>> out;
  const std::string path = (dir / (std::string(spec.name) + ".DAT")).string();
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
      out.emplace();
      int rc;
      while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        // Starting from spaces gives bytes that no field covers a fixed value, so records can be
        // compared whole.
        DiskRecord r{sqlite3_column_int64(st, 0), std::vector<uint8_t>(spec.record_size, ' ')};
        for (size_t i = 0; i < spec.fields.size(); ++i) {
          const FieldSpec& f = spec.fields[i];
          const int col = static_cast<int>(i) + 1;
          uint8_t* dst = r.bytes.data() + f.offset;
          if (f.kind == FieldKind::Text) {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
            std::string cp = utf8_to_cp437(t ? std::string_view(t) : std::string_view());
            // Padded or cut after the conversion, when one character is one byte; in UTF-8 the
            // width would be counted wrongly. A null column becomes all spaces.
            cp.resize(f.width, ' ');
            std::memcpy(dst, cp.data(), f.width);
          } else {
            int64_t v = sqlite3_column_int64(st, col);
            // The column holds a decimal number, the record a whole number of its smallest units:
            // 12.34 with two places becomes 1234. Rounding matters because the product may fall
            // just below the whole number, and cutting it off would lose a unit.
            if (f.places > 0) {
              double x = sqlite3_column_double(st, col);
              for (int d = 0; d < f.places; ++d) x *= 10;
              v = std::llround(x);
            }
            packed_encode(v, dst, f.width);
          }
        }
        out->push_back(std::move(r));
      }
      // A read that stopped on an error gives no value, so that a part of the file is not taken
      // for the whole.
      if (rc != SQLITE_DONE) out.reset();
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return out;
}

// A card without a note and a note file that cannot be read both give a full block of spaces. The
// result has the fixed size of the note's lines laid end to end.
std::string note_on_disk(const std::filesystem::path& dir, int64_t pointer) {
  std::string note;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2((dir / "CARDFILE.MEM").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
      SQLITE_OK) {
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT note FROM notes WHERE rid = ?1", -1, &st, nullptr) ==
        SQLITE_OK) {
      sqlite3_bind_int64(st, 1, pointer);
      if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
        note = utf8_to_cp437(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  note.resize(static_cast<size_t>(kNoteLines * kNoteLineWidth), ' ');
  return note;
}

// Both parts are sorted by record pointer, so equal contents give equal text and two results can
// be compared as strings. Record bytes are in code page 437, notes stay in UTF-8 as stored. An
// unreadable data file leaves a marker in the text.
std::string file_contents(const std::filesystem::path& dir, const FileSpec& spec, bool notes) {
  std::string out;
  if (const auto disk = records_on_disk(dir, spec))
    for (const DiskRecord& r : *disk)
      out += std::to_string(r.pointer) + ":" + std::string(r.bytes.begin(), r.bytes.end()) + "\n";
  else
    out = "(cannot be read)";
  if (!notes) return out;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2((dir / (std::string(spec.name) + ".MEM")).c_str(), &db, SQLITE_OPEN_READONLY,
                      nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT rid, note FROM notes ORDER BY rid", -1, &st, nullptr) ==
        SQLITE_OK)
      while (sqlite3_step(st) == SQLITE_ROW) {
        const auto* note = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        out += std::to_string(sqlite3_column_int64(st, 0)) + "=" + (note ? note : "") + "\n";
      }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return out;
}

std::string printable(const uint8_t* bytes, size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i)
    s += bytes[i] >= 32 && bytes[i] < 127 ? static_cast<char>(bytes[i]) : '.';
  return s;
}

// Reads all records in record order as the reference, then holds each key to it: the same
// pointers, the right order, the same bytes, and each record found at its own key. Most checks
// stop at their first finding, so one broken key does not fill the report. The file must be open,
// and a caller that needs its current record must save it first.
std::vector<std::string> key_problems(IndexedFile& file) {
  std::vector<std::string> problems;
  const FileSpec& spec = file.spec();
  auto* buffer = static_cast<uint8_t*>(file.record_buffer());
  const size_t size = spec.record_size;
  const std::string name = spec.name;

  std::map<RecordPointer, std::vector<uint8_t>> records;
  file.set_record_order();
  while (!file.eof()) {
    file.read_next();
    if (error_code() != 0) {
      problems.push_back(name + " in record order: error " + std::to_string(error_code()) + " " +
                         error_text());
      break;
    }
    // A pointer seen twice means the walk is going in circles, and stopping here keeps it from
    // running on without end.
    if (!records.emplace(file.pointer(), std::vector<uint8_t>(buffer, buffer + size)).second) {
      problems.push_back(name + " in record order: pointer " + std::to_string(file.pointer()) +
                         " read twice");
      break;
    }
  }
  if (file.record_count() != static_cast<int64_t>(records.size()))
    problems.push_back(name + ": " + std::to_string(file.record_count()) + " records counted, " +
                       std::to_string(records.size()) + " read in record order");

  for (int k = 0; k < static_cast<int>(spec.keys.size()); ++k) {
    const std::string key = name + " key " + spec.keys[k].name;
    std::vector<std::pair<RecordPointer, std::vector<uint8_t>>> in_order;
    file.set_start(k);
    // The limit ends a walk over a key that loops or holds too many entries: with 30 records it
    // stops at 32, enough to show that the number is wrong.
    while (!file.eof() && in_order.size() <= records.size() + 1) {
      file.read_next();
      if (error_code() != 0) {
        problems.push_back(key + ": error " + std::to_string(error_code()) + " " + error_text());
        break;
      }
      in_order.emplace_back(file.pointer(), std::vector<uint8_t>(buffer, buffer + size));
    }
    std::vector<RecordPointer> pointers;
    for (const auto& [p, bytes] : in_order) pointers.push_back(p);
    std::sort(pointers.begin(), pointers.end());
    std::vector<RecordPointer> expected;
    for (const auto& [p, bytes] : records) expected.push_back(p);
    // Both lists are sorted, the expected one because the map is ordered by pointer, so this finds
    // missing, repeated and stray entries alike.
    if (pointers != expected)
      problems.push_back(key + ": " + std::to_string(in_order.size()) +
                         " records in key order, not the " + std::to_string(records.size()) +
                         " of the data");
    for (size_t i = 1; i < in_order.size(); ++i) {
      const auto& [pa, a] = in_order[i - 1];
      const auto& [pb, b] = in_order[i];
      const int c = compare_by_key(spec, k, a.data(), b.data());
      // Entries with equal keys must have rising pointers; the same pointer twice in a row is also
      // out of order.
      if (c > 0 || (c == 0 && pa >= pb)) {
        problems.push_back(key + ": out of order at pointers " + std::to_string(pa) + ", " +
                           std::to_string(pb) + ": [" + printable(a.data(), size) + "] before [" +
                           printable(b.data(), size) + "]");
        break;
      }
    }
    for (const auto& [p, bytes] : in_order) {
      auto it = records.find(p);
      if (it != records.end() && it->second != bytes) {
        problems.push_back(key + ": pointer " + std::to_string(p) +
                           " reads other data in key order");
        break;
      }
    }
    // Every record is at its own key: positioned at its key values and pointer, it is the next.
    for (const auto& [p, bytes] : records) {
      // The key values are taken from the record buffer, and read_next overwrites it, so it is
      // filled afresh for each record before positioning.
      std::memcpy(buffer, bytes.data(), size);
      file.set_at_value(k, p);
      file.read_next();
      if (error_code() != 0 || file.pointer() != p) {
        problems.push_back(key + ": record " + std::to_string(p) + " [" +
                           printable(bytes.data(), size) + "] is not at its key");
        break;
      }
    }
  }
  file.clear();
  file.read_by_pointer(0);
  return problems;
}

// Counts by reading each card through the store, unlike cards_on_disk, which asks SQLite. On a
// read error it returns the number read so far and leaves the error code set for the caller to
// check.
int64_t card_count() {
  int64_t n = 0;
  CARDFILE.set_record_order();
  while (!CARDFILE.eof()) {
    CARDFILE.read_next();
    if (error_code() != 0) break;
    ++n;
  }
  return n;
}

}  // namespace fuzz
