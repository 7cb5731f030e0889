// The store's encoding of values: record fields to SQLite columns and back, and record fields to
// the bytes of key entries. Used by the store's files only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/store/store.h"

struct sqlite3_stmt;

namespace platform::store {

// How a text is bound: copied by SQLite, or read from the field's bytes when the statement runs
// (Lasting: they stay as they are until then).
enum class Binding : uint8_t { Copied, Lasting };

int64_t power_of_ten(int n);
// Largest magnitude a packed field of `width` bytes can hold.
int64_t field_capacity(const FieldSpec& f);
// Largest magnitude the field's declared digits allow.
int64_t declared_limit(const FieldSpec& f);

// True when p[0..n) is printable ASCII (0x20..0x7E) only; printable_prefix: the length of the run
// of such bytes at the start.
bool printable_ascii(const uint8_t* p, size_t n);
size_t printable_prefix(const unsigned char* p, size_t n);
// The length of a field without its trailing blanks.
size_t trimmed_size(const uint8_t* p, size_t width);

// UTF-8 column text into a blank-padded code page 437 field (`utf8` may be null: a blank field).
void put_text(const unsigned char* utf8, int bytes, uint8_t* dst, size_t width);
// The packed-decimal bytes of a value that fits the field's `width` bytes.
void put_packed(int64_t value, uint8_t* out, int width);

// Writes a field's key bytes (f.width of them): texts as they are, numbers biased by
// 10^(digits+places) and big-endian, so that memcmp order is numeric order.
void key_component(const uint8_t* rec, const FieldSpec& f, uint8_t* out);

// Binds a code page 437 field as UTF-8 text without its trailing blanks (Binding::Lasting: the
// field's bytes stay as they are until the statement has run, so that plain ASCII need not be
// copied);
// bytes as a blob (never NULL, also when empty).
int bind_text(sqlite3_stmt* s, int index, const uint8_t* p, size_t width,
              Binding binding = Binding::Copied);
int bind_blob(sqlite3_stmt* s, int index, const std::string& bytes);

}  // namespace platform::store
