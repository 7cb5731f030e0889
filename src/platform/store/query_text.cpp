// The SQL of a tree of conditions and what running it needs (see query_text.h). The SQL text is
// made from the tree's shape alone (the file's own column names, operators, brackets and a "?"
// for every value); every text, number and normaliser of the tree is bound as a parameter. A
// text is tested with instr() or "=", never with LIKE or GLOB, so that no character of a value
// means anything but itself. The normaliser is bound as a pointer (SQLite's pointer binding:
// SQL text cannot forge one).
#include "platform/store/query_text.h"

#include <cstdio>

#include "platform/store/codec.h"
#include "platform/ui/cp437.h"

namespace platform::store {

namespace {

constexpr const char* kNormalised = "hobbydex_normalised";
constexpr const char* kNormaliserType = "hobbydex_normaliser";

// The code page 437 byte of the character at s[i] of a UTF-8 text, i moved past it. A
// character code page 437 does not hold (which the store never writes) counts as '?'.
uint8_t next_cp437(const unsigned char* s, int n, int& i) {
  const unsigned char b = s[i];
  if (b < 0x80) {
    ++i;
    return b;
  }
  int extra = (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : 0;
  char32_t cp = extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
  ++i;
  if (extra == 0) return '?';
  for (; extra > 0; --extra, ++i) {
    if (i >= n || (s[i] & 0xC0) != 0x80) return '?';
    cp = (cp << 6) | (s[i] & 0x3F);
  }
  return unicode_to_cp437(cp).value_or('?');
}

// Two UTF-8 texts in the order of their code page 437 bytes, each as if padded with blanks:
// the order of the blank-padded fields in a key.
int compare_cp437(void*, int na, const void* a, int nb, const void* b) {
  const auto* pa = static_cast<const unsigned char*>(a);
  const auto* pb = static_cast<const unsigned char*>(b);
  // The bytes the two have in common are the same characters: the comparison begins at the
  // first byte that differs (at the start of its character), and where both are ASCII there
  // it is decided by those two bytes alone.
  const int common = na < nb ? na : nb;
  int i = 0;
  while (i < common && pa[i] == pb[i]) ++i;
  if (i < common && pa[i] < 0x80 && pb[i] < 0x80) return pa[i] < pb[i] ? -1 : 1;
  while (i > 0 && (pa[i - 1] & 0xC0) == 0x80) --i;  // back to the start of a character
  if (i > 0 && pa[i - 1] >= 0xC0) --i;
  int j = i;
  while (i < na || j < nb) {
    const uint8_t ca = i < na ? next_cp437(pa, na, i) : ' ';
    const uint8_t cb = j < nb ? next_cp437(pb, nb, j) : ' ';
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return 0;
}

void normalised(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const auto* fn =
      static_cast<const Predicate::Normaliser*>(sqlite3_value_pointer(argv[1], kNormaliserType));
  if (fn == nullptr || *fn == nullptr) {
    sqlite3_result_error(ctx, "no normaliser", -1);
    return;
  }
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  const std::string cp437 =
      utf8_to_cp437(text ? std::string_view(text, sqlite3_value_bytes(argv[0])) : "");
  const std::string out = (*fn)(cp437);
  sqlite3_result_blob(ctx, out.data(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
}

int bind_all(sqlite3_stmt* s, const std::vector<Value>& values) {
  for (size_t i = 0; i < values.size(); ++i) {
    const int index = static_cast<int>(i) + 1;
    int rc = SQLITE_OK;
    if (const auto* text = std::get_if<std::string>(&values[i]))
      rc = sqlite3_bind_text(s, index, text->data(), static_cast<int>(text->size()),
                             SQLITE_TRANSIENT);
    else if (const auto* number = std::get_if<int64_t>(&values[i]))
      rc = sqlite3_bind_int64(s, index, *number);
    else if (const auto* blob = std::get_if<Blob>(&values[i]))
      // A non-null pointer also for no bytes: a null one would bind NULL.
      rc = sqlite3_bind_blob(s, index, blob->bytes.empty() ? "" : blob->bytes.data(),
                             static_cast<int>(blob->bytes.size()), SQLITE_TRANSIENT);
    else
      rc = sqlite3_bind_pointer(
          s, index,
          const_cast<Predicate::Normaliser*>(std::get<const Predicate::Normaliser*>(values[i])),
          kNormaliserType, nullptr);
    if (rc != SQLITE_OK) return rc;
  }
  return SQLITE_OK;
}

}  // namespace

// Gives the connection the collation and the function, unless it has them: a probe that names
// both prepares only where they are there. (They are never given twice: defining one again
// would make SQLite prepare every statement of the connection afresh.)
int add_functions(sqlite3* db) {
  sqlite3_stmt* probe = nullptr;
  const std::string sql = std::string("SELECT ") + kNormalised + "('', NULL) COLLATE " + kCollation;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &probe, nullptr) == SQLITE_OK) {
    sqlite3_finalize(probe);
    return SQLITE_OK;
  }
  sqlite3_finalize(probe);
  int rc =
      sqlite3_create_collation_v2(db, kCollation, SQLITE_UTF8, nullptr, compare_cp437, nullptr);
  if (rc == SQLITE_OK)
    rc = sqlite3_create_function_v2(db, kNormalised, 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                    normalised, nullptr, nullptr, nullptr);
  return rc;
}

// A number column as the scaled integer the record holds (as a record is loaded: the nearest).
std::string QueryText::scaled(const std::string& column, int places) {
  const std::string value = "coalesce(" + column + ", 0)";
  if (places == 0) return value;
  return "CAST(round(" + value + " * " + std::to_string(power_of_ten(places)) + ") AS INTEGER)";
}

bool QueryText::operand(const Operand& o, const char* table, std::string& sql, Type& type) {
  if (o.field == Operand::kNote) {
    if (!has_memo_ || o.minus != -1) return false;
    notes_ = true;
    sql += "coalesce(n.note, '')";
    type = Type::Text;
    return true;
  }
  if (!field_ok(o.field)) return false;
  const FieldSpec& f = spec_.fields[o.field];
  const std::string column = std::string(table) + "." + quoted(f.name);
  if (o.change) {
    if (o.field != spec_.history.value || o.minus != -1 || std::string(table) != "r") return false;
    type = Type::Number;
    if (!history_) {
      sql += "0";
      return true;
    }
    const std::string now = scaled(column, f.places);
    const std::string rows = "(SELECT h.new FROM main.history AS h WHERE h.rid = r.rid";
    sql += "(" + now + " - coalesce(";
    if (o.since != 0) {
      char day[32];
      std::snprintf(day, sizeof day, "%04d-%02d-%02d", o.since / 10000, o.since / 100 % 100,
                    o.since % 100);
      sql += rows + " AND h.day <= ? ORDER BY h.rowid DESC LIMIT 1), ";
      values_.emplace_back(std::string(day));
    }
    sql += rows + " ORDER BY h.rowid LIMIT 1), " + now + "))";
    return true;
  }
  if (f.kind == FieldKind::Text) {
    if (o.minus != -1) return false;
    sql += "coalesce(" + column + ", '')";
    type = Type::Text;
    return true;
  }
  type = Type::Number;
  if (o.minus == -1) {
    sql += scaled(column, f.places);
    return true;
  }
  if (!number_field(o.minus) || spec_.fields[o.minus].places != f.places) return false;
  std::string minus(table);
  minus += '.';
  minus += quoted(spec_.fields[o.minus].name);
  sql += '(';
  sql += scaled(column, f.places);
  sql += " - ";
  sql += scaled(minus, f.places);
  sql += ')';
  return true;
}

bool QueryText::compare(const Predicate& p, std::string& sql) {
  std::string value;
  Type type = Type::Text;
  if (!operand(p.operand, "r", value, type)) return false;
  switch (p.comparison) {
    case Comparison::Contains:
      if (type != Type::Text) return false;
      sql += "instr(" + value + ", ?) > 0";
      values_.emplace_back(cp437_to_utf8(p.text));
      return true;
    case Comparison::Equal:
      sql += value + " = ?";
      if (type == Type::Text)
        values_.emplace_back(cp437_to_utf8(p.text));
      else
        values_.emplace_back(p.number);
      return true;
    case Comparison::Less:
    case Comparison::LessOrEqual:
    case Comparison::Greater:
    case Comparison::GreaterOrEqual: {
      if (type != Type::Number) return false;
      static constexpr const char* kSign[] = {"", "", " < ?", " <= ?", " > ?", " >= ?"};
      sql += value + kSign[static_cast<int>(p.comparison)];
      values_.emplace_back(p.number);
      return true;
    }
  }
  return false;
}

// The records that share the values of the fields with another: those in a group of more than
// one, counted once for the whole file.
bool QueryText::repeated(const Predicate& p, std::string& sql) {
  if (p.fields.empty()) return false;
  if (!p.normalisers.empty() && p.normalisers.size() != p.fields.size()) return false;
  std::string by;
  for (size_t i = 0; i < p.fields.size(); ++i) {
    Type type = Type::Text;
    std::string value;
    if (!operand({p.fields[i]}, "d", value, type)) return false;
    if (!by.empty()) by += ", ";
    const Predicate::Normaliser* fn = p.normalisers.empty() ? nullptr : &p.normalisers[i];
    if (fn != nullptr && *fn != nullptr) {
      if (type != Type::Text) return false;
      by += std::string(kNormalised) + "(" + value + ", ?)";
      values_.emplace_back(fn);
    } else {
      by += value;
    }
  }
  sql += "r.rid IN (SELECT rid FROM (SELECT d.rid AS rid, count(*) OVER (PARTITION BY " + by +
         ") AS c FROM main.records AS d) WHERE c > 1)";
  return true;
}

bool QueryText::condition(const Predicate& p, std::string& sql) {
  switch (p.kind) {
    case Predicate::Kind::All:
      sql += "1";
      return true;
    case Predicate::Kind::And:
    case Predicate::Kind::Or: {
      const bool all = p.kind == Predicate::Kind::And;
      if (p.parts.empty()) {
        sql += all ? "1" : "0";
        return true;
      }
      sql += "(";
      for (size_t i = 0; i < p.parts.size(); ++i) {
        if (i > 0) sql += all ? " AND " : " OR ";
        if (!condition(p.parts[i], sql)) return false;
      }
      sql += ")";
      return true;
    }
    case Predicate::Kind::Not:
      if (p.parts.size() != 1) return false;
      sql += "NOT (";
      if (!condition(p.parts[0], sql)) return false;
      sql += ")";
      return true;
    case Predicate::Kind::Compare:
      return compare(p, sql);
    case Predicate::Kind::Repeated:
      return repeated(p, sql);
  }
  return false;
}

bool QueryText::sort_term(const SortTerm& t, std::string& sql) {
  Type type = Type::Text;
  if (!operand(t.by, "r", sql, type)) return false;
  if (type == Type::Text) sql += std::string(" COLLATE ") + kCollation;
  if (t.descending) sql += " DESC";
  return true;
}

bool QueryText::summed(int field, std::string& sql) {
  if (!number_field(field)) return false;
  const FieldSpec& f = spec_.fields[field];
  const std::string column = "r." + quoted(f.name);
  // Without coalesce(): a null is no value to sum() (and 0 read as a row's column).
  sql += f.places == 0 ? column
                       : "CAST(round(" + column + " * " + std::to_string(power_of_ten(f.places)) +
                             ") AS INTEGER)";
  return true;
}

bool QueryText::total(int field, std::string& sql) {
  if (!number_field(field)) return false;
  const FieldSpec& f = spec_.fields[field];
  const std::string column = "r." + quoted(f.name);
  sql += f.places == 0 ? "sum(" + column + ")"
                       : "CAST(sum(round(" + column + " * " +
                             std::to_string(power_of_ten(f.places)) + ")) AS INTEGER)";
  return true;
}

bool QueryText::grouped(int field, std::string& sql, bool& text) {
  if (!field_ok(field)) return false;
  const FieldSpec& f = spec_.fields[field];
  const std::string column = "r." + quoted(f.name);
  text = f.kind == FieldKind::Text;
  // Without coalesce(): a function less on every row of a grouping of the whole file.
  sql += text || f.places == 0 ? column : scaled(column, f.places);
  return true;
}

bool QueryText::group_sum(int field, std::string& sql) {
  if (!number_field(field)) return false;
  const FieldSpec& f = spec_.fields[field];
  const std::string column = "r." + quoted(f.name);
  // sum() passes over nulls; a group of nulls alone sums to null, read as 0.
  sql += f.places == 0 ? "sum(" + column + ")"
                       : "sum(CAST(round(" + column + " * " +
                             std::to_string(power_of_ten(f.places)) + ") AS INTEGER))";
  return true;
}

bool QueryText::group_sum(const Operand& o, std::string& sql) {
  if (o.minus == -1 && !o.change) return group_sum(o.field, sql);
  Type type = Type::Text;
  std::string value;
  if (!operand(o, "r", value, type) || type != Type::Number) return false;
  sql += "sum(" + value + ")";
  return true;
}

// The progress handler: a nonzero answer interrupts the statement. Nothing may be thrown
// through SQLite: a go_on that throws stops the query.
int ask_go_on(void* go_on) {
  try {
    return (*static_cast<const std::function<bool()>*>(go_on))() ? 0 : 1;
  } catch (...) {
    return 1;
  }
}

int bind_values(sqlite3_stmt* s, const std::vector<Value>& values) {
  return bind_all(s, values);
}

// A statement prepared and its values bound; SQLite's result.
int prepare(sqlite3* db, const std::string& sql, const std::vector<Value>& values, Stmt& out) {
  sqlite3_stmt* raw = nullptr;
  int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr);
  out.reset(raw);
  if (rc == SQLITE_OK) rc = bind_all(out.get(), values);
  return rc;
}

}  // namespace platform::store
