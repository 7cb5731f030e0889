/*
 * Turns each line of an imported file into a card's values. add_columns(), add_map_file() and
 * add_set() fill the ColumnOptions; place() works out from the header names which file column
 * feeds which card column; read() then uses those places for a line and ends with note(), which
 * fits the comment and the SERIES, TYPE and KEYWORDS values into the note box. read() relies on
 * the places being for the record's own names, which placed_for() tells. Problems go to callbacks,
 * and a column marked refused is not filled from --set.
 */
#include "commands/import_columns.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "data/columns.h"

namespace commands {

namespace {

// The messages below spell this number out again, along with the width of 50 used in note(), so
// they must change together.
constexpr size_t kNoteLines = 3;

// Gives cols.size() for a name that is no card column. add_set() tests for that; the other callers
// index with the result, so their names must exist.
size_t column_index(std::string_view name) {
  const auto& cols = columns::card_columns();
  for (size_t i = 0; i < cols.size(); ++i)
    if (cols[i].name == name) return i;
  return cols.size();
}

// A text between two quote characters, built by appends (GCC 12 takes a concatenation that
// begins with a literal for an overlapping copy).
std::string in_quotes(std::string_view text, char quote) {
  std::string out(1, quote);
  out += text;
  out += quote;
  return out;
}

bool blank(std::string_view s) {
  return s.find_first_not_of(" \t\r") == std::string_view::npos;
}

std::string_view trimmed(std::string_view s) {
  const size_t first = s.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// Split at the last '=', so a header may hold one itself: a=b=NOTES is header a=b and field NOTES.
// Nothing is added to the options when an error is returned.
std::string add_pair(std::string_view pair, ColumnOptions& options) {
  const size_t eq = pair.rfind('=');
  if (eq == std::string_view::npos) return in_quotes(pair, '\'') + " is not HEADER=FIELD";
  const std::string header = normalised_name(trimmed(pair.substr(0, eq)));
  const std::string field = normalised_name(trimmed(pair.substr(eq + 1)));
  if (header.empty()) return in_quotes(pair, '\'') + " names no header";
  if (mapped_field(field).role == Role::kUnknown)
    return in_quotes(trimmed(pair.substr(eq + 1)), '\'') +
           " is not a card column (nor NAME or QUANTITY)";
  options.columns.emplace_back(header, field);
  return "";
}

}  // namespace

// Walks the text from comma to comma. An empty piece is passed over, so A=NOTES,,B=COST gives two
// pairs and a comma at the end is accepted. Pairs before a bad one stay in the options.
std::string add_columns(std::string_view text, ColumnOptions& options) {
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    const std::string_view pair =
        text.substr(start, comma == std::string_view::npos ? comma : comma - start);
    if (!blank(pair))
      if (std::string why = add_pair(pair, options); !why.empty()) return "--columns: " + why;
    if (comma == std::string_view::npos) return "";
    start = comma + 1;
  }
}

std::string add_map_file(const std::string& path, const std::string& shown,
                         ColumnOptions& options) {
  std::ifstream in(path);
  if (!in) return shown + ": " + std::strerror(errno);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (blank(line) || trimmed(line)[0] == '#') continue;
    // The whole line is one pair, so here a header may contain a comma, which --columns would
    // split at.
    if (std::string why = add_pair(line, options); !why.empty())
      return shown + ":" + std::to_string(number) + ": " + why;
  }
  // getline ends the loop at the end of the file and on a read error alike.
  if (in.bad()) return shown + ": " + std::strerror(errno);
  return "";
}

