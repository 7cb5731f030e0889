// The checklists, wants and grade order of a JSON file being imported: each record checked as
// it is read, and all of them added once the whole file has proved good.
//
// A checklist is refused when its number or its name is taken (by the collection or by an
// earlier checklist of the file), its number list is not one, or its category, company or
// target grade is not in its lookup table (nor among the file's entries); a want when no checklist
// of the collection or the file has its number, or that checklist has a want for its card number
// already; the file's grade order when the collection keeps another one. The checklists (with
// their notes) and wants are added by the cards' bulk add, in its transaction (see additions()).
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "commands/checklist_write.h"
#include "commands/import_problems.h"
#include "commands/import_reader.h"
#include "platform/store/store.h"

namespace commands {

class ChecklistImport {
 public:
  explicit ChecklistImport(ImportProblems& problems) : problems_(problems) {}

  // Whether a JSON member is one of the checklists' ("checklists", "wants", "gradeorder").
  static bool holds(const std::string& table);
  // Reads what the collection has (WANTLIST and WANTS open); false with `error` on a failure.
  bool read_collection(std::string& error);
  // One record of one of the three members.
  void check(const std::string& table, const ImportRecord& r);
  // After the last record: the wants' checklists, now that every checklist is known, and the
  // grade order's record among the checklists' when the collection keeps none yet.
  void finish();
  // The checked checklists' category, company and target grade, each asked of `holds` (which
  // may add the entry, as --add-lookups does): a value it does not hold is a problem of the
  // checklist's line, told as the cards' values missing from a table are. After finish().
  void check_lookups(const std::function<bool(const ChecklistLookup&)>& holds);
  // The checked checklists (with their notes), wants and grade order, as files of a bulk add
  // (WANTLIST, then WANTS), whose records are taken from this one: read only once the check has
  // ended, on the bulk add's thread, while this lives.
  std::vector<platform::IndexedFile::BulkAdd> additions();
  // What additions() adds.
  size_t checklists() const { return checklists_; }
  size_t wants() const { return wants_.size(); }

 private:
  void problem(int line, const std::string& column, const std::string& reason);
  // The record's values put into the buffers of `fields`; false when one was refused.
  template <class Fields>
  bool put(const ImportRecord& r, const Fields& fields);

  ImportProblems& problems_;
  std::set<int64_t> numbers_;    // of the checklists, the collection's and the file's
  std::set<std::string> names_;  // likewise, as stored
  std::set<std::pair<int64_t, std::string>> want_keys_;
  std::vector<std::pair<std::string, std::string>> lists_;  // record, note
  std::vector<int> list_lines_;                             // the line of each checked one
  std::vector<std::pair<int, std::string>> wants_;          // line, record
  std::vector<std::string> grade_order_;                    // the file's
  int grade_order_line_ = 0;
  bool collection_order_ = false;
  size_t checklists_ = 0;
  std::vector<std::string> collection_grade_order_;
};

}  // namespace commands
