// The check of a logical file: SQLite's integrity check of each of its files, every key file
// compared with the records it must hold, records that share the value of a no-duplicates key,
// notes without their record, and the rows of the batches a bulk add recorded that are damaged;
// with repair, the key files rebuilt and such notes and batches removed. The records themselves
// are never changed.
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/store/impl.h"

namespace platform {

using namespace store;

namespace {

constexpr int kCheckCacheKiB = 1024;  // page cache of each file while it is checked

std::string text_of(sqlite3_stmt* s, int col) {
  const unsigned char* t = sqlite3_column_text(s, col);
  return t ? reinterpret_cast<const char*>(t) : "";
}

}  // namespace

// SQLite's own check of a file's pages; each problem it names is a finding.
Error IndexedFile::Impl::integrity(const std::string& schema, const std::string& file,
                                   std::vector<CheckFinding>& findings) {
  const int rc = each_row("PRAGMA " + schema + ".integrity_check(10)", [&](sqlite3_stmt* s) {
    const std::string said = text_of(s, 0);
    if (said != "ok") findings.push_back({file + ": " + said, false});
    return true;
  });
  if (rc != SQLITE_OK) findings.push_back({file + ": " + sqlite3_errstr(rc), false});
  return kOk;
}

// Key file k holds exactly the entries of the records: their keys, made from the records and
// sorted (`made`), against the file's entries read in their order: kOk with `why` empty when it
// does, or set to the first difference; 91 when the sorted keys could not be read back.
Error IndexedFile::Impl::key_agrees(size_t k, EntrySorter& made, std::string& why) {
  const std::string schema = key_schema(k);
  int64_t entries = 0, tally = -1;
  if (query_int("SELECT count(*) FROM " + schema + ".entries", &entries) != SQLITE_OK) {
    why = "cannot be read";
    return kOk;
  }
  if (read_tally(schema, "entries", &tally) != SQLITE_OK || tally != entries) {
    why = "its count of entries is wrong";
    return kOk;
  }
  const size_t n = made.size();
  if (entries != static_cast<int64_t>(n)) {
    why = "holds " + std::to_string(entries) + " entries for " + std::to_string(n) + " records";
    return kOk;
  }
  Stmt s;
  if (prepare("SELECT key, rid FROM " + schema + ".entries ORDER BY key, rid", &s) != SQLITE_OK) {
    why = "cannot be read";
    return kOk;
  }
  const size_t w = key_width[k];
  const int sorted = made.each([&](const uint8_t* due, int64_t due_rid) {
    const int rc = sqlite3_step(s.get());
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
      why = "cannot be read";
      return false;
    }
    int c = 1;  // the entry against the record key due here: <0 it is not a record's
    int64_t rid = 0;
    if (rc == SQLITE_ROW) {
      const void* key = sqlite3_column_blob(s.get(), 0);
      const size_t bytes = static_cast<size_t>(sqlite3_column_bytes(s.get(), 0));
      rid = sqlite3_column_int64(s.get(), 1);
      c = bytes == 0 ? -1 : std::memcmp(key, due, std::min(w, bytes));
      if (c == 0) c = bytes < w ? -1 : bytes > w ? 1 : 0;
      if (c == 0) c = rid < due_rid ? -1 : rid > due_rid ? 1 : 0;
    }
    // An entry before the key due is one with a wrong key; after it, the record due has none.
    if (c != 0)
      why = "has no right entry for record pointer " + std::to_string(c < 0 ? rid : due_rid);
    return c == 0;
  });
  if (sorted != 0) return sorter_error(made, sorted);
  if (why.empty() && sqlite3_step(s.get()) == SQLITE_ROW)
    why =
        "has no right entry for record pointer " + std::to_string(sqlite3_column_int64(s.get(), 1));
  return kOk;
}

// The findings of key file k, each repairable: missing, not a file, not this file's key file,
// what SQLite's integrity check says of it, or an entry it holds wrong or lacks. The file stays
// attached when it can be opened.
Error IndexedFile::Impl::check_key_file(size_t k, EntrySorter& made,
                                        std::vector<CheckFinding>& findings) {
  sqlite3_db_release_memory(db);
  const std::string file = spec.name + key_suffix(k);
  struct stat st;
  std::string why;
  if (stat(key_path(k).c_str(), &st) != 0) {
    why = "missing";
  } else if (!S_ISREG(st.st_mode)) {
    why = "is not a file";
  } else if (attach(key_path(k), key_schema(k), "rw") != SQLITE_OK) {
    why = "cannot be opened";
  } else {
    key_attached[k] = true;
    exec("PRAGMA " + key_schema(k) + ".cache_size=-" + std::to_string(kCheckCacheKiB));
    if (check_file(key_schema(k), key_stamps[k], key_objects, kRebuildKeys) != kOk) {
      why = "is not this file's key file";
    } else {
      const size_t before = findings.size();
      integrity(key_schema(k), file, findings);
      if (findings.size() != before) {
        for (size_t i = before; i < findings.size(); ++i) findings[i].repairable = true;
        return kOk;
      }
      if (auto e = key_agrees(k, made, why); e != kOk) return e;
    }
  }
  if (!why.empty()) findings.push_back({file + ": " + why, true});
  return kOk;
}

