// The bulk add's other files and its commit (bulk.h): after the first file's records, those of
// the other files it adds to, their key files filled, then every key file committed and the data
// files last, recording the key files' new stamps as agreed (or the files closed to have their keys
// rebuilt when the commit fails between them).
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/store/bulk.h"
#include "platform/store/codec.h"
#include "platform/store/parallel.h"
#include "platform/ui/types.h"

namespace platform {

using namespace store;

// ---- the calling thread: the other files, the commit ------------------------------------------

// After the first file's records: the other files', every key file filled, and the commit.
Error IndexedFile::Impl::BulkWrite::finish() {
  if (data_error_ != kOk) return data_error_;
  if (const auto e = take_parts(); e != kOk) return e;
  fill_parts();
  if (filler_.joinable())
    filler_.join();
  else
    fill_all();
  read_all_ = true;
  int64_t added = 0;
  for (const BulkTarget& t : targets_) added += t.added;
  if (added == 0) return kOk;  // nothing to commit
  if (const auto e = fills_error(); e != kOk) return e;
  if (log_) {
    if (const auto e = log_others(); e != kOk) return e;
  }
  return commit();
}

// The other files' records, now that the first file's have all come: each file is taken up with
// its first record.
Error IndexedFile::Impl::BulkWrite::take_parts() {
  for (size_t i = 1; i < targets_.size(); ++i)
    if (const auto e = take_part(targets_[i]); e != kOk) return e;
  return kOk;
}

Error IndexedFile::Impl::BulkWrite::take_part(BulkTarget& t) {
  Impl& f = *t.file;
  f.end_read();
  f.finalize_statements();
  std::optional<RowBatch> rows, notes;
  while ((*t.next)()) {
    if (!rows) {
      if (const auto e = begin_target(t); e != kOk) return e;
      rows.emplace(conn_.db, t.schema + ".records(" + insert_columns(f.spec) + "rid)",
                   static_cast<int>(f.spec.fields.size()), f.spec.record_size,
                   [&f](sqlite3_stmt* s, int first, const uint8_t* rec) {
                     return f.bind_fields(s, rec, first, Binding::Lasting);
                   });
      if (f.has_memo)
        notes.emplace(conn_.db, t.note_schema + ".notes(note, rid)", 1, f.spec.memo_size,
                      [&f](sqlite3_stmt* s, int first, const uint8_t* note) {
                        return bind_text(s, first, note, f.spec.memo_size, Binding::Lasting);
                      });
    }
    if (const auto e = add_part_record(t, *rows, notes ? &*notes : nullptr); e != kOk) return e;
  }
  if (!rows) return kOk;
  int rc = rows->run();
  if (rc == SQLITE_OK && notes) rc = notes->run();
  return rc == SQLITE_OK ? finish_target(t) : write_error(rc);
}

Error IndexedFile::Impl::BulkWrite::add_part_record(BulkTarget& t, RowBatch& rows,
                                                    RowBatch* notes) {
  Impl& f = *t.file;
  int64_t rid = 0;
  int rc = SQLITE_OK;
  if (t.highest < kHighestRid) {
    rid = ++t.highest;
  } else {
    if ((rc = rows.run()) != SQLITE_OK || (notes && (rc = notes->run()) != SQLITE_OK))
      return write_error(rc);
    if (const auto e = free_rid_on(conn_.db, t.schema, &rid); e != kOk) return e;
    t.free_rids.push_back(rid);
  }
  if ((rc = rows.add(rid, f.record)) != SQLITE_OK) return write_error(rc);
  if (notes && !f.note_blank(f.memo) && (rc = notes->add(rid, f.memo)) != SQLITE_OK)
    return write_error(rc);
  if (log_) t.logged.push_back({rid, f.name_of(f.record), f.digest_of(f.record, f.memo)});
  std::vector<uint8_t> key;
  for (size_t k = 0; k < f.spec.keys.size(); ++k)
    if (const auto e = f.add_entry(*t.entries[k], k, f.record, rid, key); e != 0)
      return sorter_error(*t.entries[k], e);
  ++t.added;
  return kOk;
}

// Every key file of the other files filled, up to its commit.
void IndexedFile::Impl::BulkWrite::fill_parts() {
  std::vector<std::pair<BulkTarget*, size_t>> keys_of_parts;
  for (size_t i = 1; i < targets_.size(); ++i)
    for (size_t k = 0; targets_[i].added > 0 && k < targets_[i].fills.size(); ++k)
      keys_of_parts.emplace_back(&targets_[i], k);
  in_parallel(keys_of_parts.size(), threads_, [&](size_t task) {
    auto [t, k] = keys_of_parts[task];
    try {
      t->fills[k].error = fill_target_key(*t, k);
    } catch (...) {
      t->fills[k].error = kWriteError;
    }
    t->entries[k].reset();
  });
}

Error IndexedFile::Impl::BulkWrite::fills_error() const {
  for (const BulkTarget& t : targets_)
    for (const KeyFill& f : t.fills)
      if (f.error != kOk) return f.error;
  return kOk;
}

// Every key file is ready: they commit, then the data files, recording the key files' new
// stamps as agreed.
Error IndexedFile::Impl::BulkWrite::commit() {
  auto e = commit_key_files();
  if (e == kOk) e = record_agreed_stamps();
  if (e == kOk) step("key files committed");
  if (e == kOk) {
    if (const int rc = exec_on(conn_.db, "COMMIT"); rc != SQLITE_OK) e = write_error(rc);
  }
  if (e != kOk) {
    undo_after(e);
    return e;
  }
  after_commit();
  return kOk;
}

Error IndexedFile::Impl::BulkWrite::commit_key_files() {
  std::vector<KeyFill*> ready;
  for (BulkTarget& t : targets_)
    for (KeyFill& f : t.fills)
      if (f.db) ready.push_back(&f);
  in_parallel(ready.size(), threads_, [&](size_t i) {
    try {
      ready[i]->error = ready[i]->commit();
    } catch (...) {
      ready[i]->error = kWriteError;
    }
  });
  for (const KeyFill* f : ready)
    if (f->error != kOk) return f->error;
  return kOk;
}

Error IndexedFile::Impl::BulkWrite::record_agreed_stamps() {
  for (const BulkTarget& t : targets_) {
    for (size_t k = 0; k < t.fills.size(); ++k) {
      if (!t.fills[k].committed) continue;
      const int rc = exec_on(conn_.db, "INSERT OR REPLACE INTO " + t.schema +
                                           ".agreed(file, stamp) VALUES (" + std::to_string(k + 1) +
                                           ", " + std::to_string(t.fills[k].stamp) + ")");
      if (rc != SQLITE_OK) return write_error(rc);
    }
  }
  return kOk;
}

// Key files hold the new entries while the records are not there: each file whose key files
// committed is closed now, and opened next with those keys rebuilt.
void IndexedFile::Impl::BulkWrite::undo_after(int /*error*/) {
  exec_on(conn_.db, "ROLLBACK");
  for (BulkTarget& t : targets_) {
    const bool ahead =
        std::any_of(t.fills.begin(), t.fills.end(), [](const KeyFill& f) { return f.committed; });
    t.fills.clear();
    if (ahead) t.file->shutdown();
  }
}

void IndexedFile::Impl::BulkWrite::after_commit() {
  for (BulkTarget& t : targets_) {
    t.file->data_tally += t.added;
    t.file->current = 0;
    t.file->to_start();
  }
}
}  // namespace platform
