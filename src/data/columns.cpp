/*
 * Moves values between UTF-8 text and the global record buffers, with one Column per field telling
 * where its bytes lie and which rules it has. The tables are built once, on first use, and their
 * Columns point into the buffers, so they show whatever record is there now. A caller therefore
 * reads a record before value_text() and stores it after set_value(), which changes only the
 * buffer. LookupAnswers uses the same Columns to place a key in a lookup table's buffer and read
 * by it.
 */
#include "data/columns.h"

#include <cstdio>
#include <cstring>

#include "data/files.h"
#include "data/pictures.h"
#include "platform/ui/cp437.h"
#include "platform/ui/entry_field.h"
#include "platform/ui/picture.h"

namespace columns {

namespace {

// Whether a column must not be blank.
enum class Required : bool { No, Yes };

// The Column borrows the field's own bytes and takes its width from N, so the field must outlive
// it; the global buffers do.
template <size_t N>
Column text(std::string_view name, platform::String<N>& field, Required required = Required::No) {
  Column c{name, Kind::Text};
  c.text = field.bytes;
  c.width = N;
  c.required = required == Required::Yes;
  return c;
}

// Byte count, places and limit all come from the Decimal type; only the picture is given by hand
// and has to suit it.
template <int D, int P>
Column number(std::string_view name, platform::Decimal<D, P>& field, std::string_view picture,
              Required required = Required::No) {
  Column c{name, Kind::Number};
  c.number = field.bytes;
  c.bytes = platform::Decimal<D, P>::kBytes;
  c.places = P;
  c.max = platform::Decimal<D, P>::kMax;
  c.picture = picture;
  c.required = required == Required::Yes;
  return c;
}

std::string_view trim_right(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// Decodes one UTF-8 sequence at s[i]; false when it is malformed.
bool next_code_point(std::string_view s, size_t& i, char32_t& cp) {
  const auto b = static_cast<unsigned char>(s[i]);
  int extra = 0;
  if (b < 0x80) {
    cp = b;
  } else if ((b & 0xE0) == 0xC0) {
    cp = b & 0x1F, extra = 1;
  } else if ((b & 0xF0) == 0xE0) {
    cp = b & 0x0F, extra = 2;
  } else if ((b & 0xF8) == 0xF0) {
    cp = b & 0x07, extra = 3;
  } else {
    return false;
  }
  if (i + extra >= s.size()) return false;  // cut short
  for (int k = 1; k <= extra; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) return false;
    cp = (cp << 6) | (c & 0x3F);
  }
  // The least code point for each sequence length: C0 80 would decode to 0, below 0x80, and is
  // refused as longer than needed. Surrogates and values past 10FFFF are no characters either.
  static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
  if (cp < kLeast[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  i += extra + 1;
  return true;
}

// A text as the form's upper-case, left-justified entry field keeps it: upper case where the
// field is, without blanks before or after.
std::string_view as_typed(std::string& cp437, bool upper) {
  // The caller's string is changed in place and the result is a view into it, so the string must
  // outlive the result.
  if (upper)
    for (char& ch : cp437)
      ch = static_cast<char>(platform::to_upper_cp437(static_cast<uint8_t>(ch)));
  std::string_view typed = trim_right(cp437);
  const size_t first = typed.find_first_not_of(' ');
  typed.remove_prefix(first == std::string_view::npos ? typed.size() : first);
  return typed;
}

// Every line is converted and checked into lines[] first; the note's buffer is touched only after
// the last one has passed, so a refusal leaves the old note whole. Unlike as_typed(), this keeps
// leading blanks.
std::string set_note(const Column& c, std::string_view utf8) {
  std::string lines[kNoteLines];
  int n = 0;
  size_t start = 0;
  for (;;) {
    size_t end = utf8.find('\n', start);
    std::string_view line = utf8.substr(start, end == std::string_view::npos ? end : end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Three lines are held already. A single newline after the third gives an empty fourth piece
    // and is accepted; a fourth with text, or yet another newline, is refused.
    if (n == kNoteLines) {
      if (!trim_right(line).empty() || end != std::string_view::npos)
        return "more than " + std::to_string(kNoteLines) + " lines";
      break;
    }
    std::string cp437, reason;
    if (!to_cp437(line, cp437, reason)) return reason;
    // Each line of the box is its own entry text: upper case, trailing blanks dropped.
    if (c.upper)
      for (char& ch : cp437)
        ch = static_cast<char>(platform::to_upper_cp437(static_cast<uint8_t>(ch)));
    cp437 = std::string(trim_right(cp437));
    if (cp437.size() > static_cast<size_t>(kNoteLineWidth))
      return "line " + std::to_string(n + 1) + " longer than " + std::to_string(kNoteLineWidth) +
             " characters";
    lines[n++] = cp437;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  // Blanks first, so that nothing of a longer old note shows through; the lines then start at 0,
  // 50 and 100, which needs a width of 150.
  std::memset(c.text, ' ', c.width);
  for (int i = 0; i < n; ++i)
    std::memcpy(c.text + i * kNoteLineWidth, lines[i].data(), lines[i].size());
  return "";
}

// The marks of a number written so; a whole number (a year, a record number) has no
// separator at all.
platform::NumberMarks marks(Numbers numbers, int places) {
  const bool whole = places == 0;
  switch (numbers) {
    case Numbers::kDecimalComma:
      return {',', whole ? '\0' : '.'};
    case Numbers::kJson:
      return {'.', '\0'};
    case Numbers::kDecimalPoint:
      break;
  }
  return {'.', whole ? '\0' : ','};
}

}  // namespace

bool to_cp437(std::string_view utf8, std::string& out, std::string& reason) {
  out.clear();
  for (size_t i = 0; i < utf8.size();) {
    if (const auto b = static_cast<unsigned char>(utf8[i]); b >= 0x20 && b < 0x7F) {
      out += static_cast<char>(b);  // printable ASCII is itself in code page 437
      ++i;
      continue;
    }
    char32_t cp = 0;
    if (!next_code_point(utf8, i, cp)) {
      reason = "not UTF-8 text";
      return false;
    }
    const std::optional<uint8_t> b = platform::unicode_to_cp437(cp);
    if (!b) {
      char name[32];
      std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(cp));
      reason = std::string("character ") + name + " is not in code page 437";
      return false;
    }
    out += static_cast<char>(*b);
  }
  return true;
}

// The order is relied on by index: kRecordNumberColumn is 0 and lookup_tables() refers to columns
// 1, 3, 7 and 8, so a column put in between shifts them.
const std::vector<Column>& card_columns() {
  using pictures::kMoney;
  using pictures::kRecordNumber;
  using pictures::kYear;
  static const std::vector<Column> table = [] {
    std::vector<Column> t{
        number("RECORDNUMBER", SCF::RECORDNUMBER, kRecordNumber),
        text("CATEGORY", SCF::CATEGORY),
        number("ISSUEYEAR", SCF::ISSUEYEAR, kYear, Required::Yes),
        text("ISSUECOMPANY", SCF::ISSUECOMPANY),
        text("CARDNUMBER", SCF::CARDNUMBER, Required::Yes),
        text("LASTNAME", SCF::LASTNAME, Required::Yes),
        text("FIRSTNAME", SCF::FIRSTNAME, Required::Yes),
        text("CARDTEAM", SCF::CARDTEAM),
        text("CARDGRADE", SCF::CARDGRADE),
        number("YEARBOUGHT", SCF::YEARBOUGHT, kYear),
        number("COST", SCF::COST, kMoney),
        text("LOCATION", SCF::LOCATION),
        number("VALUE", SCF::VALUE, kMoney),
        text("NOTES", NOTES),
    };
    // text() makes a Text column, so the last one is turned into a Note here; NOTES has to stay
    // last.
    t.back().kind = Kind::Note;
    return t;
  }();
  return table;
}

int64_t number_of(const Column& c) {
  return platform::packed_decode(c.number, c.bytes);
}

std::string value_text(const Column& c) {
  switch (c.kind) {
    case Kind::Text:
      return platform::cp437_to_utf8(trim_right({c.text, c.width}));
    case Kind::Number: {
      const int64_t v = number_of(c);
      if (c.places == 0) return std::to_string(v);
      int64_t unit = 1;
      for (int i = 0; i < c.places; ++i) unit *= 10;
      // The sign is put on separately because the whole part of -5 at two places is 0: a is 5, the
      // remainder "5" is padded to "05", and the text is "-0.05".
      const int64_t a = v < 0 ? -v : v;
      std::string frac = std::to_string(a % unit);
      frac.insert(0, static_cast<size_t>(c.places) - frac.size(), '0');
      std::string text = v < 0 ? "-" : "";
      text += std::to_string(a / unit);
      text += '.';
      text += frac;
      return text;
    }
    case Kind::Note: {
      std::string out;
      size_t kept = 0;  // the length without the blank lines at the end
      for (size_t i = 0; i * kNoteLineWidth < c.width; ++i) {
        if (i > 0) out += '\n';
        out += platform::cp437_to_utf8(trim_right({c.text + i * kNoteLineWidth, kNoteLineWidth}));
        // Lines "A", "", "" build an "A" with two newlines, but kept stays 1, so only "A" goes
        // out; with "A", "", "C" the blank line in the middle stays.
        if (!trim_right({c.text + i * kNoteLineWidth, kNoteLineWidth}).empty()) kept = out.size();
      }
      return out.substr(0, kept);
    }
  }
  return "";
}

std::string set_value(const Column& c, std::string_view utf8, Numbers numbers) {
  switch (c.kind) {
    case Kind::Note:
      return set_note(c, utf8);
    case Kind::Text: {
      std::string cp437, reason;
      if (!to_cp437(utf8, cp437, reason)) return reason;
      const std::string_view typed = as_typed(cp437, c.upper);
      // Measured after conversion, in code page bytes: a letter that takes two bytes in UTF-8
      // fills one place here.
      if (typed.size() > c.width)
        return "longer than " + std::to_string(c.width) +
               (c.width == 1 ? " character" : " characters");
      if (c.required && typed.empty()) return "required";
      std::memset(c.text, ' ', c.width);
      std::memcpy(c.text, typed.data(), typed.size());
      return "";
    }
    case Kind::Number: {
      int64_t scaled = 0;
      if (!platform::NumberEntry::convert(utf8, c.places, c.max, c.picture, scaled,
                                          marks(numbers, c.places))) {
        std::string why = "not a number of the form " + std::string(c.picture);
        // A comma that --decimal-comma would read as the decimal point: most likely a file
        // written where that is the custom.
        if (numbers == Numbers::kDecimalPoint && utf8.find(',') != std::string_view::npos &&
            platform::NumberEntry::convert(utf8, c.places, c.max, c.picture, scaled,
                                           marks(Numbers::kDecimalComma, c.places)))
          why += " (a decimal comma? --decimal-comma reads it)";
        // Refused either way: the second try only words the message, and the value it left in
        // scaled is not stored.
        return why;
      }
      // A packed number has no blank state, so zero counts as not filled in: an issue year of 0 is
      // refused.
      if (c.required && scaled == 0) return "required";
      platform::packed_encode(scaled, c.number, c.bytes);
      return "";
    }
  }
  return "";
}

// The bare numbers are the card column and the key field: for categories the first 1 is CATEGORY
// among the card's columns, and the closing 1 picks CATCODE, the field that the SPORTCAT key is
// on.
const std::vector<LookupTable>& lookup_tables() {
  static const std::vector<LookupTable> table{
      {"categories",
       &CATEGORY,
       CAT::SPORTCAT,
       1,
       {text("CATEGORIES", CAT::CATEGORIES), text("CATCODE", CAT::CATCODE)},
       1},
      {"companies", &CARDCOMP, COS::COMPANIES, 3, {text("CARDCOMPANY", COS::CARDCOMPANY)}, 0},
      {"teams", &TEAMS, TMS::TEAMKEY, 7, {text("TEAMS", TMS::TEAMS)}, 0},
      {"grades",
       &GRADES,
       GRA::CODES,
       8,
       {text("GRADING", GRA::GRADING), text("GRADECODE", GRA::GRADECODE)},
       1},
  };
  return table;
}

const std::vector<FileColumns>& checklist_tables() {
  static constexpr std::string_view kPrice = "#,###,##0.00";
  static const std::vector<FileColumns> table = [] {
    std::vector<FileColumns> t{
        {"checklists",
         &WANTLIST,
         WNL::NUMBERKEY,
         {number("CHECKLISTNUMBER", WNL::CHECKLISTNUMBER, pictures::kRecordNumber, Required::Yes),
          text("CHECKLISTNAME", WNL::CHECKLISTNAME, Required::Yes), text("CATEGORY", WNL::CATEGORY),
          text("COMPANY", WNL::COMPANY), number("YEAR", WNL::YEAR, pictures::kYear, Required::Yes),
          text("TARGETGRADE", WNL::TARGETGRADE), text("NUMBERLIST", NUMBERLIST, Required::Yes)}},
        {"wants",
         &WANTS,
         WNT::WANTKEY,
         {number("CHECKLISTNUMBER", WNT::CHECKLISTNUMBER, pictures::kRecordNumber, Required::Yes),
          text("CARDNUMBER", WNT::CARDNUMBER, Required::Yes), text("PLAYER", WNT::PLAYER),
          number("PRICE", WNT::PRICE, kPrice)}},
    };
    // t[0] is "checklists" and its last field is NUMBERLIST; both positions matter here.
    t[0].fields.back().kind = Kind::Note;
    return t;
  }();
  return table;
}

// A remembered answer touches neither the record buffer nor the error state; only a question not
// remembered reads the file, so callers can't count on the buffer holding the entry.
bool LookupAnswers::holds(const std::string& key, bool on_failure) {
  if (held_.count(key)) return true;
  if (missing_.count(key)) return false;
  // Both sets count towards the limit and are emptied together; that costs only reading some
  // values again.
  if (held_.size() + missing_.size() >= kKept) {
    held_.clear();
    missing_.clear();
  }
  const LookupTable& t = *table_;
  t.file->clear();
  const Column& k = t.fields[t.key_field];
  // The read takes its key from the record buffer, so the key's bytes go there first, cut at the
  // field's width.
  std::memcpy(k.text, key.data(), std::min(k.width, key.size()));
  t.file->read_by_key(t.key);
  const int e = platform::error_code();
  // Success gives true and a missing entry false; another error gives on_failure, and that answer
  // is remembered like the rest.
  const bool held =
      e == platform::StoreError::kOk || (e != platform::StoreError::kRecordNotFound && on_failure);
  (held ? held_ : missing_).insert(key);
  return held;
}

}  // namespace columns
