// hobbydex backup: a consistent copy of the collection's data and note files, also while the
// program runs on it; by default into BACKUP/YYYY-MM-DD-HHMMSS inside the collection.
#include "data/backup.h"

#include <getopt.h>

#include <cstdio>
#include <string>

#include "commands/command_line.h"

namespace commands {

namespace {

constexpr const char* kUsageLine = "usage: hobbydex backup [--output=DEST] [--directory=DIR]";

}  // namespace

int backup_command(int argc, char** argv) {
  static const option kOptions[] = {
      {"output", required_argument, nullptr, 'o'},
      {"directory", required_argument, nullptr, 'd'},
      {"help", no_argument, nullptr, 'h'},
      {nullptr, 0, nullptr, 0},
  };
  std::string dest, dir = ".";
  const int status = read_options(argc, argv, kOptions, kUsageLine, 0, dir, [&](int) {
    dest = from_start_directory(optarg);  // --output, its one option of its own
    return -1;
  });
  if (status >= 0) return status;
  if (!enter_directory(dir)) return kFailure;
  if (dest.empty()) dest = local_backup_name();
  std::string error;
  if (!backup_collection(dest, error))
    return failure(error == "no collection here" ? "no collection in " + dir : error);
  std::printf("%s\n", dest.c_str());
  return kSuccess;
}

}  // namespace commands
