// The lookup browsers' help windows, run headless over a patterned caller's screen.
#include "lookups/lookups.h"
#include "testing/help_check.h"

namespace {

using namespace platform;

// ---- The four lookup help windows ----

// The layout they share; the grade window's name takes one row more.
HelpWindow lookup_window(std::string name, void (*procedure)(), int extra,
                         std::vector<Text> texts) {
  // With a name of two rows the window starts one row higher and is one row taller, so its last
  // screen row stays put: 5 + 19 - 1 = 23 and 4 + 20 - 1 = 23.
  const int x = extra;
  // The values are positional. After the two boxes come the strips along their right and lower
  // edges: for the text box ending at row 13, column 32, they lie in column 33 and row 14.
  return {name,
          procedure,
          5 - x,
          36,
          19 + x,
          39,
          {{{1, 7, 13 + x, 32}}, {{16 + x, 1, 18 + x, 38}}},
          {{2, 33, 14 + x, 33},
           {14 + x, 9, 14 + x, 33},
           {17 + x, 39, 19 + x, 39},
           {19 + x, 3, 19 + x, 39}},
          {{3, 11, 3 + x, 29}},
          std::move(texts),
          17 + x,
          3};
}

// The expected texts are written out here instead of being built by lookup_help, so a slip in its
// row arithmetic shows. Each window lists only some of its lines, but together the four cover
// every line the windows share. A name is given as the whole band, 19 characters for columns
// 11-29, so the blanks around it are compared too.
const std::vector<HelpWindow> kWindows = {
    lookup_window("CATEGORYHELP", CATEGORYHELP, 0,
                  {{2, 14, "Highlight the"},
                   {3, 11, " SPORT'S  CATEGORY ", 0x0F},
                   {5, 10, "Edit, or Delete, then"},
                   {9, 9, "----------------------"},
                   {11, 10, "to ADD a new Sport's"},
                   {12, 12, "Category & Code."}}),
    lookup_window("COMPANYHELP", COMPANYHELP, 0,
                  {{3, 11, "   CARD  COMPANY   ", 0x0F},
                   {6, 16, "press..."},
                   {10, 10, "Press the INSert key"},
                   {11, 14, "to ADD a new"},
                   {12, 14, "Card Company."}}),
    lookup_window("TEAMHELP", TEAMHELP, 0,
                  {{3, 11, "   SPORT'S  TEAM   ", 0x0F},
                   {4, 12, "you wish to View,"},
                   {8, 12, "DELETE to Delete."},
                   {11, 14, "to ADD a new"},
                   {12, 14, "Sport's Team."}}),
    lookup_window("GRADEHELP", GRADEHELP, 1,
                  {{2, 14, "Highlight the"},
                   {3, 11, "    Card GRADE     ", 0x0F},
                   {4, 11, "   or CONDITION    ", 0x0F},
                   {5, 12, "you wish to View,"},
                   {8, 10, "ENTER to View or Edit"},
                   {10, 9, "----------------------"},
                   {12, 14, "to ADD a new"},
                   {13, 15, "Card Grade."}}),
};

HELP_WINDOW_TESTS(LookupHelp, kWindows);

}  // namespace
