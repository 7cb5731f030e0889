#include "platform/ui/types.h"

namespace platform {

int64_t packed_decode(const uint8_t* bytes, int width) {
  int64_t v = 0;
  const int nibbles = width * 2 - 1;  // the last nibble is the sign
  for (int i = 0; i < nibbles; ++i) {
    const uint8_t b = bytes[i / 2];
    int digit = (i % 2 == 0) ? (b >> 4) : (b & 0x0F);
    if (digit > 9) digit = 9;  // damaged bytes read as the nearest digit, never as garbage
    v = v * 10 + digit;
  }
  const uint8_t sign = bytes[width - 1] & 0x0F;
  return (sign == 0x0D || sign == 0x0B) ? -v : v;
}

void packed_encode(int64_t scaled, uint8_t* bytes, int width) {
  const bool negative = scaled < 0;
  uint64_t mag =
      negative ? static_cast<uint64_t>(-(scaled + 1)) + 1 : static_cast<uint64_t>(scaled);
  const int nibbles = width * 2 - 1;
  for (int i = 0; i < width; ++i) bytes[i] = 0;
  bytes[width - 1] = negative ? 0x0D : 0x0C;
  for (int i = nibbles - 1; i >= 0 && mag > 0; --i) {  // the digits left are zero
    const uint8_t digit = static_cast<uint8_t>(mag % 10);
    mag /= 10;
    if (i % 2 == 0)
      bytes[i / 2] |= static_cast<uint8_t>(digit << 4);
    else
      bytes[i / 2] |= digit;
  }
}

}  // namespace platform
