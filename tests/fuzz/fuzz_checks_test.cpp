// The fuzzer's checks, each shown to see the fault it is there for: a key file that does not
// agree with its data, a screen known by another's sign, a counter, a list, a form or a pick
// that is wrong.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "cards/cards.h"
#include "cards/help.h"
#include "collection.h"
#include "compare.h"
#include "data/files.h"
#include "data/globals.h"
#include "files.h"
#include "layouts.h"
#include "lookups/lookups.h"
#include "platform/store/store.h"
#include "platform/ui/keys.h"
#include "platform/ui/screen.h"
#include "shell/shell.h"
#include "testing/scenario.h"
#include "watch.h"

namespace fuzz {
namespace {

using namespace platform;
using testing_support::Scenario;

// A scenario with the watch installed, stopped before the watch goes.
struct Watched {
  Scenario s;
  Watch watch{s.backend(), s.dir()};
  Watched() { platform::set_backend(&watch); }
  // The files opened on the prepared collection of small cards.
  void open_prepared() {
    s.open_files();
    prepare_collection(false, false);
  }
  ~Watched() {
    s.stop();
    platform::set_backend(&s.backend());
  }
};

// The card with record number `number` into the card record.
void read_card(int number) {
  CARDFILE.clear();
  ASSERT_TRUE(SCF::RECORDNUMBER.set_scaled(number));
  CARDFILE.read_by_key(SCF::RIN);
  ASSERT_EQ(error_code(), 0) << error_text();
}

// A key entry changed behind the store's back as damage would (tally and change stamp as they
// were, so the file opens):
// the check finds the record away from its key.
TEST(FuzzChecks, FindAKeyEntryThatDoesNotMatchItsRecord) {
  Scenario s;
  s.open_files();
  prepare_collection(false, false);
  EXPECT_TRUE(key_problems(CARDFILE).empty());
  CARDFILE.close();

  sqlite3* db = nullptr;
  ASSERT_EQ(
      sqlite3_open_v2((s.dir() / "CARDFILE.K06").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr),
      SQLITE_OK);
  // As a flipped byte would change it: the file's change stamp stays as it was.
  ASSERT_EQ(sqlite3_exec(db, "CREATE TEMP TABLE kept AS SELECT changed FROM stamp", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, "UPDATE entries SET key = zeroblob(56) WHERE rid = 3", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  EXPECT_EQ(sqlite3_changes(db), 1);
  EXPECT_EQ(sqlite3_exec(db, "UPDATE stamp SET changed = (SELECT changed FROM kept)", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);

  CARDFILE.open();
  ASSERT_EQ(error_code(), 0) << error_text();
  const std::vector<std::string> problems = key_problems(CARDFILE);
  ASSERT_FALSE(problems.empty());
  EXPECT_EQ(problems[0].rfind("CARDFILE key NAME:", 0), 0u) << problems[0];
  for (IndexedFile* f : {&GRADES, &CARDCOMP, &TEAMS, &CATEGORY})
    EXPECT_TRUE(key_problems(*f).empty()) << f->name();
}

// Every screen the runs count as visited is known by its own sign, and not by its twin's (the
// browser and the pick list of a table, a criterion pop-up for viewing and for printing, the
// entry and the viewing form).
TEST(FuzzChecks, KnowEachScreenBySign) {
  struct Known {
    void (*procedure)();
    const char* name;
    const char* twin;
    std::vector<int> keys;  // typed after the start
  };
  const Known known[] = {
      {START, "START", nullptr, {}},
      {CARDWORKS, "CARDWORKS", nullptr, {}},
      {PRINTMENU, "PRINTMENU", nullptr, {}},
      {NAMEVIEW, "NAMEVIEW", nullptr, {}},
      {YEARVIEW, "YEARVIEW", nullptr, {}},
      {NUMBERVIEW, "NUMBERVIEW", nullptr, {}},
      {TEAMVIEW, "TEAMVIEW", "CATSVIEW", {kEnter}},
      {CATSVIEW, "CATSVIEW", "TEAMVIEW", {kEnter}},
      {COMPANYVIEW, "COMPANYVIEW", nullptr, {kEnter}},
      {NAMEVIEW, "CARDFORM", "CARDVIEW", {kIns}},
      {YEARVIEW, "CARDVIEW", "CARDFORM", {kEnter}},
      {VIEWADDHELP, "VIEWADDHELP", nullptr, {}},
      {TABLEHELP, "TABLEHELP", nullptr, {}},
      {CARDHELP, "CARDHELP", nullptr, {}},
      {ENTERCATS, "ENTERCATS", "SELECTCATS", {}},
      {SELECTCATS, "SELECTCATS", "ENTERCATS", {}},
      {ENTERCOMPANY, "ENTERCOMPANY", "SELECTCOMP", {}},
      {SELECTCOMP, "SELECTCOMP", "ENTERCOMPANY", {}},
      {ENTERTEAMS, "ENTERTEAMS", "SELECTTEAMS", {}},
      {SELECTTEAMS, "SELECTTEAMS", "ENTERTEAMS", {}},
      {ENTERGRADES, "ENTERGRADES", "SELECTGRADES", {}},
      {SELECTGRADES, "SELECTGRADES", "ENTERGRADES", {}},
      {ENTERCATS, "CATEGORYNAME", nullptr, {kEnter}},
      {ENTERCOMPANY, "COMPANYNAME", nullptr, {kEnter}},
      {ENTERTEAMS, "TEAMNAME", nullptr, {kEnter}},
      {ENTERGRADES, "GRADENAME", nullptr, {kEnter}},
      {CATEGORYHELP, "CATEGORYHELP", nullptr, {}},
      {COMPANYHELP, "COMPANYHELP", nullptr, {}},
      {TEAMHELP, "TEAMHELP", nullptr, {}},
      {GRADEHELP, "GRADEHELP", nullptr, {}},
      {ASKTEAM, "ASKTEAM", "ASKTEAMPRINT", {}},
      {ASKCATS, "ASKCATS", "ASKCATSPRINT", {}},
      {ASKCOMPANY, "ASKCOMPANY", "ASKCOMPPRINT", {}},
      {ASKTEAMPRINT, "ASKTEAMPRINT", "ASKTEAM", {}},
      {ASKCATSPRINT, "ASKCATSPRINT", "ASKCATS", {}},
      {ASKCOMPPRINT, "ASKCOMPPRINT", "ASKCOMPANY", {}},
  };
  Watched w;
  Scenario& s = w.s;
  Watch& watch = w.watch;
  w.open_prepared();
  for (const Known& k : known) {
    REQUEST = 0;
    CARDFILE.clear();
    s.run(k.procedure);
    for (int key : k.keys) s.key(key);
    const std::set<std::string> seen = watch.take_seen();
    EXPECT_TRUE(seen.count(k.name)) << k.name << "\n" << s.dump();
    if (k.twin) {
      EXPECT_FALSE(seen.count(k.twin)) << k.name << " looks like " << k.twin;
    }
    for (int i = 0; i < 10 && !s.finished(); ++i) s.key(kCtrlEsc);
    EXPECT_TRUE(s.finished()) << k.name;
  }
}

// NAMEVIEW showing one card more than the file holds is seen.
TEST(FuzzChecks, SeeACounterThatIsWrong) {
  Watched w;
  Scenario& s = w.s;
  Watch& watch = w.watch;
  w.open_prepared();
  s.run(NAMEVIEW);
  s.key(kDown);
  EXPECT_EQ(s.text(5, 68, 6), "    30");
  EXPECT_TRUE(watch.take_screen_problems().empty());

  // A card goes while NAMEVIEW waits for a key; its next cycle shows the count it kept.
  ASSERT_NO_FATAL_FAILURE(read_card(5));
  CARDFILE.remove();
  ASSERT_EQ(error_code(), 0) << error_text();
  s.key(kDown);
  const std::vector<std::string> problems = watch.take_screen_problems();
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].rfind("NAMEVIEW shows [    30] cards while the file holds 29", 0), 0u)
      << problems[0];
}

// A card that goes while NAMEVIEW shows it is seen: the page shows a row the file no longer has.
TEST(FuzzChecks, SeeAListThatIsWrong) {
  Watched w;
  Scenario& s = w.s;
  Watch& watch = w.watch;
  w.open_prepared();
  s.run(NAMEVIEW);
  s.key(kDown);
  EXPECT_TRUE(watch.take_screen_problems().empty());
  EXPECT_EQ(watch.lists_checked().at("NAMEVIEW"), 2);

  // A card of the first page (AARON HANK, record 2) goes behind NAMEVIEW's back.
  ASSERT_NO_FATAL_FAILURE(read_card(2));
  ASSERT_EQ(SCF::LASTNAME.trimmed(), "AARON");
  CARDFILE.remove();
  ASSERT_EQ(error_code(), 0) << error_text();
  s.key(kDown);
  const std::vector<std::string> problems = watch.take_screen_problems();
  ASSERT_EQ(problems.size(), 2u);  // the counter, and the list
  EXPECT_EQ(problems[1].rfind("NAMEVIEW shows rows that are not records following one another", 0),
            0u)
      << problems[1];
}

// A form that opens on another record than the bar's row is seen: here the card under the bar
// was changed behind NAMEVIEW's back, so the row shows the old name and the form the new one.
TEST(FuzzChecks, SeeAFormThatShowsAnotherRecord) {
  Watched w;
  Scenario& s = w.s;
  Watch& watch = w.watch;
  w.open_prepared();
  s.run(NAMEVIEW);
  s.key(kEnter);
  EXPECT_EQ(s.text(11, 42, 5), "AARON");
  s.key(kCtrlEsc);
  EXPECT_EQ(watch.lists_checked().at("NAMEVIEW form"), 1);
  EXPECT_TRUE(watch.take_screen_problems().empty());

  // The first card in name order (AARON BABE, record 14) gets another first name.
  ASSERT_NO_FATAL_FAILURE(read_card(14));
  ASSERT_EQ(SCF::FIRSTNAME.trimmed(), "BABE");
  SCF::FIRSTNAME = "ALBERT";
  CARDFILE.change();
  ASSERT_EQ(error_code(), 0) << error_text();
  s.key(kEnter);
  const std::vector<std::string> problems = watch.take_screen_problems();
  ASSERT_FALSE(problems.empty());
  EXPECT_EQ(problems.back().rfind("the form shows another card than the bar's row", 0), 0u)
      << problems.back();
}

// A form left with Esc while its file changed is seen (here the change comes from behind the
// program's back while the category form waits).
TEST(FuzzChecks, SeeAFormLeftWithEscThatWrote) {
  Watched w;
  Scenario& s = w.s;
  Watch& watch = w.watch;
  w.open_prepared();
  s.run(ENTERCATS);
  s.key(kEnter);  // the category form, to change BASEBALL
  EXPECT_EQ(s.text(15, 7, 30).find("Record will be Changed") != std::string::npos, true);
  s.key(kEsc);  // back in the list: nothing was written
  EXPECT_TRUE(watch.take_screen_problems().empty());
  EXPECT_EQ(watch.lists_checked().at("CATEGORYNAME left"), 1);

  s.key(kEnter);
  CAT::CATCODE = "H";
  CATEGORY.read_by_key(CAT::SPORTCAT);
  ASSERT_EQ(error_code(), 0) << error_text();
  CATEGORY.remove();
  ASSERT_EQ(error_code(), 0) << error_text();
  s.key(kEsc);
  const std::vector<std::string> problems = watch.take_screen_problems();
  ASSERT_FALSE(problems.empty());
  EXPECT_EQ(problems[0].rfind("CATEGORYNAME left with Esc has written to CATEGORY:\n  was [", 0),
            0u)
      << problems[0];
}

// The card form showing another value than the one picked from a lookup table is seen (here
// the highlighted team is renamed behind the program's back before Enter picks it).
TEST(FuzzChecks, SeeAPickThatDoesNotArrive) {
  Watched w;
  Scenario& s = w.s;
  Watch& watch = w.watch;
  w.open_prepared();
  CARDFILE.clear();
  ASSERT_TRUE(SCF::RECORDNUMBER.set_scaled(31));
  REQUEST = request::kAdd;
  s.run(CARDFORM);
  for (std::string_view field : {"B", "TOPPS", "1", "1990", "MT", "SMITH", "JOHN"}) {
    s.type(field);
    s.key(kEnter);
  }
  s.type("Y");
  s.key(kEnter);  // no team Y: the team table opens to pick one, on YANKEES
  s.key(kEnter);
  EXPECT_EQ(s.text(13, 42, 7), "YANKEES") << s.dump();
  EXPECT_TRUE(watch.take_screen_problems().empty());
  EXPECT_EQ(watch.lists_checked().at("TEAMS pick"), 1);

  s.key(kUp);
  s.type("Q");    // QANKEES
  s.key(kEnter);  // the table again, on YANKEES
  TMS::TEAMS = "YANKEES";
  TEAMS.read_by_key(TMS::TEAMKEY);
  ASSERT_EQ(error_code(), 0) << error_text();
  TMS::TEAMS = "YANKS";
  TEAMS.change();
  ASSERT_EQ(error_code(), 0) << error_text();
  s.key(kEnter);
  EXPECT_EQ(s.text(13, 42, 7), "YANKS  ") << s.dump();
  const std::vector<std::string> problems = watch.take_screen_problems();
  ASSERT_FALSE(problems.empty());
  EXPECT_EQ(problems.back().rfind("the card form shows [YANKS", 0), 0u) << problems.back();
}

// A filtered list showing the cards of another value than its title names is seen.
TEST(FuzzChecks, SeeAFilteredListOfAnotherValue) {
  Scenario s;
  s.open_files();
  prepare_collection(false, false);
  const auto disk = records_on_disk(s.dir(), cardfile_spec());
  ASSERT_TRUE(disk);
  const ListScreen& teams =
      *std::find_if(list_screens().begin(), list_screens().end(),
                    [](const ListScreen& l) { return l.name == std::string_view("TEAMVIEW"); });
  // The METS cards in the order of the team key, on the list's rows.
  std::vector<const DiskRecord*> mets;
  for (const DiskRecord& r : *disk)
    if (std::string_view(
            reinterpret_cast<const char*>(r.bytes.data()) + offsetof(SCF::Record, CARDTEAM), 4) ==
        "METS")
      mets.push_back(&r);
  std::sort(mets.begin(), mets.end(), [&](const DiskRecord* a, const DiskRecord* b) {
    const int c = compare_by_key(cardfile_spec(), SCF::TEAM, a->bytes.data(), b->bytes.data());
    return c != 0 ? c < 0 : a->pointer < b->pointer;
  });
  ASSERT_EQ(mets.size(), 6u);
  Grid grid{};
  for (auto& row : grid)
    for (Cell& c : row) c.attr = 0x70;  // the list's rows, without a bar
  for (size_t i = 0; i < mets.size(); ++i) {
    const std::string row = shown_row(teams, mets[i]->bytes.data());
    size_t at = 0;
    for (const ListColumn& c : teams.columns) {
      const int width = c.year ? 4 : c.width;
      for (int k = 0; k < width; ++k)
        grid[teams.top + static_cast<int>(i) - 1][c.col + k - 1].ch =
            static_cast<uint8_t>(row[at++]);
    }
  }
  const std::set<std::string> cubs = {std::string(String<30>("CUBS").view())},
                              mets_only = {std::string(String<30>("METS").view())};
  EXPECT_EQ(list_problem(teams, grid, *disk, true, nullptr, &mets_only), "");
  EXPECT_NE(list_problem(teams, grid, *disk, true, nullptr, &cubs), "");
}

}  // namespace
}  // namespace fuzz
