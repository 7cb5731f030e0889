// A table whose root page is damaged (zeroed, as a disk that lost a block leaves it): the start
// finds it before anything is shown. A damaged data or note file stops the start with its
// message; a damaged key file is rebuilt at the start, so that no list meets it later. Without
// that read a note file whose notes cannot be read looks like one without notes, and a card
// file's damaged key shows first in the middle of a list.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/store/store.h"
#include "platform/ui/headless.h"
#include "platform/ui/screen.h"
#include "support/collection.h"

namespace {

namespace fs = std::filesystem;
using namespace collection;

constexpr int kCardCount = 300;

// The page number of a table's root in a database file, and the file's page size.
void root_of(const std::string& file, const std::string& table, int64_t* page, int64_t* size) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db,
                               "SELECT rootpage, (SELECT page_size FROM pragma_page_size) "
                               "FROM sqlite_schema WHERE name = ?1",
                               -1, &s, nullptr),
            SQLITE_OK);
  sqlite3_bind_text(s, 1, table.c_str(), -1, SQLITE_TRANSIENT);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW) << table << " in " << file;
  *page = sqlite3_column_int64(s, 0);
  *size = sqlite3_column_int64(s, 1);
  sqlite3_finalize(s);
  sqlite3_close(db);
}

void zero_root_page(const std::string& file, const std::string& table) {
  int64_t page = 0, size = 0;
  root_of(file, table, &page, &size);
  ASSERT_GT(page, 1);
  std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp((page - 1) * size);
  const std::string zeros(static_cast<size_t>(size), '\0');
  f.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
  ASSERT_TRUE(f.good());
}

std::string stop_text(const std::string& message) {
  std::string text = "'" + message + "'";
  text.resize(46, ' ');  // as much of it as the stop box shows
  return text;
}

class DamagedRoot : public ::testing::Test {
 protected:
  TestDirectory dir_{"hobbydex-damaged-root"};  // first: made before, removed after the rest

  void SetUp() override {
    platform::set_backend(&screen_);
    screen_.close();  // a stop box ends the start instead of waiting for a key
    ASSERT_NO_FATAL_FAILURE(create_all());
    std::mt19937_64 rng(11);
    int added = 0;
    CARDFILE.add_all([&] {
      if (added == kCardCount) return false;
      ++added;
      SCF::RECORD = new_card(rng, added);
      NOTES = "THE NOTE OF CARD " + std::to_string(added) + " " + random_note(rng);
      return true;
    });
    ASSERT_EQ(platform::error_code(), 0) << platform::error_text();
    for (int i = 0; i < 30; ++i) {
      TMS::TEAMS = random_team_name(rng) + " " + std::to_string(i);
      TEAMS.add();
    }
    cards_ = read_all(all_file_refs()[kCards]);
    teams_ = read_all(all_file_refs()[kTeams]);
    close_all();
    for (const auto& e : fs::directory_iterator("."))
      files_[e.path().filename()] = read_file(e.path().filename());
  }
  void TearDown() override {
    close_all();
    platform::set_backend(nullptr);
  }
  void restore() {
    close_all();
    for (const auto& [name, bytes] : files_) write_file(name, bytes);
  }

  platform::HeadlessBackend screen_;
  std::map<std::string, std::string> files_;
  Table cards_, teams_;
};

TEST_F(DamagedRoot, ADataOrNoteFileStopsTheStartWithItsMessage) {
  struct Case {
    const char* file;
    const char* table;
    std::string stop;
  };
  const Case cases[] = {
      {"CARDFILE.MEM", "notes", "Cannot Open CARDFILE.DAT - Error: INVALID MEMO FILE"},
      {"CARDFILE.DAT", "records", "Cannot Open CARDFILE.DAT - Error: INVALID DATA FILE"},
      {"CARDFILE.DAT", "agreed", "Cannot Open CARDFILE.DAT - Error: INVALID DATA FILE"},
      {"CARDFILE.DAT", "sqlite_sequence", "Cannot Open CARDFILE.DAT - Error: INVALID DATA FILE"},
      {"CARDFILE.DAT", "tally", "Cannot Open CARDFILE.DAT - Error: INVALID DATA FILE"},
      {"TEAMS.DAT", "records", "Cannot Open TEAMS.DAT - Error: INVALID DATA FILE"},
      {"TEAMS.DAT", "stamp", "Cannot Open TEAMS.DAT - Error: INVALID DATA FILE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " table " + c.table);
    restore();
    zero_root_page(c.file, c.table);
    const std::string damaged = read_file(c.file);
    EXPECT_EQ(start_stops(screen_), stop_text(c.stop));
    close_all();
    EXPECT_TRUE(read_file(c.file) == damaged) << "the stop changed the file";
  }
}

TEST_F(DamagedRoot, AKeyFileIsRebuiltAtTheStartAndEveryOrderReadsWhole) {
  struct Case {
    const char* file;
    const char* table;
  };
  const Case cases[] = {
      {"CARDFILE.K06", "entries"}, {"CARDFILE.K01", "entries"}, {"CARDFILE.K03", "stamp"},
      {"CARDFILE.K08", "tally"},   {"TEAMS.K01", "entries"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " table " + c.table);
    restore();
    zero_root_page(c.file, c.table);
    ASSERT_EQ(start_stops(screen_), "");
    EXPECT_EQ(platform::error_code(), 0) << platform::error_text();
    expect_keys_agree(all_file_refs()[kCards], cards_);
    expect_keys_agree(all_file_refs()[kTeams], teams_);
    close_all();
  }
}

// Reading beside a running program (export, backup) leaves such a key file out, as it does a
// missing one: a pass in its order sorts the records instead of failing in the middle.
TEST_F(DamagedRoot, APassBesideTheProgramLeavesOutAKeyFileWhoseRootIsDamaged) {
  for (const int key : {SCF::RIN, SCF::NAME}) {
    SCOPED_TRACE("key " + std::to_string(key + 1));
    restore();
    zero_root_page("CARDFILE.K0" + std::to_string(key + 1), "entries");
    CARDFILE.open_read_only();
    ASSERT_EQ(platform::error_code(), 0) << platform::error_text();
    std::vector<int64_t> seen;
    CARDFILE.scan(key, [&] {
      seen.push_back(CARDFILE.pointer());
      return true;
    });
    EXPECT_EQ(platform::error_code(), 0) << platform::error_text();
    EXPECT_EQ(seen.size(), cards_.size());
    CARDFILE.close();
  }
}

}  // namespace
