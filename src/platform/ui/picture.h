// Number and date pictures: a number shown through a picture of cells, and the date forms.
//
// A number picture is a string of cells: '#' a digit shown as a blank where it would be a
// leading zero, '0' a digit always shown, ',' a thousands separator shown only when a digit
// stands to its left, '.' the decimal point. The result always has the picture's width; a value
// with more integer digits than the picture holds comes out as asterisks the width of the
// picture. A negative value puts '-' in the blank cell just left of its first digit, and is
// asterisks when there is no such cell.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ui/types.h"

namespace platform {

// `scaled` holds the value times 10^places.
std::string format_number(int64_t scaled, int places, std::string_view picture);

// The number of decimals a picture shows.
int picture_places(std::string_view picture);

// "mm/dd/yy", two digits each, a leading zero of the month shown as a blank: " 3/05/26".
std::string format_short_date(const Date& date);

// "December 20, 2026": month name, day without leading zero, four-digit year, left-aligned in
// 21 columns.
std::string format_long_date(const Date& date);

}  // namespace platform
