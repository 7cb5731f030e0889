/*
 * Turns the headings and cells of foreign card lists into card columns and values. A heading goes
 * through one of two exact lookups, which differ in whether the aliases count; both expect a name
 * that is already normalised. The functions for cell values share small helpers that trim, split
 * into words and count UTF-8 characters. Several of these hand out views into the text they are
 * given, so that text must outlive the result. No state is kept between calls, and a value that
 * cannot be read is reported through the result.
 */
#include "commands/import_names.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "data/columns.h"

namespace commands {

namespace {

// One row of the table that place_column() searches from the top, the first match winning. `name`
// is compared byte for byte with a normalised heading, so a row written with a blank, a hyphen or
// a small letter would never match. `field` stays empty where the role alone says what happens to
// the value.
struct Alias {
  std::string_view name;  // normalised
  Role role;
  std::string_view field;
};

// The common names, in the order a message lists them.
constexpr std::array kAliases{
    Alias{"PLAYER", Role::kName, ""},
    Alias{"NAME", Role::kName, ""},
    Alias{"PLAYERNAME", Role::kName, ""},
    Alias{"BRAND", Role::kField, "ISSUECOMPANY"},
    Alias{"MANUFACTURER", Role::kField, "ISSUECOMPANY"},
    Alias{"MAKER", Role::kField, "ISSUECOMPANY"},
    Alias{"COMPANY", Role::kField, "ISSUECOMPANY"},
    Alias{"CARDNO", Role::kField, "CARDNUMBER"},
    Alias{"NO", Role::kField, "CARDNUMBER"},
    Alias{"NUMBER", Role::kField, "CARDNUMBER"},
    Alias{"YEAR", Role::kField, "ISSUEYEAR"},
    Alias{"YEARISSUED", Role::kField, "ISSUEYEAR"},
    Alias{"SPORT", Role::kField, "CATEGORY"},
    Alias{"TEAM", Role::kField, "CARDTEAM"},
    Alias{"GRADE", Role::kField, "CARDGRADE"},
    Alias{"CONDITION", Role::kField, "CARDGRADE"},
    Alias{"PURCHASEDATE", Role::kDate, "YEARBOUGHT"},
    Alias{"DATEBOUGHT", Role::kDate, "YEARBOUGHT"},
    Alias{"PRICEPAID", Role::kField, "COST"},
    Alias{"PURCHASEPRICE", Role::kField, "COST"},
    Alias{"MARKETVALUE", Role::kField, "VALUE"},
    Alias{"CURRENTVALUE", Role::kField, "VALUE"},
    Alias{"BOX", Role::kField, "LOCATION"},
    Alias{"COMMENTS", Role::kField, "NOTES"},
    Alias{"COMMENT", Role::kField, "NOTES"},
    Alias{"NOTE", Role::kField, "NOTES"},
    Alias{"QUANTITY", Role::kQuantity, ""},
    Alias{"QTY", Role::kQuantity, ""},
    Alias{"SERIES", Role::kSeries, ""},
    Alias{"CARDTYPE", Role::kCardType, ""},
    Alias{"KEYWORDS", Role::kKeywords, ""},
    // Columns of other collection programs that say nothing a card holds.
    Alias{"TITLE", Role::kIgnored, ""},
    Alias{"GIFT", Role::kIgnored, ""},
    Alias{"FRONTIMAGE", Role::kIgnored, ""},
    Alias{"BACKIMAGE", Role::kIgnored, ""},
    Alias{"ID", Role::kIgnored, ""},
    Alias{"DATECREATED", Role::kIgnored, ""},
    Alias{"DATEMODIFIED", Role::kIgnored, ""},
};

// A line break is not a blank here, so trimmed() and words_of() leave it in the text; note_lines()
// has to deal with it before any word is split.
bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

// Gives a view into `s`, empty when `s` holds nothing but blanks.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

// The cast to unsigned char is needed because std::toupper() is undefined for most negative
// values, which the bytes of a UTF-8 letter give where char is signed.
std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::vector<std::string_view> words_of(std::string_view s) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && is_blank(s[i])) ++i;
    size_t j = i;
    while (j < s.size() && !is_blank(s[j])) ++j;
    // Blanks at the end of `s` leave j equal to i; without this test they would add an empty word.
    if (j > i) words.push_back(s.substr(i, j - i));
    i = j;
  }
  return words;
}

