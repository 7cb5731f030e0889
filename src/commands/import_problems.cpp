/*
 * Gathers the problems of an import and prints a limited number of them to stderr. Single problems
 * go into a bounded heap, while those sharing a column and a head are merged into a group; both
 * draw on one running order number, and tell() sorts them together.
 */
#include "commands/import_problems.h"

#include <algorithm>
#include <cstdio>

namespace commands {

namespace {

std::string with_column(const std::string& column, const std::string& reason) {
  return column.empty() ? reason : column + ": " + reason;
}

}  // namespace

// Counts every problem, but each line once. A negative line shares slot 0.
void ImportProblems::count_line(int line) {
  ++count_;
  const size_t at = line < 0 ? 0 : static_cast<size_t>(line);
  if (at >= line_seen_.size()) line_seen_.resize(std::max(at + 1, line_seen_.size() * 2), false);
  if (!line_seen_[at]) {
    line_seen_[at] = true;
    ++lines_;
  }
}

// A full heap takes a problem only if it sorts before the top, which is then popped.
void ImportProblems::keep(Told told) {
  if (first_.size() == kProblemsShown && !(told < first_.top())) return;
  first_.push(std::move(told));
  if (first_.size() > kProblemsShown) first_.pop();
}

void ImportProblems::add(int line, const std::string& column, const std::string& reason) {
  count_line(line);
  keep({line, order_++, with_column(column, reason), 1});
}

void ImportProblems::add_shared(int line, const std::string& column, const std::string& head,
                                const std::string& tail) {
  auto it = shared_.find({column, head});
  if (it == shared_.end()) {
    // Once kGroups groups exist, a new one is told as a single problem. add() counts the line
    // itself, hence the return.
    if (shared_.size() == kGroups) {
      add(line, column, tail.empty() ? head : head + " (" + tail + ")");
      return;
    }
    it = shared_.emplace(std::make_pair(column, head), Shared{line, order_++, column, head, tail})
             .first;
  }
  count_line(line);
  ++it->second.lines;
}

void ImportProblems::tell(const std::string& file) const {
  std::vector<Told> told;
  auto first = first_;
  while (!first.empty()) {
    told.push_back(first.top());
    first.pop();
  }
  // A group keeps the line and tail of its first problem.
  for (const auto& [key, s] : shared_) {
    std::string why = s.head;
    const std::string lines = std::to_string(s.lines) + " lines";
    if (s.lines > 1)
      why += " (" + lines + (s.tail.empty() ? "" : "; " + s.tail) + ")";
    else if (!s.tail.empty())
      why += " (" + s.tail + ")";
    told.push_back({s.line, s.order, with_column(s.column, why), s.lines});
  }
  std::sort(told.begin(), told.end());
  size_t shown = 0;
  for (size_t i = 0; i < told.size() && i < kProblemsShown; ++i) {
    std::fprintf(stderr, "%s:%d: %s\n", file.c_str(), told[i].line, told[i].text.c_str());
    // A group stands for all its problems: one of 40 plus a single one makes 41, so a count of 50
    // leaves "9 more".
    shown += told[i].problems;
  }
  if (count_ > shown) std::fprintf(stderr, "... and %zu more\n", count_ - shown);
}

}  // namespace commands
