// The store's private header of a file's writer: what a write (add, change, delete) works with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::store {

// What a write (add, change, delete) works with.
struct Writer {
  std::vector<std::string> new_keys, old_keys;
  // Within a write: another program changed the data file since the keys agreed with it.
  bool outside = false;
  std::vector<uint8_t> old_record, old_note;
};

}  // namespace platform::store
