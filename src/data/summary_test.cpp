// The collection summary against the same question asked of the data file by this test: a
// GROUP BY over CARDFILE.DAT with the sqlite3 library, on seeded random collections, for every
// grouping, a few queries and every sort; each group's exact term finds exactly its cards; an
// empty collection has only a total of zeros.
#include "data/summary.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "data/files.h"
#include "platform/ui/cp437.h"
#include "testing/cards.h"
#include "testing/scenario.h"

namespace {

using summary::By;
using summary::Sort;

// Both ends of the distribution count, hence size() - 1; `from` must hold at least one element, or
// that subtraction wraps round. The result refers into the vector, which must outlive its use.
template <class T>
const T& pick(std::mt19937_64& rng, const std::vector<T>& from) {
  return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(rng)];
}
// Both ends are included, so between(rng, 0, 2) == 0 holds for about one card in three.
int64_t between(std::mt19937_64& rng, int64_t low, int64_t high) {
  return std::uniform_int_distribution<int64_t>(low, high)(rng);
}

// These maps fill the lookup files and also make the expected names, so the two sides agree on
// every code. The random cards use codes from outside them too ("Q", "XX" and blank).
const std::map<std::string, std::string> kCategories = {
    {"B", "BASEBALL"}, {"F", "FOOTBALL"}, {"H", "HOCKEY"}};
const std::map<std::string, std::string> kGrades = {{"MT", "MINT"}, {"NM", "NEAR MINT"}};

// Each pass sets the lookup file's fields and then adds the record they make, so both fields must
// be set before add().
void add_lookups() {
  for (const auto& [code, name] : kCategories) {
    CAT::CATCODE = code;
    CAT::CATEGORIES = name;
    CATEGORY.add();
  }
  for (const auto& [code, name] : kGrades) {
    GRA::GRADECODE = code;
    GRA::GRADING = name;
    GRADES.add();
  }
}

// Cards whose values repeat, so that groups hold several; a category and a grade that their
// tables do not hold, blanks, code page 437 letters and texts SQL would read otherwise.
std::vector<testing_support::Card> random_cards(std::mt19937_64& rng, int n) {
  // The literals here are UTF-8 while the cards hold code page 437, so those with accented letters
  // go through this first.
  const auto cp = [](const char* s) { return platform::utf8_to_cp437(s); };
  const std::vector<std::string> cats = {"B", "F", "H", "", "Q"};
  const std::vector<std::string> companies = {"TOPPS", "FLEER", "O'PEE", "50% OFF", cp("ÉLAN")};
  const std::vector<std::string> lasts = {"SMITH", "SMYTH", cp("MÜLLER"), "O'NEIL",
                                          "A_B",   "OR",    "ZED"};
  const std::vector<std::string> firsts = {"JOHN", "", cp("ÅSA")};
  const std::vector<std::string> teams = {"CUBS", "METS", "NEW YORK METS", "", cp("ÇA VA")};
  const std::vector<std::string> grades = {"MT", "NM", "", "XX"};
  const std::vector<std::string> locations = {"BOX 1", "BOX 2", "", "SAFE", "\"Q\""};
  std::vector<testing_support::Card> cards;
  for (int i = 0; i < n; ++i) {
    testing_support::Card c;
    c.rn = i + 1;
    c.cat = pick(rng, cats);
    c.year = static_cast<int>(between(rng, 1985, 1992));
    c.company = pick(rng, companies);
    c.number = std::to_string(between(rng, 1, 30));
    c.last = pick(rng, lasts);
    c.first = pick(rng, firsts);
    c.team = pick(rng, teams);
    c.grade = pick(rng, grades);
    // About a third of the cards get 0, which fills the "(none)" group of the year bought.
    c.bought = between(rng, 0, 2) == 0 ? 0 : static_cast<int>(between(rng, 1990, 1994));
    c.cost = between(rng, 0, 3) == 0 ? 0 : between(rng, 0, 9999999);
    c.value = between(rng, 0, 5) == 0 ? 0 : between(rng, 0, 9999999);
    c.location = pick(rng, locations);
    // About half the cards carry the note; the notes test below counts them by exactly this text.
    c.note = between(rng, 0, 1) == 0 ? "" : "ROOKIE CARD";
    cards.push_back(c);
  }
  return cards;
}

// ---- the test's own answer: the data file asked with GROUP BY ----

