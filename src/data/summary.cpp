// The collection summary: the store's groups of a query named, sorted and totalled.
#include "data/summary.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "data/choices.h"
#include "data/files.h"

namespace summary {

namespace {

// Gives the field's position in the layout, the form in which group_sums takes its fields. is_text
// subscripts the layout with the result unchecked, so a name added to the grouping table must
// match a layout name exactly, case included.
int field(const char* name) {
  const auto& fields = cardfile_spec().fields;
  for (size_t i = 0; i < fields.size(); ++i)
    if (std::strcmp(fields[i].name, name) == 0) return static_cast<int>(i);
  return -1;  // not reached: every name below is a field of the layout
}

// What a grouping groups by, and the prefix of each field's exact term.
struct Grouping {
  std::string_view name, title;
  std::vector<const char*> fields;
  // Runs parallel to fields: Summary::term pairs prefixes[i] with fields[i], so both lists need
  // the same length and order.
  std::vector<std::string_view> prefixes;
};

// The enumerator's value is the subscript, so the rows must stand in the order in which By
// declares its values.
const Grouping& grouping(By by) {
  static const Grouping kTable[] = {
      {"team", "TEAM", {"CARDTEAM"}, {"team"}},
      {"year", "YEAR", {"ISSUEYEAR"}, {"year"}},
      {"category", "CATEGORY", {"CATEGORY"}, {"cat"}},
      {"company", "COMPANY", {"ISSUECOMPANY"}, {"co"}},
      {"grade", "GRADE", {"CARDGRADE"}, {"grade"}},
      {"location", "LOCATION", {"LOCATION"}, {"loc"}},
      {"player", "PLAYER", {"LASTNAME", "FIRSTNAME"}, {"last", "first"}},
      {"bought", "YEAR BOUGHT", {"YEARBOUGHT"}, {"bought"}},
      {"set", "SET", {"ISSUEYEAR", "ISSUECOMPANY", "CATEGORY"}, {"year", "co", "cat"}},
  };
  return kTable[static_cast<int>(by)];
}

bool is_text(const char* name) {
  return cardfile_spec().fields[field(name)].kind == platform::FieldKind::Text;
}

// Group g's value of grouped field i as text: a text as it is, a number as its digits.
std::string value_of(const platform::Grouped& g, size_t row, size_t i, bool text) {
  return text ? g.text(row, i) : std::to_string(g.number(row, i));
}

// Puts a space between the parts only when both have text, so a set with year 1990, no company and
// category X reads "1990 X" with a single space.
std::string joined(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return a + ' ' + b;
}

// The first pair with the code wins; a code without a pair is shown bare.
std::string code_and_name(const std::string& code,
                          const std::vector<std::pair<std::string, std::string>>& names) {
  for (const auto& [c, name] : names)
    if (c == code) return joined(code, name);
  return code;
}

std::string group_name(By by, const platform::Grouped& g, size_t r,
                       const std::vector<std::pair<std::string, std::string>>& names) {
  // The subscripts follow the field order in the grouping table: for a player, 0 is the last name
  // and 1 the first name. Reordering a table row means changing its case here.
  switch (by) {
    case By::Team:
    case By::Company:
      return g.text(r, 0);
    case By::Year:
      return std::to_string(g.number(r, 0));
    case By::Category:
    case By::Grade:
      return code_and_name(g.text(r, 0), names);
    case By::Location:
      // The bracketed words are for display alone; Summary::term builds its query from the stored
      // value.
      return g.text(r, 0).empty() ? "(blank)" : g.text(r, 0);
    case By::Player:
      return g.text(r, 1).empty() ? g.text(r, 0) : g.text(r, 0) + ", " + g.text(r, 1);
    case By::Bought:
      return g.number(r, 0) == 0 ? "(none)" : std::to_string(g.number(r, 0));
    case By::Set:
      return joined(joined(std::to_string(g.number(r, 0)), g.text(r, 1)), g.text(r, 2));
  }
  return {};
}

}  // namespace

std::string_view by_name(By by) {
  return grouping(by).name;
}

std::optional<By> by_named(std::string_view name) {
  for (By b : kGroupings)
    if (by_name(b) == name) return b;
  return std::nullopt;
}

std::string_view by_title(By by) {
  return grouping(by).title;
}

By next(By by) {
  return next_choice(kGroupings, by);
}

By previous(By by) {
  return next_choice(kGroupings, by, -1);
}

std::string_view sort_name(Sort sort) {
  // Subscripted by the enumerator's value, so the order must match Sort's declaration.
  static constexpr std::string_view kNames[] = {"name", "cards", "value", "gain"};
  return kNames[static_cast<int>(sort)];
}

std::optional<Sort> sort_named(std::string_view name) {
  for (Sort s : kSorts)
    if (sort_name(s) == name) return s;
  return std::nullopt;
}

// Share of the total in tenths of a percent, rounded half away from zero: 2 of 3 gives 2000 / 3 =
// 666 remainder 2, and as 4 >= 3 it becomes 667, which share_text prints as 66.7. A zero total has
// no share.
std::optional<int64_t> share_tenths(int64_t value, int64_t total) {
  if (total == 0) return std::nullopt;
  // In 128 bits: value * 1000 of the largest totals stays exact.
  const __int128 num = static_cast<__int128>(value) * 1000;
  const __int128 den = total;
  __int128 q = num / den, r = num % den;
  if (r < 0) r = -r;
  const __int128 d = den < 0 ? -den : den;
  // The direction comes from the operands' signs, not from q, which may have been truncated to 0:
  // -1 of 2000 gives q = 0 with remainder 1000, and must round to -1.
  if (2 * r >= d) q += ((num < 0) != (den < 0)) ? -1 : 1;
  return static_cast<int64_t>(q);
}

std::string share_text(int64_t value, int64_t total) {
  const auto tenths = share_tenths(value, total);
  if (!tenths) return "";
  // The sign is printed separately because dividing by ten can lose it: -5 tenths has a whole part
  // of 0, yet must read "-0.5".
  const int64_t t = *tenths < 0 ? -*tenths : *tenths;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s%lld.%lld", *tenths < 0 ? "-" : "",
                static_cast<long long>(t / 10), static_cast<long long>(t % 10));
  return buf;
}

