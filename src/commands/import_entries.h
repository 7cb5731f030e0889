// The entries an import adds to a lookup table, each held once: the records back to back in
// blocks of a fixed size (so that memory grows by a block, never by a copy of all of them), found
// by their key through an open hash table of their numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace commands {

class NewEntries {
 public:
  // Records of `record_size` bytes whose key is `key_width` bytes at `key_offset`.
  NewEntries(size_t record_size, size_t key_offset, size_t key_width);

  size_t size() const { return count_; }
  // Record i, in the order added.
  std::string_view record(size_t i) const;
  // Whether an entry has this key (its bytes, blank padded).
  bool holds_key(std::string_view key) const;
  // Whether an entry has exactly these bytes.
  bool holds_record(std::string_view record) const;
  void add(std::string_view record);

 private:
  std::string_view key_of(size_t i) const { return record(i).substr(key_offset_, key_width_); }
  size_t first_slot(std::string_view key) const;
  void grow();

  size_t record_size_, key_offset_, key_width_;
  size_t per_block_;
  std::vector<std::unique_ptr<char[]>> blocks_;
  size_t count_ = 0;
  std::vector<uint32_t> slots_;  // 0: empty, else the number of a record plus 1
};

}  // namespace commands
