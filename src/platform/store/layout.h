// The store's private header of a file's layout: its description and what is made of it, constant
// from open to close (what a bulk add's fill threads may read).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/store/history.h"
#include "platform/store/sql.h"
#include "platform/store/store.h"

namespace platform::store {

// The file's description and what is made of it: constant from open to close.
struct FileLayout {
  explicit FileLayout(const FileSpec& s) : spec(s) {}

  const FileSpec& spec;
  std::string data_name;
  bool has_memo = false;
  bool valid_spec = false;
  std::vector<size_t> key_width;

  std::vector<SchemaObject> data_objects, key_objects, memo_objects;
  int32_t data_stamp = 0, memo_stamp = 0;
  // The data file at each schema version ([v - 1] for version v; the last is data_objects and
  // data_stamp): the objects it holds and its stamp.
  std::vector<std::vector<SchemaObject>> data_objects_at;
  std::vector<int32_t> data_stamp_at;
  // The version of the data file as the open found it: the last one, unless a read-only open
  // (or a check that only reads) took a file of an earlier version as it is.
  int data_version = 0;
  std::vector<int32_t> key_stamps;
  // A file with a history (history.cpp): its columns. `history_held`, set by the open and the
  // create: the data file holds the history (one of a version before it, taken as it is by an
  // open that only reads, does not).
  bool has_history = false;
  bool history_held = false;
  HistoryColumns history_columns;
  std::vector<double> field_scale;  // per field: 10^places
  // Per field, what load_row needs of it, in one place.
  struct Loader {
    enum Kind : uint8_t { Text, Whole, Scaled };
    uint16_t offset = 0;
    uint16_t width = 0;
    Kind kind = Text;
    int64_t cap = 0;   // numbers: the largest magnitude the field's bytes hold
    double scale = 1;  // Scaled: 10^places
  };
  std::vector<Loader> loaders;
  std::string field_columns;   // ", r.\"A\", r.\"B\""
  std::string record_columns;  // the same and ", n.note"
  std::string dir;             // the collection's directory, set by the open
};

}  // namespace platform::store
