// The four lookup maintenance browsers. Their tables come with the browse machine; until then
// choosing them returns to the main menu at once.
#include "lookups/lookups.h"

void ENTERCATS() {}
void ENTERCOMPANY() {}
void ENTERTEAMS() {}
void ENTERGRADES() {}