std::string add_set(std::string_view text, ColumnOptions& options) {
  // Split at the first '=', unlike a header pair, so the value may contain more of them. The value
  // is kept untrimmed and is not checked here.
  const size_t eq = text.find('=');
  if (eq == std::string_view::npos)
    return std::string("--set: ") + in_quotes(text, '\'') + " is not FIELD=VALUE";
  const std::string field = normalised_name(trimmed(text.substr(0, eq)));
  const size_t ci = column_index(field);
  if (ci == columns::card_columns().size() || ci == columns::kRecordNumberColumn)
    return std::string("--set: ") + in_quotes(trimmed(text.substr(0, eq)), '\'') +
           " is not a card column (RECORDNUMBER excepted)";
  options.set.emplace_back(ci, std::string(text.substr(eq + 1)));
  return "";
}

bool CardColumns::placed_for(const ImportRecord& r) const {
  // An empty field_source_ means place() has not run; without that test a record with no values
  // would match the empty names_.
  if (names_.size() != r.values.size() || field_source_.empty()) return false;
  for (size_t i = 0; i < names_.size(); ++i)
    if (names_[i] != r.values[i].first) return false;
  return true;
}

void CardColumns::place(const std::vector<std::string>& names, bool tell_unknown,
                        const ColumnProblem& problem, std::vector<std::string>& ignored) {
  const auto& cols = columns::card_columns();
  names_ = names;
  field_source_.assign(cols.size(), kNone);
  field_role_.assign(cols.size(), Role::kField);
  name_source_ = quantity_source_ = series_ = type_ = keywords_ = kNone;
  unknown_.clear();
  std::vector<std::string> given(cols.size());  // the column that gives each card column
  std::string name_given;
  // The first column to give a card column keeps it, and a later one with another name is told as
  // a problem.
  const auto claim = [&](size_t ci, size_t i, Role role) {
    if (field_source_[ci] != kNone) {
      // A name given twice is told as such where the names are read.
      if (normalised_name(given[ci]) != normalised_name(names[i]))
        problem(names[i], "gives " + std::string(cols[ci].name) + ", as " + given[ci] + " does");
      return;
    }
    field_source_[ci] = i;
    field_role_[ci] = role;
    given[ci] = names[i];
  };
  const auto single = [&](size_t& source, size_t i) {
    if (source != kNone)
      problem(names[i], "gives what " + names[source] + " gives");
    else
      source = i;
  };
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string normalised = normalised_name(names[i]);
    // --ignore is tested first, so it wins over --columns and the known names.
    if (std::find(options_.ignore.begin(), options_.ignore.end(), normalised) !=
        options_.ignore.end())
      continue;
    Placement p;
    // There is no break, so the last --columns pair for a header wins; place_column() is asked
    // only when no pair applies.
    for (const auto& [header, field] : options_.columns)
      if (header == normalised) p = mapped_field(field);
    if (p.role == Role::kUnknown) p = place_column(normalised);
    switch (p.role) {
      case Role::kField:
      case Role::kDate:
        claim(column_index(p.field), i, p.role);
        break;
      case Role::kName:
        if (name_source_ != kNone) {
          problem(names[i], "gives the player's name, as " + names[name_source_] + " does");
          break;
        }
        name_source_ = i;
        break;
      case Role::kQuantity:
        single(quantity_source_, i);
        break;
      case Role::kSeries:
        single(series_, i);
        break;
      case Role::kCardType:
        single(type_, i);
        break;
      case Role::kKeywords:
        single(keywords_, i);
        break;
      case Role::kIgnored:
        ignored.push_back(names[i]);
        break;
      case Role::kUnknown:
        unknown_.push_back(i);
        if (tell_unknown) problem(names[i], "unknown column");
        break;
    }
  }
  // Checked after the loop, since the name column may stand before or after LASTNAME and
  // FIRSTNAME.
  if (name_source_ != kNone) {
    for (const char* part : {"LASTNAME", "FIRSTNAME"}) {
      const size_t ci = column_index(part);
      if (field_source_[ci] != kNone)
        problem(names[name_source_], "gives " + std::string(part) + ", as " + given[ci] + " does");
    }
  }
  if (tell_unknown) {
    for (const auto& [header, field] : options_.columns) {
      const bool found = std::any_of(names.begin(), names.end(), [&](const std::string& n) {
        return normalised_name(n) == header;
      });
      if (!found) problem("", "--columns names " + header + ", which the header does not have");
    }
  }
}

