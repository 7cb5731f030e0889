// The query language of the card finder (the FIND window and `hobbydex find`): a line of terms
// parsed into a tree, the tree made into the record store's Predicate over CARDFILE, and the
// orders the found cards are listed in.
//
// The language, as its users see it:
//   - terms are joined by and; `or` between terms binds weaker than and (`a b or c` is
//     `(a b) or c`); brackets group; `-` as the first character of a term (or before a bracket)
//     negates it;
//   - a word matches the card's own text fields (last and first name, team, company, card
//     number, location, the category and grade codes) and its note (its 150 characters, the
//     lines run together);
//   - `field:text` holds the text anywhere, `field=text` exactly, `field=""` a blank; fields
//     name (last or first), last, first, team, cat, co, no, grade, loc, note; cat and grade
//     match an exact code, or the name of a category (grade) holding (`=`: equal to) the text;
//   - year, bought, value, cost take `:N`, `:N-M`, `:N-`, `:-M`, `>`, `>=`, `<`, `<=`, `=`;
//     gain (value - cost) the comparisons only; after a comparison sign `-` is a minus; money
//     has up to two decimals and no thousands separator;
//   - change (the value's change as the card's value history gives it) the comparisons only:
//     the value now less the value at the end of the day `since:YYYY-MM-DD` names (the card's
//     last history row on or before it; a card without one counts from its first row), or,
//     without since, less the first row's; since: is no condition, and names one date a query;
//   - `dup`: a card held more than once: another card has the same category, company, year and
//     card number (card numbers compared as card_number_key() makes them);
//   - a word holding `:`, `<`, `>`, `=`, a bracket or a blank is put in double quotes to be
//     searched as text; `""` inside quotes is one `"`; prefixes, `or` and `dup` are case-blind;
//   - texts compare after the query is upper-cased as typed text is (code page 437), with a
//     plain substring test: no character is a wildcard;
//   - an empty query finds every card.
// A query that breaks these rules gives an Error that says what is accepted instead.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/store/store.h"

namespace query {

enum class Field : uint8_t {
  Word,  // no prefix: the text fields and the note
  Name,
  Last,
  First,
  Team,
  Cat,
  Co,
  No,
  Grade,
  Loc,
  Note,
  Year,
  Bought,
  Value,
  Cost,
  Gain,
  Dup,
  Change,
  Since,  // not a condition: the date of the change terms (its text)
};

enum class Op : uint8_t { Contains, Equal, Range, Less, LessOrEqual, Greater, GreaterOrEqual };

// The parsed query. A Term holds a field, an operator and its value: a text (upper case, code
// page 437) or numbers scaled as the field keeps them (hundredths for money); a Range has a
// low end, a high end or both, every other number test has `low`.
struct Node {
  enum class Kind : uint8_t { All, And, Or, Not, Term };
  Kind kind = Kind::All;
  std::vector<Node> parts;
  Field field = Field::Word;
  Op op = Op::Contains;
  std::string text;
  std::optional<int64_t> low, high;
};

struct Error {
  std::string message;  // what is wrong and what is accepted
  size_t at = 0;        // where in the query the term it concerns begins
};

struct Parsed {
  Node tree;
  std::optional<Error> error;  // set: the query is not one of the language; `tree` is All
};

// Parses a query typed in code page 437.
Parsed parse(std::string_view cp437);

// The date the since: term of a tree names ("YYYY-MM-DD"), empty when it has none.
std::string since_of(const Node& tree);
// A date "YYYY-MM-DD" as the number YYYYMMDD the store's change takes (0 for "").
int32_t day_number(const std::string& date);
// Whether a text is a date as YYYY-MM-DD (a month 1-12, a day 1-31), as since: and --since take it.
bool is_iso_date(std::string_view text);

// The prefixes of the language, in the order the help lists them.
const std::vector<std::string_view>& prefixes();

// A term that finds exactly the cards whose field holds `value` (code page 437), quoted where
// the value needs it: `team="NEW YORK METS"`, `year=1987`.
std::string exact_term(std::string_view prefix, std::string_view value);

// The query of command-line arguments, each one term whose blanks belong to its value
// (`loc=BOX 2` is `loc="BOX 2"`); an argument that holds a quote is taken as written.
std::string query_of_arguments(const std::vector<std::string>& cp437_arguments);

// A card number as the duplicate test compares it: without blanks before and after, upper
// case, and the first run of digits without its leading zeros ("07" and "7" are the same, as
// are "t007a" and "T7A"; "00" is "0").
std::string card_number_key(std::string_view cp437);

// The code and the name of each category and each grade, for cat and grade terms.
struct LookupNames {
  std::vector<std::pair<std::string, std::string>> categories, grades;  // code, name
};
// Whether a tree has a cat or grade term (and so needs the names).
bool uses_lookup_names(const Node& tree);
// Reads them from CATEGORY and GRADES (open, or opened for reading only); their record buffers
// are left as they were. A read that fails sets the store's error state.
LookupNames read_lookup_names();

// The tree as a condition on CARDFILE's records.
platform::Predicate to_predicate(const Node& tree, const LookupNames& names);

// The orders of the found cards, ties broken by the name key (last name, first name, year,
// record number): name; value high to low; gain high to low; year; company, year, category and
// card number (the company key's order); location.
enum class Order : uint8_t { Name, Value, Gain, Year, Company, Location };
inline constexpr Order kOrders[] = {Order::Name, Order::Value,   Order::Gain,
                                    Order::Year, Order::Company, Order::Location};
std::string_view order_name(Order order);  // "name", "value", ...
std::optional<Order> order_named(std::string_view name);
std::vector<platform::SortTerm> sort_terms(Order order);

struct Result {
  std::vector<platform::RecordPointer> cards;  // in the order asked for
  int64_t count = 0;                           // the cards found
  int64_t cost = 0, value = 0;                 // hundredths
  bool stopped = false;                        // go_on stopped it: incomplete
};

// Finds the cards of a tree in CARDFILE (open, or opened for reading only with its snapshot
// held), reading the lookup names where the tree needs them. A failure is told by the store's
// error state.
void find_cards(const Node& tree, Order order, Result& out,
                const std::function<bool()>& go_on = {});
// The first `limit` of those cards in the order (their count, cost and value left 0): the page
// shown before the count is known.
void first_cards(const Node& tree, Order order, size_t limit, Result& out,
                 const std::function<bool()>& go_on = {});
// The number of cards the tree finds with their cost and value (no card pointers).
void count_cards(const Node& tree, Result& out, const std::function<bool()>& go_on = {});

}  // namespace query
