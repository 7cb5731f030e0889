// REVALUE's help window (F1): what the list is for, its keys, and where F9 opens it.
#pragma once

void REVALUEHELP();
