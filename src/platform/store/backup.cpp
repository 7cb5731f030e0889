// A copy of a logical file's data file and note file, as one moment of both, with SQLite's
// online backup: page by page under a snapshot (snapshot.cpp), so the program may have the
// files open meanwhile; a save it makes waits until the copy is done. Each copy is then proved
// by SQLite's integrity check (a page copy of a damaged file is damaged alike). The key files
// are not copied: they are rebuilt from the records when the copy is opened.
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/store/impl.h"

namespace platform {

using namespace store;

namespace {

// SQLite's first finding, on one line: the name of the database it names first is left out
// (the file's own name is told with it), further lines are joined with "; ".
std::string one_line(std::string said) {
  if (said.rfind("*** in database ", 0) == 0 && said.find('\n') != std::string::npos)
    said.erase(0, said.find('\n') + 1);
  for (size_t at = said.find('\n'); at != std::string::npos; at = said.find('\n', at))
    said.replace(at, 1, "; ");
  return said;
}

// SQLite's integrity check of the copy in `target` (file `name`), read only, so that nothing is
// written beside it: kOk, or `damaged` (the number for that file) with the check's first
// finding noted; a check that could not be made is a failure too.
Error check_copy(const std::string& target, const std::string& name, Error damaged) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(uri(target, "ro").c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                           nullptr);
  std::string said;
  if (rc == SQLITE_OK) {
    Stmt s;
    rc = prepare_once(db, "PRAGMA integrity_check(1)", &s);
    if (rc == SQLITE_OK && (rc = sqlite3_step(s.get())) == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(s.get(), 0);
      said = text ? reinterpret_cast<const char*>(text) : "";
      rc = SQLITE_OK;
    }
    s.reset();
  }
  sqlite3_close(db);
  if (rc == SQLITE_OK && said == "ok") return kOk;
  const auto e = rc == SQLITE_OK || (rc & 0xFF) == SQLITE_CORRUPT || (rc & 0xFF) == SQLITE_NOTADB
                     ? damaged
                     : write_error(rc);
  note_detail(e, name + " is damaged: " + (rc == SQLITE_OK ? one_line(said) : sqlite3_errstr(rc)));
  return e;
}

// Copies schema `schema` of `source` into a new database file `target` (file `name`, `damaged`
// the number told when the copy fails the integrity check).
Error copy_schema(sqlite3* source, const std::string& schema, const std::string& target,
                  const std::string& name, Error damaged) {
  struct stat st;
  if (lstat(target.c_str(), &st) == 0) return kFileExists;
  if (errno != ENOENT) return errno_error(errno);
  sqlite3* dest = nullptr;
  int rc = sqlite3_open_v2(uri(target, "rwc").c_str(), &dest,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_backup* b = sqlite3_backup_init(dest, "main", source, schema.c_str());
    if (!b) {
      rc = sqlite3_errcode(dest);
    } else {
      rc = sqlite3_backup_step(b, -1);
      const int finish = sqlite3_backup_finish(b);
      rc = rc == SQLITE_DONE ? finish : rc;
    }
  }
  if (sqlite3_close(dest) != SQLITE_OK && rc == SQLITE_OK) rc = SQLITE_IOERR;
  auto e = rc == SQLITE_OK ? check_copy(target, name, damaged) : write_error(rc);
  if (e != kOk) ::unlink(target.c_str());
  return e;
}

}  // namespace

Error IndexedFile::Impl::backup_to(const std::string& target_dir) {
  if (auto e = hold_snapshot(); e != kOk) return e;
  const std::string prefix = target_dir + "/" + spec.name;
  auto e = copy_schema(db, "main", prefix + ".DAT", data_name, kInvalidDataFile);
  if (e == kOk && has_memo)
    e = copy_schema(db, "memo", prefix + ".MEM", spec.name + std::string(".MEM"), kInvalidMemo);
  end_read();
  return e;
}

void IndexedFile::backup_to(const std::string& dir) {
  try {
    store::set_error(impl_->backup_to(dir));
  } catch (...) {
    store::set_error(kWriteError);
  }
}

}  // namespace platform
