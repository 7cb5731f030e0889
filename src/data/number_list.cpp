/*
 * Turns a typed list into sorted, unique card number keys, and lays out a list as note lines. A
 * Reader cuts the text at commas and hands each piece to part(), which passes pieces with a dash
 * on to range(). Both append keys to the same result; the first refusal empties it, sets the error
 * and ends the run. Sorting and the removal of repeats wait until the last piece has been read.
 */
#include "data/number_list.h"

#include <algorithm>

#include "data/query.h"

namespace checklist {

namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
// Blanks and control characters separate nothing but do not count either.
bool is_blank(char c) {
  return static_cast<unsigned char>(c) <= ' ';
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

// A card number key cut into the letters before its number, the number and the rest.
struct Split {
  std::string_view before, digits, after;
};
// Only the first run of digits counts as the number: A1B2 gives A, 1 and B2, and a key without
// digits lands whole in `before`.
Split split(std::string_view key) {
  const size_t d =
      std::min(key.size(),
               static_cast<size_t>(std::find_if(key.begin(), key.end(), is_digit) - key.begin()));
  size_t e = d;
  while (e < key.size() && is_digit(key[e])) ++e;
  return {key.substr(0, d), key.substr(d, e - d), key.substr(e)};
}

struct Reader {
  std::string_view text;
  NumberList out;

  // Always returns false, so a failing check can return the call itself. Numbers from earlier
  // parts are dropped too, so an error and a non-empty list never occur together.
  bool refuse(size_t at, std::string message) {
    out.error = NumberListError{std::move(message), at};
    out.numbers.clear();
    return false;
  }

  // One end of a range, or a number alone: a text of up to 4 characters without a blank.
  bool check_blank(std::string_view number, std::string_view part, size_t at) {
    if (std::find_if(number.begin(), number.end(), is_blank) == number.end()) return true;
    return refuse(
        at, std::string(part) + ": a card number holds no blank (parts are separated by commas)");
  }
  bool check_width(std::string_view number, std::string_view part, size_t at) {
    // The typed text is measured, not its key: 00001 is refused although its key would be 1.
    if (number.size() <= kCardNumberWidth) return true;
    return refuse(at, std::string(part) + ": " + std::string(number) + " is longer than " +
                          std::to_string(kCardNumberWidth) + " characters");
  }

  bool range(std::string_view part, size_t dash, size_t at) {
    const std::string_view low = trimmed(part.substr(0, dash));
    const std::string_view high = trimmed(part.substr(dash + 1));
    const std::string shown(part);
    if (low.empty() || high.empty()) return refuse(at, shown + ": a range needs both ends");
    // Blanks are tested before a second dash, so 1-5 7-9 is told about its missing comma rather
    // than its dashes.
    if (!check_blank(low, part, at) || !check_blank(high, part, at)) return false;
    if (high.find('-') != std::string_view::npos)
      return refuse(at, shown + ": a range has one dash");
    if (!check_width(low, part, at) || !check_width(high, part, at)) return false;
    const std::string lo = query::card_number_key(low), hi = query::card_number_key(high);
    const Split a = split(lo), b = split(hi);
    if (a.digits.empty() || b.digits.empty())
      return refuse(at, shown + ": both ends of a range need a number");
    if (a.before != b.before || a.after != b.after)
      return refuse(at, shown +
                            ": both ends of a range need the same letters before and after "
                            "the number");
    // Each end has at most four characters, so std::stoi cannot overflow and a range yields at
    // most 10000 numbers (0-9999).
    const int from = std::stoi(std::string(a.digits)), to = std::stoi(std::string(b.digits));
    if (from > to) return refuse(at, shown + ": a range runs from the lower number to the higher");
    for (int n = from; n <= to; ++n)
      out.numbers.push_back(std::string(a.before) + std::to_string(n) + std::string(a.after));
    return true;
  }

  bool part(std::string_view raw, size_t at) {
    const std::string_view p = trimmed(raw);
    if (p.empty()) return true;
    // p is a view into raw, so the pointer difference is the count of leading blanks skipped.
    at += static_cast<size_t>(p.data() - raw.data());
    if (const size_t dash = p.find('-'); dash != std::string_view::npos) return range(p, dash, at);
    if (!check_blank(p, p, at) || !check_width(p, p, at)) return false;
    out.numbers.push_back(query::card_number_key(p));
    return true;
  }

  void run() {
    size_t start = 0;
    for (;;) {
      const size_t comma = text.find(',', start);
      const size_t end = comma == std::string_view::npos ? text.size() : comma;
      if (!part(text.substr(start, end - start), start)) return;
      if (comma == std::string_view::npos) break;
      start = comma + 1;
    }
    if (out.numbers.empty()) {
      refuse(0, "The list names no card number");
      return;
    }
    std::sort(out.numbers.begin(), out.numbers.end(),
              [](const std::string& a, const std::string& b) { return number_order(a, b); });
    // std::unique drops only neighbours; the sort has put equal keys side by side, since
    // number_order() ties only on identical keys.
    out.numbers.erase(std::unique(out.numbers.begin(), out.numbers.end()), out.numbers.end());
  }
};

}  // namespace

NumberList parse_number_list(std::string_view cp437) {
  Reader r{cp437, {}};
  r.run();
  return std::move(r.out);
}

bool number_order(std::string_view a, std::string_view b) {
  const Split x = split(a), y = split(b);
  if (x.before != y.before) return x.before < y.before;
  if (x.digits.empty() != y.digits.empty()) return !x.digits.empty();  // numbered ones first
  // Keys carry no leading zeros, so fewer digits mean a smaller number and equal lengths compare
  // as text: 9 before 10, 10 before 12.
  if (x.digits.size() != y.digits.size()) return x.digits.size() < y.digits.size();
  if (x.digits != y.digits) return x.digits < y.digits;
  return x.after < y.after;
}

}  // namespace checklist

namespace checklist {

std::string number_list_note(std::string_view cp437) {
  constexpr size_t kLine = 50, kLines = 3;
  std::vector<std::string> lines(1);
  size_t start = 0;
  for (;;) {
    const size_t comma = cp437.find(',', start);
    const size_t end = comma == std::string_view::npos ? cp437.size() : comma;
    std::string_view part = cp437.substr(start, end - start);
    while (!part.empty() && is_blank(part.front())) part.remove_prefix(1);
    while (!part.empty() && is_blank(part.back())) part.remove_suffix(1);
    if (!part.empty()) {
      // The test below counts 2 for ", " and 1 for a comma that may have to end this line: after
      // 40 characters a part of 7 still fits, one of 8 does not.
      std::string& line = lines.back();
      // The comma ends the line before; a part that fits goes on after ", ".
      if (!line.empty() && line.size() + 2 + part.size() + 1 <= kLine) {
        line += ", ";
      } else if (!line.empty()) {
        line += ',';
        lines.emplace_back();
      }
      if (part.size() + 1 > kLine || lines.size() > kLines) return "";
      lines.back() += part;
    }
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  std::string note;
  // Each line in use is padded to 50, so two lines give 100 characters and a text with no parts
  // gives 50 blanks. No line is longer than 50, so the subtraction cannot wrap.
  for (std::string& l : lines) note += l + std::string(kLine - l.size(), ' ');
  return note;
}

}  // namespace checklist
