// HOBBYDEX WANT LIST and HOBBYDEX TRADE LIST: the printed bytes of one checklist and of all,
// the missing numbers ten to a line with the wants on lines of their own, the spares beyond
// the best copy by the grade order, checklists with nothing to list, a checklist running on to
// a new page under its heading again, Ctrl-Esc, and the records the printouts leave.
#include "reports/want_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "data/files.h"
#include "platform/ui/keys.h"
#include "testing/print_check.h"

namespace {

using namespace reports_testing;
using testing_support::add_cards;
using testing_support::Card;

const std::string kRule(70, '-');
// The heads over the want lines and over the spare cards, at their columns.
std::string heads(std::vector<std::pair<size_t, std::string>> texts) {
  std::string l(70, ' ');
  for (const auto& [col, text] : texts) l.replace(col - 5, text.size(), text);
  while (l.back() == ' ') l.pop_back();
  return l;
}
const std::string kWantHeads = heads({{5, "No."}, {11, "Player"}, {46, "Price"}});
const std::string kTradeHeads = heads(
    {{5, "No."}, {11, "Player"}, {42, "Gr"}, {49, "Value"}, {56, "Location"}, {69, "Record"}});

std::string header(const std::string& title, const std::string& count, const std::string& scope,
                   const std::string& grades, const std::string& heads, int page) {
  char number[8];
  std::snprintf(number, sizeof number, "%3d", page);
  return line(78, {{5, title}, {71, "PAGE"}, {76, number}}) +
         line(77, {{5, "March 5, 2026"}, {51, count}}) + line(74, {{5, scope}}) +
         line(74, {{5, grades}}) + line(74, {{5, heads}}) + line(74, {{5, kRule}}) + "\r\n";
}

std::string want_header(const std::string& count, const std::string& scope, int page = 1) {
  return header("HOBBYDEX WANT LIST", count, scope, "", kWantHeads, page);
}

std::string trade_header(const std::string& count, const std::string& scope, int page = 1) {
  return header("HOBBYDEX TRADE LIST", count, scope, "Best grade first: M NM EX VG", kTradeHeads,
                page);
}

// A checklist's heading: name 5-34, category 36, company 38-52, year 54-57, the count ending at
// column 74; then its rule.
std::string heading(const std::string& name, const std::string& cat, const std::string& company,
                    const std::string& year, const std::string& count) {
  return line(74, {{5, name}, {36, cat}, {38, company}, {54, year}, {75 - count.size(), count}}) +
         line(74, {{5, kRule}});
}

std::string body(const std::string& text) {
  return line(74, {{5, text}});
}

// Missing numbers without a want: ten to a line in cells of 7 columns from column 5.
std::string numbers(const std::vector<std::string>& ns) {
  std::string out;
  for (size_t i = 0; i < ns.size(); i += 10) {
    std::vector<std::pair<size_t, std::string>> cells;
    for (size_t j = i; j < ns.size() && j < i + 10; ++j) cells.push_back({5 + 7 * (j - i), ns[j]});
    out += line(74, cells);
  }
  return out;
}

std::vector<std::string> range(const std::string& before, int from, int to) {
  std::vector<std::string> out;
  for (int n = from; n <= to; ++n) out.push_back(before + std::to_string(n));
  return out;
}

// A missing number with its want: the number 5-8, the player 11-40, the price ending at 50.
std::string want(const std::string& number, const std::string& player, const std::string& price) {
  return line(74, {{5, number}, {11, player}, {51 - price.size(), price}});
}

// A spare card: number 5-8, player 11-40, grade 42-43, value ending at 53, location 56-65,
// record number ending at 74.
std::string spare(const std::string& number, const std::string& player, const std::string& grade,
                  const std::string& value, const std::string& location, const std::string& rn) {
  return line(74, {{5, number},
                   {11, player},
                   {42, grade},
                   {54 - value.size(), value},
                   {56, location},
                   {75 - rn.size(), rn}});
}

// The end of a page whose body has `used` of its 53 lines: CR, an LF per line left, the
// lists' footer (CR, six LF, CR).
std::string page_end(int used) {
  return "\r" + std::string(static_cast<size_t>(53 - used), '\n') + "\r\n\n\n\n\n\n\r";
}

// The printed bytes against the expected ones; on a difference, the first line that differs.
::testing::AssertionResult prints(const std::string& printed, const std::string& expected) {
  if (printed == expected) return ::testing::AssertionSuccess();
  std::istringstream g(visible(printed)), w(visible(expected));
  std::string gl, wl;
  for (int n = 1;; ++n) {
    const bool more_g = static_cast<bool>(std::getline(g, gl));
    const bool more_w = static_cast<bool>(std::getline(w, wl));
    if (!more_g && !more_w) break;
    if (more_g != more_w || gl != wl)
      return ::testing::AssertionFailure()
             << "line " << n << ":\n  expected: " << (more_w ? wl : "(end)")
             << "\n  printed:  " << (more_g ? gl : "(end)");
  }
  return ::testing::AssertionFailure() << "the bytes differ";
}

size_t line_feeds(const std::string& printed) {
  size_t n = 0;
  for (char c : printed) n += c == '\n';
  return n;
}

void add_checklist(int number, const std::string& name, const std::string& cat,
                   const std::string& company, int year, const std::string& list,
                   const std::string& target = "") {
  WANTLIST.clear();
  ASSERT_TRUE(WNL::CHECKLISTNUMBER.set_scaled(number));
  WNL::CHECKLISTNAME = name;
  WNL::CATEGORY = cat;
  WNL::COMPANY = company;
  ASSERT_TRUE(WNL::YEAR.set_scaled(year));
  WNL::TARGETGRADE = target;
  NUMBERLIST = list;
  WANTLIST.add();
  ASSERT_EQ(platform::error_code(), 0) << platform::error_text();
}

void add_want(int checklist, const std::string& number, const std::string& player, int64_t price) {
  WANTS.clear();
  ASSERT_TRUE(WNT::CHECKLISTNUMBER.set_scaled(checklist));
  WNT::CARDNUMBER = number;
  WNT::PLAYER = player;
  ASSERT_TRUE(WNT::PRICE.set_scaled(price));
  WANTS.add();
  ASSERT_EQ(platform::error_code(), 0) << platform::error_text();
}

// Three checklists, in name order: 1987 STARLINE (1-25 and 5T-6T, partly owned, three wants,
// spares of 3, 7 and 12), 1988 PRIMEGRADE (1-3, all owned, a spare 2) and ZEPHYR 1990 HOCKEY
// (U1-U12, none owned). The grade order is kept: M NM EX VG.
class WantList : public ::testing::Test {
 protected:
  void SetUp() override {
    add_checklist(0, "", "", "", 0, "M NM EX VG");
    add_checklist(1, "1987 STARLINE", "B", "STARLINE", 1987, "1-25, 5T-6T", "NM");
    add_checklist(2, "1988 PRIMEGRADE", "F", "PRIMEGRADE", 1988, "1-3");
    add_checklist(3, "ZEPHYR 1990 HOCKEY", "H", "ZEPHYR", 1990, "U1-U12");
    add_want(1, "4", "KEN GARVIN JR.", 1250);
    add_want(1, "20", "ANDY VAN DORN", 0);
    add_want(1, "6T", "", 300);
    add_want(1, "3", "OWNED ALREADY", 100);  // an owned number: no line
    add_want(3, "U99", "NOT IN THE LIST", 100);
    auto starline = [](int rn, const char* number, const char* last, const char* first,
                       const char* grade, int64_t value, const char* location) {
      return Card{.rn = rn,
                  .cat = "B",
                  .year = 1987,
                  .company = "STARLINE",
                  .number = number,
                  .last = last,
                  .first = first,
                  .grade = grade,
                  .location = location,
                  .value = value};
    };
    add_cards({
        starline(1, "1", "ONE", "", "M", 100, "BOX 1"),
        starline(2, "07", "SEVEN", "", "", 700, "BOX 1"),
        starline(3, "3", "THREE", "TOM", "EX", 300, "BOX 1"),
        starline(4, "3", "THREE", "TOM", "M", 900, "SAFE"),
        starline(5, "12", "TWELVE", "TED", "VG", 50, "BOX 2"),
        starline(6, "12", "TWELVE", "TED", "NM", 1200, "BOX 2"),
        starline(7, "12", "TWELVEMACINTOSHSMITHERSON", "THEODORE", "NM", 1234567, "SHOEBOX 10"),
        starline(8, "7", "SEVEN", "", "XX", 650, "BOX 3"),
        starline(9, "5t", "FIVE", "TEE", "M", 500, "BOX 1"),
        // Not of the set: another year, another category.
        {.rn = 10, .cat = "B", .year = 1986, .company = "STARLINE", .number = "2", .last = "NO"},
        {.rn = 11, .cat = "F", .year = 1987, .company = "STARLINE", .number = "4", .last = "NO"},
        {.rn = 12, .cat = "F", .year = 1988, .company = "PRIMEGRADE", .number = "1", .last = "P1"},
        {.rn = 13,
         .cat = "F",
         .year = 1988,
         .company = "PRIMEGRADE",
         .number = "2",
         .last = "P2",
         .grade = "EX",
         .location = "BOX 4",
         .value = 200},
        {.rn = 14,
         .cat = "F",
         .year = 1988,
         .company = "PRIMEGRADE",
         .number = "2",
         .last = "P2",
         .grade = "M"},
        {.rn = 15, .cat = "F", .year = 1988, .company = "PRIMEGRADE", .number = "3", .last = "P3"},
    });
  }

