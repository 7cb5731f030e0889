// Finding records: a tree of conditions (Predicate) made into one SELECT over the records, run
// inside the read transaction, its rows the record pointers in the order asked for. The SQL of
// the tree is QueryText's (query_text.h): no value of it becomes SQL text.
#include <sqlite3.h>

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
  QueryText text(file.spec, file.has_memo);
  std::string condition, columns, by, sums;
  if (!text.condition(where, condition)) return kRecordNotFound;
  for (const SortTerm& t : order) {
    if (!text.sort_term(t, by)) return kRecordNotFound;
    by += ", ";
  }
  for (int f : summed) {
    columns += ", ";
    sums += ", sum(";
    if (!text.summed(f, columns) || !text.summed(f, sums)) return kRecordNotFound;
    sums += ")";
  }
  std::string found = " FROM main.records AS r";
  if (text.joins_notes()) found += " LEFT JOIN memo.notes AS n ON n.rid = r.rid";
  found += " WHERE " + condition;
  const int key = key_of_order(file, order);

  int rc = file.begin_read();
  if (rc == SQLITE_OK) rc = add_functions(file.db);
  if (rc != SQLITE_OK) return file.finish_read(read_error(rc));
  if (go_on)
    sqlite3_progress_handler(file.db, 1000, ask_go_on, const_cast<std::function<bool()>*>(&go_on));
  bool summed_already = false, walk_key = false;
  Stmt s;
  if (key >= 0) {
    rc = prepare(file.db, "SELECT count(*)" + sums + found, text.values(), s);
    if (rc == SQLITE_OK)
      rc = each_row(s.get(), [&](sqlite3_stmt* row) {
        const int64_t count = sqlite3_column_int64(row, 0);
        for (size_t i = 0; i < summed.size(); ++i)
          out.sums[i] = sqlite3_column_int64(row, static_cast<int>(i) + 1);
        walk_key = count * 3 >= file.data_tally;
      });
    summed_already = rc == SQLITE_DONE;
    if (summed_already) rc = SQLITE_OK;
  }
  if (rc == SQLITE_OK) {
    const std::string sql = walk_key
                                ? "SELECT e.rid FROM " + file.key_schema(static_cast<size_t>(key)) +
                                      ".entries AS e WHERE e.rid IN (SELECT r.rid" + found +
                                      ") ORDER BY e.key, e.rid"
                                : "SELECT r.rid" + (summed_already ? std::string() : columns) +
                                      found + " ORDER BY " + by + "r.rid";
    rc = prepare(file.db, sql, text.values(), s);
  }
  if (rc == SQLITE_OK)
    rc = each_row(s.get(), [&](sqlite3_stmt* row) {
      out.pointers.push_back(static_cast<RecordPointer>(sqlite3_column_int64(row, 0)));
      if (!summed_already)
        for (size_t i = 0; i < summed.size(); ++i)
          out.sums[i] += sqlite3_column_int64(row, static_cast<int>(i) + 1);
    });
  if (go_on) sqlite3_progress_handler(file.db, 0, nullptr, nullptr);
  s.reset();
  if (rc == SQLITE_INTERRUPT) {
    out.stopped = true;
    return kOk;
  }
  return rc == SQLITE_DONE ? kOk : file.finish_read(read_error(rc));
}

}  // namespace

void IndexedFile::find(const Predicate& where, const std::vector<SortTerm>& order,
                       const std::vector<int>& summed, Found& out,
                       const std::function<bool()>& go_on) {
  try {
    set_error(run_find(*impl_, where, order, summed, out, go_on));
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
