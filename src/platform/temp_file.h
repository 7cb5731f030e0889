// Temporary files for work too large to hold in memory (sorting key entries, the cards an
// import has checked).
#pragma once

namespace platform {

// A file open for reading and writing in $TMPDIR (or /tmp, also when $TMPDIR cannot take it)
// that has no name: nothing is left behind, whatever ends the program. -1 with errno set when
// none can be made.
int unnamed_temp_file();

}  // namespace platform
