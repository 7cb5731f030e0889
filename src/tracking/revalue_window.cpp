// REVALUE: every card in the company catalogue's order (company, year of issue, sports category,
// card number) with the catalogue's columns, and on the bar a cell where the card's new value is
// typed: a member of the browse machine with a company locator and a bar cell on the value.
//
// The window is the card lists' 22 x 78 at screen row 3, column 2, in their frame and colours:
// the title (row 3), the company locator (row 4), two rows of column heads (5-6), 12 rows of
// cards (7-18), the message row with what to type (19) and the key legend (20).
#include <string_view>
#include <utility>

#include "cards/history_window.h"
#include "data/files.h"
#include "data/globals.h"
#include "data/pictures.h"
#include "patterns/browse.h"
#include "platform/ui/keys.h"
#include "tracking/revalue_help.h"
#include "tracking/tracking.h"
#include "tracking/window_frame.h"

using namespace platform;

namespace {

using namespace tracking;

constexpr int kTitleRow = 3, kLocatorRow = 4, kTop = 7, kRows = 12;
constexpr int kMessageRow = 19, kLegendRow = 20;
constexpr int kLocatorCol = 13, kLocatorWidth = 15;
constexpr int kBarCol = 3, kBarWidth = 73;
constexpr int kValueCol = 57, kCellCol = 67;
constexpr uint8_t kCell = 0x1E;  // yellow on blue: the new value on the bar

const WindowSpec& revalue_window() {
  static const WindowSpec spec = framed_window(
      {
          {{kTitleRow, 3, kTitleRow, 75}, kBand},
          {{kLocatorRow, kLocatorCol, kLocatorRow, kLocatorCol + kLocatorWidth - 1}, kList},
          {{5, 3, 6, 76}, kHeading},
          {{kTop, 2, kTop + kRows - 1, 76}, kHeading},
          {{kTop, 3, kTop + kRows - 1, 75}, kList},
          {{kMessageRow, 2, kMessageRow, 76}, kMessage},
      },
      {
          {kTitleRow, 5, "REVALUE CARDS", kBand},
          {kTitleRow, 40, "ORDER: COMPANY, YEAR, SPORT, CARD #", kBand},
          {kLocatorRow, 3, "Company: [", kBackground},
          {kLocatorRow, kLocatorCol + kLocatorWidth, "]", kBackground},
          {kLocatorRow, 33, "Letters find a company, digits a new value", kBackground},
          {5, 23, "Card", kHeading},
          {5, 28, "Sport", kHeading},
          {5, 58, "Recorded", kHeading},
          {5, 73, "New", kHeading},
          {6, 3, "Company", kHeading},
          {6, 19, "Year", kHeading},
          {6, 24, "No.", kHeading},
          {6, 28, "Code", kHeading},
          {6, 33, "Player Name", kHeading},
          {6, 53, "Grade", kHeading},
          {6, 61, "Value", kHeading},
          {6, 71, "Value", kHeading},
          {kMessageRow, 4, "Type the card's new value and press ENTER to store it", kMessage},
          {kLegendRow, 3, "ENTER = STORE & NEXT   ↑ ↓ PGUP PGDN = MOVE   ESC = DROP VALUE, EXIT",
           kBackground},
      });
  return spec;
}

void company_key(std::string_view text) {
  SCF::ISSUECOMPANY = text;
}

std::vector<RowField> columns() {
  RowField last_name = row_field(33, &SCF::Record::LASTNAME);
  last_name.width = 20;
  return {
      row_field(3, &SCF::Record::ISSUECOMPANY),
      row_field(19, &SCF::Record::ISSUEYEAR, pictures::kYear),
      row_field(24, &SCF::Record::CARDNUMBER),
      row_field(30, &SCF::Record::CATEGORY),
      last_name,
      row_field(54, &SCF::Record::CARDGRADE),
      row_field(kValueCol, &SCF::Record::VALUE, pictures::kMoney),
  };
}

}  // namespace

void REVALUE() {
  Locator company;
  company.row = kLocatorRow;
  company.col = kLocatorCol;
  company.width = kLocatorWidth;
  company.to_key = company_key;
  const BrowseSpec spec{
      .window = revalue_window(),
      .file = CARDFILE,
      .key = SCF::COMPANY,
      .rows = kRows,
      .bar_row = kTop,
      .bar_col = kBarCol,
      .bar_width = kBarWidth,
      .row_fields = columns(),
      .help = REVALUEHELP,
      .empty = EmptyPage::kCloses,
      .locator = std::move(company),
      .cell = bar_cell(kCellCol, &SCF::Record::VALUE, pictures::kMoney, kCell),
      .extra_keys = {{kF8,
                      [](BrowseAt& at) {
                        card_history_window(at.highlighted);
                        return AfterKey{AfterKey::Then::kSamePage};
                      }}},
  };
  const int16_t request = REQUEST;
  REQUEST = 0;
  run_browse(spec);
  REQUEST = request;
}