  const std::string starline_missing =
      numbers({"2"}) + want("4", "KEN GARVIN JR.", "12.50") + numbers({"5", "6"}) +
      want("6T", "", "3.00") + numbers({"8", "9", "10", "11", "13", "14", "15", "16", "17", "18"}) +
      numbers({"19"}) + want("20", "ANDY VAN DORN", "") + numbers(range("", 21, 25));
  const std::string starline_spares =
      spare("3", "THREE, TOM", "EX", "3.00", "BOX 1", "3") +
      spare("7", "SEVEN", "XX", "6.50", "BOX 3", "8") +
      spare("12", "TWELVEMACINTOSHSMITHERSON, THE", "NM", "12,345.67", "SHOEBOX 10", "7") +
      spare("12", "TWELVE, TED", "VG", "0.50", "BOX 2", "5");

  PrintScenario p;
};

TEST_F(WantList, OneChecklistsMissingNumbersTenToALineAndItsWantsOnLinesOfTheirOwn) {
  reports::print_want_list(1);
  const std::string want = "\r" + want_header("22 numbers missing", "Checklist: 1987 STARLINE") +
                           heading("1987 STARLINE", "B", "STARLINE", "1987", "22 missing") +
                           starline_missing + page_end(10);
  EXPECT_TRUE(prints(p.printed(), want));
}

TEST_F(WantList, EveryChecklistWithSomethingMissingEachUnderItsHeading) {
  reports::print_want_list(std::nullopt);
  // 1988 PRIMEGRADE is complete: left out.
  const std::string want = "\r" + want_header("34 numbers missing", "Every checklist") +
                           heading("1987 STARLINE", "B", "STARLINE", "1987", "22 missing") +
                           starline_missing + "\r\n" +
                           heading("ZEPHYR 1990 HOCKEY", "H", "ZEPHYR", "1990", "12 missing") +
                           numbers(range("U", 1, 12)) + page_end(15);
  EXPECT_TRUE(prints(p.printed(), want));
}

TEST_F(WantList, TheSparesOfOneChecklistBeyondTheBestCopyByTheGradeOrder) {
  reports::print_trade_list(1);
  const std::string want = "\r" + trade_header("4 spare cards", "Checklist: 1987 STARLINE") +
                           heading("1987 STARLINE", "B", "STARLINE", "1987", "4 spares") +
                           starline_spares + page_end(6);
  EXPECT_TRUE(prints(p.printed(), want));
}

TEST_F(WantList, TheSparesOfEveryChecklistThatHasOne) {
  reports::print_trade_list(std::nullopt);
  // ZEPHYR 1990 HOCKEY has no card: left out.
  const std::string want = "\r" + trade_header("5 spare cards", "Every checklist") +
                           heading("1987 STARLINE", "B", "STARLINE", "1987", "4 spares") +
                           starline_spares + "\r\n" +
                           heading("1988 PRIMEGRADE", "F", "PRIMEGRADE", "1988", "1 spare") +
                           spare("2", "P2", "EX", "2.00", "BOX 4", "13") + page_end(10);
  EXPECT_TRUE(prints(p.printed(), want));
}

TEST_F(WantList, AChecklistWithNothingToListSaysSo) {
  struct Case {
    void (*print)(std::optional<int64_t>);
    std::optional<int64_t> checklist;
    std::string want;
  };
  const Case cases[] = {
      {reports::print_want_list, 2,
       want_header("0 numbers missing", "Checklist: 1988 PRIMEGRADE") +
           heading("1988 PRIMEGRADE", "F", "PRIMEGRADE", "1988", "0 missing") +
           body("Every number of this checklist is owned.") + page_end(3)},
      {reports::print_trade_list, 3,
       trade_header("0 spare cards", "Checklist: ZEPHYR 1990 HOCKEY") +
           heading("ZEPHYR 1990 HOCKEY", "H", "ZEPHYR", "1990", "0 spares") +
           body("No number of this checklist is held more than once.") + page_end(3)},
      {reports::print_want_list, 9,
       want_header("0 numbers missing", "Checklist: none") +
           body("The checklist is no longer there.") + page_end(1)},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(p.printer_file());
    c.print(c.checklist);
    EXPECT_TRUE(prints(p.printed(), "\r" + c.want)) << c.checklist.value_or(-1);
  }
}

TEST_F(WantList, TheRecordsOfTheFilesItReadsAreAsTheyWere) {
  read_card(7);
  const CardBuffer card = card_buffer();
  WANTLIST.clear();
  ASSERT_TRUE(WNL::CHECKLISTNUMBER.set_scaled(3));
  WANTLIST.read_by_key(WNL::NUMBERKEY);
  ASSERT_EQ(platform::error_code(), 0);
  WNL::CHECKLISTNAME = "AN EDIT NOT YET WRITTEN";
  const std::string checklist(reinterpret_cast<const char*>(&WNL::RECORD), sizeof WNL::RECORD);
  const std::string list(NUMBERLIST.view());
  const platform::RecordPointer at = WANTLIST.pointer();
  for (auto print : {reports::print_want_list, reports::print_trade_list}) {
    print(std::nullopt);
    EXPECT_EQ(card_buffer(), card);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&WNL::RECORD), sizeof WNL::RECORD),
              checklist);
    EXPECT_EQ(std::string(NUMBERLIST.view()), list);
    EXPECT_EQ(WANTLIST.pointer(), at);
  }
}

