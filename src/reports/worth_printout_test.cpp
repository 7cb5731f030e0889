// The worth printout: the bytes of a few months (the header, a line a month, the footer), the
// figures at their widths, 66-line pages when the months run past a page, and no months.
#include "reports/worth_printout.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "testing/print_check.h"

namespace {

using namespace reports_testing;
using value_history::Month;

// One printed line: `width` characters with the texts at their columns, then CR LF.
std::string line(size_t width, std::vector<std::pair<size_t, std::string>> texts) {
  std::string l(width, ' ');
  for (const auto& [col, text] : texts) l.replace(col - 1, text.size(), text);
  return l + "\r\n";
}

std::string header(int page) {
  char number[8];
  std::snprintf(number, sizeof number, "%3d", page);
  return line(78, {{5, "HOBBYDEX COLLECTION WORTH BY MONTH"}, {71, "PAGE"}, {76, number}}) +
         line(25, {{5, "March 5, 2026"}}) + line(32, {{5, "Month by month, newest first"}}) +
         "\r\n" +
         line(70, {{5, "Month    Cards             Cost            Value              Gain"}}) +
         line(70, {{5, std::string(66, '-')}}) + "\r\n";
}

// The end of a page whose body has `used` of its 53 lines: CR, an LF per line left, the
// lists' footer (CR, six LF, CR).
std::string page_end(int used) {
  return "\r" + std::string(static_cast<size_t>(53 - used), '\n') + "\r\n\n\n\n\n\n\r";
}

TEST(WorthPrintout, ALineAMonth) {
  PrintScenario p;
  const std::vector<Month> months = {
      {"2026-12", 99999, 999989999900, 999989999901},
      {"2026-11", 3, 1100, 7300},
      {"2026-10", 2, 999989999900, 0},
      {"2026-09", 0, 0, 0},
  };
  reports::print_worth(months);
  const std::string want =
      "\r" + header(1) +
      line(70, {{5, "2026-12 99,999 9,999,899,999.00 9,999,899,999.01              0.01"}}) +
      line(70, {{5, "2026-11      3            11.00            73.00             62.00"}}) +
      line(70, {{5, "2026-10      2 9,999,899,999.00             0.00 -9,999,899,999.00"}}) +
      line(70, {{5, "2026-09      0             0.00             0.00              0.00"}}) +
      page_end(4);
  EXPECT_EQ(visible(p.printed()), visible(want));
}

// 60 months: 53 on the first page, 7 on the second, each page 66 lines.
TEST(WorthPrintout, PagesOf66Lines) {
  PrintScenario p;
  std::vector<Month> months;
  for (int i = 0; i < 60; ++i) {
    char month[8];
    std::snprintf(month, sizeof month, "%04d-%02d", 2026 - i / 12, 12 - i % 12);
    months.push_back({month, 1, 100, 100 + i});
  }
  reports::print_worth(months);
  const std::string printed = p.printed();
  std::string want = "\r" + header(1);
  auto month_line = [&](int i) {
    char figures[80];
    std::snprintf(figures, sizeof figures,
                  "%s      1             1.00             %d.%02d              %d.%02d",
                  months[i].month.c_str(), (100 + i) / 100, (100 + i) % 100, i / 100, i % 100);
    return line(70, {{5, figures}});
  };
  for (int i = 0; i < 53; ++i) want += month_line(i);
  want += page_end(53) + header(2);
  for (int i = 53; i < 60; ++i) want += month_line(i);
  want += page_end(7);
  EXPECT_EQ(visible(printed), visible(want));
  // Every page from its first byte after the single CR is 66 lines.
  size_t lfs = 0;
  for (char c : printed) lfs += c == '\n';
  EXPECT_EQ(lfs, 2u * 66u);
}

TEST(WorthPrintout, NoMonthsPrintTheHeaderAlone) {
  PrintScenario p;
  reports::print_worth({});
  EXPECT_EQ(visible(p.printed()), visible("\r" + header(1) + page_end(0)));
}

}  // namespace
