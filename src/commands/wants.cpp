// hobbydex wants: the missing numbers of every checklist (or of one), with the want of each
// (player, price) where there is one, as text, CSV or JSON; hobbydex checklist list: each
// checklist with its set and how much of it is owned. Both only read, from one snapshot of
// the files, so they work while the program runs on the collection.
#include "data/wants.h"

#include <getopt.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "commands/checklist_write.h"
#include "commands/collection.h"
#include "commands/command_line.h"
#include "commands/exchange.h"
#include "data/checklists.h"
#include "data/files.h"
#include "platform/ui/cp437.h"
#include "platform/ui/entry_field.h"

namespace commands {

namespace {

// Loads the checklists, the grade order, the owned copies and the wants into one Read, closes the
// collection, and only then works out what to show. wants_command and the list action of
// checklist_command share read_all for this, and both ask checklist::progress how much is owned.
// The whole output is gathered in one string, so a failed read prints none of it.
// checklist_command passes add and import on to their own functions.
constexpr const char* kWantsUsage =
    "usage: hobbydex wants [--checklist=NAME] [--format=text|csv|json] [--directory=DIR]";
constexpr const char* kChecklistUsage =
    "usage: hobbydex checklist list [--directory=DIR]\n"
    "       hobbydex checklist add NAME --category=C --company=COMPANY --year=Y --numbers=SPEC "
    "[--grade=G] [--directory=DIR]\n"
    "       hobbydex checklist import NAME --category=C --company=COMPANY --year=Y [--grade=G] "
    "[--directory=DIR] FILE.csv";

using Format = ListFormat;

std::string utf8(std::string_view cp437) {
  return platform::cp437_to_utf8(cp437);
}

// 1250 gives "12.50"; the two-digit remainder keeps 5 as "0.05" rather than "0.5".
std::string money(int64_t hundredths) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%02lld", static_cast<long long>(hundredths / 100),
                static_cast<long long>(hundredths % 100));
  return text;
}

// Holds what is shown after the collection is closed. Copies are keyed by a checklist's number,
// wants by that number together with the card number.
struct Read {
  std::vector<checklist::Checklist> lists;
  std::map<int64_t, std::vector<checklist::Copy>> copies;
  checklist::Wants wants;
  std::vector<std::string> grade_order;
};

// Everything the two commands show, under one snapshot; false with `error` set.
bool read_all(Read& r, std::string& error) {
  // The checklists come first because read_copies needs them. The error code is tested after each
  // step, so that a failure is told with the file it belongs to before the next read begins.
  r.lists = checklist::read_checklists();
  if (platform::error_code() != platform::StoreError::kOk) {
    error = store_failure(WANTLIST);
    return false;
  }
  r.grade_order = checklist::read_grade_order();
  if (platform::error_code() != platform::StoreError::kOk) {
    error = store_failure(WANTLIST);
    return false;
  }
  r.copies = checklist::read_copies(r.lists);
  if (platform::error_code() != platform::StoreError::kOk) {
    error = store_failure(CARDFILE);
    return false;
  }
  r.wants = checklist::read_wants();
  if (platform::error_code() != platform::StoreError::kOk) {
    error = store_failure(WANTS);
    return false;
  }
  return true;
}

// A checklist name as typed: upper case, as every text the program stores.
std::string as_stored(const std::string& utf8_name) {
  std::string cp437 = platform::utf8_to_cp437(utf8_name);
  // Upper-casing works on single code page bytes, hence the conversion first; the cast keeps bytes
  // above 127 from turning negative where char is signed.
  for (char& c : cp437) c = static_cast<char>(platform::to_upper_cp437(static_cast<uint8_t>(c)));
  while (!cp437.empty() && cp437.back() == ' ') cp437.pop_back();
  return cp437;
}

}  // namespace