// Two checklists of many missing numbers: the first fills its page to one line short of the
// end, so the second starts the next page without the blank line; the second runs on to a
// third page under its heading again.
class WantListPages : public ::testing::Test {
 protected:
  void SetUp() override {
    add_checklist(1, "A FIRST", "B", "STARLINE", 1987, "1-500");
    add_checklist(2, "B SECOND", "B", "STARLINE", 1988, "1-600");
  }
  PrintScenario p;
};

TEST_F(WantListPages, AChecklistRunsOnToTheNextPageUnderItsHeadingAgain) {
  reports::print_want_list(std::nullopt);
  const std::vector<std::string> second = range("", 1, 600);
  const std::string want = "\r" + want_header("1,100 numbers missing", "Every checklist", 1) +
                           heading("A FIRST", "B", "STARLINE", "1987", "500 missing") +
                           numbers(range("", 1, 500)) + page_end(52) +
                           want_header("1,100 numbers missing", "Every checklist", 2) +
                           heading("B SECOND", "B", "STARLINE", "1988", "600 missing") +
                           numbers({second.begin(), second.begin() + 510}) + page_end(53) +
                           want_header("1,100 numbers missing", "Every checklist", 3) +
                           heading("B SECOND", "B", "STARLINE", "1988", "(continued)") +
                           numbers({second.begin() + 510, second.end()}) + page_end(11);
  const std::string printed = p.printed();
  EXPECT_TRUE(prints(printed, want));
  EXPECT_EQ(line_feeds(printed), 3u * 66);
}

