// The collection's files read beside the program: through read-only SQLite connections of
// their own (so that the program's positions and buffers stay as they are) while it runs, and
// through the store once it has ended, to see that every key agrees with its data.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/store/store.h"

namespace fuzz {

// The cards in CARDFILE.DAT; -1 when it cannot be read.
int64_t cards_on_disk(const std::filesystem::path& dir);

// The order of two records by a key's fields: texts byte by byte, numbers by value.
int compare_by_key(const platform::FileSpec& spec, int key, const uint8_t* a, const uint8_t* b);

struct DiskRecord {
  int64_t pointer;
  std::vector<uint8_t> bytes;
};

// The records of a data file, read through a read-only connection of their own (texts back to
// code page 437 and their padding, numbers packed), in record order; nullopt when the file
// cannot be read.
std::optional<std::vector<DiskRecord>> records_on_disk(const std::filesystem::path& dir,
                                                       const platform::FileSpec& spec);

// The note of a card, read beside the program (blank when it has none).
std::string note_on_disk(const std::filesystem::path& dir, int64_t pointer);

// Everything a file holds, as one text: its records in record order, and its notes.
std::string file_contents(const std::filesystem::path& dir, const platform::FileSpec& spec,
                          bool notes);

// Problems found in one file's keys (the file open, the program ended); empty when they agree
// with the data: the same records in key order as in record order, the key order sorted by the
// key's fields, and every record found again at its own key.
std::vector<std::string> key_problems(platform::IndexedFile& file);

// The cards CARDFILE holds, read through the store in record order.
int64_t card_count();

}  // namespace fuzz
