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

#include "platform/store/impl.h"
#include "platform/store/query_text.h"
#include "platform/ui/cp437.h"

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

// Whether group a comes before group b (their values field by field).
bool before(const Grouped& g, size_t a, size_t b, const std::vector<bool>& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i]) {
      const int c = compare_padded(g.text(a, i), g.text(b, i));
      if (c != 0) return c < 0;
    } else if (g.number(a, i) != g.number(b, i)) {
      return g.number(a, i) < g.number(b, i);
    }
  }
  return false;
}

// Group `from`'s values, count and sums moved into the place of group `to`.
void move_group(Grouped& g, size_t from, size_t to) {
  for (size_t i = 0; i < g.fields; ++i) {
    g.texts[to * g.fields + i] = std::move(g.texts[from * g.fields + i]);
    g.numbers[to * g.fields + i] = g.numbers[from * g.fields + i];
  }
  g.counts[to] = g.counts[from];
  for (size_t j = 0; j < g.summed; ++j) g.sums[to * g.summed + j] = g.sums[from * g.summed + j];
}

// The groups put in the order of their values, in place (a grouping may have a group a record:
// no second copy of them is made); then the groups of a null and of a blank (or 0), side by
// side now, joined into one.
void order_and_join(Grouped& g, const std::vector<bool>& text) {
  const size_t n = g.size();
  std::vector<size_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return before(g, a, b, text); });
  // Place k takes group order[k]: each cycle of the permutation is walked once, its first
  // group kept aside in an extra place at the end.
  g.texts.resize((n + 1) * g.fields);
  g.numbers.resize((n + 1) * g.fields);
  g.counts.resize(n + 1);
  g.sums.resize((n + 1) * g.summed);
  std::vector<bool> placed(n, false);
  for (size_t start = 0; start < n; ++start) {
    if (placed[start] || order[start] == start) continue;
    move_group(g, start, n);
    size_t to = start;
    for (;;) {
      placed[to] = true;
      const size_t from = order[to];
      if (from == start) {
        move_group(g, n, to);
        break;
      }
      move_group(g, from, to);
      to = from;
    }
  }
  // Joined: equal neighbours summed into the first.
  size_t kept = 0;
  for (size_t k = 0; k < n; ++k) {
    if (kept > 0 && !before(g, kept - 1, k, text)) {
      g.counts[kept - 1] += g.counts[k];
      for (size_t j = 0; j < g.summed; ++j)
        g.sums[(kept - 1) * g.summed + j] += g.sums[k * g.summed + j];
      continue;
    }
    if (kept != k) move_group(g, k, kept);
    ++kept;
  }
  g.texts.resize(kept * g.fields);
  g.numbers.resize(kept * g.fields);
  g.counts.resize(kept);
  g.sums.resize(kept * g.summed);
}

// Runs a grouping on the file (its Impl); the error number.
template <class File>
Error run_group(File& file, const Predicate& where, const std::vector<int>& by,
                const std::vector<Operand>& summed, Grouped& out,
                const std::function<bool()>& go_on) {
  out = Grouped{};
  if (!file.open) return kFileNotOpen;
  if (by.empty()) return kRecordNotFound;
  QueryText text(file.spec, file.has_memo, file.history_held);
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
  for (const Operand& o : summed) {
    columns += ", ";
    if (!text.group_sum(o, columns)) return kRecordNotFound;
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
  out.fields = by.size();
  out.summed = summed.size();
  // SQLite's sort of the groups takes as much memory as the data file's page cache may hold;
  // while it runs the cache is made small, as for the pass of a few fields, so that a grouping
  // into many groups (a player each) stays within the program's memory.
  if (rc == SQLITE_OK) rc = file.exec("PRAGMA main.cache_size=-" + std::to_string(kFewSortKiB));
  if (rc == SQLITE_OK)
    rc = each_row(s.get(), [&](sqlite3_stmt* row) {
      for (int i = 0; i < n; ++i) {
        if (is_text[i]) {
          const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(row, i));
          out.texts.push_back(
              utf8_to_cp437(t ? std::string_view(t, sqlite3_column_bytes(row, i)) : ""));
          out.numbers.push_back(0);
        } else {
          out.texts.emplace_back();
          out.numbers.push_back(sqlite3_column_int64(row, i));
        }
      }
      out.counts.push_back(sqlite3_column_int64(row, n));
      for (size_t i = 0; i < summed.size(); ++i)
        out.sums.push_back(sqlite3_column_int64(row, n + 1 + static_cast<int>(i)));
    });
  if (go_on) sqlite3_progress_handler(file.db, 0, nullptr, nullptr);
  s.reset();
  file.exec("PRAGMA main.cache_size=-" + std::to_string(kDataCacheKiB));
  if (rc == SQLITE_INTERRUPT) {
    out.stopped = true;
    return kOk;
  }
  if (rc != SQLITE_DONE) return file.finish_read(read_error(rc));
  order_and_join(out, is_text);
  return kOk;
}

}  // namespace

void IndexedFile::group(const Predicate& where, const std::vector<int>& by,
                        const std::vector<int>& summed, Grouped& out,
                        const std::function<bool()>& go_on) {
  std::vector<Operand> operands;
  for (int f : summed) operands.push_back({f});
  group_sums(where, by, operands, out, go_on);
}

void IndexedFile::group_sums(const Predicate& where, const std::vector<int>& by,
                             const std::vector<Operand>& summed, Grouped& out,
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
