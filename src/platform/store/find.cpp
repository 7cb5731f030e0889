// Finding records: a tree of conditions (Predicate) made into a SELECT over the records, run
// inside the read transaction: the whole list of the record pointers found in the order asked
// for (find), its first page (find_first), or the number found with their sums (count). The SQL
// of the tree is QueryText's (query_text.h): no value of it becomes SQL text.
//
// A key file serves a find in two ways. When every record found must hold one value of a key's
// first field (`loc="BOX 2"`, `year:1987`, or such a term joined to others by and), only the
// key's entries of that value are read, their records looked up by pointer: a range of the key
// file in place of a pass over every record. When the order asked for is a key's, the first page
// is the key file's entries walked in their order until the page is full.
#include <sqlite3.h>

#include <algorithm>

#include "platform/store/codec.h"
#include "platform/store/impl.h"
#include "platform/store/query_text.h"

namespace platform {

using namespace store;

namespace {

// The key whose order an order is, when it is one of the file's keys with its file there:
// every term ascending, one field each, the key's fields in the key's order. -1 when none is.
template <class File>
int key_of_order(const File& file, const std::vector<SortTerm>& order) {
  for (size_t k = 0; k < file.spec.keys.size(); ++k) {
    const std::vector<int>& fields = file.spec.keys[k].fields;
    if (fields.size() != order.size() || k >= file.key_attached.size() || !file.key_attached[k])
      continue;
    bool same = true;
    for (size_t i = 0; i < fields.size() && same; ++i)
      same = !order[i].descending && order[i].by.minus == -1 && order[i].by.field == fields[i];
    if (same) return static_cast<int>(k);
  }
  return -1;
}

// The key whose fields are the first terms of an order, when one is (with its file there): the
// terms ascending, one field each. The longest such key, with the number of terms it gives, or
// -1.
template <class File>
int key_leading_order(const File& file, const std::vector<SortTerm>& order, size_t& terms) {
  int best = -1;
  terms = 0;
  for (size_t k = 0; k < file.spec.keys.size(); ++k) {
    const std::vector<int>& fields = file.spec.keys[k].fields;
    if (fields.empty() || fields.size() > order.size() || fields.size() <= terms ||
        k >= file.key_attached.size() || !file.key_attached[k])
      continue;
    bool same = true;
    for (size_t i = 0; i < fields.size() && same; ++i)
      same = !order[i].descending && order[i].by.minus == -1 && order[i].by.field == fields[i];
    if (same) {
      best = static_cast<int>(k);
      terms = fields.size();
    }
  }
  return best;
}

// A range of a key file's entries that holds every record found: those whose key begins with
// the bytes of one value of the key's first field.
struct KeyRange {
  int key = -1;  // -1: none
  std::string low, high;
};

// The key bytes of the value an equality asks for, when the field's key bytes can hold it: a
// text cut or padded to the field's width (a record's key holds its field so), a number biased
// as key_component() makes it. False for a number beyond the field's digits (a record whose
// value is clamped to them would be missed).
bool key_value(const FieldSpec& f, const Predicate& p, std::string& out) {
  out.assign(f.width, ' ');
  if (f.kind == FieldKind::Text) {
    std::copy_n(p.text.begin(), std::min(p.text.size(), static_cast<size_t>(f.width)), out.begin());
    return true;
  }
  const int64_t limit = declared_limit(f);
  if (p.number <= -limit || p.number >= limit) return false;
  uint64_t biased = static_cast<uint64_t>(p.number + limit + 1);
  for (int i = f.width - 1; i >= 0; --i) {
    out[static_cast<size_t>(i)] = static_cast<char>(biased & 0xFF);
    biased >>= 8;
  }
  return true;
}

// An equality on the first field of an attached key, among the conditions that every record
// found meets (the tree itself, or the parts of an and, at any depth). `prefer`: a key taken
// before the others when it serves.
template <class File>
void find_range(const File& file, const Predicate& p, int prefer, KeyRange& out) {
  if (p.kind == Predicate::Kind::And) {
    for (const Predicate& part : p.parts) find_range(file, part, prefer, out);
    return;
  }
  if (p.kind != Predicate::Kind::Compare || p.comparison != Comparison::Equal ||
      p.operand.minus != -1 || p.operand.field < 0 ||
      p.operand.field >= static_cast<int>(file.spec.fields.size()))
    return;
  for (size_t k = 0; k < file.spec.keys.size(); ++k) {
    const std::vector<int>& fields = file.spec.keys[k].fields;
    if (fields.empty() || fields[0] != p.operand.field || k >= file.key_attached.size() ||
        !file.key_attached[k])
      continue;
    if (out.key >= 0 && (out.key == prefer || static_cast<int>(k) != prefer)) continue;
    std::string value;
    if (!key_value(file.spec.fields[static_cast<size_t>(p.operand.field)], p, value)) continue;
    out.key = static_cast<int>(k);
    out.low = value;
    out.low.resize(file.key_width[k], '\0');
    out.high = value;
    out.high.resize(file.key_width[k], '\xFF');
  }
}

// A condition on the entries of key k that every record found meets, for a walk of the key: a
// test of a text field the key holds made on the key's bytes, so that an entry whose record
// cannot be found is passed over without its record being read. A text the field holds is in
// the key's bytes of it (a record's key holds the field's bytes, padded); an equal text is
// those bytes. Only tests of such fields, joined by and or by or, give one; false when `p` has
// none (an and gives those of its parts that have one).
template <class File>
bool key_filter(const File& file, size_t k, const Predicate& p, std::string& sql,
                std::vector<Value>& values) {
  switch (p.kind) {
    case Predicate::Kind::And:
    case Predicate::Kind::Or: {
      const bool all = p.kind == Predicate::Kind::And;
      std::vector<std::string> parts, seen;
      std::vector<Value> part_values;
      for (const Predicate& part : p.parts) {
        std::string one;
        std::vector<Value> one_values;
        if (!key_filter(file, k, part, one, one_values)) {
          if (all) continue;
          return false;  // an or is met where a part without a filter is
        }
        // The same test twice (a text held by the last or the first name) is made once.
        std::string same = one;
        for (const Value& v : one_values)
          if (const auto* b = std::get_if<Blob>(&v)) same += '\0' + b->bytes;
        if (std::find(seen.begin(), seen.end(), same) != seen.end()) continue;
        seen.push_back(same);
        parts.push_back(one);
        part_values.insert(part_values.end(), one_values.begin(), one_values.end());
      }
      if (parts.empty()) return false;
      sql += "(";
      for (size_t i = 0; i < parts.size(); ++i)
        sql += (i > 0 ? (all ? " AND " : " OR ") : "") + parts[i];
      sql += ")";
      values.insert(values.end(), part_values.begin(), part_values.end());
      return true;
    }
    case Predicate::Kind::Compare:
      break;
    default:
      return false;
  }
  if (p.operand.minus != -1 || p.operand.field < 0 ||
      p.operand.field >= static_cast<int>(file.spec.fields.size()))
    return false;
  const FieldSpec& f = file.spec.fields[static_cast<size_t>(p.operand.field)];
  if (f.kind != FieldKind::Text) return false;
  size_t at = 0;
  bool held = false;
  for (int field : file.spec.keys[k].fields) {
    if (field == p.operand.field) {
      held = true;
      break;
    }
    at += file.spec.fields[static_cast<size_t>(field)].width;
  }
  if (!held) return false;
  const std::string bytes =
      "substr(e.key, " + std::to_string(at + 1) + ", " + std::to_string(f.width) + ")";
  if (p.comparison == Comparison::Contains) {
    // Held by the field's bytes, so by the key's: the whole key is searched, without cutting it.
    sql += "instr(e.key, ?) > 0";
    values.emplace_back(Blob{p.text});
    return true;
  }
  std::string value;
  if (p.comparison != Comparison::Equal || !key_value(f, p, value)) return false;
  sql += bytes + " = ?";
  values.emplace_back(Blob{value});
  return true;
}

// The FROM and WHERE of a find, with their values: the records (through the entries of a key
// file's range, or walked in its order, as `walk` says), joined to their notes where a condition
// tests them.
struct Source {
  std::string sql;
  std::vector<Value> values;
  int walked = -1;  // the key file that is the outer loop (its entries "e"), -1: none
};

template <class File>
bool make_source(const File& file, QueryText& text, const Predicate& where, const KeyRange& range,
                 int walk, Source& out) {
  std::string condition;
  if (!text.condition(where, condition)) return false;
  const int key = range.key >= 0 ? range.key : walk;
  out.walked = key;
  out.values.clear();
  if (key >= 0) {
    out.sql = " FROM " + file.key_schema(static_cast<size_t>(key)) +
              ".entries AS e CROSS JOIN main.records AS r ON r.rid = e.rid";
  } else {
    out.sql = " FROM main.records AS r";
  }
  if (text.joins_notes()) out.sql += " LEFT JOIN memo.notes AS n ON n.rid = r.rid";
  out.sql += " WHERE ";
  if (range.key >= 0) {
    out.sql += "e.key BETWEEN ? AND ? AND ";
    out.values.emplace_back(Blob{range.low});
    out.values.emplace_back(Blob{range.high});
  }
  if (walk >= 0 && range.key < 0) {
    std::string filter;
    if (key_filter(file, static_cast<size_t>(key), where, filter, out.values))
      out.sql += filter + " AND ";
  }
  out.sql += condition;
  out.values.insert(out.values.end(), text.values().begin(), text.values().end());
  return true;
}

// The read transaction begun and the functions given, the progress handler set while the
// statements run; SQLite's result.
template <class File>
int begin_find(File& file, const std::function<bool()>& go_on) {
  int rc = file.begin_read();
  // The functions stay with the connection once given.
  if (rc == SQLITE_OK && file.functions_on != file.db) {
    rc = add_functions(file.db);
    if (rc == SQLITE_OK) file.functions_on = file.db;
  }
  if (rc == SQLITE_OK && go_on)
    sqlite3_progress_handler(file.db, 1000, ask_go_on, const_cast<std::function<bool()>*>(&go_on));
  return rc;
}

// Whether the key files are in step with the records: not when another program (the sqlite3
// tool) changed the data file since they last were, as the next start would find.
template <class File>
bool keys_in_step(File& file) {
  sqlite3_stmt* s = nullptr;
  if (file.prepared(
          file.keys_in_step_stmt,
          [] {
            return std::string(
                "SELECT s.changed = a.stamp FROM main.stamp AS s, main.agreed AS a "
                "WHERE a.file = 0");
          },
          &s) != SQLITE_OK)
    return false;
  const bool same = sqlite3_step(s) == SQLITE_ROW && sqlite3_column_int64(s, 0) == 1;
  sqlite3_reset(s);
  return same;
}

// A find's statement, kept on the connection for the next find of the same SQL (a window asks
// the same question again and again: its page, its count, again after the card form), its values
// bound afresh; SQLite's result. The few kept are given up least recently used first.
constexpr size_t kKeptStatements = 8;

template <class File>
int prepare_kept(File& file, const std::string& sql, const std::vector<Value>& values,
                 sqlite3_stmt** out) {
  auto& kept = file.find_stmts;
  auto it = std::find_if(kept.begin(), kept.end(), [&](const auto& k) { return k.first == sql; });
  if (it == kept.end()) {
    sqlite3_stmt* s = nullptr;
    const int rc =
        sqlite3_prepare_v3(file.db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
    if (rc != SQLITE_OK) {
      sqlite3_finalize(s);
      return rc;
    }
    if (kept.size() >= kKeptStatements) kept.pop_back();
    kept.emplace(kept.begin(), sql, Stmt(s));
  } else if (it != kept.begin()) {
    std::rotate(kept.begin(), it, it + 1);
  }
  *out = kept.front().second.get();
  sqlite3_reset(*out);
  sqlite3_clear_bindings(*out);
  return bind_values(*out, values);
}

// The kept statements let go of their rows (a statement stepped part way keeps its read).
template <class File>
void reset_kept(File& file) {
  for (auto& k : file.find_stmts) sqlite3_reset(k.second.get());
}

// The end of a find: the progress handler taken away, the error number of SQLite's result.
template <class File>
Error end_find(File& file, int rc, const std::function<bool()>& go_on, Found& out) {
  if (go_on) sqlite3_progress_handler(file.db, 0, nullptr, nullptr);
  if (rc == SQLITE_INTERRUPT) {
    out.stopped = true;
    return kOk;
  }
  return rc == SQLITE_DONE || rc == SQLITE_OK ? kOk : file.finish_read(read_error(rc));
}

// A tree the file cannot answer, met once the find began: 35, the progress handler taken away.
template <class File>
Error refused(File& file, const std::function<bool()>& go_on, Found& out) {
  end_find(file, SQLITE_OK, go_on, out);
  return kRecordNotFound;
}

// The count of a source's records and the sums of `summed` fields (`sums`: their ", sum(...)")
// into `out`; SQLite's result (SQLITE_DONE at the end).
template <class File>
int count_of(File& file, const std::string& sums, const Source& found, size_t summed, Found& out) {
  sqlite3_stmt* s = nullptr;
  int rc = prepare_kept(file, "SELECT count(*)" + sums + found.sql, found.values, &s);
  if (rc == SQLITE_OK)
    rc = each_row(s, [&](sqlite3_stmt* row) {
      out.count = sqlite3_column_int64(row, 0);
      for (size_t i = 0; i < summed; ++i)
        out.sums[i] = sqlite3_column_int64(row, static_cast<int>(i) + 1);
    });
  return rc;
}

// The ORDER BY of an order (ties by record pointer), the columns of its sort terms.
bool order_by(QueryText& text, const std::vector<SortTerm>& order, std::string& by) {
  for (const SortTerm& t : order) {
    if (!text.sort_term(t, by)) return false;
    by += ", ";
  }
  by += "r.rid";
  return true;
}

// Runs a find on the file (its Impl); the error number.
//
// In any order the records found are sorted, with the sums summed from their rows. In an order
// that is a key's, the count and the sums are asked first; when the records found are many
// (a third of the file or more) the key file gives their order instead: its entries are walked
// in their order and those of the records found kept, which costs less than sorting them.
template <class File>
Error run_find(File& file, const Predicate& where, const std::vector<SortTerm>& order,
               const std::vector<int>& summed, Found& out, const std::function<bool()>& go_on) {
  out = Found{};
  out.sums.assign(summed.size(), 0);
  if (!file.open) return kFileNotOpen;
  QueryText text(file.spec, file.has_memo, file.history_held);
  std::string columns, sums;
  std::string by;
  if (!order_by(text, order, by)) return kRecordNotFound;
  for (int f : summed) {
    columns += ", ";
    sums += ", ";
    if (!text.summed(f, columns) || !text.total(f, sums)) return kRecordNotFound;
  }
  int rc = begin_find(file, go_on);
  if (rc != SQLITE_OK) return end_find(file, rc, go_on, out);
  const bool keys = keys_in_step(file);
  const int key = keys ? key_of_order(file, order) : -1;
  KeyRange range;
  if (keys) find_range(file, where, key, range);
  Source found;
  if (!make_source(file, text, where, range, -1, found)) return refused(file, go_on, out);
  bool summed_already = false, walk_key = false;
  sqlite3_stmt* s = nullptr;
  if (key >= 0 && range.key != key) {
    rc = count_of(file, sums, found, summed.size(), out);
    walk_key = out.count * 3 >= file.data_tally;
    summed_already = rc == SQLITE_DONE;
    if (summed_already) rc = SQLITE_OK;
  }
  if (rc == SQLITE_OK) {
    const std::string sql = walk_key
                                ? "SELECT w.rid FROM " + file.key_schema(static_cast<size_t>(key)) +
                                      ".entries AS w WHERE w.rid IN (SELECT r.rid" + found.sql +
                                      ") ORDER BY w.key, w.rid"
                                : "SELECT r.rid" + (summed_already ? std::string() : columns) +
                                      found.sql + " ORDER BY " + by;
    rc = prepare_kept(file, sql, found.values, &s);
  }
  if (rc == SQLITE_OK)
    rc = each_row(s, [&](sqlite3_stmt* row) {
      out.pointers.push_back(static_cast<RecordPointer>(sqlite3_column_int64(row, 0)));
      if (!summed_already)
        for (size_t i = 0; i < summed.size(); ++i)
          out.sums[i] += sqlite3_column_int64(row, static_cast<int>(i) + 1);
    });
  reset_kept(file);
  out.count = static_cast<int64_t>(out.pointers.size());
  return end_find(file, rc, go_on, out);
}

// The first page: through the key range when there is one (its records sorted), else the key
// file of the order walked to the page's end, else a pass over the records keeping the first
// `limit` of the order.
template <class File>
Error run_find_first(File& file, const Predicate& where, const std::vector<SortTerm>& order,
                     size_t limit, Found& out, const std::function<bool()>& go_on) {
  out = Found{};
  if (!file.open) return kFileNotOpen;
  QueryText text(file.spec, file.has_memo, file.history_held);
  std::string by;
  if (!order_by(text, order, by)) return kRecordNotFound;
  int rc = begin_find(file, go_on);
  if (rc != SQLITE_OK) return end_find(file, rc, go_on, out);
  const bool keys = keys_in_step(file);
  size_t led = 0;
  const int key = keys ? key_leading_order(file, order, led) : -1;
  KeyRange range;
  if (keys) find_range(file, where, key, range);
  Source found;
  if (!make_source(file, text, where, range, key, found)) return refused(file, go_on, out);
  // The entries of a key whose fields lead the order are in that order already (a key of every
  // term of it, ties by pointer too): only the terms after them sort, within equal keys.
  if (found.walked == key && key >= 0) {
    by = "e.key, ";
    if (led == order.size()) {
      by += "e.rid";
    } else if (!order_by(text,
                         std::vector<SortTerm>(order.begin() + static_cast<long>(led), order.end()),
                         by)) {
      return refused(file, go_on, out);
    }
  }
  const std::string sql =
      "SELECT r.rid" + found.sql + " ORDER BY " + by + " LIMIT " + std::to_string(limit);
  sqlite3_stmt* s = nullptr;
  rc = prepare_kept(file, sql, found.values, &s);
  if (rc == SQLITE_OK)
    rc = each_row(s, [&](sqlite3_stmt* row) {
      out.pointers.push_back(static_cast<RecordPointer>(sqlite3_column_int64(row, 0)));
    });
  reset_kept(file);
  out.count = static_cast<int64_t>(out.pointers.size());
  return end_find(file, rc, go_on, out);
}

template <class File>
Error run_count(File& file, const Predicate& where, const std::vector<int>& summed, Found& out,
                const std::function<bool()>& go_on) {
  out = Found{};
  out.sums.assign(summed.size(), 0);
  if (!file.open) return kFileNotOpen;
  QueryText text(file.spec, file.has_memo, file.history_held);
  std::string sums;
  for (int f : summed) {
    sums += ", ";
    if (!text.total(f, sums)) return kRecordNotFound;
  }
  int rc = begin_find(file, go_on);
  if (rc != SQLITE_OK) return end_find(file, rc, go_on, out);
  KeyRange range;
  if (keys_in_step(file)) find_range(file, where, -1, range);
  Source found;
  if (!make_source(file, text, where, range, -1, found)) return refused(file, go_on, out);
  rc = count_of(file, sums, found, summed.size(), out);
  reset_kept(file);
  return end_find(file, rc, go_on, out);
}

// Runs one of them with the store's error state set; nothing is thrown out of it.
template <class File, class Run>
void guarded(File& file, Run&& run) {
  try {
    set_error(run());
  } catch (...) {
    if (file.db) sqlite3_progress_handler(file.db, 0, nullptr, nullptr);
    reset_kept(file);
    try {
      file.end_read();
    } catch (...) {
    }
    set_error(kReadError);
  }
}

}  // namespace

void IndexedFile::find(const Predicate& where, const std::vector<SortTerm>& order,
                       const std::vector<int>& summed, Found& out,
                       const std::function<bool()>& go_on) {
  guarded(*impl_, [&] { return run_find(*impl_, where, order, summed, out, go_on); });
}

void IndexedFile::find_first(const Predicate& where, const std::vector<SortTerm>& order,
                             size_t limit, Found& out, const std::function<bool()>& go_on) {
  guarded(*impl_, [&] { return run_find_first(*impl_, where, order, limit, out, go_on); });
}

void IndexedFile::count(const Predicate& where, const std::vector<int>& summed, Found& out,
                        const std::function<bool()>& go_on) {
  guarded(*impl_, [&] { return run_count(*impl_, where, summed, out, go_on); });
}

}  // namespace platform
