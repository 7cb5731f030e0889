// Running the built program as a command: its arguments, its exit status, what it wrote on
// standard output and standard error. A temporary directory per test is the starting
// directory; HOBBYDEX_BACKUPS=0 keeps the start's backup out of the collections looked at.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace cli {

struct Result {
  int status = -1;  // exit status; -1 when the program did not exit normally
  std::string out, err;
};

// Runs the program (HOBBYDEX_BIN) with `args` in directory `cwd`, through the command
// `prefix` when one is given (`setpriv ...` to run it as another user).
Result run(const std::vector<std::string>& args, const std::filesystem::path& cwd,
           const std::vector<std::string>& prefix = {});
// Starts it so, its output thrown away, without waiting for it: its process id, or -1.
pid_t start(const std::vector<std::string>& args, const std::filesystem::path& cwd);

std::string read_file(const std::filesystem::path& path);
// Every entry of a directory and its bytes (none for a directory), to see that a command that
// only reads left them as they were.
std::map<std::string, std::string> directory_bytes(const std::filesystem::path& dir);

// The last line of a refused import whose problems are `listed`, each told on a line of its own
// as FILE:LINE: ... (the notices of the reading, "columns separated by", are no problems):
// "hobbydex: nothing imported: N problems in M lines".
std::string nothing_imported(const std::string& listed);
std::string nothing_imported(size_t problems, size_t lines);
// The line after the problems when a column is unknown: the names an import knows.
extern const char* const kKnownColumns;
void write_file(const std::filesystem::path& path, const std::string& bytes);

// A command that must be refused: its exit status and the first line on standard error.
struct RefusedCase {
  std::vector<std::string> args;
  int status;
  std::string message;
};

class CommandTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  Result hobbydex(const std::vector<std::string>& args) { return run(args, base_); }
  // Runs each case: its status, its message, nothing on standard output.
  template <size_t N>
  void expect_refused(const RefusedCase (&cases)[N]) {
    for (const RefusedCase& c : cases) {
      const Result r = hobbydex(c.args);
      EXPECT_EQ(r.status, c.status) << c.args.back();
      EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.message);
      EXPECT_EQ(r.out, "");
    }
  }
  // The names of the files in a directory, sorted.
  static std::vector<std::string> names_in(const std::filesystem::path& dir);

  std::filesystem::path base_;
};

}  // namespace cli
