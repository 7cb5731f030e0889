// A full file system for a test: a small tmpfs filled to its last block, mounted in a mount
// namespace of the test process's own, so that only the test and the programs it starts see
// it, and nothing of it outlives the process.
#pragma once

#include <filesystem>

namespace collection {

class FullDirectory {
 public:
  // The directory `path` (made for it) as the root of such a file system. made() is false when
  // it cannot be had: it needs root (CAP_SYS_ADMIN) and mount namespaces.
  explicit FullDirectory(std::filesystem::path path);
  ~FullDirectory();  // unmounted, and the directory removed
  FullDirectory(const FullDirectory&) = delete;
  FullDirectory& operator=(const FullDirectory&) = delete;
  bool made() const { return mounted_; }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  bool mounted_ = false;
};

}  // namespace collection
