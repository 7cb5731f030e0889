// hobbydex import: cards (and, from a JSON file, lookup entries) added to a collection, every
// value checked as the card form checks it. Nothing is written unless every record is good, and
// then all of it at once: the cards, their notes, the new lookup entries and the checklists (with
// their notes) and wants commit in one transaction across their data files. Every problem is told
// as FILE:LINE: COLUMN: reason on standard error.
//
// The cards are written while the file is checked: the check puts each card as it is found good
// into a queue, which the writer's bulk add reads as it grows (its inserter and the fills of the
// key files alike), in a transaction that takes the new lookup entries and checklists last, once
// the whole file has proved good, and commits only then; a problem anywhere rolls it back. A
// collection made for the import is removed again when the import is refused or its write fails.
//
// The check of the file's records is ImportCheck (import_check.h); this file holds the command:
// its options, the undo of the last import, and the run of the check beside the writer.
#include <fcntl.h>
#include <getopt.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "commands/collection.h"
#include "commands/command_line.h"
#include "commands/import_check.h"
#include "commands/import_checklists.h"
#include "commands/import_columns.h"
#include "commands/import_entries.h"
#include "commands/import_preview.h"
#include "commands/import_problems.h"
#include "commands/import_reader.h"
#include "commands/import_undo.h"
#include "commands/import_writer.h"
#include "data/columns.h"
#include "data/files.h"
#include "platform/store/record_queue.h"
#include "platform/ui/entry_field.h"

namespace commands {

namespace {

constexpr const char* kUsageLine =
    "usage: hobbydex import [--format=csv|spreadsheet|json] [--add-lookups] [--decimal-comma] "
    "[--directory=DIR] FILE\n"
    "                       [--columns=HEADER=FIELD,...] [--map=FILE] [--set FIELD=VALUE]... "
    "[--ignore=COLUMN]... [--truncate] [--dry-run]\n"
    "       hobbydex import --undo-last [--directory=DIR]";
// What a refused or failed import's last line begins with, after "hobbydex: ".
const std::string kNothing = "nothing imported: ";

}  // namespace

int import_command(int argc, char** argv) {
  // Large blocks taken from the system and given back to it when freed: glibc raises this
  // threshold at every large block freed, after which such blocks stay in the heap once freed and
  // an import of 99,999 cards holds several MiB more at its peak.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
  static const option kOptions[] = {
      {"add-lookups", no_argument, nullptr, 'a'},
      {"format", required_argument, nullptr, 'f'},
      {"decimal-comma", no_argument, nullptr, 'c'},
      {"directory", required_argument, nullptr, 'd'},
      {"columns", required_argument, nullptr, 'C'},
      {"map", required_argument, nullptr, 'm'},
      {"set", required_argument, nullptr, 's'},
      {"ignore", required_argument, nullptr, 'i'},
      {"truncate", no_argument, nullptr, 't'},
      {"dry-run", no_argument, nullptr, 'n'},
      {"undo-last", no_argument, nullptr, 'u'},
      {"help", no_argument, nullptr, 'h'},
      {nullptr, 0, nullptr, 0},
  };
  ColumnOptions columns;
  bool dry_run = false;
  bool undo = false;
  AddLookups add = AddLookups::No;
  ImportFormat format = ImportFormat::kDetect;
  columns::Numbers numbers = columns::Numbers::kDecimalPoint;
  std::string dir = ".";
  const int status = read_options(
      argc, argv, kOptions, kUsageLine, 1, dir,
      [&](int option) {
        std::string why;
        if (option == 'a') {
          add = AddLookups::Yes;
        } else if (option == 'C') {
          why = add_columns(optarg, columns);
        } else if (option == 'm') {
          why = add_map_file(from_start_directory(optarg), optarg, columns);
        } else if (option == 's') {
          why = add_set(optarg, columns);
        } else if (option == 'i') {
          columns.ignore.push_back(normalised_name(optarg));
        } else if (option == 't') {
          columns.truncate = true;
        } else if (option == 'n') {
          dry_run = true;
        } else if (option == 'u') {
          undo = true;
        } else if (option == 'c') {
          numbers = columns::Numbers::kDecimalComma;
        } else if (std::string(optarg) == "csv") {
          format = ImportFormat::kCsv;
        } else if (std::string(optarg) == "spreadsheet") {
          format = ImportFormat::kSpreadsheet;
        } else if (std::string(optarg) == "json") {
          format = ImportFormat::kJson;
        } else {
          return usage_error("unknown format '" + std::string(optarg) + "'", kUsageLine);
        }
        return why.empty() ? -1 : usage_error(why, kUsageLine);
      },
      Operands::kAnywhere);
  if (status >= 0) return status;
  if (undo) {
    if (optind != argc) return usage_error("--undo-last takes no file", kUsageLine);
    if (!enter_directory(dir)) return kFailure;
    return undo_last_import();
  }
  if (optind == argc) return usage_error("no file to import", kUsageLine);
  const std::string shown_name = argv[optind];
  const std::string path = from_start_directory(shown_name);

  ImportText text;
  if (const std::string why = text.open(path); !why.empty())
    return failure(kNothing + shown_name + ": " + why);
  if (!enter_directory(dir)) return kFailure;

  CardQueue cards;
  ImportCheck import(shown_name, add, format, numbers, columns, dry_run, cards.queue());
  std::string error;
  if (!import.open(error) || (!dry_run && !import.make_absent(error))) {
    import.remove_made();
    close_collection();
    return failure(kNothing + error);
  }
  ImportWriter writer(cards.queue(), import.tables(), import.checklists(), import.highest(),
                      import_batch_log(path), import.history());
  import.check(text, [&] { writer.start();
});
const size_t would_add = dry_run ? import.show_preview() : 0;
const bool good = import.report();
if (dry_run) {
  close_collection();
  if (!good) return kFailure;
  std::printf("%zu %s would be imported (a dry run: nothing was written)\n", would_add,
              would_add == 1 ? "card" : "cards");
  return kSuccess;
}
const std::string why = good ? cards.problem() : "";
if (!good || !why.empty()) {
  writer.abandon();
  import.remove_made();
  close_collection();
  return why.empty() ? kFailure : failure(kNothing + why);
}
const bool written = writer.finish(cards, error);
if (!written) import.remove_made();
close_collection();
if (!written) return failure(kNothing + error);
std::printf("%zu %s imported\n", import.cards(), import.cards() == 1 ? "card" : "cards");
if (import.checklists().checklists() + import.checklists().wants() > 0)
  std::printf("%zu checklist%s and %zu want%s imported\n", import.checklists().checklists(),
              import.checklists().checklists() == 1 ? "" : "s", import.checklists().wants(),
              import.checklists().wants() == 1 ? "" : "s");
return kSuccess;
}  // namespace commands

}  // namespace commands
