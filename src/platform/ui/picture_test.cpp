/*
 * Checks the number and date formatting against exact strings, so that padding and width count as
 * much as the digits. The number cases run from a table, while signs without room and dates have
 * tests of their own.
 */
#include "platform/ui/picture.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

struct PictureCase {
  int64_t scaled;
  int places;
  std::string_view picture;
  std::string_view expected;
};

// Values come in pairs around a limit: 9999999 with 2 places just fills "##,##0.00", and 10000000
// needs a sixth integer digit and turns to asterisks.
TEST(Picture, FormatsEveryPictureWithExactWidth) {
  const PictureCase cases[] = {
      // years: blank leading zeros, no separator
      {1987, 0, "###0", "1987"},
      {0, 0, "###0", "   0"},
      {7, 0, "###0", "   7"},
      {12345, 0, "###0", "****"},
      // money: comma only after a digit, decimals always
      {1234560, 2, "##,##0.00", "12,345.60"},
      {0, 2, "##,##0.00", "     0.00"},
      {5, 2, "##,##0.00", "     0.05"},
      {99900, 2, "##,##0.00", "   999.00"},
      {100000, 2, "##,##0.00", " 1,000.00"},
      {9999999, 2, "##,##0.00", "99,999.99"},
      {10000000, 2, "##,##0.00", "*********"},
      {-1250, 2, "##,##0.00", "   -12.50"},
      // the record number display
      {1234, 0, "##,##0", " 1,234"},
      {57, 0, "##,##0", "    57"},
      {99999, 0, "##,##0", "99,999"},
      // page numbers and counts
      {1, 0, "##0", "  1"},
      {999, 0, "##0", "999"},
      {1000, 0, "##0", "***"},
      {0, 0, "###,##0", "      0"},
      {99999, 0, "###,##0", " 99,999"},
      {1000, 0, "###,##0", "  1,000"},
      {999, 0, "###,##0", "    999"},
  };
  for (const auto& c : cases) {
    // The streamed value and picture identify the failing row, since the cases share one
    // assertion.
    EXPECT_EQ(format_number(c.scaled, c.places, c.picture), c.expected)
        << c.scaled << " in " << c.picture;
  }
}

// Here the digits themselves fit, but they start in the first cell: 12,345.00 takes all nine and
// 999 all three, leaving no blank for the minus.
TEST(Picture, NegativeWithoutRoomForTheSignIsAsterisks) {
  EXPECT_EQ(format_number(-1234500, 2, "##,##0.00"), "*********");
  EXPECT_EQ(format_number(-999, 0, "##0"), "***");
}

TEST(Picture, Dates) {
  EXPECT_EQ(format_short_date({2026, 3, 5}), " 3/05/26");
  EXPECT_EQ(format_short_date({2026, 12, 20}), "12/20/26");
  EXPECT_EQ(format_short_date({2000, 10, 1}), "10/01/00");
  EXPECT_EQ(format_long_date({2026, 12, 20}), "December 20, 2026    ");
  EXPECT_EQ(format_long_date({2027, 5, 1}), "May 1, 2027          ");
  EXPECT_EQ(format_long_date({2026, 9, 30}).size(), 21u);
  EXPECT_EQ(format_long_date({2026, 9, 30}), "September 30, 2026   ");
}

}  // namespace
}  // namespace platform
