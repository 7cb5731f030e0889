// Value and key encoding: record fields (blank-padded code page 437 texts, packed decimals) to
// typed SQLite columns and back, and to key bytes whose memcmp order is the order of the values.
#include "platform/store/codec.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string_view>

#include "platform/store/impl.h"
#include "platform/ui/cp437.h"
#include "platform/ui/types.h"

namespace platform::store {

int64_t power_of_ten(int n) {
  int64_t v = 1;
  for (int i = 0; i < n; ++i) v *= 10;
  return v;
}

// Largest magnitude a packed field of `width` bytes can hold.
int64_t field_capacity(const FieldSpec& f) {
  return packed_limit(std::min(2 * f.width - 1, 18));
}

// Largest magnitude the field's declared digits allow.
int64_t declared_limit(const FieldSpec& f) {
  return packed_limit(std::min(f.digits + f.places, 18));
}

bool printable_ascii(const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (p[i] < 0x20 || p[i] > 0x7E) return false;
  return true;
}

// The length of the run of printable ASCII bytes (0x20..0x7E) at the start of p[0..n), eight
// bytes at a time where it can.
size_t printable_prefix(const unsigned char* p, size_t n) {
  constexpr uint64_t kOnes = 0x0101010101010101u;
  constexpr uint64_t kHighs = 0x8080808080808080u;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    const uint64_t below = (w - kOnes * 0x20) & ~w & kHighs;  // some byte < 0x20
    const uint64_t above = ((w + kOnes) | w) & kHighs;        // some byte > 0x7E
    if ((below | above) != 0) break;
  }
  while (i < n && static_cast<uint8_t>(p[i] - 0x20) < 0x5F) ++i;
  return i;
}

// UTF-8 column text into a blank-padded code page 437 field.
void put_text(const unsigned char* utf8, int bytes, uint8_t* dst, size_t width) {
  const size_t n = bytes > 0 && utf8 ? static_cast<size_t>(bytes) : 0;
  const size_t limit = std::min(n, width);
  // Printable ASCII is the same in both; most stored text is nothing else.
  size_t i = printable_prefix(utf8, limit);
  std::memcpy(dst, utf8 ? utf8 : dst, i);
  if (i < limit) {
    const std::string rest =
        utf8_to_cp437(std::string_view(reinterpret_cast<const char*>(utf8) + i, n - i));
    const size_t m = std::min(rest.size(), width - i);
    std::memcpy(dst + i, rest.data(), m);
    i += m;
  }
  if (i < width) std::memset(dst + i, ' ', width - i);
}

// The packed byte of each two-digit number: its tens in the high nibble, its units in the low.
constexpr auto kDigitPairs = [] {
  std::array<uint8_t, 100> pairs{};
  for (int i = 0; i < 100; ++i) pairs[i] = static_cast<uint8_t>((i / 10) << 4 | (i % 10));
  return pairs;
}();

// The packed-decimal bytes of a value that fits (the layout of packed_encode, two digits a
// byte: the whole-file pass writes every number of every record).
void put_packed(int64_t value, uint8_t* out, int width) {
  const bool negative = value < 0;
  uint64_t m = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  out[width - 1] = static_cast<uint8_t>((m % 10) << 4 | (negative ? 0x0D : 0x0C));
  m /= 10;
  for (int i = width - 2; i >= 0; --i) {
    out[i] = kDigitPairs[m % 100];
    m /= 100;
  }
}

size_t trimmed_size(const uint8_t* p, size_t width) {
  while (width > 0 && p[width - 1] == ' ') --width;
  return width;
}

