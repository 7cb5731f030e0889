/*
 * Turns the text of a file to import into records, handed out one per call, from either JSON or
 * CSV. ImportText holds the bytes, mapped or copied, and ImportReader settles the format once and
 * passes each call on to its Json or Csv reader. Both readers walk views of the text instead of
 * copying it, so the text must outlive them, as must the list of problems they add to. A bad CSV
 * row is reported and reading goes on with the next, while the first JSON syntax error ends the
 * reading.
 */
#include "shell/import_reader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "data/columns.h"
#include "platform/cp437.h"

namespace shell {

namespace {

// ---- CSV (RFC 4180; LF or CRLF line ends) ------------------------------------------------------

class CsvReader {
 public:
  explicit CsvReader(std::string_view text) : s_(text) {}
  bool done() const { return i_ >= s_.size(); }
  int line() const { return line_; }
  size_t offset() const { return i_; }
  // The next record's fields; false with `error` set when a quoted field never ends. The
  // strings of `fields` are reused from record to record: most of a file's records have as
  // many fields as the one before.
  bool next(std::vector<std::string>& fields, std::string& error) {
    size_t n = 0;
    // Adding a field may move the strings already in the vector, so a reference from here holds
    // only until the next call. Below, `f` is set anew at each comma for that reason.
    auto field = [&]() -> std::string& {
      if (n == fields.size()) fields.emplace_back();
      std::string& f = fields[n++];
      f.clear();
      return f;
    };
    std::string* f = &field();
    bool was_quoted = false;
    const size_t size = s_.size();
    auto end_record = [&] {
      // Drops strings left from a longer record before. Until then `fields` may hold more than the
      // `n` in use.
      fields.resize(n);
      return true;
    };
    while (i_ < size) {
      // The plain characters up to the next one that means something, taken at once.
      size_t j = i_;
      while (j < size && !kMeaningful[static_cast<unsigned char>(s_[j])]) ++j;
      if (j > i_) {
        // Once a quoted field has closed, only a comma, a line end or the end of the text may
        // follow: "ab"c is refused.
        if (was_quoted) {
          error = "text after a closing quote";
          skip_line();
          return false;
        }
        f->append(s_.data() + i_, j - i_);
        i_ = j;
        if (i_ == size) break;
      }
      const char c = s_[i_++];
      if (c == '"' && f->empty() && !was_quoted) {
        was_quoted = true;
        if (!quoted_rest(*f)) {
          error = "a quoted field is not closed";
          return false;
        }
      } else if (c == ',') {
        f = &field();
        // A comma at the very end of the text still leaves an empty last field: "a," gives two
        // fields.
        was_quoted = false;
      } else if (c == '\n' || (c == '\r' && i_ < size && s_[i_] == '\n')) {
        if (c == '\r') ++i_;
        ++line_;
        return end_record();
      } else if (was_quoted) {
        error = "text after a closing quote";
        skip_line();
        return false;
      } else {
        *f += c;  // a lone CR, or a quote inside an unquoted field
      }
    }
    // The last record needs no line end after it.
    return end_record();
  }

 private:
  // The characters that end a run of plain ones outside quotes.
  static constexpr auto kMeaningful = [] {
    std::array<bool, 256> t{};
    for (unsigned char c : {',', '\n', '\r', '"'}) t[c] = true;
    return t;
  }();
  // The rest of a quoted field after its opening quote, up to its closing one; false when the
  // text ends first.
  bool quoted_rest(std::string& f) {
    // A quote ends the field unless another follows at once, and such a pair stands for one quote:
    // after the opening quote, a""b" gives a"b. The scan also stops at line ends, which belong to
    // the field but must be counted.
    const size_t size = s_.size();
    while (i_ < size) {
      size_t j = i_;
      while (j < size && s_[j] != '"' && s_[j] != '\n') ++j;
      f.append(s_.data() + i_, j - i_);
      if (j == size) break;
      i_ = j + 1;
      if (s_[j] == '\n') {
        ++line_;
        f += '\n';
      } else if (i_ < size && s_[i_] == '"') {
        f += '"';
        ++i_;
      } else {
        return true;
      }
    }
    // With everything used up, done() turns true, so a caller that carries on after the error
    // stops there.
    i_ = size;
    return false;
  }
  // Moves to the start of the next line, so that the call after an error begins at a fresh record.
  void skip_line() {
    while (i_ < s_.size() && s_[i_] != '\n') ++i_;
    if (i_ < s_.size()) ++i_, ++line_;
  }
  std::string_view s_;
  size_t i_ = 0;
  int line_ = 1;
};

}  // namespace

// ---- JSON ---------------------------------------------------------------------------------------

class ImportReader::Json {
 public:
  // Reads as far as the first table name. Without an opening brace the state stays kDone and the
  // failure is the one problem told.
  Json(std::string_view text, std::vector<ReadProblem>& problems) : s_(text), problems_(problems) {
    space();
    if (!take('{')) {
      fail("the file is not a JSON object");
      return;
    }
    space();
    state_ = take('}') ? State::kEnd : State::kName;
  }
  size_t offset() const { return i_; }

