// hobbydex backup: a consistent copy of the collection's data and note files, also while the
// program runs on it; by default into BACKUP/YYYY-MM-DD-HHMMSS inside the collection.
#include "data/backup.h"

#include <getopt.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "shell/command_line.h"

namespace shell {

namespace {

constexpr const char* kUsageLine = "usage: hobbydex backup [--output=DEST] [--directory=DIR]";

}  // namespace

// Precise to the second in local time, so two calls within one second pass on the same time.
std::string local_backup_name() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return backup_name(local);
}

int backup_command(int argc, char** argv) {
  static const option kOptions[] = {
      {"output", required_argument, nullptr, 'o'},
      {"directory", required_argument, nullptr, 'd'},
      {"help", no_argument, nullptr, 'h'},
      {nullptr, 0, nullptr, 0},
  };
  std::string dest, dir = ".";
  // Silences getopt_long's own messages; the default case reports instead.
  opterr = 0;
  // The plus sign stops parsing at the first non-option, which the check after the loop then
  // rejects. Only -h has a short form.
  for (int c; (c = getopt_long(argc, argv, "+h", kOptions, nullptr)) != -1;) {
    switch (c) {
      case 'o':
        // Converted before enter_directory changes what a relative path refers to.
        dest = from_start_directory(optarg);
        break;
      case 'd':
        dir = optarg;
        break;
      case 'h':
        std::puts(kUsageLine);
        return kSuccess;
      default:
        return usage_error(
            std::string("unknown option or missing value '") + argv[optind - 1] + "'", kUsageLine);
    }
  }
  if (optind < argc)
    return usage_error("unexpected argument '" + std::string(argv[optind]) + "'", kUsageLine);
  if (!enter_directory(dir)) return kFailure;
  // Left relative after entering the collection, so the default backup lands inside it.
  if (dest.empty()) dest = local_backup_name();
  std::string error;
  // Matched by its exact text: rewording that error in backup_collection would drop the directory
  // from the message.
  if (!backup_collection(dest, error))
    return failure(error == "no collection here" ? "no collection in " + dir : error);
  // Printed only on success, so the output names a finished backup.
  std::printf("%s\n", dest.c_str());
  return kSuccess;
}

}  // namespace shell
