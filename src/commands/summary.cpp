// hobbydex summary: the cards a query finds (every card without terms) grouped by one of the
// summary's groupings, each group with its cards, cost, value, gain and share of the value, and
// a total: as text (a line of heads, a line per group, the total), CSV (GROUP,CARDS,COST,VALUE,
// GAIN,SHARE and a TOTAL row) or JSON. It only reads, from one snapshot of the cards and their
// notes, so it works while the program runs on the collection.
#include "data/summary.h"

#include <getopt.h>

#include <climits>
#include <cstdio>
#include <optional>
#include <string>

#include "commands/collection.h"
#include "commands/command_line.h"
#include "commands/exchange.h"
#include "commands/output.h"
#include "commands/terms.h"
#include "data/files.h"
#include "data/query.h"
#include "platform/ui/cp437.h"

namespace commands {

namespace {

// Turns the command line into a grouping, an order, a form and a query, then has
// summary::summarise fill one Summary from the collection. The collection is closed before a byte
// is written, so write_summary works from that Summary and a failed read leaves standard output
// empty. Each form is built in a buffer that goes to Output in parts, and Output::commit then
// decides the exit status. Once open_for_reading has succeeded, a return must come after
// close_collection.
constexpr const char* kUsageLine =
    "usage: hobbydex summary [--by=team|year|category|company|grade|location|player|bought|set] "
    "[--sort=name|cards|value|gain] [--format=text|csv|json] [--since=YYYY-MM-DD] "
    "[--directory=DIR] [--] [TERM...]";

using Format = ListFormat;

// Money as export writes it: two decimals, no separator ("116.90", "-5.00").
std::string money(int64_t hundredths) {
  const bool negative = hundredths < 0;
  // Adding one before the negation keeps the lowest int64_t from overflowing: -500 becomes 499,
  // then 500 once unsigned.
  const uint64_t m =
      negative ? static_cast<uint64_t>(-(hundredths + 1)) + 1 : static_cast<uint64_t>(hundredths);
  char text[32];
  // The sign is printed apart because the whole units alone would lose it: -5 is 0 units and 05,
  // so "-0.05".
  std::snprintf(text, sizeof text, "%s%llu.%02llu", negative ? "-" : "",
                static_cast<unsigned long long>(m / 100), static_cast<unsigned long long>(m % 100));
  return text;
}

// The fields must stay in the order of the head that write_summary puts out, the change last and
// only with a since date. The total row passes through here too.
std::string csv_row(const summary::Summary& s, const summary::Row& r) {
  const int64_t total_value = s.total.value;
  return csv_field(platform::cp437_to_utf8(s.name(r))) + ',' + std::to_string(r.cards) + ',' +
         money(r.cost) + ',' + money(r.value) + ',' + money(r.gain()) + ',' +
         summary::share_text(r.value, total_value) + (s.since ? ',' + money(r.change) : "") +
         "\r\n";
}

// Amounts go out unquoted, as JSON numbers, and an empty share becomes null because a bare gap
// would not parse. The caller adds the commas and line breaks between objects.
std::string json_row(const summary::Summary& s, const summary::Row& r) {
  const std::string share = summary::share_text(r.value, s.total.value);
  return "{\"group\": " + json_string(platform::cp437_to_utf8(s.name(r))) +
         ", \"cards\": " + std::to_string(r.cards) + ", \"cost\": " + money(r.cost) +
         ", \"value\": " + money(r.value) + ", \"gain\": " + money(r.gain()) +
         ", \"share\": " + (share.empty() ? "null" : share) +
         (s.since ? ", \"change\": " + money(r.change) : "") + "}";
}

constexpr size_t kFlushBytes = 1 << 16;

// The summary in its form, written a part at a time (a grouping may have a group a card).
void write_summary(Output& out, const summary::Summary& s, Format format) {
  std::string buf;
  // Called after each row, it hands the text on once 65,536 bytes have gathered; the call with
  // true at the end sends what is left.
  auto flush = [&](bool always) {
    if (always || buf.size() >= kFlushBytes) {
      out.write(buf);
      buf.clear();
    }
  };
  switch (format) {
    case Format::Text: {
      // With --since, the change in a column of the gain's width after the share.
      const auto change = [&](const summary::Row& r) {
        std::string out;
        if (!s.since) return out;
        std::string m = money(r.change);
        if (r.change > 0) m.insert(m.begin(), '+');
        // One blank plus padding to 17 makes 18 columns, the width of the CHANGE head: "+12.50"
        // gets 12 blanks. A longer amount still keeps its one blank.
        out.assign(1 + (m.size() < 17 ? 17 - m.size() : 0), ' ');
        out += m;
        return out;
      };
      buf =
          summary::heads_line(summary::Cost::Shown) + (s.since ? "            CHANGE" : "") + '\n';
      for (const summary::Row& r : s.rows) {
        buf += platform::cp437_to_utf8(summary::row_line(s, r, summary::Cost::Shown)) + change(r) +
               '\n';
        flush(false);
      }
      buf += summary::row_line(s, s.total, summary::Cost::Shown) + change(s.total) + '\n';
      break;
    }
    case Format::Csv:
      buf = std::string("GROUP,CARDS,COST,VALUE,GAIN,SHARE") + (s.since ? ",CHANGE" : "") + "\r\n";
      for (const summary::Row& r : s.rows) {
        buf += csv_row(s, r);
        flush(false);
      }
      buf += csv_row(s, s.total);
      break;
    case Format::Json: {
      buf =
          "{\n  \"by\": " + json_string(std::string(summary::by_name(s.by))) + ",\n  \"groups\": [";
      // No comma may precede the first group; with no groups this stays true and the array closes
      // at once as "[]".
      bool first = true;
      for (const summary::Row& r : s.rows) {
        buf += (first ? "\n    " : ",\n    ") + json_row(s, r);
        first = false;
        flush(false);
      }
      buf += first ? "]" : "\n  ]";
      buf += ",\n  \"total\": " + json_row(s, s.total) + "\n}\n";
      break;
    }
  }
  flush(true);
}

}  // namespace

int summary_command(int argc, char** argv) {
  static const option kOptions[] = {
      {"by", required_argument, nullptr, 'b'},
      {"sort", required_argument, nullptr, 's'},
      {"format", required_argument, nullptr, 'f'},
      {"directory", required_argument, nullptr, 'd'},
      {"since", required_argument, nullptr, 'S'},
      {"help", no_argument, nullptr, 'h'},
      {nullptr, 0, nullptr, 0},
  };
  std::optional<std::string> since;
  std::vector<char*> args = with_terms_as_operands(argc, argv);
  // The closing null pointer is not counted: a command name and -dup become the name, "--", -dup
  // and null, four entries, so argc is 3. argv points into args, which must outlive its use.
  argc = static_cast<int>(args.size()) - 1;
  argv = args.data();

  Format format = Format::Text;
  summary::By by = summary::By::Team;
  summary::Sort sort = summary::Sort::Name;
  std::string dir = ".";
  // Options other than b, S and s reach the format branch, so a new one needs its own branch
  // before it.
  const int status = read_options(argc, argv, kOptions, kUsageLine, INT_MAX, dir, [&](int option) {
    const std::string value = optarg;
    if (option == 'b') {
      const auto named = summary::by_named(value);
      if (!named) return usage_error("unknown grouping '" + value + "'", kUsageLine);
      by = *named;
    } else if (option == 'S') {
      if (!query::is_iso_date(value))
        return usage_error("not a date (YYYY-MM-DD): '" + value + "'", kUsageLine);
      since = value;
    } else if (option == 's') {
      const auto named = summary::sort_named(value);
      if (!named) return usage_error("unknown order '" + value + "'", kUsageLine);
      sort = *named;
    } else if (const auto named = list_format_named(value)) {
      format = *named;
    } else {
      return usage_error("unknown format '" + value + "'", kUsageLine);
    }
    return -1;
  });
  if (status >= 0) return status;
  query::Parsed parsed;
  // The terms are parsed before the collection is opened, so a malformed query ends here with
  // nothing to close.
  if (const int refused = read_terms(optind, argc, argv, kUsageLine, parsed); refused >= 0)
    return refused;

  if (!enter_directory(dir)) return kFailure;
  std::string error;
  if (!open_for_reading(dir, error)) return failure(error);
  CARDFILE.hold_snapshot();
  summary::Summary s;
  if (platform::error_code() == platform::StoreError::kOk)
    summary::summarise(parsed.tree, by, sort, s, {}, since);
  // Covers both a snapshot that could not be taken, for which summarise was skipped, and a failure
  // inside summarise.
  if (platform::error_code() != platform::StoreError::kOk) {
    error = CARDFILE.name() + ": " + platform::error_text();
    close_collection();
    return failure(error);
  }
  close_collection();
  Output out("", "standard output");
  write_summary(out, s, format);
  // write returns nothing, so a failed write is noticed only here.
  if (!out.commit()) return failure(out.error());
  return kSuccess;
}

}  // namespace commands
