// The check of an import's file (import_check.h): the files opened (a dry run's apart), the file's
// lookup records, history and cards read and checked, each good card put into the queue.
#include "commands/import_check.h"

#include <fcntl.h>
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
#include "data/query.h"
#include "platform/store/record_queue.h"
#include "platform/ui/entry_field.h"

namespace commands {

namespace {

// A value of the file in quotes, as a message shows it.
std::string quoted(std::string_view value) {
  std::string out(1, '"');
  out += shown_value(value);
  out += '"';
  return out;
}

}  // namespace

// Each test reads the error code left by the store call before it, so the order matters: a rebuild
// or open_apart() is judged by the tests that follow it, not at its call. A file not found is only
// noted in absent_, while any other error ends the check with false.
bool ImportCheck::open(std::string& error) {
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
  // Built after the loop above, because each table's flag for being present comes from absent_,
  // which is complete only then.
  for (const columns::LookupTable& t : columns::lookup_tables())
    tables_.push_back({&t, std::find(absent_.begin(), absent_.end(), t.file) == absent_.end()});
  // Only tables with more than one field are scanned, for these are the ones whose values
  // put_card() passes to code_or_name(), which looks for an entry's name as well as its code.
  for (Table& t : tables_)
    if (t.exists && t.spec->fields.size() > 1)
      t.spec->file->scan(t.spec->key, [&t] {
        t.add_name();
        return true;
      });
  return true;
}

// The file is opened read-only and copied, the process changes into the copy's directory so that
// the open by name finds the copy, and then it changes back. On success f stays open on the copy,
// so later reads of the dry run go there. A failure before the change leaves the current directory
// as it was.
bool ImportCheck::open_apart(platform::IndexedFile& f, std::string& error) {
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
    // The message is made before close(), so that it tells the error of the copying and not one
    // that closing might set.
    error = store_failure(f);
    f.close();
    return false;
  }
  f.close();
  // An open descriptor of the collection's directory is held, so that fchdir() can return there
  // without knowing its path.
  const int here = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (here < 0 || ::chdir(dir.c_str()) != 0) {
    error = "temporary directory " + dir + ": " + std::strerror(errno);
    if (here >= 0) ::close(here);
    return false;
  }
  // The outcome of this open and rebuild is not tested here: open() reads the error code once this
  // method has returned true.
  f.open_as_is();
  if (platform::error_code() == platform::StoreError::kRebuildKeys) f.rebuild_keys();
  const bool back = ::fchdir(here) == 0;
  // Saved before close(), which may change errno.
  const int why = errno;
  ::close(here);
  if (!back)
    error =
        "the collection's directory cannot be entered again: " + std::string(std::strerror(why));
  return back;
}