struct Expected {
  std::string name, term;
  int64_t cards = 0, cost = 0, value = 0;
};

// A null column gives a null pointer, read here as the empty text. The data file holds UTF-8, so
// the text is turned into code page 437 to compare with the names a summary gives.
std::string text_at(sqlite3_stmt* s, int i) {
  const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
  return platform::utf8_to_cp437(t ? t : "");
}

// The columns each grouping groups by in the data file, and how its name is made of them.
struct Question {
  // This list stands both in the SELECT and in the GROUP BY. The coalesce calls put nulls in one
  // group with blanks or zeros, as the summary must.
  const char* columns;
  std::function<std::string(sqlite3_stmt*)> name;
};

Question question(By by) {
  // The inner function keeps a reference to the map, which is sound only because the maps passed
  // are constants that live as long as the program. "B" gives "B BASEBALL"; a code without an
  // entry, such as "Q", stands alone.
  auto code_name = [](const std::map<std::string, std::string>& names) {
    return [&names](sqlite3_stmt* s) {
      const std::string code = text_at(s, 0);
      const auto it = names.find(code);
      if (it == names.end()) return code;
      return code.empty() ? it->second : code + " " + it->second;
    };
  };
  auto text = [](sqlite3_stmt* s) { return text_at(s, 0); };
  auto number = [](sqlite3_stmt* s) { return std::to_string(sqlite3_column_int64(s, 0)); };
  switch (by) {
    case By::Team:
      return {"coalesce(CARDTEAM, '')", text};
    case By::Year:
      return {"ISSUEYEAR", number};
    case By::Category:
      return {"coalesce(CATEGORY, '')", code_name(kCategories)};
    case By::Company:
      return {"coalesce(ISSUECOMPANY, '')", text};
    case By::Grade:
      return {"coalesce(CARDGRADE, '')", code_name(kGrades)};
    case By::Location:
      return {"coalesce(LOCATION, '')", [](sqlite3_stmt* s) {
                const std::string t = text_at(s, 0);
                return t.empty() ? std::string("(blank)") : t;
              }};
    case By::Player:
      // A blank first name drops the comma too: "SMITH, JOHN", but "SMITH" alone.
      return {"coalesce(LASTNAME, ''), coalesce(FIRSTNAME, '')", [](sqlite3_stmt* s) {
                const std::string first = text_at(s, 1);
                return text_at(s, 0) + (first.empty() ? "" : ", " + first);
              }};
    case By::Bought:
      return {"coalesce(YEARBOUGHT, 0)", [](sqlite3_stmt* s) {
                const int64_t y = sqlite3_column_int64(s, 0);
                return y == 0 ? std::string("(none)") : std::to_string(y);
              }};
    case By::Set:
      // Blank parts are passed over with their separator, so 1987 with no company and category B
      // gives "1987 B". The year is always there.
      return {"ISSUEYEAR, coalesce(ISSUECOMPANY, ''), coalesce(CATEGORY, '')", [](sqlite3_stmt* s) {
                std::string name = std::to_string(sqlite3_column_int64(s, 0));
                for (int i : {1, 2})
                  if (!text_at(s, i).empty()) name += " " + text_at(s, i);
                return name;
              }};
  }
  return {};
}

