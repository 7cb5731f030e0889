// FIND's help window (F1): its keys, where F3 opens it, and the query language.
#pragma once

void FINDHELP();
