// The names other programs give the columns of a card list, and the values they write in
// them, read as this program's fields: pure functions, without a file or a collection.
//
// A column name is matched after normalised_name() (upper case; blanks, underscores, hyphens
// and full stops left out; '#' read as NUMBER).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace commands {

// What a column of the file gives the card.
enum class Role {
  kField,     // the card column `field`, as written
  kName,      // a player's whole name, split into LASTNAME and FIRSTNAME
  kDate,      // a date whose year is YEARBOUGHT
  kQuantity,  // that many cards of the line
  kSeries,    // words for the note's last line: SERIES x; TYPE y; KEYWORDS z
  kCardType,
  kKeywords,
  kIgnored,  // a column of another program that says nothing about the card
  kUnknown,
};

struct Placement {
  Role role = Role::kUnknown;
  std::string_view field;  // the card column, for kField and kDate
};

// Where a column of this (normalised) name goes: the program's own names, then the common
// names of spreadsheets and other collection programs (Player, Brand, Card #, Year, Sport,
// Grade, Purchase Date, Price Paid, Value, Box, Comments, Qty, ...).
Placement place_column(std::string_view normalised);
// Where --columns or --map sends a column: a card column by its own name, NAME (the split of
// a player's name) or QUANTITY; kUnknown for any other.
Placement mapped_field(std::string_view normalised);
// The names place_column() knows besides the program's own, for a message.
std::string common_names();

// A player's name split as "Last, First", or without a comma with the last word (after its
// particles, before its suffix) as the last name. `problem` is set when it cannot be split:
// two players in one field, more than one comma. One word gives only a last name (one_word).
struct SplitName {
  std::string last, first;
  bool one_word = false;
  std::string problem;
};
SplitName split_name(std::string_view text);

// The year of a date written as ISO (2019-04-30), US (04/30/2019) or European (30.04.2019,
// 30/04/2019), or a year alone; false when the text is none of these.
bool year_of_date(std::string_view text, std::string& year);

// A money value without its leading currency sign ($, the euro or the pound sign) and the
// blanks around it.
std::string_view without_currency(std::string_view text);

// The lines of a note cell: a cell that holds line breaks is taken line by line; one without
// is cut at word boundaries into lines of `width` characters (a word longer than a line is
// cut where the line ends). Characters are counted as UTF-8 code points.
std::vector<std::string> note_lines(std::string_view cell, size_t width = 50);
// The text cut into lines of `width` at word boundaries, as note_lines() cuts a cell without
// line breaks.
std::vector<std::string> wrapped(std::string_view text, size_t width = 50);

// The first `n` characters (code points) of a UTF-8 text, after its leading blanks unless
// they are kept.
enum class Blanks : bool { kSkipped, kKept };
std::string first_characters(std::string_view utf8, size_t n, Blanks leading = Blanks::kSkipped);

}  // namespace commands
