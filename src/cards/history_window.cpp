// The card's value history: a member of the browse machine whose rows are computed, one a
// change of the card's value, in the card lists' colours.
//
// The window is 16 x 56 at screen row 5, column 13: a frame of 15 x 55 with the title in its
// top edge and the keys in its bottom edge, its drop shadow right of it and under it. Inside:
// the card (row 2), its cost, year bought and gain (row 3), the column heads (row 4) and ten
// rows of changes (5-14).
#include "cards/history_window.h"

#include <string>
#include <vector>

#include "data/files.h"
#include "data/globals.h"
#include "data/pictures.h"
#include "data/value_history.h"
#include "patterns/browse.h"
#include "platform/ui/keys.h"
#include "platform/ui/picture.h"

using namespace platform;

namespace {

constexpr uint8_t kBackground = 0x4E;  // yellow on red
constexpr uint8_t kFrame = 0x40;       // black on red
constexpr uint8_t kHeading = 0x4F;     // bright white on red
constexpr uint8_t kList = 0x70;        // black on white

constexpr int kWidth = 55;  // the frame; column 56 carries the shadow
constexpr int kCardRow = 2, kFiguresRow = 3, kHeadRow = 4, kTop = 5, kRows = 10;
constexpr int kBarCol = 2, kBarWidth = 53;

constexpr std::string_view kChange = "###,##0.00";      // 10: -99,999.99
constexpr std::string_view kPerCent = "###,###,##0.0";  // 13: 0.01 to 99,999.99 is 999,999,800.0

std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

const WindowSpec& history_window() {
  static const std::vector<std::string> rows = [] {
    std::vector<std::string> r;
    r.push_back("┌" + repeat("─", kWidth - 2) + "┐");
    for (int row = 2; row < 15; ++row) r.push_back("│" + repeat(" ", kWidth - 2) + "│");
    r.push_back("└" + repeat("─", kWidth - 2) + "┘");
    return r;
  }();
  static const WindowSpec spec = [] {
    WindowSpec w{.row = 5, .col = 13, .height = 16, .width = 56, .colour = kBackground};
    for (const std::string& r : rows) w.picture.push_back(r);
    w.paints = {
        {{kHeadRow, 2, kHeadRow, kWidth - 1}, kHeading},
        {{kTop, 2, kTop + kRows - 1, kWidth - 1}, kList},
        {{1, 1, 1, kWidth}, kFrame},
        {{15, 1, 15, kWidth}, kFrame},
        {{1, 1, 15, 1}, kFrame},
        {{1, kWidth, 15, kWidth}, kFrame},
    };
    w.shadows = {{2, 56, 16, 56}, {16, 3, 16, 56}};
    w.transparent = {{1, 56, 1, 56}, {16, 1, 16, 2}};
    w.labels = {
        {1, 3, " VALUE HISTORY ", kBackground},
        {kHeadRow, 3, "Date", kHeading},
        {kHeadRow, 19, "Value", kHeading},
        {kHeadRow, 29, "Change", kHeading},
        {kHeadRow, 42, "Per cent", kHeading},
        {15, 3, " PGUP PGDN = MORE   ENTER, ESC = CLOSE ", kBackground},
    };
    return w;
  }();
  return spec;
}

std::string trimmed(std::string_view t) {
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  return std::string(t);
}

// A row from the list's first column: the date (10), the value (9), the change (10) and the per
// cent (13 and "%"), a blank before each; blank where there is none.
std::string row_text(const value_history::Change& c) {
  std::string value = c.new_value ? format_number(*c.new_value, 2, pictures::kMoney) : "(deleted)";
  std::string change(kChange.size(), ' ');
  std::string per_cent(kPerCent.size() + 1, ' ');
  if (c.old_value && c.new_value) {
    const int64_t d = *c.new_value - *c.old_value;
    change = format_number(d, 2, kChange);
    // Tenths of a per cent, rounded half away from zero.
    if (*c.old_value != 0) {
      const int64_t tenths = (d * 2000 / *c.old_value + (d < 0 ? -1 : 1)) / 2;
      per_cent = format_number(tenths, 1, kPerCent) + "%";
    }
  }
  std::string date = c.date;
  date.resize(10, ' ');
  return " " + date + "  " + value + " " + change + " " + per_cent;
}

// The stored card's name and figures, read from the file and the buffers put back as they
// were (a form's typed values stay).
struct Stored {
  std::string name;
  int64_t cost = 0, value = 0, bought = 0;
};
Stored stored_card(RecordPointer card) {
  const SCF::Record record = SCF::RECORD;
  const String<150> note = NOTES;
  CARDFILE.read_by_pointer(card);
  Stored s;
  if (error_code() == 0) {
    s.name = trimmed(SCF::LASTNAME.view()) + ", " + trimmed(SCF::FIRSTNAME.view()) + "  " +
             std::to_string(SCF::ISSUEYEAR.value()) + " " + trimmed(SCF::ISSUECOMPANY.view()) +
             " #" + trimmed(SCF::CARDNUMBER.view());
    s.cost = SCF::COST.scaled();
    s.value = SCF::VALUE.scaled();
    s.bought = SCF::YEARBOUGHT.value();
  }
  SCF::RECORD = record;
  NOTES = note;
  return s;
}

void show_card(Window& window, const Stored& s) {
  std::string name = s.name.substr(0, kWidth - 4);
  name.resize(kWidth - 4, ' ');
  window.write(kCardRow, 3, name, kBackground);
  std::string figures = "Cost " + format_number(s.cost, 2, pictures::kMoney) + "   Bought " +
                        (s.bought != 0 ? format_number(s.bought, 0, pictures::kYear) : "    ") +
                        "   Gain " +
                        (s.cost != 0 ? format_number(s.value - s.cost, 2, kChange)
                                     : std::string(kChange.size(), ' '));
  window.write(kFiguresRow, 3, figures, kBackground);
}

}  // namespace

void card_history_window(RecordPointer card) {
  const int16_t request = REQUEST;
  std::vector<value_history::Change> changes;
  Stored stored;
  if (card != 0) {
    stored = stored_card(card);
    changes = value_history::read_card_history(card);
  }
  const auto closes = [](BrowseAt&) { return AfterKey{AfterKey::Then::kLeave}; };
  const BrowseSpec spec{
      .window = history_window(),
      .file = CARDFILE,
      .key = SCF::NAME,
      .rows = kRows,
      .bar_row = kTop,
      .bar_col = kBarCol,
      .bar_width = kBarWidth,
      .empty = EmptyPage::kStays,
      .extra_keys = {{kEnter, closes}, {kF10, closes}},
      .computed = {.count = [&changes] { return changes.size(); },
                   .text = [&changes](size_t i) { return row_text(changes[i]); }},
      .each_cycle =
          [&](Window& window) {
            if (card != 0) show_card(window, stored);
            if (changes.empty()) window.write(kTop, 3, "No history yet", kList);
          },
  };
  REQUEST = 0;
  run_browse(spec);
  REQUEST = request;
}