namespace {

// The first file beside the key files, or one of them, that is not a plain file (which no
// rebuild removes), by its name; "" when there is none.
std::string first_not_a_file(const std::vector<std::string>& key_paths) {
  for (const std::string& path : key_paths) {
    for (const char* extra : {"", "-journal", "-wal", "-shm"}) {
      struct stat st;
      if (stat((path + extra).c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return path.substr(path.rfind('/') + 1) + extra;
    }
  }
  return "";
}

}  // namespace

Error IndexedFile::Impl::repair_keys(KeyEntries& made, std::vector<CheckFinding>& findings,
                                     const std::vector<std::pair<size_t, size_t>>& of_key,
                                     const std::string& shared) {
  auto mark = [&](size_t k, const std::string& unrepaired) {
    for (size_t i = of_key[k].first; i < of_key[k].second; ++i) {
      findings[i].repaired = unrepaired.empty();
      findings[i].unrepaired = unrepaired;
    }
  };
  std::vector<std::string> key_paths;
  for (size_t k = 0; k < spec.keys.size(); ++k) key_paths.push_back(key_path(k));
  auto e = do_rebuild();
  // The records were read again for the rebuild (and given new rids where theirs meant "no
  // record"): the check after it compares with them as they are now.
  if (e == kOk) e = sort_key_entries(made);
  // Temporary files that cannot be written are no finding of the collection: the check stops.
  if (e == kTempError) return e;
  if (e != kOk) {
    const std::string odd = e == kNotAFile ? first_not_a_file(key_paths) : "";
    const std::string unrepaired =
        !odd.empty() ? "the key files cannot be rebuilt while " + odd + " is not a file"
        : e == kDuplicateKey && !shared.empty()
            ? "the key files cannot be rebuilt while records share a " + shared
            : std::string("the key files cannot be rebuilt: ") + store_error_text(e);
    for (size_t k = 0; k < spec.keys.size(); ++k) mark(k, unrepaired);
    return kOk;
  }
  // Each key file that had a finding is checked again, as the check did it.
  finalize_statements();
  for (size_t k = 0; k < spec.keys.size(); ++k) {
    if (of_key[k].first == of_key[k].second) continue;
    if (key_attached[k] && exec("DETACH DATABASE " + key_schema(k)) == SQLITE_OK)
      key_attached[k] = false;
    std::vector<CheckFinding> again;
    if (const auto failed = check_key_file(k, *made[k], again); failed != kOk) return failed;
    const std::string file = spec.name + key_suffix(k) + ": ";
    std::string still = again.empty() ? "" : again.front().text;
    if (still.rfind(file, 0) == 0) still.erase(0, file.size());
    mark(k, still.empty() ? "" : "a check after the repair finds: " + still);
  }
  return kOk;
}

// SQLite's own check of the data file and the note file. Each file is read once from end to
// end: the data file's large cache would only hold memory, and what a step filled is given back
// before the next.
void IndexedFile::Impl::check_pages(std::vector<CheckFinding>& findings) {
  exec("PRAGMA main.cache_size=-" + std::to_string(kCheckCacheKiB));
  integrity("main", data_name, findings);
  sqlite3_db_release_memory(db);
  if (has_memo) integrity("memo", spec.name + std::string(".MEM"), findings);
  sqlite3_db_release_memory(db);
}

// Every key file against the entries made from the records; those of key k are
// findings[of_key[k].first, of_key[k].second).
Error IndexedFile::Impl::check_key_files(KeyEntries& made, std::vector<CheckFinding>& findings,
                                         std::vector<std::pair<size_t, size_t>>& of_key) {
  for (size_t k = 0; k < spec.keys.size(); ++k) {
    const size_t before = findings.size();
    if (auto e = check_key_file(k, *made[k], findings); e != kOk) return e;
    of_key.emplace_back(before, findings.size());
  }
  return kOk;
}

// Records that share the value of a key without duplicates; `shared` gets the fields of the
// first such key.
void IndexedFile::Impl::check_shared_values(std::vector<CheckFinding>& findings,
                                            std::string& shared) {
  for (const KeySpec& key : spec.keys) {
    if (key.duplicates) continue;
    std::string cols, names;
    for (int fi : key.fields) {
      cols += (cols.empty() ? "" : ", ") + quoted(spec.fields[fi].name);
      names += (names.empty() ? "" : ", ") + std::string(spec.fields[fi].name);
    }
    const std::string sql =
        "SELECT " + cols + ", count(*) FROM main.records GROUP BY " + cols + " HAVING count(*) > 1";
    const int n = static_cast<int>(key.fields.size());
    each_row(sql, [&](sqlite3_stmt* s) {
      std::string value;
      for (int i = 0; i < n; ++i)
        value += std::string(i ? ", " : "") + spec.fields[key.fields[i]].name + " " + text_of(s, i);
      findings.push_back({data_name + ": " + value + " is held by " +
                              std::to_string(sqlite3_column_int64(s, n)) + " records",
                          false});
      if (shared.empty()) shared = names;
      return true;
    });
  }
}

namespace {

const char* const kOrphansSql =
    "SELECT count(*) FROM memo.notes WHERE rid NOT IN (SELECT rid FROM main.records)";

std::string notes_without_record(int64_t n) {
  return std::to_string(n) + (n == 1 ? " note has" : " notes have") + " no record";
}

}  // namespace

// Notes without their record: how many (a finding when there are any).
int64_t IndexedFile::Impl::check_orphan_notes(std::vector<CheckFinding>& findings) {
  int64_t orphans = 0;
  if (has_memo && query_int(kOrphansSql, &orphans) == SQLITE_OK && orphans > 0)
    findings.push_back({spec.name + std::string(".MEM: ") + notes_without_record(orphans), true});
  return orphans;
}

// The notes without their record removed, and `found` marked repaired when a check after it
// finds none.
void IndexedFile::Impl::repair_orphan_notes(CheckFinding& found) {
  WriteTransaction tx(*this);
  int rc = tx.begin();
  if (rc == SQLITE_OK)
    rc = exec("DELETE FROM memo.notes WHERE rid NOT IN (SELECT rid FROM main.records)");
  if (rc == SQLITE_OK) rc = tx.commit();
  int64_t left = -1;
  if (rc != SQLITE_OK) {
    found.unrepaired =
        std::string("the notes cannot be removed: ") + store_error_text(write_error(rc));
  } else if (query_int(kOrphansSql, &left) != SQLITE_OK || left != 0) {
    found.unrepaired =
        "a check after the repair finds: " +
        (left < 0 ? std::string("the notes cannot be read") : notes_without_record(left));
  }
  found.repaired = found.unrepaired.empty();
}

// Reads go on without the unsound key files (see scan): each key file that does not agree with
// the entries made is detached.
Error IndexedFile::Impl::detach_unsound_keys(KeyEntries& made) {
  for (size_t k = 0; k < spec.keys.size(); ++k) {
    if (!key_attached[k]) continue;
    std::string why;
    if (auto e = key_agrees(k, *made[k], why); e != kOk) return e;
    if (!why.empty()) {
      exec("DETACH DATABASE " + key_schema(k));
      key_attached[k] = false;
    }
  }
  return kOk;
}

Error IndexedFile::Impl::check(std::vector<CheckFinding>& findings, Repair repair) {
  shutdown();
  if (auto e = open_base(TableReads::No, /*writable=*/repair == Repair::Yes); e != kOk) {
    shutdown();
    return e;
  }
  check_pages(findings);
  KeyEntries made;
  if (auto e = sort_key_entries(made); e != kOk) return e;
  std::vector<std::pair<size_t, size_t>> of_key;
  if (auto e = check_key_files(made, findings, of_key); e != kOk) return e;
  bool keys_sound = true;
  for (const auto& [first, last] : of_key) keys_sound = keys_sound && first == last;
  std::string shared;  // the fields of the first no-duplicates key whose values records share
  check_shared_values(findings, shared);
  const int64_t orphans = check_orphan_notes(findings);
  const size_t orphan_note_finding = findings.size() - 1;
  const size_t history_findings = findings.size();
  check_history(findings);
  const size_t batch_findings = findings.size();
  const size_t damaged_batches = check_batches(findings);

  if (repair == Repair::Yes) {
    if (orphans > 0) repair_orphan_notes(findings[orphan_note_finding]);
    if (batch_findings > history_findings)
      repair_history(findings, history_findings, batch_findings);
    if (damaged_batches > 0) repair_batches(findings, batch_findings);
    if (!keys_sound) {
      if (auto e = repair_keys(made, findings, of_key, shared); e != kOk) return e;
      keys_sound = true;
      for (const auto& [first, last] : of_key)
        for (size_t i = first; i < last; ++i) keys_sound = keys_sound && findings[i].repaired;
    }
  }
  if (!keys_sound)
    if (auto e = detach_unsound_keys(made); e != kOk) return e;
  // The small caches stay: what follows a check is a pass or two, not a session.
  sqlite3_db_release_memory(db);
  open = true;
  return kOk;
}

void IndexedFile::check(std::vector<CheckFinding>& findings, Repair repair) {
  try {
    store::set_error(impl_->check(findings, repair));
  } catch (...) {
    impl_->rollback();
    store::set_error(kReadError);
  }
}

}  // namespace platform
