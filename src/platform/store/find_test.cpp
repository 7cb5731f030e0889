// find() and group(): a tree of conditions over a small file, the order and sums of what it
// finds, the groups it makes, and values that SQL would take for its own (quotes, wildcards,
// keywords) taken as plain text.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/store/store.h"
#include "platform/ui/cp437.h"
#include "platform/ui/types.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

struct Item {
  String<10> name;
  Decimal<5, 0> qty;
  Decimal<5, 2> price;
  Decimal<5, 2> cost;
};
static_assert(sizeof(Item) == 21);
using ItemNote = String<20>;

enum Field { kName, kQty, kPrice, kCost };

const FileSpec kItems{"ITEMS",
                      sizeof(Item),
                      {{"NAME", 0, 10, FieldKind::Text},
                       {"QTY", 10, 3, FieldKind::Decimal, 5, 0},
                       {"PRICE", 13, 4, FieldKind::Decimal, 5, 2},
                       {"COST", 17, 4, FieldKind::Decimal, 5, 2}},
                      {{"BYNAME", {kName}, true}},
                      sizeof(ItemNote)};

struct Row {
  const char* name;  // UTF-8
  int qty;
  int64_t price, cost;  // hundredths
  const char* note = "";
};

Predicate compare(int field, Comparison comparison, std::string text) {
  Predicate p;
  p.kind = Predicate::Kind::Compare;
  p.operand.field = field;
  p.comparison = comparison;
  p.text = utf8_to_cp437(text);
  return p;
}
Predicate compare(int field, Comparison comparison, int64_t number, int minus = -1) {
  Predicate p;
  p.kind = Predicate::Kind::Compare;
  p.operand = {field, minus};
  p.comparison = comparison;
  p.number = number;
  return p;
}
Predicate join(Predicate::Kind kind, std::vector<Predicate> parts) {
  Predicate p;
  p.kind = kind;
  p.parts = std::move(parts);
  return p;
}
Predicate negated(Predicate part) {
  return join(Predicate::Kind::Not, {std::move(part)});
}

class Find : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("find_test_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    previous_ = fs::current_path();
    fs::current_path(dir_);
    file_.create();
    ASSERT_EQ(error_code(), 0) << error_text();
  }
  void TearDown() override {
    file_.close();
    fs::current_path(previous_);
    fs::remove_all(dir_);
  }

  // Adds the rows in one transaction; record pointers 1, 2, ... in their order.
  void add(const std::vector<Row>& rows) {
    size_t next = 0;
    file_.add_all([&] {
      if (next == rows.size()) return false;
      const Row& r = rows[next++];
      file_.clear();
      item_.name = utf8_to_cp437(r.name);
      EXPECT_TRUE(item_.qty.set_scaled(r.qty));
      EXPECT_TRUE(item_.price.set_scaled(r.price));
      EXPECT_TRUE(item_.cost.set_scaled(r.cost));
      note_ = utf8_to_cp437(r.note);
      return true;
    });
    ASSERT_EQ(error_code(), 0) << error_text();
  }

  // The names of what a find found, in its order.
  std::vector<std::string> names(const Predicate& where, const std::vector<SortTerm>& order = {}) {
    Found found;
    file_.find(where, order, {}, found);
    EXPECT_EQ(error_code(), 0) << error_text();
    std::vector<std::string> out;
    for (RecordPointer p : found.pointers) {
      file_.read_by_pointer(p);
      out.push_back(cp437_to_utf8(item_.name.trimmed()));
    }
    return out;
  }

  Item item_{};
  ItemNote note_{};
  IndexedFile file_{kItems, &item_, &note_};
  fs::path dir_, previous_;
};

using Names = std::vector<std::string>;

