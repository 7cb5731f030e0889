// The card files menu and the print menu: small windows over the main menu on the menu loop.
#include "cards/cards.h"
#include "platform/ui/keys.h"
#include "reports/reports.h"
#include "shell/menu.h"
#include "shell/shell.h"
#include "tracking/tracking.h"

using platform::WindowSpec;

namespace {

constexpr uint8_t kPanel = 0x1F;     // bright white on blue: the window's own colour
constexpr uint8_t kFrame = 0x1B;     // bright cyan on blue
constexpr uint8_t kTitle = 0x74;     // red on white
constexpr uint8_t kItem = 0x71;      // blue on white
constexpr uint8_t kText = 0x70;      // black on white
constexpr uint8_t kBlinking = 0xF4;  // blinking red on white
constexpr uint8_t kHelp = 0x1E;      // bright yellow on blue
constexpr uint8_t kArrow = 0x31;     // blue on cyan
constexpr uint8_t kShade = 0x08;     // dark grey on black
constexpr uint8_t kBottom = 0x01;    // blue on black: the panel's bottom shadow

// The two sub-menus share their place (18 rows by 37 columns at screen row 6, column 4: window
// row r is screen row r + 5), their frame, drop shadow and help lines; each brings its rows 2
// to 12 (title, item panel), the colours of its panel and its texts.
WindowSpec submenu(std::vector<std::string_view> rows_2_to_12, std::vector<platform::Paint> panel,
                   std::vector<platform::Label> texts) {
  WindowSpec w{.row = 6, .col = 4, .height = 18, .width = 37, .colour = kPanel};
  w.picture.push_back("╔══════════════════════════════════╗");
  w.picture.insert(w.picture.end(), rows_2_to_12.begin(), rows_2_to_12.end());
  for (std::string_view row :
       {"╠══════════════════════════════════╣", "║  Use ↑ or ↓ arrows to Highlight  ║",
        "║     & press ENTER to select.     ║", "║       Press ESCAPE to exit.      ║",
        "╚══════════════════════════════════╝"})
    w.picture.push_back(row);
  // The frame lines and the title bar, then the panel, then the help lines (screen rows 19-21).
  w.paints = {{{1, 1, 1, 36}, kFrame}, {{13, 1, 13, 36}, kFrame}, {{17, 1, 17, 36}, kFrame},
              {{1, 1, 17, 1}, kFrame}, {{1, 36, 17, 36}, kFrame}, {{2, 2, 2, 35}, kTitle}};
  w.paints.insert(w.paints.end(), panel.begin(), panel.end());
  w.paints.push_back({{14, 2, 16, 35}, kHelp});
  w.shadows = {{2, 37, 17, 37}, {18, 3, 18, 37}};
  w.transparent = {{1, 37, 1, 37}, {18, 1, 18, 2}};
  w.labels = std::move(texts);
  for (const platform::Label& l :
       std::initializer_list<platform::Label>{{14, 4, "Use", kHelp},
                                              {14, 8, "↑", kArrow},
                                              {14, 10, "or", kHelp},
                                              {14, 13, "↓", kArrow},
                                              {14, 15, "arrows to Highlight", kHelp},
                                              {15, 7, "& press ENTER to select.", kHelp},
                                              {16, 9, "Press ESCAPE to exit.", kHelp}})
    w.labels.push_back(l);
  return w;
}

const WindowSpec& card_window() {
  static const WindowSpec spec = submenu(
      {
          "║     HOBBYDEX CARD FILES MENU     ║",
          "║   ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀   ║",
          "║    ADD NEW CARDS/VIEW BY NAME    ║",
          "║                or                ║",
          "║    View By.. TEAM                ║",
          "║              SPORTS CATEGORY     ║",
          "║              ISSUING COMPANY     ║",
          "║              YEAR OF ISSUE       ║",
          "║              CARD NUMBER         ║",
          "║                                  ║",
          "║                                  ║",
      },
      // The item panel (screen rows 8-16) and its shadow, right of it (rows 9-16) and under
      // it (row 17).
      {{{3, 5, 11, 32}, kText}, {{4, 33, 11, 33}, kShade}, {{12, 7, 12, 33}, kShade}},
      {
          {2, 7, "HOBBYDEX CARD FILES MENU", kTitle},
          {3, 5, "▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀", kItem},
          {5, 18, "or", kText},
          {6, 6, "View By..", kText},
      });
  return spec;
}

const WindowSpec& print_window() {
  static const WindowSpec spec = submenu(
      {
          "║       HOBBYDEX PRINT MENU        ║",
          "║     ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀     ║",
          "║      Print COMPLETE list...      ║",
          "║          BY PLAYER NAME          ║",
          "║                                  ║",
          "║       List for SPECIFIC...       ║",
          "║               TEAM               ║",
          "║          SPORTS CATEGORY         ║",
          "║       CARD ISSUING COMPANY       ║",
          "║                                  ║",
          "║       ▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄    ║",
      },
      // The item panel (screen rows 9-16) and its shadow (10-16).
      {{{4, 7, 11, 30}, kText}, {{5, 31, 11, 31}, kShade}},
      {
          {2, 9, "HOBBYDEX PRINT MENU", kTitle},
          {3, 7, "▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀", kItem},
          {4, 8, "Print", kText},
          {4, 14, "COMPLETE", kBlinking},
          {4, 23, "list...", kText},
          {7, 9, "List for", kText},
          {7, 18, "SPECIFIC", kBlinking},
          {7, 26, "...", kText},
          {12, 9, "▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄", kBottom},
      });
  return spec;
}

}  // namespace

void CARDWORKS() {
  static const MenuSpec menu{
      card_window(),
      {
          {4, 6, "ADD NEW CARDS/VIEW BY NAME", NAMEVIEW},
          {6, 15, " TEAM ", TEAMVIEW},
          {7, 15, " SPORTS CATEGORY ", CATSVIEW},
          {8, 15, " ISSUING COMPANY ", COMPANYVIEW},
          {9, 15, " YEAR OF ISSUE ", YEARVIEW},
          {10, 15, " CARD NUMBER ", NUMBERVIEW},
      },
      kItem,
      kPanel,
      nullptr,
      {{platform::kF3, FIND},
       {platform::kF4, SUMMARY},
       {platform::kF7, CHECKLISTS},
       {platform::kF8, WORTH},
       {platform::kF9, REVALUE}},
  };
  run_menu(menu);
}

// The lists print while the menu stays on the screen: they open no window of their own.
void PRINTMENU() {
  static const MenuSpec menu{
      print_window(),
      {
          {5, 11, " BY PLAYER NAME ", CARDLIST},
          {8, 16, " TEAM ", REPORTTEAMS},
          {9, 11, " SPORTS CATEGORY ", REPORTCATS},
          {10, 8, " CARD ISSUING COMPANY ", REPORTCOMPS},
      },
      kItem,
      kPanel,
  };
  run_menu(menu);
}
