// The store's encoding on its own: key bytes of numbers sort as the numbers do, texts go to
// SQLite and come back as the same field bytes, packed numbers are written as packed_encode
// writes them.
#include "platform/store/codec.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/ui/cp437.h"
#include "platform/ui/types.h"

namespace platform::store {
namespace {

// Takes packed_encode as the reference for the layout, both to build records and to check
// put_packed against.
std::vector<uint8_t> packed(int64_t value, int width) {
  std::vector<uint8_t> bytes(width);
  packed_encode(value, bytes.data(), width);
  return bytes;
}

// The key bytes of a Decimal field holding `value` (the field at offset 0 of a record).
std::vector<uint8_t> key_of(const FieldSpec& f, int64_t value) {
  const std::vector<uint8_t> record = packed(value, f.width);
  std::vector<uint8_t> key(f.width);
  key_component(record.data(), f, key.data());
  return key;
}

// memcmp promises only the sign of its result, not its size, so it is brought to -1, 0 or 1 before
// it is compared.
int sign(int v) {
  return (v > 0) - (v < 0);
}

// A packed field of `width` bytes holds 2 * width - 1 digits, since the last half byte is the
// sign; digits + places may be fewer than that.
struct NumberShape {
  uint16_t width;
  uint8_t digits, places;
};

class KeyOfNumber : public ::testing::TestWithParam<NumberShape> {
 protected:
  FieldSpec field() const {
    const NumberShape s = GetParam();
    return FieldSpec{"N", 0, s.width, FieldKind::Decimal, s.digits, s.places};
  }
};

TEST_P(KeyOfNumber, MemcmpOrderIsNumericOrderUpToTheDeclaredLimits) {
  const FieldSpec f = field();
  const int64_t limit = declared_limit(f);
  // Both limits, their neighbours, and small values around zero, where the sign changes and a key
  // that kept the packed bytes would sort wrongly.
  std::vector<int64_t> values = {-limit, -limit + 1, -limit / 2, -100, -10, -2, -1, 0, 1, 2, 10, 99,
                                 100,    limit / 2,  limit - 1,  limit};
  // A narrow shape cannot hold them all: one digit has the limit 9, so 10, 99 and 100 and their
  // negatives go.
  values.erase(std::remove_if(values.begin(), values.end(),
                              [&](int64_t v) { return v < -limit || v > limit; }),
               values.end());
  std::sort(values.begin(), values.end());
  // The comparison below is strict, so a value listed twice would fail it.
  values.erase(std::unique(values.begin(), values.end()), values.end());
  for (size_t i = 1; i < values.size(); ++i) {
    const auto a = key_of(f, values[i - 1]), b = key_of(f, values[i]);
    // With three digits the bias is 1000: -999 gives 00 01, 0 gives 03 E8 and 999 gives 07 CF, so
    // the bytes rise with the values.
    EXPECT_LT(std::memcmp(a.data(), b.data(), f.width), 0) << values[i - 1] << " < " << values[i];
  }
  // The seed comes from the shape, so a failure comes back with the same values on the next run.
  std::mt19937_64 random(f.width * 100 + f.digits);
  std::uniform_int_distribution<int64_t> any(-limit, limit);
  for (int i = 0; i < 2000; ++i) {
    // Every third pair is made equal, since two random values of a wide field would hardly ever
    // meet, and equal values must give equal keys.
    const int64_t x = any(random), y = i % 3 == 0 ? x : any(random);
    const auto a = key_of(f, x), b = key_of(f, y);
    EXPECT_EQ(sign(std::memcmp(a.data(), b.data(), f.width)), (x > y) - (x < y)) << x << " " << y;
  }
}

// The declared digits fill the bytes in each shape but {3, 4, 0}, which has room for five digits
// and declares four.
INSTANTIATE_TEST_SUITE_P(Shapes, KeyOfNumber,
                         ::testing::Values(NumberShape{1, 1, 0}, NumberShape{2, 3, 0},
                                           NumberShape{3, 4, 0}, NumberShape{3, 5, 0},
                                           NumberShape{4, 5, 2}, NumberShape{5, 7, 2},
                                           NumberShape{9, 17, 0}, NumberShape{9, 15, 2}));

// A field whose bytes hold more digits than it declares (a file written by hand, a damaged one)
// sorts such values with the field's limits.
TEST(KeyOfNumberBeyondItsDigits, SortsAtTheLimits) {
  // Each shape has room to spare: two bytes hold up to 999, for example, where one digit declares
  // only 9.
  for (const NumberShape s : {NumberShape{2, 1, 0}, NumberShape{3, 4, 0}, NumberShape{4, 3, 2}}) {
    const FieldSpec f{"N", 0, s.width, FieldKind::Decimal, s.digits, s.places};
    const int64_t limit = declared_limit(f), capacity = field_capacity(f);
    ASSERT_GT(capacity, limit);
    EXPECT_EQ(key_of(f, capacity), key_of(f, limit)) << s.width;
    // The first value past the limit: with one digit 10 is clamped to 9, and both give 9 + 9 + 1 =
    // 19.
    EXPECT_EQ(key_of(f, limit + 1), key_of(f, limit)) << s.width;
    EXPECT_EQ(key_of(f, -capacity), key_of(f, -limit)) << s.width;
    // Vectors of bytes compare as unsigned values from the first on, which for equal lengths is
    // the order of memcmp.
    EXPECT_LT(key_of(f, -capacity), key_of(f, 0)) << s.width;
  }
}

TEST(KeyOfText, IsTheFieldBytesThemselves) {
  const FieldSpec f{"T", 2, 6, FieldKind::Text};
  // The field starts at offset 2, between other bytes, and holds a letter beyond ASCII, a zero and
  // 0xFF: none may be converted, end the copy or be left out.
  const uint8_t record[10] = {'x', 'x', 'A', 0x81, ' ', 0x00, 0xFF, 'z', 'y', 'y'};
  uint8_t key[6];
  key_component(record, f, key);
  EXPECT_EQ(0, std::memcmp(key, record + 2, 6));
}

TEST(PutPacked, WritesWhatPackedEncodeWrites) {
  for (int width = 1; width <= 9; ++width) {
    // The widest field here has 2 * 9 - 1 = 17 digits, so the bound of 18 is not reached.
    const int64_t cap = packed_limit(std::min(2 * width - 1, 18));
    for (int64_t v : {int64_t{0}, int64_t{1}, int64_t{-1}, int64_t{9}, int64_t{-10}, cap / 3,
                      -cap / 7, cap - 1, cap, -cap}) {
      // The filler has no half byte that put_packed writes (0 to 9, C or D), so a byte left
      // unwritten shows.
      std::vector<uint8_t> out(width, 0xEE);
      put_packed(v, out.data(), width);
      EXPECT_EQ(out, packed(v, width)) << "width " << width << " value " << v;
    }
  }
}

// The first byte that is not printable ASCII, counted one byte at a time.
size_t printable_by_bytes(const std::vector<uint8_t>& p) {
  size_t i = 0;
  while (i < p.size() && p[i] >= 0x20 && p[i] <= 0x7E) ++i;
  return i;
}

TEST(PrintablePrefix, StopsAtTheFirstByteOutsideSpaceToTilde) {
  // The nearest bytes outside the range on both sides, 0x1F and 0x7F, and bytes with the high bit
  // set, which the eight-byte test has to catch as well.
  for (uint8_t odd : {0x00, 0x1F, 0x7F, 0x80, 0x9F, 0xFF}) {
    // The lengths lie around the eight-byte step: 7 is read byte by byte only, 8 and 16 in whole
    // words, 9 and 23 in words and then a rest.
    for (size_t n : {0u, 1u, 7u, 8u, 9u, 16u, 23u}) {
      // The last round, at == n, puts no odd byte in, so the whole run must count.
      for (size_t at = 0; at <= n; ++at) {
        std::vector<uint8_t> p(n);
        // The filling is the two ends of the printable range, so a bound that is off by one stops
        // the run too early.
        for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(i % 2 ? 0x20 : 0x7E);
        if (at < n) p[at] = odd;
        EXPECT_EQ(printable_prefix(p.data(), n), printable_by_bytes(p))
            << "byte " << int(odd) << " at " << at << " of " << n;
        EXPECT_EQ(printable_ascii(p.data(), n), at == n);
      }
    }
  }
}

// A field's bytes bound as text, read back from SQLite and put into a field again.
std::string through_sqlite(const std::string& field) {
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "SELECT ?1", -1, &s, nullptr);
  EXPECT_EQ(bind_text(s, 1, reinterpret_cast<const uint8_t*>(field.data()), field.size()),
            SQLITE_OK);
  EXPECT_EQ(sqlite3_step(s), SQLITE_ROW);
  // The filler is no blank, so padding that put_text failed to write would show in the comparison.
  std::string back(field.size(), '?');
  // The column's text belongs to the statement, so it is copied out before the statement is
  // finalized.
  put_text(sqlite3_column_text(s, 0), sqlite3_column_bytes(s, 0),
           reinterpret_cast<uint8_t*>(back.data()), back.size());
  sqlite3_finalize(s);
  sqlite3_close(db);
  return back;
}

TEST(Text, FieldsComeBackFromSqliteAsTheyWent) {
  const std::string cases[] = {
      "          ",            // blank
      "SMITH     ",            // ASCII, padded
      "ABCDEFGHIJ",            // full width
      "M\x81LLER   ",          // code page 437 letters stored as UTF-8
      "\xE1\x9B\xB0\xDB  x ",  // Greek, currency, box drawing; inner blanks stay
      " LEADING  ",
  };
  for (const std::string& field : cases) EXPECT_EQ(through_sqlite(field), field);
}

TEST(Text, StoredWithoutTrailingBlanksAsUtf8) {
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "SELECT ?1", -1, &s, nullptr);
  const std::string field = "M\x81LLER    ";
  bind_text(s, 1, reinterpret_cast<const uint8_t*>(field.data()), field.size());
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  // The one byte 0x81 becomes the two bytes C3 BC, and the four trailing blanks are gone: ten
  // field bytes are stored as seven.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))), "M\xC3\xBCLLER");
  sqlite3_finalize(s);
  sqlite3_close(db);
}