// Binds a code page 437 field as UTF-8 text without its trailing blanks.
int bind_text(sqlite3_stmt* s, int index, const uint8_t* p, size_t width, Binding binding) {
  const size_t n = trimmed_size(p, width);
  if (printable_ascii(p, n))
    return sqlite3_bind_text(s, index, reinterpret_cast<const char*>(p), static_cast<int>(n),
                             binding == Binding::Lasting ? SQLITE_STATIC : SQLITE_TRANSIENT);
  const std::string utf8 = cp437_to_utf8(std::string_view(reinterpret_cast<const char*>(p), n));
  return sqlite3_bind_text(s, index, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

int bind_blob(sqlite3_stmt* s, int index, const std::string& bytes) {
  // A non-null pointer also for zero bytes: a null one would bind NULL, not an empty blob.
  return sqlite3_bind_blob(s, index, bytes.empty() ? "" : bytes.data(),
                           static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
}

// Writes a field's key bytes: texts as they are, numbers biased by 10^(digits+places) and
// big-endian, so that memcmp order is numeric order.
void key_component(const uint8_t* rec, const FieldSpec& f, uint8_t* out) {
  if (f.kind == FieldKind::Text) {
    std::memcpy(out, rec + f.offset, f.width);
    return;
  }
  const int64_t limit = declared_limit(f);
  const int64_t v = std::clamp(packed_decode(rec + f.offset, f.width), -limit, limit);
  uint64_t biased = static_cast<uint64_t>(v + limit + 1);
  for (int i = f.width - 1; i >= 0; --i) {
    out[i] = static_cast<uint8_t>(biased & 0xFF);
    biased >>= 8;
  }
}

}  // namespace platform::store

namespace platform {

using namespace store;

void IndexedFile::Impl::make_key(const uint8_t* rec, size_t k, uint8_t* out) const {
  for (int fi : spec.keys[k].fields) {
    const FieldSpec& f = spec.fields[fi];
    key_component(rec, f, out);
    out += f.width;
  }
}

void IndexedFile::Impl::make_key(const uint8_t* rec, size_t k, std::string& out) const {
  out.resize(key_width[k]);
  make_key(rec, k, reinterpret_cast<uint8_t*>(out.data()));
}

int IndexedFile::Impl::add_entry(EntrySorter& to, size_t k, const uint8_t* rec, int64_t rid,
                                 std::vector<uint8_t>& scratch) const {
  scratch.resize(key_width[k]);
  make_key(rec, k, scratch.data());
  return to.add(scratch.data(), rid);
}

namespace {

// A value as a statement's column or a function's argument gives it.
struct ColumnValue {
  sqlite3_stmt* s;
  int col;
  const unsigned char* text() const { return sqlite3_column_text(s, col); }
  int bytes() const { return sqlite3_column_bytes(s, col); }
  int64_t whole() const { return sqlite3_column_int64(s, col); }
  double real() const { return sqlite3_column_double(s, col); }
};
struct ArgumentValue {
  sqlite3_value* v;
  const unsigned char* text() const { return sqlite3_value_text(v); }
  int bytes() const { return sqlite3_value_bytes(v); }
  int64_t whole() const { return sqlite3_value_int64(v); }
  double real() const { return sqlite3_value_double(v); }
};

// A value into its field of a record buffer, as the field's Loader says.
template <typename Loader, typename Value>
void put_field(const Loader& f, const Value& value, uint8_t* rec) {
  uint8_t* dst = rec + f.offset;
  switch (f.kind) {
    case Loader::Text: {
      const unsigned char* text = value.text();
      put_text(text, value.bytes(), dst, f.width);
      break;
    }
    case Loader::Whole:
      put_packed(std::clamp<int64_t>(value.whole(), -f.cap, f.cap), dst, f.width);
      break;
    case Loader::Scaled: {
      const double x = value.real() * f.scale;
      int64_t v = 0;
      if (std::isfinite(x) && std::fabs(x) < 9e18)
        v = static_cast<int64_t>(x < 0 ? x - 0.5 : x + 0.5);  // nearest: x*10^p is near whole
      put_packed(std::clamp(v, -f.cap, f.cap), dst, f.width);
      break;
    }
  }
}

}  // namespace

// Column `col` of a row into field `field` of a record buffer.
void IndexedFile::Impl::load_field(sqlite3_stmt* s, int col, size_t field, uint8_t* rec) const {
  put_field(loaders[field], ColumnValue{s, col}, rec);
}

// Columns `first`.. of a row into a record (and note) buffer.
void IndexedFile::Impl::load_row(sqlite3_stmt* s, int first, uint8_t* rec, uint8_t* note) const {
  int col = first;
  for (size_t i = 0; i < loaders.size(); ++i) load_field(s, col++, i, rec);
  if (has_memo && note) {
    put_text(sqlite3_column_text(s, col), sqlite3_column_bytes(s, col), note, spec.memo_size);
  }
}

// Columns `first`.. of a row into the given fields of a record buffer.
void IndexedFile::Impl::load_fields(sqlite3_stmt* s, int first, const std::vector<int>& fields,
                                    uint8_t* rec) const {
  int col = first;
  for (int fi : fields) load_field(s, col++, static_cast<size_t>(fi), rec);
}

// A function's arguments into the given fields of a record buffer.
void IndexedFile::Impl::load_arguments(sqlite3_value** args, const std::vector<int>& fields,
                                       uint8_t* rec) const {
  for (size_t i = 0; i < fields.size(); ++i)
    put_field(loaders[static_cast<size_t>(fields[i])], ArgumentValue{args[i]}, rec);
}

int IndexedFile::Impl::bind_fields(sqlite3_stmt* s, const uint8_t* rec, int first,
                                   Binding binding) const {
  for (size_t i = 0; i < spec.fields.size(); ++i) {
    const FieldSpec& f = spec.fields[i];
    const int index = first + static_cast<int>(i);
    int rc;
    if (f.kind == FieldKind::Text) {
      rc = bind_text(s, index, rec + f.offset, f.width, binding);
    } else {
      const int64_t v = packed_decode(rec + f.offset, f.width);
      rc = f.places == 0 ? sqlite3_bind_int64(s, index, v)
                         : sqlite3_bind_double(s, index, static_cast<double>(v) / field_scale[i]);
    }
    if (rc != SQLITE_OK) return rc;
  }
  return SQLITE_OK;
}

bool IndexedFile::Impl::note_blank(const uint8_t* note) const {
  return trimmed_size(note, spec.memo_size) == 0;
}

void IndexedFile::Impl::clear(Clear how) {
  for (const FieldSpec& f : spec.fields) {
    uint8_t* p = record + f.offset;
    if (f.kind == FieldKind::Text) {
      std::memset(p, how == Clear::Lowest ? 0x00 : how == Clear::Highest ? 0xFF : ' ', f.width);
    } else {
      const int64_t limit = declared_limit(f);
      packed_encode(how == Clear::Lowest ? -limit : how == Clear::Highest ? limit : 0, p, f.width);
    }
  }
  if (how == Clear::Blank && has_memo) std::memset(memo, ' ', spec.memo_size);
}

}  // namespace platform
