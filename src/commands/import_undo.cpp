// The last import undone: the batch CARDFILE keeps of it (see data/files.h) names each card it
// added with the card's digest as imported, and the lookup entries, checklists (with their number
// lists) and wants it added, each with its digest too.
//
// The undo is refused, and nothing written, when a card, checklist or want of the batch is no
// longer there or is not as the import left it (its digest differs), or a checklist of it has a
// want the import did not add: each is named, at most ImportProblems::kProblemsShown of them.
// Otherwise the cards, their notes, the checklists, their number lists, the wants, the batch and
// the lookup entries it added that no other card uses and no other checklist names go in one
// transaction across the files.
#include "commands/import_undo.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "commands/checklist_write.h"
#include "commands/collection.h"
#include "commands/command_line.h"
#include "commands/import_problems.h"
#include "data/checklists.h"
#include "data/columns.h"
#include "data/files.h"
#include "platform/store/store.h"
#include "platform/ui/cp437.h"

namespace commands {

namespace {

const std::string kNothing = "nothing undone: ";

// A code page 437 value as UTF-8 for a message.
std::string shown(const std::string& cp437) {
  return platform::cp437_to_utf8(cp437);
}

std::string trimmed(const char* bytes, size_t width) {
  size_t n = width;
  while (n > 0 && bytes[n - 1] == ' ') --n;
  return std::string(bytes, n);
}

// The index among CARDFILE's fields of the card column `column`.
int card_field(size_t column) {
  const std::string_view name = columns::card_columns()[column].name;
  const auto& fields = CARDFILE.spec().fields;
  for (size_t i = 0; i < fields.size(); ++i)
    if (name == fields[i].name) return static_cast<int>(i);
  return -1;
}

bool open_collection(std::string& error) {
  for (platform::IndexedFile* f : collection_files()) {
    f->open();
    if (platform::error_code() == platform::StoreError::kRebuildKeys) f->rebuild_keys();
    // A collection of an earlier version may lack the checklists' files: there is nothing of
    // them to undo.
    if (platform::error_code() == platform::StoreError::kFileNotFound && f != &CARDFILE) continue;
    if (platform::error_code() != platform::StoreError::kOk) {
      error = store_failure(*f);
      return false;
    }
  }
  return true;
}

// What the undo finds not as the import left it: a line for each, and how many of each kind.
struct NotAsLeft {
  std::vector<std::string> lines;
  size_t cards = 0, checklists = 0, wants = 0;
  bool grade_order = false;

