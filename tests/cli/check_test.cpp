// hobbydex check: a sound collection, each kind of finding with its line and exit status, and
// a repair that mends the key files and the notes without a card but never a card.
#include <sqlite3.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "data/files.h"
#include "fixture.h"
#include "run.h"
#include "support/full_directory.h"

namespace {

namespace fs = std::filesystem;

// Runs SQL on one file of a collection, as the sqlite3 tool would.
void sql(const fs::path& file, const std::string& statements) {
  // Opened without SQLITE_OPEN_CREATE, so a wrong file name fails here instead of making an empty
  // database. A failed ASSERT leaves this helper only; the calling test goes on.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  // sqlite3_exec allocates the message on failure, and it must go back through sqlite3_free, which
  // accepts the null left by success.
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, statements.c_str(), nullptr, nullptr, &error), SQLITE_OK)
      << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

// The tests work on coll_, the collection that --directory=coll names. A test with a table of
// cases removes and remakes it for each case, so that damage does not add up.
class CheckTest : public cli::CollectionTest {};

// What check prints when it finds nothing: the five data files, their twelve key files and
// the note file, and the four cards of the fixture.
const std::string kSound = "18 files and 4 cards checked: the collection is sound\n";

// The output is compared whole, so an extra line of any kind fails the test. A collection without
// cards still has its 18 files; only the card count drops to 0.
TEST_F(CheckTest, ASoundCollectionHasNoFinding) {
  const cli::Result r = hobbydex({"check", "--directory=coll"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, kSound);
  EXPECT_EQ(r.err, "");

  fs::create_directory(base_ / "none");
  cli::make_collection(base_ / "none", {}, {});
  EXPECT_EQ(hobbydex({"check", "--directory=none"}).out,
            "18 files and 0 cards checked: the collection is sound\n");
}

// One row of the table below. The damage is a plain function pointer, so its lambdas cannot
// capture and get the collection's path as their argument. The expected text must end in a
// newline, which the test cuts off to build the line a repair prints.
struct Damage {
  const char* what;
  void (*damage)(const fs::path& coll);
  std::string found;  // standard output of the check, whole
  bool repaired;      // --repair mends it
};

TEST_F(CheckTest, EachKindOfFindingIsOneLineAndARepairNeverChangesACard) {
  const Damage cases[] = {
      {"missing key file", [](const fs::path& c) { fs::remove(c / "CARDFILE.K03"); },
       "CARDFILE.K03: missing\n", true},
      {"key file of another key",
       [](const fs::path& c) {
         // K05 exists already, and copy_file would fail without overwrite_existing. The result is
         // a readable key file under the wrong name, so opening it is not enough to find the
         // damage.
         fs::copy_file(c / "CARDFILE.K02", c / "CARDFILE.K05",
                       fs::copy_options::overwrite_existing);
       },
       "CARDFILE.K05: is not this file's key file\n", true},
      {"entry missing",
       [](const fs::path& c) { sql(c / "CARDFILE.K06", "DELETE FROM entries WHERE rid = 2"); },
       "CARDFILE.K06: holds 3 entries for 4 records\n", true},
      {"entry with a wrong key",
       [](const fs::path& c) {
         // The zero byte in front changes the key but not the number of entries: still 4 for 4
         // records. Comparing counts cannot find this; the entry itself has to be held against its
         // record.
         sql(c / "CARDFILE.K07", "UPDATE entries SET key = x'00' || key WHERE rid = 3");
       },
       "CARDFILE.K07: has no right entry for record pointer 3\n", true},
      {"note without a card",
       [](const fs::path& c) {
         // The fixture has four cards and none has rid 77, so this note belongs to no record.
         sql(c / "CARDFILE.MEM", "INSERT INTO notes(rid, note) VALUES (77, 'LOST')");
       },
       "CARDFILE.MEM: 1 note has no record\n", true},
  };
  // Taken before any damage. Every round builds the same cards again, so this one export serves as
  // the expected result after each repair.
  const std::string before = hobbydex({"export", "--format=json", "--directory=coll"}).out;
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(coll_);
    fs::create_directory(coll_);
    cli::make_collection(coll_, cli::standard_lookups(), cli::varied_cards());
    c.damage(coll_);
    const cli::Result found = hobbydex({"check", "--directory=coll"});
    EXPECT_EQ(found.status, 1);
    if (!c.found.empty()) {
      EXPECT_EQ(found.out, c.found);
    }
    if (!c.repaired) continue;
    const cli::Result mended = hobbydex({"check", "--repair", "--directory=coll"});
    EXPECT_EQ(mended.status, 0) << mended.out << mended.err;
    // The repair prints the same finding with a suffix before the newline: "CARDFILE.K03:
    // missing\n" becomes "CARDFILE.K03: missing (repaired)\n".
    EXPECT_EQ(mended.out, c.found.substr(0, c.found.size() - 1) + " (repaired)\n");
    // A second run without --repair shows that the mending reached the files and was not just
    // reported.
    const cli::Result after = hobbydex({"check", "--directory=coll"});
    EXPECT_EQ(after.status, 0);
    EXPECT_EQ(after.out, kSound);
    // The key files may be written anew, but the exported cards must match those from before the
    // damage to the byte.
    EXPECT_EQ(hobbydex({"export", "--format=json", "--directory=coll"}).out, before);
  }
}

