// The collection as the subcommands reach it: its five files opened for reading beside a
// running program, or for writing with the lock, and output written whole or not at all.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "platform/store.h"

namespace shell {

// The five files, in the order the program opens them.
std::vector<platform::IndexedFile*> collection_files();

// Opens every file for reading only (no lock; the program may be running). False with the
// reason in `error` ("no collection in DIR" when there is none); every file is closed then.
bool open_for_reading(const std::string& dir, std::string& error);
void close_collection();

// Output that replaces its file only when complete: written to a temporary name beside it and
// renamed by commit(). An empty path is standard output.
class Output {
 public:
  explicit Output(std::string path);
  ~Output();
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  bool ok() const { return file_ != nullptr && !failed_; }
  const std::string& error() const { return error_; }
  void write(const std::string& bytes);
  // Finishes the output; false with error() set when it could not be written.
  bool commit();

 private:
  std::string path_, temp_, error_;
  FILE* file_ = nullptr;
  bool failed_ = false;
};

}  // namespace shell
