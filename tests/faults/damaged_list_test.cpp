// A damaged key file (an entry naming another record, or one that is not there) met by a read:
// the read fails with 46 and leaves the buffers as they were, and the key file is marked for
// the next start to rebuild. Met by a list on the screen: the list tells it with the stop box
// and shows the cards it could read; after the next start it shows every card again.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "cards/cards.h"
#include "data/files.h"
#include "data/open_files.h"
#include "platform/store/store.h"
#include "platform/ui/keys.h"
#include "testing/cards.h"
#include "testing/scenario.h"

namespace {

using namespace platform;
using testing_support::add_card;
using testing_support::Scenario;

constexpr int kFirstRow = 9, kNameCol = 7;  // NAMEVIEW's first list row and its last names

// Runs an update of the name key's entries as a flipped byte in the key file would change
// them: the file's tally and its change stamp stay as they were, so the open cannot see it.
void flip_in_name_key(const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open("CARDFILE.K06", &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "CREATE TEMP TABLE kept AS SELECT changed FROM stamp", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
      << sqlite3_errmsg(db);
  EXPECT_EQ(sqlite3_changes(db), 1);
  EXPECT_EQ(sqlite3_exec(db, "UPDATE stamp SET changed = (SELECT changed FROM kept)", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
}

// Points the name key's entry of record `rid` at a record that is not there.
void damage_name_key(int rid) {
  flip_in_name_key("UPDATE entries SET rid = rid + 1000 WHERE rid = " + std::to_string(rid));
}

TEST(DamagedKey, AReadThatMeetsTheDamageLeavesTheBufferAndTellsIt) {
  Scenario s;
  s.open_files();
  add_card({.rn = 1, .last = "AARON"});
  add_card({.rn = 2, .last = "BRETT"});
  CARDFILE.close();
  // A wrong key: the name key's entry of AARON points at BRETT's record.
  flip_in_name_key("UPDATE entries SET rid = 2 WHERE rid = 1");
  CARDFILE.open();
  ASSERT_EQ(error_code(), 0);

  CARDFILE.clear();
  SCF::LASTNAME = "AARON";
  NOTES = "TYPED";
  CARDFILE.set_at_value(SCF::NAME);
  CARDFILE.read_next();
  EXPECT_EQ(error_code(), 46);
  EXPECT_EQ(error_text(), "KEY FILE MUST BE REBUILT");
  EXPECT_EQ(SCF::LASTNAME.trimmed(), "AARON");  // not BRETT's record
  EXPECT_EQ(NOTES.trimmed(), "TYPED");
  ASSERT_TRUE(SCF::RECORDNUMBER.set_scaled(1));  // the whole key of AARON's entry
  CARDFILE.read_by_key(SCF::NAME);
  EXPECT_EQ(error_code(), 46);
  EXPECT_EQ(NOTES.trimmed(), "TYPED");

  CARDFILE.close();
  CARDFILE.open();
  EXPECT_EQ(error_code(), 46) << "the next start must rebuild the key";
}

TEST(DamagedList, NameViewTellsTheDamageAndTheNextStartRebuildsTheKey) {
  Scenario s;
  s.open_files();
  add_card({.rn = 1, .last = "AARON"});
  add_card({.rn = 2, .last = "BRETT"});
  add_card({.rn = 3, .last = "CAREW"});
  CARDFILE.close();
  damage_name_key(2);  // BRETT
  CARDFILE.open();
  ASSERT_EQ(error_code(), 0) << "the damage is not one the open can see";

  s.run(NAMEVIEW);
  EXPECT_NE(s.dump().find("'Error: KEY FILE MUST BE REBUILT in CARDFILE'"), std::string::npos)
      << s.dump();
  EXPECT_NE(s.dump().find("Press Esc to quit program, Enter to continue"), std::string::npos);
  s.key(kEnter);
  EXPECT_FALSE(s.finished());
  EXPECT_EQ(s.text(kFirstRow, kNameCol, 5), "AARON") << s.dump();
  s.key(kEsc);
  ASSERT_TRUE(s.finished());

  // The next start: the key file is rebuilt, the list shows all three.
  CARDFILE.close();
  G_OPENFILES();
  ASSERT_TRUE(CARDFILE.is_open());
  s.run(NAMEVIEW);
  EXPECT_EQ(s.dump().find("Error:"), std::string::npos) << s.dump();
  EXPECT_EQ(s.text(kFirstRow, kNameCol, 5), "AARON") << s.dump();
  EXPECT_EQ(s.text(kFirstRow + 1, kNameCol, 5), "BRETT");
  EXPECT_EQ(s.text(kFirstRow + 2, kNameCol, 5), "CAREW");
  s.key(kEsc);
}

}  // namespace
