// Code page 437: the character set of every stored text, screen cell and printed byte.
//
// The program keeps text as code page 437 bytes. Source files write screen pictures in UTF-8;
// the terminal and the SQLite columns want Unicode. These functions convert between the two.
// Every byte 0x00-0xFF has exactly one Unicode glyph (0x00 is drawn as U+2400 so the mapping
// stays one to one), so text survives a round trip through UTF-8 unchanged.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The Unicode code point drawn for a code page 437 byte.
char32_t cp437_to_unicode(uint8_t byte);

// The code page 437 byte for a code point, or nothing when the character has no such form.
std::optional<uint8_t> unicode_to_cp437(char32_t code_point);

// Code page 437 bytes to UTF-8.
std::string cp437_to_utf8(std::string_view cp437);

// UTF-8 to code page 437 bytes. A character without a code page 437 form becomes '?';
// malformed UTF-8 bytes are taken one by one as code page 437 bytes.
std::string utf8_to_cp437(std::string_view utf8);

// Appends the UTF-8 form of one code point.
void append_utf8(std::string& out, char32_t code_point);

}  // namespace platform
