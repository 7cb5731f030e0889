// hobbydex revalue: new values for many cards from a CSV file, checked whole with the import's
// reader and messages, then stored in one transaction (each change with its history row).
//
// A line names its card by RECORDNUMBER or, where that is blank, by CATEGORY, ISSUECOMPANY,
// ISSUEYEAR, CARDNUMBER, LASTNAME and FIRSTNAME (each compared as the card form would store the
// value; a column the file lacks is blank); the other columns of the export's header are read
// past, so that an exported file with its values edited comes back as it is.
#include <getopt.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "commands/collection.h"
#include "commands/command_line.h"
#include "commands/import_problems.h"
#include "commands/import_reader.h"
#include "data/columns.h"
#include "data/files.h"

namespace commands {

namespace {

constexpr const char* kRevalueUsage =
    "usage: hobbydex revalue [--dry-run] [--directory=DIR] FILE.csv";
const std::string kNothingChanged = "nothing changed: ";

// The columns that name a card when its record number is blank, in the order of the header.
constexpr std::string_view kIdentity[] = {"CATEGORY",   "ISSUEYEAR", "ISSUECOMPANY",
                                          "CARDNUMBER", "LASTNAME",  "FIRSTNAME"};

const columns::Column* card_column(std::string_view name) {
  for (const columns::Column& c : columns::card_columns())
    if (c.name == name) return &c;
  return nullptr;
}

bool is_identity(std::string_view name) {
  for (std::string_view n : kIdentity)
    if (n == name) return true;
  return false;
}

// The bytes of the identity columns in the record buffer: what names a card without its number.
std::string identity_of_buffer() {
  std::string out;
  for (std::string_view n : kIdentity) {
    const columns::Column& c = *card_column(n);
    if (c.kind == columns::Kind::Number)
      out.append(reinterpret_cast<const char*>(c.number), static_cast<size_t>(c.bytes));
    else
      out.append(c.text, c.width);
  }
  return out;
}

std::string signed_money(int64_t hundredths) {
  const int64_t magnitude = hundredths < 0 ? -hundredths : hundredths;
  char out[40];
  std::snprintf(out, sizeof out, "%c%lld.%02lld", hundredths < 0 ? '-' : '+',
                static_cast<long long>(magnitude / 100), static_cast<long long>(magnitude % 100));
  return out;
}

constexpr int64_t kHighestRecordNumber = 99999;

struct StoredCard {
  platform::RecordPointer pointer = 0;  // 0: no card has the number
  int64_t value = 0;
  int line = 0;  // the line of the file that names it, once one does
};

// The collection's cards as revalue finds them: by record number, and the record numbers by a
// hash of their identity columns (in the hash's order), so that memory stays small at 99,999
// cards. Two identities of one hash would only make a line refused as naming two cards.
struct Cards {
  using Named = std::pair<size_t, int64_t>;
  std::vector<StoredCard> by_number = std::vector<StoredCard>(kHighestRecordNumber + 1);
  std::vector<Named> by_identity;
  // The entries of the cards whose identity is that of the record buffer.
  std::pair<std::vector<Named>::const_iterator, std::vector<Named>::const_iterator> named() const {
    const size_t h = std::hash<std::string>{}(identity_of_buffer());
    return std::equal_range(by_identity.begin(), by_identity.end(), Named{h, 0},
                            [](const Named& a, const Named& b) { return a.first < b.first; });
  }
};

bool read_cards(Cards& cards, std::string& error) {
  CARDFILE.scan(-1, [&] {
    const int64_t n = SCF::RECORDNUMBER.value();
    if (n < 1 || n > kHighestRecordNumber) return true;  // no number a file can name
    cards.by_number[static_cast<size_t>(n)] = {CARDFILE.pointer(), SCF::VALUE.scaled(), 0};
    cards.by_identity.emplace_back(std::hash<std::string>{}(identity_of_buffer()), n);
    return true;
  });
  const bool read = platform::error_code() == platform::StoreError::kOk;
  if (!read) error = store_failure(CARDFILE);
  CARDFILE.end_snapshot();
  std::sort(cards.by_identity.begin(), cards.by_identity.end());
  return read;
}

// The check of the file: each line's card and new value, or its problems.
class RevalueCheck {
 public:
  RevalueCheck(const std::string& name, Cards& cards) : name_(name), cards_(cards) {}

