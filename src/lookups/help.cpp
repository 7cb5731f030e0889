// The help windows of the four lookup maintenance browsers.
//
// All four share one layout: a text box (columns 7-32) at the top, the table's name on a
// bright-white-on-black band, and under it, two rows further down, the prompt box (columns
// 1-38). The grade table's name takes two rows, which moves everything below it one row down
// and makes its window one row higher, one screen row further up.
#include "patterns/help.h"

#include "lookups/lookups.h"

namespace {

constexpr uint8_t kNameBand = 0x0F;  // bright white on black

struct Line {
  int col;
  std::string_view text;
};

HelpSpec lookup_help(std::vector<Line> name, Line add, Line what) {
  const int x = static_cast<int>(name.size()) - 1;  // rows the name takes beyond one
  HelpSpec help{
      .row = 5 - x,
      .col = 36,
      .height = 19 + x,
      .width = 39,
      .boxes = {{.area = {1, 7, 13 + x, 32}}, {.area = {16 + x, 1, 18 + x, 38}}},
      .bands = {{{3, 11, 3 + x, 29}, kNameBand}},
      .texts = {{2, 14, "Highlight the"}},
      .prompt_row = 17 + x,
      .prompt_col = 3,
  };
  for (int i = 0; i <= x; ++i) help.texts.push_back({3 + i, name[i].col, name[i].text, kNameBand});
  const std::vector<HelpText> rest = {
      {4 + x, 12, "you wish to View,"},
      {5 + x, 10, "Edit, or Delete, then"},
      {6 + x, 16, "press..."},
      {7 + x, 10, "ENTER to View or Edit"},
      {8 + x, 12, "DELETE to Delete."},
      {9 + x, 9, "----------------------"},
      {10 + x, 10, "Press the INSert key"},
      {11 + x, add.col, add.text},
      {12 + x, what.col, what.text},
  };
  help.texts.insert(help.texts.end(), rest.begin(), rest.end());
  return help;
}

}  // namespace

void CATEGORYHELP() {
  static const HelpSpec help = lookup_help({{12, "SPORT'S  CATEGORY"}},
                                           {10, "to ADD a new Sport's"}, {12, "Category & Code."});
  run_help(help);
}

void COMPANYHELP() {
  static const HelpSpec help =
      lookup_help({{14, "CARD  COMPANY"}}, {14, "to ADD a new"}, {14, "Card Company."});
  run_help(help);
}

void TEAMHELP() {
  static const HelpSpec help =
      lookup_help({{14, "SPORT'S  TEAM"}}, {14, "to ADD a new"}, {14, "Sport's Team."});
  run_help(help);
}

void GRADEHELP() {
  static const HelpSpec help = lookup_help({{15, "Card GRADE"}, {14, "or CONDITION"}},
                                           {14, "to ADD a new"}, {15, "Card Grade."});
  run_help(help);
}
