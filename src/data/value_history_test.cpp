// The worth month by month from the day rows: the last row of each month, a month without a row
// showing the figures before it, newest first, up to the current month.
#include "data/value_history.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Puts a month on one line as month, cards, cost, value and gain, so that whole lists compare at
// once and a failure prints readable text. The gain is worked out by the call: cost 10 and value 5
// end in "-5".
std::vector<std::string> shown(const std::vector<value_history::Month>& months) {
  std::vector<std::string> out;
  for (const value_history::Month& m : months)
    out.push_back(m.month + " " + std::to_string(m.cards) + " " + std::to_string(m.cost) + " " +
                  std::to_string(m.value) + " " + std::to_string(m.gain()));
  return out;
}

// Each case is a list of day rows, the current month and the lines expected, newest first. In the
// third, January's later row gives 1 10 5, February repeats it, and March's figures run on through
// April and May.
TEST(Months, EachMonthShowsItsLastRowOrTheFiguresBeforeIt) {
  const struct {
    const char* name;
    std::vector<platform::DayRow> days;
    std::string current;
    std::vector<std::string> months;
  } cases[] = {
      {"no row", {}, "2026-05", {}},
      {"one day, the current month",
       {{"2026-05-03", 2, 100, 150}},
       "2026-05",
       {"2026-05 2 100 150 50"}},
      {"the last row of a month, a month without one, on to the current month",
       {{"2026-01-31", 1, 10, 5}, {"2026-01-05", 0, 0, 0}, {"2026-03-02", 3, 30, 90}},
       "2026-05",
       {"2026-05 3 30 90 60", "2026-04 3 30 90 60", "2026-03 3 30 90 60", "2026-02 1 10 5 -5",
        "2026-01 1 10 5 -5"}},
      {"over the end of a year",
       {{"2025-11-30", 4, 40, 40}},
       "2026-01",
       {"2026-01 4 40 40 0", "2025-12 4 40 40 0", "2025-11 4 40 40 0"}},
      {"a row dated after the current month (the clock ran ahead) ends the list",
       {{"2026-05-01", 1, 1, 1}, {"2026-07-01", 2, 2, 2}},
       "2026-05",
       {"2026-07 2 2 2 0", "2026-06 1 1 1 0", "2026-05 1 1 1 0"}},
      {"a row another program left without a date is left out",
       {{"", 9, 9, 9}, {"2026-5-1", 9, 9, 9}, {"2026-05-01", 1, 1, 1}},
       "2026-05",
       {"2026-05 1 1 1 0"}},
  };
  for (const auto& c : cases) {
    // A copy, because the cases are const and one lists its January rows out of order; months_of
    // relies on sorted days.
    std::vector<platform::DayRow> days = c.days;
    // The store gives them in day order.
    std::sort(days.begin(), days.end(),
              [](const platform::DayRow& a, const platform::DayRow& b) { return a.day < b.day; });
    // The case's name is printed on failure, since all cases share this one check.
    EXPECT_EQ(shown(value_history::months_of(days, c.current)), c.months) << c.name;
  }
}

}  // namespace
