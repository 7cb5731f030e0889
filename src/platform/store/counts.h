// The store's private header of a file's counts: what the open and the last key rebuild found of
// the records.
#pragma once

#include <cstdint>

namespace platform::store {

// What the open and the last key rebuild found of the records.
struct FileCounts {
  int64_t data_tally = 0;
  // What the last sort_key_entries met: how many records, the data file's change stamp (0 when
  // it has none), whether a record's rid means "no record".
  int64_t sorted_records = 0;
  int64_t sorted_stamp = 0;
  bool sorted_low_rids = false;
  bool low_rids = false;  // the data file holds a record whose rid is 0 or below
  // At open: the data file's stamp is the one its key files last agreed with.
  bool data_agreed = false;
};

}  // namespace platform::store
