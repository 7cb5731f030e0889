/*
 * Prints one row per month of the given history through the lists' page runner. The header, row
 * and footer are bands. The row band holds no data of its own: its field reads whichever month the
 * loop has just selected, so selecting must come before printing. No card is read for the rows.
 */
#include "reports/worth_printout.h"

#include <string>
#include <string_view>

#include "platform/ui/picture.h"
#include "platform/ui/screen.h"
#include "reports/list_bands.h"
#include "reports/list_printer.h"

namespace reports {

namespace {

constexpr std::string_view kRule66 =
    "------------------------------------------------------------------";
constexpr std::string_view kCards = "##,##0";            // 6: 99,999
constexpr std::string_view kMoney = "#,###,###,##0.00";  // 16: 9,999,899,999.00
constexpr std::string_view kGain = "##,###,###,##0.00";  // 17: -9,999,899,999.00

// Text longer than the width comes back whole; the comparison keeps the unsigned subtraction from
// wrapping.
std::string right(std::string_view text, size_t width) {
  return std::string(width > text.size() ? width - text.size() : 0, ' ') + std::string(text);
}

// The heads over the columns (month 7, cards 6, cost 16, value 16, gain 17).
std::string heads() {
  // With a blank between columns, 7+1+6+1+16+1+16+1+17 makes the 66 of the rule and of each row.
  return "Month   " + right("Cards", 6) + ' ' + right("Cost", 16) + ' ' + right("Value", 16) + ' ' +
         right("Gain", 17);
}

}  // namespace

void print_worth(const std::vector<value_history::Month>& months) {
  platform::Date date = platform::today();
  const std::string head = heads();
  const Band header(
      {
          {78, {{5, "HOBBYDEX COLLECTION WORTH BY MONTH"}, {71, "PAGE"}}, "\r\n"},  // 1
          {25, {}, "\r\n"},                                                         // 2: date 5-25
          {32, {{5, "Month by month, newest first"}}, "\r\n"},                      // 3
          {0, {}, "\r\n"},                                                          // 4
          {70, {{5, head}}, "\r\n"},                                                // 5
          {70, {{5, kRule66}}, "\r\n"},                                             // 6
          {0, {}, "\r\n"},                                                          // 7
      },
      {page_number_field(1, 76), date_field(2, 5, date)});
  // Null until the loop sets it; the row's field dereferences it without a check.
  const value_history::Month* month = nullptr;
  const Band detail({{70, {}, "\r\n"}},
                    {{1, 5, 66, [&] {
                        // A copy, padded or cut to 7 characters so that the figures keep their
                        // columns.
                        std::string m = month->month;
                        m.resize(7, ' ');
                        // Amounts are integers with two decimals implied: cost 1100 and value 7300
                        // print as 11.00 and 73.00, gain 62.00.
                        return m + ' ' + platform::format_number(month->cards, 0, kCards) + ' ' +
                               platform::format_number(month->cost, 2, kMoney) + ' ' +
                               platform::format_number(month->value, 2, kMoney) + ' ' +
                               platform::format_number(month->gain(), 2, kGain);
                      }}});
  const Band footer = list_footer_band();

  CardReader no_cards;
  // 53 counts body lines only; 7 of header and 6 of footer bring the page to 66.
  const ListSpec spec{.page_length = 53, .header = &header, .footer = &footer};
  print_list(spec, no_cards, [&](ListPrinter& list) {
    for (const value_history::Month& m : months) {
      // Asked before each month, so an ended printout gets no further rows.
      if (!list.going()) return;
      month = &m;
      list.print(detail);
    }
  });
}

}  // namespace reports
