// A damaged key file met by a printout: the read that fails while a list or form reads it is
// told with the program-stop box, and the printout ends there as on Ctrl-Esc, the page
// ejected and the card read back, instead of printing the same card again and again.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "data/files.h"
#include "platform/ui/keys.h"
#include "reports/reports.h"
#include "testing/print_check.h"

namespace {

using namespace reports_testing;
using testing_support::add_cards;
using testing_support::Card;

// The same team, category, company and year, so that every list holds all three, and in each
// key's order by record number.
std::vector<Card> three_cards() {
  std::vector<Card> cards;
  const char* names[] = {"AARON", "BRETT", "CAREW"};
  for (int i = 1; i <= 3; ++i)
    cards.push_back({.rn = i,
                     .cat = "B",
                     .year = 1975,
                     .company = "TOPPS",
                     .number = std::to_string(i),
                     .last = names[i - 1],
                     .team = "ANGELS",
                     .value = 100 * i});
  return cards;
}

// Points the entry of record `rid` in a key file at a record that is not there, as a flipped
// byte can (the file's tally and change stamp stay as they were); the open does not see it, the
// read that meets it does.
void damage_key(const std::string& key_file, int rid) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(key_file.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "CREATE TEMP TABLE kept AS SELECT changed FROM stamp", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  const std::string sql = "UPDATE entries SET rid = rid + 1000 WHERE rid = " + std::to_string(rid);
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
      << sqlite3_errmsg(db);
  EXPECT_EQ(sqlite3_changes(db), 1);
  EXPECT_EQ(sqlite3_exec(db, "UPDATE stamp SET changed = (SELECT changed FROM kept)", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
}

void print_team() {
  SCF::CARDTEAM = "ANGELS";
  print_team_list();
}
void print_category() {
  SCF::CATEGORY = "B";
  print_category_list();
}
void print_company() {
  SCF::ISSUECOMPANY = "TOPPS";
  print_company_list();
}
void print_brett() {
  ASSERT_TRUE(SCF::RECORDNUMBER.set_scaled(2));
  PRINTCARD();
}

TEST(DamagedPrintout, AReadThatFailsIsToldAndEndsThePrintoutAsCtrlEscWould) {
  struct Case {
    const char* name;
    void (*print)();
    const char* key_file;  // the key the printout reads in
    int abort_peek;        // the look at the keyboard that ends the same list where it fails
  };
  const Case cases[] = {
      {"collection list", CARDLIST, "CARDFILE.K06", 1},
      {"team list", print_team, "CARDFILE.K07", 1},
      // The key is the category alone: the entry, named for record 1002, comes after CAREW's.
      {"category list", print_category, "CARDFILE.K08", 2},
      // The catalogue looks once after its group header.
      {"company catalogue", print_company, "CARDFILE.K03", 2},
      // The card form finds no card to print: the single CR only.
      {"card form", print_brett, "CARDFILE.K01", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // What the list prints of the cards but BRETT when Ctrl-Esc ends it where the damage is.
    std::string aborted = "\r";
    if (c.abort_peek > 0) {
      PrintScenario s;
      std::vector<Card> cards = three_cards();
      cards.erase(cards.begin() + 1);
      add_cards(cards);
      Typist typist;
      typist.on_peek = [&](Typist& t, int peek) {
        if (peek == c.abort_peek) t.push_key(platform::kCtrlEsc);
      };
      platform::set_backend(&typist);
      c.print();
      aborted = s.printed();
      ASSERT_NE(aborted.find("AARON"), std::string::npos);
    }

    PrintScenario s;
    add_cards(three_cards());
    CARDFILE.close();
    damage_key(c.key_file, 2);  // BRETT's entry
    CARDFILE.open();
    ASSERT_EQ(platform::error_code(), 0) << platform::error_text();
    read_card(3);
    const CardBuffer before = card_buffer();
    s.run(c.print);
    ASSERT_TRUE(s.idle());
    EXPECT_NE(s.dump().find("'Error: KEY FILE MUST BE REBUILT in CARDFILE'"), std::string::npos)
        << s.dump();
    EXPECT_NE(s.dump().find("Press Esc to quit program, Enter to continue"), std::string::npos);
    s.key(platform::kEnter);
    ASSERT_TRUE(s.finished()) << s.dump();
    EXPECT_EQ(visible(s.printed()), visible(aborted));
    EXPECT_EQ(s.printed().find("BRETT"), std::string::npos);
    EXPECT_EQ(card_buffer(), before);
  }
}

}  // namespace