TEST(PutText, PadsCutsAndBlanksANullColumn) {
  struct Case {
    const char* utf8;
    size_t width;
    std::string field;
  } cases[] = {
      {"AB", 5, "AB   "},
      {"ABCDEFG", 4, "ABCD"},
      {"", 3, "   "},
      {nullptr, 3, "   "},
      {"\xC3\xBC\xC3\xBC\xC3\xBC", 2, "\x81\x81"},  // cut in characters, not in UTF-8 bytes
      {"AB\xC3\xBC", 3, "AB\x81"},
  };
  // In the last case the width 3 covers "AB" and half of a two-byte letter. put_text copies the
  // two ASCII bytes, converts all that remains of the text, not just the part within the width,
  // and so gets the whole letter 0x81.
  for (const Case& c : cases) {
    std::string out(c.width, '?');
    const int bytes = c.utf8 ? static_cast<int>(std::strlen(c.utf8)) : 0;
    put_text(reinterpret_cast<const unsigned char*>(c.utf8), bytes,
             reinterpret_cast<uint8_t*>(out.data()), c.width);
    EXPECT_EQ(out, c.field) << (c.utf8 ? c.utf8 : "(null)");
  }
}

TEST(TrimmedSize, CountsTheFieldWithoutTrailingBlanks) {
  // Only blanks at the end are dropped: a leading blank counts, and so does a zero byte, which is
  // why that text is given with its length.
  const std::pair<std::string, size_t> cases[] = {
      {"", 0}, {"   ", 0}, {"A  ", 1}, {" A ", 2}, {"AB", 2}, {std::string("A\0 ", 3), 2}};
  for (const auto& [text, n] : cases)
    EXPECT_EQ(trimmed_size(reinterpret_cast<const uint8_t*>(text.data()), text.size()), n)
        << '"' << text << '"';
}

}  // namespace
}  // namespace platform::store
