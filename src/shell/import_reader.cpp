#include "shell/import_reader.h"

#include <cstdint>
#include <string_view>

#include "platform/cp437.h"

namespace shell {

namespace {

// ---- CSV (RFC 4180; LF or CRLF line ends) ------------------------------------------------------

class CsvReader {
 public:
  explicit CsvReader(std::string_view text) : s_(text) {}
  bool done() const { return i_ >= s_.size(); }
  int line() const { return line_; }
  // The next record's fields; false with `error` set when a quoted field never ends.
  bool next(std::vector<std::string>& fields, std::string& error) {
    fields.assign(1, "");
    bool quoted = false, was_quoted = false;
    while (i_ < s_.size()) {
      const char c = s_[i_++];
      if (quoted) {
        if (c == '"') {
          if (i_ < s_.size() && s_[i_] == '"') {
            fields.back() += '"';
            ++i_;
          } else {
            quoted = false;
          }
        } else {
          if (c == '\n') ++line_;
          fields.back() += c;
        }
        continue;
      }
      if (c == '"' && fields.back().empty() && !was_quoted) {
        quoted = was_quoted = true;
      } else if (c == ',') {
        fields.emplace_back();
        was_quoted = false;
      } else if (c == '\n' || (c == '\r' && i_ < s_.size() && s_[i_] == '\n')) {
        if (c == '\r') ++i_;
        ++line_;
        return true;
      } else if (was_quoted) {
        error = "text after a closing quote";
        skip_line();
        return false;
      } else {
        fields.back() += c;
      }
    }
    if (quoted) {
      error = "a quoted field is not closed";
      return false;
    }
    return true;
  }

 private:
  void skip_line() {
    while (i_ < s_.size() && s_[i_] != '\n') ++i_;
    if (i_ < s_.size()) ++i_, ++line_;
  }
  std::string_view s_;
  size_t i_ = 0;
  int line_ = 1;
};

ImportFile read_csv(std::string_view text, std::vector<ReadProblem>& problems) {
  ImportFile out;
  CsvReader csv(text);
  std::vector<std::string> header, fields;
  std::string error;
  if (csv.done()) {
    problems.push_back({1, "", "no header row"});
    return out;
  }
  if (!csv.next(header, error)) {
    problems.push_back({1, "", error});
    return out;
  }
  while (!csv.done()) {
    const int line = csv.line();
    if (!csv.next(fields, error)) {
      problems.push_back({line, "", error});
      continue;
    }
    if (fields.size() == 1 && fields[0].empty()) continue;  // an empty line
    if (fields.size() != header.size()) {
      problems.push_back({line, "",
                          std::to_string(fields.size()) + " fields where the header has " +
                              std::to_string(header.size())});
      continue;
    }
    ImportRecord r;
    r.line = line;
    for (size_t i = 0; i < header.size(); ++i) r.values.emplace_back(header[i], fields[i]);
    r.null.assign(header.size(), false);
    out.cards.push_back(std::move(r));
  }
  out.header = header;
  out.csv = true;
  return out;
}

// ---- JSON ---------------------------------------------------------------------------------------

class JsonReader {
 public:
  JsonReader(std::string_view text, std::vector<ReadProblem>& problems)
      : s_(text), problems_(problems) {}

  ImportFile file() {
    ImportFile out;
    space();
    if (!take('{')) return fail("the file is not a JSON object"), out;
    space();
    if (take('}')) return out;
    for (;;) {
      space();
      const int line = line_;
      std::string name;
      if (!string(name)) return out;
      space();
      if (!take(':')) return fail("':' expected"), out;
      space();
      std::vector<ImportRecord> records;
      if (!array(records)) return out;
      if (name == "cards") {
        out.cards = std::move(records);
      } else if (name == "categories" || name == "companies" || name == "teams" ||
                 name == "grades") {
        out.lookups.emplace_back(name, std::move(records));
      } else {
        problems_.push_back({line, name, "unknown table"});
      }
      space();
      if (take(',')) continue;
      if (take('}')) break;
      return fail("',' or '}' expected"), out;
    }
    space();
    if (i_ < s_.size()) fail("text after the end of the object");
    return out;
  }

