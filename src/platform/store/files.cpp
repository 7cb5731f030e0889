// Opening, creating, rebuilding and closing the files of a logical file; the lock that keeps a
// second copy of the program out (flock() on the collection directory, taken before any file
// there is opened or made, held while a file is open); SQLite plumbing.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/store/codec.h"
#include "platform/store/impl.h"
#include "platform/store/row_batch.h"

namespace platform::store {

constexpr int kRebuildCacheKiB = 1024;          // page cache of each key file in a rebuild
constexpr int kRebuildDataKiB = 1024;           // and of the data file
constexpr size_t kEntriesPerInsert = 128;       // key entries inserted by one statement
constexpr size_t kEntriesWrittenBehind = 8192;  // entries between starts of writing out

StoreStepHook step_hook = nullptr;

void step(const char* name) {
  if (step_hook) step_hook(name);
}

struct CollectionLock {
  int fd = -1;
  pid_t pid = 0;  // a child made by fork() inherits the object, not the lock's ownership
  dev_t dev = 0;
  ino_t ino = 0;
  ~CollectionLock() {
    if (fd >= 0) ::close(fd);
  }
};

namespace {

// The locks this process holds, one per collection directory.
std::vector<std::weak_ptr<CollectionLock>>& held_locks() {
  static std::vector<std::weak_ptr<CollectionLock>> locks;
  return locks;
}

// The lock of the directory `path`: shared with the files of this process already open there,
// else taken (flock on the directory itself, so that no second copy makes a file in it).
Error lock_directory(const char* path, std::shared_ptr<CollectionLock>* out) {
  const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno_error(errno);
  struct stat st;
  if (fstat(fd, &st) != 0) {
    const auto e = errno;
    ::close(fd);
    return errno_error(e);
  }
  auto& locks = held_locks();
  std::erase_if(locks, [](const auto& w) { return w.expired(); });
  for (const auto& w : locks) {
    if (auto lock = w.lock();
        lock && lock->pid == getpid() && lock->dev == st.st_dev && lock->ino == st.st_ino) {
      ::close(fd);
      *out = std::move(lock);
      return kOk;
    }
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const auto e = errno;
    ::close(fd);
    return e == EWOULDBLOCK ? kFileInUse : errno_error(e);
  }
  auto lock = std::make_shared<CollectionLock>();
  lock->fd = fd;
  lock->pid = getpid();
  lock->dev = st.st_dev;
  lock->ino = st.st_ino;
  locks.push_back(lock);
  *out = std::move(lock);
  return kOk;
}

}  // namespace

int prepare_once(sqlite3* db, const std::string& sql, Stmt* out) {
  sqlite3_stmt* raw = nullptr;
  const int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr);
  out->reset(raw);
  return rc;
}

int exec_on(sqlite3* db, const std::string& sql) {
  return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
}

int query_int_on(sqlite3* db, const std::string& sql, int64_t* value, bool* found) {
  Stmt held;
  int rc = prepare_once(db, sql, &held);
  sqlite3_stmt* s = held.get();
  if (rc == SQLITE_OK) {
    rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) {
      *value = sqlite3_column_int64(s, 0);
      if (found) *found = true;
      rc = sqlite3_step(s) == SQLITE_ROW ? SQLITE_CORRUPT : SQLITE_OK;  // one row only
    } else if (rc == SQLITE_DONE) {
      if (found) *found = false;
      rc = SQLITE_OK;
    }
  }
  return rc;
}

int write_through(sqlite3* db, const char* schema) {
  sqlite3_file* file = nullptr;
  if (sqlite3_file_control(db, schema, SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
      !file->pMethods)
    return SQLITE_OK;
  return file->pMethods->xSync(file, SQLITE_SYNC_NORMAL);
}

int64_t pages_of(const std::string& path) {
  sqlite3* db = nullptr;
  int64_t pages = -1;
  if (sqlite3_open_v2(uri(path, "rw").c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI,
                      nullptr) == SQLITE_OK) {
    each_row_on(db, "PRAGMA page_count", [&](sqlite3_stmt* s) {
      pages = sqlite3_column_int64(s, 0);
      return false;
    });
  }
  sqlite3_close_v2(db);
  return pages;
}

int connect(const std::string& file, const char* mode, sqlite3** db) {
  // SQLite counts every allocation under one lock unless told not to; the store never asks for
  // the counts, and threads filling key files side by side would wait on each other for it.
  // Only possible before SQLite's first use in the process; later it fails and changes nothing.
  static const int untallied = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  (void)untallied;
  const std::string name = uri(file, mode);
  // The connection may create files, so that rebuild_keys() can attach new key files with
  // mode=rwc; every file opened with mode=rw must exist.
  const int flags =
      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
  const int rc = sqlite3_open_v2(name.c_str(), db, flags, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_close_v2(*db);
    *db = nullptr;
    return rc;
  }
  sqlite3_extended_result_codes(*db, 1);
  sqlite3_busy_timeout(*db, 2000);
  return SQLITE_OK;
}

}  // namespace platform::store

