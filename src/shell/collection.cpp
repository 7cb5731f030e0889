/*
 * Opens and closes the collection's files as one set and writes results so that a target file
 * changes only on success. One failed open closes the whole set again. An Output with a path
 * gathers its bytes in a temporary file, which commit() syncs and renames over the target;
 * destroyed without commit(), it deletes that file.
 */
#include "shell/collection.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "data/files.h"

namespace shell {

std::vector<platform::IndexedFile*> collection_files() {
  return {&CARDFILE, &GRADES, &CARDCOMP, &TEAMS, &CATEGORY};
}

bool open_for_reading(const std::string& dir, std::string& error) {
  for (platform::IndexedFile* f : collection_files()) {
    f->open_read_only();
    if (platform::error_code() == platform::StoreError::kOk) continue;
    error = f == &CARDFILE && platform::error_code() == platform::StoreError::kFileNotFound
                ? "no collection in " + dir
                : f->name() + ": " + platform::error_text();
    close_collection();
    return false;
  }
  return true;
}

void close_collection() {
  for (platform::IndexedFile* f : collection_files()) f->close();
}

Output::Output(std::string path) : path_(std::move(path)) {
  if (path_.empty()) {
    file_ = stdout;
    return;
  }
  temp_ = path_ + ".partial-XXXXXX";
  const int fd = mkstemp(temp_.data());
  if (fd < 0) {
    error_ = path_ + ": " + std::strerror(errno);
    return;
  }
  // umask can be read only by setting it, hence the set and restore. mkstemp makes the file 0600;
  // with a mask of 022 it becomes 0644.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);  // as a file the shell would make
  file_ = fdopen(fd, "wb");
  if (!file_) {
    error_ = path_ + ": " + std::strerror(errno);
    ::close(fd);
    ::unlink(temp_.c_str());
  }
}

Output::~Output() {
  if (file_ && file_ != stdout) {
    std::fclose(file_);
    ::unlink(temp_.c_str());
  }
}

void Output::write(const std::string& bytes) {
  if (!ok()) return;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
    failed_ = true;
    error_ = (path_.empty() ? std::string("standard output") : path_) + ": " + std::strerror(errno);
  }
}

bool Output::commit() {
  if (!ok()) return false;
  if (file_ == stdout) {
    if (std::fflush(stdout) != 0) {
      error_ = std::string("standard output: ") + std::strerror(errno);
      return false;
    }
    return true;
  }
  FILE* f = file_;
  // From here the destructor leaves the stream alone, so commit() itself closes it and removes the
  // temporary file on failure.
  file_ = nullptr;
  const bool written = std::fflush(f) == 0 && fsync(fileno(f)) == 0;
  // Kept because fclose may change errno before the message is built.
  const int e = errno;
  std::fclose(f);
  if (!written || std::rename(temp_.c_str(), path_.c_str()) != 0) {
    error_ = path_ + ": " + std::strerror(written ? errno : e);
    ::unlink(temp_.c_str());
    return false;
  }
  return true;
}

}  // namespace shell
