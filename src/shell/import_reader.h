// Reading the files that import takes: a CSV file with a header row of column names, or a JSON
// file as export writes it. Either becomes records of named values, each with the physical
// line of the file where it starts.
#pragma once

#include <string>
#include <vector>

namespace shell {

struct ImportRecord {
  int line = 0;
  std::vector<std::pair<std::string, std::string>> values;  // column name, text (UTF-8)
  std::vector<bool> null;                                   // JSON null: a blank value
};

struct ImportFile {
  bool csv = false;
  std::vector<std::string> header;  // CSV: the column names of line 1
  std::vector<ImportRecord> cards;
  // Lookup records by table name ("categories", ...), from a JSON file.
  std::vector<std::pair<std::string, std::vector<ImportRecord>>> lookups;
};

// A problem of the file itself: where it is and what.
struct ReadProblem {
  int line;
  std::string column;  // empty when it is no column's
  std::string reason;
};

// Reads `bytes` (a UTF-8 byte-order mark is skipped) as JSON when it begins with '{', else as
// CSV. Problems are appended; the records read are returned as far as they could be.
ImportFile read_import(const std::string& bytes, std::vector<ReadProblem>& problems);

}  // namespace shell
