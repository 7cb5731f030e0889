// Reading the files that import takes: a CSV file with a header row of column names, or a JSON
// file as export writes it. Either gives records of named values one at a time, each with the
// physical line of the file where it starts. The file is read as a stream through a buffer of
// fixed size, so that a file of any size, a pipe or a device is read in bounded memory: a
// record (or a JSON string or number) longer than kLongestRecord ends the reading with a
// problem.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace commands {

// The longest CSV record, JSON record, string or number that is read: far more than all the
// fields of a card hold, little enough to hold in memory.
inline constexpr size_t kLongestRecord = 64 * 1024;

struct ImportRecord {
  int line = 0;
  std::vector<std::pair<std::string, std::string>> values;  // column name, text (UTF-8)
  std::vector<bool> null;                                   // JSON null: a blank value
  std::vector<bool> number;  // a JSON number: a decimal point and no separator, always
};

// A name or value of the file as a message shows it: at most 40 characters, then "...";
// control characters shown as '?', so that a file cannot drive the terminal.
std::string shown_value(std::string_view utf8);

// A column name as the header's names are matched: upper case; blanks, underscores, hyphens
// and full stops left out; '#' read as NUMBER ("Last Name", "last_name" and "LASTNAME" are
// LASTNAME; "Card #" is CARDNUMBER).
std::string normalised_name(std::string_view name);

// The file to import, read through a buffer. A regular file is read again from disk for a
// second pass; a stream (a pipe, a device) is read once, and kept in an unnamed temporary file
// as it is read when a second pass is wanted (keep_copy).
class ImportText {
 public:
  ImportText() = default;
  ImportText(const ImportText&) = delete;
  ImportText& operator=(const ImportText&) = delete;
  ~ImportText();
  // The error text when the file cannot be opened, else "".
  std::string open(const std::string& path);
  // A second pass will be wanted: a stream keeps a copy of what is read, from its first byte.
  // Called before anything is taken.
  void keep_copy();
  // A new pass from the first byte; the error text when there can be none, else "".
  std::string rewind();
  // The bytes read and not yet taken: at least `n` of them (n at most kBuffer) unless the
  // file ends first, when they are all that is left.
  std::string_view window(size_t n);
  // The first `n` bytes of the window are read.
  void take(size_t n) { begin_ += n; }
  // The window holds the whole rest of the file.
  bool ended() const { return eof_; }
  // Why the file could not be read to its end; "" when it could.
  const std::string& read_error() const { return error_; }

  static constexpr size_t kBuffer = 256 * 1024;

 private:
  int fd_ = -1;
  int copy_fd_ = -1;  // the copy of a stream
  bool stream_ = false;
  bool keep_ = false;
  bool eof_ = false;
  bool discarded_ = false;  // bytes of this pass were dropped from the buffer
  std::unique_ptr<char[]> buffer_;
  size_t begin_ = 0, end_ = 0;
  std::string error_;
};

// A problem of the file itself: where it is and what.
struct ReadProblem {
  int line;
  std::string column;  // empty when it is no column's
  std::string reason;
};

// How a file is read: as JSON when its first byte that is not blank is '{' or '[' (an array
// of card objects) and else as CSV (kDetect), as CSV, as JSON, or as the CSV of a spreadsheet
// program (kSpreadsheet): CSV where each text cell of a card column that begins with an
// apostrophe loses that one apostrophe, as export's spreadsheet form put it there. A plain CSV
// file keeps every character.
enum class ImportFormat { kDetect, kCsv, kJson, kSpreadsheet };

// Reads the text (a UTF-8 byte-order mark is skipped) as `format` says; a CSV file has its
// columns separated by commas, or by semicolons or tabs when the header holds those and no
// comma. Problems are appended as they are met; the text must outlive the reader.
class ImportReader {
 public:
  ImportReader(ImportText& text, std::vector<ReadProblem>& problems,
               ImportFormat format = ImportFormat::kDetect);
  ~ImportReader();
  bool csv() const { return csv_; }
  // CSV: the column names of line 1, and what separates them.
  const std::vector<std::string>& header() const { return header_; }
  char separator() const { return separator_; }
  // The next record and the table it belongs to ("cards", or a lookup table's name in a JSON
  // file); false at the end of the file or at a problem it cannot be read past.
  bool next(std::string& table, ImportRecord& record);

  class Json;
  class Csv;

 private:
  bool csv_ = false;
  char separator_ = ',';
  std::vector<std::string> header_;
  std::unique_ptr<Json> json_;
  std::unique_ptr<Csv> csv_reader_;
};

}  // namespace commands
