// The collection as the subcommands reach it: its five files opened for reading beside a
// running program, or for writing with the lock.
#pragma once

#include <string>
#include <vector>

#include "platform/store/store.h"

namespace commands {

// The seven files, in the order the program opens them.
std::vector<platform::IndexedFile*> collection_files();

// What the user is told of the store error an operation of `file` just set: "NAME: TEXT", or,
// when the temporary files of a sort could not be written, the temporary directory and the
// system's reason ("temporary directory /tmp: No space left on device"): no file of the
// collection is at fault then.
std::string store_failure(const platform::IndexedFile& file);

// Opens every file for reading only (no lock; the program may be running). False with the
// reason in `error` ("no collection in DIR" when there is none); every file is closed then.
// The checklists' files are left closed when they are not there (an earlier version's
// collection): is_open() tells.
bool open_for_reading(const std::string& dir, std::string& error);
void close_collection();

// Removes directory `dir` with everything in it, as far as it can (a temporary one).
void remove_tree(const std::string& dir);

}  // namespace commands
