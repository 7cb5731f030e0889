// The printout of the cards a query found (F5 in the finder): HOBBYDEX FOUND CARDS.
//
// Pages of 66 lines: a header of 7 (the title and the page number, the date and the order, the
// query on a line of its own, the column heads under a blank line and their rule, a blank
// line), a body of 53 (one line a card, in the finder's columns) and the lists' footer of 6.
// After the cards a totals band of 3 lines (a rule, the heads, the figures): the number of
// cards, their cost, value and gain, each money field 17 wide (`-9,999,899,999.00`); it obeys
// the page rule. With no cards it prints the header and zero totals. It runs through the list
// run (reports/list_printer.h): the printer box when the printout cannot be delivered, Ctrl-Esc
// to end it, the card record read again at its end.
#pragma once

#include <string_view>
#include <vector>

#include "platform/store/store.h"

namespace reports {

struct FoundCards {
  std::string_view query;  // code page 437, as typed
  std::string_view order;  // as the finder's title shows it ("NAME", "VALUE, HIGH TO LOW", ...)
  bool gain = false;       // the last column is the gain (the gain order), else the value
  const std::vector<platform::RecordPointer>& cards;
};

// The query line: the query cut to 70 characters, the last three of a longer one "...".
std::string query_line(std::string_view query);

void print_found_cards(const FoundCards& found);

}  // namespace reports
