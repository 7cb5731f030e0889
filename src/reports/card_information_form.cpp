// PRINTCARD: the "CARD INFORMATION FORM" of one stored card.
//
// The card is the one stored under the record number in the buffer, not what a form shows.
// No paging: the page header and footer are a single CR each, so forms printed one after the
// other follow each other on continuous paper. The note prints as many of its three lines of
// 50 as reach its last non-blank one (the first always, on the form's last line).
#include <string_view>

#include "data/files.h"
#include "data/pictures.h"
#include "platform/ui/screen.h"
#include "reports/list_bands.h"
#include "reports/list_printer.h"
#include "reports/reports.h"

using namespace reports;
using pictures::kMoney;
using pictures::kYear;

namespace {

std::string_view note_line(int n) {
  return NOTES.view().substr(static_cast<size_t>((n - 1) * kNoteLineWidth), kNoteLineWidth);
}

bool blank(std::string_view text) {
  return text.find_first_not_of(' ') == std::string_view::npos;
}

}  // namespace

void PRINTCARD() {
  platform::Date date;
  platform::String<50> line;  // the note line of the note-line band

  const Band card(
      {
          {72, {{10, "HOBBYDEX CARD INFORMATION FORM"}}, "\n\n\r"},  // 1: date 52-72
          {},
          {26, {{5, "Sport Category Code:"}}, "\n\n\r"},  // 3
          {},
          {73, {{10, "Card issued:"}, {28, ",  by:"}, {56, "Card Number:"}}, "\n\n\r"},  // 5
          {},
          {64, {{18, "Player's LAST Name:"}}, "\n\n\r"},  // 7
          {},
          {64, {{26, "FIRST Name:"}}, "\n\n\r"},  // 9
          {},
          {64, {{27, "Team:"}}, "\n\n\r"},  // 11
          {},
          {55, {{18, "Year Bought:"}, {40, "Cost $"}}, "\n\n\r"},  // 13
          {},
          {46, {{18, "Storage Location:"}}, "\n\n\r"},  // 15
          {},
          {37, {{18, "Grade/Condition:"}}, "\n\n\r"},  // 17
          {},
          {43, {{18, "Current Value  $"}}, "\n\n\r"},  // 19
          {},
          {72, {{15, "Notes:"}}, "\r\n\r"},  // 21
      },
      {
          date_field(1, 52, date),
          text_field(3, 26, SCF::CATEGORY),
          number_field(5, 24, SCF::ISSUEYEAR, kYear),
          text_field(5, 36, SCF::ISSUECOMPANY),
          text_field(5, 70, SCF::CARDNUMBER),
          text_field(7, 40, SCF::LASTNAME),
          text_field(9, 40, SCF::FIRSTNAME),
          text_field(11, 35, SCF::CARDTEAM),
          number_field(13, 32, SCF::YEARBOUGHT, kYear),
          number_field(13, 47, SCF::COST, kMoney),
          text_field(15, 37, SCF::LOCATION),
          text_field(17, 36, SCF::CARDGRADE),
          number_field(19, 35, SCF::VALUE, kMoney),
          {21, 23, kNoteLineWidth, [] { return std::string(note_line(1)); }},
      });
  const Band note({{72, {}, "\r\n\r"}}, {text_field(1, 23, line)});
  const Band closing({{0, {}, "\r\n\r"}});
  const Band end = single_cr_band();
  const Band page_edge = single_cr_band();  // the page header, and the page footer

  CardReader cards(SCF::RIN, SCF::RECORDNUMBER);
  const ListSpec list_spec{
      .page_length = 0, .header = &page_edge, .footer = &page_edge, .after_read = [&] {
        date = platform::today();
      }};
  print_list(list_spec, cards, [&](ListPrinter& list) {
    for (; list.card(); list.next()) {
      list.print(card);
      const int lines = !blank(note_line(3)) ? 3 : !blank(note_line(2)) ? 2 : 1;
      for (int n = 2; n <= lines; ++n) {
        line = note_line(n);
        list.print(note);
      }
      list.poll();
      list.print_unpolled(closing);
    }
    list.print(end);
  });
}
