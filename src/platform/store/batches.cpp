// The batches a bulk add records (an import), read again and removed again.
//
// A bulk add given a BatchLog writes, in its own transaction, one row for the batch and one per
// record it added (its rid, the value of the name field and a digest of the record and its note
// as they were stored) into the first file's batch tables, and one per record of the other files
// (their data file's name and rid). Removing a batch removes those records, their notes and key
// entries and the batch's rows in one transaction across the files, as the bulk add makes it: one
// connection of its own has every data file and note file attached, each key file is changed on a
// connection of its own, ready to commit; the key files commit first, then the data files, which
// record the key files' new stamps as agreed. A failure between the commits leaves key files whose
// stamps are not the agreed ones, which the next open rebuilds.
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <thread>

#include "platform/store/bulk.h"
#include "platform/store/parallel.h"
#include "platform/ui/types.h"

namespace platform {

using namespace store;

namespace {

constexpr size_t kRemoveThreads = 8;  // key files changed at once, at most
constexpr int kKeyCacheKiB = 256;     // page cache of a key file while its entries go

// A 64-bit digest, eight bytes at a time (cheap enough to be made of every record an import adds
// while it adds them).
class Digest {
 public:
  void add(const uint8_t* p, size_t n) {
    for (; n >= 8; p += 8, n -= 8) mix(word(p, 8));
    mix(word(p, n) ^ (static_cast<uint64_t>(n) << 56));
  }
  void add(int64_t v) { mix(static_cast<uint64_t>(v)); }
  uint64_t value() const { return h_ ^ (h_ >> 29); }

