// CARDLIST, the collection by player name: the printed bytes, the page rule, the totals, the
// abort key, and the card record it leaves.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>

#include "data/files.h"
#include "data/globals.h"
#include "platform/print/printer.h"
#include "platform/ui/keys.h"
#include "reports/reports.h"
#include "testing/print_check.h"

namespace {

using namespace reports_testing;
using platform::kCtrlEsc;
using testing_support::add_cards;
using testing_support::Card;

const std::vector<Card> kThree = {
    {.rn = 1,
     .cat = "B",
     .year = 1989,
     .company = "UPPER DECK",
     .number = "1",
     .last = "GRIFFEY",
     .first = "KEN",
     .value = 4500},
    {.rn = 2,
     .cat = "F",
     .year = 1986,
     .company = "FLEER",
     .number = "57",
     .last = "JORDAN",
     .first = "MICHAEL",
     .value = 125000},
    {.rn = 3,
     .cat = "H",
     .year = 1979,
     .company = "O-PEE-CHEE",
     .number = "18",
     .last = "GRETZKY",
     .first = "WAYNE",
     .value = 1250050},
};

TEST(CardList, PrintsTheCollectionByNameWithPagesAndTotals) {
  struct Case {
    const char* expected;
    std::vector<Card> cards;
  };
  const Case cases[] = {
      {"card_list_three_cards", kThree},
      // Page 1 header, totals 0 and 0.00, the footer padded to the end of the page.
      {"card_list_empty", {}},
      // 50 body lines: the 3-line totals go to page 2 after a footer padded by 2.
      {"card_list_25_cards", numbered(25)},
      // 52 body lines fill the page; the totals alone on page 2.
      {"card_list_26_cards", numbered(26)},
      // The 27th card starts page 2 after a footer without pad lines.
      {"card_list_27_cards", numbered(27)},
      // 100,000.00 does not fit the money picture.
      {"card_list_total_over_capacity",
       {{.rn = 1,
         .cat = "B",
         .year = 1952,
         .company = "TOPPS",
         .number = "311",
         .last = "MANTLE",
         .first = "MICKEY",
         .value = 6000000},
        {.rn = 2,
         .cat = "B",
         .year = 1933,
         .company = "GOUDEY",
         .number = "53",
         .last = "RUTH",
         .first = "BABE",
         .value = 4000000}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    PrintScenario s;
    add_cards(c.cards);
    CARDLIST();
    EXPECT_TRUE(prints_as(c.expected, s.printed()));
  }
}

TEST(CardList, APageNumberAboveNineHundredNinetyNinePrintsAsAsterisks) {
  PrintScenario s;
  add_cards(numbered(27));
  Typist typist;
  // While the first page prints, the page counter stands at 999: page "1000" comes next.
  typist.on_peek = [](Typist&, int peek) {
    if (peek == 1) PAGENO = 999;
  };
  platform::set_backend(&typist);
  CARDLIST();
  EXPECT_TRUE(prints_as("card_list_page_1000", s.printed()));
}

TEST(CardList, CtrlEscMidListEjectsThePageAndBringsBackTheCard) {
  PrintScenario s;
  add_cards(numbered(5));
  read_card(4);
  const CardBuffer before = card_buffer();
  Typist typist;
  // Ctrl-Esc comes while the third card prints: the list ends after its band.
  typist.on_peek = [](Typist& t, int peek) {
    if (peek == 3) t.push_key(kCtrlEsc);
  };
  platform::set_backend(&typist);
  CARDLIST();
  EXPECT_TRUE(prints_as("card_list_aborted_after_3_cards", s.printed()));
  EXPECT_EQ(typist.pending_keys(), 0u);
  EXPECT_EQ(card_buffer(), before);
}

TEST(CardList, OtherKeysTypedWhilePrintingAreSwallowed) {
  PrintScenario s;
  add_cards(kThree);
  read_card(2);
  const CardBuffer before = card_buffer();
  for (int key : {int('x'), int(platform::kEsc), int(platform::kEnter), int('Q')})
    s.backend().push_key(key);
  CARDLIST();
  EXPECT_TRUE(prints_as("card_list_three_cards", s.printed()));
  EXPECT_EQ(s.backend().pending_keys(), 0u);
  EXPECT_EQ(card_buffer(), before);
}

TEST(CardList, ACommandAsPrinterGetsTheSameBytesInOneRun) {
  PrintScenario s;
  add_cards(kThree);
  // One printout is one run of the command: the single CR goes with the list it opens.
  const std::string out = (s.dir() / "spooled").string();
  const std::string runs = (s.dir() / "runs").string();
  setenv("HOBBYDEX_PRINTER",
         ("|sh -c 'cat >> \"$0\"; echo run >> \"$1\"' " + out + " " + runs).c_str(), 1);
  CARDLIST();
  EXPECT_TRUE(prints_as("card_list_three_cards", read_file(out)));
  EXPECT_EQ(read_file(runs), "run\n");
}

// The box over the screen: its device line and its first reason line.
std::pair<std::string, std::string> print_box_text(const PrintScenario& s) {
  auto trimmed = [](std::string t) {
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
  };
  return {trimmed(s.text(11, 12, 58)), trimmed(s.text(12, 12, 58))};
}

TEST(CardList, APrinterThatFailsIsToldAndGivingUpLosesTheListButNothingElse) {
  struct Case {
    const char* name;
    std::string device;
    std::string reason;
  };
  const std::string dir = "/no/such/directory/printer";
  for (const Case& c : {Case{"cannot be opened", dir, "cannot open it: No such file or directory"},
                        Case{"is not a program", "|/no/such/program",
                             "cannot start /no/such/program: No such file or directory"},
                        Case{"reads it all and fails", "|sh -c 'cat > /dev/null; exit 3'",
                             "it ended with status 3"}}) {
    SCOPED_TRACE(c.name);
    PrintScenario s;
    add_cards(numbered(30));
    read_card(15);
    const CardBuffer before = card_buffer();
    setenv("HOBBYDEX_PRINTER", c.device.c_str(), 1);
    s.run(CARDLIST);
    ASSERT_TRUE(s.idle());
    EXPECT_NE(s.row(9).find("═ PRINTER ═"), std::string::npos) << s.row(9);
    EXPECT_EQ(print_box_text(s), std::make_pair(c.device, c.reason));
    EXPECT_NE(s.row(15).find("Press Enter to try again, Esc to give up"), std::string::npos);
    s.key(platform::kEsc);
    ASSERT_TRUE(s.finished());
    EXPECT_EQ(card_buffer(), before);
    EXPECT_EQ(CARDFILE.record_count(), 30);
  }
}

TEST(CardList, TryingAgainPrintsTheWholeListOnceTheDeviceWorks) {
  PrintScenario s;
  add_cards(kThree);
  const std::filesystem::path later = s.dir() / "later";
  setenv("HOBBYDEX_PRINTER", (later / "printer").c_str(), 1);
  s.run(CARDLIST);
  ASSERT_TRUE(s.idle());
  EXPECT_EQ(print_box_text(s).second, "cannot open it: No such file or directory");
  s.key(platform::kEnter);  // still failing: the box again
  ASSERT_FALSE(s.finished());
  EXPECT_EQ(print_box_text(s).first, (later / "printer").string());
  std::filesystem::create_directory(later);
  s.key(platform::kEnter);
  ASSERT_TRUE(s.finished());
  EXPECT_TRUE(prints_as("card_list_three_cards", read_file(later / "printer")));
}

// A machine whose spooler's library is not installed is one without a spooler: the list goes
// to HOBBYDEX.PRN in the collection directory, and the first such list of the run says so.
TEST(CardList, WithoutTheSpoolersLibraryTheListGoesToTheFileAndTheFirstOneSaysSo) {
  PrintScenario s;
  add_cards(kThree);
  unsetenv("HOBBYDEX_PRINTER");
  setenv("CUPS_SERVER", (s.dir() / "no-such.sock").c_str(), 1);  // a spooler is installed
  platform::set_spooler_library("libhobbydex-no-such-library.so.2");
  s.run(CARDLIST);
  ASSERT_TRUE(s.idle());
  EXPECT_EQ(
      print_box_text(s),
      std::make_pair(std::string("HOBBYDEX.PRN"),
                     std::string("no print spooler is installed: the printout was written to")));
  EXPECT_NE(s.row(13).find("this file in the collection directory"), std::string::npos);
  EXPECT_NE(s.row(15).find("Press Enter to continue"), std::string::npos) << s.row(15);
  s.key(platform::kEnter);
  ASSERT_TRUE(s.finished());
  const std::string once = read_file(s.dir() / "HOBBYDEX.PRN");
  EXPECT_TRUE(prints_as("card_list_three_cards", once));

  s.run(CARDLIST);  // the second says nothing
  ASSERT_TRUE(s.finished());
  EXPECT_EQ(read_file(s.dir() / "HOBBYDEX.PRN"), once + once);
  unsetenv("CUPS_SERVER");
}

TEST(CardList, TwoListsFollowEachOtherInThePrinterFile) {
  PrintScenario s;
  add_cards(kThree);
  CARDLIST();
  const std::string once = s.printed();
  CARDLIST();
  EXPECT_EQ(s.printed(), once + once);
}

}  // namespace
