// The printouts of the checklists: HOBBYDEX WANT LIST, the numbers still missing, compact to
// take to a card show; HOBBYDEX TRADE LIST, the spare cards, to trade.
//
// Pages of 66 lines, as the other lists: a header of 7, a body of 53, the lists' footer of 6.
// The header: the title and the page number; the date and how many numbers are missing (how
// many spare cards); "Every checklist" or "Checklist: NAME"; a blank line (in the trade list
// the grade order the best copies were chosen by, "Best grade first: M NM EX"); the column
// heads and their rule of 70; a blank line. Everything of the body stands in columns 5 to 74.
//
// Each checklist has a heading of two lines (its name 5-34, its category 36, company 38-52,
// year 54-57 and, ending at 74, "151 missing" or "3 spares"; then a rule of 70), followed by
// its lines in number order, and a blank line before the next checklist. A checklist whose
// lines run on to a new page starts that page with its heading again, "(continued)" where
// the count stood; a heading is never the last line of a page.
//   want list:  the missing numbers without a want ten to a line, in cells of 7 columns; a
//               missing number with a want on a line of its own: the number 5-8, the player
//               11-40, the price 42-50 (none without one). The numbers keep number order: a
//               want ends the line of ten before it.
//   trade list: each copy beyond the best one of its number (by the grade order, the first
//               recorded among equals) on a line of its own: the number 5-8, the player's
//               last and first name 11-40, the grade 42-43, the value 45-53, the location
//               56-65 and the record number 69-74.
// Of every checklist, those with nothing to list are left out; one checklist is printed in
// any case, with a line saying it lacks nothing (holds no spare). A number list that cannot be
// read is told in its checklist's line.
//
// Both run as the lists run (reports/list_printer.h): the PRINTER box when the printout cannot
// be delivered, Ctrl-Esc to end it. The record buffers and positions of the files they read
// (the cards, the checklists, the wants, the grades) are as they were when they end.
#pragma once

#include <cstdint>
#include <optional>

namespace reports {
// Prints the want list of one checklist (its number) or of all (nullopt) / the trade list of the
// spares, through the printout runner (PRINTER box, Ctrl-Esc).
void print_want_list(std::optional<int64_t> checklist);
void print_trade_list(std::optional<int64_t> checklist);
}  // namespace reports
