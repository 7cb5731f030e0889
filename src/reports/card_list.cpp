// CARDLIST: the whole collection by player name, with the number of cards and their value.
//
// Pages of 66 lines: header 8, body 52 (26 cards), footer 6. The totals band obeys the page
// rule, so with fewer than 3 body lines left the totals go to a page of their own.
#include "data/files.h"
#include "data/pictures.h"
#include "platform/ui/screen.h"
#include "reports/list_bands.h"
#include "reports/list_printer.h"
#include "reports/reports.h"

namespace reports {

Band player_line_band() {
  return Band({{77, {}, "\r\n\n\r"}, {}}, {
                                              text_field(1, 7, SCF::LASTNAME),
                                              number_field(1, 34, SCF::ISSUEYEAR, pictures::kYear),
                                              text_field(1, 40, SCF::ISSUECOMPANY),
                                              text_field(1, 58, SCF::CARDNUMBER),
                                              text_field(1, 65, SCF::CATEGORY),
                                              number_field(1, 69, SCF::VALUE, pictures::kMoney),
                                          });
}

Band list_footer_band() {
  return Band({{0, {}, "\r\n\n\n\n\n\n\r"}});
}

Band single_cr_band() {
  return Band({{0, {}, "\r"}});
}

}  // namespace reports

using namespace reports;
using pictures::kCount;
using pictures::kMoney;

void CARDLIST() {
  platform::Date date;
  int64_t count = 0;  // cards printed
  int64_t total = 0;  // their values, in hundredths

  const Band header(
      {
          {55, {{26, kListTitle}}, "\n\n\r"},  // 1
          {},                                  // 2
          {78, {{71, "PAGE"}}, "\n\n\r"},      // 3: date 7-27, page number 76-78
          {},                                  // 4
          {69, {{7, "Player's"}, {65, "Sport"}}, "\n\r"},
          {77,
           {{7, "Last Name                  Year  Card Company     Card #  Code    Value"}},
           "\n\r"},
          {77, {{7, kRule71}}, "\r\n\n\r"},  // 7
          {},                                // 8
      },
      {date_field(3, 7, date), page_number_field(3, 76)});
  const Band detail = player_line_band();
  const Band totals(
      {
          {77, {{7, kRule71}}, "\n\r"},
          {58, {{23, "Total Cards in Collection is"}}, "\n\r"},    // count 52-58
          {59, {{22, "Total Value of Collection is"}}, "\r\n\r"},  // value 51-59
      },
      {variable_field(2, 52, count, 0, kCount), variable_field(3, 51, total, 2, kMoney)});
  const Band footer = list_footer_band();

  CardReader cards(SCF::NAME, {&SCF::LASTNAME, &SCF::ISSUEYEAR, &SCF::ISSUECOMPANY,
                               &SCF::CARDNUMBER, &SCF::CATEGORY, &SCF::VALUE});
  const ListSpec list_spec{
      .page_length = 52, .header = &header, .footer = &footer, .after_read = [&] {
        date = platform::today();
      }};
  print_list(list_spec, cards, [&](ListPrinter& list) {
    count = 0;
    total = 0;
    for (; list.card(); list.next()) {
      list.print(detail);
      ++count;
      total += SCF::VALUE.scaled();
    }
    list.print(totals);
  });
}
