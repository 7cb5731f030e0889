// The summary's printout: the bytes of a few groups (the header with the grouping, order and
// query, a line a group with its cost, the totals band, the footer), 66-line pages when the
// groups run past a page, an empty summary, and the card record it leaves.
#include "reports/summary_printout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/files.h"
#include "testing/print_check.h"

namespace {

using namespace reports_testing;
using testing_support::add_cards;
using testing_support::Card;

// The expected header, seven lines as print_summary lays them out. The date is fixed text, so a
// PrintScenario has to run on March 5, 2026.
std::string header(const std::string& by, const std::string& order, const std::string& query,
                   int page) {
  char number[8];
  std::snprintf(number, sizeof number, "%3d", page);
  return line(78, {{5, "HOBBYDEX COLLECTION SUMMARY BY " + by}, {71, "PAGE"}, {76, number}}) +
         line(77, {{5, "March 5, 2026"}, {51, "Order: " + order}}) + line(74, {{5, query}}) +
         "\r\n" +
         line(76,
              {{5, "Group                     Cards             Cost            Value  Share"}}) +
         line(76, {{5, std::string(72, '-')}}) + "\r\n";
}

std::string totals(const std::string& cards, const std::string& cost, const std::string& value,
                   const std::string& gain) {
  // Pads on the left to the 17 columns of a money field. The subtraction is unsigned, so a longer
  // text must not be passed.
  auto money = [](const std::string& m) { return std::string(17 - m.size(), ' ') + m; };
  return line(76, {{5, std::string(72, '-')}}) +
         line(77, {{14, "Cards"}, {35, "Cost"}, {54, "Value"}, {74, "Gain"}}) +
         line(77, {{12, std::string(7 - cards.size(), ' ') + cards},
                   {22, money(cost)},
                   {42, money(value)},
                   {61, money(gain)}});
}

// The end of a page whose body has `used` of its 53 lines: CR, an LF per line left, the
// lists' footer (CR, six LF, CR).
std::string page_end(int used) {
  // page_end(53) adds no pad and page_end(6) adds 47 LFs; `used` must not exceed 53, or the cast
  // turns a negative count into a huge one.
  return "\r" + std::string(static_cast<size_t>(53 - used), '\n') + "\r\n\n\n\n\n\n\r";
}

// Parses and groups the cards now in the file. A store error is recorded as a test failure, but
// the summary is still returned, so the caller goes on and may fail a second time.
summary::Summary summarised(const char* q, summary::By by, summary::Sort sort) {
  summary::Summary s;
  summary::summarise(query::parse(q).tree, by, sort, s);
  EXPECT_EQ(platform::error_code(), 0) << platform::error_text();
  return s;
}

// Amounts are in hundredths: the two CUBS cards cost 1000 + 50, printed as 10.50. The card without
// a team makes a group with a blank name, first because its value is highest. It holds 9999999 of
// 10003999, 99.96 percent, which rounds to 100.0, while CUBS with 4000 rounds to 0.0. Three groups
// and three totals lines use 6 body lines.
TEST(SummaryPrintout, ALineAGroupWithItsCostThenTheTotals) {
  PrintScenario p;
  add_cards({
      {.rn = 1, .team = "CUBS", .cost = 1000, .value = 3000},
      {.rn = 2, .team = "CUBS", .cost = 50, .value = 1000},
      {.rn = 3, .team = "METS", .cost = 9999999, .value = 0},
      {.rn = 4, .team = "", .cost = 0, .value = 9999999},
  });
  const summary::Summary s = summarised("", summary::By::Team, summary::Sort::Value);
  reports::print_summary({s, "", "VALUE, HIGH TO LOW"});
  const std::string want =
      "\r" + header("TEAM", "VALUE, HIGH TO LOW", "Every card", 1) +
      line(76, {{5,
                 "                              1     "
                 "        0.00        99,999.99  100.0"}}) +
      line(76, {{5, "CUBS                          2            10.50            40.00    0.0"}}) +
      line(76, {{5, "METS                          1        99,999.99             0.00    0.0"}}) +
      totals("4", "100,010.49", "100,039.99", "29.50") + page_end(6);
  EXPECT_EQ(visible(p.printed()), visible(want));
}

TEST(SummaryPrintout, TheGroupsRunOnToANewPageOf66Lines) {
  PrintScenario p;
  std::vector<Card> cards;
  // The two-digit numbers make name order the same as number order; unpadded, PLAYER 10 would sort
  // before PLAYER 2.
  for (int i = 1; i <= 60; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "PLAYER %02d", i);
    cards.push_back({.rn = i, .last = name, .first = "A", .value = 100});
  }
  add_cards(cards);
  // This 88-character text is only printed. The groups come from the plain "value>0" below, so the
  // long tail never reaches the parser.
  const std::string query = "value>0 " + std::string(80, 'x');
  const summary::Summary all = summarised("value>0", summary::By::Player, summary::Sort::Name);
  reports::print_summary({all, query, "NAME"});
  const std::string printed = p.printed();
  const std::string cut = query.substr(0, 67) + "...";
  auto row = [](int i) {
    char name[32];
    std::snprintf(name, sizeof name, "PLAYER %02d, A", i);
    std::string n = name;
    n.resize(24, ' ');
    // Each player holds 1.00 of the 60.00 total, a share of 1.67 percent, printed as 1.7.
    return line(76, {{5, n + "      1             0.00             1.00    1.7"}});
  };
  std::string want = "\r" + header("PLAYER", "NAME", cut, 1);
  for (int i = 1; i <= 53; ++i) want += row(i);
  // The first page is full at 53 groups, so its footer gets no pad. The second header follows
  // directly, without the CR that opens the printout.
  want += page_end(53) + header("PLAYER", "NAME", cut, 2);
  for (int i = 54; i <= 60; ++i) want += row(i);
  // Seven groups and the three totals lines use 10 lines of the second page.
  want += totals("60", "0.00", "60.00", "60.00") + page_end(10);
  EXPECT_EQ(visible(printed), visible(want));
  // Each page is 66 lines.
  size_t lfs = 0;
  for (char c : printed) lfs += c == '\n';
  // Counting the LFs checks the paper feed apart from the text: 7 for the header, 53 for the body
  // or its pad, 6 for the footer.
  EXPECT_EQ(lfs, 2u * 66);
}

TEST(SummaryPrintout, AnEmptySummaryPrintsTheHeaderAndZeroTotalsAndKeepsTheCard) {
  PrintScenario p;
  add_cards({{.rn = 7, .last = "KEPT", .value = 100}});
  read_card(7);
  // Taken before the summary is made, so the last check covers the grouping as well as the
  // printing.
  const CardBuffer before = card_buffer();
  const summary::Summary s = summarised("no=99", summary::By::Grade, summary::Sort::Cards);
  reports::print_summary({s, "no=99", "CARDS, HIGH TO LOW"});
  EXPECT_EQ(visible(p.printed()), visible("\r" + header("GRADE", "CARDS, HIGH TO LOW", "no=99", 1) +
                                          totals("0", "0.00", "0.00", "0.00") + page_end(3)));
  EXPECT_EQ(card_buffer(), before);
}

}  // namespace
