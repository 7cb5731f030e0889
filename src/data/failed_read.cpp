/*
 * Tells the user of a failed read and keeps quiet about the ordinary ways a read ends.
 */
#include "data/failed_read.h"

#include "platform/ui/stop_box.h"

bool tell_failed_read(const platform::IndexedFile& file) {
  using platform::StoreError;
  const StoreError failed = platform::store_error();
  if (failed.number == StoreError::kOk || failed.number == StoreError::kNotAvailable ||
      failed.number == StoreError::kRecordNotFound)
    return false;
  platform::stop_box("Error: " + failed.text + " in " + file.spec().name);
  // Restores the copy taken before the box.
  platform::set_store_error(failed.number, failed.text);
  return true;
}
