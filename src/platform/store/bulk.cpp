// Many records added in one write transaction (an import): all of them, or none.
//
// Adding them one by one would insert every key entry where its key falls, each with the
// trigger that counts it and the one that renews the file's change stamp. Instead, inside the
// one transaction, those triggers are set aside, the records and notes are inserted, and then each
// key's new entries are sorted (in bounded memory) and inserted in their order; the counts are
// raised and the stamps renewed once and the triggers put back, so that the files afterwards are as
// single adds would have left them.
#include <sqlite3.h>

#include <algorithm>
#include <cstring>

#include "platform/store/codec.h"
#include "platform/store/impl.h"

namespace platform {

using namespace store;

namespace {

constexpr int kBulkCacheKiB = 4096;  // page cache of each file while the records are added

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
  // The pages the transaction changes are written out as each file is done with (and the
  // cache given back), so that the memory taken is one file's cache, not every page written.
  const std::vector<std::string> schemas = schemas_in_lock_order();
  for (const std::string& schema : schemas)
    exec("PRAGMA " + schema + ".cache_size=-" + std::to_string(kBulkCacheKiB));
  struct Restore {
    Impl& file;
    const std::vector<std::string>& schemas;
    ~Restore() {
      for (const std::string& schema : schemas)
        file.exec("PRAGMA " + schema + ".cache_size=-" +
                  std::to_string(schema == "main" ? kDataCacheKiB : 2000));
    }
  } restore{*this, schemas};
  auto write_out = [&] {
    const int flushed = sqlite3_db_cacheflush(db);
    sqlite3_db_release_memory(db);
    return flushed;
  };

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

  // Every key entry of the new records, made from the record as a single add makes it.
  KeyEntries entries;
  for (size_t k = 0; k < spec.keys.size(); ++k)
    entries.push_back(std::make_unique<EntrySorter>(key_width[k], kSortMemory));
  std::vector<uint8_t> key;
  int64_t added = 0;
  while (next()) {
    // SQLite's next rid, as a single add takes it (also past an outside row with the largest
    // rid: SQLite then finds a free one, where a search for the lowest free one per record
    // would make a large import take time growing with the square of its size).
    int64_t rid = 0;
    if ((rc = insert_row(0, &rid)) != SQLITE_OK) return write_error(rc);
    if (rid <= 0) return kNoPointerLeft;
    if (has_memo && (rc = write_note(rid, false)) != SQLITE_OK) return write_error(rc);
    for (size_t k = 0; k < spec.keys.size(); ++k) {
      key.resize(key_width[k]);
      make_key(record, k, key.data());
      if (const int e = entries[k]->add(key.data(), rid); e != 0) return errno_error(e);
    }
    ++added;
  }

  if ((rc = write_out()) != SQLITE_OK) return write_error(rc);
  for (size_t k = 0; k < spec.keys.size(); ++k) {
    // A key file that held no entries before can only clash within the new ones.
    int64_t held = 1;
    if (!spec.keys[k].duplicates &&
        (rc = query_int("SELECT entries FROM " + key_schema(k) + ".tally", &held)) != SQLITE_OK)
      return write_error(rc);
    if (int e = insert_entries(k, *entries[k], held != 0); e != kOk) return e;
    rc = exec_with("UPDATE " + key_schema(k) + ".tally SET entries = entries + ?1", added);
    if (rc == SQLITE_OK) rc = write_out();
    if (rc != SQLITE_OK) return write_error(rc);
    entries[k].reset();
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
