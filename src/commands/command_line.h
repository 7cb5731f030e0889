// The command line around the interactive program.
//
//   hobbydex [DIR]                      the program on the collection in DIR (default: .)
//   hobbydex --help | -h | help [SUBCOMMAND], --version | -V
//   hobbydex export | import | backup | check ...   work on a collection without the screen
//
// Exit status: 0 success, 1 the work failed (or check found a problem), 2 a usage error (a
// message and a usage line on standard error). A directory that does not exist is an error;
// only the interactive run and import create a collection in an empty directory. Paths given
// relative (an output file, the file to import, HOBBYDEX_PRINTER) are taken from the directory
// the command was started in, although the work happens in the collection's directory.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct option;

namespace commands {

enum ExitStatus : int { kSuccess = 0, kFailure = 1, kUsageError = 2 };

// Runs the command line; `interactive` runs the screen program in the current directory and
// returns its exit status. Returns the exit status of the whole command.
int run_command_line(int argc, char** argv, int (*interactive)());

// The helpers the subcommands share.

// Tells a usage error (message and the command's usage line on standard error).
int usage_error(const std::string& message, const char* usage_line);
// Tells a failure on standard error ("hobbydex: message") and returns kFailure.
int failure(const std::string& message);

// The forms of a listing command's output (find, summary, wants): --format=text|csv|json.
enum class ListFormat { Text, Csv, Json };
// The form `value` names, or none.
std::optional<ListFormat> list_format_named(std::string_view value);
// An absolute form of `path`, taken from the directory the command was started in.
std::string from_start_directory(const std::string& path);
// Makes `dir` the current directory (the collection's); false with a message told when it
// is not there or not a directory.
bool enter_directory(const std::string& dir);

// Where a subcommand's operands stand: after its options, or anywhere among them.
enum class Operands : bool { kLast, kAnywhere };

// Reads a subcommand's options with getopt_long. `options` must hold --directory ('d') and
// --help ('h'), which are taken here (the directory into `dir`); every other option is handed
// to `take` with its value in optarg, which returns -1 to go on or an exit status to end with.
// The command takes `operands` words after its options, no more. Returns -1 when the command
// goes on (its operands from argv[optind]), else the exit status: 0 after the subcommand's
// help (help_text.h) was shown for --help, 2 after a usage error. With Operands::kAnywhere
// options may also follow the operands (argv is then put in order, options first; "--" ends
// the options).
int read_options(int argc, char** argv, const option* options, const char* usage_line, int operands,
                 std::string& dir, const std::function<int(int option)>& take,
                 Operands where = Operands::kLast);

// The subcommands: argv[0] is the subcommand's name.
int export_command(int argc, char** argv);
int import_command(int argc, char** argv);
int backup_command(int argc, char** argv);
int check_command(int argc, char** argv);
int find_command(int argc, char** argv);
int summary_command(int argc, char** argv);
int wants_command(int argc, char** argv);
int checklist_command(int argc, char** argv);
int revalue_command(int argc, char** argv);
int history_command(int argc, char** argv);

}  // namespace commands
