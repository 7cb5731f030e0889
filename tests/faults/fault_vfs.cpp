/*
 * Passes SQLite's file calls on to the real VFS, stepping in on reads, writes, truncations, syncs
 * and journal creation. x_open supplies the method table when a file is opened, and the changing
 * calls then ask fails_now() before they reach the real file. All files share one set of counters,
 * which fail_at() resets.
 */
#include "fault_vfs.h"

#include <sqlite3.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "support/shim_vfs.h"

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
  if (!armed) return false;
  const int64_t n = ++counted;
  // After fail_at(2), call 1 passes, call 2 fails and call 3 passes; 0 never matches, as the count
  // starts at 1.
  if (n != fail_on) return false;
  did_fail = true;
  return true;
}

using shim_vfs::real_methods;
using shim_vfs::real_of;

int x_read(sqlite3_file* f, void* buf, int amount, sqlite3_int64 offset) {
  if (armed) ++read_calls;
  return real_methods(f)->xRead(real_of(f), buf, amount, offset);
}
int x_write(sqlite3_file* f, const void* buf, int amount, sqlite3_int64 offset) {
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

// Every other call goes straight through.
const sqlite3_io_methods methods = [] {
  sqlite3_io_methods m = shim_vfs::pass_through(3);
  m.xRead = x_read;
  m.xWrite = x_write;
  m.xTruncate = x_truncate;
  m.xSync = x_sync;
  return m;
}();

constexpr int kJournals =
    SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_SUPER_JOURNAL | SQLITE_OPEN_TEMP_JOURNAL;

int x_open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out_flags) {
  // SQLite calls xClose even after a failed open unless pMethods is null.
  f->pMethods = nullptr;
  // fails_now() comes last because asking it counts the call, and only journal creations may count
  // here.
  if ((flags & kJournals) && (flags & SQLITE_OPEN_CREATE) && fails_now()) return SQLITE_CANTOPEN;
  return shim_vfs::open_real(real_vfs, name, f, flags, out_flags, &methods);
}

}  // namespace

void install() {
  if (!real_vfs) real_vfs = shim_vfs::install(vfs, "faulty", x_open);
}

void fail_at(int64_t n) {
  counted = 0;
  read_calls = 0;
  did_fail = false;
  fail_on = n;
  // Armed last, so no call is counted against half-reset values.
  armed = true;
}

void count() {
  fail_at(0);
}

void disarm() {
  // The counters keep their values, so calls(), reads() and failed() still answer afterwards.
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