int wants_command(int argc, char** argv) {
  static const option kOptions[] = {
      {"checklist", required_argument, nullptr, 'c'},
      {"format", required_argument, nullptr, 'f'},
      {"directory", required_argument, nullptr, 'd'},
      {"help", no_argument, nullptr, 'h'},
      {nullptr, 0, nullptr, 0},
  };
  Format format = Format::Text;
  // Unset means every checklist. An empty --checklist= still sets it and is looked up as an empty
  // name.
  std::optional<std::string> only;
  std::string dir = ".";
  const int status = read_options(argc, argv, kOptions, kWantsUsage, 0, dir, [&](int option) {
    const std::string value = optarg;
    if (option == 'c') {
      only = as_stored(value);
    } else if (const auto named = list_format_named(value)) {
      format = *named;
    } else {
      return usage_error("unknown format '" + value + "'", kWantsUsage);
    }
    return -1;
  });
  if (status >= 0) return status;
  if (!enter_directory(dir)) return kFailure;
  std::string error;
  if (!open_for_reading(dir, error)) return failure(error);
  Read r;
  const bool read = read_all(r, error);
  close_collection();
  if (!read) return failure(error);
  if (only) {
    std::erase_if(r.lists, [&](const checklist::Checklist& c) { return c.name != *only; });
    // An unknown name is a failure, while a collection with no checklists at all is not: CSV then
    // shows just its head and JSON an empty array.
    if (r.lists.empty()) return failure("no checklist " + utf8(*only));
  }

  std::string out;
  if (format == Format::Csv) out = "CHECKLIST,CARDNUMBER,PLAYER,PRICE\r\n";
  if (format == Format::Json) out = "{\"checklists\": [";
  bool first_list = true;
  for (const checklist::Checklist& c : r.lists) {
    // Indexing the map adds an empty vector for a checklist that has no entry, where at() would
    // throw.
    const checklist::Progress p = checklist::progress(c, r.copies[c.number], r.grade_order);
    if (format == Format::Text) {
      out += utf8(c.name) + ": " + std::to_string(p.owned) + " of " + std::to_string(p.size()) +
             " owned (" + std::to_string(checklist::per_cent_owned(p.owned, p.size())) + "%)\n";
    } else if (format == Format::Json) {
      out += first_list ? "\n  " : ",\n  ";
      out += "{\"name\": " + json_string(utf8(c.name)) +
             ", \"category\": " + json_string(utf8(c.category)) +
             ", \"company\": " + json_string(utf8(c.company)) +
             ", \"year\": " + std::to_string(c.year) + ", \"owned\": " + std::to_string(p.owned) +
             ", \"size\": " + std::to_string(p.size()) + ", \"missing\": [";
    }
    first_list = false;
    // Tells whether a missing number has yet to be put out. Owned numbers skip the line that
    // clears it, so a checklist beginning with owned ones still opens its array without a comma.
    bool first = true;
    for (const checklist::NumberState& n : p.numbers) {
      if (n.owned()) continue;
      const auto it = r.wants.find({c.number, n.number});
      // A missing number may have no want; an empty one then stands in, so that each form still
      // shows the number.
      const checklist::Want want = it == r.wants.end() ? checklist::Want{} : it->second;
      // Zero counts as no price: blank in text and CSV, null in JSON.
      const std::string price = want.price == 0 ? "" : money(want.price);
      switch (format) {
        case Format::Text:
          out += "  " + utf8(n.number);
          if (!want.player.empty() || !price.empty()) {
            // The number is padded to four columns only when something follows: "7" gets three
            // blanks, then two more before the player. The size test keeps the unsigned
            // subtraction from wrapping for longer numbers.
            out += std::string(n.number.size() < 4 ? 4 - n.number.size() : 0, ' ');
            out += "  " + utf8(want.player);
            if (!price.empty()) out += (want.player.empty() ? "" : "  ") + price;
          }
          out += "\n";
          break;
        case Format::Csv:
          // Each row repeats its checklist's name; a checklist with nothing missing has no row at
          // all.
          out += csv_field(utf8(c.name)) + "," + csv_field(utf8(n.number)) + "," +
                 csv_field(utf8(want.player)) + "," + price + "\r\n";
          break;
        case Format::Json:
          out += first ? "{" : ", {";
          out += "\"number\": " + json_string(utf8(n.number)) +
                 ", \"player\": " + json_string(utf8(want.player)) +
                 ", \"price\": " + (price.empty() ? "null" : price) + "}";
          break;
      }
      first = false;
    }
    if (format == Format::Json) out += "]}";
  }
  if (format == Format::Json) out += first_list ? "]}\n" : "\n]}\n";
  std::fputs(out.c_str(), stdout);
  // Flushing here lets a full disk show in the exit status instead of going unseen after the
  // return.
  return std::fflush(stdout) == 0 ? kSuccess : failure("standard output: cannot write");
}

int checklist_command(int argc, char** argv) {
  // Shifting by one puts the action word where a command's name stands, which getopt skips.
  if (argc >= 2 && std::string_view(argv[1]) == "add") return add_checklist(argc - 1, argv + 1);
  if (argc >= 2 && std::string_view(argv[1]) == "import")
    return import_checklist(argc - 1, argv + 1);
  // argc is tested first, so argv[1] is not compared when there is no action. Help without an
  // action is answered here because read_options below runs only for list.
  if (argc < 2 || std::string_view(argv[1]) != "list") {
    if (argc >= 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
      std::puts(kChecklistUsage);
      return kSuccess;
    }
    return usage_error(argc < 2 ? "no action" : "unknown action '" + std::string(argv[1]) + "'",
                       kChecklistUsage);
  }
  static const option kOptions[] = {
      {"directory", required_argument, nullptr, 'd'},
      {"help", no_argument, nullptr, 'h'},
      {nullptr, 0, nullptr, 0},
  };
  std::string dir = ".";
  const int status =
      read_options(argc - 1, argv + 1, kOptions, kChecklistUsage, 0, dir, [](int) { return -1; });
  if (status >= 0) return status;
  if (!enter_directory(dir)) return kFailure;
  std::string error;
  if (!open_for_reading(dir, error)) return failure(error);
  Read r;
  const bool read = read_all(r, error);
  close_collection();
  if (!read) return failure(error);
  std::string out;
  // One line of text per checklist, in the order read_checklists gave them.
  for (const checklist::Checklist& c : r.lists) {
    const checklist::Progress p = checklist::progress(c, r.copies[c.number], r.grade_order);
    out += utf8(c.name) + "  " + utf8(c.category) + " " + utf8(c.company) + " " +
           std::to_string(c.year) + "  " + std::to_string(p.owned) + " of " +
           std::to_string(p.size()) + " owned (" +
           std::to_string(checklist::per_cent_owned(p.owned, p.size())) + "%)\n";
  }
  std::fputs(out.c_str(), stdout);
  return std::fflush(stdout) == 0 ? kSuccess : failure("standard output: cannot write");
}

}  // namespace commands
