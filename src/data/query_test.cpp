// The query language against a seeded random collection: what each query finds through the
// store, against the same question answered here from the exported cards by a filter of the
// test's own; the orders and totals likewise; and every kind of malformed query.
#include "data/query.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "data/columns.h"
#include "data/files.h"
#include "platform/store/store.h"
#include "platform/ui/cp437.h"
#include "testing/cards.h"
#include "testing/scenario.h"

namespace {

using platform::RecordPointer;
using platform::utf8_to_cp437;

// ---- the collection ----

std::string cp(const char* utf8) {
  // Lets the expected texts be written in readable UTF-8 while they are compared as code page 437
  // bytes, the form in which the exported cards are held here.
  return utf8_to_cp437(utf8);
}

// The list must not be empty, since size() - 1 would wrap around. The result refers into the list
// and lives as long as it does.
template <class T>
const T& pick(std::mt19937_64& rng, const std::vector<T>& from) {
  return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(rng)];
}
// Both ends are included, so between(rng, 0, 2) == 0 holds about one time in three.
int64_t between(std::mt19937_64& rng, int64_t low, int64_t high) {
  return std::uniform_int_distribution<int64_t>(low, high)(rng);
}

// A note of up to three lines of words (texts that SQL or a pattern would read otherwise among
// them), or none.
std::string random_note(std::mt19937_64& rng) {
  static const std::vector<std::string> words = {
      "ROOKIE",   "CARD",     "ERROR", "OR",
      "'QUOTE'",  "\"DQ\"",   "50%",   "A_B",
      "C:\\DIR",  "SIGNED",   "DUP",   "ROOKIE CARD",
      "(RC)",     "SELECT *", "--",    "'; DROP TABLE RECORDS; --",
      cp("MÜNZE")};
  // About half the cards have no note, which gives note="" something to find.
  if (between(rng, 0, 1) == 0) return "";
  // Three lines of 50 characters in one blank-filled text; lines that are not drawn stay blank.
  std::string note(150, ' ');
  const int lines = static_cast<int>(between(rng, 1, 3));
  for (int l = 0; l < lines; ++l) {
    std::string line;
    while (true) {
      const std::string& w = pick(rng, words);
      // The added one is the blank between words, so a line does not exceed 50 characters. The
      // words are all far shorter than that, so the first one fits and a drawn line has at least
      // one word.
      if (line.size() + w.size() + 1 > 50) break;
      line += (line.empty() ? "" : " ") + w;
      if (between(rng, 0, 2) == 0) break;
    }
    // Replaces as many characters as it writes, which keeps the note at 150 and the later lines at
    // their columns.
    note.replace(static_cast<size_t>(l) * 50, line.size(), line);
  }
  return note;
}

// The names are chosen to overlap. BALL is in three category names, MINT is in two grade names but
// equals one, and Z is both a code and its name, so the contains and equals forms of cat and grade
// give different answers. The files must be open.
void add_lookups() {
  for (auto [code, name] : {std::pair{"B", "BASEBALL"},
                            {"F", "FOOTBALL"},
                            {"H", "HOCKEY"},
                            {"K", "BASKETBALL"},
                            {"Z", "Z"}}) {
    CAT::CATCODE = code;
    CAT::CATEGORIES = name;
    CATEGORY.add();
  }
  for (auto [code, name] : {std::pair{"MT", "MINT"}, {"NM", "NEAR MINT"}, {"EX", "EXCELLENT"}}) {
    GRA::GRADECODE = code;
    GRA::GRADING = name;
    GRADES.add();
  }
}

// Gives n + 15 cards with record numbers counting up from 1 without a repeat, which the name key
// needs to break its last ties. The order of the draws is part of the collection: one more draw in
// the middle changes the cards after it.
std::vector<testing_support::Card> random_cards(std::mt19937_64& rng, int n) {
  const std::vector<std::string> cats = {"B", "F", "H", "K", "", "Z"};
  const std::vector<std::string> companies = {"TOPPS",      "FLEER",   "DONRUSS",
                                              "UPPER DECK", "50% OFF", "O_PEE"};
  // 1, 7, 07 and 007 test the leading zeros, T7 and T07 the zeros after a letter, and 0 and 00 the
  // case where one zero has to remain.
  const std::vector<std::string> numbers = {"1",  "7",   "07", "007", "12", "12A",
                                            "T7", "T07", "0",  "00",  "100"};
  // Beside ordinary names there are letters above 127, the characters SQL and its patterns treat
  // specially (quote, percent sign, underscore, backslash), and words that the query language or
  // SQL has a use for.
  const std::vector<std::string> lasts = {
      "SMITH",       "SMYTH", cp("MÜLLER"), cp("ÉCLAIR"), "O'NEIL", "DROP_TABLE", "A%B",
      "BACK\\SLASH", "OR",    "SELECT",     "JONES",      cp("ÇA"), "\"QUOTED\"", "ROOKIE"};
  const std::vector<std::string> firsts = {"JOHN", "JO", "ANNE", cp("ÅSA"), "BOX"};
  const std::vector<std::string> teams = {"CUBS", "METS", "NEW YORK METS", "RED SOX", ""};
  const std::vector<std::string> grades = {"MT", "NM", "EX", ""};
  // BOX 1 is also the beginning of BOX 12, so a contained text and an exact one find different
  // cards. SAFE:2 can be searched for only in quotes.
  const std::vector<std::string> locations = {"BOX 1", "BOX 2", "BOX 12", "SAFE", "", "SAFE:2"};
  std::vector<testing_support::Card> cards;
  for (int i = 0; i < n; ++i) {
    testing_support::Card c;
    c.rn = i + 1;
    c.cat = pick(rng, cats);
    c.year = static_cast<int>(between(rng, 1980, 1995));
    c.company = pick(rng, companies);
    c.number = pick(rng, numbers);
    c.last = pick(rng, lasts);
    c.first = pick(rng, firsts);
    c.team = pick(rng, teams);
    c.grade = pick(rng, grades);
    // About a third of the cards have no year bought, so that bought:0 and bought>0 both find
    // some.
    c.bought = between(rng, 0, 2) == 0 ? 0 : static_cast<int>(between(rng, 1990, 2020));
    c.cost = between(rng, 0, 3) == 0 ? 0 : between(rng, 0, 60000);
    // Amounts are hundredths, up to 600.00. About one card in five gets its cost as its value,
    // because gain=0 would hardly be met by chance.
    c.value = between(rng, 0, 4) == 0 ? c.cost : between(rng, 0, 60000);
    c.location = pick(rng, locations);
    c.note = random_note(rng);
    cards.push_back(c);
  }
  // Cards held twice, their card numbers written another way.
  for (int i = 0; i < 15; ++i) {
    // Copied from the first n cards, so a copy is not copied again, though the same card may be
    // drawn twice.
    testing_support::Card c = cards[static_cast<size_t>(between(rng, 0, n - 1))];
    c.rn = static_cast<int>(cards.size()) + 1;
    // A copy of a 7 is written 07 and must still count as the same card number.
    if (c.number == "7") c.number = "07";
    // The last name is drawn again because the duplicate test does not look at names: the copy has
    // to be found by category, company, year and number.
    c.last = pick(rng, lasts);
    cards.push_back(c);
  }
  return cards;
}

