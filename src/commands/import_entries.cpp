/*
 * Collects fixed-size records and finds them by key. Records are copied into blocks that stay
 * where they are, and slots_ is a hash table over them with linear probing: a slot holds a
 * record's index plus one, and 0 means free. add() keeps at least half the slots free, which is
 * what ends the probe loops in holds_key() and holds_record().
 */
#include "commands/import_entries.h"

#include <cstring>
#include <functional>

namespace commands {

namespace {

constexpr size_t kBlockBytes = 64 * 1024;

}  // namespace

// record_size must lie between 1 and kBlockBytes, since per_block_ is used as a divisor.
NewEntries::NewEntries(size_t record_size, size_t key_offset, size_t key_width)
    : record_size_(record_size),
      key_offset_(key_offset),
      key_width_(key_width),
      per_block_(kBlockBytes / record_size) {}

std::string_view NewEntries::record(size_t i) const {
  return {blocks_[i / per_block_].get() + (i % per_block_) * record_size_, record_size_};
}

size_t NewEntries::first_slot(std::string_view key) const {
  // The mask works as a remainder because the slot count is a power of two: 64, then doubled.
  return std::hash<std::string_view>{}(key) & (slots_.size() - 1);
}

bool NewEntries::holds_key(std::string_view key) const {
  if (slots_.empty()) return false;
  for (size_t s = first_slot(key); slots_[s] != 0; s = (s + 1) & (slots_.size() - 1))
    if (key_of(slots_[s] - 1) == key) return true;
  return false;
}

bool NewEntries::holds_record(std::string_view record) const {
  if (slots_.empty()) return false;
  const std::string_view key = record.substr(key_offset_, key_width_);
  // Several records may share a key, so the probe goes on past an equal key.
  for (size_t s = first_slot(key); slots_[s] != 0; s = (s + 1) & (slots_.size() - 1))
    if (this->record(slots_[s] - 1) == record) return true;
  return false;
}

void NewEntries::add(std::string_view record) {
  if (count_ % per_block_ == 0)
    blocks_.push_back(std::make_unique<char[]>(per_block_ * record_size_));
  std::memcpy(blocks_.back().get() + (count_ % per_block_) * record_size_, record.data(),
              record_size_);
  ++count_;
  // At most half the slots taken, so that the runs of taken slots stay short.
  if (count_ * 2 > slots_.size()) {
    // With 64 slots, the 33rd record gets here (66 > 64) and the table goes to 128.
    grow();
    return;
  }
  size_t s = first_slot(key_of(count_ - 1));
  while (slots_[s] != 0) s = (s + 1) & (slots_.size() - 1);
  slots_[s] = static_cast<uint32_t>(count_);
}

// Twice the slots, every record placed again (the new one with them).
void NewEntries::grow() {
  slots_.assign(slots_.empty() ? 64 : slots_.size() * 2, 0);
  for (size_t i = 0; i < count_; ++i) {
    size_t s = first_slot(key_of(i));
    while (slots_[s] != 0) s = (s + 1) & (slots_.size() - 1);
    slots_[s] = static_cast<uint32_t>(i + 1);
  }
}

}  // namespace commands