  bool empty() const { return lines.empty(); }
  // "2 cards, 1 checklist and the grade order of WHAT are not as the import left them".
  std::string summary(const std::string& what) const {
    std::vector<std::string> parts;
    auto count = [&parts](size_t n, const char* one, const char* many) {
      if (n > 0) parts.push_back(std::to_string(n) + " " + (n == 1 ? one : many));
    };
    count(cards, "card", "cards");
    count(checklists, "checklist", "checklists");
    count(wants, "want", "wants");
    if (grade_order) parts.emplace_back("the grade order");
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i)
      text += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
    const bool one = cards + checklists + wants + (grade_order ? 1 : 0) == 1;
    return text + " of " + what +
           (one ? " is not as the import left it" : " are not as the import left them");
  }
};

// The checklists and wants of a batch (WANTLIST's records, the grade order's among them, and
// WANTS'), by their pointers.
struct ChecklistRecords {
  std::vector<platform::RecordPointer> lists, wants;
  size_t grade_orders = 0;
  std::set<int64_t> numbers;  // of the checklists
};

// A want's name as the batch keeps it ("NUMBER\tCARD"): its checklist's number and its card's.
std::pair<std::string, std::string> want_name(const std::string& name) {
  const size_t tab = name.find('\t');
  if (tab == std::string::npos) return {name, ""};
  return {name.substr(0, tab), name.substr(tab + 1)};
}

// The checklists and wants of the batch that are gone or not as the import left them, and the
// wants added since to a checklist of the batch, told into `told`; the records of the batch in
// `records`.
bool changed_checklists(const platform::Batch& batch, NotAsLeft& told, ChecklistRecords& records,
                        std::string& error) {
  std::set<std::string> lists, wants;  // of the batch: the checklists' numbers, the wants' names
  std::set<std::string> told_lists;    // the checklists told as not as the import left them
  for (const platform::Batch::Other& o : batch.others) {
    const bool list = o.file == WANTLIST.name();
    if (!list && o.file != WANTS.name()) continue;
    platform::IndexedFile& file = list ? WANTLIST : WANTS;
    const bool grade_order = list && o.name == std::to_string(checklist::kGradeOrderRecord);
    std::string what;
    if (grade_order) {
      what = "the grade order";
      ++records.grade_orders;
    } else if (list) {
      what = "checklist " + o.name;
      lists.insert(o.name);
      records.numbers.insert(std::strtoll(o.name.c_str(), nullptr, 10));
    } else {
      const auto [number, card] = want_name(o.name);
      what = "the want for card " + shown(card) + " of checklist " + number;
      wants.insert(o.name);
    }
    (list ? records.lists : records.wants).push_back(o.pointer);
    int code = platform::StoreError::kRecordNotFound;
    if (file.is_open()) {
      file.read_by_pointer(o.pointer);
      code = platform::error_code();
    }
    if (code != platform::StoreError::kOk && code != platform::StoreError::kRecordNotFound) {
      error = store_failure(file);
      return false;
    }
    if (code == platform::StoreError::kOk && file.record_digest() == o.digest) continue;
    told.lines.push_back(what + (code == platform::StoreError::kOk
                                     ? " was changed after the import"
                                     : " is no longer in the collection"));
    if (grade_order) {
      told.grade_order = true;
    } else if (list) {
      told_lists.insert(o.name);
      ++told.checklists;
    } else {
      ++told.wants;
    }
  }
  if (lists.empty() || !WANTS.is_open()) return true;
  // A want added since to a checklist of the import would be left without its checklist.
  WANTS.scan(WNT::WANTKEY, [&] {
    const std::string number = std::to_string(WNT::CHECKLISTNUMBER.value());
    const std::string card(WNT::CARDNUMBER.trimmed());
    if (!lists.count(number) || wants.count(number + '\t' + card)) return true;
    told.lines.push_back("checklist " + number + " has a want for card " + shown(card) +
                         " that the import did not add");
    if (told_lists.insert(number).second) ++told.checklists;
    return true;
  });
  WANTS.end_snapshot();
  if (platform::error_code() != platform::StoreError::kOk) {
    error = store_failure(WANTS);
    return false;
  }
  return true;
}

// The lookup values (each table's data file name and the value, without its padding) that the
// checklists outside the batch name: a checklist's category, company and target grade must stay
// entries of their tables.
using NamedValues = std::set<std::pair<std::string, std::string>>;
bool values_of_other_checklists(const ChecklistRecords& batch, NamedValues& named,
                                std::string& error) {
  if (!WANTLIST.is_open()) return true;
  WANTLIST.scan(WNL::NUMBERKEY, [&] {
    const int64_t n = WNL::CHECKLISTNUMBER.value();
    if (n == checklist::kGradeOrderRecord || batch.numbers.count(n)) return true;
    for (const ChecklistLookup& v : checklist_lookups(WNL::RECORD))
      named.insert({v.table->file->name(), trimmed(v.key.data(), v.key.size())});
    return true;
  });
  WANTLIST.end_snapshot();
  if (platform::error_code() != platform::StoreError::kOk) {
    error = store_failure(WANTLIST);
    return false;
  }
  return true;
}

// How many cards hold each value of each lookup table's card column ([table][value]).
using ValueCounts = std::vector<std::map<std::string, int64_t, std::less<>>>;

// The cards of the batch that are gone or not as the import left them, each as a line; the
// values the batch's cards hold, counted.
void changed_cards(const platform::Batch& batch, ValueCounts& held, NotAsLeft& told,
                   std::string& error) {
  const auto& tables = columns::lookup_tables();
  held.assign(tables.size(), {});
  for (const platform::Batch::Record& r : batch.records) {
    CARDFILE.read_by_pointer(r.pointer);
    const int code = platform::error_code();
    if (code == platform::StoreError::kRecordNotFound) {
      told.lines.push_back("card " + std::to_string(r.name) + " is no longer in the collection");
      ++told.cards;
    } else if (code != platform::StoreError::kOk) {
      error = store_failure(CARDFILE);
      return;
    } else if (CARDFILE.record_digest() != r.digest) {
      told.lines.push_back("card " + std::to_string(r.name) + " was changed after the import");
      ++told.cards;
    } else {
      for (size_t t = 0; t < tables.size(); ++t) {
        const columns::Column& c = columns::card_columns()[tables[t].card_column];
        ++held[t][trimmed(c.text, c.width)];
      }
    }
  }
}

// How many cards of the whole collection hold each value of each lookup table's card column:
// one grouping of the cards per table.
bool count_values(ValueCounts& all, std::string& error) {
  const auto& tables = columns::lookup_tables();
  all.assign(tables.size(), {});
  for (size_t t = 0; t < tables.size(); ++t) {
    platform::Grouped groups;
    CARDFILE.group({}, {card_field(tables[t].card_column)}, {}, groups);
    if (platform::error_code() != platform::StoreError::kOk) {
      error = store_failure(CARDFILE);
      return false;
    }
    for (size_t g = 0; g < groups.size(); ++g) all[t][groups.text(g, 0)] = groups.counts[g];
  }
  return true;
}

// A lookup entry the import added that no card outside the batch uses.
struct Added {
  const columns::LookupTable* table;
  platform::RecordPointer pointer;
  std::string value;  // code page 437, without its padding
};

}  // namespace