// ---- the cards as the export gives them ----

struct Exported {
  // One card as the export shows it. The filters below work on these texts, so their answers do
  // not come from the code that turns a query into a condition.
  RecordPointer pointer = 0;
  std::map<std::string, std::string> v;  // column name -> value (code page 437)
  std::string note150;                   // the note's lines run together, trailing blanks cut
  // at() throws for a column name that does not exist, so a misspelt name in a filter stops the
  // test instead of comparing with a blank.
  const std::string& operator[](const char* column) const { return v.at(column); }
};

// Takes an amount with a point and two decimals. The sign is read from the text because the whole
// part of -0.50 is zero and has lost it: 0 * 100 - 50 gives -50.
int64_t hundredths(const std::string& money) {
  const size_t point = money.find('.');
  const bool negative = !money.empty() && money[0] == '-';
  const int64_t whole = std::stoll(money.substr(0, point));
  const int64_t frac = std::stoll(money.substr(point + 1));
  return whole * 100 + (negative ? -frac : frac);
}

// Every card of CARDFILE in record order, each column as exported.
std::vector<Exported> export_cards() {
  std::vector<Exported> out;
  CARDFILE.set_record_order();
  for (;;) {
    CARDFILE.read_next();
    // The loop ends at the first read that sets an error code, whatever the code is. SetUp
    // therefore compares the number of cards read with the number added.
    if (platform::error_code() != 0) break;
    Exported e;
    e.pointer = CARDFILE.pointer();
    for (const columns::Column& c : columns::card_columns())
      e.v[std::string(c.name)] = columns::value_text(c);
    // The lines of the exported note, each padded to the line width, run together.
    std::string lines = e.v["NOTES"], run;
    // lines was copied before this conversion and still has its newlines, which the loop below
    // needs for finding the ends of the lines.
    for (auto& [name, value] : e.v) value = utf8_to_cp437(value);  // a newline becomes '?'

    size_t start = 0;
    for (int l = 0; l < kNoteLines; ++l) {
      const size_t end = lines.find('\n', start);
      std::string line =
          utf8_to_cp437(lines.substr(start, end == std::string::npos ? end : end - start));
      // Padded after the conversion, when a character is one byte; in UTF-8 an accented letter
      // would count as two and shift the next line. The padding puts the second line at character
      // 50, as in the stored note.
      line.resize(kNoteLineWidth, ' ');
      run += line;
      if (end == std::string::npos) break;
      start = end + 1;
    }
    while (!run.empty() && run.back() == ' ') run.pop_back();
    // With the trailing blanks cut, a card without a note has an empty text here, which is what
    // the filter for note="" tests.
    e.note150 = run;
    out.push_back(e);
  }
  return out;
}

// ---- the test's own filter ----

using Filter = std::function<bool(const Exported&)>;

bool has(const std::string& field, const std::string& text) {
  return field.find(text) != std::string::npos;
}
// Goes field by field, so a text is not found across the border of two fields. Category and grade
// count with their codes and not their names: the word B finds code B, but does not find FOOTBALL
// through its name.
bool word(const Exported& c, const std::string& w) {
  for (const char* f : {"LASTNAME", "FIRSTNAME", "CARDTEAM", "ISSUECOMPANY", "CARDNUMBER",
                        "LOCATION", "CATEGORY", "CARDGRADE"})
    if (has(c[f], w)) return true;
  return has(c.note150, w);
}
// The point decides the scale: 1987 stays 1987, and 12.50 becomes 1250, the hundredths the filters
// compare with.
int64_t num(const Exported& c, const char* f) {
  const std::string& s = c[f];
  return s.find('.') == std::string::npos ? std::stoll(s) : hundredths(s);
}
// The card number as a collector compares them: the first digits without leading zeros.
std::string same_number(std::string s) {
  const size_t d = s.find_first_of("0123456789");
  if (d == std::string::npos) return s;
  // Stops at the last digit of the run, so 00 keeps one zero. For T07, d is 1 and z is 2: one
  // character is erased and T7 remains. The zeros of 100 stay because the run does not begin with
  // them. Upper-casing and trimming are left out, as the numbers drawn above need neither.
  size_t z = d;
  while (z + 1 < s.size() && s[z] == '0' && std::isdigit(static_cast<unsigned char>(s[z + 1]))) ++z;
  return s.erase(d, z - d);
}

