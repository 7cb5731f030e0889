/*
 * Adds a checklist to the collection, its number list either typed as an option or worked out from
 * the card numbers of a CSV file, whose lines can also give wants. Both commands first bring the
 * options through the record buffer, where the column rules are applied, and keep a copy of the
 * record, because later reads overwrite the buffer. Input is checked in full before the collection
 * is opened for writing; the name, the lookup values and the new number are settled after that,
 * under the lock. The lookup helpers serve the check command as well.
 */
#include "commands/checklist_write.h"

#include <getopt.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commands/collection.h"
#include "commands/command_line.h"
#include "commands/import_problems.h"
#include "commands/import_reader.h"
#include "data/checklists.h"
#include "data/number_list.h"
#include "data/query.h"
#include "platform/ui/cp437.h"

namespace commands {

namespace {

constexpr const char* kAddUsage =
    "usage: hobbydex checklist add NAME --category=C --company=COMPANY --year=Y --numbers=SPEC "
    "[--grade=G] [--directory=DIR]";
constexpr const char* kImportUsage =
    "usage: hobbydex checklist import NAME --category=C --company=COMPANY --year=Y [--grade=G] "
    "[--directory=DIR] FILE.csv";
// What a refused or failed checklist import's last line begins with, after "hobbydex: ".
const std::string kNothing = "nothing imported: ";

// Stored text is in code page 437 and messages go out in UTF-8, so record text passes through here
// before it is shown.
std::string utf8(std::string_view cp437) {
  return platform::cp437_to_utf8(cp437);
}

// The file is matched by its address. The result refers to an element of lookup_tables() itself,
// not to a copy, and callers keep its address. A file without a table would get the first one.
const columns::LookupTable& lookup_of(const platform::IndexedFile& file) {
  for (const columns::LookupTable& t : columns::lookup_tables())
    if (t.file == &file) return t;
  return columns::lookup_tables().front();
}

// Relies on the order of checklist_tables(): the wants are its last table, as the checklists are
// its first in put_values. An unknown name gives the first field, so the names passed must match
// exactly.
const columns::Column& want_column(std::string_view name) {
  for (const columns::Column& c : columns::checklist_tables().back().fields)
    if (c.name == name) return c;
  return columns::checklist_tables().back().fields.front();
}

// The options the two commands share, read into the checklist's record buffer.
struct ChecklistOptions {
  std::map<std::string, std::string> given;  // column, value (UTF-8)
  std::string dir = ".";
};

// The option letters of the checklist's columns.
const std::map<int, std::string>& option_columns() {
  // These letters must agree with those in the option tables of read_checklist_options, which
  // looks them up with at(): a letter missing here would throw std::out_of_range.
  static const std::map<int, std::string> columns{{'c', "CATEGORY"},
                                                  {'o', "COMPANY"},
                                                  {'y', "YEAR"},
                                                  {'n', "NUMBERLIST"},
                                                  {'g', "TARGETGRADE"}};
  return columns;
}

// The way back from a column to the option as typed, for the message about a missing one:
// NUMBERLIST gives "numbers", so the user reads "no --numbers". Any column not named here falls
// through to "year".
const char* option_of(std::string_view column) {
  if (column == "NUMBERLIST") return "numbers";
  if (column == "CATEGORY") return "category";
  if (column == "COMPANY") return "company";
  if (column == "TARGETGRADE") return "grade";
  return "year";
}

// The values given put into WNL::RECORD as the checklist's form takes them; "" when taken,
// else why one is refused (its column named).
std::string put_values(const ChecklistOptions& o) {
  // Clearing first keeps values of an earlier record out of the columns that were not given. The
  // values are then set in the order of the table's fields, and the first one refused ends the
  // work.
  WANTLIST.clear();
  for (const columns::Column& c : columns::checklist_tables().front().fields) {
    const auto it = o.given.find(std::string(c.name));
    // The number list is a note and not a field of the record, so it is passed over here and
    // add_checklist parses it by itself.
    if (c.kind == columns::Kind::Note || it == o.given.end()) continue;
    if (std::string why = columns::set_value(c, it->second); !why.empty())
      return std::string(c.name) + ": " + why;
  }
  // The option reading only makes sure that a name was given, not that it holds more than blanks.
  if (WNL::CHECKLISTNAME.blank()) return "CHECKLISTNAME: required";
  return "";
}

// Every file of the collection opened for writing, under the lock (refused while the program
// runs: FILE IS IN USE); the checklists' files and any lookup file that is missing are made.
// False with `error`; every file is closed then.
bool open_for_writing(const std::string& dir, std::string& error) {
  for (platform::IndexedFile* f : collection_files()) {
    f->open();
    // Each step leaves its own error code for the next test, so the last test judges whichever was
    // tried last: the open, the rebuilding of the keys or the creation.
    if (platform::error_code() == platform::StoreError::kRebuildKeys) f->rebuild_keys();
    if (platform::error_code() == platform::StoreError::kFileNotFound) {
      // A missing card file means that there is no collection here. Creating it like the others
      // would start an empty collection in a directory given by mistake.
      if (f == &CARDFILE) {
        error = "no collection in " + dir;
        close_collection();
        return false;
      }
      f->create();
    }
    if (platform::error_code() != platform::StoreError::kOk) {
      error = store_failure(*f);
      close_collection();
      return false;
    }
  }
  return true;
}

// The checklist in WNL::RECORD against the collection: its name not taken, its lookup values
// in their tables. "" when it may be added, else why not. The record buffer is kept.
std::string refusal(const WNL::Record& record) {
  // The read by name uses the buffer for its key and may fill it with the record found, so the new
  // record is put in before it and again after it. The error code is saved at once. Here "not
  // found" is the good answer, "ok" means the name is taken, and anything else is a failure of the
  // file.
  WNL::RECORD = record;
  WANTLIST.read_by_key(WNL::NAMEKEY);
  const int e = platform::error_code();
  WNL::RECORD = record;
  if (e == platform::StoreError::kOk)
    return "CHECKLISTNAME: \"" + utf8(record.CHECKLISTNAME.trimmed()) + "\" is taken";
  if (e != platform::StoreError::kRecordNotFound) return store_failure(WANTLIST);
  for (const ChecklistLookup& v : checklist_lookups(record)) {
    columns::LookupAnswers answers(*v.table);
    const bool held = answers.holds(v.key, false);
    // A false answer can also come from a table that could not be read. The error code tells the
    // two apart, so that a read failure is not reported as a missing entry.
    if (platform::error_code() != platform::StoreError::kOk &&
        platform::error_code() != platform::StoreError::kRecordNotFound)
      return store_failure(*v.table->file);
    if (!held) return v.column + ": " + not_in_table(v);
  }
  return "";
}

// The options of both commands; -1 to go on, else the exit status.
int read_checklist_options(int argc, char** argv, bool numbers, const char* usage, int operands,
                           ChecklistOptions& o) {
  static const option kAdd[] = {
      {"category", required_argument, nullptr, 'c'}, {"company", required_argument, nullptr, 'o'},
      {"year", required_argument, nullptr, 'y'},     {"numbers", required_argument, nullptr, 'n'},
      {"grade", required_argument, nullptr, 'g'},    {"directory", required_argument, nullptr, 'd'},
      {"help", no_argument, nullptr, 'h'},           {nullptr, 0, nullptr, 0},
  };
  static const option kImport[] = {
      {"category", required_argument, nullptr, 'c'},
      {"company", required_argument, nullptr, 'o'},
      {"year", required_argument, nullptr, 'y'},
      {"grade", required_argument, nullptr, 'g'},
      {"directory", required_argument, nullptr, 'd'},
      {"help", no_argument, nullptr, 'h'},
      {nullptr, 0, nullptr, 0},
  };
  // The help is the checklist command's.
  std::string name = "checklist";
  char* first = argv[0];
  argv[0] = name.data();
  const int status = read_options(
      argc, argv, numbers ? kAdd : kImport, usage, operands, o.dir,
      [&](int option) {
        // An option given twice keeps its last value, as the assignment replaces the earlier one.
        o.given[option_columns().at(option)] = optarg;
        return -1;
      },
      Operands::kAnywhere);
  // The pointer has to be put back before any return: `name` ends with this function, and argv[0]
  // would be left pointing into it.
  argv[0] = first;
  if (status >= 0) return status;
  // After the options are read, optind stands at the first operand, the checklist's name. It is
  // left there, and import_checklist finds its file at optind + 1.
  if (optind == argc) return usage_error("no checklist name", usage);
  o.given["CHECKLISTNAME"] = argv[optind];
  std::vector<const char*> needed{"CATEGORY", "COMPANY", "YEAR"};
  if (numbers) needed.push_back("NUMBERLIST");
  // Only presence is tested, so "--year=" passes here and is left to put_values. The grade is not
  // in the list because a checklist may go without one.
  for (const char* column : needed)
    if (!o.given.count(column)) return usage_error(std::string("no --") + option_of(column), usage);
  return -1;
}

}  // namespace

std::vector<ChecklistLookup> checklist_lookups(const WNL::Record& r) {
  std::vector<ChecklistLookup> out;
  auto value = [&](const char* column, const platform::IndexedFile& file, std::string_view bytes,
                   bool optional) {
    // A blank category or company is still looked up, since its table may hold a blank entry. Only
    // a blank target grade is left out, as it means that none was chosen.
    const bool blank = bytes.find_first_not_of(' ') == std::string_view::npos;
    if (blank && optional) return;
    out.push_back({column, &lookup_of(file), std::string(bytes), blank});
  };
  value("CATEGORY", CATEGORY, r.CATEGORY.view(), false);
  value("COMPANY", CARDCOMP, r.COMPANY.view(), false);
  value("TARGETGRADE", GRADES, r.TARGETGRADE.view(), true);
  return out;
}

std::string not_in_table(const ChecklistLookup& v) {
  if (v.blank) return "blank, and " + v.table->file->name() + " has no blank entry";
  std::string key = v.key;
  // The key carries the blanks that fill the field, which are cut for the message: in "MINT  " the
  // last other character is at 3, so the text is erased from 4 on.
  key.erase(key.find_last_not_of(' ') + 1);
  return "\"" + utf8(key) + "\" is not in " + v.table->file->name();
}

int add_checklist(int argc, char** argv) {
  ChecklistOptions o;
  if (const int status = read_checklist_options(argc, argv, true, kAddUsage, 1, o); status >= 0)
    return status;
  if (!enter_directory(o.dir)) return kFailure;
  if (const std::string why = put_values(o); !why.empty()) return failure(why);
  // The list is parsed and stored in code page 437, so it is converted once and the same text
  // serves both. An error in it, or a length the note cannot hold, ends the command before any
  // file is opened.
  const std::string numbers = platform::utf8_to_cp437(o.given["NUMBERLIST"]);
  const checklist::NumberList list = checklist::parse_number_list(numbers);
  if (list.error) return failure("NUMBERLIST: " + utf8(list.error->message));
  const std::string note = checklist::number_list_note(numbers);
  if (note.empty()) return failure("NUMBERLIST: longer than the 3 lines of 50 characters it has");
  // Copied now, because the reads made by refusal() go through the same buffer.
  const WNL::Record record = WNL::RECORD;

  std::string error;
  if (!open_for_writing(o.dir, error)) return failure(error);
  if (const std::string why = refusal(record); !why.empty()) {
    close_collection();
    return failure(why);
  }
  // Taken only once the files are held under the lock, so no other program can use the same number
  // between this line and the add.
  const int64_t number = WANTLIST.largest(0) + 1;
  WNL::RECORD = record;
  (void)WNL::CHECKLISTNUMBER.set_scaled(number);
  // The note text has a buffer of its own beside the record, and both must be filled before add().
  NUMBERLIST = note;
  WANTLIST.add();
  // Code and message are both taken before the files are closed, so that closing cannot replace
  // them.
  const int e = platform::error_code();
  const std::string why = store_failure(WANTLIST);
  close_collection();
  if (e == platform::StoreError::kDuplicateKey)
    return failure("CHECKLISTNAME: \"" + utf8(record.CHECKLISTNAME.trimmed()) + "\" is taken");
  if (e != platform::StoreError::kOk) return failure(why);
  std::printf("checklist %lld added: %zu numbers\n", static_cast<long long>(number),
              list.numbers.size());
  return kSuccess;
}

namespace {

// A card number as the checklists keep it, split where a range may run: the letters before
// the number, the number, the letters after. `run` is false for a number that cannot be in a
// range (no digit, or a second run of digits).
struct Split {
  // "RC12A" becomes before "RC", n 12 and after "A". The other fields mean something only when
  // `run` is true.
  std::string before, after;
  int64_t n = 0;
  bool run = false;
};

Split split(const std::string& key) {
  Split s;
  const size_t d = key.find_first_of("0123456789");
  if (d == std::string::npos) return s;
  size_t e = d;
  while (e < key.size() && key[e] >= '0' && key[e] <= '9') ++e;
  // A key such as "A1B2" has two runs of digits, and it would not be clear which of them a range
  // counts up. It goes back with `run` false and is listed alone.
  if (key.find_first_of("0123456789", e) != std::string::npos) return s;
  s.before = key.substr(0, d);
  s.after = key.substr(e);
  s.n = std::stoll(key.substr(d, e - d));
  s.run = true;
  return s;
}

// The shortest number list of the numbers: each run of numbers with the same letters a range.
std::string list_of(const std::vector<std::string>& keys) {
  // Numbers share a range only if the letters on both sides are the same, so "RC1" and "2" never
  // join. The key's text is kept beside its value because the value loses leading zeros: "007"
  // counts as 7 but is written as "007".
  std::map<std::pair<std::string, std::string>, std::vector<std::pair<int64_t, std::string>>>
      groups;
  std::vector<std::string> alone;
  for (const std::string& k : keys) {
    const Split s = split(k);
    if (s.run)
      groups[{s.before, s.after}].push_back({s.n, k});
    else
      alone.push_back(k);
  }
  std::vector<std::pair<std::string, std::string>> parts;  // first number, text
  for (auto& [letters, numbers] : groups) {
    std::sort(numbers.begin(), numbers.end());
    for (size_t i = 0; i < numbers.size();) {
      // j moves on while the next value is exactly one higher. For 1, 2, 3, 5 it stops at index 2
      // and gives "1-3"; i then goes to index 3, and 5 stands alone.
      size_t j = i;
      while (j + 1 < numbers.size() && numbers[j + 1].first == numbers[j].first + 1) ++j;
      parts.push_back({numbers[i].second,
                       i == j ? numbers[i].second : numbers[i].second + "-" + numbers[j].second});
      i = j + 1;
    }
  }
  for (const std::string& k : alone) parts.push_back({k, k});
  // The parts were made group by group with the single numbers last, so they are put into card
  // number order by the first number of each.
  std::sort(parts.begin(), parts.end(),
            [](const auto& a, const auto& b) { return checklist::number_order(a.first, b.first); });
  std::string text;
  for (const auto& p : parts) text += (text.empty() ? "" : ", ") + p.second;
  return text;
}

// Where a column of the file stands in its header: the number's and the player's.
struct Columns {
  // Positions count from 0 and stay empty until the header names the column. The import cannot go
  // on without the number; without the player it makes no wants.
  std::optional<size_t> number, player;
};

bool is_number_column(const std::string& n) {
  return n == "NUMBER" || n == "CARDNUMBER" || n == "NO" || n == "CARDNO";
}
bool is_player_column(const std::string& n) {
  return n == "PLAYER" || n == "NAME" || n == "PLAYERNAME";
}

}  // namespace

int import_checklist(int argc, char** argv) {
  ChecklistOptions o;
  if (const int status = read_checklist_options(argc, argv, false, kImportUsage, 2, o); status >= 0)
    return status;
  if (optind + 1 >= argc) return usage_error("no file to import", kImportUsage);
  const std::string shown_name = argv[optind + 1];
  ImportText text;
  // The file is looked for from the directory the command was started in, not from the one given
  // with --directory. Messages show the name as it was typed.
  if (const std::string why = text.open(from_start_directory(shown_name)); !why.empty())
    return failure(kNothing + shown_name + ": " + why);
  if (!enter_directory(o.dir)) return kFailure;
  if (const std::string why = put_values(o); !why.empty()) return failure(kNothing + why);
  const WNL::Record record = WNL::RECORD;

  // The file: each line a number of the checklist, and a want where it names a player.
  ImportProblems problems;
  std::vector<ReadProblem> read_problems;
  // The reader leaves its problems in read_problems. They are moved over after the header, after
  // each record and once more when reading ends, and cleared each time so that none is told twice.
  auto take_read_problems = [&] {
    for (const ReadProblem& p : read_problems) problems.add(p.line, p.column, p.reason);
    read_problems.clear();
  };
  ImportReader reader(text, read_problems, ImportFormat::kCsv);
  if (reader.separator() != ',')
    std::fprintf(stderr, "%s:1: columns separated by %s (the header holds no comma)\n",
                 shown_name.c_str(), reader.separator() == ';' ? "semicolons" : "tabs");
  Columns at;
  std::vector<std::string> ignored;
  for (size_t i = 0; i < reader.header().size(); ++i) {
    const std::string n = normalised_name(reader.header()[i]);
    // `place` points to the slot that the column would fill, or is null for a column to ignore.
    // With the header "NUMBER,NO" the first fills the slot with 0 and the second is reported as
    // named twice.
    std::optional<size_t>* place = is_number_column(n)   ? &at.number
                                   : is_player_column(n) ? &at.player
                                                         : nullptr;
    if (place == nullptr)
      ignored.push_back(shown_value(reader.header()[i]));
    else if (*place)
      problems.add(1, shown_value(reader.header()[i]), "named twice");
    else
      *place = i;
  }
  if (!ignored.empty()) {
    std::string names;
    for (const std::string& n : ignored) names += (names.empty() ? "" : ", ") + n;
    std::fprintf(stderr, "%s:1: %s: ignored (a checklist takes the number and the player)\n",
                 shown_name.c_str(), names.c_str());
  }
  take_read_problems();
  // Said only when nothing else is wrong with the header, as another problem there may be the
  // reason that no number column was found.
  if (!at.number && problems.empty())
    problems.add(1, "", "no NUMBER column (the card numbers of the checklist)");

  std::map<std::string, int> lines_of;                     // card number (as kept), its line
  std::vector<std::pair<std::string, std::string>> wants;  // card number, player (code page 437)
  std::string table;
  ImportRecord r;
  // A bad line does not stop the loop, so one run tells the problems of the whole file. Without a
  // number column no record is read at all.
  while (at.number && reader.next(table, r)) {
    take_read_problems();
    const auto value = [&](const std::optional<size_t>& i) {
      // A line with fewer values than the header gives an empty text for the rest, so a missing
      // number is reported as required and a missing player makes no want.
      return i && *i < r.values.size() ? r.values[*i].second : std::string();
    };
    const std::string number_column = at.number ? reader.header()[*at.number] : "NUMBER";
    const std::string typed = value(at.number);
    std::string why;
    // No file is open yet: the record buffer of WANTS serves only to put the texts through the
    // column's own rules and to read them back as they would be stored.
    WANTS.clear();
    // The number: one card number, as a checklist's list names it.
    const columns::Column& card_number = want_column("CARDNUMBER");
    why = columns::set_value(card_number, typed);
    checklist::NumberList one;
    if (why.empty() && WNT::CARDNUMBER.blank()) {
      why = "required";
    } else if (why.empty()) {
      // Reading the number as a list finds what a list could not name. "1-3" is a valid list but
      // gives three numbers, so it is refused as not one card number.
      one = checklist::parse_number_list(WNT::CARDNUMBER.trimmed());
      if (one.error)
        why = utf8(one.error->message);
      else if (one.numbers.size() != 1)
        why = "\"" + shown_value(typed) + "\" is not one card number";
    }
    bool good = why.empty();
    if (!good) problems.add(r.line, shown_value(number_column), why);
    const std::string player_typed = value(at.player);
    // The player is tested even when the number was refused, so that both problems of a line are
    // told together.
    if (at.player) {
      why = columns::set_value(want_column("PLAYER"), player_typed);
      if (!why.empty()) {
        problems.add(r.line, shown_value(reader.header()[*at.player]), why);
        good = false;
      }
    }
    if (!good) continue;
    const std::string key = one.numbers.front();
    if (const auto [it, added] = lines_of.emplace(key, r.line); !added) {
      problems.add(r.line, shown_value(number_column),
                   utf8(key) + " is on line " + std::to_string(it->second) + " already");
      continue;
    }
    if (!WNT::PLAYER.blank()) wants.push_back({key, std::string(WNT::PLAYER.trimmed())});
  }
  take_read_problems();
  if (problems.empty() && at.number && lines_of.empty())
    problems.add(1, "", "no card number in the file");
  // Nothing has been written up to here. A single problem anywhere in the file refuses the whole
  // import, so there is no half-imported checklist to tidy up.
  if (!problems.empty()) {
    problems.tell(shown_name);
    const auto counted = [](size_t n, const char* one) {
      return std::to_string(n) + " " + one + (n == 1 ? "" : "s");
    };
    std::fprintf(stderr, "hobbydex: nothing imported: %s in %s\n",
                 counted(problems.count(), "problem").c_str(),
                 counted(problems.lines(), "line").c_str());
    return kFailure;
  }

  // The number list made of the numbers, which must give them back exactly.
  std::vector<std::string> keys;
  // The map orders its keys as text, "10" before "2". They are sorted again by number_order
  // because the comparison below also depends on the order.
  for (const auto& [key, line] : lines_of) keys.push_back(key);
  std::sort(keys.begin(), keys.end(), checklist::number_order);
  const std::string list = list_of(keys);
  // The list is parsed again before it is stored, so a range that would give other numbers than
  // the file did is refused rather than kept.
  if (checklist::parse_number_list(list).numbers != keys)
    return failure(kNothing + "the numbers do not make a number list: " + utf8(list));
  const std::string note = checklist::number_list_note(list);
  if (note.empty())
    return failure(kNothing + "the numbers make a list longer than the 3 lines of 50 characters " +
                   "a checklist has: " + shown_value(utf8(list)));

  std::string error;
  if (!open_for_writing(o.dir, error)) return failure(kNothing + error);
  if (const std::string why = refusal(record); !why.empty()) {
    close_collection();
    return failure(kNothing + why);
  }
  const int64_t number = WANTLIST.largest(0) + 1;
  bool listed = false;
  size_t next = 0;
  // Each function fills its file's buffers and returns true for a record to add, or false when it
  // has no more. `listed` lets the checklist through once; `next` counts through the wants, so two
  // wants give true twice and then false.
  WANTLIST.add_all(
      [&] {
        if (listed) return false;
        WNL::RECORD = record;
        (void)WNL::CHECKLISTNUMBER.set_scaled(number);
        NUMBERLIST = note;
        return listed = true;
      },
      {{&WANTS, [&] {
          if (next == wants.size()) return false;
          WANTS.clear();
          (void)WNT::CHECKLISTNUMBER.set_scaled(number);
          // Number and player were taken from this same buffer earlier, already checked and in
          // code page 437, so they are assigned without set_value.
          WNT::CARDNUMBER = wants[next].first;
          WNT::PLAYER = wants[next].second;
          ++next;
          return true;
        }}});
  const int e = platform::error_code();
  const std::string why = store_failure(WANTLIST);
  close_collection();
  if (e == platform::StoreError::kDuplicateKey)
    return failure(kNothing + "CHECKLISTNAME: \"" + utf8(record.CHECKLISTNAME.trimmed()) +
                   "\" is taken");
  if (e != platform::StoreError::kOk) return failure(kNothing + why);
  std::printf("checklist %lld imported: %zu numbers (%s), %zu want%s\n",
              static_cast<long long>(number), keys.size(), utf8(list).c_str(), wants.size(),
              wants.size() == 1 ? "" : "s");
  return kSuccess;
}

}  // namespace commands
