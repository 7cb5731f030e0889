// The query language's tree as the store's Predicate over CARDFILE, the orders of the found
// cards, and the run of a query.
#include "data/query.h"

#include <cstring>

#include "data/files.h"
#include "platform/ui/entry_field.h"

using platform::Comparison;
using platform::Operand;
using platform::Predicate;
using platform::SortTerm;

namespace query {

namespace {

// A field's index in CARDFILE's layout.
int field(const char* name) {
  const auto& fields = cardfile_spec().fields;
  for (size_t i = 0; i < fields.size(); ++i)
    if (std::strcmp(fields[i].name, name) == 0) return static_cast<int>(i);
  return -1;  // not reached: every name below is a field of the layout
}

// The indexes are looked up by name when the object is built, so they follow the layout if its
// fields are moved.
struct Columns {
  int recno = field("RECORDNUMBER"), category = field("CATEGORY"), year = field("ISSUEYEAR"),
      company = field("ISSUECOMPANY"), number = field("CARDNUMBER"), last = field("LASTNAME"),
      first = field("FIRSTNAME"), team = field("CARDTEAM"), grade = field("CARDGRADE"),
      bought = field("YEARBOUGHT"), cost = field("COST"), location = field("LOCATION"),
      value = field("VALUE");
};
const Columns& columns() {
  // Built on the first call and kept, so the layout is searched once, and not before a query asks
  // for it.
  static const Columns c;
  return c;
}

Predicate joined(Predicate::Kind kind, std::vector<Predicate> parts) {
  // A single part needs no And or Or around it: a term that tests one field comes back as the bare
  // comparison.
  if (parts.size() == 1) return std::move(parts[0]);
  Predicate p;
  p.kind = kind;
  p.parts = std::move(parts);
  return p;
}

Predicate compare(Operand operand, Comparison how, std::string text, int64_t number = 0) {
  Predicate p;
  p.kind = Predicate::Kind::Compare;
  p.operand = operand;
  p.comparison = how;
  p.text = std::move(text);
  p.number = number;
  return p;
}

// The text fields a term tests: any of them holding (or equal to) the value.
Predicate any_text(const std::vector<int>& fields, Comparison how, const std::string& text) {
  std::vector<Predicate> parts;
  for (int f : fields) parts.push_back(compare({f}, how, text));
  return joined(Predicate::Kind::Or, std::move(parts));
}

// cat and grade: the exact code, or the code of each entry whose name holds (equals) the text.
Predicate code_term(const Node& n, int code_field,
                    const std::vector<std::pair<std::string, std::string>>& entries) {
  // The typed text is tested as a code even when no entry has it, so cards carrying a code absent
  // from the lookup file are still found. An empty text stops there, since find("") would match
  // every name.
  std::vector<Predicate> parts{compare({code_field}, Comparison::Equal, n.text)};
  if (!n.text.empty())
    for (const auto& [code, name] : entries) {
      const bool named =
          n.op == Op::Equal ? name == n.text : name.find(n.text) != std::string::npos;
      if (named && code != n.text) parts.push_back(compare({code_field}, Comparison::Equal, code));
    }
  return joined(Predicate::Kind::Or, std::move(parts));
}

Predicate number_term(const Node& n, Operand operand) {
  switch (n.op) {
    case Op::Range: {
      std::vector<Predicate> parts;
      // Equal bounds become one test: 1990 to 1990 is Equal 1990. With one bound absent, a single
      // comparison remains and joined() returns it unwrapped.
      if (n.low && n.high && *n.low == *n.high)
        return compare(operand, Comparison::Equal, "", *n.low);
      if (n.low) parts.push_back(compare(operand, Comparison::GreaterOrEqual, "", *n.low));
      if (n.high) parts.push_back(compare(operand, Comparison::LessOrEqual, "", *n.high));
      return joined(Predicate::Kind::And, std::move(parts));
    }
    case Op::Equal:
      // The operators other than Range take their value from `low`; an absent one counts as 0.
      return compare(operand, Comparison::Equal, "", n.low.value_or(0));
    case Op::Less:
      return compare(operand, Comparison::Less, "", n.low.value_or(0));
    case Op::LessOrEqual:
      return compare(operand, Comparison::LessOrEqual, "", n.low.value_or(0));
    case Op::Greater:
      return compare(operand, Comparison::Greater, "", n.low.value_or(0));
    case Op::GreaterOrEqual:
      return compare(operand, Comparison::GreaterOrEqual, "", n.low.value_or(0));
    case Op::Contains:
      break;
  }
  return {};
}

Predicate term(const Node& n, const LookupNames& names, const std::string& since) {
  const Columns& c = columns();
  const Comparison how = n.op == Op::Equal ? Comparison::Equal : Comparison::Contains;
  switch (n.field) {
    case Field::Word: {
      // A bare word looks in nine places, the note among them, and always by Contains. Category
      // and grade are searched here by their stored codes, so a word does not need the lookup
      // files.
      Predicate p = any_text({c.last, c.first, c.team, c.company, c.number, c.location, c.category,
                              c.grade, Operand::kNote},
                             Comparison::Contains, n.text);
      return p;
    }
    case Field::Name:
      return any_text({c.last, c.first}, how, n.text);
    case Field::Last:
      return any_text({c.last}, how, n.text);
    case Field::First:
      return any_text({c.first}, how, n.text);
    case Field::Team:
      return any_text({c.team}, how, n.text);
    case Field::Co:
      return any_text({c.company}, how, n.text);
    case Field::No:
      return any_text({c.number}, how, n.text);
    case Field::Loc:
      return any_text({c.location}, how, n.text);
    case Field::Note:
      return any_text({Operand::kNote}, how, n.text);
    case Field::Cat:
      return code_term(n, c.category, names.categories);
    case Field::Grade:
      return code_term(n, c.grade, names.grades);
    case Field::Year:
      return number_term(n, {c.year});
    case Field::Bought:
      return number_term(n, {c.bought});
    case Field::Value:
      return number_term(n, {c.value});
    case Field::Cost:
      return number_term(n, {c.cost});
    case Field::Gain:
      // Gain is not a single column: the operand names value and cost together, and sort_terms()
      // uses the same pair.
      return number_term(n, {c.value, c.cost});
    case Field::Change: {
      platform::Operand change{c.value};
      change.change = true;
      change.since = day_number(since);
      return number_term(n, change);
    }
    case Field::Since:
      return {};  // every card: it only dates the change terms
    case Field::Dup: {
      Predicate p;
      p.kind = Predicate::Kind::Repeated;
      p.fields = {c.category, c.company, c.year, c.number};
      // Matched to `fields` by position: the card number alone goes through card_number_key(), so
      // 07 and 7 count as the same number.
      p.normalisers = {nullptr, nullptr, nullptr, card_number_key};
      return p;
    }
  }
  return {};
}

std::string trimmed(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

// Every entry of a lookup file: its code and its name; the record buffer kept.
template <size_t C, size_t N>
std::vector<std::pair<std::string, std::string>> entries_of(platform::IndexedFile& file,
                                                            const platform::String<C>& code,
                                                            const platform::String<N>& name) {
  std::vector<std::pair<std::string, std::string>> out;
  const size_t size = file.spec().record_size;
  auto* buffer = static_cast<uint8_t*>(file.record_buffer());
  // The scan reads records into the buffer that `code` and `name` are read from, so its bytes are
  // copied first and put back at the end; a record the caller has there survives the lookup. The
  // collected pairs own their strings and are not touched by that.
  const std::vector<uint8_t> kept(buffer, buffer + size);
  file.scan(-1, [&] {
    out.emplace_back(trimmed(code.trimmed()), trimmed(name.trimmed()));
    return true;
  });
  std::memcpy(buffer, kept.data(), size);
  return out;
}

}  // namespace

// Blanks at both ends go, letters become upper case, and the first run of digits loses its leading
// zeros; later runs keep theirs. So a007b01 becomes A7B01: both zeros before the 7 are skipped,
// then b ends the number and 01 is copied.
std::string card_number_key(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  std::string out;
  out.reserve(text.size());
  bool in_digits = false, digits_done = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool digit = c >= '0' && c <= '9';
    if (digit && !digits_done) {
      const bool next_digit = i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9';
      // A zero is dropped only while another digit follows, so 000 still leaves 0.
      if (!in_digits && c == '0' && next_digit) continue;  // a leading zero
      in_digits = true;
    } else if (in_digits) {
      digits_done = true;
    }
    out += static_cast<char>(platform::to_upper_cp437(static_cast<uint8_t>(c)));
  }
  return out;
}

// Stops at the first cat or grade term; a tree without one can be run without reading CATEGORY and
// GRADES.
bool uses_lookup_names(const Node& tree) {
  if (tree.kind == Node::Kind::Term) return tree.field == Field::Cat || tree.field == Field::Grade;
  for (const Node& n : tree.parts)
    if (uses_lookup_names(n)) return true;
  return false;
}

LookupNames read_lookup_names() {
  LookupNames names;
  names.categories = entries_of(CATEGORY, CAT::CATCODE, CAT::CATEGORIES);
  // Returning here leaves the error of the first read in place for the caller, who must check
  // error_code() before using the names.
  if (platform::error_code() != 0) return names;
  names.grades = entries_of(GRADES, GRA::GRADECODE, GRA::GRADING);
  return names;
}

// Checks the form and the ranges, with day 1 to 31 in every month. Text that passes can go to
// day_number(), whose std::stoi calls throw on a piece without a number.
bool is_iso_date(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (text[i] < '0' || text[i] > '9') return false;
  const int month = (text[5] - '0') * 10 + (text[6] - '0');
  const int day = (text[8] - '0') * 10 + (text[9] - '0');
  return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

// Not a count of days but the digits read as one number: 2024-03-05 gives 20240305. Later dates
// give larger values, so they compare correctly, but subtracting two does not give the days
// between them. Text of another length gives 0.
int32_t day_number(const std::string& date) {
  if (date.size() != 10) return 0;
  return static_cast<int32_t>(std::stoi(date.substr(0, 4)) * 10000 +
                              std::stoi(date.substr(5, 2)) * 100 + std::stoi(date.substr(8, 2)));
}

// Searches depth first and left to right; the first non-empty date wins and further since: terms
// are ignored.
std::string since_of(const Node& tree) {
  if (tree.kind == Node::Kind::Term) return tree.field == Field::Since ? tree.text : "";
  for (const Node& n : tree.parts)
    if (std::string since = since_of(n); !since.empty()) return since;
  return "";
}

namespace {

bool is_since(const Node& n) {
  return n.kind == Node::Kind::Term && n.field == Field::Since;
}

Predicate predicate_of(const Node& tree, const LookupNames& names, const std::string& since) {
  switch (tree.kind) {
    case Node::Kind::All:
      return {};
    case Node::Kind::And:
    case Node::Kind::Or: {
      std::vector<Predicate> parts;
      // A since: term is left out because its default predicate finds every card and would make an
      // Or match everything.
      for (const Node& n : tree.parts)
        if (!is_since(n)) parts.push_back(predicate_of(n, names, since));
      if (parts.empty()) return {};  // a since: term alone
      Predicate p;
      p.kind = tree.kind == Node::Kind::And ? Predicate::Kind::And : Predicate::Kind::Or;
      p.parts = std::move(parts);
      return p;
    }
    case Node::Kind::Not: {
      Predicate p;
      p.kind = Predicate::Kind::Not;
      // since: is no condition: negated, it still finds every card.
      if (is_since(tree.parts.at(0))) return {};
      p.parts.push_back(predicate_of(tree.parts.at(0), names, since));
      return p;
    }
    case Node::Kind::Term:
      return term(tree, names, since);
  }
  return {};
}

}  // namespace

Predicate to_predicate(const Node& tree, const LookupNames& names) {
  // The date is taken from the whole tree before anything is converted, so a since: term reaches
  // every change term, even one in another group.
  return predicate_of(tree, names, since_of(tree));
}

std::string_view order_name(Order order) {
  static constexpr std::string_view kNames[] = {"name", "value",   "gain",
                                                "year", "company", "location"};
  // The enum value is the index, so kNames must follow the order of Order's values.
  return kNames[static_cast<int>(order)];
}

std::optional<Order> order_named(std::string_view name) {
  for (Order o : kOrders)
    if (order_name(o) == name) return o;
  return std::nullopt;
}

std::vector<SortTerm> sort_terms(Order order) {
  const Columns& c = columns();
  // The terms of the chosen order come first; last name, first name, year and record number then
  // settle ties. Name adds nothing because those are already its terms.
  std::vector<SortTerm> terms;
  switch (order) {
    case Order::Name:
      break;
    case Order::Value:
      terms.push_back({{c.value}, true});
      break;
    case Order::Gain:
      terms.push_back({{c.value, c.cost}, true});
      break;
    case Order::Year:
      terms.push_back({{c.year}});
      break;
    case Order::Company:
      for (int f : {c.company, c.year, c.category, c.number}) terms.push_back({{f}});
      break;
    case Order::Location:
      terms.push_back({{c.location}});
      break;
  }
  for (int f : {c.last, c.first, c.year, c.recno}) terms.push_back({{f}});
  return terms;
}

namespace {

// The tree as CARDFILE's predicate, with the lookup names read where it needs them; false when
// their read failed (the store's error state tells it).
bool predicate_of(const Node& tree, Predicate& out) {
  LookupNames names;
  // error_code() is asked only after a read, so an error left from earlier does not stop a query
  // that needs no names.
  if (uses_lookup_names(tree)) {
    names = read_lookup_names();
    if (platform::error_code() != 0) return false;
  }
  out = to_predicate(tree, names);
  return true;
}

void take(platform::Found& found, Result& out) {
  out.cards = std::move(found.pointers);
  out.count = found.count;
  // find_cards() and count_cards() both ask for cost, then value; changing that order there means
  // changing it here. Without two sums, cost and value stay as Result{} set them.
  if (found.sums.size() == 2) {
    out.cost = found.sums[0];
    out.value = found.sums[1];
  }
  out.stopped = found.stopped;
}

}  // namespace

void find_cards(const Node& tree, Order order, Result& out, const std::function<bool()>& go_on) {
  // Cleared before anything can fail, so a failed name read leaves an empty result instead of the
  // previous query's cards.
  out = Result{};
  Predicate where;
  if (!predicate_of(tree, where)) return;
  const Columns& c = columns();
  platform::Found found;
  CARDFILE.find(where, sort_terms(order), {c.cost, c.value}, found, go_on);
  take(found, out);
}

void first_cards(const Node& tree, Order order, size_t limit, Result& out,
                 const std::function<bool()>& go_on) {
  out = Result{};
  Predicate where;
  if (!predicate_of(tree, where)) return;
  platform::Found found;
  CARDFILE.find_first(where, sort_terms(order), limit, found, go_on);
  take(found, out);
  // The search is bounded by `limit`, so no total is reported; the size of `cards` tells how many
  // came back.
  out.count = 0;
}

void count_cards(const Node& tree, Result& out, const std::function<bool()>& go_on) {
  out = Result{};
  Predicate where;
  if (!predicate_of(tree, where)) return;
  const Columns& c = columns();
  platform::Found found;
  // Counting needs only the condition and the two sums, so no order is passed.
  CARDFILE.count(where, {c.cost, c.value}, found, go_on);
  take(found, out);
}

}  // namespace query