// The cards held more than once, by a count over every card.
std::set<RecordPointer> duplicates(const std::vector<Exported>& cards) {
  std::map<std::string, int> count;
  // The separator keeps neighbouring fields apart, so that two different cards cannot give the
  // same key by one field running into the next.
  auto key = [](const Exported& c) {
    return c["CATEGORY"] + '\x01' + c["ISSUECOMPANY"] + '\x01' + c["ISSUEYEAR"] + '\x01' +
           same_number(c["CARDNUMBER"]);
  };
  // Two passes, because the first of two equal cards is known to be a duplicate only after the
  // second has been counted. Each holder is in the result, not just the extra copies.
  for (const Exported& c : cards) ++count[key(c)];
  std::set<RecordPointer> out;
  for (const Exported& c : cards)
    if (count[key(c)] > 1) out.insert(c.pointer);
  return out;
}

// The name key's order: texts compared as blank-padded bytes, then year and record number.
int compare_text(const std::string& a, const std::string& b, size_t width) {
  // Padding makes a short text compare by blanks: JO comes before JOHN because a blank is less
  // than H. memcmp compares unsigned bytes, so letters above 127 follow the ASCII ones.
  std::string pa = a, pb = b;
  pa.resize(width, ' ');
  pb.resize(width, ' ');
  const int c = std::memcmp(pa.data(), pb.data(), width);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}
// Record numbers are unique in this collection, so 0 comes out only for a card compared with
// itself. The sorts using this have one possible result and can be compared with the store's list
// item by item.
int compare_name_key(const Exported& a, const Exported& b) {
  if (int c = compare_text(a["LASTNAME"], b["LASTNAME"], 25)) return c;
  if (int c = compare_text(a["FIRSTNAME"], b["FIRSTNAME"], 25)) return c;
  if (num(a, "ISSUEYEAR") != num(b, "ISSUEYEAR"))
    return num(a, "ISSUEYEAR") < num(b, "ISSUEYEAR") ? -1 : 1;
  if (num(a, "RECORDNUMBER") != num(b, "RECORDNUMBER"))
    return num(a, "RECORDNUMBER") < num(b, "RECORDNUMBER") ? -1 : 1;
  return 0;
}

// Each test gets a collection of its own, built again from the same seed, so a test may change the
// cards without affecting another.
class Query : public ::testing::Test {
 protected:
  // Fixed, so that a failure can be repeated. Another seed gives another collection, and the
  // checks that certain queries find something may then no longer hold.
  static constexpr uint64_t kSeed = 20270102;

  void SetUp() override {
    s.open_files();
    add_lookups();
    std::mt19937_64 rng(kSeed);
    const std::vector<testing_support::Card> cards = random_cards(rng, 400);
    size_t next = 0;
    // The callback fills the record for the next card and returns true, or returns false when the
    // list is used up.
    CARDFILE.add_all([&] {
      if (next == cards.size()) return false;
      testing_support::fill_card(cards[next++]);
      return true;
    });
    ASSERT_EQ(platform::error_code(), 0) << platform::error_text();
    cards_ = export_cards();
    // The tests compare against cards_, so a collection that was read back short must stop the
    // test here and not pass as the truth.
    ASSERT_EQ(cards_.size(), cards.size());
    dups_ = duplicates(cards_);
  }

  // What the store finds for a query (UTF-8), in name order.
  query::Result found(const std::string& q, query::Order order = query::Order::Name) {
    const query::Parsed p = query::parse(utf8_to_cp437(q));
    // The message is read only when the expectation fails, which is when there is an error to read
    // it from.
    EXPECT_FALSE(p.error) << q << ": " << p.error->message;
    query::Result r;
    query::find_cards(p.tree, order, r);
    EXPECT_EQ(platform::error_code(), 0) << platform::error_text();
    // Any query a test runs through found() is thus also checked for its first page and its count.
    same_page_and_count(p.tree, order, r);
    return r;
  }

  // The first page FIND shows before the rest, and the count with the totals it shows next,
  // are those of the whole list.
  static void same_page_and_count(const query::Node& tree, query::Order order,
                                  const query::Result& whole) {
    // Small against the 415 cards, so broad queries are cut off at the page while narrow ones fit
    // whole; min() below covers the second case.
    constexpr size_t kPage = 12;
    query::Result page, counted;
    query::first_cards(tree, order, kPage, page);
    EXPECT_EQ(platform::error_code(), 0) << platform::error_text();
    const size_t n = std::min(kPage, whole.cards.size());
    EXPECT_EQ(page.cards, std::vector<RecordPointer>(whole.cards.begin(),
                                                     whole.cards.begin() + static_cast<long>(n)));
    query::count_cards(tree, counted);
    EXPECT_EQ(platform::error_code(), 0) << platform::error_text();
    // Counting must leave the list empty; the number is told by count alone.
    EXPECT_TRUE(counted.cards.empty());
    EXPECT_EQ(counted.count, static_cast<int64_t>(whole.cards.size()));
    EXPECT_EQ(counted.cost, whole.cost);
    EXPECT_EQ(counted.value, whole.value);
  }

  // The cards of the filter, in name order.
  std::vector<RecordPointer> expected(const Filter& f) const {
    // Pointers into cards_, which is not changed while they are in use, so the cards and their
    // maps are not copied for sorting.
    std::vector<const Exported*> hits;
    for (const Exported& c : cards_)
      if (f(c)) hits.push_back(&c);
    std::sort(hits.begin(), hits.end(),
              [](const Exported* a, const Exported* b) { return compare_name_key(*a, *b) < 0; });
    std::vector<RecordPointer> out;
    for (const Exported* c : hits) out.push_back(c->pointer);
    return out;
  }

  testing_support::Scenario s;
  // The cards the filters are asked about. A test that changes the file has to export them again,
  // as the one with the sqlite3 connection does.
  std::vector<Exported> cards_;
  // Worked out once, in SetUp. It is not renewed when a test reloads cards_, so cases with dup do
  // not belong in such a test.
  std::set<RecordPointer> dups_;
};

