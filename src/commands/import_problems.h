// The problems an import finds, kept in bounded memory and told as a user can read them: each
// missing lookup value once (with its first line and how many lines have it), at most
// kProblemsShown lines, then how many more, and one line that ends the report.
#pragma once

#include <cstddef>
#include <map>
#include <queue>
#include <string>
#include <utility>
#include <vector>

namespace commands {

class ImportProblems {
 public:
  static constexpr size_t kProblemsShown = 50;
  // Values told together: more distinct ones are told one by one (memory stays bounded).
  static constexpr size_t kGroups = 4096;

  // A problem of line `line` (column "" when it is no column's).
  void add(int line, const std::string& column, const std::string& reason);
  // A problem that many lines may share: told once, at its first line, as
  // `COLUMN: HEAD (N lines; TAIL)` (`COLUMN: HEAD (TAIL)` for one line; no parentheses when
  // TAIL is empty and one line has it).
  void add_shared(int line, const std::string& column, const std::string& head,
                  const std::string& tail);

  bool empty() const { return count_ == 0; }
  size_t count() const { return count_; }
  size_t lines() const { return lines_; }
  // The problems in line order on standard error, each as FILE:LINE: COLUMN: reason, the first
  // kProblemsShown of them, then "... and N more".
  void tell(const std::string& file) const;

 private:
  struct Told {
    int line;
    size_t order;  // the order it was found in, among those of its line
    std::string text;
    size_t problems;  // how many problems it tells
    bool operator<(const Told& o) const { return line != o.line ? line < o.line : order < o.order; }
  };
  struct Shared {
    int line;
    size_t order;
    std::string column, head, tail;
    size_t lines = 0;
  };
  void count_line(int line);
  void keep(Told told);

  size_t count_ = 0;
  size_t order_ = 0;
  size_t lines_ = 0;
  std::vector<bool> line_seen_;
  std::priority_queue<Told> first_;  // the earliest kProblemsShown told one by one
  std::map<std::pair<std::string, std::string>, Shared> shared_;  // by column and head
};

}  // namespace commands
