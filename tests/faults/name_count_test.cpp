// Opening the name list: its card count is the one the data file keeps (every insert and delete
// keeps it, the sqlite3 tool's too), so the list opens by reading only the cards it shows.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "cards/cards.h"
#include "data/files.h"
#include "fault_vfs.h"
#include "platform/store/store.h"
#include "platform/ui/keys.h"
#include "testing/scenario.h"

namespace {

using namespace platform;
using testing_support::Scenario;

constexpr int kCards = 20000;

// The cards, written in one go with SQL as the sqlite3 tool would; and the data file's pages.
int64_t write_cards() {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open("CARDFILE.DAT", &db), SQLITE_OK);
  const std::string sql =
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
      std::to_string(kCards) +
      ") INSERT INTO records(RECORDNUMBER, CATEGORY, ISSUEYEAR, ISSUECOMPANY, CARDNUMBER, "
      "LASTNAME, FIRSTNAME, CARDTEAM, CARDGRADE, YEARBOUGHT, COST, LOCATION, VALUE) SELECT i, 'B', "
      "1900 + i % 100, 'TOPPS', i % 1000, printf('NAME%05d', (i * 7919) % 20011), 'FIRST', "
      "'CUBS', 'MT', 1990, 1.5, 'BOX', 2.5 FROM n";
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
      << sqlite3_errmsg(db);
  sqlite3_stmt* s = nullptr;
  int64_t pages = 0;
  if (sqlite3_prepare_v2(db, "PRAGMA page_count", -1, &s, nullptr) == SQLITE_OK &&
      sqlite3_step(s) == SQLITE_ROW)
    pages = sqlite3_column_int64(s, 0);
  sqlite3_finalize(s);
  sqlite3_close(db);
  return pages;
}

TEST(NameCount, TheListOpensWithTheFilesCountReadingOnlyTheCardsItShows) {
  fault_vfs::install();
  Scenario s;
  s.open_files();
  CARDFILE.close();
  const int64_t pages = write_cards();
  ASSERT_GT(pages, 200);
  CARDFILE.open();
  ASSERT_EQ(error_code(), StoreError::kRebuildKeys);
  CARDFILE.rebuild_keys();
  ASSERT_EQ(error_code(), 0) << error_text();
  CARDFILE.close();  // nothing of the file in memory
  CARDFILE.open();
  ASSERT_EQ(error_code(), 0) << error_text();

  fault_vfs::count();
  s.run(NAMEVIEW);
  const int64_t reads = fault_vfs::reads();
  fault_vfs::disarm();
  EXPECT_NE(s.dump().find("Cards in file is...[20,000]"), std::string::npos) << s.dump();
  EXPECT_EQ(s.dump().find("Error"), std::string::npos) << s.dump();
  // Every read of a card's page, key file and note file counted: far fewer than one per page
  // of the data file.
  EXPECT_LT(reads, pages / 4) << "the data file has " << pages << " pages";
  s.key(kEsc);
  EXPECT_TRUE(s.finished());
}

}  // namespace
