// The history of a file's history field (store.h, "Histories"): its tables, index and triggers in
// the data file, the upgrade step that adds them to a data file of the version before, the reads,
// the first rows of a bulk add, and a change of many values in one transaction.
//
// Table "history" holds one row per change: the record pointer, the label field at that time,
// the local date, the old and the new value as scaled integers (no old value: the record was
// added; no new value: it was deleted). Table "days" holds one row per day on which the records
// changed: how many there were and the sums of the cost and the value fields after that day's
// last change. Both are kept by triggers of the data file, so that every writer's change counts
// in the transaction that makes it: the first change of a day makes the day's row from the last
// earlier one, and every change moves it (and any later one, should the clock have gone back) by
// its difference. The bulk add sets the insert triggers aside with its others and writes the new
// records' rows with one statement each.
#include <sqlite3.h>

#include <string>

#include "platform/store/codec.h"
#include "platform/store/impl.h"

namespace platform::store {

namespace {

const char* const kToday = "date('now', 'localtime')";

}  // namespace

std::string HistoryColumns::scaled(const std::string& column) const {
  if (scale == 1) return "CAST(ifnull(" + column + ", 0) AS INTEGER)";
  return "CAST(round(ifnull(" + column + ", 0) * " + std::to_string(scale) + ") AS INTEGER)";
}

std::string HistoryColumns::whole(const std::string& column) const {
  return "CAST(ifnull(" + column + ", 0) AS INTEGER)";
}

std::vector<SchemaObject> history_objects(const HistoryColumns& c) {
  const std::string today = kToday;
  const std::string insert_row = "INSERT INTO history(rid, label, day, old, new) VALUES (";
  const std::string v = c.value, k = c.cost, l = c.label;
  // The day's row, made from the last earlier one when the day has none yet.
  const std::string open_day =
      "INSERT INTO days(day, records, cost, value) SELECT " + today +
      ", ifnull(d.records, 0), ifnull(d.cost, 0), ifnull(d.value, 0) FROM (SELECT 1) LEFT JOIN "
      "(SELECT records, cost, value FROM days WHERE day < " +
      today +
      " ORDER BY day DESC LIMIT 1) AS d ON 1 WHERE NOT EXISTS (SELECT 1 FROM days WHERE day = " +
      today + "); ";
  auto move_days = [&](const std::string& records, const std::string& cost,
                       const std::string& value) {
    return open_day + "UPDATE days SET records = records + " + records + ", cost = cost + " + cost +
           ", value = value + " + value + " WHERE day >= " + today + "; END";
  };
  return {
      {"table", "history",
       "history(rid INTEGER NOT NULL, label INTEGER, day TEXT NOT NULL, old INTEGER, new "
       "INTEGER)"},
      {"index", "history_of_record", "history_of_record ON history(rid)"},
      {"table", "days",
       "days(day TEXT PRIMARY KEY, records INTEGER NOT NULL, cost INTEGER NOT NULL, value "
       "INTEGER NOT NULL) WITHOUT ROWID"},
      {"trigger", "records_history_added",
       "records_history_added AFTER INSERT ON records BEGIN " + insert_row + "NEW.rid, " +
           c.whole("NEW." + l) + ", " + today + ", NULL, " + c.scaled("NEW." + v) + "); END"},
      {"trigger", "records_history_changed",
       "records_history_changed AFTER UPDATE ON records WHEN OLD." + v + " IS NOT NEW." + v +
           " BEGIN " + insert_row + "NEW.rid, " + c.whole("NEW." + l) + ", " + today + ", " +
           c.scaled("OLD." + v) + ", " + c.scaled("NEW." + v) + "); END"},
      {"trigger", "records_history_removed",
       "records_history_removed AFTER DELETE ON records BEGIN " + insert_row + "OLD.rid, " +
           c.whole("OLD." + l) + ", " + today + ", " + c.scaled("OLD." + v) + ", NULL); END"},
      {"trigger", "records_days_added",
       "records_days_added AFTER INSERT ON records BEGIN " +
           move_days("1", c.scaled("NEW." + k), c.scaled("NEW." + v))},
      {"trigger", "records_days_changed",
       "records_days_changed AFTER UPDATE ON records WHEN OLD." + v + " IS NOT NEW." + v +
           " OR OLD." + k + " IS NOT NEW." + k + " BEGIN " +
           move_days("0", c.scaled("NEW." + k) + " - " + c.scaled("OLD." + k),
                     c.scaled("NEW." + v) + " - " + c.scaled("OLD." + v))},
      {"trigger", "records_days_removed",
       "records_days_removed AFTER DELETE ON records BEGIN " +
           move_days("-1", "-" + c.scaled("OLD." + k), "-" + c.scaled("OLD." + v))},
  };
}

// The first history rows of the records of `schema` that `where` (on records AS r) selects and
// that have no row after history row `after` yet (each dated today, without an old value), and
// the day's figures moved by them: the statements.
std::vector<std::string> days_sql(const std::string& schema, const HistoryColumns& c,
                                  const std::string& where, char sign) {
  const std::string s = schema + ".";
  const std::string today = kToday;
  const std::string by = std::string(" ") + sign + " ";
  return {
      // The day's row, made from the last earlier one when there is none.
      "INSERT INTO " + s + "days(day, records, cost, value) SELECT " + today +
          ", ifnull(d.records, 0), ifnull(d.cost, 0), ifnull(d.value, 0) FROM (SELECT 1) LEFT "
          "JOIN (SELECT records, cost, value FROM " +
          s + "days WHERE day < " + today +
          " ORDER BY day DESC LIMIT 1) AS d ON 1 WHERE NOT EXISTS (SELECT 1 FROM " + s +
          "days WHERE day = " + today + ") AND EXISTS (SELECT 1 FROM " + s + "records AS r WHERE " +
          where + ")",
      "UPDATE " + s + "days SET (records, cost, value) = (SELECT days.records" + by +
          "count(*), days.cost" + by + "ifnull(sum(" + c.scaled("r." + c.cost) +
          "), 0), days.value" + by + "ifnull(sum(" + c.scaled("r." + c.value) + "), 0) FROM " + s +
          "records AS r WHERE " + where + ") WHERE day >= " + today +
          " AND EXISTS (SELECT 1 FROM " + s + "records AS r WHERE " + where + ")",
  };
}

std::vector<std::string> first_history_sql(const std::string& schema, const HistoryColumns& c,
                                           const std::string& where, int64_t after) {
  const std::string s = schema + ".";
  std::vector<std::string> out{
      "INSERT INTO " + s + "history(rid, label, day, old, new) SELECT r.rid, " +
      c.whole("r." + c.label) + ", " + kToday + ", NULL, " + c.scaled("r." + c.value) + " FROM " +
      s + "records AS r WHERE " + where + " AND NOT EXISTS (SELECT 1 FROM " + s +
      "history AS h WHERE h.rid = r.rid AND h.rowid > " + std::to_string(after) +
      ") ORDER BY r.rid"};
  for (std::string& d : days_sql(schema, c, where, '+')) out.push_back(std::move(d));
  return out;
}

int first_history_rows(sqlite3* on, const std::string& schema, const HistoryColumns& c,
                       const std::string& where, int64_t after) {
  for (const std::string& sql : first_history_sql(schema, c, where, after))
    if (const int rc = exec_on(on, sql); rc != SQLITE_OK) return rc;
  return SQLITE_OK;
}

int last_history_row(sqlite3* on, const std::string& schema, int64_t* rowid) {
  return query_int_on(on, "SELECT ifnull(max(rowid), 0) FROM " + schema + ".history", rowid);
}

}  // namespace platform::store

