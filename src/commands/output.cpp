/*
 * Sends output to standard output, an open descriptor, a device or a regular file, and leaves a
 * regular file's content alone until commit(). The constructor follows links and picks the way;
 * write() gathers bytes and flush() passes them to fd_. commit() must come last: it renames a
 * temporary file over the target, or copies into a target that has several links. The first
 * failure is kept and stops later writes, and the destructor removes a temporary file that was not
 * renamed.
 */
#include "commands/output.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace commands {

namespace {

constexpr size_t kBufferBytes = 1 << 16;
constexpr int kMaxLinks = 40;  // symbolic links followed in a row, as the system follows them
constexpr const char* kTemporary = ".partial-";
// A day: younger temporary files may belong to an export still running.
constexpr time_t kStaleSeconds = 24 * 60 * 60;
constexpr const char* kInPlaceNote =
    " (the file has more than one link and was written in place: it may be incomplete)";

// The descriptor that a name of the process's own open descriptors stands for, or -1.
int descriptor_named(const std::string& path) {
  if (path == "/dev/stdin") return 0;
  if (path == "/dev/stdout") return 1;
  if (path == "/dev/stderr") return 2;
  for (const std::string prefix : {"/dev/fd/", "/proc/self/fd/"}) {
    if (path.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string number = path.substr(prefix.size());
    // Nine digits at most keep the number within an int. "/dev/fd/3" gives 3, while "/dev/fd/3x"
    // gives -1 and is then treated as an ordinary path.
    if (number.empty() || number.size() > 9 ||
        number.find_first_not_of("0123456789") != std::string::npos)
      return -1;
    return std::atoi(number.c_str());
  }
  return -1;
}

// "a/b.csv" gives "a", "b.csv" gives "." and "/b.csv" gives "/".
std::string directory_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool write_all(int fd, const char* p, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      // A write of 0 bytes sets no errno, yet callers build their message from it.
      if (w == 0) errno = EIO;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// An unnamed temporary file in $TMPDIR (default /tmp), or -1.
int unnamed_temporary() {
  const char* tmp = std::getenv("TMPDIR");
  const std::string dir = tmp && *tmp ? tmp : "/tmp";
  int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  // EOPNOTSUPP comes from a file system without unnamed files, EISDIR from a kernel that does not
  // know the flag. Only these lead to the named file below; other errors are final.
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR)) return fd;
  std::string name = dir + "/hobbydex-XXXXXX";
  fd = mkostemp(name.data(), O_CLOEXEC);
  // Unlinked at once, the file lives only as long as its descriptor, so nothing is left behind
  // however the process ends.
  if (fd >= 0) ::unlink(name.c_str());
  return fd;
}

}  // namespace

Output::Output(const std::string& path, const std::string& shown) : shown_(shown) {
  if (path.empty()) {
    shown_ = "standard output";
    fd_ = 1;
    return;
  }
  open_target(path);
}

Output::~Output() {
  // A descriptor that was only borrowed, such as standard output, stays open for the rest of the
  // process.
  if (own_fd_ && fd_ >= 0) ::close(fd_);
  if (target_fd_ >= 0) ::close(target_fd_);
  if (!temp_.empty()) ::unlink(temp_.c_str());
}

bool Output::fail(const std::string& reason) {
  // Only the first reason is kept, as later failures may merely follow from it.
  if (error_.empty()) error_ = shown_ + ": " + reason;
  return false;
}

void Output::open_target(const std::string& path) {
  std::string target = path;
  struct stat st;
  for (int links = 0;; ++links) {
    // Asked on each pass before lstat, because /dev/stdout is commonly a link itself: a link that
    // leads to it must end at the open descriptor, not at the file behind it.
    if (const int fd = descriptor_named(target); fd >= 0) {
      const int flags = fcntl(fd, F_GETFL);
      // A descriptor that is closed or open for reading only is refused now, before any output is
      // made.
      if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) {
        fail(std::strerror(EBADF));
        return;
      }
      fd_ = fd;
      return;
    }
    if (lstat(target.c_str(), &st) != 0) {
      if (errno == ENOENT)
        open_regular(target, Regular::New);  // or a dangling link's target
      else
        fail(std::strerror(errno));
      return;
    }
    if (!S_ISLNK(st.st_mode)) break;
    // links counts those already followed: 40 are allowed and the 41st fails.
    if (links == kMaxLinks) {
      fail(std::strerror(ELOOP));
      return;
    }
    std::vector<char> link(static_cast<size_t>(PATH_MAX) + 1);
    const ssize_t n = readlink(target.c_str(), link.data(), link.size() - 1);
    if (n < 0) {
      fail(std::strerror(errno));
      return;
    }
    // readlink adds no terminating zero, so the length comes from n.
    const std::string to(link.data(), static_cast<size_t>(n));
    // A relative link counts from the directory that holds it: /a/b pointing to c/d leads to
    // /a/c/d.
    target = to[0] == '/' ? to : directory_of(target) + "/" + to;
  }
  if (S_ISDIR(st.st_mode)) {
    fail("is a directory");
  } else if (S_ISBLK(st.st_mode)) {
    fail("is a block device");
  } else if (S_ISSOCK(st.st_mode)) {
    fail("is a socket");
  } else if (S_ISREG(st.st_mode)) {
    open_regular(target, Regular::Existing);
  } else {
    // A character device or a FIFO: written as standard output is (a FIFO waits for a reader).
    fd_ = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) {
      fail(std::strerror(errno));
      return;
    }
    own_fd_ = true;
  }
}

