/*
 * Puts shared state back to its start, clearing the store error last so that the file calls leave
 * none behind.
 */
#include "data/globals.h"

#include "data/files.h"

void reset_globals() {
  REQUEST = 0;
  MESSAGELINE = "";
  PAGENO = 0;
  for (platform::IndexedFile* f : all_files()) {
    f->close();
    f->clear();
    f->read_by_pointer(0);
  }
  NOTES = "";
  NUMBERLIST = "";
  platform::set_store_error(0, "");
}
