// Records read through the store, counted for the tests and the benchmark without a counter in
// the program: a binary that links hobbydex_read_count has the store's record reads
// (IndexedFile::read_next, read_previous, read_by_pointer) wrapped at link time (the linker's
// --wrap), and every call made by the program's code counts one read; a read by pointer 0 (a
// detach) reads nothing and counts none.
#pragma once

namespace testing_support {

// Records read since the start of the process.
long records_read();

}  // namespace testing_support
