#include "data/open_files.h"
#include "platform/screen.h"
#include "shell/shell.h"

void HOBBYDEX() {
  auto& s = platform::screen();
  s.set_colours(0x07);  // white on black
  s.clear();
  G_OPENFILES();
  DAILYBACKUP();
  s.cancel_colours();  // every window draws in its own colours from here on
  START();
}
