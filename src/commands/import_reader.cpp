#include "commands/import_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <string_view>

#include "commands/import_checklists.h"
#include "data/columns.h"
#include "platform/store/temp_file.h"
#include "platform/ui/cp437.h"

namespace commands {

namespace {

constexpr const char* kTooLong = " longer than 64 KiB";

void next_line(int& line) {
  if (line < INT_MAX) ++line;
}

// What reading one CSV record came to.
enum class Read { kRecord, kBad, kStop, kEnd };

// ---- CSV (RFC 4180; LF or CRLF line ends) ------------------------------------------------------

// Each record is read from a window of the text that holds it whole: a record that does not
// end within kLongestRecord bytes is not read.
class CsvReader {
 public:
  CsvReader(ImportText& text, char separator) : text_(text), separator_(separator) {
    for (unsigned char c : {'\n', '\r', '"'}) meaningful_[c] = true;
    meaningful_[static_cast<unsigned char>(separator)] = true;
  }
  int line() const { return line_; }
  // The next record's fields: kRecord; kBad with `error` set for a record that cannot be read
  // (the reading goes on after it); kStop when the reading cannot go on; kEnd at the end. The
  // strings of `fields` are reused from record to record: most of a file's records have as
  // many fields as the one before.
  Read next(std::vector<std::string>& fields, std::string& error) {
    const std::string_view w = text_.window(kLongestRecord);
    if (!text_.read_error().empty()) {
      error = text_.read_error();
      return Read::kStop;
    }
    if (w.empty()) return Read::kEnd;
    s_ = w.substr(0, kLongestRecord);
    cut_ = !text_.ended() || w.size() > s_.size();
    i_ = 0;
    const Read read = record(fields, error);
    text_.take(i_);
    return read;
  }

 private:
  Read too_long(std::string& error) {
    error = std::string("a record") + kTooLong;
    return Read::kStop;
  }
  Read record(std::vector<std::string>& fields, std::string& error) {
    size_t n = 0;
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
      fields.resize(n);
      return Read::kRecord;
    };
    while (i_ < size) {
      // The plain characters up to the next one that means something, taken at once.
      size_t j = i_;
      while (j < size && !meaningful_[static_cast<unsigned char>(s_[j])]) ++j;
      if (j > i_) {
        if (was_quoted) {
          error = "text after a closing quote";
          return skip_line(error);
        }
        f->append(s_.data() + i_, j - i_);
        i_ = j;
        if (i_ == size) break;
      }
      const char c = s_[i_++];
      if (c == '"' && f->empty() && !was_quoted) {
        was_quoted = true;
        if (!quoted_rest(*f)) {
          if (cut_) return too_long(error);
          error = "a quoted field is not closed";
          return Read::kBad;
        }
      } else if (c == separator_) {
        f = &field();
        was_quoted = false;
      } else if (c == '\n' || (c == '\r' && i_ < size && s_[i_] == '\n')) {
        if (c == '\r') ++i_;
        next_line(line_);
        return end_record();
      } else if (was_quoted) {
        error = "text after a closing quote";
        return skip_line(error);
      } else {
        *f += c;  // a lone CR, or a quote inside an unquoted field
      }
    }
    if (cut_) return too_long(error);
    return end_record();
  }
  // The characters that end a run of plain ones outside quotes.
  std::array<bool, 256> meaningful_{};
  // The rest of a quoted field after its opening quote, up to its closing one; false when the
  // window ends first.
  bool quoted_rest(std::string& f) {
    const size_t size = s_.size();
    while (i_ < size) {
      size_t j = i_;
      while (j < size && s_[j] != '"' && s_[j] != '\n') ++j;
      f.append(s_.data() + i_, j - i_);
      if (j == size) break;
      i_ = j + 1;
      if (s_[j] == '\n') {
        next_line(line_);
        f += '\n';
      } else if (i_ < size && s_[i_] == '"') {
        f += '"';
        ++i_;
      } else {
        return true;
      }
    }
    i_ = size;
    return false;
  }
  // Past the line of a bad record: kBad, or kStop when it does not end within the window.
  Read skip_line(std::string& error) {
    const size_t end = s_.find('\n', i_);
    if (end == std::string_view::npos) {
      i_ = s_.size();
      return cut_ ? too_long(error) : Read::kBad;
    }
    i_ = end + 1;
    next_line(line_);
    return Read::kBad;
  }
  ImportText& text_;
  char separator_;
  std::string_view s_;  // the window of the record being read
  bool cut_ = false;    // the window ends before the file does
  size_t i_ = 0;
  int line_ = 1;
};

// The separator of a CSV file: a comma, unless its header holds none but semicolons or tabs.
char header_separator(std::string_view text) {
  size_t commas = 0, semicolons = 0, tabs = 0;
  bool quoted = false;
  for (const char c : text) {
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted) {
      if (c == '\n') break;
      commas += c == ',';
      semicolons += c == ';';
      tabs += c == '\t';
    }
  }
  if (commas > 0 || semicolons + tabs == 0) return ',';
  return semicolons >= tabs ? ';' : '\t';
}