// The column list leaves out rid, so the copy becomes a row of its own with the same RECORDNUMBER.
// Which of the two is right cannot be told from the data, so a repair has to leave both.
TEST_F(CheckTest, DuplicateRecordNumbersAreAProblemNoRepairMends) {
  // A second card with number 1, as an edit with the sqlite3 tool could make it.
  sql(coll_ / "CARDFILE.DAT",
      "INSERT INTO records(RECORDNUMBER, CATEGORY, ISSUEYEAR, ISSUECOMPANY, CARDNUMBER, LASTNAME,"
      " FIRSTNAME, CARDTEAM, CARDGRADE, YEARBOUGHT, COST, LOCATION, VALUE)"
      " SELECT RECORDNUMBER, CATEGORY, ISSUEYEAR, ISSUECOMPANY, CARDNUMBER, LASTNAME, FIRSTNAME,"
      " CARDTEAM, CARDGRADE, YEARBOUGHT, COST, LOCATION, VALUE FROM records WHERE RECORDNUMBER = "
      "1");
  const cli::Result r = hobbydex({"check", "--directory=coll"});
  EXPECT_EQ(r.status, 1);
  // Searched for, not compared whole: the SQL insert adds no entry to a key file, so the key files
  // are out of step too and bring findings of their own.
  EXPECT_NE(r.out.find("CARDFILE.DAT: RECORDNUMBER 1 is held by 2 records\n"), std::string::npos)
      << r.out;
  const cli::Result repaired = hobbydex({"check", "--repair", "--directory=coll"});
  EXPECT_EQ(repaired.status, 1) << repaired.out;
  // The text sought ends in a newline right after "records", so a "(repaired)" behind the finding
  // would make the search fail.
  EXPECT_NE(repaired.out.find("CARDFILE.DAT: RECORDNUMBER 1 is held by 2 records\n"),
            std::string::npos);
  EXPECT_EQ(cli::read_file(coll_ / "CARDFILE.DAT").empty(), false);
}