// Takes words[from] up to, but not including, words[to]. One blank goes between them, so "Cal
// Edward" with two blanks comes out with one.
std::string joined(const std::vector<std::string_view>& words, size_t from, size_t to) {
  std::string out;
  for (size_t i = from; i < to; ++i) {
    if (!out.empty()) out += ' ';
    out += words[i];
  }
  return out;
}

// The whole word must match, in any case: "iv" is a suffix, "V" is not.
bool is_suffix(std::string_view word) {
  const std::string w = upper(word);
  for (const char* s : {"JR", "JR.", "SR", "SR.", "II", "III", "IV"})
    if (w == s) return true;
  return false;
}

// LA and DER are not in the list, as they count only after DE and VAN, which particles_before()
// tests as pairs. "Jo la Cruz" therefore has the last name "Cruz".
bool is_particle(std::string_view word) {
  const std::string w = upper(word);
  for (const char* s : {"DE", "DEL", "DA", "VAN", "VON", "LE", "ST.", "ST"})
    if (w == s) return true;
  return false;
}

// How many words before words[last] belong to the last name: the particles de, del, de la,
// da, van, van der, von, le, st., st. At least one word is left for the first name.
size_t particles_before(const std::vector<std::string_view>& words, size_t last) {
  const auto is = [&](size_t i, const char* p) { return upper(words[i]) == p; };
  // In "Ana de la Cruz" `last` is 3 and words 1 and 2 match, so the last name starts at word 3 - 2
  // = 1. The bound of 3 keeps word 0 for the first name and the indexes from wrapping below zero.
  if (last >= 3 &&
      ((is(last - 2, "DE") && is(last - 1, "LA")) || (is(last - 2, "VAN") && is(last - 1, "DER"))))
    return 2;
  // In "Von Miller" `last` is 1, so "Von" is not tested and stays the first name.
  if (last >= 2 && is_particle(words[last - 1])) return 1;
  return 0;
}

// Two players named in one field: a '/', a '&' or the word "and".
bool names_two(std::string_view text) {
  if (text.find('/') != std::string_view::npos || text.find('&') != std::string_view::npos)
    return true;
  // Only the whole word counts, so "Andy" or "Anderson" does not make two players.
  for (const std::string_view w : words_of(text))
    if (upper(w) == "AND") return true;
  return false;
}

