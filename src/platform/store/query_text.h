// What a find and a grouping share: the SQL of a tree of conditions (QueryText) made from the
// tree's shape alone, with every text, number and normaliser of it a value bound to its "?";
// the two functions of this program the connection is given for it (the collation
// "hobbydex_cp437", which orders UTF-8 texts as their code page 437 bytes order, and
// "hobbydex_normalised(text, normaliser)"); and the preparing and stepping of the statements.
// Only the store's own files include it.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "platform/store/impl.h"
#include "platform/store/store.h"

namespace platform::store {

inline constexpr const char* kCollation = "hobbydex_cp437";

// Gives the connection the collation and the normaliser function, unless it has them; SQLite's
// result.
int add_functions(sqlite3* db);

// Bytes bound as a blob (a key file's entries hold their keys so).
struct Blob {
  std::string bytes;
};

// A value bound to the query: a text (UTF-8), a number, a normaliser, or bytes.
using Value = std::variant<std::string, int64_t, const Predicate::Normaliser*, Blob>;

// Makes the SQL of a tree, collecting its values in the order of their "?". The record table
// is "r", the notes (joined where a condition tests them) "n".
class QueryText {
 public:
  QueryText(const FileSpec& spec, bool has_memo, bool history = false)
      : spec_(spec), has_memo_(has_memo), history_(history) {}

  bool condition(const Predicate& p, std::string& sql);
  bool sort_term(const SortTerm& t, std::string& sql);
  // A number field's scaled value as sum() takes it (a null stays null: no value to sum).
  bool summed(int field, std::string& sql);
  // The sum of a number field's scaled values over the rows (null for none, read as 0): the
  // rounded values summed as the whole numbers they are (exact far beyond any file's total),
  // made an integer once.
  bool total(int field, std::string& sql);
  // One field of the record table as the value a grouping groups by, as the column holds it
  // (a null is read as the blank text or 0: groups of a null and of a blank are to be joined by
  // the caller), a number of places as its scaled integer; `text` tells which.
  bool grouped(int field, std::string& sql, bool& text);
  // The sum of a number field's scaled values over a group (0 for none).
  bool group_sum(int field, std::string& sql);
  // The sum of an operand's values over a group: a number field as group_sum sums it.
  bool group_sum(const Operand& o, std::string& sql);
  bool joins_notes() const { return notes_; }
  const std::vector<Value>& values() const { return values_; }

 private:
  enum class Type : uint8_t { Text, Number };
  bool field_ok(int f) const { return f >= 0 && f < static_cast<int>(spec_.fields.size()); }
  bool number_field(int f) const {
    return field_ok(f) && spec_.fields[f].kind == FieldKind::Decimal;
  }
  static std::string scaled(const std::string& column, int places);
  bool operand(const Operand& o, const char* table, std::string& sql, Type& type);
  bool compare(const Predicate& p, std::string& sql);
  bool repeated(const Predicate& p, std::string& sql);

  const FileSpec& spec_;
  bool has_memo_;
  bool history_;  // the data file holds the history of spec_.history.value
  bool notes_ = false;
  std::vector<Value> values_;
};

// The progress handler of a query whose caller's go_on is passed as its argument: a nonzero
// answer interrupts the statement. A go_on that throws stops the query (nothing may be thrown
// through SQLite).
int ask_go_on(void* go_on);

// A statement prepared and its values bound; SQLite's result.
int prepare(sqlite3* db, const std::string& sql, const std::vector<Value>& values, Stmt& out);
// The values bound to a statement's parameters, in their order; SQLite's result.
int bind_values(sqlite3_stmt* s, const std::vector<Value>& values);

// Steps a statement to its end, each row to `row`; SQLite's result (SQLITE_DONE at the end).
template <class Row>
int each_row(sqlite3_stmt* s, Row&& row) {
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) row(s);
  return rc;
}

}  // namespace platform::store
