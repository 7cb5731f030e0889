// The cards' value history and the collection's worth by day, as every writer leaves them: the
// store's change, add and delete, an import, hobbydex revalue, another program's UPDATE; the
// upgrade of a collection of the version before; hobbydex revalue's checks and messages; and
// hobbydex history's month-by-month figures against what the history itself gives.
//
// The fixture's cards are dated kFixtureDate; what a test does afterwards is dated kDay, through
// the program's clock hook (HOBBYDEX_NOW) for the built program, and the store's clock for the
// writes of this process.
#include <sqlite3.h>

#include <algorithm>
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

// kDay and kDayClock must name the same day: the first dates the writes of this process, the
// second those of the built program, and the tests expect one date from both.
constexpr const char* kDay = "2026-07-15";
constexpr const char* kDayClock = "2026-07-15-120000";

// The rows an SQL query gives, each row's columns joined by '|' (NULL as nothing).
std::vector<std::string> rows_of(const fs::path& file, const std::string& sql) {
  std::vector<std::string> out;
  sqlite3* db = nullptr;
  // Opened for reading only, so looking at a collection cannot change the bytes that some tests
  // compare.
  EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr), SQLITE_OK) << sql;
  // After a failed prepare the statement is null, so the loop is skipped and the result is empty;
  // finalizing a null statement does nothing.
  while (s && sqlite3_step(s) == SQLITE_ROW) {
    std::string row;
    for (int c = 0; c < sqlite3_column_count(s); ++c) {
      if (c) row += '|';
      // The text of an SQL NULL is a null pointer, and appending it would be undefined. A first
      // row, which has no old value, so reads 2026-06-01|3||2500.
      if (const unsigned char* t = sqlite3_column_text(s, c))
        row += reinterpret_cast<const char*>(t);
    }
    out.push_back(row);
  }
  // The statement goes before the connection: sqlite3_close refuses to close while one is left.
  sqlite3_finalize(s);
  sqlite3_close(db);
  return out;
}

// The history rows kept for the card with record number `number` (at the time of each row):
// date, record number, old and new value in hundredths.
std::vector<std::string> history_of(const fs::path& coll, int number) {
  // The label column holds the number a card had when the row was written, so a card renumbered
  // later keeps its old rows under the old number. The rowid gives the order of writing, which the
  // day cannot do for two rows of one day.
  return rows_of(coll / "CARDFILE.DAT", "SELECT day, label, old, new FROM history WHERE label = " +
                                            std::to_string(number) + " ORDER BY rowid");
}

// One row a day: the date, the number of cards, and the sums of their costs and values in
// hundredths.
std::vector<std::string> days_of(const fs::path& coll) {
  return rows_of(coll / "CARDFILE.DAT", "SELECT day, records, cost, value FROM days ORDER BY day");
}

// The row a card gets when it is added: no old value, so first_row(3, 2500) is 2026-06-01|3||2500.
std::string first_row(int number, int64_t value) {
  return std::string(cli::kFixtureDate) + "|" + std::to_string(number) + "||" +
         std::to_string(value);
}

// The fixture's four cards: their cost and value in hundredths, as the day's row keeps them.
const std::string kFixtureDay = std::string(cli::kFixtureDate) + "|4|1246262|10002649";

// Gives each test a fresh collection dated kFixtureDate and a program clock set to kDay. What the
// write paths use is public because they reach it through a HistoryTest&, and C++ does not let a
// derived test class use protected members through a reference to its base.
class HistoryTest : public CommandTest {
 public:
  cli::Result run_here(const std::vector<std::string>& args) { return hobbydex(args); }

  // Runs `write` on CARDFILE opened in the collection, with the card numbered `number` read
  // (none: no card read), the store's clock on kDay.
  void with_card(int number, const std::function<void()>& write) {
    const fs::path previous = fs::current_path();
    fs::current_path(coll_);
    reset_globals();
    // Set before the write, because history and day rows take their date from this clock.
    platform::set_store_clock(cli::local_noon(kDay));
    CARDFILE.open();
    EXPECT_EQ(platform::error_code(), 0) << platform::error_text();
    if (number > 0) {
      EXPECT_TRUE(SCF::RECORDNUMBER.set_scaled(number));
      CARDFILE.read_by_key(SCF::RIN);
      EXPECT_EQ(platform::error_code(), 0) << platform::error_text();
    }
    write();
    // Looked at before close(), so that the code is the write's own.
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
    // The environment passes to the program the tests start. The collection above is dated by the
    // store's clock instead, so its rows keep kFixtureDate.
    setenv("HOBBYDEX_NOW", kDayClock, 1);
  }
  void TearDown() override {
    // The environment belongs to the whole test process, and a clock left set would date the
    // commands of later tests.
    unsetenv("HOBBYDEX_NOW");
    CommandTest::TearDown();
  }
};

// Fourteen columns; a line put below this header needs thirteen commas, the last of them before an
// empty NOTES.
const std::string kCsvHeader =
    "RECORDNUMBER,CATEGORY,ISSUEYEAR,ISSUECOMPANY,CARDNUMBER,LASTNAME,FIRSTNAME,CARDTEAM,"
    "CARDGRADE,YEARBOUGHT,COST,LOCATION,VALUE,NOTES\r\n";