TEST_F(WantListPages, TheSparesRunOnToTheNextPageToo) {
  std::vector<Card> cards;
  for (int i = 1; i <= 120; ++i)
    cards.push_back({.rn = i,
                     .cat = "B",
                     .year = 1988,
                     .company = "STARLINE",
                     .number = std::to_string((i + 1) / 2),
                     .last = "P"});
  add_cards(cards);
  reports::print_trade_list(2);
  std::string rows;
  for (int n = 1; n <= 60; ++n)
    rows += spare(std::to_string(n), "P", "", "0.00", "", std::to_string(2 * n));
  // The grade order is the GRADES key order: none here, and no line for it.
  const std::string head =
      header("HOBBYDEX TRADE LIST", "60 spare cards", "Checklist: B SECOND", "", kTradeHeads, 1);
  const size_t first_page = 51 * 76;  // the first 51 spare lines (76 bytes each)
  const std::string want =
      "\r" + head + heading("B SECOND", "B", "STARLINE", "1988", "60 spares") +
      rows.substr(0, first_page) + page_end(53) +
      header("HOBBYDEX TRADE LIST", "60 spare cards", "Checklist: B SECOND", "", kTradeHeads, 2) +
      heading("B SECOND", "B", "STARLINE", "1988", "(continued)") + rows.substr(first_page) +
      page_end(11);
  EXPECT_TRUE(prints(p.printed(), want));
}

TEST_F(WantListPages, CtrlEscEndsThePrintoutWithItsPageEjected) {
  Typist typist;
  // Ctrl-Esc comes while the second band (the first line of ten after the heading's) prints.
  typist.on_peek = [](Typist& t, int peek) {
    if (peek == 2) t.push_key(platform::kCtrlEsc);
  };
  platform::set_backend(&typist);
  reports::print_want_list(1);
  const std::string want = "\r" + want_header("500 numbers missing", "Checklist: A FIRST") +
                           heading("A FIRST", "B", "STARLINE", "1987", "500 missing") +
                           numbers(range("", 1, 20)) + page_end(4);
  EXPECT_TRUE(prints(p.printed(), want));
  EXPECT_EQ(typist.pending_keys(), 0u);
  platform::set_backend(&p.backend());
}

TEST(WantListEmpty, NoChecklistsAtAll) {
  PrintScenario p;
  reports::print_want_list(std::nullopt);
  EXPECT_TRUE(prints(p.printed(), "\r" + want_header("0 numbers missing", "Every checklist") +
                                      body("There are no checklists.") + page_end(1)));
}

}  // namespace
