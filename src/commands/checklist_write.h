// The checklist commands that write: hobbydex checklist add (one checklist from its options)
// and hobbydex checklist import (one from a published checklist, its players made wants), and
// what they share with the import of a JSON file: the check of a checklist's category, company
// and target grade against the lookup tables.
#pragma once

#include <string>
#include <vector>

#include "data/columns.h"
#include "data/files.h"

namespace commands {

// A value of a checklist that names a lookup entry: its column, the table, its key bytes
// (blank padded to the table's key field), and whether it is blank.
struct ChecklistLookup {
  std::string column;  // "CATEGORY", "COMPANY", "TARGETGRADE"
  const columns::LookupTable* table;
  std::string key;
  bool blank;
};
// The values of the checklist record `r` that must be entries of their tables: its category
// and company always, its target grade when it has one (blank: no target).
std::vector<ChecklistLookup> checklist_lookups(const WNL::Record& r);
// Why a value the table does not hold is refused: "\"K\" is not in CATEGORY.DAT", or "blank,
// and CATEGORY.DAT has no blank entry".
std::string not_in_table(const ChecklistLookup& v);

// hobbydex checklist add / import: argv[0] is "add" or "import".
int add_checklist(int argc, char** argv);
int import_checklist(int argc, char** argv);

}  // namespace commands
