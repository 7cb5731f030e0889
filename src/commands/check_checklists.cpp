/*
 * Matches each want against the checklist number it carries, and each checklist's stored values
 * against the lookup tables, adding to the caller's findings and warnings. The scans fill the
 * shared record buffers of WANTLIST and WANTS, so what is needed later is copied out as they run.
 * For a repair the wants without a checklist are removed and then counted again, and that second
 * count decides what each finding says of its repair.
 */
#include "commands/check_checklists.h"

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "commands/checklist_write.h"
#include "data/checklists.h"
#include "data/columns.h"
#include "data/files.h"
#include "platform/ui/cp437.h"

namespace commands {

namespace {

// The wants of each checklist number that WANTLIST does not hold: how many; false when the
// files cannot be read.
bool wants_without_checklist(std::map<int64_t, int64_t>& out) {
  out.clear();
  std::set<int64_t> lists;
  WANTLIST.scan(WNL::NUMBERKEY, [&] {
    // The record numbered kGradeOrderRecord is not taken for a checklist, so a want bearing that
    // number counts as one without a checklist.
    if (WNL::CHECKLISTNUMBER.value() != checklist::kGradeOrderRecord)
      lists.insert(WNL::CHECKLISTNUMBER.value());
    return true;
  });
  // WANTS must not be judged by a list read only in part: wants of the checklists not reached
  // would look orphaned, and a repair would remove them.
  if (platform::error_code() != platform::StoreError::kOk) return false;
  WANTS.scan(WNT::WANTKEY, [&] {
    if (!lists.count(WNT::CHECKLISTNUMBER.value())) ++out[WNT::CHECKLISTNUMBER.value()];
    return true;
  });
  WANTLIST.end_snapshot();
  WANTS.end_snapshot();
  return platform::error_code() == platform::StoreError::kOk;
}

std::string finding_text(int64_t checklist, int64_t wants) {
  return WANTS.name() + ": " + std::to_string(wants) + (wants == 1 ? " want" : " wants") +
         " of checklist " + std::to_string(checklist) + ", which is not in " + WANTLIST.name();
}

// The wants of these checklists removed; "" when done, else why not.
std::string remove_wants(const std::map<int64_t, int64_t>& orphans) {
  // The check leaves WANTS open for reading, so it is closed and opened again before records can
  // be removed.
  WANTS.close();
  WANTS.open();
  if (platform::error_code() != platform::StoreError::kOk)
    return "the wants cannot be removed: " + platform::error_text();
  for (const auto& [checklist, count] : orphans) {
    // With the other fields at their lowest, the position lies before the first want of this
    // checklist, and the loop reads on until another number turns up.
    WANTS.clear(platform::Clear::Lowest);
    (void)WNT::CHECKLISTNUMBER.set_scaled(checklist);
    WANTS.set_at_value(WNT::WANTKEY);
    while (!WANTS.eof()) {
      WANTS.read_next();
      if (platform::error_code() != platform::StoreError::kOk ||
          WNT::CHECKLISTNUMBER.value() != checklist)
        break;
      WANTS.remove();
      if (platform::error_code() != platform::StoreError::kOk)
        return "the wants cannot be removed: " + platform::error_text();
    }
  }
  return "";
}

}  // namespace

void check_checklists(std::vector<platform::CheckFinding>& findings,
                      std::vector<std::string>& warnings, platform::Repair repair) {
  if (!WANTLIST.is_open() || !WANTS.is_open()) return;
  std::vector<std::pair<WNL::Record, checklist::Checklist>> lists;
  WANTLIST.scan(WNL::NUMBERKEY, [&] {
    if (WNL::CHECKLISTNUMBER.value() != checklist::kGradeOrderRecord)
      lists.push_back({WNL::RECORD, checklist::checklist_in_buffers()});
    return true;
  });
  // Each lookup value is asked once of its table; a table that cannot be read gives no
  // warnings, its file's problem being a finding already.
  const auto& tables = columns::lookup_tables();
  std::vector<columns::LookupAnswers> answers(tables.begin(), tables.end());
  for (const auto& [record, c] : lists) {
    const std::string which = "warning: " + WANTLIST.name() + ": checklist " +
                              std::to_string(c.number) + " \"" + platform::cp437_to_utf8(c.name) +
                              "\": ";
    if (c.list.error)
      warnings.push_back(which + "its number list cannot be read: " +
                         platform::cp437_to_utf8(c.list.error->message));
    for (const ChecklistLookup& v : checklist_lookups(record)) {
      // lookup_of returns a reference into the same tables, so the distance from their start is
      // the index of the matching answers.
      const size_t t = static_cast<size_t>(v.table - tables.data());
      if (!answers[t].holds(v.key, true))
        warnings.push_back(which + v.column + ": " + not_in_table(v));
    }
  }
  std::map<int64_t, int64_t> orphans;
  if (!wants_without_checklist(orphans) || orphans.empty()) return;
  // Findings of the file checks come before this index and keep their own outcome.
  const size_t first = findings.size();
  for (const auto& [checklist, wants] : orphans)
    findings.push_back({finding_text(checklist, wants), true});
  if (repair == platform::Repair::No) return;
  std::string why = remove_wants(orphans);
  std::map<int64_t, int64_t> left;
  if (why.empty() && !wants_without_checklist(left))
    why = "a check after the repair cannot read the wants";
  for (size_t i = first; i < findings.size(); ++i) {
    platform::CheckFinding& f = findings[i];
    // One want left marks all the findings added here as not repaired. If 5 and 9 were orphaned
    // and 9 still has 2 wants, both findings name the 2 wants of 9.
    if (why.empty() && !left.empty())
      f.unrepaired = "a check after the repair finds: " +
                     finding_text(left.begin()->first, left.begin()->second);
    else
      f.unrepaired = why;
    f.repaired = f.unrepaired.empty();
  }
}

}  // namespace commands
