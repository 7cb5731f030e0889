// The help windows of SET CHECKLISTS and of a checklist's grid.
#pragma once

void CHECKLISTSHELP();
void GRIDHELP();
