/*
 * Sends a summary that is already grouped and totalled to the printer as a paged list: one line a
 * row, then a totals band. The bands are built once, and their fields read local variables when a
 * band is printed. The loop therefore points `row` at a group and prints the same detail band
 * again. print_list runs the loop and is given the header, the footer and the body length of 53.
 */
#include "reports/summary_printout.h"

#include "data/pictures.h"
#include "platform/ui/screen.h"
#include "reports/list_bands.h"
#include "reports/list_printer.h"

namespace reports {

namespace {

constexpr std::string_view kRule72 =
    "------------------------------------------------------------------------";
constexpr std::string_view kTotalMoney = "##,###,###,##0.00";  // 17: -9,999,899,999.00
constexpr int kQueryWidth = 70;

// Text longer than the width comes back whole; without the test the unsigned subtraction would
// wrap to a huge pad.
std::string right(std::string_view text, size_t width) {
  return std::string(width > text.size() ? width - text.size() : 0, ' ') + std::string(text);
}

// The heads over the group columns (name 24, cards 6, cost 16, value 16, share 6).
std::string heads() {
  // The columns and the blanks between them add up to 24+1+6+1+16+1+16+1+6 = 72, the width of the
  // rule and of the detail field.
  return "Group" + std::string(19, ' ') + ' ' + right("Cards", 6) + ' ' + right("Cost", 16) + ' ' +
         right("Value", 16) + ' ' + right("Share", 6);
}

}  // namespace

std::string summary_query_line(std::string_view query) {
  if (query.empty()) return "Every card";
  if (query.size() <= static_cast<size_t>(kQueryWidth)) return std::string(query);
  // A query of 88 characters keeps its first 67, and the three dots bring it back to 70.
  return std::string(query.substr(0, kQueryWidth - 3)) + "...";
}

void print_summary(const SummaryPrintout& s) {
  platform::Date date = platform::today();
  const std::string title =
      "HOBBYDEX COLLECTION SUMMARY BY " + std::string(summary::by_title(s.summary.by));
  const std::string order = "Order: " + std::string(s.order);
  const std::string query = summary_query_line(s.query);
  const std::string head = heads();
  const Band header(
      {
          {78, {{5, title}, {71, "PAGE"}}, "\r\n"},  // 1: page number 76-78
          {77, {{51, order}}, "\r\n"},               // 2: date 5-25
          {74, {{5, query}}, "\r\n"},                // 3
          {0, {}, "\r\n"},                           // 4
          {76, {{5, head}}, "\r\n"},                 // 5
          {76, {{5, kRule72}}, "\r\n"},              // 6
          {0, {}, "\r\n"},                           // 7
      },
      {page_number_field(1, 76), date_field(2, 5, date)});
  // One group: the row as its columns show it, cost included, without the gain.
  const summary::Row* row = nullptr;
  const int64_t total = s.summary.total.value;
  const Band detail(
      {{76, {}, "\r\n"}},
      {{1, 5, 72, [&] {
          // The name is cut or padded to 24, so the figures after it stay under their heads.
          std::string name = s.summary.name(*row);
          name.resize(24, ' ');
          return name + ' ' + platform::format_number(row->cards, 0, summary::kCardsPicture) + ' ' +
                 platform::format_number(row->cost, 2, summary::kMoneyPicture) + ' ' +
                 platform::format_number(row->value, 2, summary::kMoneyPicture) + ' ' +
                 right(summary::share_text(row->value, total), 6);
        }}});
  // The totals fields read these variables at printing time, so they have to outlive the band; the
  // gain gets a local of its own for that.
  const int64_t& cards = s.summary.total.cards;
  const int64_t& cost = s.summary.total.cost;
  const int64_t& value = s.summary.total.value;
  const int64_t gain = s.summary.total.gain();
  const Band totals(
      {
          {76, {{5, kRule72}}, "\r\n"},
          {77, {{14, "Cards"}, {35, "Cost"}, {54, "Value"}, {74, "Gain"}}, "\r\n"},
          {77, {}, "\r\n"},
      },
      {variable_field(3, 12, cards, 0, pictures::kCount),
       variable_field(3, 22, cost, 2, kTotalMoney), variable_field(3, 42, value, 2, kTotalMoney),
       variable_field(3, 61, gain, 2, kTotalMoney)});
  const Band footer = list_footer_band();

  CardReader no_cards;
  const ListSpec spec{.page_length = 53, .header = &header, .footer = &footer};
  print_list(spec, no_cards, [&](ListPrinter& list) {
    for (const summary::Row& r : s.summary.rows) {
      // Stopping here leaves out the remaining groups and the totals band too.
      if (!list.going()) return;
      row = &r;
      list.print(detail);
    }
    list.print(totals);
  });
}

}  // namespace reports
