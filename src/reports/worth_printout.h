// The printout of the collection's worth month by month (F5 in the worth window): HOBBYDEX
// COLLECTION WORTH BY MONTH.
//
// Pages of 66 lines: a header of 7 (the title and the page number; the date; "Month by month,
// newest first"; a blank line; the column heads and their rule; a blank line), a body of 53
// (one line a month from column 5: the month 7, the cards 6, the cost and the value 16 each
// and the gain 17, a blank between) and the lists' footer of 6. Without months it prints the
// header alone. It runs as the lists run (reports/list_printer.h): the printer box when the
// printout cannot be delivered, Ctrl-Esc to end it, the card record as it was at its end.
#pragma once

#include <vector>

#include "data/value_history.h"

namespace reports {

void print_worth(const std::vector<value_history::Month>& months);

}  // namespace reports