namespace platform {

using namespace store;

Error IndexedFile::Impl::read_history(RecordPointer pointer, std::vector<HistoryRow>& out) {
  out.clear();
  if (!open) return kFileNotOpen;
  if (!history_held) return kOk;
  int rc = begin_read();
  if (rc != SQLITE_OK) return read_error(rc);
  sqlite3_stmt* s = nullptr;
  rc = prepared(
      history_stmt,
      [] {
        return std::string(
            "SELECT label, day, old, new FROM main.history WHERE rid = ?1 ORDER BY rowid");
      },
      &s);
  if (rc == SQLITE_OK) {
    sqlite3_bind_int64(s, 1, pointer);
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) out.push_back(history_row(s, 0));
    sqlite3_reset(s);
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
  }
  return finish_read(rc == SQLITE_OK ? kOk : read_error(rc));
}

HistoryRow IndexedFile::Impl::history_row(sqlite3_stmt* s, int first) {
  HistoryRow row;
  row.label = sqlite3_column_int64(s, first);
  const unsigned char* day = sqlite3_column_text(s, first + 1);
  row.day = day ? reinterpret_cast<const char*>(day) : "";
  if (sqlite3_column_type(s, first + 2) != SQLITE_NULL)
    row.old_value = sqlite3_column_int64(s, first + 2);
  if (sqlite3_column_type(s, first + 3) != SQLITE_NULL)
    row.new_value = sqlite3_column_int64(s, first + 3);
  return row;
}