// An empty text is refused, which makes year_of_date() reject a date with an empty part, such as
// 2019--30.
bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Expects digits only; year_of_date() checks every part with all_digits() first. Leading zeros do
// not matter: "04" gives 4.
int number_of(std::string_view s) {
  int n = 0;
  for (const char c : s) n = n * 10 + (c - '0');
  return n;
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so a two-byte letter counts
// once.
size_t code_points(std::string_view s) {
  return static_cast<size_t>(
      std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// The byte length of the first `n` code points of `s`.
size_t bytes_of_first(std::string_view s, size_t n) {
  size_t i = 0, seen = 0;
  while (i < s.size()) {
    // `seen` moves only on the first byte of a character, and the loop stops at the first byte
    // after the nth one, so no character is cut in half. For a two-byte letter followed by "abc"
    // and n = 2 it stops at 'b' and returns 3. A shorter text gives its full length.
    if ((s[i] & 0xC0) != 0x80 && seen++ == n) break;
    ++i;
  }
  return i;
}

}  // namespace

// Card columns are searched before the aliases, so an alias can never take over a column's own
// name. Without a match the default Placement says kUnknown.
Placement place_column(std::string_view normalised) {
  for (const columns::Column& c : columns::card_columns())
    if (c.name == normalised) return {Role::kField, c.name};
  for (const Alias& a : kAliases)
    if (a.name == normalised) return {a.role, a.field};
  return {};
}

// The aliases are not consulted: BOX is unknown here although place_column() sends it to LOCATION.
Placement mapped_field(std::string_view normalised) {
  for (const columns::Column& c : columns::card_columns())
    if (c.name == normalised) return {Role::kField, c.name};
  if (normalised == "NAME") return {Role::kName, ""};
  if (normalised == "QUANTITY") return {Role::kQuantity, ""};
  return {};
}

// This list is kept by hand, apart from kAliases, and shows headings as people write them. A new
// alias appears in the message only when it is added here too.
std::string common_names() {
  static const char* const kShown[] = {"Player",
                                       "Name",
                                       "First Name",
                                       "Last Name",
                                       "Brand",
                                       "Manufacturer",
                                       "Maker",
                                       "Company",
                                       "Card #",
                                       "Card No.",
                                       "No.",
                                       "Number",
                                       "Year",
                                       "Year Issued",
                                       "Sport",
                                       "Category",
                                       "Team",
                                       "Grade",
                                       "Condition",
                                       "Purchase Date",
                                       "Date Bought",
                                       "Price Paid",
                                       "Purchase Price",
                                       "Cost",
                                       "Value",
                                       "Market Value",
                                       "Current Value",
                                       "Location",
                                       "Box",
                                       "Notes",
                                       "Comments",
                                       "Quantity",
                                       "Qty",
                                       "Series",
                                       "Card Type",
                                       "Keywords"};
  std::string out;
  for (const char* n : kShown) {
    if (!out.empty()) out += ", ";
    out += n;
  }
  return out;
}

// An empty text returns with all fields at their defaults, neither a problem nor one word.
// Otherwise two players are ruled out first, then a comma decides the split, and only a text
// without one is split by its words.
SplitName split_name(std::string_view text) {
  SplitName out;
  text = trimmed(text);
  if (text.empty()) return out;
  if (names_two(text)) {
    out.problem = "names two players";
    return out;
  }
  const size_t comma = text.find(',');
  if (comma != std::string_view::npos) {
    const std::string_view before = trimmed(text.substr(0, comma));
    const std::string_view after = trimmed(text.substr(comma + 1));
    // `comma` is the first one, so a second can only be in `after`.
    if (after.find(',') != std::string_view::npos) {
      out.problem = "more than one comma";
      return out;
    }
    // One suffix after the comma sends the text round again without it: "Ken Garvin, Jr." becomes
    // "Ken Garvin Jr.". Neither half holds a comma by now, so the second call takes the path by
    // words and the recursion ends there.
    const std::vector<std::string_view> after_words = words_of(after);
    if (after_words.size() == 1 && is_suffix(after_words[0])) {
      // "Ken Garvin, Jr.": the comma stands before a suffix, not before the first name.
      return split_name(std::string(before) + " " + std::string(after));
    }
    out.last = joined(words_of(before), 0, words_of(before).size());
    out.first = joined(after_words, 0, after_words.size());
    if (out.last.empty() || out.first.empty()) {
      out.one_word = out.first.empty();
      if (out.last.empty()) std::swap(out.last, out.first);
    }
    return out;
  }
  const std::vector<std::string_view> words = words_of(text);
  // The text is trimmed and not empty, so there is at least one word and the subtraction cannot
  // wrap.
  size_t last = words.size() - 1;
  // `last` is moved back to the word before the suffix, so that particles are looked for in front
  // of the surname. Three words are required, because "Garvin Jr." has no first name and is
  // handled as one word below.
  const bool suffixed = words.size() >= 3 && is_suffix(words[last]);
  if (suffixed) --last;
  if (words.size() == 1 || (words.size() == 2 && is_suffix(words[1]))) {
    out.last = joined(words, 0, words.size());
    out.one_word = true;
    return out;
  }
  // The last name runs to the end of `words`, suffix included. For "Piet van der Berg III" `last`
  // is 3 and two particles precede it, so words 1 to 4 are the last name and "Piet" the first.
  const size_t start = last - particles_before(words, last);
  out.last = joined(words, start, words.size());
  out.first = joined(words, 0, start);
  return out;
}

// `year` is written only when the result is true. The day is checked against 31 whatever the
// month.
bool year_of_date(std::string_view text, std::string& year) {
  text = trimmed(text);
  // Ten characters are a full date such as 2019-04-30; a time after it is cut off.
  if (text.size() > 10 && (text[10] == 'T' || text[10] == ' ')) text = text.substr(0, 10);
  std::vector<std::string_view> parts;
  size_t start = 0;
  char separator = 0;
  // The loop runs one step past the end so that the last part is stored too; the inner test keeps
  // that step from reading text[i].
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '-' || text[i] == '/' || text[i] == '.') {
      if (i < text.size()) {
        // All separators must be the same, so 2019-04/30 is refused.
        if (separator && text[i] != separator) return false;
        separator = text[i];
      }
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  for (const std::string_view p : parts)
    if (!all_digits(p)) return false;
  if (parts.size() == 1) {
    if (parts[0].size() != 4) return false;
    year = std::string(parts[0]);
    return true;
  }
  if (parts.size() != 3) return false;
  const auto month_day = [](std::string_view a, std::string_view b) {
    // Either order: US dates put the month first, European ones the day.
    const int x = number_of(a), y = number_of(b);
    return a.size() <= 2 && b.size() <= 2 && x >= 1 && y >= 1 &&
           ((x <= 12 && y <= 31) || (y <= 12 && x <= 31));
  };
  // month_day() accepts either order, so the extra test holds a date that starts with the year to
  // month before day: 2019-13-01 fails. Full stops are accepted only with the year at the end.
  if (parts[0].size() == 4 && separator != '.' && month_day(parts[1], parts[2]) &&
      number_of(parts[1]) <= 12) {
    year = std::string(parts[0]);
    return true;
  }
  if (parts[2].size() == 4 && month_day(parts[0], parts[1])) {
    year = std::string(parts[2]);
    return true;
  }
  return false;
}

// Only a sign in front is removed. Without one, `text` comes back untouched, its outer blanks
// included.
std::string_view without_currency(std::string_view text) {
  std::string_view s = trimmed(text);
  for (const std::string_view sign : {"$", "\xE2\x82\xAC", "\xC2\xA3"}) {
    if (s.substr(0, sign.size()) == sign) return trimmed(s.substr(sign.size()));
  }
  return text;
}

// Runs of blanks shrink to one, since the lines are rebuilt from words. `width` must be at least
// 1: with 0 the cut would take nothing off the word and the inner loop would not end.
std::vector<std::string> wrapped(std::string_view text, size_t width) {
  std::vector<std::string> lines;
  std::string line;
  size_t line_points = 0;
  for (std::string_view word : words_of(text)) {
    // A word longer than a line fills lines of its own.
    while (code_points(word) > width) {
      // The line begun so far goes out first, to keep the words in order. What is left of the long
      // word then starts a new line that later words may join.
      if (!line.empty()) lines.push_back(std::move(line)), line.clear(), line_points = 0;
      const size_t cut = bytes_of_first(word, width);
      lines.emplace_back(word.substr(0, cut));
      word.remove_prefix(cut);
    }
    if (word.empty()) continue;
    const size_t points = code_points(word);
    // The 1 is the blank before the word. With 44 characters in the line a word of 5 still fits a
    // width of 50, one of 6 does not.
    if (!line.empty() && line_points + 1 + points > width) {
      lines.push_back(std::move(line));
      line.clear();
      line_points = 0;
    }
    if (!line.empty()) line += ' ', ++line_points;
    line += word;
    line_points += points;
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

// Lines of a cell with line breaks are not cut to `width`, and empty ones are kept. A cell of
// blanks alone gives no lines.
std::vector<std::string> note_lines(std::string_view cell, size_t width) {
  std::vector<std::string> lines;
  if (cell.find('\n') != std::string_view::npos) {
    size_t start = 0;
    for (;;) {
      const size_t end = cell.find('\n', start);
      lines.emplace_back(cell.substr(start, end == std::string_view::npos ? end : end - start));
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
    return lines;
  }
  // A cell that fits one line is kept exactly as written, its blanks too.
  std::string_view right = cell;
  while (!right.empty() && is_blank(right.back())) right.remove_suffix(1);
  // Blanks at the end do not count towards the width and are dropped; those in front and inside
  // stay.
  if (code_points(right) <= width) {
    if (!right.empty()) lines.emplace_back(right);
    return lines;
  }
  return wrapped(cell, width);
}

// Only spaces are skipped, not tabs, and they do not count towards `n`.
std::string first_characters(std::string_view utf8, size_t n, Blanks leading) {
  while (leading == Blanks::kSkipped && !utf8.empty() && utf8.front() == ' ') utf8.remove_prefix(1);
  return std::string(utf8.substr(0, bytes_of_first(utf8, n)));
}

}  // namespace commands
