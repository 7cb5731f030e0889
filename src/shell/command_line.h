// The command line around the interactive program.
//
//   hobbydex [DIR]                      the program on the collection in DIR (default: .)
//   hobbydex --help | -h, --version | -V
//   hobbydex export | import | backup | check ...   work on a collection without the screen
//
// Exit status: 0 success, 1 the work failed (or check found a problem), 2 a usage error (a
// message and a usage line on standard error). A directory that does not exist is an error;
// only the interactive run and import create a collection in an empty directory. Paths given
// relative (an output file, the file to import, HOBBYDEX_PRINTER) are taken from the directory
// the command was started in, although the work happens in the collection's directory.
#pragma once

#include <string>

namespace shell {

enum ExitStatus : int { kSuccess = 0, kFailure = 1, kUsageError = 2 };

// Runs the command line; `interactive` runs the screen program in the current directory and
// returns its exit status. Returns the exit status of the whole command.
int run_command_line(int argc, char** argv, int (*interactive)());

// The helpers the subcommands share.

// Tells a usage error (message and the command's usage line on standard error).
int usage_error(const std::string& message, const char* usage_line);
// Tells a failure on standard error ("hobbydex: message") and returns kFailure.
int failure(const std::string& message);
// An absolute form of `path`, taken from the directory the command was started in.
std::string from_start_directory(const std::string& path);
// Makes `dir` the current directory (the collection's); false with a message told when it
// is not there or not a directory.
bool enter_directory(const std::string& dir);

// The subcommands: argv[0] is the subcommand's name.
int export_command(int argc, char** argv);
int import_command(int argc, char** argv);
int backup_command(int argc, char** argv);
int check_command(int argc, char** argv);

}  // namespace shell
