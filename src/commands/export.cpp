// hobbydex export: every card in record-number order with its note, as CSV, as CSV for a
// spreadsheet program, or as JSON (the JSON with the four lookup tables too). It only reads, from
// one snapshot of the cards and their notes, so it works while the program runs on the collection.
#include <getopt.h>

#include <cctype>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "commands/collection.h"
#include "commands/command_line.h"
#include "commands/exchange.h"
#include "commands/output.h"
#include "data/columns.h"
#include "data/files.h"

namespace commands {

namespace {

constexpr const char* kUsageLine =
    "usage: hobbydex export [--format=csv|spreadsheet|json] [--output=FILE] [--directory=DIR]";

// Csv is exact: every value as it is. Spreadsheet is the CSV for a spreadsheet program: a
// UTF-8 byte order mark first (so that it reads the accents right), and each text cell that
// the program would take as a formula, or whose leading apostrophe it would swallow, given an
// apostrophe in front; import --format=spreadsheet takes that one apostrophe away again.
enum class Format { Csv, Spreadsheet, Json };

constexpr const char* kByteOrderMark = "\xEF\xBB\xBF";

// A text a spreadsheet program would run as a formula (= + - @), or read otherwise than as
// written (a leading tab, CR or apostrophe).
bool needs_apostrophe(const std::string& text) {
  return !text.empty() && std::string_view("=+-@\t\r'").find(text[0]) != std::string_view::npos;
}

// The format an output file's name asks for: one ending .json (in any case) is JSON, any
// other (.csv, standard output) CSV.
Format format_of(const std::string& path) {
  constexpr std::string_view kJson = ".json";
  if (path.size() < kJson.size()) return Format::Csv;
  const size_t at = path.size() - kJson.size();
  for (size_t i = 0; i < kJson.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(path[at + i])) != kJson[i]) return Format::Csv;
  return Format::Json;
}

constexpr size_t kFlushBytes = 1 << 16;

// The cards, in the order of SCF::RIN; for JSON, each card's record number by its pointer into
// `numbers` (for its history).
bool write_cards(Output& out, Format format, std::string& error,
                 std::unordered_map<platform::RecordPointer, int64_t>* numbers = nullptr) {
  const auto& cols = columns::card_columns();
  std::string buf;
  bool first = true;
  CARDFILE.scan(SCF::RIN, [&] {
    if (format != Format::Json) {
      for (size_t i = 0; i < cols.size(); ++i) {
        if (i > 0) buf += ',';
        std::string value = columns::value_text(cols[i]);
        if (format == Format::Spreadsheet && cols[i].kind != columns::Kind::Number &&
            needs_apostrophe(value))
          value.insert(0, 1, '\'');
        buf += csv_field(value);
      }
      buf += "\r\n";
    } else {
      buf += first ? "\n    " : ",\n    ";
      buf += json_object(cols);
      if (numbers) (*numbers)[CARDFILE.pointer()] = SCF::RECORDNUMBER.value();
    }
    first = false;
    if (buf.size() >= kFlushBytes) {
      out.write(buf);
      buf.clear();
    }
    return out.ok();
  });
  if (platform::error_code() != platform::StoreError::kOk) {
    error = store_failure(CARDFILE);
    return false;
  }
  if (format == Format::Json) buf += first ? "]" : "\n  ]";
  out.write(buf);
  return true;
}

}  // namespace

int export_command(int argc, char** argv) {
  static const option kOptions[] = {
      {"format", required_argument, nullptr, 'f'},
      {"output", required_argument, nullptr, 'o'},
      {"directory", required_argument, nullptr, 'd'},
      {"help", no_argument, nullptr, 'h'},
      {nullptr, 0, nullptr, 0},
  };
  std::optional<Format> format;  // without --format, from the output file's name
  std::string output, shown_output, dir = ".";
  const int status = read_options(argc, argv, kOptions, kUsageLine, 0, dir, [&](int option) {
    if (option == 'o') {
      shown_output = optarg;
      output = shown_output == "-" ? "" : from_start_directory(optarg);  // "-": standard output
    } else if (std::string(optarg) == "csv") {
      format = Format::Csv;
    } else if (std::string(optarg) == "spreadsheet") {
      format = Format::Spreadsheet;
    } else if (std::string(optarg) == "json") {
      format = Format::Json;
    } else {
      return usage_error("unknown format '" + std::string(optarg) + "'", kUsageLine);
    }
    return -1;
  });
  if (status >= 0) return status;
  if (!format) format = format_of(output);
  if (!enter_directory(dir)) return kFailure;
  std::string error;
  if (!open_for_reading(dir, error)) return failure(error);

  Output out(output, shown_output);
  if (!out.ok()) {
    close_collection();
    return failure(out.error());
  }
  bool done = false;
  if (*format != Format::Json) {
    out.write((*format == Format::Spreadsheet ? kByteOrderMark : "") + csv_header());
    done = write_cards(out, *format, error);
  } else {
    out.write("{\n  \"cards\": [");
    std::string lookups;
    std::unordered_map<platform::RecordPointer, int64_t> numbers;
    done = write_cards(out, *format, error, &numbers) &&
           json_lookups(lookups, error, [&](std::string& buf) {
             out.write(buf);
             buf.clear();
             return out.ok();
           });
    out.write(lookups);
    std::string checklists;
    done = done && json_checklists(checklists, error);
    out.write(checklists);
    std::string history;
    done = done && json_history(history, numbers, error);
    out.write(history);
    out.write("\n}\n");
  }
  close_collection();
  if (!done) return failure(error);
  if (!out.commit()) return failure(out.error());
  return kSuccess;
}

}  // namespace commands
