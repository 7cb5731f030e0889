// The cards' value history and the collection's worth by day, as every writer leaves them: the
// store's change, add and delete, an import, hobbydex revalue, another program's UPDATE; the
// upgrade of a collection of the version before; hobbydex revalue's checks and messages; and
// hobbydex history's month-by-month figures against what the history itself gives.
//
// The fixture's cards are dated kFixtureDate; what a test does afterwards is dated kDay, through
// the program's clock hook (HOBBYDEX_NOW) for the built program, and the store's clock for the
// writes of this process.
#include <sqlite3.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "data/files.h"
#include "data/globals.h"
#include "fixture.h"
#include "run.h"

namespace {

namespace fs = std::filesystem;
using cli::CommandTest;

constexpr const char* kDay = "2026-07-15";
constexpr const char* kDayClock = "2026-07-15-120000";

// The rows an SQL query gives, each row's columns joined by '|' (NULL as nothing).
std::vector<std::string> rows_of(const fs::path& file, const std::string& sql) {
  std::vector<std::string> out;
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr), SQLITE_OK) << sql;
  while (s && sqlite3_step(s) == SQLITE_ROW) {
    std::string row;
    for (int c = 0; c < sqlite3_column_count(s); ++c) {
      if (c) row += '|';
      if (const unsigned char* t = sqlite3_column_text(s, c))
        row += reinterpret_cast<const char*>(t);
    }
    out.push_back(row);
  }
  sqlite3_finalize(s);
  sqlite3_close(db);
  return out;
}

// The history rows kept for the card with record number `number` (at the time of each row):
// date, record number, old and new value in hundredths.
std::vector<std::string> history_of(const fs::path& coll, int number) {
  return rows_of(coll / "CARDFILE.DAT", "SELECT day, label, old, new FROM history WHERE label = " +
                                            std::to_string(number) + " ORDER BY rowid");
}

std::vector<std::string> days_of(const fs::path& coll) {
  return rows_of(coll / "CARDFILE.DAT", "SELECT day, records, cost, value FROM days ORDER BY day");
}

std::string first_row(int number, int64_t value) {
  return std::string(cli::kFixtureDate) + "|" + std::to_string(number) + "||" +
         std::to_string(value);
}

// The fixture's four cards: their cost and value in hundredths, as the day's row keeps them.
const std::string kFixtureDay = std::string(cli::kFixtureDate) + "|4|1246262|10002649";

class HistoryTest : public CommandTest {
 public:
  cli::Result run_here(const std::vector<std::string>& args) { return hobbydex(args); }

  // Runs `write` on CARDFILE opened in the collection, with the card numbered `number` read
  // (none: no card read), the store's clock on kDay.
  void with_card(int number, const std::function<void()>& write) {
    const fs::path previous = fs::current_path();
    fs::current_path(coll_);
    reset_globals();
    platform::set_store_clock(cli::local_noon(kDay));
    CARDFILE.open();
    EXPECT_EQ(platform::error_code(), 0) << platform::error_text();
    if (number > 0) {
      EXPECT_TRUE(SCF::RECORDNUMBER.set_scaled(number));
      CARDFILE.read_by_key(SCF::RIN);
      EXPECT_EQ(platform::error_code(), 0) << platform::error_text();
    }
    write();
    EXPECT_EQ(platform::error_code(), 0) << platform::error_text();
    CARDFILE.close();
    platform::set_store_clock(std::nullopt);
    reset_globals();
    fs::current_path(previous);
  }

  fs::path coll_;

 protected:
  void SetUp() override {
    CommandTest::SetUp();
    coll_ = base_ / "coll";
    fs::create_directory(coll_);
    cli::make_collection(coll_, cli::standard_lookups(), cli::varied_cards());
    setenv("HOBBYDEX_NOW", kDayClock, 1);
  }
  void TearDown() override {
    unsetenv("HOBBYDEX_NOW");
    CommandTest::TearDown();
  }
};

const std::string kCsvHeader =
    "RECORDNUMBER,CATEGORY,ISSUEYEAR,ISSUECOMPANY,CARDNUMBER,LASTNAME,FIRSTNAME,CARDTEAM,"
    "CARDGRADE,YEARBOUGHT,COST,LOCATION,VALUE,NOTES\r\n";

struct WritePath {
  const char* name;
  std::function<void(HistoryTest&, const fs::path&)> write;
  int card;                          // the record number whose rows are looked at
  std::vector<std::string> history;  // its rows after the write
  std::vector<std::string> days;     // the day rows after the write
};

