/*
 * Checks the conversions between code page 437 and UTF-8 in both directions, then the fallbacks
 * for unmappable or malformed input.
 */
#include "platform/ui/cp437.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(CodePage437, EveryByteSurvivesARoundTripThroughUtf8) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(utf8_to_cp437(cp437_to_utf8(all)), all);
}

TEST(CodePage437, BoxAndBlockCharactersOfTheScreens) {
  const struct {
    std::string_view utf8;
    uint8_t byte;
  } cases[] = {{"╔", 0xC9}, {"═", 0xCD}, {"╗", 0xBB}, {"║", 0xBA}, {"╠", 0xCC}, {"╤", 0xD1},
               {"╧", 0xCF}, {"╣", 0xB9}, {"╚", 0xC8}, {"╝", 0xBC}, {"│", 0xB3}, {"▓", 0xB2},
               {"▀", 0xDF}, {"▄", 0xDC}, {"↑", 0x18}, {"↓", 0x19}, {"─", 0xC4}, {"┬", 0xC2},
               {"├", 0xC3}, {"┤", 0xB4}, {"┌", 0xDA}, {"┐", 0xBF}, {"└", 0xC0}, {"┘", 0xD9},
               {"É", 0x90}, {"ñ", 0xA4}};
  // Fixed byte values are needed here because a round trip alone would still pass if two glyphs
  // were swapped consistently in both directions.
  for (const auto& c : cases) {
    EXPECT_EQ(utf8_to_cp437(c.utf8), std::string(1, static_cast<char>(c.byte))) << c.utf8;
    EXPECT_EQ(cp437_to_utf8(std::string(1, static_cast<char>(c.byte))), c.utf8);
  }
}

TEST(CodePage437, CharactersWithoutAFormAndBrokenUtf8) {
  EXPECT_FALSE(unicode_to_cp437(U'€').has_value());
  EXPECT_EQ(utf8_to_cp437("a€b"), "a?b");
  // A stray continuation byte and a cut sequence are taken byte by byte, never dropped.
  EXPECT_EQ(utf8_to_cp437("\x80z"), "\x80z");
  // E2 95 starts the three-byte form of box characters such as ═ (E2 95 90); without the third
  // byte, both come back unchanged.
  EXPECT_EQ(utf8_to_cp437("\xE2\x95"), "\xE2\x95");
}

}  // namespace
}  // namespace platform