void Output::open_regular(const std::string& path, Regular file) {
  const bool exists = file == Regular::Existing;
  target_ = path;
  remove_stale_temporaries();
  struct stat st {};
  if (exists) {
    // The user must be allowed to write the file itself, as the shell's '>' asks.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      fail(std::strerror(errno));
      return;
    }
    // Asked of the opened descriptor, since the path may have come to name something else after
    // the lstat.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      const int e = errno;
      ::close(fd);
      fail(S_ISREG(st.st_mode) ? std::strerror(e) : "was replaced by another kind of file");
      return;
    }
    if (st.st_nlink > 1) {
      // Replacing it would part it from its other names: it is written in place, from a
      // complete copy, so that a failed export leaves it as it was.
      way_ = Way::kInPlace;
      // Opened without O_TRUNC, so the old content stays until copy_in() overwrites it.
      target_fd_ = fd;
      fd_ = unnamed_temporary();
      if (fd_ < 0) fail(std::string("cannot make a temporary file: ") + std::strerror(errno));
      own_fd_ = true;
      return;
    }
    ::close(fd);
  }
  way_ = Way::kReplace;
  // Beside the target, because rename cannot cross file systems.
  temp_ = path + kTemporary + "XXXXXX";
  fd_ = mkostemp(temp_.data(), O_CLOEXEC);
  if (fd_ < 0) {
    const int e = errno;
    // Nothing was created, so the destructor must have no name to unlink.
    temp_.clear();
    fail(exists ? "cannot make a temporary file in " + directory_of(path) + ": " + std::strerror(e)
                : std::strerror(e));
    return;
  }
  own_fd_ = true;
  mode_t mode = 0;
  if (exists) {
    // The replacement is the file the user had: its mode, and its owner and group where the
    // user may give them (root; a group of the user's own).
    if (geteuid() == 0)
      (void)!fchown(fd_, st.st_uid, st.st_gid);
    else if (st.st_gid != getegid())
      (void)!fchown(fd_, static_cast<uid_t>(-1), st.st_gid);
    mode = st.st_mode & 07777;
  } else {
    // The mask can be read only by setting it, so the second call puts it back. A mask of 022
    // gives mode 0644.
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;  // as a file the shell would make
  }
  // After fchown, which may clear the set-user-ID and set-group-ID bits. mkostemp made the file
  // 0600, so the mode must be set in either case.
  if (fchmod(fd_, mode) != 0) fail(std::strerror(errno));
}

void Output::remove_stale_temporaries() const {
  const std::string dir = directory_of(target_);
  const std::string prefix = base_of(target_) + kTemporary;
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  const time_t day_ago = std::time(nullptr) - kStaleSeconds;
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    // The name must be the prefix and exactly the six characters that mkostemp filled in.
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
    struct stat st;
    // Links are not followed, so a link is never judged by the file it points to.
    if (fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        st.st_mtime < day_ago)
      unlinkat(dirfd(d), e->d_name, 0);
  }
  closedir(d);
}

void Output::write(const std::string& bytes) {
  if (!ok()) return;
  buffer_ += bytes;
  // Small pieces are gathered into writes of at least 64 KiB; what remains goes out in commit().
  if (buffer_.size() >= kBufferBytes) flush();
}

bool Output::flush() {
  if (!write_all(fd_, buffer_.data(), buffer_.size()))
    return fail(way_ == Way::kInPlace
                    ? std::string("cannot write its temporary file: ") + std::strerror(errno)
                    : std::strerror(errno));
  buffer_.clear();
  return true;
}

bool Output::copy_in() {
  std::vector<char> chunk(kBufferBytes);
  off_t at = 0;
  // Writing left the offset at the end of the temporary file, so reading must start over.
  if (lseek(fd_, 0, SEEK_SET) != 0) return fail(std::strerror(errno));
  for (;;) {
    const ssize_t n = ::read(fd_, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(std::strerror(errno));
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      // pwrite may take fewer bytes than asked: done is the place in the chunk, at the place in
      // the target.
      const ssize_t w = pwrite(target_fd_, chunk.data() + done, static_cast<size_t>(n - done), at);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return fail(std::string(std::strerror(w < 0 ? errno : EIO)) + kInPlaceNote);
      done += w;
      at += w;
    }
  }
  // Cuts off what a longer old file still has: if 5000 bytes are replaced by 3000, at is 3000
  // here.
  if (ftruncate(target_fd_, at) != 0 || fsync(target_fd_) != 0)
    return fail(std::strerror(errno) + std::string(kInPlaceNote));
  return true;
}

bool Output::commit() {
  if (!ok() || !flush()) return false;
  switch (way_) {
    case Way::kStream:
      return true;
    case Way::kInPlace:
      return copy_in();
    case Way::kReplace:
      break;
  }
  // The data must reach the disk before the rename, or a crash could leave the target's name on an
  // incomplete file. errno is saved because close may change it.
  const bool written = fsync(fd_) == 0;
  const int e = errno;
  const bool closed = ::close(fd_) == 0;
  // Closed whatever the result, so the destructor must not close it again.
  fd_ = -1;
  if (!written || !closed) return fail(std::strerror(written ? errno : e));
  if (std::rename(temp_.c_str(), target_.c_str()) != 0) return fail(std::strerror(errno));
  // The temporary name is gone after the rename, and the destructor has nothing to remove.
  temp_.clear();
  // The rename itself made lasting.
  if (const int dir = ::open(directory_of(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      dir >= 0) {
    fsync(dir);
    ::close(dir);
  }
  return true;
}

}  // namespace commands
