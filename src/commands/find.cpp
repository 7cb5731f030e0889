// hobbydex find: the cards a query finds, in one of the finder's orders, as text (one line per
// card and a totals line), or as CSV or JSON exactly as export writes them (the JSON with the
// four lookup tables whole, so that a found set can be imported elsewhere). Each argument is one
// term of the query, a blank inside it part of its value. It only reads, from one snapshot of
// the cards and their notes, so it works while the program runs on the collection.
#include <getopt.h>

#include <climits>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "commands/collection.h"
#include "commands/command_line.h"
#include "commands/exchange.h"
#include "commands/output.h"
#include "commands/terms.h"
#include "data/columns.h"
#include "data/files.h"
#include "data/pictures.h"
#include "data/query.h"
#include "platform/ui/cp437.h"
#include "platform/ui/picture.h"

namespace commands {

namespace {

constexpr const char* kUsageLine =
    "usage: hobbydex find [--sort=name|value|gain|year|company|location] "
    "[--format=text|csv|json] [--directory=DIR] [--] [TERM...]";

using Format = ListFormat;

constexpr size_t kFlushBytes = 1 << 16;

// A text field cut (or padded) to `width` columns, as UTF-8.
template <size_t N>
std::string column(const platform::String<N>& field, size_t width) {
  std::string text(reinterpret_cast<const char*>(field.bytes), N);
  text.resize(width, ' ');
  return platform::cp437_to_utf8(text);
}

std::string money(int64_t hundredths, std::string_view picture) {
  return platform::format_number(hundredths, 2, picture);
}

std::string without_blanks(std::string s) {
  s.erase(0, s.find_first_not_of(' '));
  return s;
}

// The card in the buffers as a line of the finder's columns: last name 15, first name 10,
// year 4, company 12, card number 4, grade 2, location 10, value 9 (in gain order the gain,
// 10 wide, in place of the blank and the value).
std::string text_line(query::Order order) {
  std::string line = column(SCF::LASTNAME, 15) + ' ' + column(SCF::FIRSTNAME, 10) + ' ' +
                     platform::format_number(SCF::ISSUEYEAR.scaled(), 0, pictures::kYear) + ' ' +
                     column(SCF::ISSUECOMPANY, 12) + ' ' + column(SCF::CARDNUMBER, 4) + ' ' +
                     column(SCF::CARDGRADE, 2) + ' ' + column(SCF::LOCATION, 10);
  if (order == query::Order::Gain)
    line += money(SCF::VALUE.scaled() - SCF::COST.scaled(), "###,##0.00");
  else
    line += ' ' + money(SCF::VALUE.scaled(), pictures::kMoney);
  return line + '\n';
}

std::string totals_line(const query::Result& r) {
  constexpr std::string_view kTotal = "#,###,###,##0.00";
  const std::string count = without_blanks(
      platform::format_number(static_cast<int64_t>(r.cards.size()), 0, "###,###,##0"));
  return "Found " + count + (r.cards.size() == 1 ? " card" : " cards") + "   Cost " +
         without_blanks(money(r.cost, kTotal)) + "   Value " +
         without_blanks(money(r.value, kTotal)) + "   Gain " +
         without_blanks(money(r.value - r.cost, "##,###,###,##0.00")) + "\n";
}

// Every found card in its order, read by its record pointer under the snapshot.
bool write_cards(Output& out, const query::Result& found, Format format, query::Order order,
                 std::string& error) {
  std::string buf;
  bool first = true;
  for (platform::RecordPointer p : found.cards) {
    CARDFILE.read_by_pointer(p);
    if (platform::error_code() != platform::StoreError::kOk) {
      error = CARDFILE.name() + ": " + platform::error_text();
      return false;
    }
    switch (format) {
      case Format::Text:
        buf += text_line(order);
        break;
      case Format::Csv:
        buf += csv_card();
        break;
      case Format::Json:
        buf += first ? "\n    " : ",\n    ";
        buf += json_object(columns::card_columns());
        break;
    }
    first = false;
    if (buf.size() >= kFlushBytes) {
      out.write(buf);
      buf.clear();
      if (!out.ok()) return true;  // told by commit()
    }
  }
  if (format == Format::Json) buf += first ? "]" : "\n  ]";
  out.write(buf);
  return true;
}

// The found cards in `format`: the text with its totals line, the CSV with its header, the JSON
// with the lookup tables.
bool write_found(Output& out, const query::Result& found, Format format, query::Order order,
                 std::string& error) {
  switch (format) {
    case Format::Text: {
      const bool done = write_cards(out, found, format, order, error);
      if (done) out.write(totals_line(found));
      return done;
    }
    case Format::Csv:
      out.write(csv_header());
      return write_cards(out, found, format, order, error);
    case Format::Json: {
      out.write("{\n  \"cards\": [");
      std::string lookups;
      const bool done =
          write_cards(out, found, format, order, error) && json_lookups(lookups, error);
      out.write(lookups + "\n}\n");
      return done;
    }
  }
  return true;
}

}  // namespace

int find_command(int argc, char** argv) {
  static const option kOptions[] = {
      {"sort", required_argument, nullptr, 's'},
      {"format", required_argument, nullptr, 'f'},
      {"directory", required_argument, nullptr, 'd'},
      {"help", no_argument, nullptr, 'h'},
      {nullptr, 0, nullptr, 0},
  };
  std::vector<char*> args = with_terms_as_operands(argc, argv);
  argc = static_cast<int>(args.size()) - 1;
  argv = args.data();

  Format format = Format::Text;
  query::Order order = query::Order::Name;
  std::string dir = ".";
  const int status = read_options(argc, argv, kOptions, kUsageLine, INT_MAX, dir, [&](int option) {
    const std::string value = optarg;
    if (option == 's') {
      const auto named = query::order_named(value);
      if (!named) return usage_error("unknown order '" + value + "'", kUsageLine);
      order = *named;
    } else if (const auto named = list_format_named(value)) {
      format = *named;
    } else {
      return usage_error("unknown format '" + value + "'", kUsageLine);
    }
    return -1;
  });
  if (status >= 0) return status;

  query::Parsed parsed;
  if (const int refused = read_terms(optind, argc, argv, kUsageLine, parsed); refused >= 0)
    return refused;

  if (!enter_directory(dir)) return kFailure;
  std::string error;
  if (!open_for_reading(dir, error)) return failure(error);
  CARDFILE.hold_snapshot();
  query::Result found;
  if (platform::error_code() == platform::StoreError::kOk)
    query::find_cards(parsed.tree, order, found);
  if (platform::error_code() != platform::StoreError::kOk) {
    error = CARDFILE.name() + ": " + platform::error_text();
    close_collection();
    return failure(error);
  }

  Output out("", "standard output");
  const bool done = write_found(out, found, format, order, error);
  close_collection();
  if (!done) return failure(error);
  if (!out.commit()) return failure(out.error());
  return kSuccess;
}

}  // namespace commands
