/*
 * Lets a test put its own VFS between SQLite and the default one. install() registers a copy of
 * the default VFS with the test's open function in it; that function is expected to call
 * open_real(), which opens the real file in the space behind the File header and attaches a
 * methods table. Calls on the open file then go through that table, and the x_ functions hand them
 * to the real file.
 */
#include "support/shim_vfs.h"

#include <cstdlib>

namespace shim_vfs {

namespace {

// Closes the real file only; the memory of both belongs to SQLite, which allocated it as one
// block.
int x_close(sqlite3_file* f) {
  return real_methods(f)->xClose(real_of(f));
}
int x_read(sqlite3_file* f, void* buf, int amount, sqlite3_int64 offset) {
  return real_methods(f)->xRead(real_of(f), buf, amount, offset);
}
int x_write(sqlite3_file* f, const void* buf, int amount, sqlite3_int64 offset) {
  return real_methods(f)->xWrite(real_of(f), buf, amount, offset);
}
int x_truncate(sqlite3_file* f, sqlite3_int64 size) {
  return real_methods(f)->xTruncate(real_of(f), size);
}
int x_sync(sqlite3_file* f, int flags) {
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
int x_fetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
  return real_methods(f)->xFetch(real_of(f), offset, amount, out);
}
int x_unfetch(sqlite3_file* f, sqlite3_int64 offset, void* p) {
  return real_methods(f)->xUnfetch(real_of(f), offset, p);
}

}  // namespace

sqlite3_io_methods pass_through(int version) {
  // Zeroed first, so methods beyond the requested version stay null; SQLite looks at iVersion
  // before it uses them.
  sqlite3_io_methods m{};
  m.iVersion = version;
  m.xClose = x_close;
  m.xRead = x_read;
  m.xWrite = x_write;
  m.xTruncate = x_truncate;
  m.xSync = x_sync;
  m.xFileSize = x_file_size;
  m.xLock = x_lock;
  m.xUnlock = x_unlock;
  m.xCheckReservedLock = x_check_reserved_lock;
  m.xFileControl = x_file_control;
  m.xSectorSize = x_sector_size;
  m.xDeviceCharacteristics = x_device_characteristics;
  // Shared memory, which WAL mode normally needs, came with version 2 and memory-mapped fetches
  // with version 3. A table of version 1 therefore offers neither.
  if (version >= 2) {
    m.xShmMap = x_shm_map;
    m.xShmLock = x_shm_lock;
    m.xShmBarrier = x_shm_barrier;
    m.xShmUnmap = x_shm_unmap;
  }
  if (version >= 3) {
    m.xFetch = x_fetch;
    m.xUnfetch = x_unfetch;
  }
  return m;
}

sqlite3_vfs* install(sqlite3_vfs& vfs, const char* name,
                     int (*open)(sqlite3_vfs*, sqlite3_filename, sqlite3_file*, int, int*),
                     int (*remove)(sqlite3_vfs*, const char*, int)) {
  sqlite3_initialize();
  // Must come before the registration below, after which this lookup would return the new VFS
  // itself.
  sqlite3_vfs* real_vfs = sqlite3_vfs_find(nullptr);
  // The copy declares version 2, so the default VFS must really have the method that version adds.
  if (real_vfs == nullptr || real_vfs->iVersion < 2) std::abort();
  vfs = *real_vfs;
  vfs.iVersion = 2;
  // SQLite allocates this many bytes for each file. If File takes 16 bytes and the real file 120,
  // the sum is 136, and real() starts at byte 16.
  vfs.szOsFile = static_cast<int>(sizeof(File)) + real_vfs->szOsFile;
  // The copied link belongs to the default VFS's place in SQLite's list; registration sets a new
  // one.
  vfs.pNext = nullptr;
  vfs.zName = name;
  vfs.xOpen = open;
  if (remove) vfs.xDelete = remove;
  if (sqlite3_vfs_register(&vfs, 1) != SQLITE_OK) std::abort();
  return real_vfs;
}

int open_real(sqlite3_vfs* real_vfs, sqlite3_filename name, sqlite3_file* f, int flags,
              int* out_flags, const sqlite3_io_methods* methods) {
  // SQLite calls xClose after a failed open if pMethods is set, so it has to be null until the
  // real file has methods.
  f->pMethods = nullptr;
  sqlite3_file* real = as_file(f)->real();
  const int rc = real_vfs->xOpen(real_vfs, name, real, flags, out_flags);
  // The real file's pMethods decides, not rc: a VFS may fail and still set them, and then `f`
  // needs its table too so that SQLite's xClose reaches the real file.
  if (real->pMethods == nullptr) return rc;  // nothing to close
  f->pMethods = methods;
  return rc;
}

}  // namespace shim_vfs