// The groups of the data file in the name order (each column's values as blank-padded code
// page 437 bytes, numbers by value), asked with GROUP BY; `where` is SQL of this test's own.
std::vector<Expected> grouped_by_sql(By by, const std::string& where) {
  const Question q = question(by);
  sqlite3* db = nullptr;
  // A connection of the test's own, beside the open CARDFILE, so that the answer owes nothing to
  // the store's code. It only reads.
  EXPECT_EQ(sqlite3_open_v2("CARDFILE.DAT", &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  const std::string sql = std::string("SELECT ") + q.columns +
                          ", count(*), sum(COST), sum(VALUE) FROM records WHERE " + where +
                          " GROUP BY " + q.columns;
  sqlite3_stmt* s = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  // The three sums come last, so the columns before them are the grouping's: one for most
  // groupings, two for Player, three for Set. The indexes n, n + 1 and n + 2 below rest on this
  // order.
  const int n = sqlite3_column_count(s) - 3;
  struct Sorted {
    std::vector<std::string> keys;
    Expected e;
  };
  std::vector<Sorted> rows;
  while (sqlite3_step(s) == SQLITE_ROW) {
    Sorted r;
    for (int i = 0; i < n; ++i) {
      std::string key = text_at(s, i);
      if (sqlite3_column_type(s, i) == SQLITE_INTEGER) {
        char digits[32];
        // Leading zeros to a fixed width make the order of the bytes the order of the numbers, as
        // long as none is negative: the years here and 0 are not.
        std::snprintf(digits, sizeof digits, "%020lld", sqlite3_column_int64(s, i));
        key = digits;
      } else {
        // Blanks up to one width make texts compare as fixed-width keys do. The width must be no
        // less than the longest text, as resize would cut a longer one.
        key.resize(40, ' ');
      }
      r.keys.push_back(key);
    }
    r.e.name = q.name(s);
    r.e.cards = sqlite3_column_int64(s, n);
    // The file keeps amounts in whole units with a fraction, the summary in hundredths. Rounding
    // takes away what binary fractions leave over: a sum just below 12.34 still gives 1234.
    r.e.cost = std::llround(sqlite3_column_double(s, n + 1) * 100);  // a null sum reads as 0
    r.e.value = std::llround(sqlite3_column_double(s, n + 2) * 100);
    rows.push_back(r);
  }
  sqlite3_finalize(s);
  sqlite3_close(db);
  // SQL promises no order without ORDER BY, and UTF-8 bytes order accented letters differently
  // from code page 437. The keys compare column by column: for a set the year first, then company,
  // then category.
  std::sort(rows.begin(), rows.end(), [](const Sorted& a, const Sorted& b) {
    return a.keys < b.keys;  // std::string compares bytes as unsigned char
  });
  std::vector<Expected> out;
  for (const Sorted& r : rows) out.push_back(r.e);
  return out;
}

// The rows must come in name order. The stable sort then leaves ties in that order, and
// Sort::Name, whose key is 0 for every row, moves nothing.
std::vector<Expected> sorted(std::vector<Expected> rows, Sort sort) {
  auto key = [sort](const Expected& e) {
    return sort == Sort::Cards   ? e.cards
           : sort == Sort::Value ? e.value
           : sort == Sort::Gain  ? e.value - e.cost
                                 : 0;
  };
  std::stable_sort(rows.begin(), rows.end(),
                   [&](const Expected& a, const Expected& b) { return key(a) > key(b); });
  return rows;
}

// The share in tenths of a per cent, rounded half up (values are not negative here).
std::string share(int64_t value, int64_t total) {
  if (total == 0) return "";
  // Adding half the divisor before dividing rounds in whole numbers: 2 of 3 gives (4000 + 3) / 6 =
  // 667, shown as "66.7".
  const int64_t tenths = (2 * value * 1000 + total) / (2 * total);
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

// Every test gets a collection built afresh from its seed, so none sees what another did. Inside
// this namespace the plain name Summary means this fixture; the type under test is written
// summary::Summary.
class Summary : public ::testing::TestWithParam<uint64_t> {
 protected:
  void SetUp() override {
    s.open_files();
    add_lookups();
    std::mt19937_64 rng(GetParam());
    const std::vector<testing_support::Card> cards =
        random_cards(rng, static_cast<int>(between(rng, 150, 500)));
    size_t next = 0;
    // The callback fills in one card per call and returns false once the cards run out, which ends
    // the adding.
    CARDFILE.add_all([&] {
      if (next == cards.size()) return false;
      testing_support::fill_card(cards[next++]);
      return true;
    });
    ASSERT_EQ(platform::error_code(), 0) << platform::error_text();
    // Nulls, as another program (the sqlite3 tool) may leave them: a null groups with the
    // blank text or 0.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2("CARDFILE.DAT", &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // The three steps overlap on purpose or not at all by row: row 77 loses its team, year bought
    // and cost together, row 14 only its team. The changes go past the store, straight into the
    // table.
    ASSERT_EQ(sqlite3_exec(db,
                           "UPDATE records SET CARDTEAM = NULL WHERE rowid % 7 = 0;"
                           "UPDATE records SET YEARBOUGHT = NULL, COST = NULL WHERE rowid % 11 = 0;"
                           "UPDATE records SET LOCATION = NULL WHERE rowid % 13 = 0;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
  }

  // Takes the query as UTF-8, as typed in this source. The checks are EXPECT and not ASSERT
  // because an ASSERT can stand only in a function that returns nothing.
  summary::Summary summarised(const char* q, By by, Sort sort) {
    const query::Parsed p = query::parse(platform::utf8_to_cp437(q));
    EXPECT_FALSE(p.error) << q;
    summary::Summary out;
    summary::summarise(p.tree, by, sort, out);
    EXPECT_EQ(platform::error_code(), 0) << platform::error_text();
    return out;
  }

  testing_support::Scenario s;
};

struct QueryCase {
  const char* query;  // as typed
  const char* where;  // the same question as this test asks it of the data file
};
// Each pair must mean the same for nulls as well. Without its coalesce, instr would give null for
// a null location and SQL would drop the card, though it has no BOX in it. The quote in O'PEE is
// doubled for SQL only.
const QueryCase kQueries[] = {
    {"", "1"},
    {"value>50000", "VALUE > 50000"},
    {"-loc:BOX", "instr(coalesce(LOCATION, ''), 'BOX') = 0"},
    {"co=\"o'pee\" or year:1985-1987",
     "ISSUECOMPANY = 'O''PEE' OR ISSUEYEAR BETWEEN 1985 AND 1987"},
};

TEST_P(Summary, EveryGroupingAndSortGivesWhatAGroupByOverTheDataFileGives) {
  for (const QueryCase& qc : kQueries) {
    for (By by : summary::kGroupings) {
      // Asked once per query and grouping, since the sorts change only the order of the groups.
      const std::vector<Expected> want_by_name = grouped_by_sql(by, qc.where);
      for (Sort sort : summary::kSorts) {
        SCOPED_TRACE(std::string(qc.query) + " by " + std::string(summary::by_name(by)) + " sort " +
                     std::string(summary::sort_name(sort)));
        const summary::Summary got = summarised(qc.query, by, sort);
        const std::vector<Expected> want = sorted(want_by_name, sort);
        // An ASSERT, because the loop below indexes both lists by the same i.
        ASSERT_EQ(got.rows.size(), want.size());
        // The expected totals are added up from the expected groups, so a group missing from the
        // summary's own total shows up.
        int64_t cards = 0, cost = 0, value = 0;
        for (const Expected& e : want) {
          cards += e.cards;
          cost += e.cost;
          value += e.value;
        }
        for (size_t i = 0; i < want.size(); ++i) {
          SCOPED_TRACE(platform::cp437_to_utf8(want[i].name));
          EXPECT_EQ(got.name(got.rows[i]), want[i].name);
          EXPECT_EQ(got.rows[i].cards, want[i].cards);
          EXPECT_EQ(got.rows[i].cost, want[i].cost);
          EXPECT_EQ(got.rows[i].value, want[i].value);
          EXPECT_EQ(got.rows[i].gain(), want[i].value - want[i].cost);
          // The left side divides by the summary's total and the right side by this test's, so a
          // wrong total can upset the shares too.
          EXPECT_EQ(summary::share_text(got.rows[i].value, got.total.value),
                    share(want[i].value, value));
        }
        EXPECT_EQ(got.total.cards, cards);
        EXPECT_EQ(got.total.cost, cost);
        EXPECT_EQ(got.total.value, value);
      }
    }
  }
}

// Each group's term, run as a query, finds the group's cards: what Enter on the row opens.
TEST_P(Summary, EachGroupsExactTermFindsItsCards) {
  for (By by : summary::kGroupings) {
    const summary::Summary all = summarised("", by, Sort::Name);
    // Without a group the loop would check nothing and the test would pass.
    ASSERT_FALSE(all.rows.empty());
    for (const summary::Row& r : all.rows) {
      const std::string term = all.term(r);
      SCOPED_TRACE(platform::cp437_to_utf8(term));
      // The term is code page 437 already and goes to the parser as it is, unlike the typed
      // queries in summarised().
      const query::Parsed p = query::parse(term);
      ASSERT_FALSE(p.error) << p.error->message;
      query::Result found;
      query::find_cards(p.tree, query::Order::Name, found);
      EXPECT_EQ(static_cast<int64_t>(found.cards.size()), r.cards);
      EXPECT_EQ(found.cost, r.cost);
      EXPECT_EQ(found.value, r.value);
      // Joined to another query as FIND joins it, it keeps to that query's cards.
      const summary::Summary part = summarised("value>50000", by, Sort::Name);
      // The parentheses hold the first query together, so that the term narrows all of it even if
      // it contains an "or".
      const query::Parsed joined = query::parse("(value>50000) " + term);
      ASSERT_FALSE(joined.error);
      query::find_cards(joined.tree, query::Order::Name, found);
      // Stays 0 when the group has no card over that value; the joined query must then find none.
      // Groups are matched by term, as their places differ between the two summaries.
      int64_t in_part = 0;
      for (const summary::Row& q : part.rows)
        if (part.term(q) == term) in_part = q.cards;
      EXPECT_EQ(static_cast<int64_t>(found.cards.size()), in_part);
    }
  }
}

TEST_P(Summary, AWordOfTheNotesGroupsTheCardsWithThatNote) {
  int64_t with_note = 0;
  CARDFILE.scan(-1, [&] {
    // "ROOKIE CARD" is 11 bytes long; comparing just those leaves out whatever follows in the
    // notes buffer. Returning true goes on to the next card.
    with_note += std::string(reinterpret_cast<const char*>(NOTES.bytes), 11) == "ROOKIE CARD";
    return true;
  });
  const summary::Summary got = summarised("rookie", By::Year, Sort::Name);
  EXPECT_EQ(got.total.cards, with_note);
  // Guards against a collection without notes, where 0 would equal 0.
  EXPECT_GT(with_note, 0);
}

// Fixed seeds make a failure repeatable; each test above runs once for each of them.
INSTANTIATE_TEST_SUITE_P(Seeds, Summary, ::testing::Values(1u, 20270102u, 987654321u));

// Uses no fixture, so neither cards nor lookup names are added before the summaries are made.
TEST(SummaryOfNothing, AnEmptyCollectionOrAQueryThatFindsNothingHasOnlyATotalOfZeros) {
  testing_support::Scenario s;
  s.open_files();
  for (By by : summary::kGroupings) {
    summary::Summary out;
    summary::summarise(query::parse("").tree, by, Sort::Value, out);
    EXPECT_EQ(platform::error_code(), 0);
    EXPECT_TRUE(out.rows.empty());
    EXPECT_EQ(out.name(out.total), "TOTAL");
    EXPECT_EQ(out.term(out.total), "");
    EXPECT_EQ(out.total.cards, 0);
    EXPECT_EQ(out.total.value, 0);
    EXPECT_EQ(summary::share_text(out.total.value, out.total.value), "");
    // With a total of 0 the share is empty text, yet the line keeps its width: the seven blanks at
    // the end are the separator and the six columns of the share.
    EXPECT_EQ(summary::row_line(out, out.total, summary::Cost::Shown),
              "TOTAL                         0             0.00             0.00              0.00"
              "       ");
  }
}

TEST(SummaryShare, OneDecimalRoundedHalfAwayFromZeroBlankWithoutATotal) {
  struct Case {
    int64_t value, total;
    const char* text;
  };
  // 1 of 2000 is exactly half a tenth and goes up to "0.1"; 1 of 2001 falls just short and gives
  // "0.0". A total of 0 gives no text even for a value of 5.
  const Case cases[] = {
      {0, 0, ""},       {5, 0, ""},
      {1, 3, "33.3"},   {2, 3, "66.7"},
      {1, 2000, "0.1"}, {1, 2001, "0.0"},
      {7, 7, "100.0"},  {-1, 3, "-33.3"},
      {1, 8, "12.5"},   {999999999999, 999999999999, "100.0"},
      {0, 12, "0.0"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(summary::share_text(c.value, c.total), c.text) << c.value << "/" << c.total;
}

TEST(SummaryNames, GroupingsAndSortsByTheirNames) {
  for (By by : summary::kGroupings) {
    // Goes there and back, so two groupings sharing a name would fail here.
    EXPECT_EQ(summary::by_named(summary::by_name(by)), by);
    EXPECT_EQ(summary::previous(summary::next(by)), by);
  }
  // The two ends of the list, where the step has to wrap round.
  EXPECT_EQ(summary::next(By::Set), By::Team);
  EXPECT_EQ(summary::previous(By::Team), By::Set);
  EXPECT_EQ(summary::by_title(By::Bought), "YEAR BOUGHT");
  // A name must match in full: "teams" is not taken for "team".
  EXPECT_FALSE(summary::by_named("teams"));
  for (Sort s : summary::kSorts) EXPECT_EQ(summary::sort_named(summary::sort_name(s)), s);
}

}  // namespace
