// Two cards given the same record number beside the program (with the sqlite3 tool): the start
// cannot rebuild the record number's key, which allows no duplicates. It stops with a message
// and changes no file; once the numbers differ again, the next start rebuilds every key.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>

#include "platform/store/store.h"
#include "platform/ui/headless.h"
#include "platform/ui/screen.h"
#include "support/collection.h"

namespace {

namespace fs = std::filesystem;
using namespace collection;

void sql_on(const char* file, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(file, &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

TEST(DuplicateNumbers, TheStartStopsWithAMessageAndChangesNothingUntilTheyAreMended) {
  TestDirectory dir{"hobbydex-duplicates"};
  platform::HeadlessBackend screen;
  platform::set_backend(&screen);
  screen.close();  // a stop box ends the start instead of waiting for a key
  ASSERT_NO_FATAL_FAILURE(create_all());
  std::mt19937_64 rng(7);
  for (int i = 1; i <= 5; ++i) {
    SCF::RECORD = new_card(rng, i);
    CARDFILE.add();
    ASSERT_EQ(platform::error_code(), 0) << platform::error_text();
  }
  const Table cards = read_all(all_file_refs()[kCards]);
  close_all();

  sql_on("CARDFILE.DAT", "UPDATE records SET RECORDNUMBER = 2 WHERE RECORDNUMBER = 4");
  const auto before = directory_files();
  std::string refusal = "'Cannot Build CARDFILE.DAT - Error: CREATES DUPLICATE KEY'";
  refusal.resize(46, ' ');  // as much of its message as the stop box shows
  EXPECT_EQ(start_stops(screen), refusal);
  close_all();
  EXPECT_TRUE(directory_files() == before) << "a refused rebuild changed the files: " << listing();

  sql_on("CARDFILE.DAT", "UPDATE records SET RECORDNUMBER = 4 WHERE rid = 4");
  EXPECT_EQ(start_stops(screen), "");
  EXPECT_TRUE(read_all(all_file_refs()[kCards]) == cards);
  expect_keys_agree(all_file_refs()[kCards], cards);
  close_all();
  platform::set_backend(nullptr);
}

}  // namespace
