// The columns of an imported file placed as the card's columns: the program's own names, the
// common names of other programs (import_names.h), and what the command line adds (--columns,
// --map, --set, --ignore, --truncate). Each line of the file is read into the card's values
// under the card columns' own names, with how many cards it stands for.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/import_names.h"
#include "commands/import_reader.h"

namespace commands {

struct ColumnOptions {
  std::vector<std::pair<std::string, std::string>> columns;  // normalised header, FIELD
  std::vector<std::pair<size_t, std::string>> set;           // card column, value
  std::vector<std::string> ignore;                           // normalised headers
  bool truncate = false;
};

// `Header=FIELD,Header=FIELD` (--columns) added to the options; the usage error, else "".
std::string add_columns(std::string_view text, ColumnOptions& options);
// The same from a file, one `Header=FIELD` a line (blank lines and lines that begin with '#'
// skipped); the error, else "".
std::string add_map_file(const std::string& path, const std::string& shown, ColumnOptions& options);
// `FIELD=VALUE` (--set); the usage error, else "".
std::string add_set(std::string_view text, ColumnOptions& options);

// A problem of a column: its name (as the file or the card names it) and why.
using ColumnProblem = std::function<void(const std::string& column, const std::string& reason)>;

class CardColumns {
 public:
  explicit CardColumns(const ColumnOptions& options) : options_(options) {}

  // The columns of these names placed. Two columns that give one field, and (when
  // `tell_unknown`) a column it cannot place and a --columns name the file lacks, are
  // problems. The names of the columns left out because they say nothing about a card go
  // into `ignored`.
  void place(const std::vector<std::string>& names, bool tell_unknown, const ColumnProblem& problem,
             std::vector<std::string>& ignored);
  // Whether these are the names placed last.
  bool placed_for(const ImportRecord& r) const;
  // The places of the record's values that no column takes.
  const std::vector<size_t>& unknown() const { return unknown_; }

  struct Line {
    ImportRecord record;        // the card columns in their order, under their own names
    std::vector<bool> refused;  // for each card column: a problem was told for it already
    int quantity = 1;
  };
  // One line of the file read into the card's values; its problems told with `problem`, what
  // --truncate cut with `warning`.
  void read(const ImportRecord& in, Line& out, const ColumnProblem& problem,
            const ColumnProblem& warning);

 private:
  static constexpr size_t kNone = static_cast<size_t>(-1);
  void note(const ImportRecord& in, Line& out, const ColumnProblem& problem,
            const ColumnProblem& warning);

  const ColumnOptions& options_;
  std::vector<std::string> names_;    // placed last
  std::vector<size_t> field_source_;  // for each card column, the place of its value
  std::vector<Role> field_role_;      // and how it is read
  size_t name_source_ = kNone, quantity_source_ = kNone;
  size_t series_ = kNone, type_ = kNone, keywords_ = kNone;
  std::vector<size_t> unknown_;
};

}  // namespace commands