// Figures sort largest first. Ties go by group number, which makes the result definite although
// std::sort is not stable. Under Sort::Name all keys are 0, so rows keep the order in which
// group_sums numbered the groups.
void sort_rows(Summary& s, Sort sort) {
  auto key = [sort](const Row& r) -> int64_t {
    switch (sort) {
      case Sort::Cards:
        return r.cards;
      case Sort::Value:
        return r.value;
      case Sort::Gain:
        return r.gain();
      case Sort::Name:
        break;
    }
    return 0;
  };
  std::sort(s.rows.begin(), s.rows.end(), [&](const Row& a, const Row& b) {
    const int64_t ka = key(a), kb = key(b);
    if (ka != kb) return ka > kb;
    return a.group < b.group;
  });
}

namespace {
std::string right(std::string_view text, size_t width) {
  // Text wider than the column is returned whole, never cut.
  return text.size() >= width ? std::string(text)
                              : std::string(width - text.size(), ' ') + std::string(text);
}
}  // namespace

std::string row_line(const Summary& s, const Row& r, Cost cost, Last last) {
  const int64_t total_value = s.total.value;
  std::string name = s.name(r);
  // Pads a short name and cuts a long one to 24 bytes, so the figures after it stay aligned.
  name.resize(24, ' ');
  std::string line = name + ' ' + platform::format_number(r.cards, 0, kCardsPicture) + ' ';
  if (cost == Cost::Shown) line += platform::format_number(r.cost, 2, kMoneyPicture) + ' ';
  return line + platform::format_number(r.value, 2, kMoneyPicture) + ' ' +
         platform::format_number(last == Last::Gain ? r.gain() : r.change, 2, kGainPicture) + ' ' +
         right(share_text(r.value, total_value), 6);
}

