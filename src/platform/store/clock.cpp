// The time SQLite takes as now (date('now', ...) in the history's triggers), when a test sets it:
// a file system of the store's own over SQLite's default one, made the default at the first
// set_store_clock(). Every call but the clock's goes to the one it is over, unchanged.
#include <sqlite3.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "platform/store/store.h"

namespace platform {

namespace {

// SQLite counts its time in milliseconds from Julian day 0, and 1970-01-01 00:00 is day 2440587.5,
// so 2440587.5 * 86400000 = 210866760000000.
constexpr sqlite3_int64 kUnixEpochJulianMs = 210866760000000;  // 1970-01-01 as a Julian day

// SQLite keeps the pointer it is given at registration, so this must live as long as the program
// does.
sqlite3_vfs clock_vfs;
// Each forwarded call passes this pointer as its first argument, not clock_vfs, because the lower
// file system expects its own structure there.
sqlite3_vfs* below = nullptr;
std::atomic<bool> clock_set{false};
std::atomic<sqlite3_int64> clock_ms{0};

int current_time_int64(sqlite3_vfs*, sqlite3_int64* now) {
  // A set clock stands still: every reading gives the same moment until the next
  // set_store_clock().
  if (clock_set.load()) {
    *now = clock_ms.load();
    return SQLITE_OK;
  }
  // xCurrentTimeInt64 is a member only from version 2 of the structure on, so the version is
  // tested before the pointer is read. Otherwise the time comes as a fraction of days and is
  // scaled to milliseconds.
  if (below->iVersion >= 2 && below->xCurrentTimeInt64) return below->xCurrentTimeInt64(below, now);
  double day = 0;
  const int rc = below->xCurrentTime(below, &day);
  *now = static_cast<sqlite3_int64>(day * 86400000.0);
  return rc;
}

int current_time(sqlite3_vfs* vfs, double* now) {
  sqlite3_int64 ms = 0;
  // Going through the integer clock keeps both forms of the time in agreement, set or not.
  const int rc = current_time_int64(vfs, &ms);
  *now = static_cast<double>(ms) / 86400000.0;
  return rc;
}

int open_file(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* out) {
  // The lower file system fills in `file` with its own I/O methods, so reads and writes of an open
  // file do not pass through here.
  return below->xOpen(below, name, file, flags, out);
}
int delete_file(sqlite3_vfs*, const char* name, int sync) {
  return below->xDelete(below, name, sync);
}
int access_file(sqlite3_vfs*, const char* name, int flags, int* out) {
  return below->xAccess(below, name, flags, out);
}
int full_pathname(sqlite3_vfs*, const char* name, int n, char* out) {
  return below->xFullPathname(below, name, n, out);
}
void* dl_open(sqlite3_vfs*, const char* name) {
  return below->xDlOpen(below, name);
}
void dl_error(sqlite3_vfs*, int n, char* out) {
  below->xDlError(below, n, out);
}
void (*dl_sym(sqlite3_vfs*, void* handle, const char* name))(void) {
  return below->xDlSym(below, handle, name);
}
void dl_close(sqlite3_vfs*, void* handle) {
  below->xDlClose(below, handle);
}
int randomness(sqlite3_vfs*, int n, char* out) {
  return below->xRandomness(below, n, out);
}
int sleep_for(sqlite3_vfs*, int us) {
  return below->xSleep(below, us);
}
int last_error(sqlite3_vfs*, int n, char* out) {
  return below->xGetLastError ? below->xGetLastError(below, n, out) : 0;
}
int set_system_call(sqlite3_vfs*, const char* name, sqlite3_syscall_ptr call) {
  return below->xSetSystemCall ? below->xSetSystemCall(below, name, call) : SQLITE_NOTFOUND;
}
sqlite3_syscall_ptr get_system_call(sqlite3_vfs*, const char* name) {
  return below->xGetSystemCall ? below->xGetSystemCall(below, name) : nullptr;
}
const char* next_system_call(sqlite3_vfs*, const char* name) {
  return below->xNextSystemCall ? below->xNextSystemCall(below, name) : nullptr;
}

void install() {
  sqlite3_initialize();
  // This must come before the registration below: afterwards the default would be clock_vfs
  // itself, and each forwarded call would call itself without end.
  below = sqlite3_vfs_find(nullptr);
  if (!below) std::abort();
  clock_vfs.iVersion = 3;
  // SQLite allocates this many bytes for each file object, and the lower xOpen fills them, so the
  // size has to be the lower one's.
  clock_vfs.szOsFile = below->szOsFile;
  clock_vfs.mxPathname = below->mxPathname;
  clock_vfs.zName = "hobbydex-clock";
  clock_vfs.xOpen = open_file;
  clock_vfs.xDelete = delete_file;
  clock_vfs.xAccess = access_file;
  clock_vfs.xFullPathname = full_pathname;
  clock_vfs.xDlOpen = dl_open;
  clock_vfs.xDlError = dl_error;
  clock_vfs.xDlSym = dl_sym;
  clock_vfs.xDlClose = dl_close;
  clock_vfs.xRandomness = randomness;
  clock_vfs.xSleep = sleep_for;
  clock_vfs.xCurrentTime = current_time;
  clock_vfs.xGetLastError = last_error;
  clock_vfs.xCurrentTimeInt64 = current_time_int64;
  clock_vfs.xSetSystemCall = set_system_call;
  clock_vfs.xGetSystemCall = get_system_call;
  clock_vfs.xNextSystemCall = next_system_call;
  // The 1 makes it the default for connections opened from now on; those already open keep the
  // file system they have.
  if (sqlite3_vfs_register(&clock_vfs, 1) != SQLITE_OK) std::abort();
}

}  // namespace

void set_store_clock(std::optional<int64_t> seconds_since_epoch) {
  static std::once_flag installed;
  // A second install() would find clock_vfs as the default and put it over itself.
  std::call_once(installed, install);
  // The time is stored before the flag, so a thread that sees the flag newly set does not read the
  // old time. An empty argument only clears the flag, and the real time is back.
  if (seconds_since_epoch) clock_ms.store(*seconds_since_epoch * 1000 + kUnixEpochJulianMs);
  clock_set.store(seconds_since_epoch.has_value());
}

}  // namespace platform
