// The check of an import's file (ImportCheck): every record checked as the card form checks it,
// each good card put into the queue as it is found good, and the problems found told at the end.
// The import command (import.cpp) runs it on the main thread beside the writer's bulk add.
#pragma once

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

inline constexpr int64_t kHighestRecordNumber = 99999;

enum class AddLookups : bool { No, Yes };

// The check of the file: every record checked as the card form checks it, each good card put
// into the queue as it is found good. On the main thread.
class ImportCheck {
 public:
  ImportCheck(std::string name, AddLookups add, ImportFormat format, columns::Numbers numbers,
              const ColumnOptions& options, bool dry_run, platform::RecordQueue& queue)
      : dry_run_(dry_run),
        name_(std::move(name)),
        add_lookups_(add),
        format_(format),
        numbers_in_file_(numbers),
        options_(options),
        columns_(options),
        queue_(queue) {}

  void problem(int line, const std::string& column, const std::string& reason) {
    problems_.add(line, shown_value(column), reason);
  }
  // A value --truncate cut, told at once.
  void warning(int line, const std::string& column, const std::string& reason) {
    std::fprintf(stderr, "%s:%d: %s: %s\n", name_.c_str(), line, shown_value(column).c_str(),
                 reason.c_str());
  }
  // The problems the reader found, taken as they come so that they do not pile up.
  void take_read_problems() {
    for (const ReadProblem& p : read_problems_) problems_.add(p.line, p.column, p.reason);
    read_problems_.clear();
  }

  bool open(std::string& error);

  // A dry run on a file whose key files the collection would rebuild: the data and note file
  // copied into a directory of their own in $TMPDIR (as a backup copies them), where the copy's
  // key files are made, and the file opened there (the store error of that open is left). False
  // with `error` when the copy could not be made.
  bool open_apart(platform::IndexedFile& f, std::string& error);

  // The files the collection lacks, made now so that the cards can be written as they are
  // checked; remove_made() takes them away again.
  bool make_absent(std::string& error);
  void remove_made() {
    for (platform::IndexedFile* f : made_) f->remove_files();
  }

  // Every record of the file checked, nothing kept of the cards but their record numbers.
  // A JSON file's lookup records are read first, wherever they stand, because the cards are
  // checked against them. `cards_begin` is called once the collection's record numbers are
  // known, before the first card is checked.
  void check(ImportText& text, const std::function<void()>& cards_begin);

  // The problems told, and the line that ends the report of a refused import.
  bool report();

  // The lookup tables with the entries to add: the writer's once the queue is finished.
  std::vector<Table>& tables() { return tables_; }
  // The highest record number of the collection and the file: the writer's once the queue is
  // finished (the cards without a number get the next ones after it).
  const int64_t& highest() const { return highest_; }
  size_t cards() const { return cards_; }
  // A dry run: the cards it would add, shown.
  size_t show_preview() const {
    preview_.print(highest_);
    return preview_.cards();
  }
  // The checklists, wants and grade order of the file: the writer's once the queue is finished.
  ChecklistImport& checklists() { return checklists_; }
  // The value history of the file's cards, each row with the card's place among the cards
  // added: the writer's once the queue is finished.
  const std::vector<platform::GivenHistory>& history() const { return given_; }

 private:
  // The record numbers the collection holds, from a pass under a snapshot of CARDFILE's files,
  // which is ended again so that the writer can commit.
  void read_numbers();

  void check_header(const std::vector<std::string>& header);

  static std::string known_names() {
    std::string names;
    for (const columns::Column& c : columns::card_columns()) names += std::string(c.name) + ", ";
    return names + common_names();
  }

  // A row of a card's value history, as export writes it: kept for the card it names, which the
  // file must hold.
  void check_history(const ImportRecord& r);

  // A card of the file that names its record number (JSON, read before the cards are checked).
  void note_card_number(const ImportRecord& r);

  // Once the file's history is read: a row whose card the file does not hold is told (once a
  // card, at its first row), and the rows are put in the order of their cards, each card's in
  // the file's order, none yet given to a card of the add.
  void end_of_history();

  static const columns::Column& value_column() {
    for (const columns::Column& c : columns::card_columns())
      if (c.name == "VALUE") return c;
    throw std::logic_error("no VALUE column");
  }

  void check_lookups(const std::string& table_name, const ImportRecord& r);

  // The category's or grade's value as its code: a value that is not a code of the table but
  // the name of an entry is that entry's code. A value too long to be a code that names no
  // entry is refused (refused set), as --add-lookups cannot make an entry from a name.
  std::string_view code_or_name(Table& t, size_t ci, std::string_view value, int line,
                                bool& refused);

  // The card's values put into the record buffer (and note); each value refused is a problem,
  // and its column is marked refused. True when the card names its record number.
  bool put_card(const ImportRecord& r, std::vector<bool>& refused, bool& good);

  void check_card(const ImportRecord& r, bool csv);

  // Whether the table holds an entry of this key, or, with --add-lookups and a key that is not
  // blank, gets one: its key is the value, and a category or grade is named by it.
  bool holds_or_adds(Table& t, const std::string& key, bool blank);

  bool dry_run_;  // nothing is written: the cards are shown
  ImportPreview preview_;
  std::string name_;
  AddLookups add_lookups_;
  ImportFormat format_;
  columns::Numbers numbers_in_file_;  // how the file writes its numbers
  std::vector<platform::IndexedFile*> absent_;
  // The directories of a dry run's copies of files whose keys the collection would rebuild,
  // removed with the check (after the files are closed).
  struct ApartCopies {
    std::vector<std::string> dirs;
    static std::string parent() {
      const char* tmp = std::getenv("TMPDIR");
      return tmp && *tmp ? tmp : "/tmp";
    }
    std::string make() {
      std::string dir = parent() + "/hobbydex-dry-run-XXXXXX";
      if (!::mkdtemp(dir.data())) return "";
      dirs.push_back(dir);
      return dir;
    }
    ~ApartCopies() {
      for (const std::string& d : dirs) remove_tree(d);
    }
  } apart_;
  std::vector<Table> tables_;
  const ColumnOptions& options_;
  CardColumns columns_;
  CardColumns::Line line_;  // the card being checked, as the card's columns
  ImportProblems problems_;
  ChecklistImport checklists_{problems_};
  std::vector<ReadProblem> read_problems_;  // found by the reader, not yet taken
  bool unknown_told_ = false;               // a column was told as unknown
  // For each card column, the values given as a category's or grade's code or name that were
  // read, and the code of those that are a name ("" for the others).
  static constexpr size_t kValuesKept = 4096;
  std::vector<std::map<std::string, std::string, std::less<>>> resolved_ =
      std::vector<std::map<std::string, std::string, std::less<>>>(columns::card_columns().size());
  std::vector<bool> used_ = std::vector<bool>(kHighestRecordNumber + 1, false);
  int64_t highest_ = 0;
  std::vector<int> unnumbered_lines_;  // of the good cards that name no record number
  // The history rows of the file: while it is read, each with the record number of its card as
  // its index and its line beside it; then in the order of their cards (card n's from
  // first_row_[n] to first_row_[n + 1]), each given its card's place among those put once the
  // card is checked good.
  std::vector<platform::GivenHistory> given_;
  std::vector<int> history_lines_;
  std::vector<size_t> first_row_;
  std::vector<bool> carded_ = std::vector<bool>(kHighestRecordNumber + 1, false);
  std::vector<platform::IndexedFile*> made_;  // by this import
  platform::RecordQueue& queue_;
  size_t cards_ = 0;  // good, put into the queue
};

}  // namespace commands
