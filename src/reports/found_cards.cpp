/*
 * Prints the cards of a finished query as a paged list with totals at its end. The bands are built
 * once, before the run, and their fields refer to the card record, the date and the running sums,
 * so each printing shows what those hold at that moment. The body prints a line for each card and
 * adds it up, and the totals band comes last.
 */
#include "reports/found_cards.h"

#include <string>

#include "data/files.h"
#include "data/pictures.h"
#include "platform/ui/screen.h"
#include "reports/list_bands.h"
#include "reports/list_printer.h"

namespace reports {

namespace {

constexpr std::string_view kTitle = "HOBBYDEX FOUND CARDS";
constexpr std::string_view kHeads =
    "Last Name       First      Year Company      No.  Gr Location       Value";
constexpr std::string_view kGainHeads =
    "Last Name       First      Year Company      No.  Gr Location        Gain";
constexpr std::string_view kRule73 =
    "-------------------------------------------------------------------------";
constexpr std::string_view kTotalMoney = "##,###,###,##0.00";  // 17: -9,999,899,999.00
constexpr std::string_view kGain = "###,##0.00";               // 10: -99,999.99
constexpr int kQueryWidth = 70;

// A text field of the card, cut to `width` columns.
template <size_t N>
Field cut_field(int column, int width, const platform::String<N>& text) {
  // The text is captured by reference and read at each printing, so it must outlive the band;
  // Band::fill does the cutting and the blank padding.
  return {1, column, width, [&text] { return std::string(text.view()); }};
}

}  // namespace

std::string query_line(std::string_view query) {
  if (query.size() <= static_cast<size_t>(kQueryWidth)) return std::string(query);
  return std::string(query.substr(0, kQueryWidth - 3)) + "...";
}

void print_found_cards(const FoundCards& found) {
  platform::Date date;
  int64_t count = 0, cost = 0, value = 0, gain = 0;
  const std::string query = query_line(found.query);
  const std::string order = "Order: " + std::string(found.order);

  const Band header(
      {
          {78, {{5, kTitle}, {71, "PAGE"}}, "\r\n"},  // 1: page number 76-78
          {77, {{51, order}}, "\r\n"},                // 2: date 5-25
          {74, {{5, query}}, "\r\n"},                 // 3
          {0, {}, "\r\n"},                            // 4
          {77, {{5, found.gain ? kGainHeads : kHeads}}, "\r\n"},
          {77, {{5, kRule73}}, "\r\n"},
          {0, {}, "\r\n"},  // 7
      },
      {page_number_field(1, 76), date_field(2, 5, date)});
  std::vector<Field> columns = {
      cut_field(5, 15, SCF::LASTNAME),
      cut_field(21, 10, SCF::FIRSTNAME),
      number_field(1, 32, SCF::ISSUEYEAR, pictures::kYear),
      cut_field(37, 12, SCF::ISSUECOMPANY),
      cut_field(50, 4, SCF::CARDNUMBER),
      cut_field(55, 2, SCF::CARDGRADE),
      cut_field(58, 10, SCF::LOCATION),
  };
  if (found.gain)
    columns.push_back({1, 68, 10, [] {
                         // The difference is taken on the scaled integers, so it is exact: 20000
                         // less 21000 hundredths prints as -10.00.
                         return platform::format_number(SCF::VALUE.scaled() - SCF::COST.scaled(), 2,
                                                        kGain);
                       }});
  else
    columns.push_back(number_field(1, 69, SCF::VALUE, pictures::kMoney));
  const Band detail({{77, {}, "\r\n"}}, columns);
  const Band totals(
      {
          {77, {{5, kRule73}}, "\r\n"},
          {77, {{14, "Cards"}, {35, "Cost"}, {54, "Value"}, {74, "Gain"}}, "\r\n"},
          {77, {}, "\r\n"},
      },
      {variable_field(3, 12, count, 0, pictures::kCount),
       variable_field(3, 22, cost, 2, kTotalMoney), variable_field(3, 42, value, 2, kTotalMoney),
       variable_field(3, 61, gain, 2, kTotalMoney)});
  const Band footer = list_footer_band();

  CardReader cards(found.cards);
  // print_list reads the first card before it opens the report, so the date is set by the time the
  // first header prints, even when there is no card.
  const ListSpec spec{.page_length = 53, .header = &header, .footer = &footer, .after_read = [&] {
                        date = platform::today();
                      }};
  print_list(spec, cards, [&](ListPrinter& list) {
    // A printout tried again runs this body from the start, and without the reset the second try
    // would add to the sums of the first.
    count = cost = value = gain = 0;
    for (; list.card(); list.next()) {
      list.print(detail);
      ++count;
      cost += SCF::COST.scaled();
      value += SCF::VALUE.scaled();
    }
    gain = value - cost;
    list.print(totals);
  });
}

}  // namespace reports
