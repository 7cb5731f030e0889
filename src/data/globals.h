// The three global variables that carry state between procedures.
//
//   REQUEST      what a called form or list is to do, and whether it did it:
//                0 done / selected, 1 add, 2 change, 3 delete, 4 select.
//   MESSAGELINE  the record forms' message line.
//   PAGENO       the page counter of the report being printed.
#pragma once

#include <cstdint>

#include "platform/ui/types.h"

inline int16_t REQUEST = 0;
inline platform::String<30> MESSAGELINE;
inline int16_t PAGENO = 0;

namespace request {
inline constexpr int16_t kDone = 0;
inline constexpr int16_t kAdd = 1;
inline constexpr int16_t kChange = 2;
inline constexpr int16_t kDelete = 3;
inline constexpr int16_t kSelect = 4;
}  // namespace request

// Puts every global, record buffer and note back to its start value and closes the files (the
// scenario tests start each case from here).
void reset_globals();