void CardColumns::read(const ImportRecord& in, Line& out, const ColumnProblem& problem,
                       const ColumnProblem& warning) {
  const auto& cols = columns::card_columns();
  ImportRecord& r = out.record;
  r.line = in.line;
  // `out` can be reused from line to line: the column names are set when the size differs, and the
  // rest is overwritten below.
  if (r.values.size() != cols.size()) {
    r.values.resize(cols.size());
    for (size_t ci = 0; ci < cols.size(); ++ci) r.values[ci].first = cols[ci].name;
  }
  r.null.assign(cols.size(), false);
  r.number.assign(cols.size(), false);
  out.refused.assign(cols.size(), false);
  out.quantity = 1;
  // A null and a column the file lacks both read as empty.
  const auto value_of = [&](size_t i) -> std::string_view {
    if (i == kNone || (i < in.null.size() && in.null[i])) return {};
    return in.values[i].second;
  };
  for (size_t ci = 0; ci < cols.size(); ++ci) {
    const size_t i = field_source_[ci];
    std::string& v = r.values[ci].second;
    v.assign(value_of(i));
    if (i == kNone) continue;
    r.number[ci] = i < in.number.size() && in.number[i];
    if (field_role_[ci] == Role::kDate && !blank(v)) {
      std::string year;
      if (year_of_date(v, year)) {
        v = year;
      } else {
        problem(in.values[i].first, in_quotes(shown_value(v), '"') +
                                        " is not a date (2019-04-30, 04/30/2019 or 30.04.2019)");
        // Refused as well as cleared, so that --set does not put a value in place of the bad date.
        out.refused[ci] = true;
        v.clear();
      }
    } else if ((cols[ci].name == "COST" || cols[ci].name == "VALUE") && !r.number[ci]) {
      v.assign(without_currency(v));
    }
  }
  if (name_source_ != kNone) {
    const size_t last = column_index("LASTNAME"), first = column_index("FIRSTNAME");
    const SplitName s = split_name(value_of(name_source_));
    const std::string& header = in.values[name_source_].first;
    if (!s.problem.empty()) {
      problem(header, in_quotes(shown_value(value_of(name_source_)), '"') + " " + s.problem +
                          " (one player a line)");
      out.refused[last] = out.refused[first] = true;
    }
    r.values[last].second = s.last;
    r.values[first].second = s.first;
    // A one-word name lacks a first name, which is a problem unless --set gives one; that value is
    // filled in below.
    if (s.one_word) {
      bool set = false;
      for (const auto& [ci, value] : options_.set) set = set || (ci == first && !blank(value));
      if (!set) {
        problem("FIRSTNAME", "required (one word in " + header + ")");
        out.refused[first] = true;
      }
    }
  }
  // Done after the name split, so that --set fills just what the line left blank. Of two values
  // for one column, the first that is not blank stays.
  for (const auto& [ci, value] : options_.set)
    if (blank(r.values[ci].second) && !out.refused[ci]) r.values[ci].second = value;
  if (quantity_source_ != kNone) {
    // An empty quantity passes the digit test and counts 0, which becomes 1 card, as does a
    // written 0. Five digits at most keep n within int; for "12" it goes 0, 1, 12.
    const std::string_view q = trimmed(value_of(quantity_source_));
    const bool digits =
        std::all_of(q.begin(), q.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digits || q.size() > 5) {
      problem(in.values[quantity_source_].first,
              in_quotes(shown_value(q), '"') + " is not a number of cards (0 to 99999)");
    } else {
      int n = 0;
      for (const char c : q) n = n * 10 + (c - '0');
      out.quantity = std::max(n, 1);
      if (out.quantity > 1 && !blank(r.values[columns::kRecordNumberColumn].second)) {
        problem("RECORDNUMBER", "given for " + std::to_string(out.quantity) +
                                    " cards (leave it blank: each card gets a number of its own)");
        out.refused[columns::kRecordNumberColumn] = true;
      }
    }
  }
  // Comes last, because --set may have filled NOTES.
  note(in, out, problem, warning);
}