std::string heads_line(Cost cost) {
  // GROUP and 19 spaces fill the 24 places of row_line's name. The columns, their single-space
  // gaps and the optional cost must change in both functions together.
  std::string line = "GROUP" + std::string(19, ' ') + ' ' + right("CARDS", 6) + ' ';
  if (cost == Cost::Shown) line += right("COST", 16) + ' ';
  return line + right("VALUE", 16) + ' ' + right("GAIN", 17) + ' ' + right("SHARE", 6);
}

std::string Summary::name(const Row& r) const {
  // kTotal marks the total row and is no group number, so it must be caught before groups is read.
  if (r.group == Row::kTotal) return "TOTAL";
  return group_name(by, groups, r.group, lookup_names);
}

std::string Summary::term(const Row& r) const {
  if (r.group == Row::kTotal) return "";
  const Grouping& g = grouping(by);
  std::string term;
  for (size_t i = 0; i < g.fields.size(); ++i) {
    if (i > 0) term += ' ';
    // Uses stored values rather than the displayed name, one term per grouped field with spaces
    // between; a set gives a year, a co and a cat term.
    term += query::exact_term(g.prefixes[i], value_of(groups, r.group, i, is_text(g.fields[i])));
  }
  return term;
}

// Turns the query into a predicate, has group_sums group and add up the matches, then builds a row
// per group and the totals. If platform::error_code() is set after a step, it returns with rows
// still empty, so callers should check that code.
void summarise(const query::Node& tree, By by, Sort sort, Summary& out,
               const std::function<bool()>& go_on, const std::optional<std::string>& since) {
  // Clears the results of an earlier run before any early return. Since tree and since are read
  // afterwards, neither may refer to something inside out.
  out = Summary{};
  out.by = by;
  out.since = since;
  query::LookupNames names;
  // The names are needed to resolve the query or to label categories and grades; other summaries
  // skip the read.
  if (query::uses_lookup_names(tree) || by == By::Category || by == By::Grade) {
    names = query::read_lookup_names();
    if (platform::error_code() != 0) return;
  }
  const Grouping& g = grouping(by);
  std::vector<int> fields;
  for (const char* f : g.fields) fields.push_back(field(f));
  // The order here fixes the sum numbers read below: 0 is cost, 1 is value and 2, present only
  // when since is given, is the change.
  std::vector<platform::Operand> summed{{field("COST")}, {field("VALUE")}};
  if (since) {
    platform::Operand change{field("VALUE")};
    change.change = true;
    change.since = query::day_number(*since);
    summed.push_back(change);
  }
  CARDFILE.group_sums(query::to_predicate(tree, names), fields, summed, out.groups, go_on);
  if (platform::error_code() != 0) return;
  // Moved only now because to_predicate above still needed the names.
  if (by == By::Category) out.lookup_names = std::move(names.categories);
  if (by == By::Grade) out.lookup_names = std::move(names.grades);
  out.stopped = out.groups.stopped;
  out.rows.reserve(out.groups.size());
  for (size_t i = 0; i < out.groups.size(); ++i) {
    Row r;
    r.group = i;
    r.cards = out.groups.counts[i];
    r.cost = out.groups.sum(i, 0);
    r.value = out.groups.sum(i, 1);
    if (since) r.change = out.groups.sum(i, 2);
    out.total.change += r.change;
    out.total.cards += r.cards;
    out.total.cost += r.cost;
    out.total.value += r.value;
    out.rows.push_back(r);
  }
  // Sorting moves the rows but not out.groups; each row finds its group through the number it
  // carries.
  sort_rows(out, sort);
}

}  // namespace summary