// A repair that cannot be made is never told as made: each finding it concerned says why it is
// not repaired, and nothing blames a file that is sound.
TEST_F(CheckTest, ARepairThatCannotBeMadeSaysWhyForEachFindingItConcerned) {
  // The reason is the text expected after "not repaired: " on each key file's line.
  struct Case {
    const char* what;
    void (*damage)(const fs::path& coll);
    std::string reason;
  };
  const Case cases[] = {
      {"a key file that is a directory, beside a key file that lacks an entry",
       [](const fs::path& c) {
         // The file has to go first, since a directory cannot be made under a name in use. K02 is
         // damaged in a way a rebuild would mend, yet it is held up by K06, and its line has to
         // name K06 as the cause.
         fs::remove(c / "CARDFILE.K06");
         fs::create_directory(c / "CARDFILE.K06");
         sql(c / "CARDFILE.K02", "DELETE FROM entries WHERE rid = 3");
       },
       "the key files cannot be rebuilt while CARDFILE.K06 is not a file"},
      {"a key file that lacks an entry, beside two cards of one number",
       [](const fs::path& c) {
         // Cards 1 and 2 now share number 1. This gives a finding for CARDFILE.DAT as well, which
         // must stay without a reason, because the rebuild concerns the key files alone.
         sql(c / "CARDFILE.DAT", "UPDATE records SET RECORDNUMBER = 1 WHERE RECORDNUMBER = 2");
         sql(c / "CARDFILE.K07", "DELETE FROM entries WHERE rid = 3");
       },
       "the key files cannot be rebuilt while records share a RECORDNUMBER"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(coll_);
    fs::create_directory(coll_);
    cli::make_collection(coll_, cli::standard_lookups(), cli::varied_cards());
    c.damage(coll_);
    const cli::Result found = hobbydex({"check", "--directory=coll"});
    ASSERT_EQ(found.status, 1);
    // Without a key file among the findings, the loop below would add no reason and the comparison
    // would prove nothing.
    ASSERT_NE(found.out.find("CARDFILE.K"), std::string::npos) << found.out;
    const cli::Result repair = hobbydex({"check", "--repair", "--directory=coll"});
    EXPECT_EQ(repair.status, 1);
    EXPECT_EQ(repair.err, "");
    // The same findings, each key file's told as not repaired, with the reason.
    std::string expected;
    // Builds the expected output from the first check, line by line. A line X that starts with
    // "CARDFILE.K" becomes "X (not repaired: reason)", other lines are copied, and end + 1 steps
    // over the newline.
    for (size_t at = 0; at < found.out.size();) {
      const size_t end = found.out.find('\n', at);
      const std::string line = found.out.substr(at, end - at);
      const bool key_file = line.rfind("CARDFILE.K", 0) == 0;
      expected += line + (key_file ? " (not repaired: " + c.reason + ")" : "") + "\n";
      at = end + 1;
    }
    EXPECT_EQ(repair.out, expected);
    EXPECT_EQ(repair.out.find("(repaired)"), std::string::npos) << repair.out;
    // The same findings once more: the refused repair did not mend one key file and leave the
    // rest.
    EXPECT_EQ(hobbydex({"check", "--directory=coll"}).out, found.out) << "nothing was mended";
  }
}

TEST_F(CheckTest, ADamagedPageIsFoundBySqlitesIntegrityCheck) {
  // Garbage over every page of a key file but the first (which holds its schema).
  {
    // The size must be above 4096, or the subtraction below would give no junk at all or wrap
    // round to a huge length. The inner block closes the stream, and so writes out its buffer,
    // before check reads the file.
    const size_t size = fs::file_size(coll_ / "CARDFILE.K06");
    ASSERT_GT(size, 4096u);
    // Opened for reading and writing, because std::ios::out alone would cut the file to nothing
    // and take the first page with it.
    std::fstream f(coll_ / "CARDFILE.K06", std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(4096);
    const std::string junk(size - 4096, '\x5A');
    f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  }
  const cli::Result r = hobbydex({"check", "--directory=coll"});
  EXPECT_EQ(r.status, 1);
  // Only the file name at the start is compared, not the wording of the finding.
  EXPECT_EQ(r.out.rfind("CARDFILE.K06: ", 0), 0u) << r.out;
  const cli::Result repaired = hobbydex({"check", "--repair", "--directory=coll"});
  // Key entries can be made again from the records, so nothing has to be saved from the damaged
  // pages.
  EXPECT_EQ(repaired.status, 0) << repaired.out;
  EXPECT_EQ(hobbydex({"check", "--directory=coll"}).out, kSound);
}

// The temporary directory full (the sorts of key entries and the import's checked cards keep
// their temporary files there): each command names the directory and the system's reason,
// blames no file of the collection and changes none.
TEST_F(CheckTest, AFullTemporaryDirectoryIsToldAsSuchAndNoFileOfTheCollectionIsBlamed) {
  const collection::FullDirectory full(base_ / "full");
  if (!full.made()) GTEST_SKIP() << "a full file system needs root and a mount namespace";
  cli::write_file(base_ / "new.csv",
                  "RECORDNUMBER,CATEGORY,ISSUEYEAR,ISSUECOMPANY,CARDNUMBER,LASTNAME,FIRSTNAME,"
                  "CARDTEAM,CARDGRADE,NOTES\r\n"
                  "901,B,1987,TOPPERS,12,NEWMAN,FIRST,CANYON HAWKS,MT,A NOTE\r\n");
  // The reason is taken from strerror, so the expected text follows the system's own wording.
  const std::string full_because = full.path().string() + ": " + std::strerror(ENOSPC) + "\n";
  struct Case {
    std::vector<std::string> args;
    bool key_missing;  // CARDFILE.K06 removed first: it must be rebuilt
    std::string err;
  };
  // The two imports stop at different points. With K06 missing, the rebuild of the key files meets
  // the full directory first; with all key files there, the import gets as far as keeping its
  // checked cards.
  const Case cases[] = {
      {{"check", "--directory=coll"}, false, "hobbydex: temporary directory " + full_because},
      {{"check", "--repair", "--directory=coll"},
       true,
       "hobbydex: temporary directory " + full_because},
      {{"import", "--directory=coll", "new.csv"},
       true,
       "hobbydex: nothing imported: temporary directory " + full_because},
      {{"import", "--directory=coll", "new.csv"},
       false,
       "hobbydex: nothing imported: the checked cards cannot be kept in a temporary file in " +
           full_because},
  };
  const std::string cards = hobbydex({"export", "--format=json", "--directory=coll"}).out;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + (c.key_missing ? " with a key file to rebuild" : ""));
    fs::remove_all(coll_);
    fs::create_directory(coll_);
    cli::make_collection(coll_, cli::standard_lookups(), cli::varied_cards());
    if (c.key_missing) fs::remove(coll_ / "CARDFILE.K06");
    // Listed after K06 is removed, so a K06 made again, or a temporary file left behind, shows as
    // a difference.
    const std::vector<std::string> files = names_in(coll_);
    // Set for this one run only; the export at the end of the round must not meet the full
    // directory.
    setenv("TMPDIR", full.path().c_str(), 1);
    const cli::Result r = hobbydex(c.args);
    unsetenv("TMPDIR");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(names_in(coll_), files) << "no file made or removed";
    // Where K06 was removed it is still missing here, and the export gives the same cards
    // nevertheless.
    EXPECT_EQ(hobbydex({"export", "--format=json", "--directory=coll"}).out, cards);
  }
}