  void check(ImportText& text) {
    std::vector<ReadProblem> read;
    ImportReader reader(text, read, ImportFormat::kCsv);
    if (reader.separator() != ',')
      std::fprintf(stderr, "%s:1: columns separated by %s (the header holds no comma)\n",
                   name_.c_str(), reader.separator() == ';' ? "semicolons" : "tabs");
    take(read);
    check_header(reader.header());
    std::string table;
    ImportRecord r;
    while (reader.next(table, r)) {
      take(read);
      if (header_good_) check_line(r);
    }
    take(read);
  }

  bool report() const {
    if (problems_.empty()) return true;
    problems_.tell(name_);
    const auto counted = [](size_t n, const char* one) {
      return std::to_string(n) + " " + one + (n == 1 ? "" : "s");
    };
    std::fprintf(stderr, "hobbydex: %s%s in %s\n", kNothingChanged.c_str(),
                 counted(problems_.count(), "problem").c_str(),
                 counted(problems_.lines(), "line").c_str());
    return false;
  }

  const std::vector<platform::NewValue>& values() const { return values_; }
  // How many of the values differ from the card's, and the change of the total value.
  void effect(int64_t& changed, int64_t& difference) const {
    changed = difference = 0;
    for (size_t i = 0; i < values_.size(); ++i) {
      if (old_values_[i] == values_[i].value) continue;
      ++changed;
      difference += values_[i].value - old_values_[i];
    }
  }

 private:
  void take(std::vector<ReadProblem>& read) {
    for (const ReadProblem& p : read) problems_.add(p.line, p.column, p.reason);
    read.clear();
  }

  void check_header(const std::vector<std::string>& header) {
    std::map<std::string, int> seen;
    for (const std::string& h : header) {
      const std::string name = normalised_name(h);
      if (++seen[name] == 2) {
        problems_.add(1, shown_value(h), "named twice");
        header_good_ = false;
      }
      if (!card_column(name)) {
        problems_.add(1, shown_value(h), "unknown column");
        header_good_ = false;
      }
    }
    if (!seen.count("VALUE")) {
      problems_.add(1, "VALUE", "missing: the file gives no new values");
      header_good_ = false;
    }
    if (!seen.count("RECORDNUMBER")) {
      for (std::string_view n : kIdentity) {
        if (seen.count(std::string(n))) continue;
        problems_.add(1, std::string(n), "missing: a line without RECORDNUMBER needs it");
        header_good_ = false;
      }
    }
  }

