/*
 * Checks the list reader from outside, through parse_number_list() and number_order(). Two tables
 * drive it: one pairs lists with the exact numbers expected, the other pairs broken lists with the
 * message and offset of their refusal. The helpers range() and joined() build the long
 * expectations, and a last test compares every pair from an array already in order. Failures print
 * the list or pair concerned, as each loop runs many cases in one test.
 */
#include "data/number_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using checklist::parse_number_list;

// Both ends are included: from 661 to 792 with "T" after gives 661T to 792T, 132 strings.
std::vector<std::string> range(const std::string& before, int from, int to,
                               const std::string& after = "") {
  std::vector<std::string> out;
  for (int n = from; n <= to; ++n) out.push_back(before + std::to_string(n) + after);
  return out;
}

// Parts are appended as given, without sorting or removing repeats, so the caller must name them
// in number order.
std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(NumberList, ListsGiveTheirNumbersOnceInNumberOrder) {
  const struct {
    const char* list;
    std::vector<std::string> numbers;
  } cases[] = {
      {"1-792", range("", 1, 792)},
      {"1-660, 661T-792T, U1-U132",
       joined({range("", 1, 660), range("", 661, 792, "T"), range("U", 1, 132)})},
      {"7", {"7"}},
      {"1-3", {"1", "2", "3"}},
      {"3-3", {"3"}},
      // letters before and after the number, and upper case
      {"t1-t3", {"T1", "T2", "T3"}},
      {"1a-3a", {"1A", "2A", "3A"}},
      {"A1B-A2B", {"A1B", "A2B"}},
      {"cl", {"CL"}},
      // overlaps and repeats: each number once
      {"1-5, 3-8", range("", 1, 8)},
      {"5, 1-5, 5", range("", 1, 5)},
      {"07, 7", {"7"}},
      // written in any order, listed in number order; letters before sort first, then the
      // number, then letters after; a number without digits after the numbered ones
      {"10-12, 1-2", {"1", "2", "10", "11", "12"}},
      {"U2, 2, 1A, 1, CL, U1", {"1", "1A", "2", "CL", "U1", "U2"}},
      {"B, B1, A", {"A", "B1", "B"}},
      // leading zeros: the number without them
      {"007", {"7"}},
      {"001-003", {"1", "2", "3"}},
      {"U001-U010", range("U", 1, 10)},
      {"0", {"0"}},
      {"00-02", {"0", "1", "2"}},
      {"0998-1001", {"998", "999", "1000", "1001"}},
      // blanks around parts and dashes, empty parts
      {"  1 - 3 ,  5  ", {"1", "2", "3", "5"}},
      {"1-2,,4", {"1", "2", "4"}},
      {",1,", {"1"}},
      {"1, , 2,", {"1", "2"}},
      // exactly four characters
      {"9999", {"9999"}},
      {"9998-9999", {"9998", "9999"}},
      {"ABCD", {"ABCD"}},
      // a note's lines run together, padded with blanks
      {"1-3,                                               4-5", range("", 1, 5)},
  };
  for (const auto& c : cases) {
    const checklist::NumberList got = parse_number_list(c.list);
    // The message is streamed only when the expectation fails, which is when `error` holds a value
    // to dereference.
    EXPECT_FALSE(got.error) << c.list << ": " << got.error->message;
    EXPECT_EQ(got.numbers, c.numbers) << c.list;
  }
}

TEST(NumberList, EachRefusalSaysWhyAndWhere) {
  const struct {
    const char* list;
    const char* message;
    // Counted from 0 to the first character of the part after its blanks: in `1-5, 00001` the
    // comma is at 3 and the part at 5.
    size_t at;
  } cases[] = {
      {"", "The list names no card number", 0},
      {" , ,", "The list names no card number", 0},
      {"12345", "12345: 12345 is longer than 4 characters", 0},
      {"1-5, 00001", "00001: 00001 is longer than 4 characters", 5},
      {"U1-U9999", "U1-U9999: U9999 is longer than 4 characters", 0},
      {"1-10000", "1-10000: 10000 is longer than 4 characters", 0},
      {"1, 66 0", "66 0: a card number holds no blank (parts are separated by commas)", 3},
      {"1-5 7-9", "1-5 7-9: a card number holds no blank (parts are separated by commas)", 0},
      {"1-", "1-: a range needs both ends", 0},
      {"-5", "-5: a range needs both ends", 0},
      {"1, -", "-: a range needs both ends", 3},
      {"1-2-3", "1-2-3: a range has one dash", 0},
      {"A-C", "A-C: both ends of a range need a number", 0},
      {"1-C", "1-C: both ends of a range need a number", 0},
      {"1-10T", "1-10T: both ends of a range need the same letters before and after the number", 0},
      {"T1-U5", "T1-U5: both ends of a range need the same letters before and after the number", 0},
      {"1A-5B", "1A-5B: both ends of a range need the same letters before and after the number", 0},
      {"1-5, 10-1", "10-1: a range runs from the lower number to the higher", 5},
      {"U9-U1", "U9-U1: a range runs from the lower number to the higher", 0},
  };
  for (const auto& c : cases) {
    const checklist::NumberList got = parse_number_list(c.list);
    // ASSERT rather than EXPECT: it leaves the test at once, so the lines below never dereference
    // an empty error.
    ASSERT_TRUE(got.error) << c.list;
    EXPECT_EQ(got.error->message, c.message) << c.list;
    EXPECT_EQ(got.error->at, c.at) << c.list;
    // A refusal late in the list must also discard earlier parts: `1-5, 10-1` has already read 1
    // to 5 when it fails.
    EXPECT_TRUE(got.numbers.empty()) << c.list;
  }
}

TEST(NumberList, NumberOrderIsLettersThenNumberThenLetters) {
  const char* ordered[] = {"0", "1", "1A", "2", "10", "100", "CL", "T1", "T2", "T10", "U"};
  // Every pair is tried both ways and each text against itself, so equal keys must give false, as
  // std::sort needs of its comparison.
  for (size_t i = 0; i < std::size(ordered); ++i)
    for (size_t j = 0; j < std::size(ordered); ++j)
      EXPECT_EQ(checklist::number_order(ordered[i], ordered[j]), i < j)
          << ordered[i] << " " << ordered[j];
}

}  // namespace
