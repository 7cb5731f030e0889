// The summary's help window (F1): what the window shows, its keys, and where F4 opens it.
#pragma once

void SUMMARYHELP();
