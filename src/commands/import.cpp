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
#include <fcntl.h>
#include <getopt.h>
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
constexpr int64_t kHighestRecordNumber = 99999;
// What a refused or failed import's last line begins with, after "hobbydex: ".
const std::string kNothing = "nothing imported: ";

enum class AddLookups : bool { No, Yes };

// A value of the file in quotes, as a message shows it.
std::string quoted(std::string_view value) {
  std::string out(1, '"');
  out += shown_value(value);
  out += '"';
  return out;
}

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

  bool open(std::string& error) {
    for (platform::IndexedFile* f : collection_files()) {
      // A dry run writes nothing: a file of an earlier version stays as it is, and key files
      // that must be rebuilt are rebuilt for a copy of the file, apart from the collection.
      if (dry_run_)
        f->open_as_is();
      else
        f->open();
      if (platform::error_code() == platform::StoreError::kRebuildKeys) {
        if (dry_run_ && !open_apart(*f, error)) return false;
        if (!dry_run_) f->rebuild_keys();
      }
      if (platform::error_code() == platform::StoreError::kFileNotFound) {
        absent_.push_back(f);
        continue;
      }
      if (platform::error_code() != platform::StoreError::kOk) {
        error = store_failure(*f);
        return false;
      }
    }
    for (const columns::LookupTable& t : columns::lookup_tables())
      tables_.push_back({&t, std::find(absent_.begin(), absent_.end(), t.file) == absent_.end()});
    for (Table& t : tables_)
      if (t.exists && t.spec->fields.size() > 1)
        t.spec->file->scan(t.spec->key, [&t] {
          t.add_name();
          return true;
        });
    return true;
  }

  // A dry run on a file whose key files the collection would rebuild: the data and note file
  // copied into a directory of their own in $TMPDIR (as a backup copies them), where the copy's
  // key files are made, and the file opened there (the store error of that open is left). False
  // with `error` when the copy could not be made.
  bool open_apart(platform::IndexedFile& f, std::string& error) {
    f.close();
    f.open_read_only();
    if (platform::error_code() != platform::StoreError::kOk) {
      error = store_failure(f);
      return false;
    }
    const std::string dir = apart_.make();
    if (dir.empty()) {
      error = "temporary directory " + apart_.parent() + ": " + std::strerror(errno);
      f.close();
      return false;
    }
    f.backup_to(dir);
    if (platform::error_code() != platform::StoreError::kOk) {
      error = store_failure(f);
      f.close();
      return false;
    }
    f.close();
    const int here = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (here < 0 || ::chdir(dir.c_str()) != 0) {
      error = "temporary directory " + dir + ": " + std::strerror(errno);
      if (here >= 0) ::close(here);
      return false;
    }
    f.open_as_is();
    if (platform::error_code() == platform::StoreError::kRebuildKeys) f.rebuild_keys();
    const bool back = ::fchdir(here) == 0;
    const int why = errno;
    ::close(here);
    if (!back)
      error =
          "the collection's directory cannot be entered again: " + std::string(std::strerror(why));
    return back;
  }

  // The files the collection lacks, made now so that the cards can be written as they are
  // checked; remove_made() takes them away again.
  bool make_absent(std::string& error) {
    for (platform::IndexedFile* f : absent_) {
      f->create();
      if (platform::error_code() != platform::StoreError::kOk) {
        error = f->name() + ": " + platform::error_text();
        return false;
      }
      made_.push_back(f);
    }
    return true;
  }
  void remove_made() {
    for (platform::IndexedFile* f : made_) f->remove_files();
  }

  // Every record of the file checked, nothing kept of the cards but their record numbers.
  // A JSON file's lookup records are read first, wherever they stand, because the cards are
  // checked against them. `cards_begin` is called once the collection's record numbers are
  // known, before the first card is checked.
  void check(ImportText& text, const std::function<void()>& cards_begin) {
    std::string table;
    ImportRecord r;
    std::vector<ReadProblem> told_already;
    ImportReader first(text, read_problems_, format_);
    const bool csv = first.csv();
    if (csv && first.separator() != ',')
      std::fprintf(stderr, "%s:1: columns separated by %s (the header holds no comma)\n",
                   name_.c_str(), first.separator() == ';' ? "semicolons" : "tabs");
    std::optional<ImportReader> again;
    ImportReader* reader = &first;
    if (!csv) {
      std::string error;
      if (!checklists_.read_collection(error)) problem(1, "", error);
      while (first.next(table, r)) {
        take_read_problems();
        if (ChecklistImport::holds(table))
          checklists_.check(table, r);
        else if (table == "history")
          check_history(r);
        else if (table == "cards")
          note_card_number(r);
        else
          check_lookups(table, r);
      }
      take_read_problems();
      end_of_history();
      if (const std::string why = text.rewind(); why.empty()) {
        again.emplace(text, told_already, format_);
        reader = &*again;
      } else {
        problem(1, "", why);
      }
    }
    if (!csv) checklists_.finish();
    ImportReader& cards = *reader;
    take_read_problems();
    if (csv) check_header(cards.header());
    read_numbers();
    if (!dry_run_) cards_begin();
    while (cards.next(table, r)) {
      take_read_problems();
      if (table == "cards") check_card(r, csv);
    }
    take_read_problems();
    // The checklists' lookup values, once the cards' new entries are known too.
    if (!csv)
      checklists_.check_lookups([&](const ChecklistLookup& v) {
        for (Table& t : tables_)
          if (t.spec == v.table) return holds_or_adds(t, v.key, v.blank);
        return false;
      });
    // The cards without a number get the next ones after the highest of the file and the import.
    int64_t next = highest_;
    for (const int line : unnumbered_lines_) {
      if (next >= kHighestRecordNumber)
        problem(line, "RECORDNUMBER", "no record number is left");
      else
        ++next;
    }
  }

  // The problems told, and the line that ends the report of a refused import.
  bool report() {
    if (problems_.empty()) return true;
    problems_.tell(name_);
    if (unknown_told_)
      std::fprintf(stderr,
                   "the columns known: %s (--ignore=COLUMN leaves a column out, "
                   "--columns=HEADER=FIELD places it)\n",
                   known_names().c_str());
    const auto counted = [](size_t n, const char* one) {
      return std::to_string(n) + " " + one + (n == 1 ? "" : "s");
    };
    std::fprintf(stderr, "hobbydex: nothing imported: %s in %s\n",
                 counted(problems_.count(), "problem").c_str(),
                 counted(problems_.lines(), "line").c_str());
    return false;
  }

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
  void read_numbers() {
    if (dry_run_ && std::find(absent_.begin(), absent_.end(), &CARDFILE) != absent_.end()) return;
    CARDFILE.scan(-1, [&] {
      const int64_t n = SCF::RECORDNUMBER.value();
      if (n >= 1 && n <= kHighestRecordNumber) used_[static_cast<size_t>(n)] = true;
      highest_ = std::max(highest_, n);
      return true;
    });
    CARDFILE.end_snapshot();
  }

  void check_header(const std::vector<std::string>& header) {
    std::set<std::string> seen;
    std::vector<std::string> twice;
    for (const std::string& h : header) {
      if (!seen.insert(normalised_name(h)).second) {
        problem(1, h, "named twice");
        twice.push_back(h);
      }
    }
    std::vector<std::string> ignored;
    columns_.place(
        header, true,
        [&](const std::string& column, const std::string& reason) {
          if (std::find(twice.begin(), twice.end(), column) != twice.end()) return;
          if (reason.rfind("unknown column", 0) == 0) unknown_told_ = true;
          problem(1, column, reason);
        },
        ignored);
    if (!ignored.empty()) {
      std::string names;
      for (const std::string& n : ignored) names += (names.empty() ? "" : ", ") + shown_value(n);
      std::fprintf(stderr, "%s:1: %s: ignored (nothing of a card)\n", name_.c_str(), names.c_str());
    }
  }

  static std::string known_names() {
    std::string names;
    for (const columns::Column& c : columns::card_columns()) names += std::string(c.name) + ", ";
    return names + common_names();
  }

  // A row of a card's value history, as export writes it: kept for the card it names, which the
  // file must hold.
  void check_history(const ImportRecord& r) {
    platform::GivenHistory row;
    std::optional<int64_t> card;
    bool good = true, dated = false;
    std::set<std::string> named;
    const auto refuse = [&](const std::string& column, const std::string& why) {
      problem(r.line, column, why);
      good = false;
    };
    for (size_t i = 0; i < r.values.size(); ++i) {
      const std::string name = normalised_name(r.values[i].first);
      const std::string& value = r.values[i].second;
      if (!named.insert(name).second) {
        refuse(r.values[i].first, "named twice");
        continue;
      }
      if (name == "CARD" || name == "RECORDNUMBER") {
        const auto& column = columns::card_columns()[columns::kRecordNumberColumn];
        if (r.null[i] || !columns::set_value(column, value).empty() ||
            SCF::RECORDNUMBER.value() < 1) {
          refuse(name, "not a record number (1 to 99,999)");
          continue;
        }
        if (name == "CARD")
          card = SCF::RECORDNUMBER.value();
        else
          row.label = SCF::RECORDNUMBER.value();
      } else if (name == "DATE") {
        if (r.null[i] || !is_date(value)) {
          refuse(name, "not a date (YYYY-MM-DD)");
          continue;
        }
        row.day = std::stoi(value.substr(0, 4)) * 10000 + std::stoi(value.substr(5, 2)) * 100 +
                  std::stoi(value.substr(8, 2));
        dated = true;
      } else if (name == "OLDVALUE" || name == "NEWVALUE") {
        if (r.null[i]) continue;
        const columns::Column& column = value_column();
        if (const std::string why = columns::set_value(column, value, columns::Numbers::kJson);
            !why.empty()) {
          refuse(name, why);
          continue;
        }
        (name == "OLDVALUE" ? row.old_value : row.new_value) = columns::number_of(column);
        (name == "OLDVALUE" ? row.has_old : row.has_new) = true;
      } else {
        refuse(r.values[i].first, "unknown column");
      }
    }
    if (!card) refuse("CARD", "required");
    if (!dated && good) refuse("DATE", "required");
    if (!good) return;
    row.index = *card;  // until the rows are sorted by their card (end_of_history)
    given_.push_back(row);
    history_lines_.push_back(r.line);
  }

  // A card of the file that names its record number (JSON, read before the cards are checked).
  void note_card_number(const ImportRecord& r) {
    for (const auto& [name, value] : r.values) {
      if (normalised_name(name) != "RECORDNUMBER" || value.empty() || value.size() > 5) continue;
      if (value.find_first_not_of("0123456789") != std::string::npos) continue;
      carded_[static_cast<size_t>(std::stoi(value))] = true;
    }
  }

  // Once the file's history is read: a row whose card the file does not hold is told (once a
  // card, at its first row), and the rows are put in the order of their cards, each card's in
  // the file's order, none yet given to a card of the add.
  void end_of_history() {
    std::vector<bool> told(kHighestRecordNumber + 1, false);
    for (size_t i = 0; i < given_.size(); ++i) {
      const auto card = static_cast<size_t>(given_[i].index);
      if (carded_[card] || told[card]) continue;
      told[card] = true;
      problem(history_lines_[i], "CARD",
              "no card of the file has record number " + std::to_string(card));
    }
    history_lines_ = {};
    std::stable_sort(given_.begin(), given_.end(),
                     [](const platform::GivenHistory& a, const platform::GivenHistory& b) {
                       return a.index < b.index;
                     });
    first_row_.assign(kHighestRecordNumber + 2, 0);
    for (const platform::GivenHistory& g : given_) ++first_row_[static_cast<size_t>(g.index) + 1];
    for (size_t n = 1; n < first_row_.size(); ++n) first_row_[n] += first_row_[n - 1];
    for (platform::GivenHistory& g : given_) g.index = -1;
  }

  static const columns::Column& value_column() {
    for (const columns::Column& c : columns::card_columns())
      if (c.name == "VALUE") return c;
    throw std::logic_error("no VALUE column");
  }

  static bool is_date(const std::string& text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
      if (text[i] < '0' || text[i] > '9') return false;
    const int month = std::stoi(text.substr(5, 2)), day = std::stoi(text.substr(8, 2));
    return month >= 1 && month <= 12 && day >= 1 && day <= 31;
  }

  void check_lookups(const std::string& table_name, const ImportRecord& r) {
    Table* table = nullptr;
    for (Table& t : tables_)
      if (t.spec->json_name == table_name) table = &t;
    if (!table) return;
    const size_t size = table->spec->file->spec().record_size;
    {
      table->spec->file->clear();
      bool good = true;
      std::vector<bool> refused(table->spec->fields.size(), false);
      for (size_t i = 0; i < r.values.size(); ++i) {
        const auto& [name, value] = r.values[i];
        const std::string normalised = normalised_name(name);
        size_t field = refused.size();
        for (size_t f = 0; f < refused.size(); ++f)
          if (table->spec->fields[f].name == normalised) field = f;
        if (field == refused.size()) {
          problem(r.line, name, "unknown column");
          good = false;
        } else if (std::string why =
                       columns::set_value(table->spec->fields[field], r.null[i] ? "" : value);
                   !why.empty()) {
          problem(r.line, name, why);
          refused[field] = true;
          good = false;
        }
      }
      // Every field of a lookup entry is required, as its form requires it.
      for (size_t f = 0; f < refused.size(); ++f) {
        const columns::Column& c = table->spec->fields[f];
        if (!refused[f] &&
            std::string_view(c.text, c.width).find_first_not_of(' ') == std::string_view::npos) {
          problem(r.line, std::string(c.name), "required");
          good = false;
        }
      }
      if (!good) return;
      const auto* buffer = static_cast<const char*>(table->spec->file->record_buffer());
      const std::string record(buffer, size);
      if (!table->holds_record(record)) table->add(record);
    }
  }

  // The category's or grade's value as its code: a value that is not a code of the table but
  // the name of an entry is that entry's code. A value too long to be a code that names no
  // entry is refused (refused set), as --add-lookups cannot make an entry from a name.
  std::string_view code_or_name(Table& t, size_t ci, std::string_view value, int line,
                                bool& refused) {
    auto& known = resolved_[ci];
    if (const auto it = known.find(value); it != known.end())
      return it->second.empty() ? value : std::string_view(it->second);
    const columns::Column& c = columns::card_columns()[ci];
    std::string cp437, why;
    if (!columns::to_cp437(value, cp437, why)) return value;  // told by set_value
    for (char& ch : cp437)
      ch = static_cast<char>(platform::to_upper_cp437(static_cast<uint8_t>(ch)));
    const size_t first = cp437.find_first_not_of(' ');
    cp437 = first == std::string::npos ? "" : cp437.substr(first);
    cp437.erase(cp437.find_last_not_of(' ') + 1);
    // What a value was found to be is kept, for the values are few and repeat.
    const auto keep = [&](std::string code) -> std::string_view {
      if (known.size() >= kValuesKept) known.clear();
      const std::string& kept = known.emplace(std::string(value), std::move(code)).first->second;
      return kept.empty() ? value : std::string_view(kept);
    };
    if (cp437.size() <= c.width && t.holds(cp437 + std::string(c.width - cp437.size(), ' ')))
      return keep("");
    if (const auto it = t.codes_by_name.find(cp437); it != t.codes_by_name.end())
      return keep(it->second);
    if (cp437.size() > c.width) {
      problem(line, std::string(c.name),
              quoted(value) + " is neither a code nor a name in " + t.spec->file->name() +
                  " (--add-lookups names new entries by their code)");
      refused = true;
      return value;  // told on every line that has it
    }
    return keep("");
  }

  // The card's values put into the record buffer (and note); each value refused is a problem,
  // and its column is marked refused. True when the card names its record number.
  bool put_card(const ImportRecord& r, std::vector<bool>& refused, bool& good) {
    CARDFILE.clear();
    const auto& cols = columns::card_columns();
    bool numbered = false;
    for (size_t ci = 0; ci < cols.size(); ++ci) {
      if (refused[ci]) continue;
      std::string_view value = r.values[ci].second;
      const columns::Numbers numbers = r.number[ci] ? columns::Numbers::kJson : numbers_in_file_;
      if (ci == columns::kRecordNumberColumn) {
        numbered = value.find_first_not_of(' ') != std::string_view::npos;
        if (!numbered) continue;
      }
      bool by_name_refused = false;
      for (Table& t : tables_)
        if (t.spec->card_column == ci && t.spec->fields.size() > 1 && !value.empty())
          value = code_or_name(t, ci, value, r.line, by_name_refused);
      if (by_name_refused) {
        refused[ci] = true;
        good = false;
        continue;
      }
      std::string why = columns::set_value(cols[ci], value, numbers);
      if (!why.empty() && options_.truncate && cols[ci].kind == columns::Kind::Text &&
          why.rfind("longer than", 0) == 0) {
        why = columns::set_value(cols[ci], first_characters(value, cols[ci].width), numbers);
        if (why.empty())
          warning(r.line, std::string(cols[ci].name),
                  "cut to " + std::to_string(cols[ci].width) + " characters (--truncate)");
      }
      if (!why.empty()) {
        problem(r.line, std::string(cols[ci].name), why);
        refused[ci] = true;
        good = false;
      }
    }
    return numbered;
  }

  void check_card(const ImportRecord& r, bool csv) {
    bool good = true;
    const auto& cols = columns::card_columns();
    const auto told = [&](const std::string& column, const std::string& reason) {
      problem(r.line, column, reason);
      good = false;
    };
    if (!columns_.placed_for(r)) {
      std::vector<std::string> names, ignored;
      for (const auto& v : r.values) names.push_back(v.first);
      columns_.place(names, false, told, ignored);
    }
    columns_.read(r, line_, told, [&](const std::string& column, const std::string& reason) {
      warning(r.line, column, reason);
    });
    std::vector<bool>& refused = line_.refused;
    const bool numbered = put_card(line_.record, refused, good);
    if (!csv) {
      for (const size_t i : columns_.unknown())
        problem(r.line, r.values[i].first, "unknown column");
      good = good && columns_.unknown().empty();
    }
    if (numbered && good) {
      const int64_t n = SCF::RECORDNUMBER.value();
      if (n < 1) {
        problem(r.line, "RECORDNUMBER", "not a record number (1 to 99,999)");
        good = false;
      } else if (used_[static_cast<size_t>(n)]) {
        problem(r.line, "RECORDNUMBER", std::to_string(n) + " is taken");
        good = false;
      } else {
        used_[static_cast<size_t>(n)] = true;
        highest_ = std::max(highest_, n);
      }
    }
    for (Table& t : tables_) {
      if (refused[t.spec->card_column]) continue;  // told already, not looked up as a blank
      const columns::Column& c = cols[t.spec->card_column];
      const std::string key = bytes_of(c);
      const bool blank = key.find_first_not_of(' ') == std::string::npos;
      if (holds_or_adds(t, key, blank)) continue;
      const std::string column(c.name);
      if (blank)
        problems_.add_shared(r.line, column,
                             "blank, and " + t.spec->file->name() + " has no blank entry",
                             "give one, or --set " + column + "=...");
      else
        problems_.add_shared(r.line, column,
                             quoted(columns::value_text(c)) + " is not in " + t.spec->file->name(),
                             "--add-lookups adds it");
      good = false;
    }
    if (!good) return;
    if (numbered && !first_row_.empty()) {
      // The card's history as the file carries it, in place of a first row dated today.
      const auto n = static_cast<size_t>(SCF::RECORDNUMBER.value());
      for (size_t i = first_row_[n]; i < first_row_[n + 1]; ++i)
        given_[i].index = static_cast<int64_t>(cards_);
    }
    for (int copy = 0; copy < line_.quantity; ++copy) {
      if (!numbered) unnumbered_lines_.push_back(r.line);
      const int64_t place = numbered ? 0 : static_cast<int64_t>(unnumbered_lines_.size());
      if (dry_run_)
        preview_.keep(numbered);
      else
        queue_.put(place, reinterpret_cast<const uint8_t*>(&SCF::RECORD),
                   reinterpret_cast<const uint8_t*>(NOTES.bytes));
      ++cards_;
    }
  }

  // Whether the table holds an entry of this key, or, with --add-lookups and a key that is not
  // blank, gets one: its key is the value, and a category or grade is named by it.
  bool holds_or_adds(Table& t, const std::string& key, bool blank) {
    if (t.holds(key)) return true;
    if (add_lookups_ == AddLookups::No || blank) return false;
    t.spec->file->clear();
    for (const columns::Column& f : t.spec->fields)
      std::memcpy(f.text, key.data(), std::min(f.width, key.size()));
    t.add(std::string(static_cast<const char*>(t.spec->file->record_buffer()),
                      t.spec->file->spec().record_size));
    return true;
  }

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

}  // namespace

int import_command(int argc, char** argv) {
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
