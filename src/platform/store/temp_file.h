// Temporary files for work too large to hold in memory (sorting key entries, the cards an
// import has checked).
#pragma once

#include <string>

namespace platform {

// A file open for reading and writing in $TMPDIR (or /tmp, also when $TMPDIR cannot take it)
// that has no name: nothing is left behind, whatever ends the program. -1 with errno set when
// none can be made. `dir`, when given, is set to the directory the file is in (or, when none
// could be made, the last one tried), so that a failure can name it.
int unnamed_temp_file(std::string* dir = nullptr);

}  // namespace platform