// One way of writing to a collection and the complete rows expected after it. The lists are
// compared whole, so a row too many fails just as a missing one does.
struct WritePath {
  const char* name;
  std::function<void(HistoryTest&, const fs::path&)> write;
  int card;                          // the record number whose rows are looked at
  std::vector<std::string> history;  // its rows after the write
  std::vector<std::string> days;     // the day rows after the write
};

TEST_F(HistoryTest, EveryWritePathGivesExactlyTheRowsItShould) {
  // The value total rises by the 5.00 that card 3 gains: 10002649 + 500 = 10003149. The cost and
  // the number of cards stay.
  const std::string changed_day = std::string(kDay) + "|4|1246262|10003149";  // 25.00 to 30.00
  const WritePath cases[] = {
      {"a change of the value through the store",
       [](HistoryTest& t, const fs::path&) {
         // A changed value gives one history row with old and new value, and a row for the new
         // day. The fixture's day keeps its own figures.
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
           // Neither value nor cost changes, so the save leaves no trace: no history row, and no
           // row for kDay either.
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
           // The value is the same, so there is no new row, and the old one keeps label 3 although
           // the card is now 30. The day's figures do not depend on the number.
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
           // The history follows values alone, but the day's row holds the cost too: 11690 to
           // 11700 takes the total from 1246262 to 1246272.
           EXPECT_TRUE(SCF::COST.set_scaled(11700));
           CARDFILE.change();
         });
       },
       3,
       {first_row(3, 2500)},
       {kFixtureDay, std::string(kDay) + "|4|1246272|10002649"}},
      {"an add",
       [](HistoryTest& t, const fs::path&) {
         // No card is read first. The new one brings the day to 5 cards, with 100 more in cost and
         // 700 more in value.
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
         // Cost 2.00 and value 3.50 add 200 and 350 hundredths to the day's totals. The card's row
         // has no old value, as with an add through the store.
         cli::write_file(base / "in.csv",
                         kCsvHeader + "12,B,1987,TOPPERS,1,A,B,CANYON HAWKS,MT,0,2.00,,3.50,\r\n");
         const cli::Result r = t.run_here({"import", "--directory=coll", "in.csv"});
         EXPECT_EQ(r.err, "");
       },
       12,
       {std::string(kDay) + "|12||350"},
       {kFixtureDay, std::string(kDay) + "|5|1246462|10002999"}},
      {"an import undone: its cards' history goes with them",
       [](HistoryTest& t, const fs::path& base) {
         cli::write_file(base / "in.csv",
                         kCsvHeader + "12,B,1987,TOPPERS,1,A,B,CANYON HAWKS,MT,0,2.00,,3.50,\r\n");
         EXPECT_EQ(t.run_here({"import", "--directory=coll", "in.csv"}).err, "");
         // Undoing differs from a delete: the card leaves no history at all, where a delete leaves
         // a closing row without a new value. The row for kDay stays, with its figures back at the
         // fixture's.
         const cli::Result r = t.run_here({"import", "--undo-last", "--directory=coll"});
         EXPECT_EQ(r.status, 0) << r.err;
       },
       12,
       {},
       {kFixtureDay, std::string(kDay) + "|4|1246262|10002649"}},
      {"hobbydex revalue",
       [](HistoryTest& t, const fs::path& base) {
         // Card 2 is already worth 1.50, so its line counts as no change and just one value is
         // reported: 30.00 - 25.00 = +5.00.
         cli::write_file(base / "values.csv", "RECORDNUMBER,VALUE\n3,30.00\n2,1.50\n");
         const cli::Result r = t.run_here({"revalue", "--directory=coll", "values.csv"});
         EXPECT_EQ(r.out, "1 value changed; total value +5.00\n");
       },
       3,
       {first_row(3, 2500), std::string(kDay) + "|3|2500|3000"},
       {kFixtureDay, changed_day}},
      {"another program's UPDATE of VALUE",
       [](HistoryTest&, const fs::path& base) {
         // The history is kept by triggers inside the data file, so plain SQL that knows nothing
         // of the store gets its rows as well. The clock is set here because the statement runs in
         // this process.
         platform::set_store_clock(cli::local_noon(kDay));
         sqlite3* db = nullptr;
         ASSERT_EQ(sqlite3_open((base / "coll/CARDFILE.DAT").c_str(), &db), SQLITE_OK);
         // The column holds the value in whole units, so 30 here becomes 3000 in the history,
         // which counts in hundredths.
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
    // Each case starts from a new collection; otherwise the rows and totals of one write would
    // show up in the next.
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

// A collection of the version before the history (the version this program's last one made):
// the fixture's collection with the history's tables and triggers taken out of CARDFILE.DAT and
// that version's number in its stamp.
void make_earlier_collection(const fs::path& dir) {
  cli::make_collection(dir, cli::standard_lookups(), cli::varied_cards());
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir / "CARDFILE.DAT").c_str(), &db), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  // Stays 0 if the stamp cannot be read.
  int64_t stamp = 0;
  if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &s, nullptr) == SQLITE_OK &&
      sqlite3_step(s) == SQLITE_ROW)
    stamp = sqlite3_column_int64(s, 0);
  // Ends the read of the stamp before the tables are dropped; SQLite refuses to drop a table while
  // a statement of the same connection is still active.
  sqlite3_finalize(s);
  std::string sql;
  // The triggers go too. They fire on writes to the records, so they would outlive the two tables,
  // and the next write to a card would fail for want of them.
  for (const char* t :
       {"records_history_added", "records_history_changed", "records_history_removed",
        "records_days_added", "records_days_changed", "records_days_removed"})
    sql += std::string("DROP TRIGGER ") + t + ";";
  // The version sits above the low 24 bits of the stamp, which are kept: a stamp with 0x000123 in
  // them becomes 0x03000123.
  sql += "DROP TABLE history; DROP TABLE days; PRAGMA user_version = " +
         std::to_string((stamp & 0xFFFFFF) | (3 << 24)) + ";";
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

