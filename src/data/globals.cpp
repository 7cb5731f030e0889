/*
 * Resets shared state file by file, clearing the store error last so no file call's error
 * survives.
 */
#include "data/globals.h"

#include "data/files.h"

void reset_globals() {
  REQUEST = 0;
  MESSAGELINE = "";
  PAGENO = 0;
  for (platform::IndexedFile* f : {&CARDFILE, &GRADES, &CARDCOMP, &TEAMS, &CATEGORY}) {
    f->close();
    f->clear();
    f->read_by_pointer(0);
  }
  NOTES = "";
  platform::set_store_error(0, "");
}
