// COLLECTION WORTH BY MONTH: the collection's cards, cost, value and gain at the end of each
// month, newest first, each with a bar of block characters scaled to the largest value; a member
// of the browse machine whose rows are computed.
//
// The window is the card lists' 22 x 78 at screen row 3, column 2, in their frame and colours:
// the title (row 3), what the rows are (row 4), the column heads (row 6), 12 rows of months
// (7-18), the message row (19) and the key legend (20).
#include <string>
#include <vector>

#include "data/files.h"
#include "data/globals.h"
#include "data/value_history.h"
#include "patterns/browse.h"
#include "platform/ui/keys.h"
#include "platform/ui/picture.h"
#include "platform/ui/screen.h"
#include "reports/worth_printout.h"
#include "tracking/tracking.h"
#include "tracking/window_frame.h"
#include "tracking/worth_help.h"

using namespace platform;

namespace {

using namespace tracking;

constexpr int kTitleRow = 3, kHeadRow = 6, kTop = 7, kRows = 12;
constexpr int kMessageRow = 19, kLegendRow = 20;
constexpr int kBarCol = 3, kBarWidth = 73;

constexpr std::string_view kCards = "##,##0";          // 6: 99,999
constexpr std::string_view kMoney = "###,###,##0.00";  // 14: 999,999,999.99
constexpr int kBlocks = 12;                            // the bar's columns, two steps each

const WindowSpec& worth_window() {
  static const WindowSpec spec = framed_window(
      {
          {{kTitleRow, 3, kTitleRow, 75}, kBand},
          {{kHeadRow, 3, kHeadRow, 76}, kHeading},
          {{kTop, 2, kTop + kRows - 1, 76}, kHeading},
          {{kTop, 3, kTop + kRows - 1, 75}, kList},
          {{kMessageRow, 2, kMessageRow, 76}, kMessage},
      },
      {
          {kTitleRow, 5, "COLLECTION WORTH BY MONTH", kBand},
          {kTitleRow, 63, "NEWEST FIRST", kBand},
          {4, 3, "The figures at the end of each month; the bar is the value, the largest",
           kBackground},
          {5, 3, "value the longest.", kBackground},
          {kHeadRow, 3, "Month", kHeading},
          {kHeadRow, 13, "Cards", kHeading},
          {kHeadRow, 29, "Cost", kHeading},
          {kHeadRow, 43, "Value", kHeading},
          {kHeadRow, 59, "Gain", kHeading},
          {kHeadRow, 64, "Value bar", kHeading},
          {kLegendRow, 3, "PGUP PGDN = MORE   F5 = PRINT   ESC = EXIT", kBackground},
      });
  return spec;
}

// The bar of a value: two steps a column ("█" a whole one, "▌" a half), the largest value
// kBlocks columns; a value above 0 at least a half.
std::string value_bar(int64_t value, int64_t largest) {
  if (value <= 0 || largest <= 0) return {};
  int64_t halves = (value * 2 * kBlocks * 2 / largest + 1) / 2;
  if (halves < 1) halves = 1;
  std::string bar(static_cast<size_t>(halves / 2), '\xDB');  // code page 437 █
  if (halves % 2 != 0) bar += '\xDD';                        // ▌
  return bar;
}

// A month's row from the bar's column: the month (7), the cards (6), the cost, value and gain
// (14 each) and the bar, a blank before each.
std::string row_text(const value_history::Month& m, int64_t largest) {
  std::string month = m.month;
  month.resize(7, ' ');
  return month + "  " + format_number(m.cards, 0, kCards) + " " + format_number(m.cost, 2, kMoney) +
         " " + format_number(m.value, 2, kMoney) + " " + format_number(m.gain(), 2, kMoney) + " " +
         value_bar(m.value, largest);
}

}  // namespace

void WORTH() {
  const std::vector<value_history::Month> months = value_history::read_months();
  const bool failed = error_code() != 0;
  const std::string failure = failed ? CARDFILE.name() + ": " + error_text() : std::string();
  int64_t largest = 0;
  for (const value_history::Month& m : months) largest = std::max(largest, m.value);
  const BrowseSpec spec{
      .window = worth_window(),
      .file = CARDFILE,
      .key = SCF::NAME,
      .rows = kRows,
      .bar_row = kTop,
      .bar_col = kBarCol,
      .bar_width = kBarWidth,
      .help = WORTHHELP,
      .empty = EmptyPage::kStays,
      .extra_keys = {{kF5,
                      [&months](BrowseAt&) {
                        if (months.empty())
                          beep();
                        else
                          reports::print_worth(months);
                        return AfterKey{};
                      }}},
      .computed = {.count = [&months] { return months.size(); },
                   .text = [&](size_t i) { return row_text(months[i], largest); }},
      .each_cycle =
          [&](Window& window) {
            std::string message = failed ? failure : months.empty() ? "No figures yet" : "";
            message.resize(73, ' ');
            window.write(kMessageRow, 3, message, kMessage);
          },
  };
  const int16_t request = REQUEST;
  REQUEST = 0;
  run_browse(spec);
  REQUEST = request;
}