namespace platform {

using namespace store;

void set_store_step_hook(StoreStepHook hook) {
  step_hook = hook;
}

int store::Connection::exec(const std::string& sql) {
  return exec_on(db, sql);
}

// Runs a statement with one number bound to ?1.
int store::Connection::exec_with(const std::string& sql, int64_t value) {
  Stmt s;
  int rc = prepare(sql, &s);
  if (rc == SQLITE_OK) {
    sqlite3_bind_int64(s.get(), 1, value);
    rc = run(s.get());
  }
  return rc;
}

// Runs a statement that returns no rows and resets it.
int store::Connection::run(sqlite3_stmt* s) {
  const int rc = sqlite3_step(s);
  sqlite3_reset(s);
  return rc == SQLITE_DONE || rc == SQLITE_ROW ? SQLITE_OK : rc;
}

// One integer from a query run once (open checks).
int store::Connection::query_int(const std::string& sql, int64_t* value, bool* found) {
  return query_int_on(db, sql, value, found);
}

int store::Connection::attach(const std::string& file, const std::string& schema,
                              const char* mode) {
  Stmt s;
  int rc = prepare("ATTACH DATABASE ?1 AS " + schema, &s);
  if (rc == SQLITE_OK) {
    const std::string name = uri(file, mode);
    sqlite3_bind_text(s.get(), 1, name.c_str(), -1, SQLITE_TRANSIENT);
    rc = sqlite3_step(s.get());
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
  }
  return rc;
}

int IndexedFile::Impl::open_connection(const std::string& file, const char* mode) {
  functions_on = nullptr;  // a new connection has none of a find's functions yet
  const int rc = connect(file, mode, &db);
  return rc == SQLITE_OK ? add_key_function() : rc;
}

Error IndexedFile::Impl::take_lock() {
  if (collection_lock) return kOk;
  return lock_directory(dir.empty() ? "/" : dir.c_str(), &collection_lock);
}

void IndexedFile::Impl::finalize_statements() {
  drop_streams();
  for (auto& o : orders) o = OrderStatements{};
  for (auto& k : keys) k = KeyStatements{};
  for (auto& a : agree_stmts) a.reset();
  by_pointer.reset();
  insert_record.reset();
  update_record.reset();
  delete_record.reset();
  insert_note.reset();
  delete_note.reset();
  count_records.reset();
  tally_records.reset();
  highest_rid.reset();
  free_rid.reset();
  begin_stmt.reset();
  begin_read_stmt.reset();
  noted_stmt.reset();
  note_stmt.reset();
  commit_stmt.reset();
  rollback_stmt.reset();
  keys_in_step_stmt.reset();
  find_stmts.clear();
  history_stmt.reset();
}

// Closes everything; the error state is not touched.
void IndexedFile::Impl::shutdown() {
  end_read();
  finalize_statements();
  if (db) sqlite3_close_v2(db);
  db = nullptr;
  functions_on = nullptr;
  collection_lock.reset();  // after the connection: its locks are gone by now
  open = false;
  std::fill(key_attached.begin(), key_attached.end(), false);
  current = 0;
  order = -1;
  to_start();
}

Error IndexedFile::Impl::remove_files() {
  // Only the files of the directory this file has open, which stays locked until they are gone.
  const std::shared_ptr<CollectionLock> lock = collection_lock;
  if (!lock) return kFileNotOpen;
  shutdown();
  auto e = kOk;
  for (const std::string& file : all_paths())
    for (const char* extra : {"", "-journal"})
      if (::unlink((file + extra).c_str()) != 0 && errno != ENOENT && e == kOk)
        e = errno_error(errno);
  return e;
}

bool IndexedFile::Impl::take_directory() {
  char buf[PATH_MAX];
  if (!getcwd(buf, sizeof buf)) return false;
  dir = buf;
  if (dir == "/") dir.clear();
  return true;
}

int IndexedFile::Impl::read_tally(const std::string& schema, const char* column, int64_t* value) {
  bool found = false;
  const int rc =
      query_int("SELECT " + std::string(column) + " FROM " + schema + ".tally", value, &found);
  if (rc != SQLITE_OK) return rc;
  return found ? SQLITE_OK : SQLITE_CORRUPT;
}

// Data file and note file: after this the file can be used or its keys rebuilt.
Error IndexedFile::Impl::open_base(TableReads reads, bool writable, Older older) {
  if (!valid_spec) return kInvalidDataFile;
  if (!take_directory()) return kAccessDenied;
  if (auto e = take_lock(); e != kOk) return e;
  const std::string data = data_path();
  struct stat st;
  if (stat(data.c_str(), &st) != 0) return errno == ENOENT ? kFileNotFound : kAccessDenied;
  if (!S_ISREG(st.st_mode)) return kNotAFile;
  // SQLite would quietly open a file it may not write read-only; the program must write.
  const int mode = writable ? R_OK | W_OK : R_OK;
  if (access(data.c_str(), mode) != 0) return errno_error(errno);
  // The rollback journals are created next to the files.
  if (writable && access(dir.empty() ? "/" : dir.c_str(), W_OK | X_OK) != 0) return kAccessDenied;

  int rc = open_connection(data, "rw");
  if (rc != SQLITE_OK) return open_error(rc, kInvalidDataFile);
  int64_t pages = -1;
  if (query_int("PRAGMA main.page_count", &pages) == SQLITE_OK && pages == 0 && never_made())
    return kFileNotFound;  // create() makes it afresh
  // A check that only reads (and an open asked to) takes a file of an earlier version with change
  // stamps as it is; every other open brings it to this version (a file of version 1 always: its
  // keys are then rebuilt).
  const bool as_is = !writable || older == Older::AsIs;
  if (auto e = check_data_version(as_is ? 2 : kUpgradeEvery, /*may_write=*/true); e != kOk)
    return e;
  if (reads == TableReads::Yes) {
    const auto& objects = data_objects_at[static_cast<size_t>(data_version - 1)];
    if (auto e = read_each_table("main", objects, kInvalidDataFile); e != kOk) return e;
  }
  rc = read_tally("main", "records", &data_tally);
  if (rc != SQLITE_OK) return open_error(rc, kInvalidDataFile);
  int64_t lowest = 0;
  bool any = false;
  rc = query_int("SELECT rid FROM main.records ORDER BY rid LIMIT 1", &lowest, &any);
  if (rc != SQLITE_OK) return open_error(rc, kInvalidDataFile);
  low_rids = any && lowest <= 0;
  int64_t changed = 0, agreed = 0;
  data_agreed = read_stamp("main", 0, &changed) && read_stamp("", 0, &agreed) && changed == agreed;
  rc = configure_schema("main");
  if (rc != SQLITE_OK) return open_error(rc, kInvalidDataFile);

  if (has_memo) {
    const std::string mem = memo_path();
    if (stat(mem.c_str(), &st) != 0) return errno == ENOENT ? kMemoNotFound : kAccessDenied;
    if (!S_ISREG(st.st_mode)) return kNotAFile;
    if (access(mem.c_str(), mode) != 0) return errno_error(errno);
    rc = attach(mem, "memo", "rw");
    if (rc != SQLITE_OK) return open_error(rc, kInvalidMemo);
    if (auto e = check_file("memo", memo_stamp, memo_objects, kInvalidMemo); e != kOk) return e;
    if (reads == TableReads::Yes) {
      if (auto e = read_each_table("memo", memo_objects, kInvalidMemo); e != kOk) return e;
    }
    rc = configure_schema("memo");
    if (rc != SQLITE_OK) return open_error(rc, kInvalidMemo);
  }
  return kOk;
}

Error IndexedFile::Impl::open_key(size_t k) {
  const std::string file = key_path(k);
  struct stat st;
  if (stat(file.c_str(), &st) != 0) return errno == ENOENT ? kRebuildKeys : kAccessDenied;
  if (!S_ISREG(st.st_mode)) return kNotAFile;  // a rebuild could not make it
  if (access(file.c_str(), R_OK | W_OK) != 0) return errno_error(errno);
  const std::string schema = key_schema(k);
  int rc = attach(file, schema, "rw");
  if (rc != SQLITE_OK) return open_error(rc, kRebuildKeys);
  key_attached[k] = true;
  if (auto e = check_file(schema, key_stamps[k], key_objects, kRebuildKeys); e != kOk) return e;
  if (auto e = read_each_table(schema, key_objects, kRebuildKeys); e != kOk) return e;
  int64_t entries = 0;
  rc = read_tally(schema, "entries", &entries);
  if (rc != SQLITE_OK) return open_error(rc, kRebuildKeys);
  if (entries != data_tally) return kRebuildKeys;
  // The key file agrees with the data file as it is only when neither has changed since the
  // program last saw them agree.
  int64_t changed = 0, agreed = 0;
  if (!data_agreed || !read_stamp(schema, 0, &changed) ||
      !read_stamp("", static_cast<int>(k + 1), &agreed) || changed != agreed)
    return kRebuildKeys;
  rc = configure_schema(schema);
  if (rc != SQLITE_OK) return open_error(rc, kRebuildKeys);
  return kOk;
}

Error IndexedFile::Impl::do_open(Older older) {
  shutdown();
  if (auto e = open_base(TableReads::Yes, true, older); e != kOk) {
    shutdown();
    return e;
  }
  // Records whose rid means "no record" get new ones in the rebuild.
  if (low_rids) return kRebuildKeys;
  for (size_t k = 0; k < spec.keys.size(); ++k) {
    const auto e = open_key(k);
    if (e == kRebuildKeys) return e;  // connection and lock stay for rebuild_keys()
    if (e != kOk) {
      shutdown();
      return e;
    }
  }
  open = true;
  return kOk;
}

std::vector<std::string> IndexedFile::Impl::all_paths() const {
  std::vector<std::string> out{data_path()};
  for (size_t k = 0; k < spec.keys.size(); ++k) out.push_back(key_path(k));
  if (has_memo) out.push_back(memo_path());
  return out;
}

// A first start killed before its files were complete leaves a data file and perhaps other
// files that hold no page at all (once the journals beside them are rolled back): a file that
// was never made. True when the data file and every other file there is are such files.
bool IndexedFile::Impl::never_made() const {
  for (const std::string& p : all_paths()) {
    struct stat st;
    if (lstat(p.c_str(), &st) != 0) {
      if (errno != ENOENT || p == data_path()) return false;
    } else if (!S_ISREG(st.st_mode) || pages_of(p) != 0) {
      return false;
    }
  }
  return true;
}

Error IndexedFile::Impl::do_create() {
  shutdown();
  if (!valid_spec) return kInvalidDataFile;
  if (!take_directory()) return kAccessDenied;
  if (access(dir.empty() ? "/" : dir.c_str(), W_OK | X_OK) != 0) return kAccessDenied;
  // Everything below happens under the lock: no other copy makes or removes a file meanwhile.
  if (auto e = take_lock(); e != kOk) return e;
  const auto e = create_under_lock();
  if (e != kOk) shutdown();
  return e;
}

Error IndexedFile::Impl::create_under_lock() {
  const std::vector<std::string> paths = all_paths();
  for (const std::string& p : paths) {
    struct stat st;
    if (stat(p.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return kNotAFile;
  }
  struct stat old;
  if (lstat(paths[0].c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    // What a killed first start left is made afresh. The data file goes last: killed on the
    // way, this leaves files that the next start still knows as never made.
    if (!never_made()) return kFileExists;
    for (auto p = paths.rbegin(); p != paths.rend(); ++p) ::unlink(p->c_str());
  }
  for (const std::string& p : paths) {
    struct stat st;
    if (lstat(p.c_str(), &st) == 0) return kFileExists;
    if (errno != ENOENT) return errno_error(errno);
  }
  // Each file is made here, empty, so that a create that fails removes exactly the files it
  // made and never one that something else put there meanwhile.
  std::vector<std::string> made;
  auto e = kOk;
  for (const std::string& p : paths) {
    const int fd = ::open(p.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      e = errno == EEXIST ? kFileExists : errno_error(errno);
      break;
    }
    ::close(fd);
    made.push_back(p);
    if (made.size() == 1) step("data file made");
  }
  if (e == kOk) e = create_files();
  if (e == kOk) {
    open = true;
    return kOk;
  }
  // The connection goes first, the lock only after the files are gone.
  const std::shared_ptr<CollectionLock> lock = collection_lock;
  shutdown();
  for (auto p = made.rbegin(); p != made.rend(); ++p) {
    ::unlink((*p + "-journal").c_str());
    ::unlink(p->c_str());
  }
  return e;
}

Error IndexedFile::Impl::create_files() {
  int rc = open_connection(data_path(), "rwc");
  if (rc == SQLITE_OK) rc = configure_schema("main");
  if (rc == SQLITE_OK && has_memo) {
    rc = attach(memo_path(), "memo", "rwc");
    if (rc == SQLITE_OK) rc = configure_schema("memo");
  }
  for (size_t k = 0; rc == SQLITE_OK && k < spec.keys.size(); ++k) {
    rc = attach(key_path(k), key_schema(k), "rwc");
    if (rc == SQLITE_OK) {
      key_attached[k] = true;
      rc = configure_schema(key_schema(k));
    }
  }
  if (rc != SQLITE_OK) return write_error(rc);

  WriteTransaction tx(*this);
  rc = tx.begin();
  if (rc == SQLITE_OK) rc = create_schema("main", data_objects, data_stamp);
  if (rc == SQLITE_OK) rc = exec("INSERT INTO main.tally(records) VALUES (0)");
  if (rc == SQLITE_OK) rc = exec("INSERT INTO main.stamp(changed) VALUES (random())");
  if (rc == SQLITE_OK) rc = agree(0);
  if (rc == SQLITE_OK && has_memo) rc = create_schema("memo", memo_objects, memo_stamp);
  for (size_t k = 0; rc == SQLITE_OK && k < spec.keys.size(); ++k) {
    rc = create_schema(key_schema(k), key_objects, key_stamps[k]);
    if (rc == SQLITE_OK) rc = exec("INSERT INTO " + key_schema(k) + ".tally(entries) VALUES (0)");
    if (rc == SQLITE_OK)
      rc = exec("INSERT INTO " + key_schema(k) + ".stamp(changed) VALUES (random())");
    if (rc == SQLITE_OK) rc = agree(k + 1);
  }
  if (rc == SQLITE_OK) rc = tx.commit();
  if (rc != SQLITE_OK) return write_error(rc);
  data_tally = 0;
  history_held = has_history;
  return kOk;
}

Error IndexedFile::Impl::do_rebuild() {
  if (!db) {
    if (auto e = open_base(); e != kOk) {
      shutdown();
      return e;
    }
  }
  for (size_t k = 0; k < spec.keys.size(); ++k) {
    for (const char* extra : {"", "-journal", "-wal", "-shm"}) {
      struct stat st;
      if (stat((key_path(k) + extra).c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return kNotAFile;
    }
  }
  open = false;
  end_read();
  finalize_statements();
  for (size_t k = 0; k < spec.keys.size(); ++k) {
    if (key_attached[k]) {
      const int rc = exec("DETACH DATABASE " + key_schema(k));
      if (rc != SQLITE_OK) return write_error(rc);
      key_attached[k] = false;
    }
  }
  // The records are read once, in order, in no need of the large cache of the passes in key
  // order.
  if (int rc = exec("PRAGMA main.cache_size=-" + std::to_string(kRebuildDataKiB)); rc != SQLITE_OK)
    return write_error(rc);
  sqlite3_db_release_memory(db);
  // Every record's key entries, sorted from one pass over the records; records that would give
  // a no-duplicates key two entries refuse the rebuild before any key file is touched.
  KeyEntries entries;
  if (auto e = sort_key_entries(entries); e != kOk) return e;
  for (size_t k = 0; k < spec.keys.size(); ++k)
    if (auto e = spec.keys[k].duplicates ? kOk : find_duplicate(*entries[k]); e != kOk) return e;
  step("key entries sorted");
  for (size_t k = 0; k < spec.keys.size(); ++k) {
    const std::string file = key_path(k);
    for (const char* extra : {"", "-journal", "-wal", "-shm"}) {
      if (::unlink((file + extra).c_str()) != 0 && errno != ENOENT) return errno_error(errno);
    }
  }
  int rc = SQLITE_OK;
  for (size_t k = 0; rc == SQLITE_OK && k < spec.keys.size(); ++k) {
    rc = attach(key_path(k), key_schema(k), "rwc");
    if (rc == SQLITE_OK) {
      key_attached[k] = true;
      rc = configure_schema(key_schema(k));
    }
    // A key file is written in order, each page once: a small cache will do, and with every
    // key file of a large collection in memory at once the rebuild would be the program's
    // largest use of memory.
    if (rc == SQLITE_OK)
      rc = exec("PRAGMA " + key_schema(k) + ".cache_size=-" + std::to_string(kRebuildCacheKiB));
  }

  if (rc != SQLITE_OK) return write_error(rc);

  auto e = fill_keys(entries);
  for (size_t k = 0; k < spec.keys.size(); ++k)
    exec("PRAGMA " + key_schema(k) + ".cache_size=-2000");
  exec("PRAGMA main.cache_size=-" + std::to_string(kDataCacheKiB));
  entries.clear();
  sqlite3_db_release_memory(db);
  if (e != kOk) return e;
  open = true;
  return kOk;
}

Error IndexedFile::Impl::fill_keys(KeyEntries& entries) {
  WriteTransaction tx(*this);
  int rc = tx.begin();
  for (size_t k = 0; rc == SQLITE_OK && k < spec.keys.size(); ++k)
    rc = create_schema(key_schema(k), key_objects, key_stamps[k], Triggers::Left);
  if (rc != SQLITE_OK) return write_error(rc);
  // The entries were sorted before the write began: records given new rids here, or changed by
  // another program since, are sorted again.
  int64_t stamp = 0;
  if (sorted_low_rids || !read_stamp("main", 0, &stamp) || stamp != sorted_stamp) {
    if (auto e = renumber_low_rids(); e != kOk) return e;
    if (auto e = sort_key_entries(entries); e != kOk) return e;
  }
  low_rids = false;

  const int64_t n = sorted_records;
  for (size_t k = 0; k < spec.keys.size(); ++k) {
    if (auto e = insert_entries({db, key_schema(k)}, k, *entries[k], HeldEntries::Unchecked);
        e != kOk)
      return e;
    std::string schema = key_schema(k);
    rc = exec_with("INSERT INTO " + schema + ".tally(entries) VALUES (?1)", n);
    if (rc == SQLITE_OK) rc = exec("INSERT INTO " + schema + ".stamp(changed) VALUES (random())");
    for (const SchemaObject& o : key_objects) {
      if (rc == SQLITE_OK && o.type == "trigger") rc = exec(o.create_in(schema));
    }
    if (rc == SQLITE_OK) rc = agree(k + 1);
    // The file's pages are written out now and its cache given back, so that the caches of
    // the files filled before do not all stay full until the commit.
    if (rc == SQLITE_OK) rc = sqlite3_db_cacheflush(db);
    if (rc != SQLITE_OK) return write_error(rc);
    sqlite3_db_release_memory(db);
  }
  // The data tally is set right too, should it ever have drifted.
  if (data_tally != n) rc = exec_with("UPDATE main.tally SET records = ?1", n);
  // So is the data file's stamp, should its row have been removed; the key files agree with it.
  if (rc == SQLITE_OK) rc = exec("DELETE FROM main.stamp");
  if (rc == SQLITE_OK) rc = exec("INSERT INTO main.stamp(changed) VALUES (random())");
  if (rc == SQLITE_OK) rc = agree(0);
  if (rc == SQLITE_OK) rc = tx.commit();
  if (rc != SQLITE_OK) return write_error(rc);
  data_tally = n;
  return kOk;
}

// Every record's entry of every key, each key's in a sorter of its own, from one pass over the
// records in one read (unless a write transaction is open already). Also sets sorted_records
// (how many records there are), sorted_stamp (the data file's change stamp, 0 when it has none)
// and sorted_low_rids (a record whose rid means "no record" was met).
Error IndexedFile::Impl::sort_key_entries(KeyEntries& entries) {
  entries.clear();
  for (size_t k = 0; k < spec.keys.size(); ++k)
    entries.push_back(std::make_unique<EntrySorter>(key_width[k], kSortMemory));
  sorted_records = 0;
  sorted_low_rids = false;
  const bool own_read = sqlite3_get_autocommit(db);
  if (own_read && exec("BEGIN DEFERRED") != SQLITE_OK) return read_error(SQLITE_IOERR);
  struct EndRead {
    Impl& file;
    bool own;
    ~EndRead() {
      if (own && !sqlite3_get_autocommit(file.db)) file.exec("ROLLBACK");
    }
  } end_read{*this, own_read};
  if (!read_stamp("main", 0, &sorted_stamp)) sorted_stamp = 0;
  std::vector<uint8_t> rec(spec.record_size, ' ');
  std::vector<uint8_t> key;
  const std::string sql = "SELECT r.rid" + field_columns + " FROM main.records AS r";
  Error e = kOk;
  const int rc = each_row(sql, [&](sqlite3_stmt* s) {
    const int64_t rid = sqlite3_column_int64(s, 0);
    if (rid <= 0) sorted_low_rids = true;
    load_row(s, 1, rec.data(), nullptr);
    for (size_t k = 0; k < spec.keys.size() && e == kOk; ++k)
      if (const int failed = add_entry(*entries[k], k, rec.data(), rid, key); failed != 0)
        e = sorter_error(*entries[k], failed);
    if (e != kOk) return false;
    ++sorted_records;
    return true;
  });
  if (e != kOk) return e;
  return rc == SQLITE_OK ? kOk : read_error(rc);
}

// 40 when two of the sorted entries have the same key bytes, else kOk.
Error IndexedFile::Impl::find_duplicate(EntrySorter& sorted) {
  std::vector<uint8_t> last;
  bool twice = false;
  const auto e = sorted.each([&](const uint8_t* key, int64_t) {
    twice = !last.empty() && std::memcmp(last.data(), key, last.size()) == 0;
    last.assign(key, key + sorted.width());
    return !twice;
  });
  if (e != 0) return sorter_error(sorted, e);
  return twice ? kDuplicateKey : kOk;
}

// The entries of `sorted` inserted into key file k in their order, some at a time (run once per
// entry, the statement would cost more than the insert). With HeldEntries::Checked, an entry of a
// no-duplicates key whose key bytes the file holds already is 40, as is one the sorted entries
// hold twice.
Error IndexedFile::Impl::insert_entries(const KeyTarget& to, size_t k, EntrySorter& sorted,
                                        HeldEntries held) {
  const size_t w = key_width[k];
  const bool unique = !spec.keys[k].duplicates;
  RowBatch batch(
      to.db, to.schema + ".entries(key, rid)", 1, w,
      [w](sqlite3_stmt* s, int first, const uint8_t* key) {
        return sqlite3_bind_blob(s, first, key, static_cast<int>(w), SQLITE_STATIC);
      },
      kEntriesPerInsert);
  int rc = SQLITE_OK;
  Stmt held_entry;
  if (unique && held == HeldEntries::Checked) {
    rc = prepare_once(to.db, "SELECT 1 FROM " + to.schema + ".entries WHERE key = ?1 LIMIT 1",
                      &held_entry);
    if (rc != SQLITE_OK) return write_error(rc);
  }
  auto e = kOk;
  std::vector<uint8_t> last;
  size_t inserted = 0;
  const int sorted_error = sorted.each([&](const uint8_t* key, int64_t rid) {
    if (unique) {
      bool twice = !last.empty() && std::memcmp(last.data(), key, w) == 0;
      last.assign(key, key + w);
      if (!twice && held_entry) {
        // An entry the file holds with these bytes is one held before: a new one with them
        // would have been the entry just before this one.
        sqlite3_bind_blob(held_entry.get(), 1, key, static_cast<int>(w), SQLITE_STATIC);
        rc = sqlite3_step(held_entry.get());
        twice = rc == SQLITE_ROW;
        sqlite3_reset(held_entry.get());
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) return false;
        rc = SQLITE_OK;
      }
      if (twice) {
        e = kDuplicateKey;
        return false;
      }
    }
    rc = batch.add(rid, key);
    if (to.write_behind >= 0 && ++inserted % kEntriesWrittenBehind == 0)
      sync_file_range(to.write_behind, 0, 0, SYNC_FILE_RANGE_WRITE);  // started, not waited for
    return rc == SQLITE_OK;
  });
  if (sorted_error != 0) return sorter_error(sorted, sorted_error);
  if (e != kOk) return e;
  if (rc == SQLITE_OK) rc = batch.run();
  return rc == SQLITE_OK ? kOk : write_error(rc);
}

}  // namespace platform
