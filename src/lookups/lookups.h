// The lookup tables: maintenance browsers for the four lookup files.
#pragma once

void ENTERCATS();
void ENTERCOMPANY();
void ENTERTEAMS();
void ENTERGRADES();
