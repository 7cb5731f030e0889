// A copy of a logical file's data file and note file, as one moment of both, with SQLite's
// online backup: page by page under a snapshot (snapshot.cpp), so the program may have the
// files open meanwhile; a save it makes waits until the copy is done. The key files are not
// copied: they are rebuilt from the records when the copy is opened.
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/store/impl.h"

namespace platform {

using namespace store;

namespace {

// Copies schema `schema` of `source` into a new database file `target`.
int copy_schema(sqlite3* source, const std::string& schema, const std::string& target) {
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
  if (rc != SQLITE_OK) {
    ::unlink(target.c_str());
    return write_error(rc);
  }
  return kOk;
}

}  // namespace

int IndexedFile::Impl::backup_to(const std::string& target_dir) {
  if (int e = hold_snapshot(); e != kOk) return e;
  const std::string prefix = target_dir + "/" + spec.name;
  int e = copy_schema(db, "main", prefix + ".DAT");
  if (e == kOk && has_memo) e = copy_schema(db, "memo", prefix + ".MEM");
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
