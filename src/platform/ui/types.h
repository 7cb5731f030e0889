// Fixed-width field types of the record layouts.
//
// String<N> is exactly N bytes of code page 437 text, padded with blanks and without a
// terminator; assigning a longer text cuts it, a shorter one pads it. Comparison is byte by
// byte, unsigned, over the full width (trailing blanks included), as the keys compare.
//
// Decimal<D, P> is a signed packed-decimal number with D digits before the point and P after
// it, stored in (D + P + 2) / 2 bytes: one digit per nibble, most significant first, the last
// nibble the sign (0xC positive, 0xD negative). It is read and written as a scaled integer
// (hundredths for P = 2). A value that does not fit is refused, never wrapped.
//
// Both are plain byte arrays (alignment 1), so a record struct of them has no padding and its
// layout can be asserted with sizeof and offsetof.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace platform {

// Packed-decimal bytes <-> scaled integer, for any width. Used by Decimal and by the record
// store, which sees records only as bytes and field descriptions.
int64_t packed_decode(const uint8_t* bytes, int width);
void packed_encode(int64_t scaled, uint8_t* bytes, int width);
// The largest magnitude a packed field of `digits` digits holds.
constexpr int64_t packed_limit(int digits) {
  int64_t v = 1;
  for (int i = 0; i < digits; ++i) v *= 10;
  return v - 1;
}

template <size_t N>
struct String {
  static constexpr size_t kWidth = N;
  char bytes[N];

  String() { std::memset(bytes, ' ', N); }
  String(std::string_view text) { assign(text); }  // NOLINT: texts convert implicitly
  String& operator=(std::string_view text) {
    assign(text);
    return *this;
  }

  void assign(std::string_view text) {
    const size_t n = text.size() < N ? text.size() : N;
    // An empty view may have no data at all (null), which memcpy must not be given.
    if (n > 0) std::memcpy(bytes, text.data(), n);
    std::memset(bytes + n, ' ', N - n);
  }
  std::string_view view() const { return {bytes, N}; }
  // The text without its trailing blanks.
  std::string_view trimmed() const {
    size_t n = N;
    while (n > 0 && bytes[n - 1] == ' ') --n;
    return {bytes, n};
  }
  bool blank() const { return trimmed().empty(); }
  char& operator[](size_t i) { return bytes[i]; }
  char operator[](size_t i) const { return bytes[i]; }

  friend bool operator==(const String& a, const String& b) {
    return std::memcmp(a.bytes, b.bytes, N) == 0;
  }
  friend std::strong_ordering operator<=>(const String& a, const String& b) {
    const int c = std::memcmp(a.bytes, b.bytes, N);  // memcmp compares as unsigned char
    return c < 0   ? std::strong_ordering::less
           : c > 0 ? std::strong_ordering::greater
                   : std::strong_ordering::equal;
  }
};

template <int D, int P>
struct Decimal {
  static constexpr int kDigits = D;
  static constexpr int kPlaces = P;
  static constexpr int kBytes = (D + P + 2) / 2;
  static constexpr int64_t kMax = packed_limit(D + P);  // scaled
  uint8_t bytes[kBytes];

  Decimal() { packed_encode(0, bytes, kBytes); }

  int64_t scaled() const { return packed_decode(bytes, kBytes); }
  // Whole units, for P = 0 fields.
  int64_t value() const { return scaled(); }
  static constexpr bool fits(int64_t scaled) { return scaled >= -kMax && scaled <= kMax; }
  // Stores the value; false (and the field unchanged) when it does not fit.
  [[nodiscard]] bool set_scaled(int64_t scaled) {
    if (!fits(scaled)) return false;
    packed_encode(scaled, bytes, kBytes);
    return true;
  }
  bool zero() const { return scaled() == 0; }

  friend bool operator==(const Decimal& a, const Decimal& b) { return a.scaled() == b.scaled(); }
  friend auto operator<=>(const Decimal& a, const Decimal& b) { return a.scaled() <=> b.scaled(); }
};

struct Date {
  int year = 1980;  // four digits
  int month = 1;    // 1-12
  int day = 1;      // 1-31
};

}  // namespace platform
