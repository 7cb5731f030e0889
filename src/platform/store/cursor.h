// The store's private header of a file's cursor: where the reads are, their live statements
// (streams) and what a read keeps to undo itself.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/store/store.h"

namespace platform::store {

struct Stream {
  sqlite3_stmt* stmt = nullptr;  // live statement, or null
  bool pending = false;          // stepped ahead; `row` is what the next read gets
  bool row = false;
  // In record order the notes are read by a second statement in the same order, merged
  // with the records, which costs less than a look-up per record.
  sqlite3_stmt* notes = nullptr;
  bool notes_started = false;
  bool notes_row = false;
  int64_t notes_rid = 0;
  // In key order a long pass reads the records alone and looks up the note of only the
  // records that have one (see noted_rids).
  bool split = false;
  int64_t rows = 0;  // records read from this statement
  // Key order: the statement began at an end of the order, and the rows it stepped to.
  bool whole = false;
  int64_t seen = 0;
  // A pass of a few fields from the start of a key order, sorted from the data file; stepped.
  // The key file's entries are walked beside it: each must be the record's (few_fields.cpp).
  bool few = false;
  bool sorted = false;
  sqlite3_stmt* entries = nullptr;
};

// Where the reads are: the order, the point in it, the live statements of both directions, the
// current record, and what a read keeps to undo itself.
struct Cursor {
  // The rids that have a note, for split passes; Known only within one read transaction.
  enum class Noted : uint8_t { Unknown, Known, Failed };
  Noted noted = Noted::Unknown;
  std::vector<int64_t> noted_rids;

  int order = -1;  // key index, -1 record order
  std::string pos_key;
  int64_t pos_rid = 0;
  bool next_incl = true;
  bool prev_incl = false;
  Stream forward_stream, backward_stream;

  RecordPointer current = 0;
  std::string scratch_key;
  std::string check_key;  // the key of the record just read, for entry_is_record
  std::vector<uint8_t> kept_record, kept_note;  // the buffers before a read, for restore_buffers
};

}  // namespace platform::store
