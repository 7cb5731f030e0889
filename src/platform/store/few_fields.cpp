// A pass of a few fields: a printout of every record in a key order prints some of their fields,
// and reading each record through its key entry costs a search of the data file per record, in
// no order of the file's pages. Such a pass reads the data file from end to end instead and has
// SQLite sort the records by their key bytes, which the SQL function hobbydex_key makes from
// the key's fields exactly as the key file holds them: the order (key bytes, then rid) is the
// key file's own. Only the fields asked for are loaded, never the note. The key file is walked
// beside the pass all the same (in its own order, a page after the other): an entry that is not
// the record the pass gives, or one too many or too few, is a damaged key file, told as a read
// through it tells it.
//
// The first step of the pass reads the whole file into the sorter, whose memory SQLite bounds
// by the data file's page cache: for that step the cache is made small (the pages are read once,
// in order), so that the sort keeps 2 MiB at a time and spills the rest to a temporary file
// instead of holding every record beside a full cache. (Sorted runs of that size also sort
// faster than one run of the whole file, which no processor cache holds.)
#include <sqlite3.h>

#include <algorithm>
#include <cstring>

#include "platform/store/impl.h"

namespace platform {

void IndexedFile::Impl::set_few_fields(const std::vector<const void*>& fields) {
  drop_streams();
  for (OrderStatements& o : orders) o.few_forward.reset();
  few_fields.clear();
  for (const void* p : fields) {
    const auto at = static_cast<const uint8_t*>(p) - record;
    for (size_t i = 0; i < spec.fields.size(); ++i) {
      const int fi = static_cast<int>(i);
      if (spec.fields[i].offset == at &&
          std::find(few_fields.begin(), few_fields.end(), fi) == few_fields.end())
        few_fields.push_back(fi);
    }
  }
}

bool IndexedFile::Impl::few_pass(int k, Direction way) const {
  return k >= 0 && way == Direction::Forward && !few_fields.empty() && at_start();
}

int IndexedFile::Impl::few_statement(int k, sqlite3_stmt** out) {
  OrderStatements& o = orders[static_cast<size_t>(k) + 1];
  return prepared(
      o.few_forward,
      [&] {
        const std::vector<int>& key = spec.keys[static_cast<size_t>(k)].fields;
        std::string sql = "SELECT hobbydex_key(" + std::to_string(k);
        for (int fi : key) sql += ", r." + store::quoted(spec.fields[static_cast<size_t>(fi)].name);
        sql += "), r.rid";
        for (int fi : few_fields)
          sql += ", r." + store::quoted(spec.fields[static_cast<size_t>(fi)].name);
        return sql + " FROM main.records AS r ORDER BY 1, 2";
      },
      out);
}

int IndexedFile::Impl::few_first_step(sqlite3_stmt* s) {
  exec("PRAGMA main.cache_size=-" + std::to_string(store::kFewSortKiB));
  const int rc = sqlite3_step(s);
  exec("PRAGMA main.cache_size=-" + std::to_string(store::kDataCacheKiB));
  return rc;
}

store::Error IndexedFile::Impl::few_check_entry(Stream& st, bool row, int64_t rid) {
  const int rc = sqlite3_step(st.entries);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
    drop_streams();
    return order_read_error(order, rc);
  }
  bool agrees = (rc == SQLITE_ROW) == row;
  if (agrees && row) {
    const void* key = sqlite3_column_blob(st.entries, 0);
    const auto bytes = static_cast<size_t>(sqlite3_column_bytes(st.entries, 0));
    agrees = sqlite3_column_int64(st.entries, 1) == rid && bytes == pos_key.size() &&
             (bytes == 0 || std::memcmp(key, pos_key.data(), bytes) == 0);
  }
  if (agrees) return StoreError::kOk;
  drop_streams();
  return key_damaged(static_cast<size_t>(order));
}

int IndexedFile::Impl::add_key_function() {
  return sqlite3_create_function_v2(db, "hobbydex_key", -1,
                                    SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY, this,
                                    key_function, nullptr, nullptr, nullptr);
}

void IndexedFile::Impl::key_function(sqlite3_context* ctx, int argc, sqlite3_value** args) {
  auto* self = static_cast<Impl*>(sqlite3_user_data(ctx));
  const int64_t k = argc > 0 ? sqlite3_value_int64(args[0]) : -1;
  if (k < 0 || k >= static_cast<int64_t>(self->spec.keys.size()) ||
      static_cast<size_t>(argc) != 1 + self->spec.keys[static_cast<size_t>(k)].fields.size()) {
    sqlite3_result_error(ctx, "hobbydex_key: no such key", -1);
    return;
  }
  self->key_record.resize(self->spec.record_size);
  self->load_arguments(args + 1, self->spec.keys[static_cast<size_t>(k)].fields,
                       self->key_record.data());
  self->make_key(self->key_record.data(), static_cast<size_t>(k), self->key_bytes);
  // As text: SQLite's sorter compares a text first with memcmp() itself (the bytes are never
  // converted, whatever they are, under the BINARY collation), a blob by the general record
  // comparison.
  sqlite3_result_text(ctx, reinterpret_cast<const char*>(self->key_bytes.data()),
                      static_cast<int>(self->key_bytes.size()), SQLITE_TRANSIENT);
}

void IndexedFile::load_only(const std::vector<const void*>& fields) {
  try {
    impl_->set_few_fields(fields);
  } catch (...) {
    impl_->few_fields.clear();  // every field, as ever
  }
}

}  // namespace platform