TEST_F(HistoryTest, EveryWritePathGivesExactlyTheRowsItShould) {
  const std::string changed_day = std::string(kDay) + "|4|1246262|10003149";  // 25.00 to 30.00
  const WritePath cases[] = {
      {"a change of the value through the store",
       [](HistoryTest& t, const fs::path&) {
         t.with_card(3, [] {
           EXPECT_TRUE(SCF::VALUE.set_scaled(3000));
           CARDFILE.change();
         });
       },
       3,
       {first_row(3, 2500), std::string(kDay) + "|3|2500|3000"},
       {kFixtureDay, changed_day}},
      {"a save without a change of the value",
       [](HistoryTest& t, const fs::path&) {
         t.with_card(3, [] {
           SCF::LOCATION = "BOX 9";
           CARDFILE.change();
         });
       },
       3,
       {first_row(3, 2500)},
       {kFixtureDay}},
      {"a change of the record number alone",
       [](HistoryTest& t, const fs::path&) {
         t.with_card(3, [] {
           EXPECT_TRUE(SCF::RECORDNUMBER.set_scaled(30));
           CARDFILE.change();
         });
       },
       3,
       {first_row(3, 2500)},
       {kFixtureDay}},
      {"a change of the cost alone",
       [](HistoryTest& t, const fs::path&) {
         t.with_card(3, [] {
           EXPECT_TRUE(SCF::COST.set_scaled(11700));
           CARDFILE.change();
         });
       },
       3,
       {first_row(3, 2500)},
       {kFixtureDay, std::string(kDay) + "|4|1246272|10002649"}},
      {"an add",
       [](HistoryTest& t, const fs::path&) {
         t.with_card(0, [] {
           CARDFILE.clear();
           EXPECT_TRUE(SCF::RECORDNUMBER.set_scaled(11));
           EXPECT_TRUE(SCF::COST.set_scaled(100));
           EXPECT_TRUE(SCF::VALUE.set_scaled(700));
           CARDFILE.add();
         });
       },
       11,
       {std::string(kDay) + "|11||700"},
       {kFixtureDay, std::string(kDay) + "|5|1246362|10003349"}},
      {"an import",
       [](HistoryTest& t, const fs::path& base) {
         cli::write_file(base / "in.csv",
                         kCsvHeader + "12,B,1987,TOPPERS,1,A,B,CANYON HAWKS,MT,0,2.00,,3.50,\r\n");
         const cli::Result r = t.run_here({"import", "--directory=coll", "in.csv"});
         EXPECT_EQ(r.err, "");
       },
       12,
       {std::string(kDay) + "|12||350"},
       {kFixtureDay, std::string(kDay) + "|5|1246462|10002999"}},
      {"hobbydex revalue",
       [](HistoryTest& t, const fs::path& base) {
         cli::write_file(base / "values.csv", "RECORDNUMBER,VALUE\n3,30.00\n2,1.50\n");
         const cli::Result r = t.run_here({"revalue", "--directory=coll", "values.csv"});
         EXPECT_EQ(r.out, "1 value changed; total value +5.00\n");
       },
       3,
       {first_row(3, 2500), std::string(kDay) + "|3|2500|3000"},
       {kFixtureDay, changed_day}},
      {"another program's UPDATE of VALUE",
       [](HistoryTest&, const fs::path& base) {
         platform::set_store_clock(cli::local_noon(kDay));
         sqlite3* db = nullptr;
         ASSERT_EQ(sqlite3_open((base / "coll/CARDFILE.DAT").c_str(), &db), SQLITE_OK);
         EXPECT_EQ(sqlite3_exec(db, "UPDATE records SET VALUE = 30 WHERE RECORDNUMBER = 3", nullptr,
                                nullptr, nullptr),
                   SQLITE_OK);
         sqlite3_close(db);
         platform::set_store_clock(std::nullopt);
       },
       3,
       {first_row(3, 2500), std::string(kDay) + "|3|2500|3000"},
       {kFixtureDay, changed_day}},
      {"a delete",
       [](HistoryTest& t, const fs::path&) { t.with_card(3, [] { CARDFILE.remove(); }); },
       3,
       {first_row(3, 2500), std::string(kDay) + "|3|2500|"},
       {kFixtureDay, std::string(kDay) + "|3|1234572|10000149"}},
  };
  for (const WritePath& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(coll_);
    fs::create_directory(coll_);
    cli::make_collection(coll_, cli::standard_lookups(), cli::varied_cards());
    c.write(*this, base_);
    EXPECT_EQ(history_of(coll_, c.card), c.history);
    EXPECT_EQ(days_of(coll_), c.days);
    // The other cards keep their first rows alone.
    EXPECT_EQ(history_of(coll_, 1), std::vector<std::string>{first_row(1, 9999999)});
  }
}

}  // namespace
