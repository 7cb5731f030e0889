// What the test disks share: an SQLite VFS over the default one whose files hold the default
// VFS's own file behind them, the calls that go straight through to that file, and the
// registration of such a VFS as SQLite's default.
#pragma once

#include <sqlite3.h>

namespace shim_vfs {

// A file of such a VFS: the methods table first (SQLite's rule for every sqlite3_file), a
// pointer the VFS may keep for its own use, then the real file the default VFS opened, in the
// same allocation.
struct File {
  sqlite3_file base;
  void* own;
  sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};
inline File* as_file(sqlite3_file* f) {
  return reinterpret_cast<File*>(f);
}
inline sqlite3_file* real_of(sqlite3_file* f) {
  return as_file(f)->real();
}
inline const sqlite3_io_methods* real_methods(sqlite3_file* f) {
  return real_of(f)->pMethods;
}

// A methods table of `version` (1 to 3) whose every call goes straight to the real file; the
// VFS puts its own in place of the calls it watches.
sqlite3_io_methods pass_through(int version);

// Makes `vfs`, named `name`, SQLite's default VFS: the default VFS with its own opening of files
// (and deleting of them, where `remove` is given); every other call (and its pAppData) is the
// default one's. Returns the default VFS the files are opened with.
sqlite3_vfs* install(sqlite3_vfs& vfs, const char* name,
                     int (*open)(sqlite3_vfs*, sqlite3_filename, sqlite3_file*, int, int*),
                     int (*remove)(sqlite3_vfs*, const char*, int) = nullptr);

// Opens the real file of `f` with `real_vfs`; when it opened, `f` takes `methods`. Where it did
// not, `f` has no methods, so SQLite does not close it.
int open_real(sqlite3_vfs* real_vfs, sqlite3_filename name, sqlite3_file* f, int flags,
              int* out_flags, const sqlite3_io_methods* methods);

}  // namespace shim_vfs