// A query and the same question put as a filter in C++. The filter is written out by hand for each
// query, so a mistake in the parser or in the condition shows as a difference.
struct Case {
  const char* query;  // UTF-8, as typed
  Filter filter;
};

// The lists are compared item by item, which checks the name order along with the cards found. The
// totals are added up here from the exported amounts.
TEST_F(Query, EachQueryFindsWhatTheExportedCardsAnswer) {
  auto loc = [](const Exported& c) { return c["LOCATION"]; };
  const Case cases[] = {
      // Words, case, code page 437 letters.
      {"", [](auto&) { return true; }},
      {"SMITH", [](auto& c) { return word(c, "SMITH"); }},
      {"smith", [](auto& c) { return word(c, "SMITH"); }},
      {"müller", [](auto& c) { return word(c, cp("MÜLLER")); }},
      {"Éc", [](auto& c) { return word(c, cp("ÉC")); }},
      {"åsa", [](auto& c) { return word(c, cp("ÅSA")); }},
      {"box", [](auto& c) { return word(c, "BOX"); }},
      {"mt", [](auto& c) { return word(c, "MT"); }},
      {"B", [](auto& c) { return word(c, "B"); }},
      {"rookie", [](auto& c) { return word(c, "ROOKIE"); }},
      {"\"ROOKIE CARD\"", [](auto& c) { return word(c, "ROOKIE CARD"); }},
      // Each text field, : and =.
      {"name:SM", [](auto& c) { return has(c["LASTNAME"], "SM") || has(c["FIRSTNAME"], "SM"); }},
      {"name=JO", [](auto& c) { return c["LASTNAME"] == "JO" || c["FIRSTNAME"] == "JO"; }},
      {"NAME=box", [](auto& c) { return c["LASTNAME"] == "BOX" || c["FIRSTNAME"] == "BOX"; }},
      {"last:SM", [](auto& c) { return has(c["LASTNAME"], "SM"); }},
      {"last=SMITH", [](auto& c) { return c["LASTNAME"] == "SMITH"; }},
      {"last=SMIT", [](auto& c) { return c["LASTNAME"] == "SMIT"; }},
      {"first:AN", [](auto& c) { return has(c["FIRSTNAME"], "AN"); }},
      {"first=JO", [](auto& c) { return c["FIRSTNAME"] == "JO"; }},
      {"team:METS", [](auto& c) { return has(c["CARDTEAM"], "METS"); }},
      {"team=METS", [](auto& c) { return c["CARDTEAM"] == "METS"; }},
      {"team=\"new york mets\"", [](auto& c) { return c["CARDTEAM"] == "NEW YORK METS"; }},
      {"Team:\"york m\"", [](auto& c) { return has(c["CARDTEAM"], "YORK M"); }},
      {"team=\"\"", [](auto& c) { return c["CARDTEAM"].empty(); }},
      {"co:UPPER", [](auto& c) { return has(c["ISSUECOMPANY"], "UPPER"); }},
      {"co=topps", [](auto& c) { return c["ISSUECOMPANY"] == "TOPPS"; }},
      {"no=7", [](auto& c) { return c["CARDNUMBER"] == "7"; }},
      {"no:7", [](auto& c) { return has(c["CARDNUMBER"], "7"); }},
      {"no=07", [](auto& c) { return c["CARDNUMBER"] == "07"; }},
      {"no:t", [](auto& c) { return has(c["CARDNUMBER"], "T"); }},
      {"loc:BOX", [&](auto& c) { return has(loc(c), "BOX"); }},
      {"loc=BOX", [&](auto& c) { return loc(c) == "BOX"; }},
      {"loc=\"BOX 2\"", [&](auto& c) { return loc(c) == "BOX 2"; }},
      {"loc:\"BOX 1\"", [&](auto& c) { return has(loc(c), "BOX 1"); }},
      {"loc=\"\"", [&](auto& c) { return loc(c).empty(); }},
      {"loc:\"SAFE:2\"", [&](auto& c) { return has(loc(c), "SAFE:2"); }},
      {"note:ROOKIE", [](auto& c) { return has(c.note150, "ROOKIE"); }},
      {"note:\"ROOKIE CARD\"", [](auto& c) { return has(c.note150, "ROOKIE CARD"); }},
      {"note=\"\"", [](auto& c) { return c.note150.empty(); }},
      {"note:münze", [](auto& c) { return has(c.note150, cp("MÜNZE")); }},
      // cat and grade: a code, or names holding (equal to) the text.
      {"cat=B", [](auto& c) { return c["CATEGORY"] == "B"; }},
      {"cat:b",  // the code B, and BASEBALL, FOOTBALL, BASKETBALL
       [](auto& c) { return c["CATEGORY"] == "B" || c["CATEGORY"] == "F" || c["CATEGORY"] == "K"; }},
      {"cat:BASE", [](auto& c) { return c["CATEGORY"] == "B"; }},
      {"cat:ket", [](auto& c) { return c["CATEGORY"] == "K"; }},
      {"cat=BASEBALL", [](auto& c) { return c["CATEGORY"] == "B"; }},
      {"cat:ball",
       [](auto& c) { return c["CATEGORY"] == "B" || c["CATEGORY"] == "F" || c["CATEGORY"] == "K"; }},
      {"cat=\"\"", [](auto& c) { return c["CATEGORY"].empty(); }},
      {"cat:Z", [](auto& c) { return c["CATEGORY"] == "Z"; }},
      {"cat:NONE", [](auto&) { return false; }},
      {"grade:MINT", [](auto& c) { return c["CARDGRADE"] == "MT" || c["CARDGRADE"] == "NM"; }},
      {"grade=MINT", [](auto& c) { return c["CARDGRADE"] == "MT"; }},
      {"grade=nm", [](auto& c) { return c["CARDGRADE"] == "NM"; }},
      {"grade:M", [](auto& c) { return c["CARDGRADE"] == "MT" || c["CARDGRADE"] == "NM"; }},
      {"grade=\"\"", [](auto& c) { return c["CARDGRADE"].empty(); }},
      // Numbers: ranges and comparisons.
      {"year:1985", [](auto& c) { return num(c, "ISSUEYEAR") == 1985; }},
      {"year:1985-1990", [](auto& c) { return num(c, "ISSUEYEAR") >= 1985 && num(c, "ISSUEYEAR") <= 1990; }},
      {"year:1990-", [](auto& c) { return num(c, "ISSUEYEAR") >= 1990; }},
      {"year:-1985", [](auto& c) { return num(c, "ISSUEYEAR") <= 1985; }},
      {"year>1990", [](auto& c) { return num(c, "ISSUEYEAR") > 1990; }},
      {"year>=1990", [](auto& c) { return num(c, "ISSUEYEAR") >= 1990; }},
      {"year<1985", [](auto& c) { return num(c, "ISSUEYEAR") < 1985; }},
      {"YEAR<=1985", [](auto& c) { return num(c, "ISSUEYEAR") <= 1985; }},
      {"year=1987", [](auto& c) { return num(c, "ISSUEYEAR") == 1987; }},
      {"bought:0", [](auto& c) { return num(c, "YEARBOUGHT") == 0; }},
      {"bought:2000-2010", [](auto& c) { return num(c, "YEARBOUGHT") >= 2000 && num(c, "YEARBOUGHT") <= 2010; }},
      {"bought>0", [](auto& c) { return num(c, "YEARBOUGHT") > 0; }},
      {"value>50", [](auto& c) { return num(c, "VALUE") > 5000; }},
      {"value>=100.50", [](auto& c) { return num(c, "VALUE") >= 10050; }},
      {"value:10-20.5", [](auto& c) { return num(c, "VALUE") >= 1000 && num(c, "VALUE") <= 2050; }},
      {"value:.5-", [](auto& c) { return num(c, "VALUE") >= 50; }},
      {"value<1", [](auto& c) { return num(c, "VALUE") < 100; }},
      {"value=0", [](auto& c) { return num(c, "VALUE") == 0; }},
      {"cost:-5", [](auto& c) { return num(c, "COST") <= 500; }},
      {"cost>=499.99", [](auto& c) { return num(c, "COST") >= 49999; }},
      {"cost=0", [](auto& c) { return num(c, "COST") == 0; }},
      {"gain>0", [](auto& c) { return num(c, "VALUE") - num(c, "COST") > 0; }},
      {"gain<-10", [](auto& c) { return num(c, "VALUE") - num(c, "COST") < -1000; }},
      {"gain>=-10.5", [](auto& c) { return num(c, "VALUE") - num(c, "COST") >= -1050; }},
      {"gain=0", [](auto& c) { return num(c, "VALUE") == num(c, "COST"); }},
      {"gain<=0", [](auto& c) { return num(c, "VALUE") <= num(c, "COST"); }},
      {"gain>100", [](auto& c) { return num(c, "VALUE") - num(c, "COST") > 10000; }},
      // dup, negation, and, or, brackets.
      {"dup", [&](auto& c) { return dups_.count(c.pointer) > 0; }},
      {"DUP", [&](auto& c) { return dups_.count(c.pointer) > 0; }},
      {"-dup", [&](auto& c) { return dups_.count(c.pointer) == 0; }},
      {"dup loc:BOX", [&](auto& c) { return dups_.count(c.pointer) > 0 && has(loc(c), "BOX"); }},
      {"\"dup\"", [](auto& c) { return word(c, "DUP"); }},
      {"-loc:SAFE", [&](auto& c) { return !has(loc(c), "SAFE"); }},
      {"-note:ROOKIE", [](auto& c) { return !has(c.note150, "ROOKIE"); }},
      {"-loc:SAFE -dup", [&](auto& c) { return !has(loc(c), "SAFE") && dups_.count(c.pointer) == 0; }},
      {"smith or jones", [](auto& c) { return word(c, "SMITH") || word(c, "JONES"); }},
      {"smith OR jones", [](auto& c) { return word(c, "SMITH") || word(c, "JONES"); }},
      {"loc:BOX year>1990 or SAFE",
       [&](auto& c) { return (has(loc(c), "BOX") && num(c, "ISSUEYEAR") > 1990) || word(c, "SAFE"); }},
      {"loc:BOX (year>1990 or SAFE)",
       [&](auto& c) { return has(loc(c), "BOX") && (num(c, "ISSUEYEAR") > 1990 || word(c, "SAFE")); }},
      {"-(loc:BOX or loc:SAFE)", [&](auto& c) { return !has(loc(c), "BOX") && !has(loc(c), "SAFE"); }},
      {"(cat=B or cat=F) -(value<10)",
       [](auto& c) { return (c["CATEGORY"] == "B" || c["CATEGORY"] == "F") && num(c, "VALUE") >= 1000; }},
      {"((year:1980-1985 or year:1990-) (grade=MT or grade=NM)) or dup",
       [&](auto& c) {
         // The lower bound 1980 needs no test because no card is older than that. What the two
         // ranges leave out is 1986 to 1989.
         const int64_t y = num(c, "ISSUEYEAR");
         return ((y <= 1985 || y >= 1990) && (c["CARDGRADE"] == "MT" || c["CARDGRADE"] == "NM")) ||
                dups_.count(c.pointer) > 0;
       }},
      {"a or b or c", [](auto& c) { return word(c, "A") || word(c, "B") || word(c, "C"); }},
      {"--dup", [&](auto& c) { return dups_.count(c.pointer) > 0; }},
      // Quotes; OR as a word; texts SQL or a pattern would read otherwise.
      {"\"OR\"", [](auto& c) { return word(c, "OR"); }},
      {"-or", [](auto& c) { return !word(c, "OR"); }},
      {"\"O'NEIL\"", [](auto& c) { return word(c, "O'NEIL"); }},
      {"o'neil", [](auto& c) { return word(c, "O'NEIL"); }},
      {"last=\"\"\"QUOTED\"\"\"", [](auto& c) { return c["LASTNAME"] == "\"QUOTED\""; }},
      {"note:\"\"\"DQ\"\"\"", [](auto& c) { return has(c.note150, "\"DQ\""); }},
      {"note:'QUOTE'", [](auto& c) { return has(c.note150, "'QUOTE'"); }},
      {"note:\"(RC)\"", [](auto& c) { return has(c.note150, "(RC)"); }},
      {"(\"(rc)\")", [](auto& c) { return word(c, "(RC)"); }},
      {"%", [](auto& c) { return word(c, "%"); }},
      {"_", [](auto& c) { return word(c, "_"); }},
      {"a%b", [](auto& c) { return word(c, "A%B"); }},
      {"co:\"50%\"", [](auto& c) { return has(c["ISSUECOMPANY"], "50%"); }},
      {"o_pee", [](auto& c) { return word(c, "O_PEE"); }},
      {"\\", [](auto& c) { return word(c, "\\"); }},
      {"back\\slash", [](auto& c) { return word(c, "BACK\\SLASH"); }},
      {"note:\"C:\\DIR\"", [](auto& c) { return has(c.note150, "C:\\DIR"); }},
      {"\"'; DROP TABLE RECORDS; --\"", [](auto& c) { return word(c, "'; DROP TABLE RECORDS; --"); }},
      {"\"' OR 1=1 --\"", [](auto& c) { return word(c, "' OR 1=1 --"); }},
      {"select", [](auto& c) { return word(c, "SELECT"); }},
      {"\"SELECT *\"", [](auto& c) { return word(c, "SELECT *"); }},
      {"drop_table", [](auto& c) { return word(c, "DROP_TABLE"); }},
      {"last=\"OR\"", [](auto& c) { return c["LASTNAME"] == "OR"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    const std::vector<RecordPointer> want = expected(c.filter);
    const query::Result r = found(c.query);
    EXPECT_EQ(r.cards, want);
    int64_t cost = 0, value = 0;
    // Summed over cards_ and not over the result, so a card the store missed or added also shows
    // in the totals.
    for (const Exported& e : cards_)
      if (c.filter(e)) cost += num(e, "COST"), value += num(e, "VALUE");
    EXPECT_EQ(r.cost, cost);
    EXPECT_EQ(r.value, value);
  }
  // None of them changed a card.
  EXPECT_EQ(export_cards().size(), cards_.size());
  // The cases cover what they mean to: some find cards, none but the empty query finds all.
  EXPECT_FALSE(found("dup").cards.empty());
  // A query that finds nothing agrees with a filter that finds nothing, so the cases with special
  // texts prove something only if such cards exist.
  EXPECT_FALSE(found("note:\"ROOKIE CARD\"").cards.empty());
  EXPECT_FALSE(found("\"'; DROP TABLE RECORDS; --\"").cards.empty());
}

// Takes the cards the store found, sorts them here by the order's own terms and then the name key,
// and compares the two lists. Whether they are the right cards is settled by the test before this
// one.
TEST_F(Query, EachOrderAsTheExportedCardsSortAndTheTotals) {
  using query::Order;
  auto gain = [](const Exported& c) { return num(c, "VALUE") - num(c, "COST"); };
  // Each order's own terms, before the name key.
  const std::pair<Order, std::function<int(const Exported&, const Exported&)>> orders[] = {
      {Order::Name, [](auto&, auto&) { return 0; }},
      {Order::Value,
       [](auto& a, auto& b) {
         // High to low, so the greater value gives -1 and comes first.
         return num(a, "VALUE") == num(b, "VALUE") ? 0 : num(a, "VALUE") > num(b, "VALUE") ? -1 : 1;
       }},
      {Order::Gain,
       [&](auto& a, auto& b) { return gain(a) == gain(b)  ? 0
                                      : gain(a) > gain(b) ? -1
                                                          : 1; }},
      {Order::Year,
       [](auto& a, auto& b) {
         return num(a, "ISSUEYEAR") == num(b, "ISSUEYEAR")  ? 0
                : num(a, "ISSUEYEAR") < num(b, "ISSUEYEAR") ? -1
                                                            : 1;
       }},
      {Order::Company,
       [](auto& a, auto& b) {
         // The widths are those to which the texts are padded for comparison. The card number
         // compares as plain text, not as the duplicate test does: 07 comes before 7 here.
         if (int c = compare_text(a["ISSUECOMPANY"], b["ISSUECOMPANY"], 15)) return c;
         if (num(a, "ISSUEYEAR") != num(b, "ISSUEYEAR"))
           return num(a, "ISSUEYEAR") < num(b, "ISSUEYEAR") ? -1 : 1;
         if (int c = compare_text(a["CATEGORY"], b["CATEGORY"], 1)) return c;
         return compare_text(a["CARDNUMBER"], b["CARDNUMBER"], 4);
       }},
      {Order::Location,
       [](auto& a, auto& b) { return compare_text(a["LOCATION"], b["LOCATION"], 10); }},
  };
  for (const char* q : {"", "loc:BOX", "-dup gain>-100", "co=TOPPS", "year:1988", "name:SM",
                        "loc=\"BOX 2\" value>100", "last=SMITH or loc=SAFE"}) {
    // These queries are ASCII, which is the same in code page 437, so they need no conversion.
    const query::Parsed p = query::parse(q);
    ASSERT_FALSE(p.error);
    for (const auto& [order, by] : orders) {
      SCOPED_TRACE(std::string(query::order_name(order)) + " " + q);
      query::Result r;
      query::find_cards(p.tree, order, r);
      ASSERT_EQ(platform::error_code(), 0);
      same_page_and_count(p.tree, order, r);
      std::vector<const Exported*> want;
      std::map<RecordPointer, const Exported*> by_pointer;
      for (const Exported& e : cards_) by_pointer[e.pointer] = &e;
      // A set drops repeats. If the store listed a card twice, the list sorted from this set would
      // be shorter than r.cards and the comparison below would fail.
      std::set<RecordPointer> wanted(r.cards.begin(), r.cards.end());
      // Starts in pointer order, so any agreement with the store's order comes from the sort below
      // and not from copying its sequence.
      std::vector<RecordPointer> sorted(wanted.begin(), wanted.end());
      // The same set as the name order found, sorted here.
      query::Result named;
      // The order may change the sequence but not the cards, nor the cost and value added up over
      // them.
      query::find_cards(p.tree, Order::Name, named);
      EXPECT_EQ(wanted, std::set<RecordPointer>(named.cards.begin(), named.cards.end()));
      std::sort(sorted.begin(), sorted.end(), [&](RecordPointer a, RecordPointer b) {
        const Exported& x = *by_pointer[a];
        const Exported& y = *by_pointer[b];
        // The order's own terms decide first; the name key is asked only on a tie.
        if (int c = by(x, y)) return c < 0;
        return compare_name_key(x, y) < 0;
      });
      EXPECT_EQ(r.cards, sorted);
      EXPECT_EQ(r.cost, named.cost);
      EXPECT_EQ(r.value, named.value);
    }
  }
  EXPECT_EQ(query::order_named("company"), Order::Company);
  // An unknown name gives no value, and does not fall back to one of the orders.
  EXPECT_EQ(query::order_named("price"), std::nullopt);
}

// Cards another program (the sqlite3 tool) changed while the files are open, so that the key
// files no longer agree with them: what is found, its first page and its count are those of the
// cards as they are now.
TEST_F(Query, CardsAnotherProgramChangedAreFoundAsTheyAreNow) {
  CARDFILE.end_snapshot();  // the reads' transaction, which would keep the tool waiting
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2("CARDFILE.DAT", &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  // Written by SQL straight into the table, past the store. ZED and 1999 do not occur in the
  // random collection, so the cards found by them are the changed ones; rows whose number divides
  // by 15 get both changes.
  ASSERT_EQ(sqlite3_exec(db,
                         "UPDATE records SET LOCATION = 'SAFE' WHERE rowid % 3 = 0;"
                         "UPDATE records SET LASTNAME = 'ZED', ISSUEYEAR = 1999 "
                         "WHERE rowid % 5 = 0;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK)
      << sqlite3_errmsg(db);
  sqlite3_close(db);
  // The export reads the changed file, so the filters answer for the cards as they now stand.
  cards_ = export_cards();
  const Case cases[] = {
      {"loc=SAFE", [](auto& c) { return c["LOCATION"] == "SAFE"; }},
      {"last=ZED", [](auto& c) { return c["LASTNAME"] == "ZED"; }},
      {"name:ZE", [](auto& c) { return has(c["LASTNAME"], "ZE") || has(c["FIRSTNAME"], "ZE"); }},
      {"year:1999", [](auto& c) { return num(c, "ISSUEYEAR") == 1999; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    const std::vector<RecordPointer> want = expected(c.filter);
    // An empty answer would mean the update did not reach the file, and the comparison below would
    // then prove nothing.
    EXPECT_FALSE(want.empty());
    EXPECT_EQ(found(c.query).cards, want);
    // For the other orders only the set of cards is compared with the filter; the sequence is
    // compared in name order above. found() still checks that the first page and the count agree
    // with the whole list.
    for (query::Order order : query::kOrders) {
      const query::Result r = found(c.query, order);
      EXPECT_EQ(std::set<RecordPointer>(r.cards.begin(), r.cards.end()),
                std::set<RecordPointer>(want.begin(), want.end()));
    }
  }
}

// Goes over the values that occur in the collection, so the terms include blank ones, names in
// quotes, locations with a colon and letters above 127. A value must survive being written as a
// term and parsed again.
TEST_F(Query, AnExactTermFindsTheCardsOfThatValue) {
  struct Field {
    const char* prefix;
    const char* column;
  };
  for (const Field f :
       {Field{"team", "CARDTEAM"}, Field{"loc", "LOCATION"}, Field{"last", "LASTNAME"},
        Field{"co", "ISSUECOMPANY"}, Field{"year", "ISSUEYEAR"}}) {
    std::set<std::string> values;
    for (const Exported& e : cards_) values.insert(e[f.column]);
    for (const std::string& v : values) {
      // The value is in code page 437 already and goes to the parser as it is; converting it as
      // UTF-8 would spoil the letters above 127.
      const std::string term = query::exact_term(f.prefix, v);
      SCOPED_TRACE(term);
      const query::Parsed p = query::parse(term);
      ASSERT_FALSE(p.error) << p.error->message;
      query::Result r;
      query::find_cards(p.tree, query::Order::Name, r);
      EXPECT_EQ(r.cards, expected([&](auto& c) { return c[f.column] == v; }));
    }
  }
  // Trailing blanks are cut and inner ones kept, and it is the inner blank that calls for the
  // quotes.
  EXPECT_EQ(query::exact_term("loc", "BOX 2     "), "loc=\"BOX 2\"");
  EXPECT_EQ(query::exact_term("last", "\"Q\""), "last=\"\"\"Q\"\"\"");
  EXPECT_EQ(query::exact_term("team", ""), "team=\"\"");
  EXPECT_EQ(query::exact_term("year", "1987"), "year=1987");
}

// ---- without a collection ----

TEST(QueryText, ArgumentsAreTermsWhoseBlanksBelongToTheirValue) {
  // Only the text is compared, it is not parsed: value>="1 0" is what the argument has to become,
  // although the parser then refuses it as an amount.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{}, ""},
      {{"loc=BOX 2", "value>50"}, "loc=\"BOX 2\" value>50"},
      {{"-loc:BOX 2"}, "-loc:\"BOX 2\""},
      {{"value>=1 0"}, "value>=\"1 0\""},
      {{"ROOKIE CARD"}, "\"ROOKIE CARD\""},
      {{"-ROOKIE CARD"}, "-\"ROOKIE CARD\""},
      {{"loc=\"BOX 2\""}, "loc=\"BOX 2\""},
      {{"smith", "or", "jones"}, "smith or jones"},
      {{"xyz:A B"}, "\"xyz:A B\""},  // no field: a text
  };
  for (const auto& [args, q] : cases) EXPECT_EQ(query::query_of_arguments(args), q);
}

TEST(QueryText, CardNumbersAsTheDuplicateTestComparesThem) {
  // Only the first run of digits loses its zeros: in 1-07 that run is the 1, so the 07 stays. A
  // number without digits is kept, and an empty one stays empty.
  const std::pair<const char*, const char*> cases[] = {
      {"7", "7"},       {"07", "7"},   {"007", "7"},     {" 07 ", "7"},  {"0", "0"},
      {"00", "0"},      {"t07", "T7"}, {"T007A", "T7A"}, {"12A", "12A"}, {"100", "100"},
      {"1-07", "1-07"}, {"", ""},      {"A", "A"},
  };
  for (auto [in, out] : cases) EXPECT_EQ(query::card_number_key(in), out) << in;
}

TEST(QueryText, AMalformedQuerySaysWhatIsAccepted) {
  // The messages are compared in full, because they are what tells the user the accepted form. The
  // first one lists the prefixes in table order, so a new prefix in kPrefixes has to be added here
  // as well.
  const std::pair<std::string, std::string> cases[] = {
      {"xyz:1",
       "Unknown field XYZ; fields: name last first team cat co no grade loc note year bought "
       "value cost gain change since"},
      {"loc:", "loc: needs a value; loc=\"\" finds a blank one"},
      {"year=", "year= needs a value"},
      {"\"open", "A quote is left open: close it with \""},
      {"loc=\"BOX", "A quote is left open: close it with \""},
      {"a\"b\"", "A quote inside a word: put the whole word in quotes"},
      {"loc=A\"B\"", "A quote inside a value: put the whole value in quotes"},
      {"\"ab\"c", "Leave a blank after the closing quote"},
      {"(a", "A bracket is left open: close it with )"},
      {"(a (b)", "A bracket is left open: close it with )"},
      {"a)", "A ) without its ("},
      {"()", "Nothing inside the brackets ( )"},
      {"or a", "or goes between two terms, as in loc:BOX or loc:SAFE (\"OR\" searches for OR)"},
      {"a or", "or goes between two terms, as in loc:BOX or loc:SAFE (\"OR\" searches for OR)"},
      {"a or or b",
       "or goes between two terms, as in loc:BOX or loc:SAFE (\"OR\" searches for OR)"},
      {"(or a)", "or goes between two terms, as in loc:BOX or loc:SAFE (\"OR\" searches for OR)"},
      {"-", "A term must follow -, as in -dup or -loc:SAFE"},
      {"a - b", "A term must follow -, as in -dup or -loc:SAFE"},
      {"year:abc", "year takes a whole number: year:1987, year:1987-1990, year>=1987"},
      {"year:19.5", "year takes a whole number: year:1987, year:1987-1990, year>=1987"},
      {"year:-", "year takes a whole number: year:1987, year:1987-1990, year>=1987"},
      {"year:1985-1990-2000", "year takes a whole number: year:1987, year:1987-1990, year>=1987"},
      {"year>x", "year takes a whole number: year>1987"},
      {"year:1990-1985", "year:1990-1985 runs backwards: write the lower number first"},
      {"value:1,000",
       "value takes an amount such as 50 or 12.50, without a thousands comma: value:50, "
       "value:50-100, value>=50"},
      {"value>12.345",
       "value takes an amount such as 50 or 12.50, without a thousands comma: value>50"},
      {"cost<12.", "cost takes an amount such as 50 or 12.50, without a thousands comma: cost<50"},
      {"gain:5", "gain takes > >= < <= or =, as in gain>0 or gain<-10"},
      {"name>5", "name takes : or =, as in name:SMITH, name=SMITH or name=\"\""},
      {"cat<=B", "cat takes : or =, as in cat:B, cat=B or cat=\"\""},
      {"dup:x", "dup takes no value: write dup, or -dup for the cards held once"},
      {"note:a:b", "Put a value that holds : < > or = in quotes"},
      {":x", "A term cannot begin with :; put a text in quotes"},
      {"note:(RC)", "Put a value that holds a bracket in quotes"},
      {"loc=A(B)", "Put a value that holds a bracket in quotes"},
      {"smith(jones)", "Put a word that holds a bracket in quotes, or a blank before the bracket"},
      {"=x", "A term cannot begin with =; put a text in quotes"},
      {std::string(41, '(') + "a" + std::string(41, ')'), "Too many brackets inside one another"},
  };
  for (const auto& [q, message] : cases) {
    SCOPED_TRACE(q);
    const query::Parsed p = query::parse(q);
    ASSERT_TRUE(p.error);
    EXPECT_EQ(p.error->message, message);
    // No half-read tree is left behind: after an error the tree is the default one, even where
    // good terms came before the mistake.
    EXPECT_EQ(p.tree.kind, query::Node::Kind::All);
  }
  // Where the term it concerns begins.
  EXPECT_EQ(query::parse("loc:BOX year:x").error->at, 8u);
  // The open bracket is noticed at the end of the text, but the error points to the bracket
  // itself, at offset 2.
  EXPECT_EQ(query::parse("a (b c").error->at, 2u);
  // A closing bracket right after a value or a word ends its group; quoted, a bracket is text.
  for (const char* q : {"(loc=A)", "(smith)", "note:\"(RC)\"", "(a (b))"})
    EXPECT_FALSE(query::parse(q).error) << q;
  // Forty brackets deep is still a query.
  EXPECT_FALSE(query::parse(std::string(40, '(') + "a" + std::string(40, ')')).error);
}

}  // namespace