TEST_F(Find, EachTestAndEveryWayOfJoiningThem) {
  add({{"APPLE", 5, 150, 100, "RED AND SWEET"},
       {"BANANA", 12, 25, 30},
       {"CHERRY", 0, 990, 500, "SMALL"},
       {"DATE", 12, 300, 300, "SWEET"}});
  using K = Predicate::Kind;
  struct Case {
    const char* name;
    Predicate where;
    Names found;  // in record order
  };
  const Case cases[] = {
      {"every record", {}, {"APPLE", "BANANA", "CHERRY", "DATE"}},
      {"a text holding a value", compare(kName, Comparison::Contains, "AN"), {"BANANA"}},
      {"a text equal to a value", compare(kName, Comparison::Equal, "DATE"), {"DATE"}},
      {"not a part of a text", compare(kName, Comparison::Equal, "DAT"), {}},
      {"the note", compare(Operand::kNote, Comparison::Contains, "SWEET"), {"APPLE", "DATE"}},
      {"a blank note", compare(Operand::kNote, Comparison::Equal, ""), {"BANANA"}},
      {"not in the note: also the record without one",
       negated(compare(Operand::kNote, Comparison::Contains, "SWEET")),
       {"BANANA", "CHERRY"}},
      {"a number equal", compare(kQty, Comparison::Equal, int64_t{12}), {"BANANA", "DATE"}},
      {"less", compare(kPrice, Comparison::Less, int64_t{150}), {"BANANA"}},
      {"at most", compare(kPrice, Comparison::LessOrEqual, int64_t{150}), {"APPLE", "BANANA"}},
      {"more", compare(kPrice, Comparison::Greater, int64_t{300}), {"CHERRY"}},
      {"at least", compare(kPrice, Comparison::GreaterOrEqual, int64_t{300}), {"CHERRY", "DATE"}},
      {"a difference above zero",
       compare(kPrice, Comparison::Greater, int64_t{0}, kCost),
       {"APPLE", "CHERRY"}},
      {"a difference below zero", compare(kPrice, Comparison::Less, int64_t{0}, kCost), {"BANANA"}},
      {"a difference of zero", compare(kPrice, Comparison::Equal, int64_t{0}, kCost), {"DATE"}},
      {"and",
       join(K::And, {compare(kQty, Comparison::Equal, int64_t{12}),
                     compare(kName, Comparison::Contains, "D")}),
       {"DATE"}},
      {"or",
       join(K::Or, {compare(kQty, Comparison::Equal, int64_t{0}),
                    compare(kName, Comparison::Contains, "PP")}),
       {"APPLE", "CHERRY"}},
      {"and of nothing", join(K::And, {}), {"APPLE", "BANANA", "CHERRY", "DATE"}},
      {"or of nothing", join(K::Or, {}), {}},
      {"not of an or",
       negated(join(K::Or, {compare(kQty, Comparison::Equal, int64_t{0}),
                            compare(kName, Comparison::Contains, "PP")})),
       {"BANANA", "DATE"}},
      {"an or inside an and",
       join(K::And, {join(K::Or, {compare(kName, Comparison::Contains, "A"),
                                  compare(kName, Comparison::Contains, "Y")}),
                     negated(compare(kQty, Comparison::Equal, int64_t{12}))}),
       {"APPLE", "CHERRY"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(names(c.where), c.found);
  }
}

// Quotes, wildcards, escapes and SQL words are only characters: a text holding them finds the
// records that hold them, and nothing of the file changes.
TEST_F(Find, ValuesAreNeverSql) {
  add({{"50%", 1, 0, 0, "it's 100% \"new\""},
       {"A_B", 2, 0, 0, "back\\slash"},
       {"AXB", 3, 0, 0, "';DROP TABLE x;--"},
       {"500", 4, 0, 0, "OR 1=1"}});
  struct Case {
    Predicate where;
    Names found;
  };
  const Case cases[] = {
      {compare(kName, Comparison::Contains, "%"), {"50%"}},
      {compare(kName, Comparison::Contains, "_"), {"A_B"}},
      {compare(kName, Comparison::Equal, "A_B"), {"A_B"}},
      {compare(kName, Comparison::Contains, "5%"), {}},
      {compare(Operand::kNote, Comparison::Contains, "'s 100% \""), {"50%"}},
      {compare(Operand::kNote, Comparison::Contains, "\\"), {"A_B"}},
      {compare(Operand::kNote, Comparison::Contains, "\\s"), {"A_B"}},
      {compare(Operand::kNote, Comparison::Contains, "';DROP TABLE x;--"), {"AXB"}},
      {compare(kName, Comparison::Equal, "' OR '1'='1"), {}},
      {compare(kName, Comparison::Contains, "\") OR 1=1 --"), {}},
      {compare(Operand::kNote, Comparison::Equal, "OR 1=1"), {"500"}},
      {compare(kName, Comparison::Contains, "*"), {}},
      {compare(kName, Comparison::Contains, "[A-Z]"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(cp437_to_utf8(c.where.text));
    EXPECT_EQ(names(c.where), c.found);
  }
  EXPECT_EQ(file_.record_count(), 4);
}

TEST_F(Find, TheOrderTheSumsAndTiesInRecordOrder) {
  // Texts in the order of their code page 437 bytes: Z (5A) before Ç (80), Ä (8E), É (90);
  // as Unicode Ä (C4) would come before Ç (C7).
  add({{"ÉCLAIR", 1, 200, 50},
       {"ZEBRA", 2, 200, 150},
       {"ÇA", 3, 1000, 10},
       {"ÄPFEL", 4, 5, 0},
       {"A", 5, 200, 150}});
  EXPECT_EQ(names({}, {{{kName}}}), (Names{"A", "ZEBRA", "ÇA", "ÄPFEL", "ÉCLAIR"}));
  EXPECT_EQ(names({}, {{{kName}, true}}), (Names{"ÉCLAIR", "ÄPFEL", "ÇA", "ZEBRA", "A"}));
  // Price high to low, ties by name: A before ZEBRA before ÉCLAIR.
  EXPECT_EQ(names({}, {{{kPrice}, true}, {{kName}}}),
            (Names{"ÇA", "A", "ZEBRA", "ÉCLAIR", "ÄPFEL"}));
  // Ties with no other term: record order.
  EXPECT_EQ(names({}, {{{kPrice}, true}}), (Names{"ÇA", "ÉCLAIR", "ZEBRA", "A", "ÄPFEL"}));
  // The difference price - cost, high to low: 990, 150, 50, 50, 5.
  EXPECT_EQ(names({}, {{{kPrice, kCost}, true}, {{kName}}}),
            (Names{"ÇA", "ÉCLAIR", "A", "ZEBRA", "ÄPFEL"}));

  Found found;
  file_.find(compare(kPrice, Comparison::Equal, int64_t{200}), {}, {kCost, kQty, kPrice}, found);
  ASSERT_EQ(error_code(), 0);
  EXPECT_EQ(found.pointers, (std::vector<RecordPointer>{1, 2, 5}));
  EXPECT_EQ(found.sums, (std::vector<int64_t>{350, 8, 600}));
  EXPECT_FALSE(found.stopped);
  file_.find(compare(kName, Comparison::Equal, "NONE"), {}, {kCost}, found);
  EXPECT_TRUE(found.pointers.empty());
  EXPECT_EQ(found.sums, (std::vector<int64_t>{0}));
}

// Texts order as their blank-padded fields do in a key: a character below the blank (☺ is 01)
// comes before the end of a shorter text.
TEST_F(Find, TextsOrderAsBlankPaddedFields) {
  add({{"B", 1, 0, 0},
       {"A", 2, 0, 0},
       {"A☺", 3, 0, 0},
       {"AB", 4, 0, 0},
       {"Aé", 5, 0, 0},
       {"AÉ", 6, 0, 0},
       {"AÇ", 7, 0, 0}});
  // é 82, Ç 80, É 90 in code page 437.
  EXPECT_EQ(names({}, {{{kName}}}), (Names{"A☺", "A", "AB", "AÇ", "Aé", "AÉ", "B"}));
}

// Keeps the digits of a text without their leading zeros: "007" and "7" are the same.
std::string without_leading_zeros(std::string_view text) {
  std::string out(text);
  while (out.size() > 1 && out[0] == '0') out.erase(0, 1);
  return out;
}

TEST_F(Find, RecordsThatRepeatTheValuesOfOthers) {
  add({{"7", 1, 100, 0},
       {"007", 1, 100, 0},
       {"7", 2, 100, 0},
       {"8", 1, 100, 0},
       {"08", 1, 200, 0}});
  Predicate same;
  same.kind = Predicate::Kind::Repeated;
  same.fields = {kQty, kName};
  EXPECT_EQ(names(same), Names{});
  same.normalisers = {nullptr, without_leading_zeros};
  EXPECT_EQ(names(same), (Names{"7", "007", "8", "08"}));
  same.fields = {kQty, kName, kPrice};
  same.normalisers = {nullptr, without_leading_zeros, nullptr};
  EXPECT_EQ(names(same), (Names{"7", "007"}));
  EXPECT_EQ(names(negated(same)), (Names{"7", "8", "08"}));
}

TEST_F(Find, LeavesTheBuffersAndThePositionAsTheyWere) {
  add({{"ONE", 1, 0, 0, "FIRST"}, {"TWO", 2, 0, 0}, {"THREE", 3, 0, 0}});
  file_.set_start(0);
  file_.read_next();
  ASSERT_EQ(item_.name.trimmed(), "ONE");
  Found found;
  file_.find(compare(kName, Comparison::Contains, "T"), {{{kName}}}, {kQty}, found);
  EXPECT_EQ(found.pointers, (std::vector<RecordPointer>{3, 2}));
  EXPECT_EQ(item_.name.trimmed(), "ONE");
  EXPECT_EQ(note_.trimmed(), "FIRST");
  EXPECT_EQ(file_.pointer(), 1);
  file_.read_next();
  EXPECT_EQ(item_.name.trimmed(), "THREE");
}

TEST_F(Find, ATreeTheFileCannotAnswerIsRefused) {
  add({{"ONE", 1, 0, 0}});
  struct Case {
    const char* name;
    Predicate where;
  };
  Predicate not_two = join(Predicate::Kind::Not, {{}, {}});
  Predicate bad_repeat;
  bad_repeat.kind = Predicate::Kind::Repeated;
  bad_repeat.fields = {kQty};
  bad_repeat.normalisers = {without_leading_zeros};
  const Case cases[] = {
      {"no such field", compare(9, Comparison::Equal, "X")},
      {"a number holding a text", compare(kQty, Comparison::Contains, "1")},
      {"a text compared as a number", compare(kName, Comparison::Less, int64_t{1})},
      {"a text minus a number", compare(kName, Comparison::Equal, int64_t{1}, kQty)},
      {"numbers of other places", compare(kPrice, Comparison::Equal, int64_t{1}, kQty)},
      {"not of two parts", not_two},
      {"a number through a normaliser", bad_repeat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Found found;
    file_.find(c.where, {}, {}, found);
    EXPECT_EQ(error_code(), StoreError::kRecordNotFound);
    EXPECT_TRUE(found.pointers.empty());
  }
  Found found;
  file_.find({}, {}, {kName}, found);
  EXPECT_EQ(error_code(), StoreError::kRecordNotFound);  // a text summed
  file_.find({}, {}, {}, found);
  EXPECT_EQ(error_code(), 0);
  file_.close();
  file_.find({}, {}, {}, found);
  EXPECT_EQ(error_code(), StoreError::kFileNotOpen);
}

TEST_F(Find, GoOnStopsAQueryThatRunsLong) {
  std::vector<Row> rows(3000, Row{"SAME", 1, 100, 0});
  add(rows);
  int asked = 0;
  Found found;
  file_.find({}, {{{kName}}}, {kPrice}, found, [&] { return ++asked < 3; });
  EXPECT_EQ(error_code(), 0);
  EXPECT_TRUE(found.stopped);
  EXPECT_EQ(asked, 3);
  EXPECT_LT(found.pointers.size(), rows.size());
  // Asked, and answering yes: the whole result.
  asked = 0;
  file_.find({}, {{{kName}}}, {kPrice}, found, [&] { return ++asked > 0; });
  EXPECT_FALSE(found.stopped);
  EXPECT_GT(asked, 0);
  EXPECT_EQ(found.pointers.size(), rows.size());
  EXPECT_EQ(found.sums[0], 300000);
  // The count with the sums is stopped as well, and answers once let run.
  asked = 0;
  file_.count({}, {kPrice}, found, [&] { return ++asked < 3; });
  EXPECT_EQ(error_code(), 0);
  EXPECT_TRUE(found.stopped);
  file_.count({}, {kPrice}, found, [] { return true; });
  EXPECT_FALSE(found.stopped);
  EXPECT_EQ(found.count, static_cast<int64_t>(rows.size()));
  EXPECT_EQ(found.sums[0], 300000);
  EXPECT_TRUE(found.pointers.empty());
  // The next reads work as before.
  file_.set_start(0);
  file_.read_next();
  EXPECT_EQ(error_code(), 0);
}

// The first page: the first records of the order, through the name key (its order, or one value
// of it) or a pass; the same as the whole list's first records.
TEST_F(Find, TheFirstPageIsTheWholeListsStart) {
  add({{"DELTA", 4, 100, 50},
       {"ALPHA", 1, 300, 0},
       {"CHARLIE", 3, 200, 10},
       {"ALPHA", 2, 100, 0},
       {"BRAVO", 5, 500, 20}});
  struct Case {
    const char* what;
    Predicate where;
    std::vector<SortTerm> order;
  };
  const Case cases[] = {
      {"every record, name order", {}, {{{kName}}}},
      {"one name, name order", compare(kName, Comparison::Equal, "ALPHA"), {{{kName}}}},
      {"a name holding L, price order",
       compare(kName, Comparison::Contains, "L"),
       {{{kPrice}, true}}},
      {"none", compare(kName, Comparison::Equal, "ECHO"), {{{kName}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Found whole, page;
    file_.find(c.where, c.order, {kPrice}, whole);
    ASSERT_EQ(error_code(), 0);
    file_.find_first(c.where, c.order, 2, page);
    ASSERT_EQ(error_code(), 0);
    const size_t n = std::min<size_t>(2, whole.pointers.size());
    EXPECT_EQ(page.pointers,
              std::vector<RecordPointer>(whole.pointers.begin(), whole.pointers.begin() + n));
    EXPECT_TRUE(page.sums.empty());
  }
}

TEST_F(Find, WorksOnAFileOpenedForReadingOnly) {
  add({{"ONE", 1, 0, 0, "NOTE"}, {"TWO", 2, 0, 0}});
  file_.close();
  file_.open_read_only();
  ASSERT_EQ(error_code(), 0);
  file_.hold_snapshot();
  Found found;
  file_.find(compare(Operand::kNote, Comparison::Contains, "NO"), {{{kName}}}, {kQty}, found);
  EXPECT_EQ(error_code(), 0) << error_text();
  EXPECT_EQ(found.pointers, std::vector<RecordPointer>{1});
  EXPECT_EQ(found.sums, std::vector<int64_t>{1});
  // What it found can be read by its pointers, under the same snapshot.
  file_.read_by_pointer(found.pointers[0]);
  EXPECT_EQ(error_code(), 0) << error_text();
  EXPECT_EQ(item_.name.trimmed(), "ONE");
  EXPECT_EQ(note_.trimmed(), "NOTE");
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

// group(): the groups of the records a tree selects, their counts and sums, in the order of
// their values; values SQL would read otherwise kept as text; what it refuses; go_on.
using Grouping = Find;

std::vector<std::string> group_lines(const Grouped& g) {
  std::vector<std::string> out;
  for (size_t r = 0; r < g.size(); ++r) {
    std::string line;
    for (size_t i = 0; i < g.fields; ++i)
      line += cp437_to_utf8(g.text(r, i)) + "/" + std::to_string(g.number(r, i)) + " ";
    line += std::to_string(g.counts[r]);
    for (size_t j = 0; j < g.summed; ++j) line += " " + std::to_string(g.sum(r, j));
    out.push_back(line);
  }
  return out;
}

TEST_F(Grouping, GroupsInTheOrderOfTheirValuesWithCountsAndSums) {
  add({{"É", 2, 150, 100, "X"},
       {"Z", 1, 200, 50},
       {"A_B", 2, 5, 5, "it's 100%"},
       {"Z", 2, 1, 1},
       {"", 1, 0, 0},
       {"A%B", 1, 10, 0}});
  Grouped g;
  file_.group({}, {kName}, {kPrice, kCost}, g);
  ASSERT_EQ(error_code(), 0) << error_text();
  // Texts as their code page 437 bytes order them (blank, %, _, Z, then É at 90).
  EXPECT_EQ(group_lines(g), (std::vector<std::string>{"/0 1 0 0", "A%B/0 1 10 0", "A_B/0 1 5 5",
                                                      "Z/0 2 201 51", "É/0 1 150 100"}));
  // By two fields, a number and a text, over the records a tree selects (its values bound).
  file_.group(negated(compare(Operand::kNote, Comparison::Contains, "'s 100%")), {kQty, kName},
              {kPrice}, g);
  ASSERT_EQ(error_code(), 0) << error_text();
  // (A_B's note holds the text: left out.)
  EXPECT_EQ(group_lines(g), (std::vector<std::string>{"/1 /0 1 0", "/1 A%B/0 1 10", "/1 Z/0 1 200",
                                                      "/2 Z/0 1 1", "/2 É/0 1 150"}));
  // Nothing selected: no group.
  file_.group(compare(kName, Comparison::Equal, "' OR '1'='1"), {kName}, {}, g);
  EXPECT_EQ(error_code(), 0);
  EXPECT_EQ(g.size(), 0u);
}

TEST_F(Grouping, AGroupingTheFileCannotAnswerIsRefusedAndGoOnStopsIt) {
  add(std::vector<Row>(3000, Row{"SAME", 1, 100, 0}));
  Grouped g;
  for (const std::vector<int>& by : {std::vector<int>{}, std::vector<int>{9}}) {
    file_.group({}, by, {}, g);
    EXPECT_EQ(error_code(), StoreError::kRecordNotFound);
  }
  file_.group({}, {kName}, {kName}, g);
  EXPECT_EQ(error_code(), StoreError::kRecordNotFound);  // a text summed
  file_.group(compare(kQty, Comparison::Contains, "1"), {kName}, {}, g);
  EXPECT_EQ(error_code(), StoreError::kRecordNotFound);

  int asked = 0;
  file_.group({}, {kName}, {kPrice}, g, [&] { return ++asked < 3; });
  EXPECT_EQ(error_code(), 0);
  EXPECT_TRUE(g.stopped);
  file_.group({}, {kName}, {kPrice}, g, [] { return true; });
  EXPECT_FALSE(g.stopped);
  EXPECT_EQ(group_lines(g), std::vector<std::string>{"SAME/0 3000 300000"});
  file_.close();
  file_.group({}, {kName}, {}, g);
  EXPECT_EQ(error_code(), StoreError::kFileNotOpen);
}

}  // namespace
}  // namespace platform
