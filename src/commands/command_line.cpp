// The command line: its options, the subcommands, the directory of the collection.
#include "commands/command_line.h"

#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "commands/help_text.h"
#include "platform/store/store.h"

namespace commands {

namespace {

constexpr const char* kUsageLine =
    "usage: hobbydex [DIR] | --help | --version | "
    "help|export|import|backup|check|find|summary|wants|checklist|revalue|history "
    "[OPTION]...";

// A subcommand's name as typed and the function that runs it; what the function returns becomes
// the exit status of the program.
struct Subcommand {
  std::string_view name;
  int (*run)(int argc, char** argv);
};

// The array's size must match the list: a larger one would leave entries with an empty name and a
// null function, which an empty argument would match. "help" is not here because run_command_line
// handles it before the search.
constexpr std::array<Subcommand, 10> kSubcommands{{
    {"export", export_command},
    {"import", import_command},
    {"backup", backup_command},
    {"check", check_command},
    {"find", find_command},
    {"summary", summary_command},
    {"wants", wants_command},
    {"checklist", checklist_command},
    {"revalue", revalue_command},
    {"history", history_command},
}};

// The directory the command was started in, set by run_command_line before any subcommand runs. It
// stays empty when getcwd fails, and relative paths are then left as they are.
std::string& start_directory() {
  static std::string dir;
  return dir;
}

// HOBBYDEX_PRINTER names a file or device, or a command after '|'; a relative file name is
// made absolute before the program works in another directory.
void anchor_printer() {
  const char* setting = std::getenv("HOBBYDEX_PRINTER");
  // Unset, empty, a command and an absolute path are left alone. Started in /home/u, "out.txt"
  // becomes "/home/u/out.txt"; being absolute then, it is not changed by a second call.
  if (!setting || !*setting || *setting == '|' || *setting == '/') return;
  setenv("HOBBYDEX_PRINTER", from_start_directory(setting).c_str(), 1);
}

}  // namespace

int usage_error(const std::string& message, const char* usage_line) {
  std::fprintf(stderr, "hobbydex: %s\n%s\n", message.c_str(), usage_line);
  return kUsageError;
}

std::optional<ListFormat> list_format_named(std::string_view value) {
  if (value == "text") return ListFormat::Text;
  if (value == "csv") return ListFormat::Csv;
  if (value == "json") return ListFormat::Json;
  return std::nullopt;
}

int failure(const std::string& message) {
  std::fprintf(stderr, "hobbydex: %s\n", message.c_str());
  return kFailure;
}

// Joins text only, so ".." and links stay in the path. With "/data" as the start, "a.csv" gives
// "/data/a.csv"; the root is a case of its own so that it gives "/a.csv" and not "//a.csv". An
// empty path stays empty, which export relies on for standard output.
std::string from_start_directory(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  const std::string& dir = start_directory();
  if (dir.empty()) return path;
  return dir == "/" ? "/" + path : dir + "/" + path;
}

bool enter_directory(const std::string& dir) {
  // stat follows symbolic links, so a link to a directory is accepted.
  struct stat st;
  if (stat(dir.c_str(), &st) != 0) {
    failure(dir + ": " + std::strerror(errno));
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    failure(dir + ": not a directory");
    return false;
  }
  anchor_printer();
  if (chdir(dir.c_str()) != 0) {
    failure(dir + ": " + std::strerror(errno));
    return false;
  }
  return true;
}

int read_options(int argc, char** argv, const option* options, const char* usage_line, int operands,
                 std::string& dir, const std::function<int(int option)>& take, Operands where) {
  // Silences getopt's own messages; usage_error tells them instead, in one form for all commands.
  opterr = 0;
  // '+': the options end at the first operand; without it getopt takes them anywhere.
  const char* const letters = where == Operands::kAnywhere ? "h" : "+h";
  for (int c; (c = getopt_long(argc, argv, letters, options, nullptr)) != -1;) {
    switch (c) {
      case 'd':
        // When --directory is given more than once, the last one counts.
        dir = optarg;
        break;
      case 'h':
        // Help ends the command at once: options before it have already been handed to `take`,
        // those after it are not read.
        if (const char* help = subcommand_help(argv[0])) {
          std::fputs(help, stdout);
        } else {
          std::puts(usage_line);
        }
        return kSuccess;
      case '?':
      case ':':
        return usage_error(
            std::string("unknown option or missing value '") + argv[optind - 1] + "'", usage_line);
      default:
        if (const int status = take(c); status >= 0) return status;
    }
  }
  // Only a surplus is refused here, and the first word too many is named: with one operand allowed
  // and two given, that is argv[optind + 1]. A command that needs an operand must check for a
  // missing one itself.
  if (argc - optind > operands)
    return usage_error("unexpected argument '" + std::string(argv[optind + operands]) + "'",
                       usage_line);
  return -1;
}

int run_command_line(int argc, char** argv, int (*interactive)()) {
  char cwd[PATH_MAX];
  // Must come before anything changes the directory, since from_start_directory depends on it.
  start_directory() = getcwd(cwd, sizeof cwd) ? cwd : "";

  static const option kOptions[] = {
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'V'},
      {nullptr, 0, nullptr, 0},
  };
  opterr = 0;
  optind = 0;  // a fresh scan (glibc)
  for (;;) {
    // '+': the options end at the first word, which may be a subcommand with options of its own.
    const int c = getopt_long(argc, argv, "+hV", kOptions, nullptr);
    if (c == -1) break;
    switch (c) {
      case 'h':
        std::fputs(program_help(), stdout);
        return kSuccess;
      case 'V':
        std::printf("hobbydex 1.0\nSQLite %s\n", platform::store_library_version());
        return kSuccess;
      default:
        return usage_error(std::string("unknown option '") + argv[optind - 1] + "'", kUsageLine);
    }
  }
  const int words = argc - optind;
  // Without a directory the program works where it was started, so enter_directory is not needed.
  if (words == 0) return interactive();
  // hobbydex help [SUBCOMMAND]: --help, or that subcommand's.
  if (std::string_view(argv[optind]) == "help") {
    if (words > 2) return usage_error("too many arguments", kUsageLine);
    if (words == 1) {
      std::fputs(program_help(), stdout);
      return kSuccess;
    }
    const char* help = subcommand_help(argv[optind + 1]);
    if (help == nullptr)
      return usage_error("no subcommand '" + std::string(argv[optind + 1]) + "'", kUsageLine);
    std::fputs(help, stdout);
    return kSuccess;
  }
  for (const Subcommand& s : kSubcommands) {
    if (s.name == argv[optind]) {
      // The subcommand gets the rest of the words with its own name as argv[0]: for "hobbydex
      // export --format=csv" that is two words, "export" first.
      char** sub = argv + optind;
      const int sub_argc = words;
      // Makes glibc start afresh on the new argv. Otherwise the scan would go on from the old
      // index and keep the "+" ordering of the scan above, and options after operands would not be
      // found for Operands::kAnywhere.
      optind = 0;
      return s.run(sub_argc, sub);
    }
  }
  // A word that is no subcommand is taken as the directory, so a directory called "export" has to
  // be given as "./export".
  if (words > 1) return usage_error("too many arguments", kUsageLine);
  if (!enter_directory(argv[optind])) return kFailure;
  return interactive();
}

}  // namespace commands