  void check_line(const ImportRecord& r) {
    CARDFILE.clear();
    bool good = true;
    std::string number_text;
    std::optional<int64_t> value;
    for (const auto& [column, text] : r.values) {
      const std::string name = normalised_name(column);
      if (name != "VALUE" && name != "RECORDNUMBER" && !is_identity(name)) continue;
      if (name == "RECORDNUMBER") {
        number_text = text;
        if (text.find_first_not_of(' ') == std::string::npos) continue;
      }
      if (name == "VALUE" && text.find_first_not_of(' ') == std::string::npos) {
        problems_.add(r.line, "VALUE", "required");
        good = false;
        continue;
      }
      const columns::Column& c = *card_column(name);
      if (const std::string why = columns::set_value(c, text); !why.empty()) {
        problems_.add(r.line, name, why);
        good = false;
      } else if (name == "VALUE") {
        value = columns::number_of(c);
      }
    }
    if (!good || !value) return;
    StoredCard* card = nullptr;
    if (number_text.find_first_not_of(' ') != std::string::npos) {
      const int64_t n = SCF::RECORDNUMBER.value();
      if (n >= 1 && n <= kHighestRecordNumber) card = &cards_.by_number[static_cast<size_t>(n)];
      if (!card || card->pointer == 0) {
        problems_.add(r.line, "RECORDNUMBER", "no card has record number " + std::to_string(n));
        return;
      }
    } else {
      const auto [first, last] = cards_.named();
      const auto n = last - first;
      if (n != 1) {
        problems_.add(r.line, "",
                      n == 0 ? "matches no card"
                             : "matches " + std::to_string(n) + " cards; give RECORDNUMBER");
        return;
      }
      card = &cards_.by_number[static_cast<size_t>(first->second)];
    }
    if (card->line != 0) {
      problems_.add(r.line, "", "names the card of line " + std::to_string(card->line) + " again");
      return;
    }
    card->line = r.line;
    values_.push_back({card->pointer, *value});
    old_values_.push_back(card->value);
  }

  std::string name_;
  Cards& cards_;
  ImportProblems problems_;
  bool header_good_ = true;
  std::vector<platform::NewValue> values_;
  std::vector<int64_t> old_values_;  // of each of values_
};

}  // namespace

int revalue_command(int argc, char** argv) {
  static const option kOptions[] = {
      {"dry-run", no_argument, nullptr, 'n'},
      {"directory", required_argument, nullptr, 'd'},
      {"help", no_argument, nullptr, 'h'},
      {nullptr, 0, nullptr, 0},
  };
  bool dry_run = false;
  std::string dir = ".";
  const int status = read_options(
      argc, argv, kOptions, kRevalueUsage, 1, dir,
      [&](int) {
        dry_run = true;
        return -1;
      },
      Operands::kAnywhere);
  if (status >= 0) return status;
  if (optind == argc) return usage_error("no file of values", kRevalueUsage);
  const std::string shown_name = argv[optind];
  ImportText text;
  if (const std::string why = text.open(from_start_directory(shown_name)); !why.empty())
    return failure(kNothingChanged + shown_name + ": " + why);
  if (!enter_directory(dir)) return kFailure;

  // A dry run only reads, beside a running program too; a revalue takes the collection's lock.
  std::string error;
  if (dry_run) {
    if (!open_for_reading(dir, error)) return failure(kNothingChanged + error);
  } else {
    CARDFILE.open();
    if (platform::error_code() == platform::StoreError::kRebuildKeys) CARDFILE.rebuild_keys();
    if (platform::error_code() != platform::StoreError::kOk) {
      error = platform::error_code() == platform::StoreError::kFileNotFound
                  ? "no collection in " + dir
                  : store_failure(CARDFILE);
      close_collection();
      return failure(kNothingChanged + error);
    }
  }
  Cards cards;
  if (!read_cards(cards, error)) {
    close_collection();
    return failure(kNothingChanged + error);
  }
  RevalueCheck check(shown_name, cards);
  check.check(text);
  if (!check.report()) {
    close_collection();
    return kFailure;
  }
  int64_t changed = 0, difference = 0;
  if (dry_run) {
    check.effect(changed, difference);
    close_collection();
    std::printf("%lld %s would change; total value %s (a dry run: nothing was written)\n",
                static_cast<long long>(changed), changed == 1 ? "value" : "values",
                signed_money(difference).c_str());
    return kSuccess;
  }
  CARDFILE.set_values(check.values(), &changed, &difference);
  const bool stored = platform::error_code() == platform::StoreError::kOk;
  error = stored ? "" : store_failure(CARDFILE);
  close_collection();
  if (!stored) return failure(kNothingChanged + error);
  std::printf("%lld %s changed; total value %s\n", static_cast<long long>(changed),
              changed == 1 ? "value" : "values", signed_money(difference).c_str());
  return kSuccess;
}

}  // namespace commands
