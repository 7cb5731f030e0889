/*
 * Reads text and colours out of the screen's cells and checks them against records read from disk.
 * Records are turned into the text a list row or form field should show, using the same pictures
 * and code page 437 bytes, so the two sides can be compared as plain strings. The list check sorts
 * the disk records by the list's key and looks for a run of neighbours that matches the rows on
 * the screen. Text is converted to UTF-8 only where it is to be read in a report.
 */
#include "compare.h"

#include <algorithm>
#include <cstring>

#include "platform/ui/cp437.h"
#include "platform/ui/picture.h"
#include "platform/ui/types.h"

namespace fuzz {

using namespace platform;

std::string grid_row(const Grid& g, int row) {
  std::string cp;
  for (const Cell& c : g[row - 1]) cp += static_cast<char>(c.ch);
  return cp437_to_utf8(cp);
}

// The columns are joined without gaps, just as list_problem joins the cells it reads, so anything
// painted between columns plays no part.
std::string shown_row(const ListScreen& list, const uint8_t* record) {
  std::string out;
  for (const ListColumn& c : list.columns) {
    if (c.year)
      out += format_number(packed_decode(record + c.offset, c.width), 0, kYearPicture);
    else
      out.append(reinterpret_cast<const char*>(record + c.offset), c.width);
  }
  return out;
}

std::string list_problem(const ListScreen& list, const Grid& grid,
                         const std::vector<DiskRecord>& disk, bool over, std::string* bar_row,
                         const std::set<std::string>* groups) {
  const FileSpec& spec = list.spec();
  std::vector<const DiskRecord*> order;
  for (const DiskRecord& r : disk) order.push_back(&r);
  // Records with equal keys are put in pointer order, the same order key_problems demands of the
  // store.
  std::stable_sort(order.begin(), order.end(), [&](const DiskRecord* a, const DiskRecord* b) {
    const int c = compare_by_key(spec, list.key, a->bytes.data(), b->bytes.data());
    return c != 0 ? c < 0 : a->pointer < b->pointer;
  });
  std::vector<std::string> rows;  // the rows shown, up to the first blank one
  int bars = 0, bar = 0;
  bool blank_seen = false;
  for (int r = 0; r < list.rows; ++r) {
    // Screen rows and columns count from 1, the grid's from 0.
    const auto& cells = grid[list.top + r - 1];
    std::string row;
    // A year takes four cells on the screen, whatever the width of its packed field in the record.
    for (const ListColumn& c : list.columns)
      for (int i = 0; i < (c.year ? 4 : c.width); ++i)
        row += static_cast<char>(cells[c.col + i - 1].ch);
    // A row counts as the bar only if its whole width has the bar's colour.
    bool is_bar = true;
    for (int i = 0; i < list.bar_width; ++i)
      is_bar = is_bar && cells[list.bar_col + i - 1].attr == kBarColour;
    if (is_bar) {
      ++bars;
      bar = r + 1;
    }
    const bool blank = row.find_first_not_of(' ') == std::string::npos;
    if (blank) {
      blank_seen = true;
    } else if (blank_seen) {
      return "a row shown below a blank row";
    } else {
      rows.push_back(row);
    }
  }
  const int shown = static_cast<int>(rows.size());
  if (bars > 1) return std::to_string(bars) + " rows with the bar";
  // (The bar field leaves an empty page with the bar painted on its first row.)
  if (bars == 1 && bar > shown && shown > 0) return "the bar on blank row " + std::to_string(bar);
  if (!over && shown > 0 && bars == 0) return "no bar";
  // Set before the rows are compared with the file, so the caller may get the bar's text even when
  // a problem is returned.
  if (bar_row && bars == 1 && bar <= shown) *bar_row = rows[static_cast<size_t>(bar - 1)];

  // The raw bytes of the key's first field name a group, so the strings in the groups set must
  // have the field's full width, padding included.
  const size_t first_field_offset = spec.fields[spec.keys[list.key].fields[0]].offset;
  const size_t first_field_width = spec.fields[spec.keys[list.key].fields[0]].width;
  auto same_group = [&](const DiskRecord* a, const DiskRecord* b) {
    return std::memcmp(a->bytes.data() + first_field_offset, b->bytes.data() + first_field_offset,
                       first_field_width) == 0;
  };
  auto group_of = [&](const DiskRecord* r) {
    return std::string(reinterpret_cast<const char*>(r->bytes.data()) + first_field_offset,
                       first_field_width);
  };
  // For a filtered list without groups, the value asked for is not known here, so an empty page is
  // accepted.
  if (shown == 0) {
    // An empty list: no records, or (filtered) none of the value asked for.
    if (!list.filtered && !order.empty()) return "no rows while the file holds records";
    if (groups)
      for (const DiskRecord* r : order)
        if (groups->count(group_of(r))) return "no rows while the file holds cards of the title's";
    return {};
  }
  const int n = static_cast<int>(order.size());
  // Tries each run of neighbouring records: with 30 records and 10 rows shown, i goes from 0 to
  // 20. Records that look alike may match in several places, so a run that fails a later test only
  // moves the search on.
  for (int i = 0; i + shown <= n; ++i) {
    bool match = true;
    for (int j = 0; j < shown && match; ++j) {
      match = shown_row(list, order[i + j]->bytes.data()) == rows[j];
      if (list.filtered && j > 0) match = match && same_group(order[i], order[i + j]);
    }
    if (!match) continue;
    if (groups && !groups->count(group_of(order[i]))) continue;  // not what the title names
    // With 3 rows shown of 10 and 30 records, the run at 27 ends the file and passes. A run at 5
    // passes only in a filtered list where record 8 belongs to another group.
    if (shown < list.rows) {
      // A page that is not full ends the list.
      const bool more = i + shown < n && (!list.filtered || same_group(order[i], order[i + shown]));
      if (more) continue;
    }
    return {};
  }
  std::string text = "rows that are not records following one another in key order:\n";
  for (const std::string& r : rows) text += "  [" + cp437_to_utf8(r) + "]\n";
  return text;
}

std::string shown_field(const FormField& f, const uint8_t* record) {
  switch (f.shows) {
    case Shows::kYear:
      return format_number(packed_decode(record + f.offset, f.width), 0, kYearPicture);
    case Shows::kMoney:
      return format_number(packed_decode(record + f.offset, f.width), 2, kMoneyPicture);
    default:
      return std::string(reinterpret_cast<const char*>(record + f.offset), f.width);
  }
}

// The view returned points into a string literal, not into the local text, so it stays valid after
// the return.
std::string_view request_shown(const Grid& grid, int row) {
  std::string text;
  for (const Cell& c : grid[row - 1]) text += static_cast<char>(c.ch);
  for (std::string_view r :
       {"Record will be Added", "Record will be Changed", "Press Enter to Delete"})
    if (text.find(r) != std::string::npos) return r;
  return {};
}

// Only a line the other text lacks altogether is reported; a changed order or number of equal
// lines is not. A line is taken up to its newline, so text after the last newline is not compared.
std::string lines_changed(const std::string& before, const std::string& after) {
  auto lines = [](const std::string& t) {
    std::multiset<std::string> out;
    size_t at = 0;
    for (size_t nl; (nl = t.find('\n', at)) != std::string::npos; at = nl + 1)
      out.insert(t.substr(at, nl - at));
    return out;
  };
  const auto a = lines(before), b = lines(after);
  std::string out;
  for (const std::string& l : a)
    if (!b.count(l)) out += "  was [" + cp437_to_utf8(l) + "]\n";
  for (const std::string& l : b)
    if (!a.count(l)) out += "  now [" + cp437_to_utf8(l) + "]\n";
  return out;
}

// For the label "TOTAL:" and the line "TOTAL:   42" the result is "42". Leading spaces go,
// trailing ones stay, and a value of spaces alone becomes empty.
std::string printed_after(const std::string& printed, size_t from, std::string_view label) {
  const size_t at = printed.find(label, from);
  if (at == std::string::npos) return {};
  const size_t start = at + label.size();
  const size_t end = printed.find_first_of("\r\n", start);
  std::string value = printed.substr(start, end == std::string::npos ? end : end - start);
  value.erase(0, value.find_first_not_of(' '));
  return value;
}

}  // namespace fuzz
