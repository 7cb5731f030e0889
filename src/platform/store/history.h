// The store's private header of the value history (history.cpp): its columns, its schema
// objects and the statements that write its rows and the days' figures.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/store/sql.h"

namespace platform::store {

// The columns of a file's history (history.cpp): the value, cost and label fields' quoted
// names, and the value field's scale.
struct HistoryColumns {
  std::string value, cost, label;
  int64_t scale = 1;
  // A number column as the scaled integer the history keeps (null as 0).
  std::string scaled(const std::string& column) const;
  std::string whole(const std::string& column) const;
};
// The history's tables, index and triggers in a data file.
std::vector<SchemaObject> history_objects(const HistoryColumns& columns);
// The first history row of each record of the data file in `schema` (of connection `on`) that
// `where` (on records AS r) selects and that has no history row after row `after`, dated today,
// and the day's figures moved by every record `where` selects. SQLite's result.
int first_history_rows(sqlite3* on, const std::string& schema, const HistoryColumns& columns,
                       const std::string& where, int64_t after);
// The statements that move the day's row (made from the last earlier one when there is none)
// by the records `where` (on records AS r) selects, as if each were added (sign '+') or deleted
// ('-'), when it selects any.
std::vector<std::string> days_sql(const std::string& schema, const HistoryColumns& columns,
                                  const std::string& where, char sign);
// The statements of first_history_rows.
std::vector<std::string> first_history_sql(const std::string& schema, const HistoryColumns& columns,
                                           const std::string& where, int64_t after);
// The rowid of the last history row of the data file in `schema`, 0 when there is none.
int last_history_row(sqlite3* on, const std::string& schema, int64_t* rowid);

}  // namespace platform::store
