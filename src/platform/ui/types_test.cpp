#include "platform/ui/types.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace platform {
namespace {

TEST(StringField, AssignPadsCutsAndTrims) {
  String<5> s("AB");
  EXPECT_EQ(s.view(), "AB   ");
  EXPECT_EQ(s.trimmed(), "AB");
  s = "ABCDEFG";
  EXPECT_EQ(s.view(), "ABCDE");
  s = "";
  EXPECT_TRUE(s.blank());
  EXPECT_EQ(sizeof(String<25>), 25u);
}

// An empty view with no characters behind it (a default std::string_view, data() null) blanks
// the field like any empty text, also when the field held a text before.
TEST(StringField, AssigningAnEmptyViewWithoutDataBlanksTheField) {
  String<4> s("ABCD");
  s = std::string_view{};
  EXPECT_EQ(s.view(), "    ");
  s.assign("XY");
  s.assign(std::string_view{});
  EXPECT_TRUE(s.blank());
  const String<3> made{std::string_view{}};
  EXPECT_EQ(made.view(), "   ");
}

TEST(StringField, ComparesBytesUnsignedOverFullWidth) {
  // A code page 437 letter (0x80 and up) sorts after every ASCII letter; trailing blanks count.
  EXPECT_LT(String<3>("Z"), String<3>("\x80"));
  EXPECT_LT(String<3>("A"), String<3>("A!"));  // "A  " < "A! " because ' ' < '!'
  EXPECT_EQ(String<3>("A"), String<3>("A  "));
}

struct PackedCase {
  int64_t scaled;
  int width;
  std::vector<uint8_t> bytes;
};

TEST(PackedDecimal, EncodesDigitsThenSignNibble) {
  const PackedCase cases[] = {
      {0, 3, {0x00, 0x00, 0x0C}},
      {1987, 3, {0x01, 0x98, 0x7C}},
      {-5, 3, {0x00, 0x00, 0x5D}},
      {99999, 3, {0x99, 0x99, 0x9C}},
      {1234560, 4, {0x12, 0x34, 0x56, 0x0C}},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> out(c.width);
    packed_encode(c.scaled, out.data(), c.width);
    EXPECT_EQ(out, c.bytes) << c.scaled;
    EXPECT_EQ(packed_decode(c.bytes.data(), c.width), c.scaled);
  }
}

TEST(DecimalField, RefusesValuesThatDoNotFitAndKeepsTheOldOne) {
  Decimal<5, 2> cost;
  static_assert(sizeof(cost) == 4);
  static_assert(sizeof(Decimal<5, 0>) == 3);
  ASSERT_TRUE(cost.set_scaled(1234560));  // 12,345.60
  EXPECT_EQ(cost.scaled(), 1234560);
  EXPECT_FALSE(cost.set_scaled(10000000));  // 100,000.00
  EXPECT_EQ(cost.scaled(), 1234560);
  EXPECT_TRUE(cost.set_scaled(-9999999));
  EXPECT_EQ(cost.scaled(), -9999999);
  Decimal<5, 0> year;
  EXPECT_TRUE(year.zero());
  EXPECT_FALSE(year.set_scaled(100000));
  EXPECT_TRUE(year.set_scaled(99999));
}

TEST(DecimalField, DamagedBytesNeverDecodeOutOfRange) {
  const uint8_t garbage[3] = {0xFF, 0xFF, 0xFF};
  const int64_t v = packed_decode(garbage, 3);
  EXPECT_LE(v, 99999);
  EXPECT_GE(v, -99999);
}

}  // namespace
}  // namespace platform