// A file goes into made_ only after its creation succeeded, so remove_made() never touches a file
// that the collection already had. In a dry run this is not called and the absent files stay
// absent, which read_numbers() has to allow for.
bool ImportCheck::make_absent(std::string& error) {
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

// A CSV file is read once. A JSON file is read twice: the first pass takes lookups, checklists and
// history and notes the card numbers, the second takes only the cards, which need all of that
// wherever it stands in the file. Problems are collected rather than ending the check, so one run
// tells as many as it can.
void ImportCheck::check(ImportText& text, const std::function<void()>& cards_begin) {
  std::string table;
  ImportRecord r;
  // The second reader meets the same faults in the text again. They go into this list, which is
  // not passed on, so that each is told once.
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
    // Has to follow the whole first pass: a history row may stand before the card it names, so
    // only now is it known which cards the file holds.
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
  // The scan comes before cards_begin(), which starts the writer: it must have ended its snapshot
  // by then, and check_card() needs the numbers already taken.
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
  // The list has one entry for each copy of a card, so a card with quantity 3 uses up three
  // numbers. With highest_ at 99,998 and two entries, the first gets 99,999 and the second is
  // refused. highest_ itself is not changed, as the writer counts on from it.
  for (const int line : unnumbered_lines_) {
    if (next >= kHighestRecordNumber)
      problem(line, "RECORDNUMBER", "no record number is left");
    else
      ++next;
  }
}

bool ImportCheck::report() {
  if (problems_.empty()) return true;
  problems_.tell(name_);
  if (unknown_told_)
    std::fprintf(stderr,
                 "the columns known: %s (--ignore=COLUMN leaves a column out, "
                 "--columns=HEADER=FIELD places it)\n",
                 known_names().c_str());
  // Adds a plural "s" unless the count is 1: "1 problem in 1 line", "3 problems in 2 lines".
  const auto counted = [](size_t n, const char* one) {
    return std::to_string(n) + " " + one + (n == 1 ? "" : "s");
  };
  std::fprintf(stderr, "hobbydex: nothing imported: %s in %s\n",
               counted(problems_.count(), "problem").c_str(),
               counted(problems_.lines(), "line").c_str());
  return false;
}

void ImportCheck::read_numbers() {
  // A dry run has not made the absent card file, so there is nothing to scan; used_ stays all
  // false and highest_ stays 0.
  if (dry_run_ && std::find(absent_.begin(), absent_.end(), &CARDFILE) != absent_.end()) return;
  CARDFILE.scan(-1, [&] {
    const int64_t n = SCF::RECORDNUMBER.value();
    // used_ has entries 0 to 99,999, so a number outside the range must not be used as an index.
    // It still counts for highest_ below, where one above 99,999 leaves no number for cards
    // without one.
    if (n >= 1 && n <= kHighestRecordNumber) used_[static_cast<size_t>(n)] = true;
    highest_ = std::max(highest_, n);
    return true;
  });
  CARDFILE.end_snapshot();
}

void ImportCheck::check_header(const std::vector<std::string>& header) {
  std::set<std::string> seen;
  std::vector<std::string> twice;
  for (const std::string& h : header) {
    // Names are compared in normalised form, so two spellings that normalise alike count as the
    // same column.
    if (!seen.insert(normalised_name(h)).second) {
      problem(1, h, "named twice");
      twice.push_back(h);
    }
  }
  std::vector<std::string> ignored;
  columns_.place(
      header, true,
      [&](const std::string& column, const std::string& reason) {
        // A column already told as named twice gets no second problem from place().
        if (std::find(twice.begin(), twice.end(), column) != twice.end()) return;
        // Relies on the wording of the reason that place() gives: if that text changes, report()
        // no longer prints the list of known columns.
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

// Checks one history row, carrying on after a refused value so that its other columns are checked
// too. Only a row without problems is kept, with its line at the same position in history_lines_;
// end_of_history() relies on the two lists matching.
void ImportCheck::check_history(const ImportRecord& r) {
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
      // The number is parsed by the card's own column, which puts it into the card record buffer,
      // from where it is read back. The buffer is only scratch space here, as put_card() clears it
      // for each card.
      const auto& column = columns::card_columns()[columns::kRecordNumberColumn];
      if (r.null[i] || !columns::set_value(column, value).empty() ||
          SCF::RECORDNUMBER.value() < 1) {
        refuse(name, "not a record number (1 to 99,999)");
        continue;
      }
      // CARD says which card the row belongs to, while RECORDNUMBER is kept as the row's label.
      if (name == "CARD")
        card = SCF::RECORDNUMBER.value();
      else
        row.label = SCF::RECORDNUMBER.value();
    } else if (name == "DATE") {
      if (r.null[i] || !query::is_iso_date(value)) {
        refuse(name, "not a date (YYYY-MM-DD)");
        continue;
      }
      // The day becomes one number, year first: "2024-03-09" gives 2024 * 10000 + 3 * 100 + 9 =
      // 20240309. The date test above guarantees the digits that stoi needs.
      row.day = std::stoi(value.substr(0, 4)) * 10000 + std::stoi(value.substr(5, 2)) * 100 +
                std::stoi(value.substr(8, 2));
      dated = true;
    } else if (name == "OLDVALUE" || name == "NEWVALUE") {
      // A null leaves has_old or has_new unset, so that no value stays distinct from a value of
      // zero.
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
  // Told only for a row with no other problem, so that a DATE already refused is not also called
  // required.
  if (!dated && good) refuse("DATE", "required");
  if (!good) return;
  row.index = *card;  // until the rows are sorted by their card (end_of_history)
  given_.push_back(row);
  history_lines_.push_back(r.line);
}

void ImportCheck::note_card_number(const ImportRecord& r) {
  for (const auto& [name, value] : r.values) {
    // At most five digits and nothing else, so stoi cannot fail and the result, at most 99,999,
    // fits carded_. Other values are passed over here and left to check_card().
    if (normalised_name(name) != "RECORDNUMBER" || value.empty() || value.size() > 5) continue;
    if (value.find_first_not_of("0123456789") != std::string::npos) continue;
    carded_[static_cast<size_t>(std::stoi(value))] = true;
  }
}

void ImportCheck::end_of_history() {
  std::vector<bool> told(kHighestRecordNumber + 1, false);
  // Runs before the sort, because history_lines_ is not sorted along with given_ and the two would
  // no longer match.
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
  // Counts each card's rows one place further on, then sums them, so that entry n becomes the
  // start of card n's rows. Rows for cards 3, 3 and 5 give first_row_[3] = 0, [4] = 2, [5] = 2 and
  // [6] = 3: card 3 has rows 0 and 1, card 4 none, card 5 row 2. The two extra entries let card
  // 99,999 have an end as well.
  first_row_.assign(kHighestRecordNumber + 2, 0);
  for (const platform::GivenHistory& g : given_) ++first_row_[static_cast<size_t>(g.index) + 1];
  for (size_t n = 1; n < first_row_.size(); ++n) first_row_[n] += first_row_[n - 1];
  // From here on the index means a place among the added cards; -1 stands until check_card() finds
  // the row's card good.
  for (platform::GivenHistory& g : given_) g.index = -1;
}

void ImportCheck::check_lookups(const std::string& table_name, const ImportRecord& r) {
  Table* table = nullptr;
  for (Table& t : tables_)
    if (t.spec->json_name == table_name) table = &t;
  if (!table) return;
  const size_t size = table->spec->file->spec().record_size;
  {
    // set_value() writes into the table's record buffer, so the entry is built there field by
    // field, and the checks below read it back from the same place.
    table->spec->file->clear();
    bool good = true;
    std::vector<bool> refused(table->spec->fields.size(), false);
    for (size_t i = 0; i < r.values.size(); ++i) {
      const auto& [name, value] = r.values[i];
      const std::string normalised = normalised_name(name);
      // The number of fields serves as the mark for "no such field", as it is one past the last
      // valid index.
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
      // A refused field already has its problem, so only fields that were left out, null or blank
      // are told as required.
      if (!refused[f] &&
          std::string_view(c.text, c.width).find_first_not_of(' ') == std::string_view::npos) {
        problem(r.line, std::string(c.name), "required");
        good = false;
      }
    }
    if (!good) return;
    const auto* buffer = static_cast<const char*>(table->spec->file->record_buffer());
    // Copied with its length, since the buffer is reused and a record is raw bytes that need not
    // end in a zero.
    const std::string record(buffer, size);
    if (!table->holds_record(record)) table->add(record);
  }
}

// Tries the value as a code first and as a name second, so a code wins where both fit. The view
// returned points either into the caller's value or into resolved_, so it must be used before a
// later call for the same column can clear that map.
std::string_view ImportCheck::code_or_name(Table& t, size_t ci, std::string_view value, int line,
                                           bool& refused) {
  auto& known = resolved_[ci];
  if (const auto it = known.find(value); it != known.end())
    return it->second.empty() ? value : std::string_view(it->second);
  const columns::Column& c = columns::card_columns()[ci];
  std::string cp437, why;
  if (!columns::to_cp437(value, cp437, why)) return value;  // told by set_value
  // Upper case and without outer blanks, the form in which codes and names are compared.
  for (char& ch : cp437) ch = static_cast<char>(platform::to_upper_cp437(static_cast<uint8_t>(ch)));
  const size_t first = cp437.find_first_not_of(' ');
  cp437 = first == std::string::npos ? "" : cp437.substr(first);
  cp437.erase(cp437.find_last_not_of(' ') + 1);
  // What a value was found to be is kept, for the values are few and repeat.
  const auto keep = [&](std::string code) -> std::string_view {
    // Cleared before the new entry goes in, never after, so the view returned below refers to an
    // entry that still exists.
    if (known.size() >= kValuesKept) known.clear();
    const std::string& kept = known.emplace(std::string(value), std::move(code)).first->second;
    return kept.empty() ? value : std::string_view(kept);
  };
  // Keys are compared at full width: with a width of 4, "AB" is looked up as "AB" and two blanks.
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
  // Short enough to be a new code: it passes as given, and holds_or_adds() later adds it or
  // check_card() tells it.
  return keep("");
}

bool ImportCheck::put_card(const ImportRecord& r, std::vector<bool>& refused, bool& good) {
  CARDFILE.clear();
  const auto& cols = columns::card_columns();
  bool numbered = false;
  for (size_t ci = 0; ci < cols.size(); ++ci) {
    if (refused[ci]) continue;
    std::string_view value = r.values[ci].second;
    const columns::Numbers numbers = r.number[ci] ? columns::Numbers::kJson : numbers_in_file_;
    // A blank record number is no error: the column is skipped and the card counts as unnumbered.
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
    // Only text may be cut, and only when length was the complaint, which is recognised by how the
    // reason begins. The cut value is checked again, and if it is still refused the new reason is
    // told below.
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

void ImportCheck::check_card(const ImportRecord& r, bool csv) {
  bool good = true;
  const auto& cols = columns::card_columns();
  const auto told = [&](const std::string& column, const std::string& reason) {
    problem(r.line, column, reason);
    good = false;
  };
  // Columns are placed again only when the present placing does not suit this record, since JSON
  // records may each name different ones.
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
    for (const size_t i : columns_.unknown()) problem(r.line, r.values[i].first, "unknown column");
    good = good && columns_.unknown().empty();
  }
  // The number is looked at only when the values were all accepted. The test for less than 1
  // precedes the use as an index, and marking it in used_ makes a second card of the file with
  // that number a problem.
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
    // This may rewrite the lookup table's record buffer but not the card's, which must stay intact
    // until it is queued below.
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
    // cards_ is still the count before this card, which is its place counted from 0. If first_row_
    // gives rows 2 to 4 and ten cards came before, rows 2 and 3 get index 10.
    for (size_t i = first_row_[n]; i < first_row_[n + 1]; ++i)
      given_[i].index = static_cast<int64_t>(cards_);
  }
  for (int copy = 0; copy < line_.quantity; ++copy) {
    if (!numbered) unnumbered_lines_.push_back(r.line);
    // The final number is unknown while later cards can still raise highest_, so an unnumbered
    // card carries its order instead: 1 for the first, as its line was pushed just above, and 0 is
    // left to mean numbered. If highest_ ends at 250, the third gets 253.
    const int64_t place = numbered ? 0 : static_cast<int64_t>(unnumbered_lines_.size());
    if (dry_run_)
      preview_.keep(numbered);
    else
      queue_.put(place, reinterpret_cast<const uint8_t*>(&SCF::RECORD),
                 reinterpret_cast<const uint8_t*>(NOTES.bytes));
    ++cards_;
  }
}

// A blank key is never added, even with --add-lookups. An added entry is held by the table from
// then on, so later cards with the same value find it.
bool ImportCheck::holds_or_adds(Table& t, const std::string& key, bool blank) {
  if (t.holds(key)) return true;
  if (add_lookups_ == AddLookups::No || blank) return false;
  t.spec->file->clear();
  // Each field receives the key, cut to the field's width, so an entry that also has a name is
  // named by its code.
  for (const columns::Column& f : t.spec->fields)
    std::memcpy(f.text, key.data(), std::min(f.width, key.size()));
  t.add(std::string(static_cast<const char*>(t.spec->file->record_buffer()),
                    t.spec->file->spec().record_size));
  return true;
}

}  // namespace commands
