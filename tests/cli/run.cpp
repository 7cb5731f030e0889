/*
 * Runs the built program as a child process and hands back its exit status and output, with the
 * file helpers and the expected messages that the command tests share. run() and start() both go
 * through spawn(); run() catches the two outputs in hidden files in the starting directory, waits,
 * reads them and removes them. The fixture makes the temporary directory and sets an environment
 * variable, which reaches the child because spawn() passes on the whole environment.
 */
#include "run.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

extern char** environ;

namespace cli {

namespace fs = std::filesystem;

// Binary mode keeps "\r\n" as it is. A file that cannot be opened gives an empty string, not an
// error.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces what the file held. The stream is closed on return, so a child started next sees all
// the bytes.
void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

std::map<std::string, std::string> directory_bytes(const fs::path& dir) {
  std::map<std::string, std::string> bytes;
  for (const auto& e : fs::directory_iterator(dir))
    bytes[e.path().filename()] = read_file(e.path());
  return bytes;
}

namespace {

// Starts the program in `cwd` with standard input from /dev/null and its output into `out` and
// `err`: its process id, or -1.
pid_t spawn(const std::vector<std::string>& args, const fs::path& cwd, const fs::path& out,
            const fs::path& err, const std::vector<std::string>& prefix = {}) {
  std::vector<std::string> words = prefix;
  words.push_back(HOBBYDEX_BIN);
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of `words`, so they are taken only once it is complete: a
  // later push_back could move the strings.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The actions run in the order they were added, so `out` and `err` are opened before the change
  // of directory, and a relative path is taken from the caller's directory.
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  pid_t pid = -1;
  // posix_spawn does not search PATH, so the first word, be it the prefix's or the program's, must
  // be a path.
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

}  // namespace

Result run(const std::vector<std::string>& args, const fs::path& cwd,
           const std::vector<std::string>& prefix) {
  // The child opens these before a prefix such as setpriv changes the user, so they need not be
  // writable for that user.
  const fs::path out = cwd / ".stdout", err = cwd / ".stderr";
  Result r;
  if (const pid_t pid = spawn(args, cwd, out, err, prefix); pid > 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    // Death by a signal gives -1, the same as a program that could not be started.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  r.out = read_file(out);
  r.err = read_file(err);
  fs::remove(out);
  fs::remove(err);
  return r;
}

// The caller has to wait for the process itself.
pid_t start(const std::vector<std::string>& args, const fs::path& cwd) {
  return spawn(args, cwd, "/dev/null", "/dev/null");
}

void CommandTest::SetUp() {
  std::string templ = (fs::temp_directory_path() / "hobbydex-cli-XXXXXX").string();
  // mkdtemp writes the name it chose over the X's in `templ`, so base_ is set only afterwards.
  ASSERT_NE(mkdtemp(templ.data()), nullptr);
  base_ = templ;
  setenv("HOBBYDEX_BACKUPS", "0", 1);
}

void CommandTest::TearDown() {
  fs::remove_all(base_);
}

std::vector<std::string> CommandTest::names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string()[0] != '.') names.push_back(e.path().filename().string());
  // A directory is listed in no fixed order; sorting lets tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

const char* const kKnownColumns =
    "the columns known: RECORDNUMBER, CATEGORY, ISSUEYEAR, ISSUECOMPANY, CARDNUMBER, LASTNAME, "
    "FIRSTNAME, CARDTEAM, CARDGRADE, YEARBOUGHT, COST, LOCATION, VALUE, NOTES, Player, Name, "
    "First Name, Last Name, Brand, Manufacturer, Maker, Company, Card #, Card No., No., Number, "
    "Year, Year Issued, Sport, Category, Team, Grade, Condition, Purchase Date, Date Bought, Price "
    "Paid, Purchase Price, Cost, Value, Market Value, Current Value, Location, Box, Notes, "
    "Comments, Quantity, Qty, Series, Card Type, Keywords (--ignore=COLUMN leaves a column out, "
    "--columns=HEADER=FIELD places it)\n";

std::string nothing_imported(size_t problems, size_t lines) {
  return "hobbydex: nothing imported: " + std::to_string(problems) +
         (problems == 1 ? " problem in " : " problems in ") + std::to_string(lines) +
         (lines == 1 ? " line\n" : " lines\n");
}

std::string nothing_imported(const std::string& listed) {
  size_t problems = 0;
  std::set<std::string> lines;
  std::istringstream in(listed);
  for (std::string line; std::getline(in, line);) {
    if (line.find("columns separated by") != std::string::npos) continue;
    const size_t colon = line.find(':');
    const size_t after = colon == std::string::npos ? colon : line.find(':', colon + 1);
    if (after == std::string::npos) continue;
    const std::string number = line.substr(colon + 1, after - colon - 1);
    // Other text with two colons is passed over unless digits alone stand between them.
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) continue;
    ++problems;
    lines.insert(number);
  }
  return nothing_imported(problems, lines.size());
}

}  // namespace cli