  // Steps through the object one state at a time until a record of a known table is complete.
  // False means the end or a failure, and the problems list tells which.
  bool next(std::string& table, ImportRecord& r) {
    for (;;) {
      if (failed_) return false;
      switch (state_) {
        case State::kName: {
          space();
          // Kept now because the space skipped before the bracket may move `line_` past the name.
          const int line = line_;
          table_.clear();
          if (!string(table_)) return false;
          space();
          if (!take(':')) return fail("':' expected"), false;
          space();
          if (!take('[')) return fail("'[' expected"), false;
          known_ = table_ == "cards" || table_ == "categories" || table_ == "companies" ||
                   table_ == "teams" || table_ == "grades";
          // Told once for the table. Its records are still parsed, then dropped below, so that the
          // tables after it can be reached.
          if (!known_) problems_.push_back({line, table_, "unknown table"});
          space();
          state_ = take(']') ? State::kAfterArray : State::kRecord;
          break;
        }
        case State::kRecord: {
          space();
          r.values.clear();
          r.null.clear();
          if (!record(r)) return false;
          space();
          // After a comma the state stays kRecord, so another record must follow. A record is
          // handed out only once the comma or bracket behind it has been seen.
          if (take(',')) {
          } else if (take(']')) {
            state_ = State::kAfterArray;
          } else {
            return fail("',' or ']' expected"), false;
          }
          if (!known_) break;
          table = table_;
          return true;
        }
        case State::kAfterArray:
          space();
          if (take(',')) {
            state_ = State::kName;
          } else if (take('}')) {
            state_ = State::kEnd;
          } else {
            return fail("',' or '}' expected"), false;
          }
          break;
        case State::kEnd:
          space();
          if (i_ < s_.size()) fail("text after the end of the object");
          state_ = State::kDone;
          return false;
        case State::kDone:
          return false;
      }
    }
  }

 private:
  // Only the first failure is told, and it is final: next() returns false from then on.
  void fail(const std::string& reason) {
    if (!failed_) problems_.push_back({line_, "", reason});
    failed_ = true;
  }
  void space() {
    // The only place that counts lines, which is enough because a raw line end inside a string is
    // refused.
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
  // Appends to `out` without clearing it, so callers pass an empty string.
  bool string(std::string& out) {
    if (!take('"')) return fail("a string expected"), false;
    while (i_ < s_.size()) {
      const char c = s_[i_++];
      if (c == '"') return true;
      // Without the cast, bytes of 0x80 and above would be negative where char is signed, and
      // UTF-8 text would be taken for control characters.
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
    // `out` stays empty here, so only the flag tells null from an empty string.
    if (s_.substr(i_, 4) == "null") return i_ += 4, null = true, true;
    const size_t start = i_;
    while (i_ < s_.size() && (std::string_view("+-.eE").find(s_[i_]) != std::string_view::npos ||
                              (s_[i_] >= '0' && s_[i_] <= '9')))
      ++i_;
    // true, false, arrays and objects end up here, since none of them starts like a permitted
    // value.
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
      // `values` and `null` grow together, so an index means the same field in both. A name given
      // twice is kept twice.
      r.values.emplace_back(std::move(name), std::move(value));
      r.null.push_back(null);
      space();
      if (take(',')) continue;
      if (take('}')) return true;
      return fail("',' or '}' expected"), false;
    }
  }
  enum class State { kName, kRecord, kAfterArray, kEnd, kDone };
  std::string_view s_;
  std::vector<ReadProblem>& problems_;
  size_t i_ = 0;
  int line_ = 1;
  bool failed_ = false;
  State state_ = State::kDone;
  std::string table_;  // the table whose records are being read
  bool known_ = false;
};

// ---- the file ---------------------------------------------------------------------------------

ImportText::~ImportText() {
  if (map_) munmap(map_, size_);
}

// Returns an empty string on success, else the system's reason. A mapping outlives its descriptor,
// so the file is closed at once in either case.
std::string ImportText::open(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  struct stat st;
  // An empty file cannot be mapped and a pipe has no size to map, so these, like a mapping that
  // fails, are read into `copy_` instead.
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    void* p = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (p != MAP_FAILED) {
      map_ = p;
      size_ = static_cast<size_t>(st.st_size);
      ::close(fd);
      return "";
    }
  }
  char buf[65536];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) != 0) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first, because close() may change errno.
      const int e = errno;
      ::close(fd);
      return std::strerror(e);
    }
    copy_.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return "";
}

