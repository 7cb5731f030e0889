// A checklist's numbers: the list a collector types (`1-792`, `1-660, 661T-792T, U1-U132`)
// read into the card numbers it names, each once, in number order.
//
// The list, as its users see it:
//   - parts are separated by commas; blanks around a part or a dash do not count, and an empty
//     part (`1-5,,9` or a comma at the end) is no number;
//   - a part is one card number (a text of up to 4 characters without a blank or a comma) or a
//     range `LOW-HIGH`: both ends have a number with the same letters before and after it, and
//     the range runs over the number from LOW to HIGH (`661T-792T` is 661T, 662T, ... 792T);
//   - numbers compare as card_number_key() makes them: upper case, and the number without its
//     leading zeros, so `07` is 7 and `U001-U010` is U1 to U10;
//   - parts may overlap: a number named twice is in the list once.
// Number order is the letters before the number, then the number, then the letters after it:
// 1, 1A, 2, ... 660, 661T, ... 792T, U1, ... U132. A text without a digit (`CL`) sorts after
// the numbered ones of its letters.
//
// A list that breaks these rules gives an Error that says what is wrong in which part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace checklist {

// The widest card number.
inline constexpr size_t kCardNumberWidth = 4;

struct NumberListError {
  std::string message;  // what is wrong, naming the part
  size_t at = 0;        // where in the list the part begins
};

struct NumberList {
  std::vector<std::string> numbers;      // card_number_key() of each, in number order, each once
  std::optional<NumberListError> error;  // set: not a list; `numbers` is empty
};

// Reads a list typed in code page 437 (a note's 150 characters, lines run together, will do).
NumberList parse_number_list(std::string_view cp437);

// Whether card number key `a` comes before `b` in number order.
bool number_order(std::string_view a, std::string_view b);

}  // namespace checklist

namespace checklist {

// A list as the three 50-character lines of its note: its parts (blanks around them dropped)
// joined by ", ", a line broken only after a comma, so that no part is cut. Empty when the
// parts do not fit in the three lines.
std::string number_list_note(std::string_view cp437);

}  // namespace checklist
