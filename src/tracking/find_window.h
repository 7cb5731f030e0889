// FIND CARDS as this layer's other window opens it: a summary's Enter on a group opens FIND over
// the summary, whose F4 then beeps (a summary is already under it: no endless nesting).
#pragma once

#include <string_view>

enum class SummaryKey { kOpens, kBeeps };

void run_find(std::string_view query, SummaryKey f4);

// The characters FIND's query holds.
inline constexpr int kFindQueryWidth = 60;
