/*
 * Turns scaled integers and dates into fixed-layout text. format_number rescales the magnitude to
 * the picture's decimals, splits it into whole and fraction, and fills the cells from right to
 * left. Commas and the sign come last, because they depend on where the first digit landed.
 */
#include "platform/ui/picture.h"

#include <cstdio>
#include <vector>

namespace platform {

int picture_places(std::string_view picture) {
  const auto dot = picture.find('.');
  return dot == std::string_view::npos ? 0 : static_cast<int>(picture.size() - dot - 1);
}

std::string format_number(int64_t scaled, int places, std::string_view picture) {
  const int shown_places = picture_places(picture);
  const bool negative = scaled < 0;
  // Adding 1 before negating keeps the lowest int64_t value from overflowing.
  uint64_t mag =
      negative ? static_cast<uint64_t>(-(scaled + 1)) + 1 : static_cast<uint64_t>(scaled);
  // Bring the value to the picture's number of decimals (extra decimals are cut).
  for (int p = places; p < shown_places; ++p) mag *= 10;
  for (int p = shown_places; p < places; ++p) mag /= 10;

  uint64_t scale = 1;
  for (int p = 0; p < shown_places; ++p) scale *= 10;
  uint64_t whole = mag / scale;
  uint64_t fraction = mag % scale;

  std::string out(picture);
  const size_t int_end =
      picture.find('.') == std::string_view::npos ? picture.size() : picture.find('.');

  // Decimals, right to left.
  for (size_t i = picture.size(); i > int_end + 1; --i) {
    out[i - 1] = static_cast<char>('0' + fraction % 10);
    fraction /= 10;
  }

  // Integer digit cells, right to left; remember the leftmost cell that shows a digit.
  size_t first_shown = int_end;
  for (size_t i = int_end; i > 0; --i) {
    const char cell = picture[i - 1];
    if (cell != '#' && cell != '0') continue;
    if (whole > 0 || cell == '0') {
      out[i - 1] = static_cast<char>('0' + whole % 10);
      whole /= 10;
      first_shown = i - 1;
    } else {
      out[i - 1] = ' ';
    }
  }
  // Digits left over found no cell: 12345 in "###0" places 2345 and leaves 1, giving "****".
  if (whole > 0) return std::string(picture.size(), '*');

  // A comma shows only with a digit to its left.
  for (size_t i = 0; i < int_end; ++i)
    if (picture[i] == ',') out[i] = first_shown < i ? ',' : ' ';

  // The magnitude is tested after the cut, so -99 with 2 places in "##0" shows "  0" without a
  // sign. Commas must already be settled, since a blanked comma cell may take the sign: -99900
  // with 2 places in "##,##0.00" gives "  -999.00".
  if (negative && mag != 0) {
    size_t first = 0;
    while (first < int_end && out[first] == ' ') ++first;
    if (first == 0) return std::string(picture.size(), '*');
    out[first - 1] = '-';
  }
  return out;
}

std::string format_short_date(const Date& d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%2d/%02d/%02d", d.month % 100, d.day % 100, d.year % 100);
  return buf;
}

std::string format_long_date(const Date& d) {
  static const char* const kMonths[] = {"January",   "February", "March",    "April",
                                        "May",       "June",     "July",     "August",
                                        "September", "October",  "November", "December"};
  // A month outside 1 to 12 gets an empty name, which keeps the index inside the table.
  const char* month = (d.month >= 1 && d.month <= 12) ? kMonths[d.month - 1] : "";
  std::string out =
      std::string(month) + " " + std::to_string(d.day) + ", " + std::to_string(d.year);
  // Pads or cuts to 21 characters; "May 1, 2027" has 11 and gains 10 blanks.
  out.resize(21, ' ');
  return out;
}

}  // namespace platform
