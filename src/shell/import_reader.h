// Reading the files that import takes: a CSV file with a header row of column names, or a JSON
// file as export writes it. Either gives records of named values one at a time, each with the
// physical line of the file where it starts, so that a file of any size is read in the memory
// of one record.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

struct ImportRecord {
  int line = 0;
  std::vector<std::pair<std::string, std::string>> values;  // column name, text (UTF-8)
  std::vector<bool> null;                                   // JSON null: a blank value
};

// The file to import, mapped into memory (read whole where it cannot be: a pipe). The pages
// read are given back as the reading goes on, so that a large file does not stay in memory;
// a later pass reads them from the file again.
class ImportText {
 public:
  ImportText() = default;
  ImportText(const ImportText&) = delete;
  ImportText& operator=(const ImportText&) = delete;
  ~ImportText();
  // The error text when the file cannot be read, else "".
  std::string open(const std::string& path);
  std::string_view bytes() const;
  // The pages before `offset` are not needed now.
  void release(size_t offset) const;

 private:
  void* map_ = nullptr;
  size_t size_ = 0;
  std::string copy_;
  mutable size_t released_ = 0;
};

// A problem of the file itself: where it is and what.
struct ReadProblem {
  int line;
  std::string column;  // empty when it is no column's
  std::string reason;
};

// How a file is read: as JSON when it begins with '{' and else as CSV (kDetect), as CSV, as
// JSON, or as the CSV of a spreadsheet program (kSpreadsheet): CSV where each text cell of a
// card column that begins with an apostrophe loses that one apostrophe, as export's spreadsheet
// form put it there. A plain CSV file keeps every character.
enum class ImportFormat { kDetect, kCsv, kJson, kSpreadsheet };

// Reads `text` (a UTF-8 byte-order mark is skipped) as `format` says. Problems are appended as
// they are met; the text must outlive the reader.
class ImportReader {
 public:
  ImportReader(std::string_view text, std::vector<ReadProblem>& problems,
               ImportFormat format = ImportFormat::kDetect);
  ~ImportReader();
  bool csv() const { return csv_; }
  // CSV: the column names of line 1.
  const std::vector<std::string>& header() const { return header_; }
  // The next record and the table it belongs to ("cards", or a lookup table's name in a JSON
  // file); false at the end of the file or at a problem it cannot be read past.
  bool next(std::string& table, ImportRecord& record);
  // How many bytes of the text are read.
  size_t offset() const;

  class Json;
  class Csv;

 private:
  bool csv_ = false;
  std::vector<std::string> header_;
  std::unique_ptr<Json> json_;
  std::unique_ptr<Csv> csv_reader_;
};

}  // namespace shell