 private:
  void fail(const std::string& reason) {
    if (!failed_) problems_.push_back({line_, "", reason});
    failed_ = true;
  }
  void space() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\r' || s_[i_] == '\n'))
      if (s_[i_++] == '\n') ++line_;
  }
  bool take(char c) {
    if (i_ < s_.size() && s_[i_] == c) return ++i_, true;
    return false;
  }
  bool hex4(uint32_t& v) {
    if (i_ + 4 > s_.size()) return false;
    v = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = s_[i_++];
      v <<= 4;
      if (c >= '0' && c <= '9')
        v |= c - '0';
      else if (c >= 'a' && c <= 'f')
        v |= c - 'a' + 10;
      else if (c >= 'A' && c <= 'F')
        v |= c - 'A' + 10;
      else
        return false;
    }
    return true;
  }
  bool string(std::string& out) {
    if (!take('"')) return fail("a string expected"), false;
    while (i_ < s_.size()) {
      const char c = s_[i_++];
      if (c == '"') return true;
      if (static_cast<unsigned char>(c) < 0x20)
        return fail("a control character in a string"), false;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (i_ >= s_.size()) break;
      const char e = s_[i_++];
      switch (e) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          uint32_t cp = 0;
          if (!hex4(cp)) return fail("a bad \\u escape"), false;
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            uint32_t low = 0;
            if (!take('\\') || !take('u') || !hex4(low) || low < 0xDC00 || low > 0xDFFF)
              return fail("a bad \\u escape"), false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          platform::append_utf8(out, cp);
          break;
        }
        default:
          return fail("a bad escape in a string"), false;
      }
    }
    return fail("a string is not closed"), false;
  }
  // A value of a record: a string, a number (its text as written), or null.
  bool scalar(std::string& out, bool& null) {
    null = false;
    if (i_ < s_.size() && s_[i_] == '"') return string(out);
    if (s_.substr(i_, 4) == "null") return i_ += 4, null = true, true;
    const size_t start = i_;
    while (i_ < s_.size() && (std::string_view("+-.eE").find(s_[i_]) != std::string_view::npos ||
                              (s_[i_] >= '0' && s_[i_] <= '9')))
      ++i_;
    if (i_ == start) return fail("a string, a number or null expected"), false;
    out = s_.substr(start, i_ - start);
    return true;
  }
  bool record(ImportRecord& r) {
    r.line = line_;
    if (!take('{')) return fail("'{' expected"), false;
    space();
    if (take('}')) return true;
    for (;;) {
      space();
      std::string name, value;
      bool null = false;
      if (!string(name)) return false;
      space();
      if (!take(':')) return fail("':' expected"), false;
      space();
      if (!scalar(value, null)) return false;
      r.values.emplace_back(std::move(name), std::move(value));
      r.null.push_back(null);
      space();
      if (take(',')) continue;
      if (take('}')) return true;
      return fail("',' or '}' expected"), false;
    }
  }
  bool array(std::vector<ImportRecord>& out) {
    if (!take('[')) return fail("'[' expected"), false;
    space();
    if (take(']')) return true;
    for (;;) {
      space();
      ImportRecord r;
      if (!record(r)) return false;
      out.push_back(std::move(r));
      space();
      if (take(',')) continue;
      if (take(']')) return true;
      return fail("',' or ']' expected"), false;
    }
  }

  std::string_view s_;
  std::vector<ReadProblem>& problems_;
  size_t i_ = 0;
  int line_ = 1;
  bool failed_ = false;
};

}  // namespace

ImportFile read_import(const std::string& bytes, std::vector<ReadProblem>& problems) {
  std::string_view text(bytes);
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first != std::string_view::npos && text[first] == '{')
    return JsonReader(text, problems).file();
  return read_csv(text, problems);
}

}  // namespace shell
