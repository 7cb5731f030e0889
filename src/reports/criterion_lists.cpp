// REPORTTEAMS, REPORTCATS, REPORTCOMPS: the cards of one team, one sports category or one
// card company.
//
// Each asks for the value in its pop-up, then prints every card whose field holds it, in the
// order of a key that begins with that field:
//   team      key SCF::TEAM           header 10, body 50, footer 6; the team's name in the header
//   category  key SCF::CARDCATEGORY   header 11, body 49, footer 6; the category's name
//   company   key SCF::COMPANY        header 9, body 51, footer 6; a catalogue grouped by year
// A name missing from its lookup file prints blank; the cards are printed all the same.
#include <functional>

#include "data/files.h"
#include "data/globals.h"
#include "data/pictures.h"
#include "lookups/lookups.h"
#include "lookups/relations.h"
#include "platform/ui/screen.h"
#include "reports/list_bands.h"
#include "reports/list_printer.h"
#include "reports/reports.h"

using namespace reports;
using pictures::kMoney;
using pictures::kYear;
using platform::String;

namespace {

// Asks for the value in the criterion pop-up. A choice ends the pop-up with REQUEST 0 and the
// value in the card record's field (a blank one when the lookup file is empty); leaving it
// without a choice leaves REQUEST as it was set here, and then nothing is printed and the card
// record and note are put back as they were, whatever the pop-up did to them.
bool choose(void (*popup)()) {
  const SCF::Record record = SCF::RECORD;
  const String<150> note = NOTES;
  const int16_t saved = REQUEST;
  REQUEST = request::kSelect;
  popup();
  const bool chosen = REQUEST == request::kDone;
  REQUEST = saved;
  if (!chosen) {
    SCF::RECORD = record;
    NOTES = note;
  }
  return chosen;
}

// The common run of the team and category lists: one detail band per card, then the end band.
// `lookup` refreshes the name in the page header after every card.
template <size_t N>
void print_plain_list(String<N>& criterion, int key, int page_length, const Band& header,
                      const Band& detail, platform::Date& date,
                      const std::function<void()>& lookup) {
  const Band end = single_cr_band();
  const Band footer = list_footer_band();
  CardReader cards(key, criterion);
  const ListSpec list_spec{
      .page_length = page_length, .header = &header, .footer = &footer, .after_read = [&] {
        date = platform::today();
        lookup();
      }};
  print_list(list_spec, cards, [&](ListPrinter& list) {
    for (; list.card(); list.next()) list.print(detail);
    list.print(end);
  });
}

}  // namespace

void print_team_list() {
  platform::Date date;
  String<30> team_name;  // from TEAMS; blank when the team is not there
  auto look_up_team = [&] {
    find(Lookup::kTeam, Miss::kBlank);
    team_name = TMS::TEAMS;
  };
  const Band header(
      {
          {55, {{26, kListTitle}}, "\n\n\r"},        // 1
          {},                                        // 2
          {78, {{71, "PAGE"}}, "\n\n\r"},            // 3: date 7-27, page number 76-78
          {},                                        // 4
          {53, {{7, "Card list for :"}}, "\n\n\r"},  // 5: the team's name 24-53
          {},                                        // 6
          {69, {{7, "Player's"}, {65, "Sport"}}, "\n\r"},
          {77,
           {{7, "Last Name                  Year  Card Company     Card #  Code    Value"}},
           "\n\r"},
          {77, {{7, kRule71}}, "\r\n\n\r"},  // 9
          {},                                // 10
      },
      {date_field(3, 7, date), page_number_field(3, 76), text_field(5, 24, team_name)});
  print_plain_list(SCF::CARDTEAM, SCF::TEAM, 50, header, player_line_band(), date, look_up_team);
}

