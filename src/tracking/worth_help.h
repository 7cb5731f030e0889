// The help window of the collection's worth by month (F1): what the rows are and the keys.
#pragma once

void WORTHHELP();