// The contents of key files CARDFILE.K01 to K08 by name, so that two snapshots can be compared
// byte for byte.
std::map<std::string, std::string> key_files(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (int k = 1; k <= 8; ++k) {
    const std::string name = "CARDFILE.K0" + std::to_string(k);
    out[name] = cli::read_file(dir / name);
  }
  return out;
}

TEST_F(HistoryTest, ACollectionOfTheVersionBeforeIsReadAsItIsAndUpgradedByItsFirstWrite) {
  const fs::path old = base_ / "old";
  fs::create_directory(old);
  make_earlier_collection(old);
  // Both snapshots are taken before a command runs: the data file must stay the same through the
  // reads, the key files even through the upgrade.
  const std::string data = cli::read_file(old / "CARDFILE.DAT");
  const auto keys = key_files(old);

  // What only reads leaves the file as it is: no history yet.
  const cli::Result exported = run_here({"export", "--format=json", "--directory=old"});
  EXPECT_EQ(exported.status, 0) << exported.err;
  EXPECT_NE(exported.out.find("\"history\": []\n}\n"), std::string::npos) << exported.out;
  const cli::Result checked = run_here({"check", "--directory=old"});
  EXPECT_EQ(checked.out, "18 files and 4 cards checked: the collection is sound\n") << checked.err;
  const cli::Result months = run_here({"history", "--format=csv", "--directory=old"});
  // Without history there is no first month to start from, so the header stands alone.
  EXPECT_EQ(months.out, "MONTH,CARDS,COST,VALUE,GAIN\r\n") << months.err;
  cli::write_file(base_ / "values.csv", "RECORDNUMBER,VALUE\n3,30.00\n");
  const cli::Result dry = run_here({"revalue", "--dry-run", "--directory=old", "values.csv"});
  EXPECT_EQ(dry.out, "1 value would change; total value +5.00 (a dry run: nothing was written)\n")
      << dry.err;
  // Compared once, after the export, the check, the history and the dry run, so a write by any of
  // the four shows.
  EXPECT_EQ(cli::read_file(old / "CARDFILE.DAT"), data);

  // The first write upgrades it: the present values are the first rows, dated that day, the
  // day's row from them, and no key file is rebuilt.
  const cli::Result r = run_here({"revalue", "--directory=old", "values.csv"});
  EXPECT_EQ(r.out, "1 value changed; total value +5.00\n") << r.err;
  // Upgrade and change fall on the same day, so card 3 has two rows of kDay: its value as found,
  // then the new one.
  EXPECT_EQ(history_of(old, 3), (std::vector<std::string>{std::string(kDay) + "|3||2500",
                                                          std::string(kDay) + "|3|2500|3000"}));
  // A value of 0 is still a value and gets its first row like the others.
  EXPECT_EQ(history_of(old, 10), std::vector<std::string>{std::string(kDay) + "|10||0"});
  // One row, not two: the change updates the day row that the upgrade made, 10002649 + 500 =
  // 10003149.
  EXPECT_EQ(days_of(old), std::vector<std::string>{std::string(kDay) + "|4|1246262|10003149"});
  EXPECT_EQ(key_files(old), keys);
  EXPECT_EQ(run_here({"check", "--directory=old"}).out,
            "18 files and 4 cards checked: the collection is sound\n");
}

