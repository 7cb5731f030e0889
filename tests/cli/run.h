// Running the built program as a command: its arguments, its exit status, what it wrote on
// standard output and standard error. A temporary directory per test is the starting
// directory; HOBBYDEX_BACKUPS=0 keeps the start's backup out of the collections looked at.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace cli {

struct Result {
  int status = -1;  // exit status; -1 when the program did not exit normally
  std::string out, err;
};

// Runs the program (HOBBYDEX_BIN) with `args` in directory `cwd`.
Result run(const std::vector<std::string>& args, const std::filesystem::path& cwd);
// Starts it so, its output thrown away, without waiting for it: its process id, or -1.
pid_t start(const std::vector<std::string>& args, const std::filesystem::path& cwd);

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& bytes);

class CommandTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  Result hobbydex(const std::vector<std::string>& args) { return run(args, base_); }
  // The names of the files in a directory, sorted.
  static std::vector<std::string> names_in(const std::filesystem::path& dir);

  std::filesystem::path base_;
};

}  // namespace cli
