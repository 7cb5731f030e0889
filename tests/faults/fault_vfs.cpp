/*
 * Wraps SQLite's default file layer so that chosen calls can be made to fail. SQLite opens a file
 * through x_open, which lets the default VFS open it and then puts the forwarding table in front,
 * so later calls on that file pass through here. Calls that change a file first ask fails_now(),
 * which works on counters shared by all open files. install() must run before the databases are
 * opened; arming and disarming can then happen while they stay open.
 */
#include "fault_vfs.h"

#include <sqlite3.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace fault_vfs {

namespace {

sqlite3_vfs* real_vfs = nullptr;
sqlite3_vfs vfs;
std::atomic<bool> armed{false};
std::atomic<int64_t> counted{0};
std::atomic<int64_t> fail_on{0};
std::atomic<bool> did_fail{false};
std::atomic<int64_t> read_calls{0};

// True when this file-changing call is the one to fail.
bool fails_now() {
  // Calls made while disarmed are not numbered, so n counts from the moment of arming.
  if (!armed) return false;
  const int64_t n = ++counted;
  // Equality, not >=: after fail_at(3) the calls numbered 1 and 2 pass, 3 fails, and 4 passes
  // again.
  if (n != fail_on) return false;
  did_fail = true;
  return true;
}

// Our file: the methods table first (SQLite's rule for every sqlite3_file), then the real
// file the default VFS opened, in the same allocation.
struct File {
  sqlite3_file base;
  // The real file starts right after this header, which is why szOsFile must cover both.
  sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};
File* as_file(sqlite3_file* f) {
  return reinterpret_cast<File*>(f);
}
sqlite3_file* real_of(sqlite3_file* f) {
  return as_file(f)->real();
}
const sqlite3_io_methods* real_methods(sqlite3_file* f) {
  return real_of(f)->pMethods;
}

// Closes the real file only; the wrapper holds nothing of its own, and the memory belongs to
// SQLite.
int x_close(sqlite3_file* f) {
  return real_methods(f)->xClose(real_of(f));
}
int x_read(sqlite3_file* f, void* buf, int amount, sqlite3_int64 offset) {
  if (armed) ++read_calls;
  return real_methods(f)->xRead(real_of(f), buf, amount, offset);
}
int x_write(sqlite3_file* f, const void* buf, int amount, sqlite3_int64 offset) {
  // Returns before the real write, so a failed call leaves no bytes behind, not even part of them.
  if (fails_now()) return SQLITE_IOERR_WRITE;
  return real_methods(f)->xWrite(real_of(f), buf, amount, offset);
}
int x_truncate(sqlite3_file* f, sqlite3_int64 size) {
  if (fails_now()) return SQLITE_IOERR_TRUNCATE;
  return real_methods(f)->xTruncate(real_of(f), size);
}
int x_sync(sqlite3_file* f, int flags) {
  if (fails_now()) return SQLITE_IOERR_FSYNC;
  return real_methods(f)->xSync(real_of(f), flags);
}
int x_file_size(sqlite3_file* f, sqlite3_int64* size) {
  return real_methods(f)->xFileSize(real_of(f), size);
}
int x_lock(sqlite3_file* f, int level) {
  return real_methods(f)->xLock(real_of(f), level);
}
int x_unlock(sqlite3_file* f, int level) {
  return real_methods(f)->xUnlock(real_of(f), level);
}
int x_check_reserved_lock(sqlite3_file* f, int* out) {
  return real_methods(f)->xCheckReservedLock(real_of(f), out);
}
int x_file_control(sqlite3_file* f, int op, void* arg) {
  return real_methods(f)->xFileControl(real_of(f), op, arg);
}
int x_sector_size(sqlite3_file* f) {
  return real_methods(f)->xSectorSize(real_of(f));
}
int x_device_characteristics(sqlite3_file* f) {
  return real_methods(f)->xDeviceCharacteristics(real_of(f));
}
int x_shm_map(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
  return real_methods(f)->xShmMap(real_of(f), region, size, extend, out);
}
int x_shm_lock(sqlite3_file* f, int offset, int n, int flags) {
  return real_methods(f)->xShmLock(real_of(f), offset, n, flags);
}
void x_shm_barrier(sqlite3_file* f) {
  real_methods(f)->xShmBarrier(real_of(f));
}
int x_shm_unmap(sqlite3_file* f, int delete_flag) {
  return real_methods(f)->xShmUnmap(real_of(f), delete_flag);
}
// Pages reached through a memory mapping come this way and are not added to read_calls.
int x_fetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
  return real_methods(f)->xFetch(real_of(f), offset, amount, out);
}
int x_unfetch(sqlite3_file* f, sqlite3_int64 offset, void* p) {
  return real_methods(f)->xUnfetch(real_of(f), offset, p);
}

const sqlite3_io_methods methods = {
    3,
    x_close,
    x_read,
    x_write,
    x_truncate,
    x_sync,
    x_file_size,
    x_lock,
    x_unlock,
    x_check_reserved_lock,
    x_file_control,
    x_sector_size,
    x_device_characteristics,
    x_shm_map,
    x_shm_lock,
    x_shm_barrier,
    x_shm_unmap,
    x_fetch,
    x_unfetch,
};

constexpr int kJournals =
    SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_SUPER_JOURNAL | SQLITE_OPEN_TEMP_JOURNAL;

int x_open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out_flags) {
  // SQLite calls xClose after a failed open if pMethods is set, so it stays null until there is a
  // real file to close.
  f->pMethods = nullptr;
  // fails_now() stands last because it counts: opening a database file or an existing journal must
  // not use up a number.
  if ((flags & kJournals) && (flags & SQLITE_OPEN_CREATE) && fails_now()) return SQLITE_CANTOPEN;
  sqlite3_file* real = as_file(f)->real();
  const int rc = real_vfs->xOpen(real_vfs, name, real, flags, out_flags);
  if (real->pMethods == nullptr) return rc;  // nothing to close
  // Set even when rc is an error, so that SQLite's xClose reaches the real file.
  f->pMethods = &methods;
  return rc;
}

}  // namespace

void install() {
  if (real_vfs) return;
  sqlite3_initialize();
  // Looked up before registering, or the default found would be this VFS and x_open would call
  // itself.
  real_vfs = sqlite3_vfs_find(nullptr);
  if (real_vfs == nullptr || real_vfs->iVersion < 2) std::abort();
  // The default VFS with its own opening of files: every other call
  // (and its pAppData) is the default one's.
  vfs = *real_vfs;
  vfs.iVersion = 2;
  // SQLite allocates this many bytes for each file: our header plus whatever the real VFS needs.
  vfs.szOsFile = static_cast<int>(sizeof(File)) + real_vfs->szOsFile;
  vfs.pNext = nullptr;
  vfs.zName = "faulty";
  vfs.xOpen = x_open;
  if (sqlite3_vfs_register(&vfs, 1) != SQLITE_OK) std::abort();
}

void fail_at(int64_t n) {
  counted = 0;
  read_calls = 0;
  did_fail = false;
  fail_on = n;
  // Armed last, once the counters are back at zero.
  armed = true;
}

void count() {
  // Numbering starts at 1, so 0 never matches and no call fails.
  fail_at(0);
}

void disarm() {
  // The counters keep their values, so calls(), reads() and failed() can still be asked
  // afterwards.
  armed = false;
}

int64_t calls() {
  return counted;
}

int64_t reads() {
  return read_calls;
}

bool failed() {
  return did_fail;
}

}  // namespace fault_vfs
