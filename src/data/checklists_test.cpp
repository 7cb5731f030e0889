// Which numbers of a checklist the cards own, miss and hold spare, on seeded random
// collections, against the same answer worked out here: the checklist's numbers written out by
// hand, the cards of its set picked and their card numbers normalised by the test's own rule,
// and the set difference taken; the copies ranked by a grade order of the test's own.
#include "data/checklists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "data/files.h"
#include "platform/store/store.h"
#include "testing/cards.h"
#include "testing/scenario.h"

namespace {

// Both ends are included. The distribution is made anew for each draw, so the generator holds all
// the state that a seed determines.
int64_t between(std::mt19937_64& rng, int64_t low, int64_t high) {
  return std::uniform_int_distribution<int64_t>(low, high)(rng);
}
// The vector must not be empty, as the upper bound would then be -1, below the lower one. The
// result refers into the vector, which has to outlive it.
template <class T>
const T& pick(std::mt19937_64& rng, const std::vector<T>& from) {
  return from[static_cast<size_t>(between(rng, 0, static_cast<int64_t>(from.size()) - 1))];
}

// Both ends are included and no zeros are padded: range("", 5, 8, "T") gives 5T, 6T, 7T, 8T.
std::vector<std::string> range(const std::string& before, int from, int to,
                               const std::string& after = "") {
  std::vector<std::string> out;
  for (int n = from; n <= to; ++n) out.push_back(before + std::to_string(n) + after);
  return out;
}

// The test's own rule for a card number: blanks around it gone, upper case, and the zeros
// before the first digit run's other digits gone.
std::string normalised(std::string s) {
  while (!s.empty() && s.front() == ' ') s.erase(0, 1);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  // The cast matters because toupper is undefined for negative values other than EOF.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const size_t d = s.find_first_of("0123456789");
  if (d == std::string::npos) return s;
  size_t e = d;
  while (e < s.size() && std::isdigit(static_cast<unsigned char>(s[e]))) ++e;
  // Stops one digit short of the run's end, so a lone 0 stays 0. For U01 the run is places 1 to 2,
  // z moves to 2, and U and 1 are joined to U1; 100 loses nothing.
  size_t z = d;
  while (z + 1 < e && s[z] == '0') ++z;
  return s.substr(0, d) + s.substr(z);
}

// A checklist as it is typed and, beside it, the numbers it should yield, so that the expected
// answer does not depend on the number list parser.
struct List {
  int number;
  std::string name, category, company;
  int year;
  std::string target, text;
  std::vector<std::string> numbers;  // written out by hand
};

std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Lists 1 and 3 share a set, so one card can count for both, and list 2 has no target. The numbers
// run from 1 in the order of the vector, which lets a test index it by number - 1. Random cards
// draw category H as well, so list 4 can own some in those tests.
const std::vector<List>& lists() {
  static const std::vector<List> all{
      {1, "1987 STARLINE", "B", "STARLINE", 1987, "NM", "1-20, 5T-8T, U01-U3, cl",
       joined({range("", 1, 20), range("", 5, 8, "T"), range("U", 1, 3), {"CL"}})},
      {2, "88 PRIMEGRADE FOOTBALL", "F", "PRIMEGRADE", 1988, "", "1-10", range("", 1, 10)},
      {3, "1987 STARLINE FIRST FIVE", "B", "STARLINE", 1987, "EX", "1-5", range("", 1, 5)},
      {4, "NOTHING OWNED", "H", "STARLINE", 1987, "M", "1-3", range("", 1, 3)},
  };
  return all;
}

const std::vector<std::string> kGrades{"EX", "M", "NM", "VG"};  // GRADES key order

// Writes grades and checklists through the global files, then compares what the checklist
// functions say with an answer computed from cards_. A test adds its cards before calling
// expect_progress(); with none added, the expected answer is that nothing is owned.
class Checklists : public ::testing::Test {
 protected:
  // Writes no grade order record, so each test starts with the order of the GRADES key. A failed
  // ASSERT here makes GoogleTest skip the test's body.
  void SetUp() override {
    s.open_files();
    for (const std::string& g : kGrades) {
      GRADES.clear();
      GRA::GRADECODE = g;
      GRA::GRADING = g;
      GRADES.add();
      ASSERT_EQ(platform::error_code(), 0) << platform::error_text();
    }
    for (const List& l : lists()) {
      WANTLIST.clear();
      ASSERT_TRUE(WNL::CHECKLISTNUMBER.set_scaled(l.number));
      WNL::CHECKLISTNAME = l.name;
      WNL::CATEGORY = l.category;
      WNL::COMPANY = l.company;
      ASSERT_TRUE(WNL::YEAR.set_scaled(l.year));
      WNL::TARGETGRADE = l.target;
      NUMBERLIST = l.text;
      WANTLIST.add();
      ASSERT_EQ(platform::error_code(), 0) << platform::error_text();
    }
  }

