#include "platform/store/temp_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace platform {

namespace {

int unnamed_temp_file_in(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  // A file system without unnamed files: a named one, unlinked at once.
  std::string name = dir + "/hobbydex-XXXXXX";
  fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) ::unlink(name.c_str());
  return fd;
}

}  // namespace

int unnamed_temp_file(std::string* dir) {
  // A $TMPDIR that cannot take the file (missing, not writable) is passed over for /tmp.
  const char* env = std::getenv("TMPDIR");
  if (env && *env) {
    const int fd = unnamed_temp_file_in(env);
    if (fd >= 0) {
      if (dir) *dir = env;
      return fd;
    }
  }
  if (dir) *dir = "/tmp";
  return unnamed_temp_file_in("/tmp");
}

}  // namespace platform
