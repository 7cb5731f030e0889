// What the screen shows, read as the user reads it, and compared with what the files hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "files.h"
#include "layouts.h"
#include "platform/ui/screen.h"

namespace fuzz {

// A row of the screen as UTF-8.
std::string grid_row(const platform::Grid& g, int row);

// What a row of the list shows for a record, in code page 437.
std::string shown_row(const ListScreen& list, const uint8_t* record);

// What the list shows against the file: its rows are records that follow one another in key
// order (of one value of the key's first field, for a filtered list); a blank row is followed
// only by blank rows, and only where no record follows; the bar is on one of the rows shown, and
// (when no window is over the list) on exactly one when there are any. Empty when they agree.
// (On a page that is not full the bar may go through the blank rows, but it never rests there:
// the field puts it back on the first row before the next key is read.)
std::string list_problem(const ListScreen& list, const platform::Grid& grid,
                         const std::vector<DiskRecord>& disk, bool over,
                         std::string* bar_row = nullptr,
                         const std::set<std::string>* groups = nullptr);

// What a form field shows for a record, in code page 437.
std::string shown_field(const FormField& f, const uint8_t* record);

// The request a form's message line names; empty when it shows something else (an error, or
// nothing readable).
std::string_view request_shown(const platform::Grid& grid, int row);

// The lines of one text that the other has not, and the other way round.
std::string lines_changed(const std::string& before, const std::string& after);

// The number after a label in a printout, up to the end of its line ("" when the label is not
// there).
std::string printed_after(const std::string& printed, size_t from, std::string_view label);

}  // namespace fuzz