  // Random cards, many of them of the checklists' sets, with numbers written in several ways.
  void add_random_cards(uint64_t seed, int count) {
    std::mt19937_64 rng(seed);
    // Several spellings meet in one number: 07, 007 and 7 are all 7, and U01 is U1. Others, such
    // as 21, 9T and U4, are on no list and must be passed over.
    static const std::vector<std::string> numbers{"1",  "2",  "07", "007", "7",  "12", "20",  "21",
                                                  "0",  "5T", "5t", "06T", "8T", "9T", "U1",  "U01",
                                                  "U3", "U4", "CL", "cl",  "C",  "T5", "100", "3A"};
    // The empty grade and XX are in none of the orders tested, so they share the last rank.
    static const std::vector<std::string> grades{"M", "NM", "EX", "VG", "", "XX"};
    static const std::vector<std::string> categories{"B", "F", "H"};
    static const std::vector<std::string> companies{"STARLINE", "PRIMEGRADE"};
    std::vector<testing_support::Card> cards;
    for (int i = 0; i < count; ++i) {
      // Braced initialisers are evaluated left to right, so the draws come in a fixed order and a
      // seed gives the same cards again.
      cards.push_back({.rn = i + 1,
                       .cat = pick(rng, categories),
                       .year = static_cast<int>(between(rng, 1986, 1988)),
                       .company = pick(rng, companies),
                       .number = pick(rng, numbers),
                       .last = "PLAYER",
                       .grade = pick(rng, grades)});
    }
    size_t next = 0;
    // Each call fills the record buffers with the next card; false ends the adding.
    CARDFILE.add_all([&] {
      if (next == cards.size()) return false;
      testing_support::fill_card(cards[next++]);
      return true;
    });
    ASSERT_EQ(platform::error_code(), 0) << platform::error_text();
    // Replaces the earlier cards rather than adding to them, so CARDFILE must be empty before each
    // call or the two would disagree.
    cards_ = cards;
  }

  // Per number of the list: the grades of its copies, best first by `order`.
  std::map<std::string, std::vector<std::string>> expected_copies(
      const List& l, const std::vector<std::string>& order) const {
    // A number gets an entry when its first copy is found, so no entry is empty and the later
    // size() - 1 cannot wrap below zero.
    std::map<std::string, std::vector<std::string>> out;
    const std::set<std::string> wanted(l.numbers.begin(), l.numbers.end());
    for (const auto& c : cards_) {
      if (c.cat != l.category || c.company != l.company || c.year != l.year) continue;
      const std::string n = normalised(c.number);
      if (wanted.count(n)) out[n].push_back(c.grade);
    }
    auto rank = [&](const std::string& g) {
      return std::find(order.begin(), order.end(), g) - order.begin();
    };
    // The stable sort keeps equal grades in the order added. progress() orders them by record
    // pointer, so the two agree as long as pointers rise in that order.
    for (auto& [n, grades] : out)
      std::stable_sort(
          grades.begin(), grades.end(),
          [&](const std::string& a, const std::string& b) { return rank(a) < rank(b); });
    return out;
  }

