// Many records added in one write transaction (an import): all of them, or none.
//
// Adding them one by one would insert every key entry where its key falls, each with the
// trigger that counts it and the one that renews the file's change stamp. Instead, inside the
// one transaction, those triggers are set aside, the records and notes are inserted, and then each
// key's new entries are sorted and inserted in their order; the counts are raised and the stamps
// renewed once and the triggers put back, so that the files afterwards are as single adds would
// have left them.
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/store/codec.h"
#include "platform/store/impl.h"

namespace platform {

using namespace store;

namespace {

constexpr size_t kBulkRows = 128;  // key entries per INSERT

// The triggers that fire on every insert: the one that counts the row and the one that renews
// the file's change stamp (both named "..._added").
bool is_counting_trigger(const SchemaObject& o) {
  return o.type == "trigger" && o.name.size() > 6 &&
         o.name.compare(o.name.size() - 6, 6, "_added") == 0;
}

}  // namespace

int IndexedFile::Impl::add_all(const std::function<bool()>& next) {
  if (!open) return kFileNotOpen;
  end_read();
  finalize_statements();  // the schema changes below would make them prepare again
  // The pages a long transaction changes stay in memory until its commit: a cache that
  // overflowed would write them out early, syncing the journal each time.
  const std::vector<std::string> schemas = schemas_in_lock_order();
  for (const std::string& schema : schemas) exec("PRAGMA " + schema + ".cache_size=-65536");
  struct Restore {
    Impl& file;
    const std::vector<std::string>& schemas;
    ~Restore() {
      for (const std::string& schema : schemas)
        file.exec("PRAGMA " + schema + ".cache_size=" + (schema == "main" ? "-16384" : "-2000"));
    }
  } restore{*this, schemas};

  WriteTransaction tx(*this);
  int rc = tx.begin();
  if (rc != SQLITE_OK) return write_error(rc);
  auto each_trigger = [&](auto&& f) {
    for (const SchemaObject& o : data_objects)
      if (is_counting_trigger(o) && (rc = f("main", o)) != SQLITE_OK) return;
    for (size_t k = 0; k < spec.keys.size(); ++k)
      for (const SchemaObject& o : key_objects)
        if (is_counting_trigger(o) && (rc = f(key_schema(k), o)) != SQLITE_OK) return;
  };
  each_trigger([&](const std::string& s, const SchemaObject& o) {
    return exec("DROP TRIGGER " + s + "." + o.name);
  });
  if (rc != SQLITE_OK) return write_error(rc);

  // Every key of the new records, made from the record as a single add makes it: one run of
  // key bytes per key.
  std::vector<std::vector<uint8_t>> keys_of(spec.keys.size());
  std::vector<int64_t> rids;
  int64_t added = 0;
  sqlite3_stmt* s = nullptr;
  while (next()) {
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
    if (rc == SQLITE_OK) rc = bind_fields(s, record);
    if (rc == SQLITE_OK) rc = run(s);
    if (rc != SQLITE_OK) return write_error(rc);
    const int64_t rid = sqlite3_last_insert_rowid(db);
    if (rid <= 0 || rid > static_cast<int64_t>(std::numeric_limits<RecordPointer>::max()))
      return write_error(SQLITE_FULL);
    if (has_memo && (rc = write_note(rid, false)) != SQLITE_OK) return write_error(rc);
    rids.push_back(rid);
    for (size_t k = 0; k < spec.keys.size(); ++k) {
      keys_of[k].resize(keys_of[k].size() + key_width[k]);
      make_key(record, k, keys_of[k].data() + keys_of[k].size() - key_width[k]);
    }
    ++added;
  }

  const size_t n = rids.size();
  std::vector<uint32_t> order(n);
  // Sorted on the first 8 key bytes held beside each entry (read as a big-endian number, their
  // order is that of the bytes); the rest of the key is compared only on a tie.
  struct Sortable {
    uint64_t head;
    uint32_t at;
  };
  std::vector<Sortable> sortable(n);
  std::string key;
  for (size_t k = 0; k < spec.keys.size(); ++k) {
    const size_t w = key_width[k];
    const size_t h = std::min<size_t>(w, 8);
    const uint8_t* bytes = keys_of[k].data();
    for (size_t i = 0; i < n; ++i) {
      uint64_t head = 0;
      for (size_t b = 0; b < 8; ++b) head = head << 8 | (b < h ? bytes[i * w + b] : 0);
      sortable[i] = {head, static_cast<uint32_t>(i)};
    }
    std::sort(sortable.begin(), sortable.end(), [&](const Sortable& a, const Sortable& b) {
      if (a.head != b.head) return a.head < b.head;
      const int c = std::memcmp(bytes + size_t(a.at) * w + h, bytes + size_t(b.at) * w + h, w - h);
      return c != 0 ? c < 0 : a.at < b.at;
    });
    for (size_t i = 0; i < n; ++i) order[i] = sortable[i].at;
    // A key file that held no entries before can only clash within the new ones.
    int64_t held = 1;
    if (!spec.keys[k].duplicates &&
        (rc = query_int("SELECT entries FROM " + key_schema(k) + ".tally", &held)) != SQLITE_OK)
      return write_error(rc);
    for (size_t i = 0; i < n && !spec.keys[k].duplicates; ++i) {
      const uint8_t* at = bytes + size_t(order[i]) * w;
      if (i > 0 && std::memcmp(at, bytes + size_t(order[i - 1]) * w, w) == 0) return kDuplicateKey;
      if (held == 0) continue;
      key.assign(reinterpret_cast<const char*>(at), w);
      bool dup = false;
      if ((rc = duplicate(k, key, rids[order[i]], &dup)) != SQLITE_OK) return write_error(rc);
      if (dup) return kDuplicateKey;
    }
    // In batches of rows: run once per entry, the statement would cost more than the insert.
    for (size_t i = 0; i < n;) {
      const size_t rows = std::min(kBulkRows, n - i);
      std::string sql = "INSERT INTO " + key_schema(k) + ".entries(key, rid) VALUES ";
      for (size_t j = 0; j < rows; ++j)
        sql += (j ? ", (?" : "(?") + std::to_string(2 * j + 1) + ", ?" + std::to_string(2 * j + 2) +
               ")";
      sqlite3_stmt* raw = nullptr;
      rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr);
      Stmt batch(raw);
      for (; rc == SQLITE_OK && n - i >= rows; i += rows) {
        for (size_t j = 0; j < rows; ++j) {
          const uint32_t r = order[i + j];
          sqlite3_bind_blob(batch.get(), static_cast<int>(2 * j + 1), bytes + size_t(r) * w,
                            static_cast<int>(w), SQLITE_STATIC);
          sqlite3_bind_int64(batch.get(), static_cast<int>(2 * j + 2), rids[r]);
        }
        rc = run(batch.get());
      }
      if (rc != SQLITE_OK) return write_error(rc);
    }
    rc = exec_with("UPDATE " + key_schema(k) + ".tally SET entries = entries + ?1", added);
    if (rc != SQLITE_OK) return write_error(rc);
    std::vector<uint8_t>().swap(keys_of[k]);
  }
  rc = exec_with("UPDATE main.tally SET records = records + ?1", added);
  if (rc != SQLITE_OK) return write_error(rc);
  each_trigger(
      [&](const std::string& schema, const SchemaObject& o) { return exec(o.create_in(schema)); });
  if (rc != SQLITE_OK) return write_error(rc);
  // The stamp triggers were set aside with the counting ones: each file written gets a new
  // stamp once, as the first of its single adds would have given it.
  for (size_t k = 0; k <= spec.keys.size() && added > 0; ++k) {
    const std::string schema = k == spec.keys.size() ? "main" : key_schema(k);
    if ((rc = exec("UPDATE " + schema + ".stamp SET changed = random()")) != SQLITE_OK)
      return write_error(rc);
  }
  // Every file was written: each key file agrees with the data file as the transaction leaves it.
  for (size_t k = 0; k <= spec.keys.size(); ++k)
    if ((rc = agree(k == spec.keys.size() ? 0 : k + 1)) != SQLITE_OK) return write_error(rc);
  finalize_statements();
  if ((rc = tx.commit()) != SQLITE_OK) return write_error(rc);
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