bool write_all(int fd, const char* bytes, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, bytes, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    bytes += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

}  // namespace

std::string shown_value(std::string_view utf8) {
  constexpr size_t kShown = 40;
  std::string out;
  size_t characters = 0;
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    if ((b & 0xC0) != 0x80 && characters++ == kShown) return out + "...";
    const auto after = i + 1 < utf8.size() ? static_cast<unsigned char>(utf8[i + 1]) : 0;
    if (b < 0x20 || b == 0x7F) {
      out += '?';
    } else if (b == 0xC2 && after >= 0x80 && after <= 0x9F) {  // U+0080 to U+009F
      out += '?';
      ++i;
    } else {
      out += static_cast<char>(b);
    }
  }
  return out;
}

std::string normalised_name(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (const char c : name) {
    if (c == ' ' || c == '\t' || c == '_' || c == '-' || c == '.') continue;
    if (c == '#')
      out += "NUMBER";
    else
      out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return out;
}

// ---- JSON ---------------------------------------------------------------------------------------

// The text is read through windows of the file: before each string or number a window that
// holds kLongestRecord bytes of it (or the rest of the file), between them as much as is there.
class ImportReader::Json {
 public:
  Json(ImportText& text, std::vector<ReadProblem>& problems) : t_(text), problems_(problems) {
    space();
    if (take('[')) {  // an array of cards
      array_ = true;
      table_ = "cards";
      known_ = true;
      space();
      state_ = take(']') ? State::kEnd : State::kRecord;
      return;
    }
    if (!take('{')) {
      fail("the file is not a JSON object");
      return;
    }
    space();
    state_ = take('}') ? State::kEnd : State::kName;
  }

  bool next(std::string& table, ImportRecord& r) {
    for (;;) {
      if (failed_) return false;
      switch (state_) {
        case State::kName: {
          space();
          const int line = line_;
          table_.clear();
          if (!string(table_)) return false;
          space();
          if (!take(':')) return fail("':' expected"), false;
          space();
          if (!take('[')) return fail("'[' expected"), false;
          known_ = table_ == "cards" || table_ == "categories" || table_ == "companies" ||
                   table_ == "teams" || table_ == "grades" || table_ == "history" ||
                   ChecklistImport::holds(table_);
          if (!known_) problems_.push_back({line, shown_value(table_), "unknown table"});
          space();
          state_ = take(']') ? State::kAfterArray : State::kRecord;
          break;
        }
        case State::kRecord: {
          space();
          r.values.clear();
          r.null.clear();
          r.number.clear();
          if (!record(r)) return false;
          space();
          if (take(',')) {
          } else if (take(']')) {
            state_ = array_ ? State::kEnd : State::kAfterArray;
          } else {
            return fail("',' or ']' expected"), false;
          }
          if (!known_) break;
          named_twice(r);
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
          ensure(1);
          if (i_ < s_.size())
            fail(array_ ? "text after the end of the array" : "text after the end of the object");
          else if (!t_.read_error().empty())
            fail(t_.read_error());
          state_ = State::kDone;
          return false;
        case State::kDone:
          return false;
      }
    }
  }

 private:
  // At least `n` bytes after the reading position in the window, unless the file ends first.
  void ensure(size_t n) {
    if (s_.size() - i_ >= n || whole_) return;
    t_.take(i_);
    taken_ += i_;
    i_ = 0;
    s_ = t_.window(n);
    whole_ = t_.ended();
  }
  uint64_t position() const { return taken_ + i_; }
  // A problem that ends the reading; at the end of the file it is that the file is cut short.
  void fail(const std::string& reason, int line = 0) {
    if (failed_) return;
    ensure(1);
    std::string why = reason;
    if (i_ >= s_.size()) why = t_.read_error().empty() ? "unexpected end of file" : t_.read_error();
    problems_.push_back({line ? line : line_, "", why});
    failed_ = true;
  }
  void space() {
    for (;;) {
      while (i_ < s_.size()) {
        const char c = s_[i_];
        if (c == '\n')
          next_line(line_);
        else if (c != ' ' && c != '\t' && c != '\r')
          return;
        ++i_;
      }
      if (whole_) return;
      ensure(ImportText::kBuffer);
      if (i_ >= s_.size()) return;
    }
  }
  bool take(char c) {
    ensure(1);
    if (i_ < s_.size() && s_[i_] == c) return ++i_, true;
    return false;
  }
  bool hex4(uint32_t& v) {
    if (i_ + 4 > s_.size()) {
      i_ = s_.size();
      return false;
    }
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
  // A string, read in the window it starts in: it holds the string whole unless the string is
  // too long or the file ends first.
  bool string(std::string& out) {
    ensure(kLongestRecord + 2);  // the string and its quotes
    if (!take('"')) return fail("a string expected"), false;
    const size_t limit = std::min(s_.size(), i_ + kLongestRecord + 1);
    while (i_ < limit) {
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
            // Read in place: the window must not move under the string.
            const bool escape = s_.substr(i_, 2) == "\\u";
            if (escape) i_ += 2;
            if (!escape || !hex4(low) || low < 0xDC00 || low > 0xDFFF)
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
    if (i_ < s_.size() || !whole_) return fail(std::string("a string") + kTooLong), false;
    return fail("a string is not closed"), false;  // at the end of the file: cut short
  }
  // A value of a record: a string, a number (its text as written), or null.
  bool scalar(std::string& out, bool& null, bool& number) {
    null = number = false;
    ensure(kLongestRecord + 1);
    if (i_ < s_.size() && s_[i_] == '"') return string(out);
    if (s_.substr(i_, 4) == "null") return i_ += 4, null = true, true;
    if (whole_ && s_.size() - i_ < 4 &&
        std::string_view("null").substr(0, s_.size() - i_) == s_.substr(i_)) {
      i_ = s_.size();  // a null cut short
      return fail("null expected"), false;
    }
    const size_t start = i_;
    const size_t limit = std::min(s_.size(), i_ + kLongestRecord + 1);
    while (i_ < limit && (std::string_view("+-.eE").find(s_[i_]) != std::string_view::npos ||
                          (s_[i_] >= '0' && s_[i_] <= '9')))
      ++i_;
    if (i_ - start > kLongestRecord) return fail(std::string("a number") + kTooLong), false;
    if (i_ == start) return fail("a string, a number or null expected"), false;
    out = s_.substr(start, i_ - start);
    number = true;
    return true;
  }
  bool record(ImportRecord& r) {
    r.line = line_;
    const uint64_t start = position();
    if (!take('{')) return fail("'{' expected"), false;
    space();
    if (take('}')) return true;
    for (;;) {
      if (position() - start > kLongestRecord)
        return fail(std::string("a record") + kTooLong, r.line), false;
      space();
      std::string name, value;
      bool null = false, number = false;
      if (!string(name)) return false;
      space();
      if (!take(':')) return fail("':' expected"), false;
      space();
      if (!scalar(value, null, number)) return false;
      r.values.emplace_back(std::move(name), std::move(value));
      r.null.push_back(null);
      r.number.push_back(number);
      space();
      if (take(',')) continue;
      if (take('}')) return true;
      return fail("',' or '}' expected"), false;
    }
  }
  // A record that names a field twice (as written or after normalisation) is refused.
  void named_twice(const ImportRecord& r) {
    names_.resize(r.values.size());
    for (size_t i = 0; i < r.values.size(); ++i) names_[i] = normalised_name(r.values[i].first);
    order_.resize(names_.size());
    std::iota(order_.begin(), order_.end(), size_t{0});
    std::stable_sort(order_.begin(), order_.end(),
                     [&](size_t a, size_t b) { return names_[a] < names_[b]; });
    for (size_t k = 1; k < order_.size(); ++k)
      if (names_[order_[k]] == names_[order_[k - 1]])
        problems_.push_back({r.line, shown_value(r.values[order_[k]].first), "named twice"});
  }
  enum class State { kName, kRecord, kAfterArray, kEnd, kDone };
  ImportText& t_;
  std::vector<ReadProblem>& problems_;
  std::string_view s_;  // the window
  bool whole_ = false;  // it holds the rest of the file
  size_t i_ = 0;        // the reading position in it
  uint64_t taken_ = 0;  // the bytes before the window
  int line_ = 1;
  bool failed_ = false;
  bool array_ = false;  // the file is an array of cards
  State state_ = State::kDone;
  std::string table_;  // the table whose records are being read
  bool known_ = false;
  std::vector<std::string> names_;  // of the record, normalised
  std::vector<size_t> order_;
};

// ---- the file ---------------------------------------------------------------------------------

ImportText::~ImportText() {
  if (fd_ >= 0) ::close(fd_);
  if (copy_fd_ >= 0) ::close(copy_fd_);
}

std::string ImportText::open(const std::string& path) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return std::strerror(errno);
  struct stat st;
  if (fstat(fd_, &st) != 0) return std::strerror(errno);
  if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
  stream_ = !S_ISREG(st.st_mode);
  buffer_ = std::make_unique<char[]>(kBuffer);
  return "";
}

void ImportText::keep_copy() {
  if (!stream_ || keep_) return;
  keep_ = true;
  copy_fd_ = platform::unnamed_temp_file();
  // What the buffer holds is the stream from its first byte: nothing was dropped from it yet.
  if (copy_fd_ < 0 || discarded_ || !write_all(copy_fd_, buffer_.get(), end_)) {
    error_ = std::string("a copy of it for a second reading cannot be kept: ") +
             std::strerror(discarded_ ? EINVAL : errno);
    eof_ = true;
  }
}

std::string ImportText::rewind() {
  if (stream_) {
    if (copy_fd_ < 0) return "a stream cannot be read twice";
    ::close(fd_);
    fd_ = copy_fd_;  // read from now on as a file
    copy_fd_ = -1;
    stream_ = false;
  }
  if (lseek(fd_, 0, SEEK_SET) != 0) return std::strerror(errno);
  begin_ = end_ = 0;
  eof_ = discarded_ = false;
  error_.clear();
  return "";
}

std::string_view ImportText::window(size_t n) {
  n = std::min(n, kBuffer);
  if (end_ - begin_ < n && !eof_) {
    if (begin_ > 0) {
      std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
      end_ -= begin_;
      begin_ = 0;
      discarded_ = true;
    }
    while (end_ < n && !eof_) {
      const ssize_t got = ::read(fd_, buffer_.get() + end_, kBuffer - end_);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        if (got < 0) error_ = std::string("cannot be read: ") + std::strerror(errno);
        eof_ = true;
        break;
      }
      if (keep_ && copy_fd_ >= 0 &&
          !write_all(copy_fd_, buffer_.get() + end_, static_cast<size_t>(got))) {
        error_ = std::string("a copy of it for a second reading cannot be kept: ") +
                 std::strerror(errno);
        eof_ = true;
      }
      end_ += static_cast<size_t>(got);
    }
  }
  return {buffer_.get() + begin_, end_ - begin_};
}

// ---- CSV records --------------------------------------------------------------------------------

class ImportReader::Csv {
 public:
  Csv(ImportText& text, char separator, std::vector<ReadProblem>& problems,
      std::vector<std::string>& header, bool spreadsheet)
      : csv_(text, separator), problems_(problems), header_(header) {
    std::string error;
    switch (csv_.next(header_, error)) {
      case Read::kRecord:
        for (const std::string& name : header_) {
          const std::string normalised = normalised_name(name);
          bool text_column = false;
          for (const columns::Column& c : columns::card_columns())
            if (c.name == normalised) text_column = c.kind != columns::Kind::Number;
          apostrophe_.push_back(spreadsheet && text_column);
        }
        return;
      case Read::kEnd:
        error = "no header row";
        break;
      case Read::kBad:
      case Read::kStop:
        break;
    }
    header_.clear();
    problems_.push_back({1, "", error});
    failed_ = true;
  }

  bool next(ImportRecord& r) {
    std::string error;
    while (!failed_) {
      const int line = csv_.line();
      switch (csv_.next(fields_, error)) {
        case Read::kEnd:
          return false;
        case Read::kStop:
          failed_ = true;
          [[fallthrough]];
        case Read::kBad:
          problems_.push_back({line, "", error});
          continue;
        case Read::kRecord:
          break;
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
        r.values[i].second.swap(fields_[i]);
        if (apostrophe_[i] && !r.values[i].second.empty() && r.values[i].second[0] == '\'')
          r.values[i].second.erase(0, 1);
      }
      r.null.assign(header_.size(), false);
      r.number.assign(header_.size(), false);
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

ImportReader::ImportReader(ImportText& text, std::vector<ReadProblem>& problems,
                           ImportFormat format) {
  const std::string_view start = text.window(kLongestRecord);
  const size_t bom = start.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  if (format == ImportFormat::kDetect) {
    const size_t first = start.find_first_not_of(" \t\r\n", bom);
    format = first != std::string_view::npos && (start[first] == '{' || start[first] == '[')
                 ? ImportFormat::kJson
                 : ImportFormat::kCsv;
  }
  if (format == ImportFormat::kJson) {
    text.keep_copy();  // the cards are read again once the lookup entries are known
    text.take(bom);
    json_ = std::make_unique<Json>(text, problems);
  } else {
    text.take(bom);
    csv_ = true;
    separator_ = header_separator(text.window(kLongestRecord));
    csv_reader_ = std::make_unique<Csv>(text, separator_, problems, header_,
                                        format == ImportFormat::kSpreadsheet);
  }
}

ImportReader::~ImportReader() = default;

bool ImportReader::next(std::string& table, ImportRecord& record) {
  if (json_) return json_->next(table, record);
  table = "cards";
  return csv_reader_->next(record);
}

}  // namespace commands
