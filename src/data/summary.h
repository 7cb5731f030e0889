// The collection summary (the SUMMARY window and `hobbydex summary`): the cards a query finds,
// grouped by one of nine groupings, each group with its name as the user sees it, its count,
// cost, value and gain, its share of the value, and the exact term that finds its cards.
//
// Group names: team; year; category code and name ("B BASEBALL"); company; grade code and name;
// location, "(blank)" for none; player "LAST, FIRST"; year bought, "(none)" for 0; set
// "YEAR COMPANY CAT". The groups are made by the store (IndexedFile::group) with every value of
// the query bound; names of categories and grades come from their lookup files.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/query.h"
#include "platform/ui/picture.h"

namespace summary {

enum class By : uint8_t { Team, Year, Category, Company, Grade, Location, Player, Bought, Set };
inline constexpr By kGroupings[] = {By::Team,     By::Year,   By::Category, By::Company, By::Grade,
                                    By::Location, By::Player, By::Bought,   By::Set};
std::string_view by_name(By by);  // the command line's name: "team", ..., "bought", "set"
std::optional<By> by_named(std::string_view name);
std::string_view by_title(By by);  // the title's name: "TEAM", ..., "YEAR BOUGHT", "SET"
// The grouping after (before) `by` in kGroupings, round the end.
By next(By by);
By previous(By by);

// name: the groups' own order (texts as the keys order them, numbers by value); cards, value
// and gain: high to low, ties in name order.
enum class Sort : uint8_t { Name, Cards, Value, Gain };
inline constexpr Sort kSorts[] = {Sort::Name, Sort::Cards, Sort::Value, Sort::Gain};
std::string_view sort_name(Sort sort);  // "name", "cards", "value", "gain"
std::optional<Sort> sort_named(std::string_view name);

// A group, or the total: its figures, and its place in the name order (the index of its values
// in Summary::groups; kTotal for the total).
struct Row {
  static constexpr size_t kTotal = static_cast<size_t>(-1);
  size_t group = kTotal;
  int64_t cards = 0;
  int64_t cost = 0, value = 0;  // hundredths
  int64_t change = 0;           // hundredths: the value's change since Summary::since
  int64_t gain() const { return value - cost; }
};

// A summary: its rows in the order asked for and their total. A row's name and exact term are
// made from the group's values when asked for, so that a grouping of many groups (a player
// each) holds little per group.
struct Summary {
  By by = By::Team;
  // The day the rows' change is counted from (the value at its end, as the cards' value history
  // gives it); none: no change is counted.
  std::optional<std::string> since;
  std::vector<Row> rows;  // in the order asked for
  Row total;
  bool stopped = false;  // go_on stopped it: incomplete
  platform::Grouped groups;
  std::vector<std::pair<std::string, std::string>> lookup_names;  // code, name (category, grade)

  // The row's name as the window shows it (code page 437): "TOTAL" for the total.
  std::string name(const Row& r) const;
  // The exact term (or terms) that finds the row's cards (code page 437): "" for the total.
  std::string term(const Row& r) const;
};

// Groups the cards of a tree in CARDFILE (open, or opened for reading only with its snapshot
// held), reading the lookup names the tree or the grouping needs (their record buffers kept).
// A failure is told by the store's error state.
// With `since` ("YYYY-MM-DD"), each row also gets the change of its cards' value since the end
// of that day.
void summarise(const query::Node& tree, By by, Sort sort, Summary& out,
               const std::function<bool()>& go_on = {},
               const std::optional<std::string>& since = std::nullopt);

// Puts the rows of a summary in another order.
void sort_rows(Summary& s, Sort sort);

// A value's share of the total in tenths of a per cent, rounded half away from zero; none when
// the total is 0.
std::optional<int64_t> share_tenths(int64_t value, int64_t total);
// The share as text with one decimal ("12.5"), "" when the total is 0.
std::string share_text(int64_t value, int64_t total);

// The columns of a summary row on the screen, in the printout and in the command's text:
// name 24 (cut), cards 6, cost 16 (where shown), value 16, gain 17, share 6, a blank between.
inline constexpr std::string_view kCardsPicture = "##,##0";
inline constexpr std::string_view kMoneyPicture = "#,###,###,##0.00";
inline constexpr std::string_view kGainPicture = "##,###,###,##0.00";
enum class Cost : bool { Left, Shown };
// The figure in the gain's column: the gain, or the change since Summary::since.
enum class Last : bool { Gain, Change };
std::string row_line(const Summary& s, const Row& r, Cost cost,
                     Last last = Last::Gain);  // code page 437
// The heads of those columns over them: "GROUP", "CARDS", "COST", "VALUE", "GAIN", "SHARE".
std::string heads_line(Cost cost);

}  // namespace summary