// Joins the three extra columns into one text, such as "SERIES a; TYPE b", and fits it under the
// card's own comment. What does not fit the box is cut or left out with a warning under
// --truncate; otherwise it is a problem and NOTES is marked refused, with the cell left unchanged.
void CardColumns::note(const ImportRecord& in, Line& out, const ColumnProblem& problem,
                       const ColumnProblem& warning) {
  const size_t ci = column_index("NOTES");
  std::string& cell = out.record.values[ci].second;
  std::string extra;
  for (const auto& [source, label] : {std::pair{series_, "SERIES "}, std::pair{type_, "TYPE "},
                                      std::pair{keywords_, "KEYWORDS "}}) {
    if (source == kNone || (source < in.null.size() && in.null[source])) continue;
    const std::string_view v = trimmed(in.values[source].second);
    if (v.empty()) continue;
    if (!extra.empty()) extra += "; ";
    extra += label;
    extra += v;
  }
  const bool breaks = cell.find('\n') != std::string::npos;
  // Mostly a note of one short line: kept as it is.
  if (!breaks && extra.empty() && cell.size() <= 50) return;
  std::vector<std::string> lines = note_lines(cell);
  bool cut = false;
  if (breaks && options_.truncate) {
    // Lines taken as they are written: each cut to the box's width, and the box's three kept.
    for (std::string& line : lines) {
      // Line ends and trailing spaces go first, so that they alone do not make a line count as
      // cut.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      while (!line.empty() && line.back() == ' ') line.pop_back();
      std::string kept = first_characters(line, 50, Blanks::kKept);
      if (kept.size() < line.size()) line = std::move(kept), cut = true;
    }
    while (!lines.empty() && blank(lines.back())) lines.pop_back();
    if (lines.size() > kNoteLines) lines.resize(kNoteLines), cut = true;
    if (cut) warning("NOTES", "cut to 3 lines of 50 characters (--truncate)");
  }
  if (!breaks && lines.size() > kNoteLines) {
    if (options_.truncate) {
      lines.resize(kNoteLines);
      warning("NOTES", "cut to 3 lines of 50 characters (--truncate)");
    } else {
      problem("NOTES", "longer than the note's 3 lines of 50 characters (--truncate cuts it)");
      out.refused[ci] = true;
      return;
    }
  }
  if (!extra.empty()) {
    // SERIES, TYPE and KEYWORDS go on the next free line after the comments.
    while (!lines.empty() && blank(lines.back())) lines.pop_back();
    const std::vector<std::string> more = wrapped(extra);
    // All or nothing: two lines of comment and one of extra text make 3 and fit; two and two make
    // 4, and then no part of the extra text is added.
    if (lines.size() + more.size() <= kNoteLines) {
      lines.insert(lines.end(), more.begin(), more.end());
    } else if (options_.truncate) {
      warning("NOTES",
              "no room in the note for \"" + shown_value(extra) + "\" (--truncate left it out)");
    } else {
      problem("NOTES",
              "no room in the note for \"" + shown_value(extra) + "\" (--truncate leaves it out)");
      out.refused[ci] = true;
      return;
    }
  }
  // A note with its own breaks, nothing cut and nothing added keeps its text as it came.
  if (!breaks || !extra.empty() || cut) {
    std::string joined;
    for (size_t i = 0; i < lines.size(); ++i) joined += (i ? "\n" : "") + lines[i];
    cell = std::move(joined);
  }
}

}  // namespace commands