// Deleting the team by SQL leaves its key file out of step. Removing that file and repairing makes
// it anew, so that the check that counts sees only the missing team. Each card with the value gets
// its own warning, and the exit status stays 0.
TEST_F(CheckTest, CardValuesMissingFromTheirTablesAreWarnings) {
  sql(coll_ / "TEAMS.DAT", "DELETE FROM records WHERE TEAMS = 'CANYON HAWKS'");
  fs::remove(coll_ / "TEAMS.K01");
  hobbydex({"check", "--repair", "--directory=coll"});
  const cli::Result r = hobbydex({"check", "--directory=coll"});
  EXPECT_EQ(r.status, 0) << "warnings alone";
  EXPECT_EQ(r.out,
            "warning: CARDFILE.DAT: card 2: CARDTEAM \"CANYON HAWKS\" is not in TEAMS.DAT\n"
            "warning: CARDFILE.DAT: card 10: CARDTEAM \"CANYON HAWKS\" is not in TEAMS.DAT\n"
            "18 files and 4 cards checked: the collection is sound (warnings above)\n");
}

TEST_F(CheckTest, CheckIsRefusedWhileTheProgramRunsAndNeedsACollection) {
  const fs::path previous = fs::current_path();
  // CARDFILE is opened by its bare name, so the current directory has to be the collection for
  // that moment. It stays open while hobbydex runs, since that is what makes the files in use.
  fs::current_path(coll_);
  CARDFILE.open();
  ASSERT_EQ(platform::error_code(), 0);
  fs::current_path(previous);
  cli::Result r = hobbydex({"check", "--repair", "--directory=coll"});
  CARDFILE.close();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "hobbydex: CARDFILE.DAT: FILE IS IN USE\n");

  fs::create_directory(base_ / "empty");
  r = hobbydex({"check", "--directory=empty"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "hobbydex: no collection in empty\n");
  // A check of a directory without a collection must not create its files there.
  EXPECT_TRUE(names_in(base_ / "empty").empty());
  r = hobbydex({"check", "--fix"});
  // A wrong option gives 2, apart from the 1 of a finding or a refusal.
  EXPECT_EQ(r.status, 2);
}

}  // namespace
