/*
 * Wraps SQLite connections and statements so that each handle has one owner, and turns a file's
 * field list into SQL text and bound values. Db::prepare hands out a Stmt, which callers bind,
 * step and reset. After a failed open or prepare the handle is null, and step, run and exec then
 * return false. column_list, parameter_list and bind_record walk spec.fields in the same order, so
 * the nth column, parameter and value belong together.
 */
#include "bare.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/ui/types.h"

namespace bench {

Stmt::Stmt(sqlite3* db, const std::string& sql) {
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s_, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "hobbydex_bench: cannot prepare %s: %s\n", sql.c_str(),
                 sqlite3_errmsg(db));
    sqlite3_finalize(s_);
    s_ = nullptr;
  }
}

Stmt::~Stmt() {
  // A null handle is a no-op here, so a moved-from or unprepared statement needs no test.
  sqlite3_finalize(s_);
}

Stmt& Stmt::operator=(Stmt&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(s_);
    s_ = other.s_;
    other.s_ = nullptr;
  }
  return *this;
}

bool Stmt::step() {
  // The end of the rows and an error both give false. Nothing is reset here, so reset before
  // binding again.
  return s_ && sqlite3_step(s_) == SQLITE_ROW;
}

bool Stmt::run() {
  if (!s_) return false;
  int rc;
  while ((rc = sqlite3_step(s_)) == SQLITE_ROW) {
  }
  // rc already holds the outcome of the last step; the reset readies the statement for new
  // bindings.
  sqlite3_reset(s_);
  return rc == SQLITE_DONE;
}

void Stmt::reset() {
  if (s_) sqlite3_reset(s_);
}

void Stmt::bind_text(int index, const std::string& text) {
  // SQLITE_TRANSIENT makes SQLite copy the text, so a temporary string may be passed.
  sqlite3_bind_text(s_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void Stmt::bind_int(int index, int64_t value) {
  sqlite3_bind_int64(s_, index, value);
}

Db::Db(const std::string& path, bool create) {
  // One thread at a time, as the store opens its connections.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
  if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "hobbydex_bench: cannot open %s: %s\n", path.c_str(),
                 db_ ? sqlite3_errmsg(db_) : "out of memory");
    // A failed open can still yield a handle, which carries the message and must be closed.
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }
}

Db::~Db() {
  close();
}

void Db::close() {
  // The v2 close waits for unfinalized statements, so a Stmt may outlive its Db.
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

bool Db::exec(const std::string& sql) {
  if (!db_) return false;
  char* message = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    std::fprintf(stderr, "hobbydex_bench: %s: %s\n", sql.c_str(), message ? message : "?");
    sqlite3_free(message);
    // Nothing sets ok_ back to true: one failure marks the connection for good.
    ok_ = false;
    return false;
  }
  return true;
}

Stmt Db::prepare(const std::string& sql) {
  Stmt s(db_, sql);
  if (!s) ok_ = false;
  return s;
}

std::string quoted(const char* name) {
  return std::string("\"") + name + "\"";
}

std::string column_list(const platform::FileSpec& spec, const char* prefix) {
  std::string out;
  for (size_t i = 0; i < spec.fields.size(); ++i)
    out += (i ? ", " : "") + std::string(prefix) + quoted(spec.fields[i].name);
  return out;
}

std::string parameter_list(const platform::FileSpec& spec) {
  std::string out;
  for (size_t i = 0; i < spec.fields.size(); ++i) out += (i ? ", ?" : "?") + std::to_string(i + 1);
  return out;
}

std::string key_columns(const platform::FileSpec& spec, int k) {
  std::string out;
  // A key holds indexes into spec.fields, not names.
  const auto& fields = spec.keys[static_cast<size_t>(k)].fields;
  for (size_t i = 0; i < fields.size(); ++i)
    out += (i ? ", " : "") + quoted(spec.fields[static_cast<size_t>(fields[i])].name);
  return out;
}

void bind_record(sqlite3_stmt* s, const platform::FileSpec& spec, const void* record) {
  const auto* bytes = static_cast<const uint8_t*>(record);
  int index = 1;
  for (const platform::FieldSpec& f : spec.fields) {
    const uint8_t* p = bytes + f.offset;
    if (f.kind == platform::FieldKind::Text) {
      // An all-blank text ends with n = 0 and is bound as an empty string, not NULL.
      size_t n = f.width;
      while (n > 0 && p[n - 1] == ' ') --n;
      sqlite3_bind_text(s, index, reinterpret_cast<const char*>(p), static_cast<int>(n),
                        SQLITE_TRANSIENT);
    } else {
      const int64_t v = platform::packed_decode(p, f.width);
      if (f.places == 0) {
        sqlite3_bind_int64(s, index, v);
      } else {
        // With places 2, a decoded 12345 is divided by 100 and bound as 123.45.
        double scale = 1;
        for (int i = 0; i < f.places; ++i) scale *= 10;
        sqlite3_bind_double(s, index, static_cast<double>(v) / scale);
      }
    }
    ++index;
  }
}

int64_t touch_row(sqlite3_stmt* s) {
  int64_t sum = 0;
  const int n = sqlite3_column_count(s);
  for (int c = 0; c < n; ++c) {
    switch (sqlite3_column_type(s, c)) {
      case SQLITE_INTEGER:
        sum += sqlite3_column_int64(s, c);
        break;
      case SQLITE_FLOAT:
        sum += static_cast<int64_t>(sqlite3_column_double(s, c));
        break;
      case SQLITE_TEXT:
      case SQLITE_BLOB: {
        // Copied out, as a reader copies the value into its own buffer.
        char scratch[256];
        // The text is fetched before its length, because the fetch may convert the value and
        // change its size.
        const unsigned char* t = sqlite3_column_text(s, c);
        const int bytes = sqlite3_column_bytes(s, c);
        const size_t n =
            bytes > 0 && t ? std::min<size_t>(static_cast<size_t>(bytes), sizeof scratch) : 0;
        if (n > 0) std::memcpy(scratch, t, n);
        // "ABC" adds 3 + 65 = 68; an empty value adds 0 and leaves the unfilled scratch unread.
        sum += static_cast<int64_t>(n) + (n > 0 ? scratch[0] : 0);
        break;
      }
      default:
        break;
    }
  }
  return sum;
}

}  // namespace bench
