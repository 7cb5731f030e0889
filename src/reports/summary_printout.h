// The printout of a collection summary (F5 in the SUMMARY window): HOBBYDEX COLLECTION SUMMARY
// BY <GROUPING>.
//
// Pages of 66 lines: a header of 7 (the title and the page number; the date and the order; the
// query the groups were made of, cut to 70 characters with "...", or "Every card"; a blank
// line; the column heads and their rule; a blank line), a body of 53 (one line a group: name
// 24, cards 6, cost 16, value 16, share 6, a blank between, from column 5) and the lists'
// footer of 6. After the groups a totals band of 3 lines (a rule, the heads, the figures): the
// number of cards, their cost, value and gain, each money field 17 wide
// (`-9,999,899,999.00`); it obeys the page rule. Without groups it prints the header and zero
// totals. It runs as the lists run (reports/list_printer.h): the printer box when the printout
// cannot be delivered, Ctrl-Esc to end it, the card record as it was at its end.
#pragma once

#include <string>
#include <string_view>

#include "data/summary.h"

namespace reports {

struct SummaryPrintout {
  const summary::Summary& summary;
  std::string_view query;  // code page 437, as typed; empty: every card
  std::string_view order;  // as the window's title shows it ("NAME", "VALUE, HIGH TO LOW", ...)
};

// The query line: the query cut to 70 characters, the last three of a longer one "...";
// "Every card" for an empty query.
std::string summary_query_line(std::string_view query);

void print_summary(const SummaryPrintout& s);

}  // namespace reports
