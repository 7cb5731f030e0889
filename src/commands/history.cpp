// hobbydex history: a card's value history (the card whose record number is N now), or the
// collection's worth month by month, as text, CSV or JSON. It only reads, from one snapshot, so
// it works while the program runs.
#include <getopt.h>

#include <cstdio>
#include <optional>
#include <string>

#include "commands/collection.h"
#include "commands/command_line.h"
#include "commands/exchange.h"
#include "data/files.h"
#include "data/value_history.h"

namespace commands {

namespace {

// Turns stored value changes into a report: the options choose one card or the monthly totals, the
// rows are read under one snapshot, and a formatter builds the whole output as a string. It is
// printed only after the collection is closed and no error was noted, so a failed read leaves no
// partial table or JSON on standard output.
constexpr const char* kHistoryUsage =
    "usage: hobbydex history [--record=N] [--format=text|csv|json] [--directory=DIR]";
// Also the largest number that five digits can write; the length test in the option handler and
// the wording of its message depend on it.
constexpr int64_t kHighestRecordNumber = 99999;

// Hundredths as plain digits with a full stop and no thousands separators, so the same text serves
// the table, CSV and JSON numbers.
std::string money(int64_t hundredths) {
  // The sign is set apart because whole units alone would lose it: -5 / 100 is 0, yet the result
  // has to be -0.05.
  const int64_t magnitude = hundredths < 0 ? -hundredths : hundredths;
  char out[40];
  // %02lld keeps the leading zero of the hundredths: 1205 gives 12.05, not 12.5.
  std::snprintf(out, sizeof out, "%s%lld.%02lld", hundredths < 0 ? "-" : "",
                static_cast<long long>(magnitude / 100), static_cast<long long>(magnitude % 100));
  return out;
}

// A negative amount brings its own minus from money; zero counts as a gain and shows as +0.00.
std::string signed_money(int64_t hundredths) {
  return (hundredths < 0 ? "" : "+") + money(hundredths);
}

// The caller chooses the word for a missing value: "deleted" in text, nothing in CSV, null in
// JSON.
std::string optional_money(const std::optional<int64_t>& v, const char* none) {
  return v ? money(*v) : none;
}

// The text of a row right-aligned in `width` columns.
std::string right(const std::string& text, size_t width) {
  // A text too long for its column is kept whole and pushes the row wider, so no digits are lost.
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// The change of a row in per cent of its old value, one decimal; blank when there is no old
// value, no new one, or the old one is 0.
std::string per_cent(const value_history::Change& c) {
  if (!c.old_value || !c.new_value || *c.old_value == 0) return "";
  // Dividing by the magnitude of the old value lets the sign follow the direction of the change:
  // 2.00 to 2.50 is +25.0%, and -2.00 to -1.00 is +50.0%.
  const double p = 100.0 * static_cast<double>(*c.new_value - *c.old_value) /
                   static_cast<double>(*c.old_value < 0 ? -*c.old_value : *c.old_value);
  char out[32];
  std::snprintf(out, sizeof out, "%+.1f%%", p);
  return out;
}

// The number given is the one asked for and goes only into the JSON head; each row shows the
// record number stored with it.
std::string card_history(const std::vector<value_history::Change>& rows, int64_t number,
                         ListFormat format) {
  std::string out;
  if (format == ListFormat::Text)
    out = "Date        Record       Value      Change  Per cent\n";
  else if (format == ListFormat::Csv)
    out = "RECORDNUMBER,DATE,OLDVALUE,NEWVALUE\r\n";
  else
    out = "{\"record\": " + std::to_string(number) + ", \"history\": [";
  bool first = true;
  for (const value_history::Change& c : rows) {
    switch (format) {
      case ListFormat::Text: {
        // A difference needs both values, so a row lacking either one leaves this column blank.
        const std::string change =
            c.old_value && c.new_value ? signed_money(*c.new_value - *c.old_value) : "";
        out += c.date + "  " + right(std::to_string(c.record_number), 6) + "  " +
               right(optional_money(c.new_value, "deleted"), 10) + "  " + right(change, 10) + "  " +
               right(per_cent(c), 8);
        // Blank last columns were padded to their width; this cuts the blanks. It stops within
        // this row, which has at least its record number.
        out.erase(out.find_last_not_of(' ') + 1);
        out += "\n";
        break;
      }
      case ListFormat::Csv:
        out += std::to_string(c.record_number) + "," + c.date + "," +
               optional_money(c.old_value, "") + "," + optional_money(c.new_value, "") + "\r\n";
        break;
      case ListFormat::Json:
        // The separator goes before each object, so none follows the last one, which JSON would
        // not allow.
        out += first ? "\n  " : ",\n  ";
        out += "{\"date\": " + json_string(c.date) +
               ", \"recordnumber\": " + std::to_string(c.record_number) +
               ", \"oldvalue\": " + optional_money(c.old_value, "null") +
               ", \"newvalue\": " + optional_money(c.new_value, "null") + "}";
        break;
    }
    first = false;
  }
  // Without rows the bracket closes on the same line, giving an empty list.
  if (format == ListFormat::Json) out += first ? "]}\n" : "\n]}\n";
  return out;
}

std::string months_text(const std::vector<value_history::Month>& months, ListFormat format) {
  std::string out;
  if (format == ListFormat::Text)
    out = "Month    Cards         Cost        Value         Gain\n";
  else if (format == ListFormat::Csv)
    out = "MONTH,CARDS,COST,VALUE,GAIN\r\n";
  else
    out = "{\"months\": [";
  bool first = true;
  for (const value_history::Month& m : months) {
    switch (format) {
      case ListFormat::Text:
        out += m.month + "  " + right(std::to_string(m.cards), 5) + "  " +
               right(money(m.cost), 11) + "  " + right(money(m.value), 11) + "  " +
               right(money(m.gain()), 11) + "\n";
        break;
      case ListFormat::Csv:
        out += m.month + "," + std::to_string(m.cards) + "," + money(m.cost) + "," +
               money(m.value) + "," + money(m.gain()) + "\r\n";
        break;
      case ListFormat::Json:
        out += first ? "\n  " : ",\n  ";
        out += "{\"month\": " + json_string(m.month) + ", \"cards\": " + std::to_string(m.cards) +
               ", \"cost\": " + money(m.cost) + ", \"value\": " + money(m.value) +
               ", \"gain\": " + money(m.gain()) + "}";
        break;
    }
    first = false;
  }
  if (format == ListFormat::Json) out += first ? "]}\n" : "\n]}\n";
  return out;
}

// The pointer of the card whose record number is `number`; 0 when there is none.
platform::RecordPointer card_numbered(int64_t number, std::string& error) {
  // Zero is returned both for no match and for a failed search; only the failure fills error, and
  // the caller tells them apart by that.
  platform::Predicate where;
  where.kind = platform::Predicate::Kind::Compare;
  where.operand.field = 0;  // RECORDNUMBER
  where.comparison = platform::Comparison::Equal;
  where.number = number;
  platform::Found found;
  CARDFILE.find(where, {}, {}, found);
  if (platform::error_code() != platform::StoreError::kOk) {
    error = store_failure(CARDFILE);
    return 0;
  }
  // Should several cards share the number, the first pointer found is taken.
  return found.pointers.empty() ? 0 : found.pointers.front();
}

}  // namespace

int history_command(int argc, char** argv) {
  static const option kOptions[] = {
      {"record", required_argument, nullptr, 'r'},
      {"format", required_argument, nullptr, 'f'},
      {"directory", required_argument, nullptr, 'd'},
      {"help", no_argument, nullptr, 'h'},
      {nullptr, 0, nullptr, 0},
  };
  ListFormat format = ListFormat::Text;
  std::optional<int64_t> record;
  std::string dir = ".";
  // The handler returns -1 to go on and an exit status to stop. Its last branches take whatever is
  // not 'r' as a format, so another option handled here needs its own test before them.
  const int status = read_options(argc, argv, kOptions, kHistoryUsage, 0, dir, [&](int option) {
    const std::string value = optarg;
    if (option == 'r') {
      int64_t n = 0;
      // Leading zeros count towards the five characters: 00042 is record 42, 000042 is refused.
      bool digits = !value.empty() && value.size() <= 5;
      for (char c : value) {
        digits = digits && c >= '0' && c <= '9';
        n = n * 10 + (c - '0');
      }
      if (!digits || n < 1 || n > kHighestRecordNumber)
        return usage_error("not a record number (1 to 99999): '" + value + "'", kHistoryUsage);
      record = n;
    } else if (const auto named = list_format_named(value)) {
      format = *named;
    } else {
      return usage_error("unknown format '" + value + "'", kHistoryUsage);
    }
    return -1;
  });
  if (status >= 0) return status;
  if (!enter_directory(dir)) return kFailure;
  std::string error;
  if (!open_for_reading(dir, error)) return failure(error);
  // Held before the first read, so the card lookup and the history read see the same state.
  CARDFILE.hold_snapshot();
  std::string out;
  if (record) {
    const platform::RecordPointer card = card_numbered(*record, error);
    if (card == 0) {
      close_collection();
      return failure(error.empty() ? "no card has record number " + std::to_string(*record)
                                   : error);
    }
    // Read by the card's pointer, not its number, so rows made under an earlier number can appear
    // too.
    const std::vector<value_history::Change> rows = value_history::read_card_history(card);
    if (platform::error_code() != platform::StoreError::kOk) error = store_failure(CARDFILE);
    out = card_history(rows, *record, format);
  } else {
    const std::vector<value_history::Month> months = value_history::read_months();
    if (platform::error_code() != platform::StoreError::kOk) error = store_failure(CARDFILE);
    out = months_text(months, format);
  }
  // The error text was taken before this, while it still described the failed read.
  close_collection();
  if (!error.empty()) return failure(error);
  std::fputs(out.c_str(), stdout);
  // Buffered output may fail only when flushed, so the exit status waits for the flush.
  return std::fflush(stdout) == 0 ? kSuccess : failure("standard output: cannot write");
}

}  // namespace commands
