// The main menu window and its six items.
#include "cards/cards.h"
#include "lookups/lookups.h"
#include "platform/ui/keys.h"
#include "platform/ui/picture.h"
#include "shell/menu.h"
#include "shell/shell.h"
#include "tracking/tracking.h"

using platform::Label;
using platform::Paint;
using platform::Rect;
using platform::WindowSpec;

namespace {

// Each colour is a text-mode attribute byte: the high hex digit is the background, the low one the
// character. So 0x1E is background 1 (blue) with character colour E (bright yellow), and 0x74 is
// red (4) on white (7).
constexpr uint8_t kBorder = 0x79;    // bright blue on white
constexpr uint8_t kFrame = 0x74;     // red on white
constexpr uint8_t kPanel = 0x1F;     // bright white on blue
constexpr uint8_t kYellow = 0x1E;    // bright yellow on blue
// The highlighted item has the two digits of the normal one exchanged, 0x71 against 0x17, so it
// shows as reversed. The two values have to stay different, or the highlight could not be seen.
constexpr uint8_t kItem = 0x71;      // blue on white
constexpr uint8_t kSelected = 0x17;  // white on blue
constexpr uint8_t kArrow = 0x0E;     // bright yellow on black

// The window covers the whole 25 by 80 screen from row 1, column 1, so its positions are also
// screen positions. Rectangles give top row, left column, bottom row and right column, both ends
// included: {7, 40, 19, 77} is 13 rows of 38 columns. Transparent cells win over paint: {1, 1, 1,
// 80} covers the top left corner, yet that cell keeps what the screen held before. Labels and
// items carry positions of their own, so text moved in the picture has to be moved there too.
const WindowSpec& start_window() {
  // Built on the first call and kept until the program ends, which the reference held by the
  // static menu in START depends on.
  static const WindowSpec spec{
      .row = 1,
      .col = 1,
      .height = 25,
      .width = 80,
      .colour = kPanel,
      .picture =
          {
              "▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓",
              "▓╔═══════════════════════════════════════════════════════════════════════════╗▓▓",
              "▓║                           HOBBYDEX Version 1.0                            ║ ▓",
              "▓║                                                                           ║ ▓",
              "▓║  mm/dd/yy                                                     ESC = EXIT  ║ ▓",
              "▓╠════════════════════════════════════╤══════════════════════════════════════╣ ▓",
              "▓║   Work on....  CARD FILES          │                                      ║ ▓",
              "▓║                                    │                                      ║ ▓",
              "▓║          ....  SPORTS CATEGORIES   │                                      ║ ▓",
              "▓║                                    │                                      ║ ▓",
              "▓║          ....  CARD COMPANIES      │                                      ║ ▓",
              "▓║                                    │                                      ║ ▓",
              "▓║          ....  SPORT TEAMS         │                                      ║ ▓",
              "▓║                                    │                                      ║ ▓",
              "▓║          ....  CARD GRADES         │                                      ║ ▓",
              "▓║  --------------------------------  │                                      ║ ▓",
              "▓║ Print  PRINTED REPORTS & LISTS     │                                      ║ ▓",
              "▓║                                    │                                      ║ ▓",
              "▓║                                    │                                      ║ ▓",
              "▓╠════════════════════════════════════╧══════════════════════════════════════╣ ▓",
              "▓║        Use ↑ or ↓ arrow keys to highlight and press ENTER to select.      ║ ▓",
              "▓╚═══════════════════════════════════════════════════════════════════════════╝ ▓",
              "▓▓▓                                                                            ▓",
              "▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓",
              "▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓",
          },
      .paints =
          {
              // The shaded border.
              {{1, 1, 1, 80}, kBorder},
              {{24, 1, 25, 80}, kBorder},
              {{2, 1, 23, 1}, kBorder},
              {{23, 1, 23, 3}, kBorder},
              {{2, 80, 23, 80}, kBorder},
              {{2, 79, 2, 79}, kBorder},
              // The double frame and its inner lines.
              {{2, 2, 2, 78}, kFrame},
              {{6, 2, 6, 78}, kFrame},
              {{20, 2, 20, 78}, kFrame},
              {{22, 2, 22, 78}, kFrame},
              {{2, 2, 22, 2}, kFrame},
              {{2, 78, 22, 78}, kFrame},
              {{7, 39, 19, 39}, kFrame},
              // Inside the frame.
              {{3, 3, 4, 77}, kPanel},
              {{5, 3, 5, 77}, kYellow},
              {{7, 40, 19, 77}, kPanel},
              {{7, 3, 19, 38}, kFrame},
              {{21, 3, 21, 77}, kFrame},
          },
      .shadows = {{3, 79, 22, 79}, {23, 4, 23, 79}},
      .transparent = {{1, 1, 1, 1}, {23, 2, 23, 3}},
      .labels =
          {
              {3, 30, "HOBBYDEX Version 1.0", kPanel},
              {5, 66, "ESC = EXIT", kYellow},
              {7, 6, "Work on....", kFrame},
              {9, 13, "....", kFrame},
              {11, 13, "....", kFrame},
              {13, 13, "....", kFrame},
              {15, 13, "....", kFrame},
              {16, 5, "--------------------------------", kItem},
              {17, 4, "Print", kFrame},
              {21, 11, "Use", kFrame},
              {21, 15, "↑", kArrow},
              {21, 17, "or", kFrame},
              {21, 20, "↓", kArrow},
              {21, 22, "arrow keys to highlight and press ENTER to select.", kFrame},
          },
  };
  return spec;
}

// The date is shown afresh at the top of every cycle, so it is right after midnight too.
void show_date(platform::Window& window) {
  // Row 5, column 5 is where the picture has its mm/dd/yy, and the eight characters of the date
  // cover it exactly, as in " 3/05/26". The loop calls this before it waits for a key, so a date
  // that changes during the wait appears with the next cycle.
  window.write(5, 5, platform::format_short_date(platform::today()), kYellow);
}

}  // namespace

// An item's position is that of its leading blank, one column before the word in the picture: "
// CARD FILES " starts at column 18, its C stands at 19, and the highlight runs over 12 columns to
// 29. The order of the items is the order the highlight moves in, and typed letters follow it too:
// S goes to item 2, then item 4, then back to 2.
void START() {
  // The values are given by position, and both colours are plain bytes, so exchanging them would
  // still compile and show every item but the chosen one as highlighted. An extra key is looked up
  // before F10 is handled, so listing F10 here would take it away from choosing an item.
  static const MenuSpec menu{
      start_window(),
      {
          {7, 18, " CARD FILES ", CARDWORKS},
          {9, 18, " SPORTS CATEGORIES ", ENTERCATS},
          {11, 18, " CARD COMPANIES ", ENTERCOMPANY},
          {13, 18, " SPORT TEAMS ", ENTERTEAMS},
          {15, 18, " CARD GRADES ", ENTERGRADES},
          {17, 10, " PRINTED REPORTS & LISTS ", PRINTMENU},
      },
      kItem,
      kSelected,
      show_date,
      {{platform::kF3, FIND},
       {platform::kF4, SUMMARY},
       {platform::kF7, CHECKLISTS},
       {platform::kF8, WORTH},
       {platform::kF9, REVALUE}},
  };
  // The card lists open FIND and the summary, screens above them, through the hooks they call
  // on F3 and F4.
  card_list_windows().find = find_cards_window;
  card_list_windows().summary = summary_window;
  // This returns only when the user leaves the menu, and every screen chosen from it runs inside
  // the call, so the hooks have to be set before it.
  run_menu(menu);
}