Error IndexedFile::Impl::scan_history(
    const std::function<bool(RecordPointer, const HistoryRow&)>& each) {
  if (!open) return kFileNotOpen;
  if (!history_held) return kOk;
  if (auto e = hold_snapshot(); e != kOk) return e;
  const int rc = each_row(
      "SELECT rid, label, day, old, new FROM main.history ORDER BY rid, rowid",
      [&](sqlite3_stmt* s) { return each(sqlite3_column_int64(s, 0), history_row(s, 1)); });
  return finish_read(rc == SQLITE_OK ? kOk : read_error(rc));
}

Error IndexedFile::Impl::read_days(std::vector<DayRow>& out) {
  out.clear();
  if (!open) return kFileNotOpen;
  if (!history_held) return kOk;
  int rc = begin_read();
  if (rc != SQLITE_OK) return read_error(rc);
  rc = each_row("SELECT day, records, cost, value FROM main.days ORDER BY day",
                [&](sqlite3_stmt* s) {
                  DayRow d;
                  const unsigned char* day = sqlite3_column_text(s, 0);
                  d.day = day ? reinterpret_cast<const char*>(day) : "";
                  d.records = sqlite3_column_int64(s, 1);
                  d.cost = sqlite3_column_int64(s, 2);
                  d.value = sqlite3_column_int64(s, 3);
                  out.push_back(std::move(d));
                  return true;
                });
  return finish_read(rc == SQLITE_OK ? kOk : read_error(rc));
}

Error IndexedFile::Impl::set_values(const std::vector<NewValue>& values, int64_t* changed,
                                    int64_t* difference) {
  *changed = 0;
  *difference = 0;
  if (!open) return kFileNotOpen;
  if (!history_held) return kInvalidDataFile;
  end_read();
  // A revalue may change every record and give each a history row: a smaller page cache than
  // the data file's usual one keeps the memory small (pages beyond it are written to the file
  // before the commit, which the journal still rolls back), and is the usual one again after.
  struct SmallCache {
    Impl& file;
    explicit SmallCache(Impl& f) : file(f) {
      file.exec("PRAGMA main.cache_size=-" + std::to_string(kValuesCacheKiB));
    }
    ~SmallCache() { file.exec("PRAGMA main.cache_size=-" + std::to_string(kDataCacheKiB)); }
  } small_cache(*this);
  WriteTransaction tx(*this);
  int rc = tx.begin();
  if (rc != SQLITE_OK) return write_error(rc);
  if (const auto e = look_for_outside_change(); e != kOk) return e;
  const FieldSpec& field = spec.fields[spec.history.value];
  const int64_t cap = field_capacity(field);
  const double scale = field_scale[spec.history.value];
  Stmt read_stmt, write_stmt;
  rc = prepare("SELECT " + history_columns.scaled(history_columns.value) +
                   " FROM main.records WHERE rid = ?1",
               &read_stmt);
  if (rc == SQLITE_OK)
    rc = prepare("UPDATE main.records SET " + history_columns.value + " = ?1 WHERE rid = ?2",
                 &write_stmt);
  if (rc != SQLITE_OK) return write_error(rc);
  for (const NewValue& v : values) {
    if (v.value > cap || v.value < -cap) return kWriteError;
    sqlite3_stmt* r = read_stmt.get();
    sqlite3_bind_int64(r, 1, v.pointer);
    rc = sqlite3_step(r);
    const bool found = rc == SQLITE_ROW;
    const int64_t old = found ? sqlite3_column_int64(r, 0) : 0;
    sqlite3_reset(r);
    if (!found) return rc == SQLITE_DONE ? kRecordNotFound : write_error(rc);
    if (old == v.value) continue;
    sqlite3_stmt* w = write_stmt.get();
    if (field.places == 0)
      sqlite3_bind_int64(w, 1, v.value);
    else
      sqlite3_bind_double(w, 1, static_cast<double>(v.value) / scale);
    sqlite3_bind_int64(w, 2, v.pointer);
    if ((rc = run(w)) != SQLITE_OK) return write_error(rc);
    ++*changed;
    *difference += v.value - old;
  }
  if (*changed > 0 && (rc = agree_data()) != SQLITE_OK) return write_error(rc);
  if ((rc = tx.commit()) != SQLITE_OK) return write_error(rc);
  return kOk;
}