// Card values moved over several months, cards added and removed, each on a day of its own;
// then the months of hobbydex history against the figures the test works out from the history
// rows themselves (the value and the number of cards) and from what it wrote (the cost).
TEST_F(HistoryTest, TheMonthsAreTheFiguresAtTheEndOfEachMonthAsTheHistoryGivesThem) {
  // A fixed seed repeats the same run each time. The draws use % instead of a standard
  // distribution, whose results may differ between libraries.
  std::mt19937_64 rng(20260601);
  const fs::path previous = fs::current_path();
  fs::current_path(coll_);
  reset_globals();
  // The file stays open over all the days; the clock moves underneath it.
  CARDFILE.open();
  ASSERT_EQ(platform::error_code(), 0);
  // The test's own record of the cards now in the collection and their costs, starting with the
  // fixture's. It is needed because the history rows hold no costs.
  std::map<int64_t, int64_t> cost_of{{1, 5}, {2, 0}, {3, 11690}, {10, 1234567}};
  // The sum of the four costs above: 5 + 0 + 11690 + 1234567.
  std::map<std::string, int64_t> cost_at_month_end{{"2026-06", 1246262}};
  // Counts up from above the fixture's highest number, so no number is used twice, not even that
  // of a removed card.
  int64_t next_number = 11;
  // Days from 2026-06-03 to 2026-12-27, some months without a change at all (September).
  std::vector<std::string> days;
  // Days 3, 7, 11 and so on to 27 make seven a month, 42 in all, with three operations on each.
  for (int month : {6, 7, 8, 10, 11, 12})
    for (int day = 3; day <= 27; day += 4) {
      char d[16];
      std::snprintf(d, sizeof d, "2026-%02d-%02d", month, day);
      days.push_back(d);
    }
  for (const std::string& day : days) {
    platform::set_store_clock(cli::local_noon(day.c_str()));
    for (int op = 0; op < 3; ++op) {
      // The map is never empty here, so the remainder is defined: a card is removed only while
      // more than two are left.
      const auto pick = std::next(cost_of.begin(), static_cast<long>(rng() % cost_of.size()));
      // 0 adds a card, 1 removes one, 2 changes value and cost, and 3 to 5 change the value alone.
      // When too few cards are left, 1 changes a value as well.
      const int kind = static_cast<int>(rng() % 6);
      if (kind == 0) {
        CARDFILE.clear();
        EXPECT_TRUE(SCF::RECORDNUMBER.set_scaled(next_number));
        const int64_t cost = static_cast<int64_t>(rng() % 5000);
        EXPECT_TRUE(SCF::COST.set_scaled(cost));
        EXPECT_TRUE(SCF::VALUE.set_scaled(static_cast<int64_t>(rng() % 90000)));
        CARDFILE.add();
        cost_of[next_number++] = cost;
      } else {
        EXPECT_TRUE(SCF::RECORDNUMBER.set_scaled(pick->first));
        // Fills the global fields from the card, so the change below alters just what is set after
        // this.
        CARDFILE.read_by_key(SCF::RIN);
        ASSERT_EQ(platform::error_code(), 0);
        if (kind == 1 && cost_of.size() > 2) {
          CARDFILE.remove();
          // The iterator is dead after this and is not used again in this round.
          cost_of.erase(pick);
        } else {
          EXPECT_TRUE(SCF::VALUE.set_scaled(static_cast<int64_t>(rng() % 900000)));
          if (kind == 2) {
            const int64_t cost = static_cast<int64_t>(rng() % 5000);
            EXPECT_TRUE(SCF::COST.set_scaled(cost));
            pick->second = cost;
          }
          CARDFILE.change();
        }
      }
      ASSERT_EQ(platform::error_code(), 0) << platform::error_text();
    }
    int64_t cost = 0;
    for (const auto& [number, c] : cost_of) cost += c;
    // Each day overwrites the entry of its month, so the last day's total is what remains.
    cost_at_month_end[day.substr(0, 7)] = cost;
  }
  CARDFILE.close();
  platform::set_store_clock(std::nullopt);
  reset_globals();
  fs::current_path(previous);

  // Each card's value at the end of a month: its last history row until then.
  struct Row {
    std::string day;
    int64_t rid;
    std::optional<int64_t> value;
  };
  std::vector<Row> rows;
  // rows_of gives NULL as empty text, which stoll would throw on, so a removal is spelled out as a
  // word.
  for (const std::string& r :
       rows_of(coll_ / "CARDFILE.DAT",
               "SELECT day, rid, ifnull(new, 'none') FROM history ORDER BY rowid")) {
    // In 2026-06-03|5|1200 the bars are at 10 and 12, which gives the day, rid 5 and value 1200.
    const size_t a = r.find('|'), b = r.find('|', a + 1);
    const std::string v = r.substr(b + 1);
    rows.push_back({r.substr(0, a), std::stoll(r.substr(a + 1, b - a - 1)),
                    v == "none" ? std::nullopt : std::optional<int64_t>(std::stoll(v))});
  }
  std::string expected = "MONTH,CARDS,COST,VALUE,GAIN\r\n";
  // The sign is printed apart from the digits: -5 / 100 is 0, so without this -0.05 would lose its
  // minus.
  const auto money = [](int64_t v) {
    char out[32];
    std::snprintf(out, sizeof out, "%s%lld.%02lld", v < 0 ? "-" : "",
                  static_cast<long long>((v < 0 ? -v : v) / 100),
                  static_cast<long long>((v < 0 ? -v : v) % 100));
    return std::string(out);
  };
  // Declared outside the loop so that September, which has no entry, goes on with August's cost.
  int64_t cost = 0;
  std::vector<std::string> lines;
  for (int month = 6; month <= 12; ++month) {
    char m[16];
    std::snprintf(m, sizeof m, "2026-%02d", month);
    // The rows come in the order of writing, so a later one replaces an earlier one of the same
    // card. Dates in this form sort as text, which is why comparing the first seven characters is
    // enough.
    std::map<int64_t, std::optional<int64_t>> last;
    for (const Row& r : rows)
      if (r.day.substr(0, 7) <= m) last[r.rid] = r.value;
    int64_t cards = 0, value = 0;
    // Removed cards are still in the map, with an empty value, and count neither as a card nor in
    // the total.
    for (const auto& [rid, v] : last)
      if (v) {
        ++cards;
        value += *v;
      }
    if (cost_at_month_end.count(m)) cost = cost_at_month_end[m];
    lines.push_back(std::string(m) + "," + std::to_string(cards) + "," + money(cost) + "," +
                    money(value) + "," + money(value - cost) + "\r\n");
  }
  // The program lists the newest month first, while the lines were built oldest first.
  for (auto l = lines.rbegin(); l != lines.rend(); ++l) expected += *l;
  // The list runs up to the month of the clock; with kDay still set it could not be expected to
  // end in December.
  setenv("HOBBYDEX_NOW", "2026-12-31-120000", 1);
  const cli::Result r = run_here({"history", "--format=csv", "--directory=coll"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, expected);
  // Months go on to the current one with the last figures.
  setenv("HOBBYDEX_NOW", "2027-02-10-120000", 1);
  const std::string later = run_here({"history", "--format=csv", "--directory=coll"}).out;
  // Cuts off the seven characters of 2026-12 and keeps the rest, from the comma to the line end,
  // to be put after the two new months.
  const std::string december = lines.back().substr(7);
  EXPECT_EQ(later, "MONTH,CARDS,COST,VALUE,GAIN\r\n2027-02" + december + "2027-01" + december +
                       expected.substr(std::string("MONTH,CARDS,COST,VALUE,GAIN\r\n").size()));
}

TEST_F(HistoryTest, RevalueRefusesAFileWithAnyBadLineAndChangesNothing) {
  const struct {
    const char* file;
    std::string err;
  } cases[] = {
      {"RECORDNUMBER,VALUE\n3,30.00\n77,1.00\n3,2.00\n",
       "v.csv:3: RECORDNUMBER: no card has record number 77\n"
       "v.csv:4: names the card of line 2 again\n"
       "hobbydex: nothing changed: 2 problems in 2 lines\n"},
      {"RECORDNUMBER,VALUE\n3,abc\n2,\n1,100000.00\n",
       "v.csv:2: VALUE: not a number of the form ##,##0.00\n"
       "v.csv:3: VALUE: required\n"
       "v.csv:4: VALUE: not a number of the form ##,##0.00\n"
       "hobbydex: nothing changed: 3 problems in 3 lines\n"},
      {"RECORDNUMBER,PRICE\n3,1.00\n",
       "v.csv:1: PRICE: unknown column\n"
       "v.csv:1: VALUE: missing: the file gives no new values\n"
       "hobbydex: nothing changed: 2 problems in 1 line\n"},
      {"CATEGORY,ISSUECOMPANY,ISSUEYEAR,CARDNUMBER,LASTNAME,FIRSTNAME,VALUE\n"
       "B,TOPPERS,1987,12A,\"O'NEIL, JR.\",SAM,9.00\n"
       "B,TOPPERS,1987,12A,O'NEIL,SAM,9.00\n"
       "B,Toppers,2001,100,smith,ann,1.00\n"
       "B,TOPPERS,2001,100,SMITH,ANN,2.00\n",
       "v.csv:3: matches no card\n"
       "v.csv:4: matches 2 cards; give RECORDNUMBER\n"
       "v.csv:5: matches 2 cards; give RECORDNUMBER\n"
       "hobbydex: nothing changed: 3 problems in 3 lines\n"},
      {"LASTNAME,VALUE\nSMITH,1.00\n",
       "v.csv:1: CATEGORY: missing: a line without RECORDNUMBER needs it\n"},
      {"RECORDNUMBER,VALUE\n,1.00\n", "v.csv:2: matches no card\n"},
  };
  // A second card with the same six naming columns as card 2.
  std::vector<cli::Card> cards = cli::varied_cards();
  // With card 20 a copy of card 2, the six columns fit both cards, and a line without RECORDNUMBER
  // must be refused instead of changing one of them.
  cli::Card twin =
      *std::find_if(cards.begin(), cards.end(), [](const cli::Card& c) { return c.number == 2; });
  twin.number = 20;
  cards.push_back(twin);
  fs::remove_all(coll_);
  fs::create_directory(coll_);
  cli::make_collection(coll_, cli::standard_lookups(), cards);
  const std::string before = cli::read_file(coll_ / "CARDFILE.DAT");
  for (const auto& c : cases) {
    cli::write_file(base_ / "v.csv", c.file);
    const cli::Result r = run_here({"revalue", "--directory=coll", "v.csv"});
    EXPECT_EQ(r.status, 1) << c.file;
    // Compares as much as the case gives: the entry for LASTNAME,VALUE states only the first of
    // its messages.
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << c.file;
    EXPECT_EQ(r.out, "");
  }
  // The first case has a good line, 3,30.00, before its bad ones; equal bytes show that it was not
  // written either.
  EXPECT_EQ(cli::read_file(coll_ / "CARDFILE.DAT"), before);

  // Refused while the program has the collection open.
  cli::write_file(base_ / "v.csv", "RECORDNUMBER,VALUE\n3,30.00\n");
  const fs::path previous = fs::current_path();
  fs::current_path(coll_);
  // The open file is the hold. It stays in force after the working directory goes back, until
  // close().
  CARDFILE.open();
  ASSERT_EQ(platform::error_code(), 0);
  fs::current_path(previous);
  const cli::Result held = run_here({"revalue", "--directory=coll", "v.csv"});
  CARDFILE.close();
  EXPECT_EQ(held.status, 1);
  EXPECT_EQ(held.err, "hobbydex: nothing changed: CARDFILE.DAT: FILE IS IN USE\n");
  EXPECT_EQ(cli::read_file(coll_ / "CARDFILE.DAT"), before);
}

TEST_F(HistoryTest, RevalueTakesAnExportedFileAndTellsTheChangeOfTheTotal) {
  std::string csv = run_here({"export", "--directory=coll"}).out;
  // The exported values of cards 1 and 3 edited (99999.99 to 0.18, 25.00 to 26.00).
  csv.replace(csv.find(",99999.99,"), 10, ",0.18,");
  csv.replace(csv.find(",25.00,"), 7, ",26.00,");
  cli::write_file(base_ / "edited.csv", csv);
  const cli::Result dry = run_here({"revalue", "--dry-run", "--directory=coll", "edited.csv"});
  // 0.18 - 99999.99 is -99999.81, and the 1.00 that card 3 gains makes it -99998.81. The lines for
  // the other two cards keep their values and are not counted.
  EXPECT_EQ(dry.out,
            "2 values would change; total value -99998.81 (a dry run: nothing was written)\n");
  // The dry run told the change but left card 1 with its first row alone.
  EXPECT_EQ(history_of(coll_, 1), std::vector<std::string>{first_row(1, 9999999)});
  const cli::Result r = run_here({"revalue", "--directory=coll", "edited.csv"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "2 values changed; total value -99998.81\n");
  EXPECT_EQ(run_here({"history", "--record=1", "--format=csv", "--directory=coll"}).out,
            std::string("RECORDNUMBER,DATE,OLDVALUE,NEWVALUE\r\n1,") + cli::kFixtureDate +
                ",,99999.99\r\n1," + kDay + ",99999.99,0.18\r\n");
  // The first row has nothing before it to compare with, so its change columns stay blank. 1.00 on
  // 25.00 is 4.0 per cent.
  EXPECT_EQ(run_here({"history", "--record=3", "--directory=coll"}).out,
            std::string("Date        Record       Value      Change  Per cent\n") +
                cli::kFixtureDate + "       3       25.00\n" + kDay +
                "       3       26.00       +1.00     +4.0%\n");
  EXPECT_EQ(run_here({"history", "--record=4", "--directory=coll"}).err,
            "hobbydex: no card has record number 4\n");
}

// A JSON file's history is each card's whole history: an import on another day adds no row of
// its own, and the rows a file cannot hold are refused with their lines.
TEST_F(HistoryTest, AnImportOfAJsonFileGivesEachCardTheHistoryItCarries) {
  // Gives card 3 a second row on another day, so that there is more to carry over than first rows.
  cli::write_file(base_ / "v.csv", "RECORDNUMBER,VALUE\n3,30.00\n");
  ASSERT_EQ(run_here({"revalue", "--directory=coll", "v.csv"}).status, 0);
  const std::string json = run_here({"export", "--format=json", "--directory=coll"}).out;
  cli::write_file(base_ / "all.json", json);
  // A day that no row has yet: a row dated by the import itself would stand out in the comparison.
  setenv("HOBBYDEX_NOW", "2026-09-09-090000", 1);
  fs::create_directory(base_ / "moved");
  const cli::Result r = run_here({"import", "--directory=moved", "all.json"});
  EXPECT_EQ(r.out, "4 cards imported\n") << r.err;
  // Export, import and export again must give the same text, which covers the cards as well as
  // every history row.
  EXPECT_EQ(run_here({"export", "--format=json", "--directory=moved"}).out, json);
  EXPECT_EQ(history_of(base_ / "moved", 3), history_of(coll_, 3));

  cli::write_file(base_ / "bad.json",
                  "{\"cards\": [], \"history\": [\n"
                  "{\"CARD\": 5, \"RECORDNUMBER\": 5, \"DATE\": \"2026-01-01\", \"OLDVALUE\": "
                  "null, \"NEWVALUE\": 1.00},\n"
                  "{\"CARD\": 3, \"RECORDNUMBER\": 3, \"DATE\": \"2026-13-01\", \"OLDVALUE\": "
                  "null, \"NEWVALUE\": 1.00}]}\n");
  const cli::Result bad = run_here({"import", "--directory=moved", "bad.json"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err,
            "bad.json:2: CARD: no card of the file has record number 5\n"
            "bad.json:3: DATE: not a date (YYYY-MM-DD)\n"
            "hobbydex: nothing imported: 2 problems in 2 lines\n");
}

// Rows of the history or the day's figures changed beside the program: check tells them, and
// its repair gives each card whose value is not its history's last a row of today and sets
// today's figures from the cards.
TEST_F(HistoryTest, CheckTellsAHistoryOutOfStepWithTheValuesAndRepairsIt) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((coll_ / "CARDFILE.DAT").c_str(), &db), SQLITE_OK);
  // Writes to the two history tables and not to the records, so the triggers have nothing to react
  // to. Cards 2 and 3 are worth 150 and 2500 but now end their history at 5.
  EXPECT_EQ(sqlite3_exec(
                db, "UPDATE history SET new = 5 WHERE label IN (2, 3); UPDATE days SET value = 1",
                nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  const cli::Result r = run_here({"check", "--directory=coll"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "CARDFILE.DAT: 2 records' values are not the last of their value history\n"
            "CARDFILE.DAT: the collection's figures of its last day are not its records'\n");
  const cli::Result repaired = run_here({"check", "--repair", "--directory=coll"});
  EXPECT_EQ(repaired.out,
            "CARDFILE.DAT: 2 records' values are not the last of their value history (repaired)\n"
            "CARDFILE.DAT: the collection's figures of its last day are not its records' "
            "(repaired)\n");
  // The repair does not rewrite the wrong row: it adds one from 5 to 2500, dated by the program's
  // clock.
  EXPECT_EQ(history_of(coll_, 3),
            (std::vector<std::string>{std::string(cli::kFixtureDate) + "|3||5",
                                      std::string(kDay) + "|3|5|2500"}));
  // The earlier day keeps its altered value of 1; the right figures go into a new row for kDay.
  EXPECT_EQ(days_of(coll_), (std::vector<std::string>{kFixtureDay.substr(0, 10) + "|4|1246262|1",
                                                      std::string(kDay) + "|4|1246262|10002649"}));
  EXPECT_EQ(run_here({"check", "--directory=coll"}).out,
            "18 files and 4 cards checked: the collection is sound\n");
}

// The record numbers of the cards a find prints as CSV, in its order.
std::vector<std::string> found_numbers(const std::string& csv) {
  // Each line end with text after it starts a card's line, so the header is passed over and the
  // last line end stops the loop. The number is what stands before the first comma.
  std::vector<std::string> out;
  for (size_t at = csv.find("\r\n"); at != std::string::npos && at + 2 < csv.size();
       at = csv.find("\r\n", at + 2)) {
    const size_t comma = csv.find(',', at + 2);
    out.push_back(csv.substr(at + 2, comma - at - 2));
  }
  return out;
}

// Cards 2 and 3 revalued on kDay (1.50 to 1.00, 25.00 to 30.00), card 3 again on 2026-08-20
// (to 20.00): change and since: find them as the history says, and the summary counts the
// change of each group since a day.
TEST_F(HistoryTest, FindAndSummaryCountTheChangeSinceADay) {
  cli::write_file(base_ / "v.csv", "RECORDNUMBER,VALUE\n2,1.00\n3,30.00\n");
  ASSERT_EQ(run_here({"revalue", "--directory=coll", "v.csv"}).status, 0);
  // The second revaluation must fall after 2026-07-31, so that the queries can tell the two apart.
  setenv("HOBBYDEX_NOW", "2026-08-20-120000", 1);
  cli::write_file(base_ / "v.csv", "RECORDNUMBER,VALUE\n3,20.00\n");
  ASSERT_EQ(run_here({"revalue", "--directory=coll", "v.csv"}).status, 0);
  // Since 2026-07-31 card 3 went from 30.00 to 20.00, a change of -10, and card 2 did not move.
  // Since 2026-06-30 card 3 lost 5.00 and card 2 lost 0.50, so change<=-5 finds card 3 alone. Name
  // order is LEE, M\x9ALLER, O'NEIL, SMITH, which is 10, 1, 3, 2.
  const struct {
    std::vector<std::string> terms;
    std::vector<std::string> found;  // record numbers, in name order
  } cases[] = {
      {{"change<0"}, {"3", "2"}},
      {{"change=0"}, {"10", "1"}},
      {{"change<0", "since:2026-07-31"}, {"3"}},
      {{"change=-10", "since:2026-07-31"}, {"3"}},
      {{"since:2026-07-31", "change>-10"}, {"10", "1", "2"}},
      {{"change<0", "since:2026-05-01"}, {"3", "2"}},
      {{"change<=-5", "since:2026-06-30"}, {"3"}},
      {{"-since:2026-06-30", "change<0"}, {"3", "2"}},
  };
  for (const auto& c : cases) {
    // The -- ends the options; without it the term -since:2026-06-30 would look like one.
    std::vector<std::string> args{"find", "--format=csv", "--directory=coll", "--"};
    args.insert(args.end(), c.terms.begin(), c.terms.end());
    const cli::Result r = run_here(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(found_numbers(r.out), c.found) << c.terms.front();
  }
  // The beginning of the message is compared, and the number is the length of the expected text,
  // so the two have to be changed together.
  EXPECT_EQ(run_here({"find", "--directory=coll", "since:2026-13-01"}).err.substr(0, 83),
            "hobbydex: in 'since:2026-13-01': since takes a date as YYYY-MM-DD, as in "
            "since:2026");
  EXPECT_EQ(run_here({"find", "--directory=coll", "since:2026-01-01", "since:2026-02-01"})
                .err.substr(0, 63),
            "hobbydex: in 'since:2026-02-01': since: names one date a query\n");
  EXPECT_EQ(run_here({"find", "--directory=coll", "change:5"}).err.substr(0, 71),
            "hobbydex: in 'change:5': change takes > >= < <= or =, as in change>0 or");

  const cli::Result csv = run_here(
      {"summary", "--by=category", "--since=2026-07-31", "--format=csv", "--directory=coll"});
  // Baseball holds cards 2 and 3: 1.00 + 20.00 = 21.00 in value against 116.90 in cost. Its share
  // of 100020.99 is about 0.02 per cent, printed as 0.0, and the change is card 3's alone.
  EXPECT_EQ(csv.out,
            "GROUP,CARDS,COST,VALUE,GAIN,SHARE,CHANGE\r\n"
            "B BASEBALL,2,116.90,21.00,-95.90,0.0,-10.00\r\n"
            "H HOCKEY,2,12345.72,99999.99,87654.27,100.0,0.00\r\n"
            "TOTAL,4,12462.62,100020.99,87558.37,100.0,-10.00\r\n")
      << csv.err;
  // Without --since there is no day to count from, and the CHANGE column is left out altogether.
  const cli::Result without =
      run_here({"summary", "--by=category", "--format=csv", "--directory=coll"});
  EXPECT_EQ(without.out.substr(0, without.out.find("\r\n")), "GROUP,CARDS,COST,VALUE,GAIN,SHARE");
  EXPECT_EQ(run_here({"summary", "--since=31.07.2026", "--directory=coll"}).status, 2);
}

// A bulk add on a collection just made, by the file that made it: each card its first row.
TEST_F(HistoryTest, ABulkAddOnAFileJustMadeGivesEachCardItsFirstRow) {
  const fs::path fresh = base_ / "fresh";
  fs::create_directory(fresh);
  const fs::path previous = fs::current_path();
  fs::current_path(fresh);
  reset_globals();
  platform::set_store_clock(cli::local_noon(kDay));
  CARDFILE.create();
  ASSERT_EQ(platform::error_code(), 0) << platform::error_text();
  int64_t n = 0;
  // The function is called once for each card: it fills the global fields and returns true, or
  // returns false to end the adding. Here that gives two cards, with costs 100 and 200 and values
  // 250 and 500.
  CARDFILE.add_all([&] {
    if (n == 2) return false;
    CARDFILE.clear();
    ++n;
    EXPECT_TRUE(SCF::RECORDNUMBER.set_scaled(n));
    EXPECT_TRUE(SCF::COST.set_scaled(100 * n));
    EXPECT_TRUE(SCF::VALUE.set_scaled(250 * n));
    return true;
  });
  EXPECT_EQ(platform::error_code(), 0) << platform::error_text();
  CARDFILE.close();
  platform::set_store_clock(std::nullopt);
  reset_globals();
  fs::current_path(previous);
  EXPECT_EQ(history_of(fresh, 1), std::vector<std::string>{std::string(kDay) + "|1||250"});
  EXPECT_EQ(history_of(fresh, 2), std::vector<std::string>{std::string(kDay) + "|2||500"});
  // Both cards share one day row: 100 + 200 = 300 and 250 + 500 = 750.
  EXPECT_EQ(days_of(fresh), std::vector<std::string>{std::string(kDay) + "|2|300|750"});
}

// Another program's row whose rowid is 0 gets a rowid above 0 at the next start, its history
// with it.
TEST_F(HistoryTest, TheStartsRenumberingOfARowidOfZeroTakesItsHistoryAlong) {
  platform::set_store_clock(cli::local_noon(kDay));
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((coll_ / "CARDFILE.DAT").c_str(), &db), SQLITE_OK);
  // The row is inserted past the store, with its rowid given as 0. The trigger still writes its
  // first history row, under the same rid.
  EXPECT_EQ(sqlite3_exec(db,
                         "INSERT INTO records(rid, RECORDNUMBER, CATEGORY, ISSUECOMPANY, LASTNAME, "
                         "COST, VALUE) VALUES (0, 50, 'B', 'TOPPERS', 'ZERO', 1, 7.25)",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  platform::set_store_clock(std::nullopt);
  // Shows that the history really starts out with rid 0; without such a row the count further down
  // would prove nothing.
  EXPECT_EQ(rows_of(coll_ / "CARDFILE.DAT", "SELECT rid FROM history WHERE label = 50"),
            std::vector<std::string>{"0"});
  const fs::path previous = fs::current_path();
  fs::current_path(coll_);
  reset_globals();
  CARDFILE.open();
  // A row that another program added makes open() ask for a rebuild; the renumbering happens
  // between here and the end of rebuild_keys().
  EXPECT_EQ(platform::error_code(), platform::StoreError::kRebuildKeys);
  CARDFILE.rebuild_keys();
  EXPECT_EQ(platform::error_code(), 0) << platform::error_text();
  CARDFILE.close();
  reset_globals();
  fs::current_path(previous);
  // Counts history rows still at rid 0 or below and rows whose rid has no card. A history left
  // behind by the renumbering would be caught either way.
  EXPECT_EQ(rows_of(coll_ / "CARDFILE.DAT",
                    "SELECT count(*) FROM history WHERE rid <= 0 OR rid NOT IN (SELECT rid FROM "
                    "records)"),
            std::vector<std::string>{"0"});
  // The card is found by its number, and its row still has the day and value it was inserted with.
  EXPECT_EQ(run_here({"history", "--record=50", "--format=csv", "--directory=coll"}).out,
            std::string("RECORDNUMBER,DATE,OLDVALUE,NEWVALUE\r\n50,") + kDay + ",,7.25\r\n");
}

}  // namespace
