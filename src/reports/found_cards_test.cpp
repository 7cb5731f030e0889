// HOBBYDEX FOUND CARDS: the printed bytes of the found cards in the finder's orders, the page
// rule, the query cut to 70 characters, the totals, and a printout of no cards.
#include "reports/found_cards.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/query.h"
#include "testing/print_check.h"
#include "testing/tracking_windows.h"

namespace {

using namespace reports_testing;
using testing_support::add_cards;
using testing_support::Card;

// The cards of the FIND window's tests: what the window finds is what this prints.
const std::vector<Card>& kFound = testing_support::tracking_windows::window_cards();

TEST(FoundCards, PrintsTheFoundCardsInTheirOrderWithTheirTotals) {
  struct Case {
    const char* expected;
    std::vector<Card> cards;
    std::string query;
    query::Order order;
    const char* title;
  };
  const Case cases[] = {
      {"found_cards_value_order", kFound, "-loc=SAFE", query::Order::Value, "VALUE, HIGH TO LOW"},
      // The query cut to 70 characters with "..."; the last column the gain, a loss with its
      // minus.
      {"found_cards_gain_order", kFound,
       "name:ALPHA or name:BRAVO or name:CHARLIE or (team=METS loc:\"BOX 1\") or value>100000",
       query::Order::Gain, "GAIN, HIGH TO LOW"},
      // No card: the heading and zero totals.
      {"found_cards_none", kFound, "value>99999", query::Order::Name, "NAME"},
      // 53 cards fill the body of the first page: the totals go to the second.
      {"found_cards_53", numbered(53), "", query::Order::Name, "NAME"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    PrintScenario s;
    add_cards(c.cards);
    const query::Parsed parsed = query::parse(c.query);
    ASSERT_FALSE(parsed.error);
    query::Result found;
    query::find_cards(parsed.tree, c.order, found);
    ASSERT_EQ(platform::error_code(), 0) << platform::error_text();
    reports::print_found_cards({.query = c.query,
                                .order = c.title,
                                .gain = c.order == query::Order::Gain,
                                .cards = found.cards});
    EXPECT_TRUE(prints_as(c.expected, s.printed()));
  }
}

// A card deleted after the query found it is left out of the printout and its totals.
TEST(FoundCards, ACardDeletedSinceTheQueryIsLeftOut) {
  PrintScenario s;
  add_cards({kFound[0], kFound[1], kFound[2]});
  query::Result found;
  query::find_cards(query::parse("").tree, query::Order::Name, found);
  ASSERT_EQ(found.cards.size(), 3u);
  CARDFILE.read_by_pointer(found.cards[2]);
  CARDFILE.remove();
  ASSERT_EQ(platform::error_code(), 0);
  reports::print_found_cards({.query = "", .order = "NAME", .cards = found.cards});
  const std::string printed = s.printed();
  EXPECT_EQ(printed.find("CHARLIE"), std::string::npos);
  EXPECT_NE(printed.find("                 2              210.00              200.00"),
            std::string::npos)
      << visible(printed);
}

TEST(FoundCards, TheQueryLineIsCutToSeventyCharacters) {
  EXPECT_EQ(reports::query_line(std::string(70, 'A')), std::string(70, 'A'));
  EXPECT_EQ(reports::query_line(std::string(71, 'A')), std::string(67, 'A') + "...");
  EXPECT_EQ(reports::query_line(""), "");
}

}  // namespace
