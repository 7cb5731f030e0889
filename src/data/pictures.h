// The number pictures of this program's screens and printed reports (the picture machinery,
// format_number and the cells a picture is made of, is platform/ui/picture.h).
#pragma once

#include <string_view>

namespace pictures {
inline constexpr std::string_view kYear = "###0";            // years, 4 columns, no separator
inline constexpr std::string_view kMoney = "##,##0.00";      // prices and values, 9 columns
inline constexpr std::string_view kRecordNumber = "##,##0";  // the card's record number, 6
inline constexpr std::string_view kPageNumber = "##0";       // page counter, 3
inline constexpr std::string_view kCount = "###,##0";        // number of cards, 7
}  // namespace pictures