// The view is good only as long as this object lives.
std::string_view ImportText::bytes() const {
  return map_ ? std::string_view(static_cast<const char*>(map_), size_) : std::string_view(copy_);
}

// Lets the system take back the pages before `offset`. They are read from the file again if
// touched, so a second pass still works. The end is rounded down to a whole page: with 4096-byte
// pages, offset 1500000 gives back 366 pages, 1499136 bytes.
void ImportText::release(size_t offset) const {
  constexpr size_t kStep = 1 << 20;  // given back a megabyte at a time
  if (!map_) return;
  if (offset < released_) released_ = 0;  // a new pass
  if (offset - released_ < kStep) return;
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const size_t end = offset / page * page;
  madvise(map_, end, MADV_DONTNEED);
  released_ = end;
}

// ---- CSV records --------------------------------------------------------------------------------

class ImportReader::Csv {
 public:
  Csv(std::string_view text, std::vector<ReadProblem>& problems, std::vector<std::string>& header,
      bool spreadsheet)
      : csv_(text), problems_(problems), header_(header) {
    std::string error;
    if (csv_.done()) {
      problems_.push_back({1, "", "no header row"});
      failed_ = true;
    } else if (!csv_.next(header_, error)) {
      problems_.push_back({1, "", error});
      failed_ = true;
    }
    // Only known card columns that are not numbers lose an apostrophe, and only in the spreadsheet
    // format. Unknown columns keep theirs.
    for (const std::string& name : header_) {
      bool text_column = false;
      for (const columns::Column& c : columns::card_columns())
        if (c.name == name) text_column = c.kind != columns::Kind::Number;
      apostrophe_.push_back(spreadsheet && text_column);
    }
  }
  size_t offset() const { return csv_.offset(); }

  bool next(ImportRecord& r) {
    std::string error;
    while (!failed_ && !csv_.done()) {
      // Taken before reading, since a quoted field may run over several lines and the record is
      // known by its first.
      const int line = csv_.line();
      if (!csv_.next(fields_, error)) {
        problems_.push_back({line, "", error});
        continue;
      }
      if (fields_.size() == 1 && fields_[0].empty()) continue;  // an empty line
      if (fields_.size() != header_.size()) {
        problems_.push_back({line, "",
                             std::to_string(fields_.size()) + " fields where the header has " +
                                 std::to_string(header_.size())});
        continue;
      }
      r.line = line;
      r.values.resize(header_.size());
      for (size_t i = 0; i < header_.size(); ++i) {
        r.values[i].first = header_[i];
        // Swapping hands the record's old strings back to `fields_`, so their storage serves the
        // next row. CsvReader clears each before use.
        r.values[i].second.swap(fields_[i]);
        // Just one is removed: '007 becomes 007, and ''A becomes 'A.
        if (apostrophe_[i] && !r.values[i].second.empty() && r.values[i].second[0] == '\'')
          r.values[i].second.erase(0, 1);
      }
      // CSV has no null, so an empty field is an empty string here.
      r.null.assign(header_.size(), false);
      return true;
    }
    return false;
  }

 private:
  CsvReader csv_;
  std::vector<ReadProblem>& problems_;
  std::vector<std::string>& header_;
  std::vector<std::string> fields_;
  std::vector<bool> apostrophe_;  // for each column: a leading apostrophe is taken away
  bool failed_ = false;
};

ImportReader::ImportReader(std::string_view text, std::vector<ReadProblem>& problems,
                           ImportFormat format) {
  // The byte order mark goes first, or it would hide the brace from the detection below and stick
  // to the first column's name. Offsets are then counted from behind it.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  if (format == ImportFormat::kDetect) {
    // A brace as the first character that is not blank means JSON. Anything else, blank or empty
    // text included, is read as CSV.
    const size_t first = text.find_first_not_of(" \t\r\n");
    format = first != std::string_view::npos && text[first] == '{' ? ImportFormat::kJson
                                                                   : ImportFormat::kCsv;
  }
  if (format == ImportFormat::kJson) {
    json_ = std::make_unique<Json>(text, problems);
  } else {
    csv_ = true;
    csv_reader_ =
        std::make_unique<Csv>(text, problems, header_, format == ImportFormat::kSpreadsheet);
  }
}

// Defined here, where Json and Csv are complete types, as unique_ptr needs to delete them.
ImportReader::~ImportReader() = default;

// CSV rows are always cards. For JSON, `table` is set only when a record is returned.
bool ImportReader::next(std::string& table, ImportRecord& record) {
  if (json_) return json_->next(table, record);
  table = "cards";
  return csv_reader_->next(record);
}

// Records hold copies of their text, so the bytes before this offset are not needed again in the
// same pass.
size_t ImportReader::offset() const {
  return json_ ? json_->offset() : csv_reader_->offset();
}

}  // namespace shell
