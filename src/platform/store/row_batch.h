// Rows waiting for one multi-row INSERT: many records or key entries written at once.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/store/impl.h"

namespace platform::store {

// Rows waiting for one multi-row INSERT: each a rid and the bytes its other values are bound
// from, bound only when the statement runs (texts without a copy: the bytes stay until then).
class RowBatch {
 public:
  using Bind = std::function<int(sqlite3_stmt*, int first, const uint8_t* bytes)>;
  // `into`: "table(columns..., rid)"; `values`: the parameters of a row besides its rid, bound
  // by `bind` from the `width` bytes of the row; `rows`: the rows one statement inserts.
  RowBatch(sqlite3* db, std::string into, int values, size_t width, Bind bind, size_t rows = 64);
  // SQLite's result: the rows run when the batch is full.
  int add(int64_t rid, const uint8_t* bytes);
  // Inserts the rows waiting; SQLite's result.
  int run();

 private:
  sqlite3* db_;
  std::string into_;
  int values_;
  size_t width_;
  Bind bind_;
  size_t rows_;
  std::vector<int64_t> rids_;
  std::vector<uint8_t> bytes_;
  Stmt full_;
};

}  // namespace platform::store
