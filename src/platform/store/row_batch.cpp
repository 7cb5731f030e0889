/*
 * Gathers rows in two parallel vectors and writes them with one multi-row INSERT each time rows_
 * are waiting; the caller must end with run(), as destruction inserts no remainder.
 */
#include "platform/store/row_batch.h"

namespace platform::store {

RowBatch::RowBatch(sqlite3* db, std::string into, int values, size_t width, Bind bind, size_t rows)
    : db_(db),
      into_(std::move(into)),
      values_(values),
      width_(width),
      bind_(std::move(bind)),
      rows_(rows) {}

int RowBatch::add(int64_t rid, const uint8_t* bytes) {
  rids_.push_back(rid);
  bytes_.insert(bytes_.end(), bytes, bytes + width_);
  return rids_.size() == rows_ ? run() : SQLITE_OK;
}

int RowBatch::run() {
  const size_t rows = rids_.size();
  if (rows == 0) return SQLITE_OK;
  Stmt once;
  sqlite3_stmt* s = full_.get();
  // A full batch reuses the statement kept in full_; a shorter one needs its own SQL, held in once
  // for this call.
  if (!s || rows != rows_) {
    std::string sql = "INSERT INTO " + into_ + " VALUES ";
    int n = 0;
    for (size_t j = 0; j < rows; ++j) {
      sql += j ? ", (" : "(";
      for (int v = 0; v <= values_; ++v) sql += (v ? ", ?" : "?") + std::to_string(++n);
      sql += ")";
    }
    sqlite3_stmt* raw = nullptr;
    if (const int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &raw, nullptr); rc != SQLITE_OK)
      return rc;
    (rows == rows_ ? full_ : once).reset(raw);
    s = raw;
  }
  for (size_t j = 0; j < rows; ++j) {
    // Parameters count from 1, rid last: with values_ 2, row j = 1 starts at 4 and its rid is 6.
    const int first = static_cast<int>(j) * (values_ + 1) + 1;
    if (const int rc = bind_(s, first, bytes_.data() + j * width_); rc != SQLITE_OK) return rc;
    sqlite3_bind_int64(s, first + values_, rids_[j]);
  }
  const int rc = sqlite3_step(s);
  // SQLite refuses new bindings on a stepped statement until it is reset.
  sqlite3_reset(s);
  rids_.clear();
  bytes_.clear();  // keeps its memory, which the texts bound from it point into
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

}  // namespace platform::store