int undo_last_import() {
  std::string error;
  if (!open_collection(error)) {
    close_collection();
    return failure(kNothing + error);
  }
  platform::Batch batch;
  if (!CARDFILE.last_batch(batch)) {
    const bool failed = platform::error_code() != platform::StoreError::kOk;
    error = failed ? store_failure(CARDFILE) : "";
    close_collection();
    return failure(failed ? kNothing + error : "no import to undo: the collection keeps none");
  }
  const std::string what = "the import of " + batch.source + " (" + batch.made + ")";

  ValueCounts held;
  NotAsLeft changed;
  ChecklistRecords checklists;
  changed_cards(batch, held, changed, error);
  CARDFILE.release_hints();  // the pages of that pass, which the removal reads again as it needs
  if (error.empty()) changed_checklists(batch, changed, checklists, error);
  if (!error.empty() || !changed.empty()) {
    close_collection();
    if (!error.empty()) return failure(kNothing + error);
    const std::vector<std::string>& lines = changed.lines;
    const size_t shown_lines = std::min(lines.size(), ImportProblems::kProblemsShown);
    for (size_t i = 0; i < shown_lines; ++i)
      std::fprintf(stderr, "hobbydex: %s\n", lines[i].c_str());
    if (lines.size() > shown_lines)
      std::fprintf(stderr, "hobbydex: ... and %zu more\n", lines.size() - shown_lines);
    return failure(kNothing + changed.summary(what));
  }

  // The lookup entries it added that are still there and that no card left uses (every card
  // that holds the value is one of the batch's) nor a checklist left names.
  std::vector<platform::RecordPointer> cards;
  for (const platform::Batch::Record& r : batch.records) cards.push_back(r.pointer);
  ValueCounts all;
  NamedValues named;
  std::vector<Added> unused;
  const auto& tables = columns::lookup_tables();
  if (!batch.others.empty() &&
      (!count_values(all, error) || !values_of_other_checklists(checklists, named, error))) {
    close_collection();
    return failure(kNothing + error);
  }
  for (const platform::Batch::Other& o : batch.others) {
    for (size_t t = 0; t < tables.size() && error.empty(); ++t) {
      platform::IndexedFile& file = *tables[t].file;
      if (file.name() != o.file || !file.is_open()) continue;
      file.read_by_pointer(o.pointer);
      if (platform::error_code() == platform::StoreError::kRecordNotFound) continue;
      if (platform::error_code() != platform::StoreError::kOk) {
        error = store_failure(file);
        break;
      }
      const columns::Column& key = tables[t].fields[tables[t].key_field];
      std::string value = trimmed(key.text, key.width);
      const auto in_all = all[t].find(value);
      const auto in_batch = held[t].find(value);
      const int64_t others = (in_all == all[t].end() ? 0 : in_all->second) -
                             (in_batch == held[t].end() ? 0 : in_batch->second);
      if (others <= 0 && !named.count({file.name(), value}))
        unused.push_back({&tables[t], o.pointer, std::move(value)});
    }
    if (!error.empty()) break;
  }
  if (!error.empty()) {
    close_collection();
    return failure(kNothing + error);
  }

  std::vector<platform::IndexedFile::BulkRemove> with;
  for (const columns::LookupTable& t : columns::lookup_tables()) {
    platform::IndexedFile::BulkRemove r{t.file, {}};
    for (const Added& a : unused)
      if (a.table == &t) r.pointers.push_back(a.pointer);
    if (!r.pointers.empty()) with.push_back(std::move(r));
  }
  if (!checklists.lists.empty()) with.push_back({&WANTLIST, checklists.lists});
  if (!checklists.wants.empty()) with.push_back({&WANTS, checklists.wants});
  CARDFILE.remove_batch(batch.number, cards, with);
  if (platform::error_code() != platform::StoreError::kOk) {
    error = store_failure(CARDFILE);
    close_collection();
    return failure(kNothing + error);
  }
  close_collection();

  std::printf("%zu %s removed: %s undone\n", cards.size(), cards.size() == 1 ? "card" : "cards",
              what.c_str());
  if (!unused.empty()) {
    std::string list;
    const size_t named = std::min(unused.size(), ImportProblems::kProblemsShown);
    for (size_t i = 0; i < named; ++i) {
      if (!list.empty()) list += ", ";
      list += unused[i].table->file->name() + " \"" + shown(unused[i].value) + "\"";
    }
    if (unused.size() > named) list += " and " + std::to_string(unused.size() - named) + " more";
    std::printf("%zu lookup %s removed: %s\n", unused.size(),
                unused.size() == 1 ? "entry" : "entries", list.c_str());
  }
  const size_t lists = checklists.lists.size() - checklists.grade_orders;
  if (lists + checklists.wants.size() > 0)
    std::printf("%zu checklist%s and %zu want%s removed\n", lists, lists == 1 ? "" : "s",
                checklists.wants.size(), checklists.wants.size() == 1 ? "" : "s");
  return kSuccess;
}

}  // namespace commands
