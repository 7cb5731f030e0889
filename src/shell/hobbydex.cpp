#include "data/open_files.h"
#include "platform/ui/screen.h"
#include "shell/shell.h"

void HOBBYDEX() {
  auto& s = platform::screen();
  s.set_colours(0x07);  // white on black
  s.clear();
  // Nothing is opened or made before the program can be seen: a terminal too small for it
  // may be left from its message with the directory as it was.
  platform::show_whole();
  G_OPENFILES();
  DAILYBACKUP();
  s.cancel_colours();  // every window draws in its own colours from here on
  START();
}
