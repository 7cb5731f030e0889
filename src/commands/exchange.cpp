/*
 * Turns the records in the buffers into the CSV and JSON text of the exchange files. The row and
 * object functions format whatever record is current, so they are called from inside a scan or
 * after a read. The json_* functions that write whole members append to `out` and begin with a
 * comma, so the caller must have opened the object and written a member before them, and must
 * close it afterwards. Each checks the store's error code right after reading, because a scan that
 * failed midway otherwise looks like one that ended.
 */
#include "commands/exchange.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "commands/collection.h"
#include "data/checklists.h"
#include "data/files.h"
#include "platform/store/store.h"
#include "platform/ui/cp437.h"

namespace commands {

// For example, 5" card, red becomes "5"" card, red"; a value without any of these characters is
// returned unchanged.
std::string csv_field(const std::string& value) {
  if (value.find_first_of(",\"\r\n") == std::string::npos) return value;
  std::string out = "\"";
  for (char c : value) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string csv_header() {
  std::string header;
  // The header and csv_card walk the same column list, which keeps names and values lined up.
  for (const columns::Column& c : columns::card_columns()) {
    if (!header.empty()) header += ',';
    header += c.name;
  }
  return header + "\r\n";
}

std::string csv_card() {
  const auto& cols = columns::card_columns();
  std::string row;
  for (size_t i = 0; i < cols.size(); ++i) {
    if (i > 0) row += ',';
    row += csv_field(columns::value_text(cols[i]));
  }
  return row + "\r\n";
}

std::string json_string(const std::string& value) {
  std::string out = "\"";
  for (char c : value) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char u[8];
          std::snprintf(u, sizeof u, "\\u%04x", c);
          out += u;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

std::string json_object(const std::vector<columns::Column>& cols) {
  std::string out = "{";
  for (size_t i = 0; i < cols.size(); ++i) {
    if (i > 0) out += ", ";
    out += json_string(std::string(cols[i].name)) + ": ";
    const std::string v = columns::value_text(cols[i]);
    // Number columns go out bare, so their text must be a valid JSON number; every other kind is
    // quoted.
    out += cols[i].kind == columns::Kind::Number ? v : json_string(v);
  }
  return out + "}";
}

bool json_lookups(std::string& out, std::string& error, const Flush& flush) {
  constexpr size_t kFlushBytes = 1 << 16;
  for (const columns::LookupTable& t : columns::lookup_tables()) {
    out += ",\n  " + json_string(std::string(t.json_name)) + ": [";
    bool first = true;
    t.file->scan(t.key, [&] {
      out += first ? "\n    " : ",\n    ";
      out += json_object(t.fields);
      first = false;
      // Returning false ends the scan. Text below the limit stays in `out` after the last entry,
      // for the caller to write.
      return !flush || out.size() < kFlushBytes || flush(out);
    });
    if (platform::error_code() != platform::StoreError::kOk) {
      error = t.file->name() + ": " + platform::error_text();
      return false;
    }
    // `first` is still true when the table had no entry, which gives "[]" on one line.
    out += first ? "]" : "\n  ]";
  }
  return true;
}

bool json_checklists(std::string& out, std::string& error) {
  for (const columns::FileColumns& t : columns::checklist_tables()) {
    out += ",\n  " + json_string(std::string(t.json_name)) + ": [";
    bool first = true;
    if (t.file->is_open()) {
      t.file->scan(t.key, [&] {
        // The record that keeps the grade order shares WANTLIST with the wants; it is left out
        // here and written as a member of its own below.
        if (t.file == &WANTLIST && WNL::CHECKLISTNUMBER.value() == checklist::kGradeOrderRecord)
          return true;
        out += first ? "\n    " : ",\n    ";
        out += json_object(t.fields);
        first = false;
        return true;
      });
      if (platform::error_code() != platform::StoreError::kOk) {
        error = t.file->name() + ": " + platform::error_text();
        return false;
      }
    }
    out += first ? "]" : "\n  ]";
  }
  out += ",\n  " + json_string(std::string(columns::kGradeOrderMember)) + ": [";
  // The error code is checked before `kept` is used, so that a failed read is not exported as a
  // collection without a grade order.
  const bool kept = checklist::has_grade_order();
  if (platform::error_code() != platform::StoreError::kOk) {
    error = WANTLIST.name() + ": " + platform::error_text();
    return false;
  }
  bool first = true;
  if (kept) {
    // The codes are taken from the NUMBERLIST buffer, so no other read of WANTLIST may come
    // between has_grade_order and this line.
    for (const std::string& code : checklist::grade_order_of_note(NUMBERLIST.trimmed())) {
      out += first ? "\n    " : ",\n    ";
      out += "{\"GRADECODE\": " + json_string(platform::cp437_to_utf8(code)) + "}";
      first = false;
    }
  }
  out += first ? "]" : "\n  ]";
  return true;
}

}  // namespace commands

namespace commands {

namespace {

// Writes an amount in hundredths as a JSON number. The sign is put in separately because -5 / 100
// is 0: -5 gives "-0.05", and -1234 gives "-12.34".
std::string json_money(const std::optional<int64_t>& v) {
  if (!v) return "null";
  const int64_t m = *v < 0 ? -*v : *v;
  char out[40];
  std::snprintf(out, sizeof out, "%s%lld.%02lld", *v < 0 ? "-" : "",
                static_cast<long long>(m / 100), static_cast<long long>(m % 100));
  return out;
}

}  // namespace

bool json_history(std::string& out,
                  const std::unordered_map<platform::RecordPointer, int64_t>& numbers,
                  std::string& error) {
  // A history row with its card's current record number and its position among the rows kept from
  // the scan.
  struct Row {
    int64_t card;
    size_t order;
    platform::HistoryRow row;
  };
  std::vector<Row> rows;
  CARDFILE.scan_history([&](platform::RecordPointer p, const platform::HistoryRow& r) {
    // Rows whose card is not in `numbers` are left out, so the history names only cards the caller
    // has listed.
    if (const auto it = numbers.find(p); it != numbers.end())
      rows.push_back({it->second, rows.size(), r});
    return true;
  });
  // Nothing has been appended yet, so `out` is unchanged when the read fails.
  if (platform::error_code() != platform::StoreError::kOk) {
    error = store_failure(CARDFILE);
    return false;
  }
  // std::sort does not keep equal elements in order, so `order` settles ties and each card's rows
  // stay as the scan gave them.
  std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
    return a.card != b.card ? a.card < b.card : a.order < b.order;
  });
  out += ",\n  \"history\": [";
  bool first = true;
  for (const Row& r : rows) {
    out += first ? "\n    " : ",\n    ";
    out += "{\"CARD\": " + std::to_string(r.card) +
           ", \"RECORDNUMBER\": " + std::to_string(r.row.label) +
           ", \"DATE\": " + json_string(r.row.day) +
           ", \"OLDVALUE\": " + json_money(r.row.old_value) +
           ", \"NEWVALUE\": " + json_money(r.row.new_value) + "}";
    first = false;
  }
  out += first ? "]" : "\n  ]";
  return true;
}

}  // namespace commands
