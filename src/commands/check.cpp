// hobbydex check: SQLite's integrity check of every file, every key file against the records,
// duplicate record numbers, notes without a card, wants without their checklist, and (as
// warnings) card values missing from their lookup tables and checklists whose number list
// cannot be read or whose values are missing from theirs. One line per finding on standard output,
// and one saying what was checked when nothing but warnings was found; exit 1 when there is a
// problem (warnings alone: 0).
// --repair rebuilds the key files and removes notes without a card and wants without their
// checklist, and marks each finding "(repaired)" or "(not repaired: REASON)" by a check of it
// made again; it never changes a card. Refused while the program runs on the collection.
#include <getopt.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "commands/check_checklists.h"
#include "commands/collection.h"
#include "commands/command_line.h"
#include "data/columns.h"
#include "data/files.h"

namespace commands {

namespace {

constexpr const char* kUsageLine = "usage: hobbydex check [--repair] [--directory=DIR]";

// The cards whose category, company, team or grade is not in its table. Each value is looked
// up once (cards share few values); a table that cannot be read gives no warnings, its file's
// problem being a finding already. `cards` is set to the number of cards read.
std::vector<std::string> lookup_warnings(int64_t& cards) {
  std::vector<std::string> out;
  const auto& tables = columns::lookup_tables();
  std::vector<columns::LookupAnswers> answers(tables.begin(), tables.end());
  std::string value;
  const auto& cols = columns::card_columns();
  cards = 0;
  CARDFILE.scan(SCF::RIN, [&] {
    ++cards;
    for (size_t t = 0; t < tables.size(); ++t) {
      const columns::Column& c = cols[tables[t].card_column];
      value.assign(c.text, c.width);
      if (answers[t].holds(value, true)) continue;
      out.push_back("warning: " + CARDFILE.name() + ": card " +
                    std::to_string(SCF::RECORDNUMBER.value()) + ": " + std::string(c.name) + " \"" +
                    columns::value_text(c) + "\" is not in " + tables[t].file->name());
    }
    return true;
  });
  return out;
}

}  // namespace

int check_command(int argc, char** argv) {
  static const option kOptions[] = {
      {"repair", no_argument, nullptr, 'r'},
      {"directory", required_argument, nullptr, 'd'},
      {"help", no_argument, nullptr, 'h'},
      {nullptr, 0, nullptr, 0},
  };
  platform::Repair repair = platform::Repair::No;
  std::string dir = ".";
  const int status = read_options(argc, argv, kOptions, kUsageLine, 0, dir, [&](int) {
    repair = platform::Repair::Yes;  // --repair, its one option of its own
    return -1;
  });
  if (status >= 0) return status;
  if (!enter_directory(dir)) return kFailure;

  std::vector<platform::CheckFinding> findings;
  bool readable = true;
  std::string cannot_go_on;  // temporary files that cannot be written end the check
  std::vector<platform::IndexedFile*> checked;
  for (platform::IndexedFile* f : collection_files()) {
    f->check(findings, repair);
    const int e = platform::error_code();
    // A collection of an earlier version has no checklists; the program makes them.
    if (is_checklist_file(*f) && e == platform::StoreError::kFileNotFound) continue;
    checked.push_back(f);
    if (e == platform::StoreError::kOk) continue;
    if (e == platform::StoreError::kTempError) {
      cannot_go_on = store_failure(*f);
      break;
    }
    if (f == &CARDFILE && e == platform::StoreError::kFileNotFound) {
      close_collection();
      return failure("no collection in " + dir);
    }
    if (e == platform::StoreError::kFileInUse) {
      const std::string said = f->name() + ": " + platform::error_text();
      close_collection();
      return failure(said);
    }
    findings.push_back({f->name() + ": " + platform::error_text(), false});
    readable = false;
  }
  std::vector<std::string> list_warnings;
  if (readable && cannot_go_on.empty()) check_checklists(findings, list_warnings, repair);
  // A finding is told as repaired only when a check of the same thing after the repair found it
  // mended; a repair that did not mend it says why.
  bool problem = false;
  for (const platform::CheckFinding& f : findings) {
    const bool tried = f.repairable && repair == platform::Repair::Yes;
    const std::string outcome = !tried                 ? ""
                                : f.repaired           ? " (repaired)"
                                : f.unrepaired.empty() ? " (not repaired)"
                                                       : " (not repaired: " + f.unrepaired + ")";
    std::printf("%s%s\n", f.text.c_str(), outcome.c_str());
    problem = problem || !(tried && f.repaired);
  }
  int64_t cards = 0;
  std::vector<std::string> warnings;
  if (readable && cannot_go_on.empty()) {
    warnings = lookup_warnings(cards);
    warnings.insert(warnings.end(), list_warnings.begin(), list_warnings.end());
    if (platform::error_code() == platform::StoreError::kTempError)
      cannot_go_on = store_failure(CARDFILE);
    for (const std::string& w : warnings) std::printf("%s\n", w.c_str());
  }
  if (findings.empty() && cannot_go_on.empty()) {
    size_t files = 0;  // each data file, its key files and its note file
    for (platform::IndexedFile* f : checked)
      files += 1 + f->spec().keys.size() + (f->spec().memo_size > 0 ? 1 : 0);
    std::printf("%zu files and %lld card%s checked: the collection is sound%s\n", files,
                static_cast<long long>(cards), cards == 1 ? "" : "s",
                warnings.empty() ? "" : " (warnings above)");
  }
  close_collection();
  std::fflush(stdout);
  if (!cannot_go_on.empty()) return failure(cannot_go_on);
  return problem ? kFailure : kSuccess;
}

}  // namespace commands
