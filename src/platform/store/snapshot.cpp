// Reading a logical file while another program has it open: opening for reading only, without
// the lock; one read transaction held over all its files, so that every read sees the same
// moment of the records, their notes and their keys; a whole pass in one order.
//
// Writers lock the files of a transaction in the order they are attached (data, note, keys)
// and a snapshot takes its shared locks in that same order, so that neither waits for the other
// in a circle: a save in the program meanwhile waits for the snapshot to end (its busy
// timeout), and then succeeds.
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/store/impl.h"

namespace platform {

using namespace store;

const char* store_library_version() {
  return sqlite3_libversion();
}

namespace {

// A writer killed in the middle of a transaction leaves a journal beside its file, which a
// connection that may only read cannot roll back: SQLite would refuse every read. The file is
// opened for writing once, which rolls it back to what was last committed, as the next start
// of the program would; a journal of a writer still at work is left alone by SQLite.
void roll_back_left_journal(const std::string& path) {
  struct stat st;
  if (stat((path + "-journal").c_str(), &st) == 0 && st.st_size > 0) pages_of(path);
}

}  // namespace

Error IndexedFile::Impl::open_read_only() {
  shutdown();
  if (!valid_spec) return kInvalidDataFile;
  if (!take_directory()) return kAccessDenied;
  struct stat st;
  const std::string data = data_path();
  if (stat(data.c_str(), &st) != 0) return errno == ENOENT ? kFileNotFound : kAccessDenied;
  if (!S_ISREG(st.st_mode)) return kInvalidDataFile;
  if (access(data.c_str(), R_OK) != 0) return errno_error(errno);
  roll_back_left_journal(data);
  int rc = open_connection(data, "ro");
  if (rc != SQLITE_OK) return open_error(rc, kInvalidDataFile);
  // A data file of an earlier version with change stamps is read as it is, never upgraded.
  if (auto e = check_data_version(2, /*may_write=*/false); e != kOk) return e;
  rc = read_tally("main", "records", &data_tally);
  if (rc != SQLITE_OK) return open_error(rc, kInvalidDataFile);
  rc = exec("PRAGMA main.cache_size=-" + std::to_string(16 * 1024));
  if (rc != SQLITE_OK) return open_error(rc, kInvalidDataFile);
  if (has_memo) {
    const std::string mem = memo_path();
    if (stat(mem.c_str(), &st) != 0) return errno == ENOENT ? kMemoNotFound : kAccessDenied;
    if (!S_ISREG(st.st_mode)) return kInvalidMemo;
    roll_back_left_journal(mem);
    rc = attach(mem, "memo", "ro");
    if (rc != SQLITE_OK) return open_error(rc, kInvalidMemo);
    if (auto e = check_file("memo", memo_stamp, memo_objects, kInvalidMemo); e != kOk) return e;
  }
  // A key file that is missing or unsound is left out: a pass in its order then sorts the
  // records themselves where it can (see scan).
  for (size_t k = 0; k < spec.keys.size(); ++k) {
    const std::string file = key_path(k);
    if (stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    const std::string schema = key_schema(k);
    roll_back_left_journal(file);
    if (attach(file, schema, "ro") != SQLITE_OK) continue;
    int64_t entries = -1;
    if (check_file(schema, key_stamps[k], key_objects, kRebuildKeys) == kOk &&
        read_each_table(schema, key_objects, kRebuildKeys) == kOk &&
        read_tally(schema, "entries", &entries) == SQLITE_OK && entries == data_tally) {
      key_attached[k] = true;
      continue;
    }
    exec("DETACH DATABASE " + schema);
  }
  open = true;
  return kOk;
}

std::vector<std::string> IndexedFile::Impl::schemas_in_lock_order() const {
  std::vector<std::string> out{"main"};
  if (has_memo) out.push_back("memo");
  for (size_t k = 0; k < spec.keys.size(); ++k)
    if (key_attached[k]) out.push_back(key_schema(k));
  return out;
}

Error IndexedFile::Impl::hold_snapshot() {
  if (!open) return kFileNotOpen;
  int rc = begin_read();
  // A read of each file takes its shared lock, which the transaction keeps until it ends.
  for (const std::string& schema : schemas_in_lock_order()) {
    if (rc != SQLITE_OK) break;
    int64_t n = 0;
    rc = query_int("SELECT count(*) FROM " + schema + ".sqlite_schema", &n);
  }
  if (rc != SQLITE_OK) {
    end_read();
    return read_error(rc);
  }
  return kOk;
}

Error IndexedFile::Impl::scan(int k, const std::function<bool()>& each) {
  if (!open) return kFileNotOpen;
  if (k < -1 || k >= static_cast<int>(spec.keys.size())) return kRecordNotFound;
  if (auto e = hold_snapshot(); e != kOk) return e;
  drop_streams();
  std::string sql;
  if (k >= 0 && !key_attached[k]) {
    // Without its key file an order of numbers alone is the records sorted by those columns;
    // an order with texts (whose key bytes SQLite cannot sort by) is sorted here.
    std::string by;
    for (int fi : spec.keys[k].fields) {
      if (spec.fields[fi].kind != FieldKind::Decimal) return scan_sorted(k, each);
      by += "r." + quoted(spec.fields[fi].name) + ", ";
    }
    sql = "SELECT r.rid" + record_columns + order_from(-1) + " ORDER BY " + by + "r.rid";
  } else {
    sql = "SELECT r.rid" + record_columns + order_from(k) +
          (k < 0 ? " ORDER BY r.rid" : " ORDER BY e.key, e.rid");
  }
  Error e = kOk;
  const int rc = each_row(sql, [&](sqlite3_stmt* s) {
    if (sqlite3_column_type(s, 0) == SQLITE_NULL) {
      e = kRebuildKeys;  // an entry without its record
      return false;
    }
    load_row(s, 1, record, memo);
    current = static_cast<RecordPointer>(sqlite3_column_int64(s, 0));
    return each();
  });
  if (e != kOk) return e;
  return rc == SQLITE_OK ? kOk : read_error(rc);
}

Error IndexedFile::Impl::scan_sorted(int k, const std::function<bool()>& each) {
  EntrySorter entries(key_width[k], kSortMemory);
  std::vector<uint8_t> key;
  int added = 0;
  auto e = scan(-1, [&] {
    added = add_entry(entries, static_cast<size_t>(k), record, current, key);
    return added == 0;
  });
  if (e == kOk && added != 0) e = sorter_error(entries, added);
  if (e != kOk) return e;
  const int sorted = entries.each([&](const uint8_t*, int64_t rid) {
    bool found = false;
    if ((e = select_by_pointer(static_cast<RecordPointer>(rid), record, memo, &found)) != kOk)
      return false;
    if (!found) {
      e = kReadError;  // the snapshot holds every record it listed
      return false;
    }
    current = static_cast<RecordPointer>(rid);
    return each();
  });
  if (e == kOk && sorted != 0) e = sorter_error(entries, sorted);
  return e;
}

Error IndexedFile::Impl::scan_prefix(int k, size_t fields, const std::function<bool()>& each) {
  if (!open) return kFileNotOpen;
  if (k < 0 || k >= static_cast<int>(spec.keys.size()) || fields == 0 ||
      fields > spec.keys[static_cast<size_t>(k)].fields.size())
    return kRecordNotFound;
  const size_t key = static_cast<size_t>(k);
  std::string low;
  make_key(record, key, low);
  size_t width = 0;
  for (size_t i = 0; i < fields; ++i) width += spec.fields[spec.keys[key].fields[i]].width;
  low.resize(width);
  if (!key_attached[key]) {
    // Without its key file: every record, each one's key compared.
    std::string own;
    return scan(-1, [&] {
      make_key(record, key, own);
      return own.compare(0, width, low) != 0 || each();
    });
  }
  if (auto e = hold_snapshot(); e != kOk) return e;
  drop_streams();
  // Every key that begins with the bytes is at least them and less than them followed by more
  // 0xFF bytes than a key has left.
  const std::string high = low + std::string(key_width[key] - width + 1, '\xFF');
  Error e = kOk;
  const int rc = each_row(
      "SELECT r.rid" + record_columns + order_from(k) +
          " WHERE e.key >= ?1 AND e.key < ?2 ORDER BY e.key, e.rid",
      [&](sqlite3_stmt* s) {
        if (sqlite3_column_type(s, 0) == SQLITE_NULL) {
          e = kRebuildKeys;  // an entry without its record
          return false;
        }
        load_row(s, 1, record, memo);
        current = static_cast<RecordPointer>(sqlite3_column_int64(s, 0));
        return each();
      },
      [&](sqlite3_stmt* s) {
        bind_blob(s, 1, low);
        bind_blob(s, 2, high);
      });
  if (e != kOk) return e;
  return rc == SQLITE_OK ? kOk : read_error(rc);
}

void IndexedFile::scan_prefix(int key, size_t fields, const std::function<bool()>& each) {
  try {
    store::set_error(impl_->scan_prefix(key, fields, each));
  } catch (...) {
    store::set_error(kReadError);
  }
}

void IndexedFile::open_read_only() {
  try {
    store::set_error(impl_->open_read_only());
    if (store_error().number != kOk) impl_->shutdown();
  } catch (...) {
    impl_->shutdown();
    store::set_error(kReadError);
  }
}

void IndexedFile::hold_snapshot() {
  try {
    store::set_error(impl_->hold_snapshot());
  } catch (...) {
    store::set_error(kReadError);
  }
}

void IndexedFile::end_snapshot() {
  try {
    impl_->end_read();
    store::set_error(kOk);
  } catch (...) {
    store::set_error(kReadError);
  }
}

void IndexedFile::scan(int key, const std::function<bool()>& each) {
  try {
    store::set_error(impl_->scan(key, each));
  } catch (...) {
    store::set_error(kReadError);
  }
}

}  // namespace platform
