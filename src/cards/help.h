// The help windows of the card screens (F1).
#pragma once

// The card entry and viewing forms' help.
void CARDHELP();
// The card browser by name's help.
void VIEWADDHELP();
// The help of the card browsers by year, number, team, category and company.
void TABLEHELP();