  // Takes the order as an argument instead of reading it from the files, so one set of cards can
  // be judged under several orders.
  void expect_progress(const std::vector<std::string>& order) {
    const std::vector<checklist::Checklist> read = checklist::read_checklists();
    ASSERT_EQ(platform::error_code(), 0) << platform::error_text();
    const std::map<int64_t, std::vector<checklist::Copy>> copies = checklist::read_copies(read);
    ASSERT_EQ(platform::error_code(), 0) << platform::error_text();
    for (const checklist::Checklist& c : read) {
      // Used without a check for the end: each checklist read has to be one of lists(), which
      // holds because the grade order's record is passed over.
      const List& l = *std::find_if(lists().begin(), lists().end(),
                                    [&](const List& x) { return x.number == c.number; });
      SCOPED_TRACE(l.name);
      ASSERT_FALSE(c.list.error);
      const checklist::Progress p = checklist::progress(c, copies.at(c.number), order);
      const auto expected = expected_copies(l, order);

      // Sets serve here because std::set_difference needs both its inputs sorted.
      std::set<std::string> all(l.numbers.begin(), l.numbers.end()), owned, missing, got_owned,
          got_missing;
      for (const auto& [n, grades] : expected) owned.insert(n);
      std::set_difference(all.begin(), all.end(), owned.begin(), owned.end(),
                          std::inserter(missing, missing.end()));
      size_t spares = 0;
      for (const auto& [n, grades] : expected) spares += grades.size() - 1;

      // Measured against the vector, not the set, so a number listed twice by the parser would
      // show.
      ASSERT_EQ(p.size(), l.numbers.size());
      for (const checklist::NumberState& n : p.numbers) {
        (n.owned() ? got_owned : got_missing).insert(n.number);
        std::vector<std::string> grades;
        for (const checklist::Copy& copy : n.copies) grades.push_back(copy.grade);
        const auto it = expected.find(n.number);
        // Compares the grades in sequence, which tests the ranking as well as the matching.
        EXPECT_EQ(grades, it == expected.end() ? std::vector<std::string>{} : it->second)
            << n.number;
        EXPECT_EQ(n.spares(), grades.empty() ? 0 : grades.size() - 1) << n.number;
        // Below the target: no copy has the target grade or one before it in the order.
        bool below = false;
        if (!l.target.empty() && !grades.empty()) {
          const auto target = std::find(order.begin(), order.end(), l.target);
          // When the target itself is not in the order, its place is the end, and a copy with any
          // listed grade meets it.
          below = std::none_of(grades.begin(), grades.end(), [&](const std::string& g) {
            const auto at = std::find(order.begin(), order.end(), g);
            return at != order.end() && at <= target;
          });
        }
        EXPECT_EQ(n.below_target, below) << n.number;
      }
      EXPECT_EQ(got_owned, owned);
      EXPECT_EQ(got_missing, missing);
      EXPECT_EQ(p.owned, owned.size());
      EXPECT_EQ(p.spares, spares);
    }
  }

