/*
 * Checks the checklists, wants and grade order of an import one record at a time and holds the
 * good ones as raw record bytes until a bulk add takes them. read_collection() first gathers the
 * numbers, names and want keys already taken; check() adds the file's own to the same sets, so one
 * insert tests against both. finish() settles what depends on the whole file, check_lookups()
 * tests the table values, and additions() hands the bytes back. Records pass through shared file
 * buffers, so each must be copied out before the next is read.
 */
#include "commands/import_checklists.h"

#include <cstring>

#include "data/checklists.h"
#include "data/columns.h"
#include "data/files.h"
#include "data/query.h"
#include "platform/store/store.h"
#include "platform/ui/cp437.h"

namespace commands {

namespace {

// An unknown name falls back to the first checklist table, so callers must ask holds() first.
const columns::FileColumns& table_of(std::string_view name) {
  for (const columns::FileColumns& t : columns::checklist_tables())
    if (t.json_name == name) return t;
  return columns::checklist_tables().front();
}

std::string bytes(const void* p, size_t n) {
  return std::string(static_cast<const char*>(p), n);
}

}  // namespace

bool ChecklistImport::holds(const std::string& table) {
  return table == "checklists" || table == "wants" || table == columns::kGradeOrderMember;
}

void ChecklistImport::problem(int line, const std::string& column, const std::string& reason) {
  problems_.add(line, shown_value(column), reason);
}

bool ChecklistImport::read_collection(std::string& error) {
  WANTLIST.scan(WNL::NUMBERKEY, [&] {
    const int64_t n = WNL::CHECKLISTNUMBER.value();
    // The grade order is stored as a record of WANTLIST under a reserved number, with the order in
    // its note. It stays out of numbers_ and names_.
    if (n == checklist::kGradeOrderRecord) {
      collection_order_ = true;
      collection_grade_order_ = checklist::grade_order_of_note(NUMBERLIST.trimmed());
    } else {
      numbers_.insert(n);
      names_.insert(std::string(WNL::CHECKLISTNAME.trimmed()));
    }
    return true;
  });
  // A scan cut short by a failure would leave numbers out of the sets, and a taken number would
  // then pass as free.
  if (platform::error_code() != platform::StoreError::kOk) {
    error = WANTLIST.name() + ": " + platform::error_text();
    return false;
  }
  WANTS.scan(WNT::WANTKEY, [&] {
    want_keys_.insert({WNT::CHECKLISTNUMBER.value(), std::string(WNT::CARDNUMBER.trimmed())});
    return true;
  });
  if (platform::error_code() != platform::StoreError::kOk) {
    error = WANTS.name() + ": " + platform::error_text();
    return false;
  }
  return true;
}

// Matches each value to a field by its normalised name and writes it into that field's buffer,
// which the caller has cleared. A refused value does not stop the loop, so one pass tells the
// record's other problems too.
template <class Fields>
bool ChecklistImport::put(const ImportRecord& r, const Fields& fields) {
  bool good = true;
  std::vector<bool> named(fields.size(), false);
  for (size_t i = 0; i < r.values.size(); ++i) {
    const std::string name = normalised_name(r.values[i].first);
    size_t f = 0;
    while (f < fields.size() && fields[f].name != name) ++f;
    if (f == fields.size()) {
      problem(r.line, r.values[i].first, "unknown column");
      good = false;
      continue;
    }
    const bool number = i < r.number.size() && r.number[i];
    const std::string why =
        columns::set_value(fields[f], r.null[i] ? "" : r.values[i].second,
                           number ? columns::Numbers::kJson : columns::Numbers::kDecimalPoint);
    if (!why.empty()) {
      problem(r.line, r.values[i].first, why);
      good = false;
    }
    named[f] = true;
  }
  for (size_t f = 0; f < fields.size(); ++f) {
    const columns::Column& c = fields[f];
    const bool blank =
        c.kind == columns::Kind::Number
            ? columns::number_of(c) == 0
            : std::string_view(c.text, c.width).find_first_not_of(' ') == std::string_view::npos;
    // A required number that is zero is told here only when the record names its column; a
    // required text is told when it is left out as well.
    if (c.required && blank && (named[f] || c.kind != columns::Kind::Number)) {
      problem(r.line, std::string(c.name), "required");
      good = false;
    }
  }
  return good;
}

void ChecklistImport::check(const std::string& table, const ImportRecord& r) {
  if (table == columns::kGradeOrderMember) {
    GRADES.clear();
    static const std::vector<columns::Column> fields = [] {
      for (const columns::LookupTable& t : columns::lookup_tables())
        if (t.file == &GRADES) return std::vector<columns::Column>{t.fields[t.key_field]};
      return std::vector<columns::Column>{};
    }();
    if (!put(r, fields)) return;
    if (grade_order_line_ == 0) grade_order_line_ = r.line;
    grade_order_.emplace_back(GRA::GRADECODE.trimmed());
    return;
  }
  const columns::FileColumns& t = table_of(table);
  t.file->clear();
  if (!put(r, t.fields)) return;
  if (t.file == &WANTLIST) {
    const int64_t n = WNL::CHECKLISTNUMBER.value();
    const std::string name(WNL::CHECKLISTNAME.trimmed());
    bool good = true;
    // The number is taken even when a later test refuses the checklist. With checklist 7 refused
    // for its number list, 7 is still in numbers_, so finish() does not also complain of each want
    // for 7.
    if (n < 1) {
      problem(r.line, "CHECKLISTNUMBER", "not a checklist number (1 to 99,999)");
      good = false;
    } else if (!numbers_.insert(n).second) {
      problem(r.line, "CHECKLISTNUMBER", std::to_string(n) + " is taken");
      good = false;
    }
    if (!name.empty() && !names_.insert(name).second) {
      std::string why = "\"";
      why.append(platform::cp437_to_utf8(name)).append("\" is taken");
      problem(r.line, "CHECKLISTNAME", why);
      good = false;
    }
    const checklist::NumberList list = checklist::parse_number_list(NUMBERLIST.trimmed());
    if (list.error) {
      problem(r.line, "NUMBERLIST", platform::cp437_to_utf8(list.error->message));
      good = false;
    }
    if (good) {
      // lists_ and list_lines_ grow together, so index i is the same checklist in both. The note's
      // 150 bytes must cover NUMBERLIST.bytes, whose full size additions() copies back.
      lists_.push_back({bytes(&WNL::RECORD, sizeof WNL::RECORD), bytes(&NUMBERLIST, 150)});
      list_lines_.push_back(r.line);
    }
    return;
  }
  // A want: its card number kept as the checklists compare it.
  WNT::CARDNUMBER = query::card_number_key(WNT::CARDNUMBER.trimmed());
  // Compared in key form, so two spellings with one key are the same want. Whether the checklist
  // exists waits for finish(), as it may come later in the file.
  if (!want_keys_.insert({WNT::CHECKLISTNUMBER.value(), std::string(WNT::CARDNUMBER.trimmed())})
           .second) {
    problem(r.line, "CARDNUMBER",
            "checklist " + std::to_string(WNT::CHECKLISTNUMBER.value()) + " has a want for " +
                platform::cp437_to_utf8(WNT::CARDNUMBER.trimmed()) + " already");
    return;
  }
  wants_.push_back({r.line, bytes(&WNT::RECORD, sizeof WNT::RECORD)});
}

void ChecklistImport::finish() {
  for (const auto& [line, record] : wants_) {
    WNT::Record w;
    std::memcpy(&w, record.data(), sizeof w);
    if (!numbers_.count(w.CHECKLISTNUMBER.value()))
      problem(line, "CHECKLISTNUMBER",
              "no checklist " + std::to_string(w.CHECKLISTNUMBER.value()) + " (nor in the file)");
  }
  if (grade_order_line_ != 0 && collection_order_ && grade_order_ != collection_grade_order_)
    problem(grade_order_line_, std::string(columns::kGradeOrderMember),
            "the collection keeps another grade order");
  // Counted before the grade order's record joins lists_, so checklists() leaves it out. That
  // record gets no entry in list_lines_ either, which is how check_lookups() passes over it.
  checklists_ = lists_.size();
  if (!collection_order_ && !grade_order_.empty()) {
    WANTLIST.clear();
    (void)WNL::CHECKLISTNUMBER.set_scaled(checklist::kGradeOrderRecord);
    NUMBERLIST = checklist::grade_order_note(grade_order_);
    lists_.push_back({bytes(&WNL::RECORD, sizeof WNL::RECORD), bytes(&NUMBERLIST, 150)});
  }
}

void ChecklistImport::check_lookups(const std::function<bool(const ChecklistLookup&)>& holds) {
  for (size_t i = 0; i < list_lines_.size(); ++i) {
    WNL::Record r;
    std::memcpy(&r, lists_[i].first.data(), sizeof r);
    for (const ChecklistLookup& v : checklist_lookups(r)) {
      if (holds(v)) continue;
      problems_.add_shared(list_lines_[i], v.column, not_in_table(v),
                           v.blank ? "" : "--add-lookups adds it");
    }
  }
}

std::vector<platform::IndexedFile::BulkAdd> ChecklistImport::additions() {
  // Each source has its own `next`, so the two files are read independently and a new call of
  // additions() starts from the first record. A source returns false once its records run out.
  return {{&WANTLIST,
           [this, next = size_t{0}]() mutable {
             if (next == lists_.size()) return false;
             std::memcpy(&WNL::RECORD, lists_[next].first.data(), sizeof WNL::RECORD);
             std::memcpy(NUMBERLIST.bytes, lists_[next].second.data(), sizeof NUMBERLIST.bytes);
             ++next;
             return true;
           }},
          {&WANTS, [this, next = size_t{0}]() mutable {
             if (next == wants_.size()) return false;
             std::memcpy(&WNT::RECORD, wants_[next++].second.data(), sizeof WNT::RECORD);
             return true;
           }}};
}

}  // namespace commands
