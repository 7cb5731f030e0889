// F4 in FIND: the summary of the found cards. No summary window yet: the key beeps.
#include "platform/ui/screen.h"
#include "tracking/tracking.h"

void summary_of_found(std::string_view /*query*/) {
  platform::beep();
}