 private:
  static uint64_t word(const uint8_t* p, size_t n) {
    uint64_t w = 0;
    for (size_t i = 0; i < n; ++i) w |= static_cast<uint64_t>(p[i]) << (8 * i);
    return w;
  }
  void mix(uint64_t w) {
    h_ ^= w;
    h_ *= 0xFF51AFD7ED558CCDull;
    h_ ^= h_ >> 32;
  }
  uint64_t h_ = 0x9E3779B97F4A7C15ull;
};

// The SQL function hobbydex_gone(rid): whether the rid is among the sorted rids its connection
// was given.
void gone_function(sqlite3_context* ctx, int, sqlite3_value** args) {
  const auto* rids = static_cast<const std::vector<int64_t>*>(sqlite3_user_data(ctx));
  sqlite3_result_int(ctx,
                     std::binary_search(rids->begin(), rids->end(), sqlite3_value_int64(args[0])));
}

// The triggers that count and stamp each deleted row of `table` (as schema.cpp makes them): set
// aside while many rows go, the count lowered and the stamp renewed once instead.
bool is_removal_trigger(const SchemaObject& o, const std::string& table) {
  return o.type == "trigger" &&
         (o.name == table + "_removed" || o.name == table + "_stamp_removed");
}

// The rows of `table` in `schema` of connection `db` for which `where` holds deleted, with the
// file's count and stamp kept as the triggers among `objects` keep them one row at a time;
// `deleted` is how many went. SQLite's result.
int delete_rows(sqlite3* db, const std::string& schema, const std::string& table,
                const std::string& column, const std::string& where,
                const std::vector<SchemaObject>& objects, int64_t* deleted) {
  int rc = SQLITE_OK;
  for (const SchemaObject& o : objects)
    if (rc == SQLITE_OK && is_removal_trigger(o, table))
      rc = exec_on(db, "DROP TRIGGER " + schema + "." + o.name);
  if (rc == SQLITE_OK) rc = exec_on(db, "DELETE FROM " + schema + "." + table + " WHERE " + where);
  *deleted = rc == SQLITE_OK ? sqlite3_changes64(db) : 0;
  if (rc == SQLITE_OK)
    rc = exec_on(db, "UPDATE " + schema + ".tally SET " + column + " = " + column + " - " +
                         std::to_string(*deleted));
  if (rc == SQLITE_OK && *deleted > 0)
    rc = exec_on(db, "UPDATE " + schema + ".stamp SET changed = random()");
  for (const SchemaObject& o : objects)
    if (rc == SQLITE_OK && is_removal_trigger(o, table)) rc = exec_on(db, o.create_in(schema));
  return rc;
}

int run_with(sqlite3* db, const std::string& sql, int64_t value) {
  return each_row_on(
      db, sql, [](sqlite3_stmt*) { return false; },
      [value](sqlite3_stmt* s) { sqlite3_bind_int64(s, 1, value); });
}

}  // namespace

// ---- the batch of a bulk add ----

// The batch's own row, numbered after the last one, and the batch of its records' rows.
Error IndexedFile::Impl::BulkWrite::begin_batch() {
  const BatchTables& b = file_.spec.batches;
  if (!file_.keeps_batches()) return kWriteError;
  int rc = query_int_on(
      conn_.db, "SELECT coalesce(max(batch), 0) + 1 FROM main." + std::string(b.batches), &batch_);
  if (rc == SQLITE_OK)
    rc = each_row_on(
        conn_.db,
        "INSERT INTO main." + std::string(b.batches) + "(batch, made, source) VALUES (?1, ?2, ?3)",
        [](sqlite3_stmt*) { return false; },
        [this](sqlite3_stmt* s) {
          sqlite3_bind_int64(s, 1, batch_);
          sqlite3_bind_text(s, 2, log_->made.c_str(), -1, SQLITE_STATIC);
          sqlite3_bind_text(s, 3, log_->source.c_str(), -1, SQLITE_STATIC);
        });
  if (rc != SQLITE_OK) return write_error(rc);
  // Per record: the batch, its name and its digest, as three numbers.
  logged_.emplace(conn_.db, "main." + std::string(b.records) + "(batch, name, digest, rid)", 3,
                  3 * sizeof(int64_t), [](sqlite3_stmt* s, int first, const uint8_t* bytes) {
                    for (int i = 0; i < 3; ++i) {
                      int64_t v = 0;
                      std::memcpy(&v, bytes + i * sizeof v, sizeof v);
                      if (const int rc = sqlite3_bind_int64(s, first + i, v); rc != SQLITE_OK)
                        return rc;
                    }
                    return SQLITE_OK;
                  });
  return kOk;
}

// The records of the other files, each by its data file's name.
Error IndexedFile::Impl::BulkWrite::log_others() {
  const std::string sql = "INSERT INTO main." + std::string(file_.spec.batches.others) +
                          "(batch, file, rid, name, digest) VALUES (?1, ?2, ?3, ?4, ?5)";
  Stmt s;
  int rc = prepare_once(conn_.db, sql, &s);
  for (size_t i = 1; rc == SQLITE_OK && i < targets_.size(); ++i) {
    for (const LoggedRecord& r : targets_[i].logged) {
      sqlite3_bind_int64(s.get(), 1, batch_);
      sqlite3_bind_text(s.get(), 2, targets_[i].file->data_name.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_int64(s.get(), 3, r.rid);
      sqlite3_bind_text(s.get(), 4, r.name.data(), static_cast<int>(r.name.size()), SQLITE_STATIC);
      sqlite3_bind_int64(s.get(), 5, static_cast<int64_t>(r.digest));
      rc = Connection::run(s.get());
      if (rc != SQLITE_OK) break;
    }
  }
  return rc == SQLITE_OK ? kOk : write_error(rc);
}

// The bulk add's connection: every data file and note file, no key file, in one deferred
// transaction (each file is locked as the transaction first reads or writes it). SQLite attaches
// only so many files to a connection (10 unless built otherwise): more are refused before any
// is written.
Error IndexedFile::Impl::BulkWrite::connect() {
  int rc = store::connect(file_.data_path(), "rw", &conn_.db);
  int attached = 0;
  for (const BulkTarget& t : targets_) attached += (t.schema != "main") + !t.note_schema.empty();
  if (rc == SQLITE_OK && attached > sqlite3_limit(conn_.db, SQLITE_LIMIT_ATTACHED, -1))
    return kWriteError;
  for (const BulkTarget& t : targets_) {
    if (rc == SQLITE_OK && t.schema != "main")
      rc = attach_on(conn_.db, t.file->data_path(), t.schema);
    if (rc == SQLITE_OK && !t.note_schema.empty())
      rc = attach_on(conn_.db, t.file->memo_path(), t.note_schema);
  }
  for (const BulkTarget& t : targets_) {
    if (rc == SQLITE_OK) rc = configure_on(conn_.db, t.schema);
    if (rc == SQLITE_OK && !t.note_schema.empty()) rc = configure_on(conn_.db, t.note_schema);
  }
  if (rc == SQLITE_OK) rc = exec_on(conn_.db, "BEGIN DEFERRED");
  return rc == SQLITE_OK ? kOk : write_error(rc);
}

void IndexedFile::add_all(RecordQueue& queue, const CompleteRecord& complete,
                          const std::vector<BulkAdd>& with, const BatchLog& log) {
  try {
    Impl::BulkWrite bulk(*impl_, Impl::BulkWrite::parts_of(with), &log);
    store::set_error(bulk.from_queue(queue, complete));
  } catch (...) {
    impl_->rollback();
    store::set_error(kWriteError);
  }
}

// ---- digests, the last batch, its removal ----

uint64_t IndexedFile::Impl::digest_of(const uint8_t* rec, const uint8_t* note) const {
  Digest d;
  for (const FieldSpec& f : spec.fields) {
    if (f.kind == FieldKind::Text)
      d.add(rec + f.offset, trimmed_size(rec + f.offset, f.width));
    else
      d.add(packed_decode(rec + f.offset, f.width));
  }
  if (has_memo && note) d.add(note, trimmed_size(note, spec.memo_size));
  return d.value();
}

std::string IndexedFile::Impl::name_of(const uint8_t* rec) const {
  std::string name;
  if (spec.keys.empty()) return name;
  for (int fi : spec.keys.front().fields) {
    const FieldSpec& f = spec.fields[static_cast<size_t>(fi)];
    if (!name.empty()) name += '\t';
    if (f.kind == FieldKind::Text) {
      name.append(reinterpret_cast<const char*>(rec + f.offset),
                  trimmed_size(rec + f.offset, f.width));
    } else {
      const int64_t v = packed_decode(rec + f.offset, f.width);
      const int64_t whole = v < 0 ? -v : v;
      char text[320];  // room for any precision the format could be given
      if (f.places == 0) {
        std::snprintf(text, sizeof text, "%s%lld", v < 0 ? "-" : "", static_cast<long long>(whole));
      } else {
        const int64_t scale = power_of_ten(f.places);
        std::snprintf(text, sizeof text, "%s%lld.%0*lld", v < 0 ? "-" : "",
                      static_cast<long long>(whole / scale), f.places,
                      static_cast<long long>(whole % scale));
      }
      name += text;
    }
  }
  return name;
}

Error IndexedFile::Impl::last_batch(Batch& out, bool* found) {
  *found = false;
  out = Batch{};
  if (!open) return kFileNotOpen;
  if (!keeps_batches()) return kOk;
  const BatchTables& b = spec.batches;
  int rc = begin_read();
  if (rc == SQLITE_OK)
    rc = each_row("SELECT batch, made, source FROM main." + std::string(b.batches) +
                      " ORDER BY batch DESC LIMIT 1",
                  [&](sqlite3_stmt* s) {
                    *found = true;
                    out.number = sqlite3_column_int64(s, 0);
                    auto text = [&](int c) {
                      const unsigned char* t = sqlite3_column_text(s, c);
                      return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
                    };
                    out.made = text(1);
                    out.source = text(2);
                    return false;
                  });
  const auto bind = [&out](sqlite3_stmt* s) { sqlite3_bind_int64(s, 1, out.number); };
  if (rc == SQLITE_OK && *found)
    rc = each_row(
        "SELECT rid, name, digest FROM main." + std::string(b.records) +
            " WHERE batch = ?1 ORDER BY name, rid",
        [&](sqlite3_stmt* s) {
          out.records.push_back({sqlite3_column_int64(s, 0), sqlite3_column_int64(s, 1),
                                 static_cast<uint64_t>(sqlite3_column_int64(s, 2))});
          return true;
        },
        bind);
  if (rc == SQLITE_OK && *found)
    rc = each_row(
        "SELECT file, rid, name, digest FROM main." + std::string(b.others) +
            " WHERE batch = ?1 ORDER BY 1, 2",
        [&](sqlite3_stmt* s) {
          const unsigned char* t = sqlite3_column_text(s, 0);
          const auto* name = static_cast<const char*>(sqlite3_column_blob(s, 2));
          out.others.push_back(
              {t ? reinterpret_cast<const char*>(t) : "", sqlite3_column_int64(s, 1),
               name ? std::string(name, static_cast<size_t>(sqlite3_column_bytes(s, 2))) : "",
               static_cast<uint64_t>(sqlite3_column_int64(s, 3))});
          return true;
        },
        bind);
  if (rc != SQLITE_OK) {
    *found = false;
    return finish_read(read_error(rc));
  }
  return kOk;
}

// One data file of a removal: its schema on the removal's connection, the rids removed (sorted),
// and its key files' changes.
struct IndexedFile::Impl::Removal {
  Impl* file;
  std::string schema, note_schema;
  std::vector<int64_t> rids;
  bool outside = false;
  std::vector<KeyFill> keys;
};

Error IndexedFile::Impl::remove_batch(
    int64_t batch, const std::vector<RecordPointer>& own,
    const std::vector<std::pair<Impl*, std::vector<RecordPointer>>>& others) {
  if (!open || !keeps_batches()) return kFileNotOpen;
  std::vector<Removal> files;
  files.push_back({this, "main", has_memo ? "memo" : "", own});
  for (size_t i = 0; i < others.size(); ++i) {
    Impl* f = others[i].first;
    if (!f || f == this || !f->open) return kFileNotOpen;
    const std::string schema = "part" + std::to_string(i + 1);
    files.push_back({f, schema, f->has_memo ? schema + "memo" : "", others[i].second});
  }
  for (Removal& r : files) {
    std::sort(r.rids.begin(), r.rids.end());
    r.file->end_read();
    r.file->finalize_statements();
  }

  // The data files and their note files on one connection.
  BulkConnection conn;
  int rc = store::connect(data_path(), "rw", &conn.db);
  int attached = 0;
  for (const Removal& r : files) attached += (r.schema != "main") + !r.note_schema.empty();
  if (rc == SQLITE_OK && attached > sqlite3_limit(conn.db, SQLITE_LIMIT_ATTACHED, -1))
    return kWriteError;
  for (const Removal& r : files) {
    if (rc == SQLITE_OK && r.schema != "main")
      rc = attach_on(conn.db, r.file->data_path(), r.schema);
    if (rc == SQLITE_OK && !r.note_schema.empty())
      rc = attach_on(conn.db, r.file->memo_path(), r.note_schema);
  }
  for (const Removal& r : files) {
    if (rc == SQLITE_OK) rc = configure_on(conn.db, r.schema);
    if (rc == SQLITE_OK && !r.note_schema.empty()) rc = configure_on(conn.db, r.note_schema);
  }
  if (rc == SQLITE_OK) rc = exec_on(conn.db, "BEGIN IMMEDIATE");
  if (rc != SQLITE_OK) return write_error(rc);

  // The records and their notes; every one must be there.
  for (Removal& r : files) {
    rc = data_changed_elsewhere(conn.db, r.schema, &r.outside);
    if (rc == SQLITE_OK)
      rc = sqlite3_create_function(conn.db, "hobbydex_gone", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                   &r.rids, gone_function, nullptr, nullptr);
    // A file with a value history: its triggers of a delete set aside too, the day's figures
    // moved by all the records at once, and their history removed with them (below).
    const bool history = r.file->history_held;
    const char* const kHistoryRemoval[] = {"records_history_removed", "records_days_removed"};
    if (history) {
      for (const std::string& sql :
           days_sql(r.schema, r.file->history_columns, "hobbydex_gone(r.rid)", '-'))
        if (rc == SQLITE_OK) rc = exec_on(conn.db, sql);
      for (const char* t : kHistoryRemoval)
        if (rc == SQLITE_OK) rc = exec_on(conn.db, "DROP TRIGGER " + r.schema + "." + t);
    }
    int64_t deleted = 0;
    if (rc == SQLITE_OK)
      rc = delete_rows(conn.db, r.schema, "records", "records", "hobbydex_gone(rid)",
                       r.file->data_objects, &deleted);
    for (const SchemaObject& o : r.file->data_objects)
      for (const char* t : kHistoryRemoval)
        if (history && rc == SQLITE_OK && o.name == t) rc = exec_on(conn.db, o.create_in(r.schema));
    if (rc == SQLITE_OK && deleted != static_cast<int64_t>(r.rids.size())) return kRecordNotFound;
    if (rc == SQLITE_OK && !r.note_schema.empty())
      rc = exec_on(conn.db, "DELETE FROM " + r.note_schema + ".notes WHERE hobbydex_gone(rid)");
    // The value history of the records goes with them; the day's figures keep their removal.
    if (rc == SQLITE_OK && r.file->history_held)
      rc = exec_on(conn.db, "DELETE FROM " + r.schema + ".history WHERE hobbydex_gone(rid)");
    if (rc != SQLITE_OK) return write_error(rc);
  }
  // The batch's own rows.
  const BatchTables& b = spec.batches;
  for (const char* table : {b.others, b.records, b.batches}) {
    rc = run_with(conn.db, "DELETE FROM main." + std::string(table) + " WHERE batch = ?1", batch);
    if (rc != SQLITE_OK) return write_error(rc);
  }

  // Every key file without the records' entries, side by side, up to its commit.
  // Key file k of a file without the entries of the removed records, up to its commit (on a
  // connection of its own; its new stamp in `fill`).
  auto remove_entries = [](const Impl& f, size_t k, const std::vector<int64_t>& rids,
                           KeyFill& fill) {
    int rc = store::connect(f.key_path(k), "rw", &fill.db);
    if (rc == SQLITE_OK)
      rc = exec_on(fill.db, "PRAGMA cache_size=-" + std::to_string(kKeyCacheKiB));
    if (rc == SQLITE_OK)
      rc = sqlite3_create_function(fill.db, "hobbydex_gone", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                   const_cast<std::vector<int64_t>*>(&rids), gone_function, nullptr,
                                   nullptr);
    if (rc == SQLITE_OK) rc = exec_on(fill.db, "BEGIN IMMEDIATE");
    int64_t deleted = 0;
    if (rc == SQLITE_OK)
      rc = delete_rows(fill.db, "main", "entries", "entries", "hobbydex_gone(rid)", f.key_objects,
                       &deleted);
    bool found = false;
    if (rc == SQLITE_OK)
      rc = query_int_on(fill.db, "SELECT changed FROM stamp", &fill.stamp, &found);
    if (rc == SQLITE_OK && !found) rc = SQLITE_CORRUPT;
    return rc == SQLITE_OK ? kOk : write_error(rc);
  };
  std::vector<std::pair<Removal*, size_t>> keys;
  for (Removal& r : files) {
    r.keys = std::vector<KeyFill>(r.file->spec.keys.size());
    for (size_t k = 0; !r.rids.empty() && k < r.keys.size(); ++k) keys.emplace_back(&r, k);
  }
  const size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, kRemoveThreads);
  in_parallel(keys.size(), threads, [&](size_t i) {
    auto [r, k] = keys[i];
    try {
      r->keys[k].error = remove_entries(*r->file, k, r->rids, r->keys[k]);
    } catch (...) {
      r->keys[k].error = kWriteError;
    }
  });
  for (auto [r, k] : keys)
    if (r->keys[k].error != kOk) return r->keys[k].error;

  // The key files commit, then the data files with their stamps agreed.
  in_parallel(keys.size(), threads, [&](size_t i) {
    auto [r, k] = keys[i];
    try {
      r->keys[k].error = r->keys[k].commit();
    } catch (...) {
      r->keys[k].error = kWriteError;
    }
  });
  Error e = kOk;
  for (auto [r, k] : keys)
    if (e == kOk && r->keys[k].error != kOk) e = r->keys[k].error;
  for (Removal& r : files) {
    for (size_t k = 0; e == kOk && k < r.keys.size(); ++k) {
      if (!r.keys[k].committed) continue;
      rc = exec_on(conn.db, "INSERT OR REPLACE INTO " + r.schema + ".agreed(file, stamp) VALUES (" +
                                std::to_string(k + 1) + ", " + std::to_string(r.keys[k].stamp) +
                                ")");
      if (rc != SQLITE_OK) e = write_error(rc);
    }
    if (e == kOk && !r.outside && !r.rids.empty()) {
      rc = exec_on(conn.db, "INSERT OR REPLACE INTO " + r.schema +
                                ".agreed(file, stamp) SELECT 0, " + "changed FROM " + r.schema +
                                ".stamp");
      if (rc != SQLITE_OK) e = write_error(rc);
    }
  }
  if (e == kOk) step("key files committed");
  if (e == kOk) {
    rc = exec_on(conn.db, "COMMIT");
    if (rc != SQLITE_OK) e = write_error(rc);
  }
  if (e != kOk) {
    // Key files that committed lack entries of records that are still there: each such file is
    // closed now, and opened next with its keys rebuilt.
    exec_on(conn.db, "ROLLBACK");
    for (Removal& r : files) {
      const bool ahead =
          std::any_of(r.keys.begin(), r.keys.end(), [](const KeyFill& f) { return f.committed; });
      r.keys.clear();
      if (ahead) r.file->shutdown();
    }
    return e;
  }
  for (Removal& r : files) {
    r.file->data_tally -= static_cast<int64_t>(r.rids.size());
    r.file->current = 0;
    r.file->to_start();
  }
  return kOk;
}

namespace {

// The SQL of the batch tables' damage: rows that belong to no batch (their count), and the
// batches whose rows are not what the bulk add wrote (each one's number, when and whence).
std::string rows_of_no_batch_sql(const BatchTables& b) {
  const std::string of_no_batch =
      " WHERE batch NOT IN (SELECT batch FROM main." + std::string(b.batches) + ")";
  return "SELECT (SELECT count(*) FROM main." + std::string(b.records) + of_no_batch +
         ") + (SELECT count(*) FROM main." + std::string(b.others) + of_no_batch + ")";
}

std::string damaged_batches_sql(const BatchTables& b) {
  return "SELECT batch, made, source FROM main." + std::string(b.batches) +
         " WHERE typeof(batch) != 'integer' OR typeof(made) != 'text' OR typeof(source) != 'text'"
         " OR batch IN (SELECT batch FROM main." +
         b.records +
         " WHERE typeof(rid) != 'integer' OR rid <= 0 OR typeof(name) != 'integer' OR "
         "typeof(digest) != 'integer') OR batch IN (SELECT batch FROM main." +
         b.others +
         " WHERE typeof(rid) != 'integer' OR rid <= 0 OR typeof(file) != 'text' OR typeof(name) != "
         "'text' OR typeof(digest) != 'integer')" +
         " ORDER BY batch";
}

std::string rows_of_no_batch(int64_t n) {
  return std::to_string(n) +
         (n == 1 ? " row of the import batches belongs" : " rows of the import batches belong") +
         " to no import";
}

}  // namespace

size_t IndexedFile::Impl::check_batches(std::vector<CheckFinding>& findings) {
  if (!keeps_batches()) return 0;
  const BatchTables& b = spec.batches;
  const size_t before = findings.size();
  const std::string file = data_name + ": ";
  int64_t loose = 0;
  if (query_int(rows_of_no_batch_sql(b), &loose) == SQLITE_OK && loose > 0)
    findings.push_back({file + rows_of_no_batch(loose), true});
  each_row(damaged_batches_sql(b), [&](sqlite3_stmt* s) {
    const unsigned char* made = sqlite3_column_text(s, 1);
    const unsigned char* source = sqlite3_column_text(s, 2);
    findings.push_back({file + "the batch of import " + std::to_string(sqlite3_column_int64(s, 0)) +
                            " (" + (source ? reinterpret_cast<const char*>(source) : "") + ", " +
                            (made ? reinterpret_cast<const char*>(made) : "") +
                            ") is damaged: that import can no longer be undone",
                        true});
    return true;
  });
  return findings.size() - before;
}

void IndexedFile::Impl::repair_batches(std::vector<CheckFinding>& findings, size_t first) {
  const BatchTables& b = spec.batches;
  const std::string damaged = "SELECT batch FROM (" + damaged_batches_sql(b) + ")";
  WriteTransaction tx(*this);
  int rc = tx.begin();
  for (const char* table : {b.records, b.others}) {
    if (rc == SQLITE_OK)
      rc = exec("DELETE FROM main." + std::string(table) +
                " WHERE batch NOT IN (SELECT batch FROM main." + b.batches + ") OR batch IN (" +
                damaged + ")");
  }
  if (rc == SQLITE_OK)
    rc = exec("DELETE FROM main." + std::string(b.batches) + " WHERE batch IN (" + damaged + ")");
  if (rc == SQLITE_OK) rc = tx.commit();
  std::vector<CheckFinding> again;
  if (rc == SQLITE_OK) check_batches(again);
  for (size_t i = first; i < findings.size(); ++i) {
    if (rc != SQLITE_OK)
      findings[i].unrepaired =
          std::string("the batches cannot be removed: ") + store_error_text(write_error(rc));
    else if (!again.empty())
      findings[i].unrepaired = "a check after the repair finds: " + again.front().text;
    findings[i].repaired = findings[i].unrepaired.empty();
  }
}

uint64_t IndexedFile::record_digest() const {
  return impl_->digest_of(impl_->record, impl_->memo);
}

bool IndexedFile::last_batch(Batch& out) {
  try {
    bool found = false;
    store::set_error(impl_->last_batch(out, &found));
    return found;
  } catch (...) {
    store::set_error(kReadError);
    return false;
  }
}

void IndexedFile::remove_batch(int64_t batch, const std::vector<RecordPointer>& own,
                               const std::vector<BulkRemove>& with) {
  try {
    std::vector<std::pair<Impl*, std::vector<RecordPointer>>> others;
    for (const BulkRemove& w : with)
      others.emplace_back(w.file ? w.file->impl_.get() : nullptr, w.pointers);
    store::set_error(impl_->remove_batch(batch, own, others));
  } catch (...) {
    store::set_error(kWriteError);
  }
}

}  // namespace platform
