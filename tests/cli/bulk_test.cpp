// Many cards added in one transaction (what import writes with): all or none, and afterwards
// every key file agrees with the records, as single adds would have left them.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "data/files.h"
#include "data/globals.h"
#include "fixture.h"
#include "run.h"

namespace {

namespace fs = std::filesystem;
using cli::CommandTest;

// The change stamp a file of a collection keeps.
int64_t stamp_of(const fs::path& file) {
  sqlite3* db = nullptr;
  int64_t value = 0;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT changed FROM stamp", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
      value = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return value;
}

// Adds cards with these record numbers and last names in one transaction.
void add_all(const std::vector<std::pair<int, std::string>>& cards) {
  size_t next = 0;
  CARDFILE.add_all([&] {
    if (next == cards.size()) return false;
    CARDFILE.clear();
    EXPECT_TRUE(SCF::RECORDNUMBER.set_scaled(cards[next].first));
    SCF::LASTNAME = cards[next].second;
    NOTES = "NOTE OF " + cards[next].second;
    ++next;
    return true;
  });
}

// The last names of CARDFILE's cards in the NAME order, read through its key file.
std::vector<std::string> names_in_name_order() {
  std::vector<std::string> names;
  CARDFILE.set_start(SCF::NAME);
  while (!CARDFILE.eof()) {
    CARDFILE.read_next();
    if (platform::error_code() != 0) break;
    names.emplace_back(SCF::LASTNAME.trimmed());
  }
  return names;
}

// Runs SQL on a file of a collection with the sqlite3 library, as another tool would.
void outside_sql(const fs::path& file, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

TEST_F(CommandTest, AddingManyCardsIsAllOrNoneAndLeavesEveryKeyInStep) {
  fs::create_directory(base_ / "coll");
  cli::make_collection(base_ / "coll", cli::standard_lookups(), cli::varied_cards());
  const fs::path previous = fs::current_path();
  fs::current_path(base_ / "coll");
  reset_globals();
  CARDFILE.open();
  ASSERT_EQ(platform::error_code(), 0);

  add_all({{20, "ZED"}, {3, "TAKEN"}});  // 3 is a card of the collection
  EXPECT_EQ(platform::error_code(), platform::StoreError::kDuplicateKey);
  add_all({{21, "ONE"}, {21, "TWICE"}});
  EXPECT_EQ(platform::error_code(), platform::StoreError::kDuplicateKey);
  EXPECT_EQ(CARDFILE.record_count(), 4);

  add_all({{30, "BETA"}, {31, "ALPHA"}, {32, "GAMMA"}});
  EXPECT_EQ(platform::error_code(), 0) << platform::error_text();
  CARDFILE.close();
  CARDFILE.open();  // every key file holds as many entries as there are records
  EXPECT_EQ(platform::error_code(), 0) << platform::error_text();
  EXPECT_EQ(names_in_name_order(), (std::vector<std::string>{"ALPHA", "BETA", "GAMMA", "LEE",
                                                             "M\x9ALLER", "O'NEIL, JR.", "SMITH"}));
  CARDFILE.set_start(SCF::NAME);
  CARDFILE.read_next();
  EXPECT_EQ(NOTES.trimmed(), "NOTE OF ALPHA");
  CARDFILE.close();
  fs::current_path(previous);
  const cli::Result check = hobbydex({"check", "--directory=coll"});
  EXPECT_EQ(check.status, 0) << check.out;
  // The new cards carry blank lookup values: warnings only, no finding of a file, and the
  // line that says the collection is sound.
  std::istringstream lines(check.out);
  std::string last;
  for (std::string line; std::getline(lines, line); last = line) {
    if (!last.empty()) {
      EXPECT_EQ(last.rfind("warning: ", 0), 0u) << last;
    }
  }
  EXPECT_NE(last.find("checked: the collection is sound (warnings above)"), std::string::npos)
      << check.out;
}

TEST_F(CommandTest, AnImportRenewsEveryStampAndTheNextOpenRebuildsNoKey) {
  fs::create_directory(base_ / "coll");
  cli::make_collection(base_ / "coll", cli::standard_lookups(), cli::varied_cards());
  const std::vector<fs::path> files{base_ / "coll/CARDFILE.DAT", base_ / "coll/CARDFILE.K01",
                                    base_ / "coll/CARDFILE.K08"};
  std::vector<int64_t> before;
  for (const fs::path& f : files) before.push_back(stamp_of(f));
  cli::write_file(base_ / "in.csv",
                  "RECORDNUMBER,CATEGORY,ISSUEYEAR,ISSUECOMPANY,CARDNUMBER,LASTNAME,FIRSTNAME,"
                  "CARDTEAM,CARDGRADE\n"
                  "40,B,1961,TOPPERS,9,NEW,ANN,CANYON HAWKS,EX\n"
                  "41,B,1962,TOPPERS,10,NEWER,AL,CANYON HAWKS,EX\n");
  const cli::Result r = hobbydex({"import", "--directory=coll", "in.csv"});
  ASSERT_EQ(r.status, 0) << r.err;
  for (size_t i = 0; i < files.size(); ++i)
    EXPECT_NE(stamp_of(files[i]), before[i]) << files[i];  // as a single add renews it

  const fs::path previous = fs::current_path();
  fs::current_path(base_ / "coll");
  reset_globals();
  CARDFILE.open();
  EXPECT_EQ(platform::error_code(), 0) << platform::error_text();
  EXPECT_EQ(CARDFILE.record_count(), 6);
  CARDFILE.close();
  fs::current_path(previous);
}

// The key files are written and committed before the records: a copy ended between the two
// leaves the cards as they were, and the next open rebuilds the keys that went ahead.
TEST_F(CommandTest, ACopyEndedAfterTheKeyFilesOfManyCardsKeepsTheCardsAndRebuildsTheKeys) {
  fs::create_directory(base_ / "coll");
  cli::make_collection(base_ / "coll", cli::standard_lookups(), cli::varied_cards());
  const fs::path previous = fs::current_path();
  fs::current_path(base_ / "coll");
  const pid_t pid = fork();
  if (pid == 0) {
    reset_globals();
    CARDFILE.open();
    platform::set_store_step_hook([](const char* step) {
      if (std::string(step) == "key files committed") _exit(0);
    });
    add_all({{30, "BETA"}, {31, "ALPHA"}});
    _exit(3);  // not reached when the step was
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "the step was not reached";

  reset_globals();
  CARDFILE.open();
  ASSERT_EQ(platform::error_code(), platform::StoreError::kRebuildKeys);
  CARDFILE.rebuild_keys();
  ASSERT_EQ(platform::error_code(), 0) << platform::error_text();
  EXPECT_EQ(CARDFILE.record_count(), 4);
  EXPECT_EQ(names_in_name_order(),
            (std::vector<std::string>{"LEE", "M\x9ALLER", "O'NEIL, JR.", "SMITH"}));
  CARDFILE.close();
  fs::current_path(previous);
  EXPECT_EQ(hobbydex({"check", "--directory=coll"}).status, 0);
}

// A row another tool wrote with the largest rid there is: the added cards get the lowest free
// rids, as single adds would, and every key agrees with them.
TEST_F(CommandTest, ManyCardsAddedBesideARowWithTheLargestRidGetTheFreeRids) {
  fs::create_directory(base_ / "coll");
  cli::make_collection(base_ / "coll", cli::standard_lookups(), cli::varied_cards());
  outside_sql(base_ / "coll/CARDFILE.DAT",
              "INSERT INTO records(rid, RECORDNUMBER, ISSUEYEAR, CARDNUMBER, LASTNAME, FIRSTNAME) "
              "VALUES (9223372036854775807, 50, 1990, '1', 'TOP', 'TINA')");
  const fs::path previous = fs::current_path();
  fs::current_path(base_ / "coll");
  reset_globals();
  CARDFILE.open();
  if (platform::error_code() == platform::StoreError::kRebuildKeys) CARDFILE.rebuild_keys();
  ASSERT_EQ(platform::error_code(), 0) << platform::error_text();
  add_all({{30, "BETA"}, {31, "ALPHA"}, {32, "GAMMA"}});
  ASSERT_EQ(platform::error_code(), 0) << platform::error_text();
  CARDFILE.close();
  CARDFILE.open();  // no rebuild: the keys agree
  ASSERT_EQ(platform::error_code(), 0) << platform::error_text();
  EXPECT_EQ(CARDFILE.record_count(), 8);
  EXPECT_EQ(names_in_name_order(),
            (std::vector<std::string>{"ALPHA", "BETA", "GAMMA", "LEE", "M\x9ALLER", "O'NEIL, JR.",
                                      "SMITH", "TOP"}));
  CARDFILE.close();
  fs::current_path(previous);
  EXPECT_EQ(hobbydex({"check", "--directory=coll"}).status, 0);
}

}  // namespace
