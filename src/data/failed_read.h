// A read of the collection that failed, told to the user.
#pragma once

#include "platform/store/store.h"

// After a read or look-ahead of `file`: an error other than the end of the order (33) or a
// record not found (35), such as a damaged file, is told with the stop box ("Error: TEXT in
// NAME") and kept in the error state. True when one was told.
bool tell_failed_read(const platform::IndexedFile& file);