void print_category_list() {
  platform::Date date;
  String<15> category_name;  // from CATEGORY; blank when the code is not there
  auto look_up_category = [&] {
    find(Lookup::kCategory, Miss::kBlank);
    category_name = CAT::CATEGORIES;
  };
  const Band header(
      {
          {55, {{26, kListTitle}}, "\n\n\r"},           // 1
          {},                                           // 2
          {78, {{71, "PAGE"}}, "\n\n\r"},               // 3: date 7-27, page number 76-78
          {},                                           // 4
          {58, {{40, "cards in collection"}}, "\n\r"},  // 5: the category's name 23-37
          {58, {{23, "------------------------------------"}}, "\n\n\r"},  // 6
          {},                                                              // 7
          {14, {{7, "Player's"}}, "\n\r"},                                 // 8
          {77,
           {{7, "Last Name                   Year   Card Company      Card #       Value"}},
           "\n\r"},
          {77, {{7, kRule71}}, "\r\n\n\r"},  // 10
          {},                                // 11
      },
      {date_field(3, 7, date), page_number_field(3, 76), text_field(5, 23, category_name)});
  const Band detail({{77, {}, "\r\n\n\r"}, {}}, {
                                                    text_field(1, 7, SCF::LASTNAME),
                                                    number_field(1, 35, SCF::ISSUEYEAR, kYear),
                                                    text_field(1, 42, SCF::ISSUECOMPANY),
                                                    text_field(1, 61, SCF::CARDNUMBER),
                                                    number_field(1, 69, SCF::VALUE, kMoney),
                                                });
  print_plain_list(SCF::CATEGORY, SCF::CARDCATEGORY, 49, header, detail, date, look_up_category);
}

void print_company_list() {
  platform::Date date;
  platform::Decimal<5, 0> group_year;        // the issue year of the group being printed
  platform::RecordPointer last_printed = 0;  // the card printed last

  const Band header(
      {
          {51, {{26, "HOBBYDEX LIST CATALOG LIST"}}, "\n\n\r"},  // 1
          {},                                                    // 2
          {76, {{69, "PAGE"}}, "\n\n\n\r"},                      // 3: date 6-26, page number 74-76
          {},                                                    // 4
          {},                                                    // 5
          {76, {{19, "Sport                                 Recorded     Current"}}, "\n\r"},
          {75,
           {{6, "Year  Card # Code  Player Name              Grade    Value       Value"}},
           "\n\r"},
          {76, {{6, kRule71}}, "\r\n\n\r"},  // 8
          {},                                // 9
      },
      {date_field(3, 6, date), page_number_field(3, 74)});
  const Band group_header({{26, {}, "\n\r"}, {26, {{12, "---------------"}}, "\r\n\r"}},
                          {text_field(1, 12, SCF::ISSUECOMPANY)});
  const Band detail({{76, {{67, "$_________"}}, "\r\n\n\r"}, {}},
                    {
                        number_field(1, 6, SCF::ISSUEYEAR, kYear),
                        text_field(1, 13, SCF::CARDNUMBER),
                        text_field(1, 20, SCF::CATEGORY),
                        text_field(1, 25, SCF::LASTNAME),
                        text_field(1, 52, SCF::CARDGRADE),
                        number_field(1, 56, SCF::VALUE, kMoney),
                    });
  const Band group_end = single_cr_band();
  const Band end = single_cr_band();
  const Band footer = list_footer_band();

  CardReader cards(SCF::COMPANY, SCF::ISSUECOMPANY);
  const ListSpec list_spec{
      .page_length = 51, .header = &header, .footer = &footer, .after_read = [&] {
        date = platform::today();
      }};
  print_list(list_spec, cards, [&](ListPrinter& list) {
    last_printed = 0;
    auto start_group = [&] {
      list.print(group_header);
      group_year = SCF::ISSUEYEAR;
    };
    // The group end band is printed with the last card of the group in the record; when a new
    // group follows, the card that begins it (the one after the last printed in key order) is
    // read again, and the reading goes on after it.
    auto end_group = [&] {
      if (last_printed != 0) list.read_again(last_printed);
      list.print(group_end);
    };

    start_group();
    while (list.card()) {
      last_printed = CARDFILE.pointer();
      list.print(detail);
      list.next();
      if (list.card() && SCF::ISSUEYEAR != group_year) {
        end_group();
        list.next();
        start_group();
      }
    }
    end_group();
    list.print(end);
  });
}

void REPORTTEAMS() {
  if (choose(ASKTEAMPRINT)) print_team_list();
}

void REPORTCATS() {
  if (choose(ASKCATSPRINT)) print_category_list();
}

void REPORTCOMPS() {
  if (choose(ASKCOMPPRINT)) print_company_list();
}
