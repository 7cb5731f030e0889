/*
 * Gives a test a directory with no space left: it mounts a 64k tmpfs there and writes one file
 * until a write fails. The destructor detaches the mount before removing the directory.
 */
#include "support/full_directory.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <vector>

namespace collection {

FullDirectory::FullDirectory(std::filesystem::path path) : path_(std::move(path)) {
  // Mounts made from here on are this process's (and its children's) alone.
  if (unshare(CLONE_NEWNS) != 0) return;
  // A new namespace inherits shared propagation, so without this the tmpfs could also appear
  // outside it.
  if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return;
  std::error_code ec;
  std::filesystem::create_directories(path_, ec);
  if (ec || mount("tmpfs", path_.c_str(), "tmpfs", 0, "size=64k") != 0) return;
  // Set before the filling, so the destructor unmounts even if the filler cannot be opened.
  mounted_ = true;
  const int fd = ::open((path_ / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const std::vector<char> block(4096, 'F');
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  ::close(fd);
}

FullDirectory::~FullDirectory() {
  if (mounted_) umount2(path_.c_str(), MNT_DETACH);
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace collection
