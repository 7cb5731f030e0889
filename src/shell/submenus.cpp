// The card files menu and the print menu. Their screens come with the card browsers and the
// printed lists; until then choosing them returns to the main menu at once.
#include "shell/shell.h"

void CARDWORKS() {}
void PRINTMENU() {}