namespace {

// The last history row's new value of record r.
std::string last_new(const HistoryColumns&) {
  return "(SELECT h.new FROM main.history AS h WHERE h.rid = r.rid ORDER BY h.rowid DESC LIMIT 1)";
}

}  // namespace

void IndexedFile::Impl::check_history(std::vector<CheckFinding>& findings) {
  if (!history_held) return;
  const HistoryColumns& c = history_columns;
  int64_t astray = 0;
  if (query_int("SELECT count(*) FROM main.records AS r WHERE " + last_new(c) + " IS NOT " +
                    c.scaled("r." + c.value),
                &astray) == SQLITE_OK &&
      astray > 0)
    findings.push_back({data_name + ": " + std::to_string(astray) +
                            (astray == 1 ? " record's value is" : " records' values are") +
                            " not the last of " + (astray == 1 ? "its" : "their") +
                            " value history",
                        true});
  int64_t differ = 0;
  if (query_int("SELECT count(*) FROM (SELECT count(*) AS records, ifnull(sum(" + c.scaled(c.cost) +
                    "), 0) AS cost, ifnull(sum(" + c.scaled(c.value) +
                    "), 0) AS value FROM main.records) AS now LEFT JOIN (SELECT records, cost, "
                    "value FROM main.days ORDER BY day DESC LIMIT 1) AS d ON 1 WHERE "
                    "d.records IS NOT now.records OR d.cost IS NOT now.cost OR d.value IS NOT "
                    "now.value",
                &differ) == SQLITE_OK &&
      differ > 0) {
    int64_t held = 0;
    query_int("SELECT count(*) FROM main.days", &held);
    if (held > 0 || data_tally > 0)
      findings.push_back(
          {data_name + ": the collection's figures of its last day are not its records'", true});
  }
}

void IndexedFile::Impl::repair_history(std::vector<CheckFinding>& findings, size_t first,
                                       size_t last) {
  const HistoryColumns& c = history_columns;
  const std::string today = "date('now', 'localtime')";
  WriteTransaction tx(*this);
  int rc = tx.begin();
  if (rc == SQLITE_OK)
    rc = exec("INSERT INTO main.history(rid, label, day, old, new) SELECT r.rid, " +
              c.whole("r." + c.label) + ", " + today + ", " + last_new(c) + ", " +
              c.scaled("r." + c.value) + " FROM main.records AS r WHERE " + last_new(c) +
              " IS NOT " + c.scaled("r." + c.value) + " ORDER BY r.rid");
  if (rc == SQLITE_OK)
    rc = exec("INSERT OR REPLACE INTO main.days(day, records, cost, value) SELECT " + today +
              ", count(*), ifnull(sum(" + c.scaled(c.cost) + "), 0), ifnull(sum(" +
              c.scaled(c.value) + "), 0) FROM main.records");
  if (rc == SQLITE_OK) rc = tx.commit();
  std::vector<CheckFinding> again;
  if (rc == SQLITE_OK) check_history(again);
  for (size_t i = first; i < last; ++i) {
    if (rc != SQLITE_OK)
      findings[i].unrepaired =
          std::string("the history cannot be written: ") + store_error_text(write_error(rc));
    else if (!again.empty())
      findings[i].unrepaired = "a check after the repair finds: " + again.front().text;
    findings[i].repaired = findings[i].unrepaired.empty();
  }
}

void IndexedFile::read_history(RecordPointer pointer, std::vector<HistoryRow>& out) {
  try {
    set_error(impl_->read_history(pointer, out));
  } catch (...) {
    impl_->end_read();
    set_error(kReadError);
  }
}

void IndexedFile::scan_history(const std::function<bool(RecordPointer, const HistoryRow&)>& each) {
  try {
    set_error(impl_->scan_history(each));
  } catch (...) {
    impl_->end_read();
    set_error(kReadError);
  }
}

void IndexedFile::read_days(std::vector<DayRow>& out) {
  try {
    set_error(impl_->read_days(out));
  } catch (...) {
    impl_->end_read();
    set_error(kReadError);
  }
}

void IndexedFile::set_values(const std::vector<NewValue>& values, int64_t* changed,
                             int64_t* difference) {
  try {
    set_error(impl_->set_values(values, changed, difference));
  } catch (...) {
    impl_->rollback();
    set_error(kWriteError);
  }
}

}  // namespace platform
