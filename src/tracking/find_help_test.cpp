// FIND's help window, run headless over a patterned caller's screen: its boxes, texts, shadow
// and show-through, and its answer to each key.
#include "tracking/find_help.h"

#include "testing/help_check.h"

namespace {

using namespace platform;
using testing_support::Scenario;

// Both suites below run over this table, so another entry gets the screen test and every key case.
// The fields are filled by position and must keep HelpWindow's order. The name ends up in the test
// names, so it may hold only letters, digits and underscores.
const std::vector<HelpWindow> kWindows = {
    {"FINDHELP",
     FINDHELP,
     2,
     2,
     23,
     79,
     {{{1, 1, 22, 78}, {13}, {20}}},
     {{2, 79, 22, 79}, {23, 3, 23, 79}},
     {},
     {{1, 3, "Find Cards Help"},
      {3, 3, "Terms are joined by and; OR between terms binds weaker; ( ) group;"},
      {7, 3, "name last first team cat co no grade loc note: field:text holds it,"},
      {9, 3, "year bought value cost:  :N  :N-M  :N-  :-M  >N  >=N  <N  <=N  =N"},
      {11, 3, "dup: held more than once.  Quote a text holding : < > = or a blank:"},
      {14, 3, "Characters, Backspace: the query   ESC: clears it, then leaves"},
      {16, 3, "F6: the order (name, value, gain, year, company, location)"},
      {17, 3, "ENTER, F-10: the card form   DEL: delete the card   F5: print the list"},
      {19, 3, "F3 opens FIND on the main and card files menus and in the card lists."}},
     21,
     23},
};

class FindHelp : public ::testing::TestWithParam<HelpWindow> {};

// The first load() must be false: a help that returned at once would have shown nothing to check.
// Call is declared before Scenario and so is destroyed after it. The last check compares the whole
// screen, so one cell left behind by the window fails it.
TEST_P(FindHelp, OpensOverTheCallersScreenAndRestoresIt) {
  const HelpWindow& w = GetParam();
  Call call;
  Scenario s;
  call_help(s, w, 2, call);
  ASSERT_FALSE(call.returned.load());
  EXPECT_EQ(window_faults(s, w, 0x02), "") << s.dump();
  s.key(kEnter);
  ASSERT_TRUE(call.returned.load());
  EXPECT_TRUE(s.backend().shown() == callers_screen()) << s.dump();
}

// The window's name replaces the index, giving
// Windows/FindHelp.OpensOverTheCallersScreenAndRestoresIt/FINDHELP.
INSTANTIATE_TEST_SUITE_P(Windows, FindHelp, ::testing::ValuesIn(kWindows),
                         [](const auto& info) { return info.param.name; });

class FindHelpKeys : public ::testing::TestWithParam<std::tuple<HelpWindow, KeyCase>> {};

TEST_P(FindHelpKeys, AnswersTheKey) {
  check_keys(std::get<0>(GetParam()), std::get<1>(GetParam()));
}

// Combine pairs each window with each key case, so one window gives as many tests as kKeyCases has
// entries.
INSTANTIATE_TEST_SUITE_P(Windows, FindHelpKeys,
                         ::testing::Combine(::testing::ValuesIn(kWindows),
                                            ::testing::ValuesIn(kKeyCases)),
                         [](const auto& info) {
                           // The window's name alone would repeat for each key, and GoogleTest
                           // needs unique names.
                           return std::get<0>(info.param).name + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
