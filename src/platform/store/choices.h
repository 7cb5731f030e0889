// The store's private header of the choices its parts' calls name: the enums that say which
// way a read goes, what a write does to an entry, and the like.
#pragma once

#include <cstdint>

namespace platform::store {

// The way a read, a look-ahead or a walk goes through an order.
enum class Direction : uint8_t { Forward, Backward };
// Where a positioning at an end of an order puts the position.
enum class Edge : uint8_t { Start, End };
// Whether the reads of an order bring the notes (joined) or leave them to be looked up.
enum class Notes : uint8_t { Joined, Apart };
// Whether the point a walk begins at is itself among the entries it passes.
enum class Bound : uint8_t { Exclusive, Inclusive };
// Whether a file's schema is made with its triggers (a key rebuild makes them after the entries).
enum class Triggers : uint8_t { Made, Left };
// Whether an open brings a data file of an earlier version to the last one, or takes it as it is.
enum class Older : uint8_t { Upgraded, AsIs };
// Whether the new entries of a no-duplicates key are checked against those the file holds.
enum class HeldEntries : uint8_t { Unchecked, Checked };
// What a write does to an entry of a key file.
enum class EntryChange : uint8_t { Erase, Insert };
// Whether a note written replaces one the record has.
enum class OldNote : uint8_t { None, Erased };
// The rid new_rid gives while SQLite's next one is to be had: 0 (SQLite takes it), or that rid.
enum class NextRid : uint8_t { Zero, Given };

}  // namespace platform::store