  testing_support::Scenario s;
  // The cards as they were written to CARDFILE, so the expected answer needs no read of the file.
  std::vector<testing_support::Card> cards_;
};

// By name the lists come as 1, 3, 2, 4, which differs from the order they were added in and so
// shows that the name key is followed.
TEST_F(Checklists, AreReadInNameOrderWithTheirNumbers) {
  const std::vector<checklist::Checklist> read = checklist::read_checklists();
  std::vector<std::string> names;
  for (const auto& c : read) names.push_back(c.name);
  EXPECT_EQ(names, (std::vector<std::string>{"1987 STARLINE", "1987 STARLINE FIRST FIVE",
                                             "88 PRIMEGRADE FOOTBALL", "NOTHING OWNED"}));
  for (const auto& c : read) {
    const List& l = lists()[static_cast<size_t>(c.number - 1)];
    // The text of list 1 is not typed in number order, so the hand-written numbers are sorted by
    // number_order() before the comparison.
    std::vector<std::string> in_number_order = l.numbers;
    std::sort(
        in_number_order.begin(), in_number_order.end(),
        [](const std::string& a, const std::string& b) { return checklist::number_order(a, b); });
    EXPECT_EQ(c.list.numbers, in_number_order) << l.name;
    EXPECT_EQ(c.list_text, l.text);
    EXPECT_EQ(c.target, l.target);
  }
}

TEST_F(Checklists, OwnedMissingAndSparesAreTheSetDifferenceOfRandomCollections) {
  for (const uint64_t seed : {1u, 2u, 3u, 20270102u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    // The remainder is taken first: seeds 1, 2 and 3 give 90, 130 and 170 cards, and the last,
    // with remainder 6, gives 290.
    add_random_cards(seed, static_cast<int>(50 + seed % 7 * 40));
    expect_progress(kGrades);
    // Moves EX behind NM, so for a target of NM a best copy in EX is now below it, while in the
    // key order it was not.
    expect_progress({"M", "NM", "EX", "VG"});
    expect_progress({"NM"});  // most grades not in the order
    // An ASSERT that fails inside a helper leaves just that helper, so the test has to stop itself
    // here.
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(CARDFILE.record_count(), static_cast<int64_t>(cards_.size()));
    // Closes the file before its data, key and note files are removed, then creates it empty for
    // the next seed. A name that does not exist is no error for remove().
    CARDFILE.close();
    std::filesystem::remove("CARDFILE.DAT");
    for (int k = 1; k <= 8; ++k) std::filesystem::remove("CARDFILE.K0" + std::to_string(k));
    std::filesystem::remove("CARDFILE.MEM");
    CARDFILE.create();
    ASSERT_EQ(platform::error_code(), 0) << platform::error_text();
  }
}

TEST_F(Checklists, AnEmptyCollectionMissesEveryNumber) {
  expect_progress(kGrades);
  const auto read = checklist::read_checklists();
  // Every list has an entry here although no card was read, so at() does not throw.
  const auto copies = checklist::read_copies(read);
  for (const auto& c : read) {
    const checklist::Progress p = checklist::progress(c, copies.at(c.number), kGrades);
    EXPECT_EQ(p.owned, 0u);
    EXPECT_EQ(p.size(), c.list.numbers.size());
  }
}

TEST_F(Checklists, TheGradeOrderIsTheGradesKeyOrderUntilTheCollectionKeepsOne) {
  EXPECT_FALSE(checklist::has_grade_order());
  EXPECT_EQ(checklist::read_grade_order(), kGrades);
  WANTLIST.clear();
  ASSERT_TRUE(WNL::CHECKLISTNUMBER.set_scaled(checklist::kGradeOrderRecord));
  // The lower-case m and the second NM are there to be normalised before the record is stored. The
  // result puts M ahead of EX, unlike the GRADES key, so the later read shows which source was
  // used.
  NUMBERLIST = checklist::grade_order_note({"m", "NM", "EX", "NM", "VG"});
  EXPECT_EQ(NUMBERLIST.trimmed(), "M NM EX VG");
  WANTLIST.add();
  ASSERT_EQ(platform::error_code(), 0) << platform::error_text();
  EXPECT_TRUE(checklist::has_grade_order());
  EXPECT_EQ(checklist::read_grade_order(), (std::vector<std::string>{"M", "NM", "EX", "VG"}));
  // Its record is no checklist.
  EXPECT_EQ(checklist::read_checklists().size(), lists().size());
  EXPECT_EQ(checklist::grade_order_of_note(" a,b  C ,, a"),
            (std::vector<std::string>{"A", "B", "C"}));
}

}  // namespace
