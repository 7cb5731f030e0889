#include "power_vfs.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "support/shim_vfs.h"

namespace power_vfs {

namespace {

constexpr int64_t kSector = 512;

// A write (or, with `truncate`, a truncation to `offset`) not yet synced.
struct Change {
  int64_t offset;
  std::string bytes;
  bool truncate = false;
};

// One name in the directory.
struct Node {
  bool present = false;         // on the real disk now
  bool entry_durable = true;    // the directory entry as it is now survives a cut
  std::string synced;           // the file's bytes as of its last sync
  std::vector<Change> pending;  // since then
  // While the entry is not durable: what the directory durably holds under this name.
  bool old_present = false;
  std::string old_bytes;
  bool new_journal = false;  // made by this open: its first sync also syncs the directory
};

sqlite3_vfs* real_vfs = nullptr;
sqlite3_vfs vfs;
std::mutex mutex;
std::map<std::string, Node> nodes;
int64_t counted = 0;
int64_t cut_on = 0;
bool is_cut = false;

std::string read_real(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The node of a path, first seen as it is on disk (durable: nothing before is in question).
Node& node(const std::string& path) {
  auto it = nodes.find(path);
  if (it != nodes.end()) return it->second;
  Node n;
  n.present = std::filesystem::exists(path);
  if (n.present) n.synced = read_real(path);
  return nodes.emplace(path, std::move(n)).first->second;
}

// True when this call is cut off: the power is gone (and it is counted).
bool lost() {
  if (is_cut) return true;
  if (cut_on > 0 && ++counted >= cut_on) is_cut = true;
  return is_cut;
}

void apply(std::string& bytes, const Change& c) {
  if (c.truncate) {
    bytes.resize(static_cast<size_t>(c.offset));
    return;
  }
  const size_t end = static_cast<size_t>(c.offset) + c.bytes.size();
  if (bytes.size() < end) bytes.resize(end, '\0');
  std::memcpy(bytes.data() + c.offset, c.bytes.data(), c.bytes.size());
}

// A directory sync: every entry of the directory is durable as it is now.
void sync_directory() {
  for (auto& [path, n] : nodes) {
    n.entry_durable = true;
    n.old_present = false;
    n.old_bytes.clear();
  }
}

using shim_vfs::as_file;
using shim_vfs::real_methods;
using shim_vfs::real_of;

// A file's own pointer holds its path.
const std::string& path_of(sqlite3_file* f) {
  return *static_cast<std::string*>(as_file(f)->own);
}

int x_close(sqlite3_file* f) {
  const int rc = real_methods(f)->xClose(real_of(f));
  delete static_cast<std::string*>(as_file(f)->own);
  return rc;
}
int x_write(sqlite3_file* f, const void* buf, int amount, sqlite3_int64 offset) {
  std::lock_guard lock(mutex);
  if (lost()) return SQLITE_IOERR_WRITE;
  node(path_of(f))
      .pending.push_back(
          {offset, std::string(static_cast<const char*>(buf), static_cast<size_t>(amount))});
  return real_methods(f)->xWrite(real_of(f), buf, amount, offset);
}
int x_truncate(sqlite3_file* f, sqlite3_int64 size) {
  std::lock_guard lock(mutex);
  if (lost()) return SQLITE_IOERR_TRUNCATE;
  node(path_of(f)).pending.push_back({size, {}, true});
  return real_methods(f)->xTruncate(real_of(f), size);
}
int x_sync(sqlite3_file* f, int) {
  std::lock_guard lock(mutex);
  if (lost()) return SQLITE_IOERR_FSYNC;
  Node& n = node(path_of(f));
  for (const Change& c : n.pending) apply(n.synced, c);
  n.pending.clear();
  // The default VFS syncs the directory at the first sync of a journal it made.
  if (n.new_journal) {
    n.new_journal = false;
    sync_directory();
  }
  return SQLITE_OK;  // the real disk is never synced: the model says what is durable
}
// Every other call goes straight through.
const sqlite3_io_methods methods = [] {
  sqlite3_io_methods m = shim_vfs::pass_through(1);
  m.xClose = x_close;
  m.xWrite = x_write;
  m.xTruncate = x_truncate;
  m.xSync = x_sync;
  return m;
}();

constexpr int kJournals = SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_SUPER_JOURNAL;

int x_open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out_flags) {
  f->pMethods = nullptr;
  std::string path = name ? name : "";
  {
    std::lock_guard lock(mutex);
    if (!path.empty()) {
      // A file the program removed itself (not through SQLite) is gone for good.
      if (auto it = nodes.find(path);
          it != nodes.end() && it->second.present && !std::filesystem::exists(path))
        nodes.erase(it);
      Node& n = node(path);
      if (!n.present && (flags & SQLITE_OPEN_CREATE)) {
        if (lost()) return SQLITE_CANTOPEN;
        // A new file under this name. A data or key file is taken as made for good: the
        // model follows the directory entries of the journals only. A journal deleted without
        // a directory sync keeps its old entry, which may still come back.
        if (n.entry_durable) {
          n.old_present = false;
          n.old_bytes.clear();
        }
        n.present = true;
        n.synced.clear();
        n.pending.clear();
        const bool journal = (flags & kJournals) != 0;
        n.entry_durable = !journal;
        n.new_journal = journal;
      }
    }
  }
  const int rc = shim_vfs::open_real(real_vfs, name, f, flags, out_flags, &methods);
  if (f->pMethods) as_file(f)->own = new std::string(path);
  return rc;
}

int x_delete(sqlite3_vfs*, const char* name, int sync_dir) {
  {
    std::lock_guard lock(mutex);
    if (lost()) return SQLITE_IOERR_DELETE;
    Node& n = node(name);
    if (n.entry_durable && n.present) {
      n.old_present = true;
      n.old_bytes = n.synced;
      for (const Change& c : n.pending) apply(n.old_bytes, c);  // at worst all of them
    }
    n.present = false;
    n.entry_durable = false;
    n.synced.clear();
    n.pending.clear();
    n.new_journal = false;
    if (sync_dir) sync_directory();
  }
  return real_vfs->xDelete(real_vfs, name, 0);
}

// The bytes of a file after the cut: as synced, with each later change dropped, made, or (a
// write) torn: each 512-byte sector of the file it touches kept or not.
std::string after_cut(const Node& n, std::mt19937_64& rng) {
  std::string bytes = n.synced;
  for (const Change& c : n.pending) {
    const int fate = static_cast<int>(rng() % 3);
    if (fate == 0) continue;
    if (fate == 1 || c.truncate) {
      apply(bytes, c);
      continue;
    }
    for (int64_t at = c.offset; at < c.offset + static_cast<int64_t>(c.bytes.size());) {
      const int64_t end = std::min<int64_t>((at / kSector + 1) * kSector,
                                            c.offset + static_cast<int64_t>(c.bytes.size()));
      if (rng() % 2)
        apply(bytes, {at, c.bytes.substr(static_cast<size_t>(at - c.offset),
                                         static_cast<size_t>(end - at))});
      at = end;
    }
  }
  return bytes;
}

}  // namespace

void install() {
  if (!real_vfs) real_vfs = shim_vfs::install(vfs, "power", x_open, x_delete);
}

void cut_at(int64_t n) {
  std::lock_guard lock(mutex);
  counted = 0;
  cut_on = n;
  is_cut = false;
}

void cut_now() {
  std::lock_guard lock(mutex);
  is_cut = true;
}

bool cut() {
  std::lock_guard lock(mutex);
  return is_cut;
}

int64_t calls() {
  std::lock_guard lock(mutex);
  return counted;
}

void settle() {
  std::lock_guard lock(mutex);
  nodes.clear();
  counted = 0;
  cut_on = 0;
  is_cut = false;
}

void materialize(std::mt19937_64& rng) {
  std::lock_guard lock(mutex);
  for (const auto& [path, n] : nodes) {
    bool present = n.present;
    std::string bytes;
    if (n.entry_durable) {
      if (present) bytes = after_cut(n, rng);
    } else {
      present = n.old_present;
      bytes = n.old_bytes;
    }
    std::error_code ignored;
    if (!present) {
      std::filesystem::remove(path, ignored);
      continue;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  nodes.clear();
  counted = 0;
  cut_on = 0;
  is_cut = false;
}

}  // namespace power_vfs
