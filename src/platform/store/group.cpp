// Grouping records: a tree of conditions (Predicate) and a list of fields made into one
// SELECT ... GROUP BY over the records, run inside the read transaction, its rows the groups
// with their counts and sums. The SQL of the tree is QueryText's (query_text.h): no value of it
// becomes SQL text.
//
// A null value groups apart from a blank one in SQL; the two groups are joined here.
// The groups are made in SQLite's own order of the values (UTF-8 bytes, which is one to one
// with code page 437 texts, so the groups are the same) and sorted here into the order of the
// code page 437 bytes: that costs far less than grouping through the program's collation.
#include <sqlite3.h>

#include <algorithm>

#include "platform/cp437.h"
#include "platform/store/impl.h"
#include "platform/store/query_text.h"

namespace platform {

using namespace store;

namespace {

// Two code page 437 texts in the order of blank-padded fields.
int compare_padded(const std::string& a, const std::string& b) {
  const size_t n = std::max(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const auto ca = static_cast<unsigned char>(i < a.size() ? a[i] : ' ');
    const auto cb = static_cast<unsigned char>(i < b.size() ? b[i] : ' ');
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return 0;
}

bool before(const Group& a, const Group& b, const std::vector<bool>& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i]) {
      const int c = compare_padded(a.texts[i], b.texts[i]);
      if (c != 0) return c < 0;
    } else if (a.numbers[i] != b.numbers[i]) {
      return a.numbers[i] < b.numbers[i];
    }
  }
  return false;
}

// Runs a grouping on the file (its Impl); the error number.
template <class File>
int run_group(File& file, const Predicate& where, const std::vector<int>& by,
              const std::vector<int>& summed, Grouped& out, const std::function<bool()>& go_on) {
  out = Grouped{};
  if (!file.open) return kFileNotOpen;
  if (by.empty()) return kRecordNotFound;
  QueryText text(file.spec, file.has_memo);
  std::string columns, groups, condition;
  std::vector<bool> is_text(by.size());
  for (size_t i = 0; i < by.size(); ++i) {
    bool t = false;
    if (i > 0) columns += ", ";
    if (!text.grouped(by[i], columns, t)) return kRecordNotFound;
    is_text[i] = t;
    groups += (i > 0 ? ", " : "") + std::to_string(i + 1);
  }
  columns += ", count(*)";
  for (int f : summed) {
    columns += ", ";
    if (!text.group_sum(f, columns)) return kRecordNotFound;
  }
  if (!text.condition(where, condition)) return kRecordNotFound;
  std::string sql = "SELECT " + columns + " FROM main.records AS r";
  if (text.joins_notes()) sql += " LEFT JOIN memo.notes AS n ON n.rid = r.rid";
  sql += " WHERE " + condition + " GROUP BY " + groups;

  int rc = file.begin_read();
  if (rc == SQLITE_OK) rc = add_functions(file.db);
  if (rc != SQLITE_OK) return file.finish_read(read_error(rc));
  if (go_on)
    sqlite3_progress_handler(file.db, 1000, ask_go_on, const_cast<std::function<bool()>*>(&go_on));
  Stmt s;
  rc = prepare(file.db, sql, text.values(), s);
  const int n = static_cast<int>(by.size());
  if (rc == SQLITE_OK)
    rc = each_row(s.get(), [&](sqlite3_stmt* row) {
      Group g;
      g.texts.resize(by.size());
      g.numbers.resize(by.size());
      for (int i = 0; i < n; ++i) {
        if (is_text[i]) {
          const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(row, i));
          g.texts[i] = utf8_to_cp437(t ? std::string_view(t, sqlite3_column_bytes(row, i)) : "");
        } else {
          g.numbers[i] = sqlite3_column_int64(row, i);
        }
      }
      g.count = sqlite3_column_int64(row, n);
      for (size_t i = 0; i < summed.size(); ++i)
        g.sums.push_back(sqlite3_column_int64(row, n + 1 + static_cast<int>(i)));
      out.groups.push_back(std::move(g));
    });
  if (go_on) sqlite3_progress_handler(file.db, 0, nullptr, nullptr);
  s.reset();
  if (rc == SQLITE_INTERRUPT) {
    out.stopped = true;
    return kOk;
  }
  if (rc != SQLITE_DONE) return file.finish_read(read_error(rc));
  std::sort(out.groups.begin(), out.groups.end(),
            [&](const Group& a, const Group& b) { return before(a, b, is_text); });
  // A null and a blank (or 0) are one value: their groups, now side by side, are joined.
  std::vector<Group> joined;
  for (Group& g : out.groups) {
    if (!joined.empty() && !before(joined.back(), g, is_text)) {
      Group& j = joined.back();
      j.count += g.count;
      for (size_t i = 0; i < j.sums.size(); ++i) j.sums[i] += g.sums[i];
    } else {
      joined.push_back(std::move(g));
    }
  }
  out.groups = std::move(joined);
  return kOk;
}

}  // namespace

void IndexedFile::group(const Predicate& where, const std::vector<int>& by,
                        const std::vector<int>& summed, Grouped& out,
                        const std::function<bool()>& go_on) {
  try {
    set_error(run_group(*impl_, where, by, summed, out, go_on));
  } catch (...) {
    if (impl_->db) sqlite3_progress_handler(impl_->db, 0, nullptr, nullptr);
    try {
      impl_->end_read();
    } catch (...) {
    }
    set_error(kReadError);
  }
}

}  // namespace platform
