// The store's private header of its errors: the store error numbers its steps return, and the
// functions that set the error state and turn SQLite's result codes and errno into them
// (errors.cpp).
#pragma once

#include <string>

#include "platform/store/sorter.h"
#include "platform/store/store.h"

namespace platform::store {

// The error numbers by name: kOk, kFileNotFound, ... (store.h).
using enum StoreError::Number;

// A store error number (the table of store.h): what the store's own steps return, and what the
// user is told. SQLite's result codes (SQLITE_OK, SQLITE_BUSY, ...) stay `int`, as SQLite gives
// them; one becomes an Error only through read_error, write_error or open_error below, so that
// the compiler refuses one returned or stored where an Error belongs.
using Error = StoreError::Number;

// The error state of the last operation: number and its text from the one table. It allocates
// nothing, so that it can tell that memory ran out.
void set_error(Error number) noexcept;
// What more there is to tell of error `number` (StoreError::detail; 91, 36 and 57 only), noted
// by the work that failed, on whichever thread: the next set_error of that number gives it to
// the error state.
void note_detail(Error number, std::string detail) noexcept;
// A temporary file of directory `dir` failed with errno `e`: 91, its detail noted.
Error temp_error(const std::string& dir, int e) noexcept;
// The errno `e` of a failed sorter (its temporary files) as the error the user is told.
inline Error sorter_error(const EntrySorter& sorter, int e) noexcept {
  return temp_error(sorter.directory(), e);
}
// A failed SQLite call while reading, while writing, while opening a file (`damaged` is the
// number for that file), and a failed system call: the number the user is told.
Error read_error(int rc);
Error write_error(int rc);
Error open_error(int rc, Error damaged);
Error errno_error(int e);

}  // namespace platform::store
