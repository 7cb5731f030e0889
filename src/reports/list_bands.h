// Bands that the collection list and the lists for one criterion share.
#pragma once

#include <string_view>

#include "reports/report.h"

namespace reports {

inline constexpr std::string_view kListTitle = "HOBBYDEX LIST BY PLAYER'S NAME";
inline constexpr std::string_view kRule71 =
    "-----------------------------------------------------------------------";

// One card of the collection list and the team list (2 lines): last name, year of issue,
// company, card number, category code and value; then a blank line.
Band player_line_band();

// The page footer of every list: CR, six LF, CR.
Band list_footer_band();

// A single CR, no lines: the end band of the lists and the group end band of the catalogue.
Band single_cr_band();

}  // namespace reports
