// hobbydex import: both round trips give the same bytes, values are taken as the card form
// takes them, and a file with any bad record writes nothing and tells every problem.
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <thread>

#include "data/files.h"
#include "data/globals.h"
#include "fixture.h"
#include "run.h"

namespace {

namespace fs = std::filesystem;
using cli::CommandTest;

const std::string kHeader =
    "RECORDNUMBER,CATEGORY,ISSUEYEAR,ISSUECOMPANY,CARDNUMBER,LASTNAME,FIRSTNAME,CARDTEAM,"
    "CARDGRADE,YEARBOUGHT,COST,LOCATION,VALUE,NOTES\r\n";

// Every test starts with a collection "coll" of four cards and the standard lookup tables. Tests
// that need an empty target make a directory of their own beside it.
class ImportTest : public CommandTest {
 protected:
  // The base class's own set-up runs first, and the collection is then made below base_.
  void SetUp() override {
    CommandTest::SetUp();
    fs::create_directory(base_ / "coll");
    cli::make_collection(base_ / "coll", cli::standard_lookups(), cli::varied_cards());
  }
  // CSV holds the cards only, while JSON holds the lookup tables too. Tests that care about lookup
  // entries therefore ask for "json".
  std::string exported(const std::string& dir, const std::string& format = "csv") {
    const cli::Result r = hobbydex({"export", "--format=" + format, "--directory=" + dir});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  }
};

TEST_F(ImportTest, ARoundTripGivesTheSameBytes) {
  const std::string csv = exported("coll");
  const std::string json = exported("coll", "json");
  cli::write_file(base_ / "cards.csv", csv);
  cli::write_file(base_ / "all.json", json);

  // CSV into a collection with the same lookup tables, and into an empty one with
  // --add-lookups; JSON into an empty directory.
  fs::create_directory(base_ / "same");
  // Without --add-lookups a card is refused when its category, company, team or grade is not in
  // the tables, so this target needs the standard ones before the import.
  cli::make_collection(base_ / "same", cli::standard_lookups(), {});
  cli::Result r = hobbydex({"import", "--directory=same", "cards.csv"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "4 cards imported\n");
  EXPECT_EQ(exported("same"), csv);

  fs::create_directory(base_ / "added");
  r = hobbydex({"import", "--add-lookups", "--directory=added", "cards.csv"});
  EXPECT_EQ(r.status, 0) << r.err;
  // Only the cards are compared here. The CSV names the codes of the lookup entries but not their
  // full names, so an added category or grade gets its code for both, and the JSON of this
  // collection need not equal the first one.
  EXPECT_EQ(exported("added"), csv);

  fs::create_directory(base_ / "moved");
  r = hobbydex({"import", "--directory=moved", "all.json"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The directory was empty, so equal JSON shows that the lookup entries came from the file along
  // with the cards.
  EXPECT_EQ(exported("moved", "json"), json);
  EXPECT_EQ(cli::read_cards(base_ / "moved"), cli::read_cards(base_ / "coll"));
}

// A JSON file whose teams fill many of the import's blocks and more than one of the export's
// writes: every team once (one given twice is added once), and the cards checked against them.
TEST_F(ImportTest, AJsonFileOfManyTeamsComesBackAsItWasWritten) {
  const std::string json = exported("coll", "json");
  // The new entries are put in front of the first team that starts with "THE ". TEAM sorts before
  // THE, so the block is in alphabetical place there.
  const std::string before = "    {\"TEAMS\": \"THE ";
  const size_t at = json.find(before);
  // Fatal because the position is used right away: substr with npos would throw.
  ASSERT_NE(at, std::string::npos);
  std::string teams;
  // Each entry is 29 bytes, about 145,000 in all, and fits the 48-byte buffer with its closing
  // zero. Five digits with leading zeros make the order of the text the same as the order of the
  // numbers.
  for (int i = 0; i < 5000; ++i) {
    char team[48];
    std::snprintf(team, sizeof team, "    {\"TEAMS\": \"TEAM %05d\"},\n", i);
    teams += team;
  }
  const std::string expected = json.substr(0, at) + teams + json.substr(at);
  // The file differs from the expected export by one line, a second TEAM 00007 after the whole
  // block. A repeated lookup entry is dropped quietly, unlike a repeated record number, which is
  // refused.
  cli::write_file(base_ / "teams.json", json.substr(0, at) + teams +
                                            "    {\"TEAMS\": \"TEAM 00007\"},\n" + json.substr(at));
  fs::create_directory(base_ / "many");
  const cli::Result r = hobbydex({"import", "--directory=many", "teams.json"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "4 cards imported\n");
  EXPECT_EQ(exported("many", "json"), expected);
}

TEST_F(ImportTest, ValuesAreTakenAsTheCardFormTakesThem) {
  // Lower case made upper case (ü too), leading blanks dropped, columns in another order,
  // missing columns blank or zero, LF line ends, a byte-order mark, blank numbers get the next.
  cli::write_file(base_ / "in.csv",
                  "\xEF\xBB\xBF"
                  "LASTNAME,FIRSTNAME,CARDNUMBER,ISSUEYEAR,CATEGORY,ISSUECOMPANY,CARDTEAM,"
                  "CARDGRADE,COST,NOTES,RECORDNUMBER\n"
                  "  m\xC3\xBCller,j\xC3\xB6rg,7b,1960,h,toppers,canyon hawks,mt,\"1,234.5\","
                  "\"a note\nsecond line\",\n"
                  "smith,ann,9,1961,b,TOPPERS,CANYON HAWKS,EX,,,12\n"
                  "lee,al,10,1962,b,TOPPERS,CANYON HAWKS,EX,0.5,,\n");
  const cli::Result r = hobbydex({"import", "--directory=coll", "in.csv"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string csv = exported("coll");
  // This card stands first in the file with a blank number, yet gets 13: the 12 given on a later
  // line counts before blank numbers are handed out. The line break inside the note stays a bare
  // LF while the record ends in CRLF, and 1,234.5 is written as 1234.50.
  EXPECT_NE(csv.find("\r\n13,H,1960,TOPPERS,7B,MÜLLER,JÖRG,CANYON HAWKS,MT,0,1234.50,,0.00,"
                     "\"A NOTE\nSECOND LINE\"\r\n"),
            std::string::npos)
      << csv;
  EXPECT_NE(csv.find("\r\n12,B,1961,TOPPERS,9,SMITH,ANN,CANYON HAWKS,EX,0,0.00,,0.00,\r\n"),
            std::string::npos);
  // The second blank number follows on as 14. A cost of 0.5 gains its second decimal, and the
  // columns missing from the file come out as 0, blank and 0.00.
  EXPECT_NE(csv.find("\r\n14,B,1962,TOPPERS,10,LEE,AL,CANYON HAWKS,EX,0,0.50,,0.00,\r\n"),
            std::string::npos);
}

// Also used for the wrong command lines in the last test, where `csv` stays empty and only the
// first line of standard error is compared with `said`.
struct BadCase {
  const char* what;
  std::string csv;  // after the header
  std::vector<std::string> args;
  std::string said;  // standard error, whole
};

TEST_F(ImportTest, AFileWithABadRecordWritesNothingAndTellsEveryProblem) {
  const std::string good = "20,B,1987,TOPPERS,1,A,B,CANYON HAWKS,MT,0,0,,0,\r\n";
  const BadCase cases[] = {
      {"bad number",
       good + "21,B,19x7,TOPPERS,1,A,B,CANYON HAWKS,MT,0,1.234,,-0.5.0,\r\n",
       {},
       "in.csv:3: ISSUEYEAR: not a number of the form ###0\n"
       "in.csv:3: COST: not a number of the form ##,##0.00\n"
       "in.csv:3: VALUE: not a number of the form ##,##0.00\n"},
      {"too long",
       "21,B,1987,TOPPERS,12345,A,B,CANYON HAWKS,MT,0,0,,0,\"" + std::string(51, 'N') + "\nX\"\r\n",
       {},
       "in.csv:2: CARDNUMBER: longer than 4 characters\n"
       "in.csv:2: NOTES: line 1 longer than 50 characters\n"},
      {"a note too long for its box",
       "21,B,1987,TOPPERS,1,A,B,CANYON HAWKS,MT,0,0,,0,\"" + std::string(151, 'N') + "\"\r\n",
       {},
       "in.csv:2: NOTES: longer than the note's 3 lines of 50 characters (--truncate cuts it)\n"},
      {"outside code page 437",
       "21,B,1987,TOPPERS,1,\xE2\x82\xAC"
       "A,B,CANYON HAWKS,MT,0,0,,0,\r\n",
       {},
       "in.csv:2: LASTNAME: character U+20AC is not in code page 437\n"},
      {"required",
       good + ",B,0,TOPPERS,,A,,CANYON HAWKS,MT,0,0,,0,\r\n",
       {},
       "in.csv:3: ISSUEYEAR: required\nin.csv:3: CARDNUMBER: required\n"
       "in.csv:3: FIRSTNAME: required\n"},
      {"missing lookup",
       "\r\n21,X,1987,NEWCO,1,A,B,NEW TEAM,ZZ,0,0,,0,\r\n",
       {},
       "in.csv:3: CATEGORY: \"X\" is not in CATEGORY.DAT (--add-lookups adds it)\n"
       "in.csv:3: ISSUECOMPANY: \"NEWCO\" is not in CARDCOMP.DAT (--add-lookups adds it)\n"
       "in.csv:3: CARDTEAM: \"NEW TEAM\" is not in TEAMS.DAT (--add-lookups adds it)\n"
       "in.csv:3: CARDGRADE: \"ZZ\" is not in GRADES.DAT (--add-lookups adds it)\n"},
      {"blank lookup with --add-lookups",
       good + "21,,1987,NEWCO,1,A,B,,MT,0,0,,0,\r\n",
       {"--add-lookups"},
       "in.csv:3: CATEGORY: blank, and CATEGORY.DAT has no blank entry (give one, or --set "
       "CATEGORY=...)\n"
       "in.csv:3: CARDTEAM: blank, and TEAMS.DAT has no blank entry (give one, or --set "
       "CARDTEAM=...)\n"},
      {"duplicate record number",
       good + "3,B,1987,TOPPERS,1,A,B,CANYON HAWKS,MT,0,0,,0,\r\n" + good,
       {},
       "in.csv:3: RECORDNUMBER: 3 is taken\nin.csv:4: RECORDNUMBER: 20 is taken\n"},
      {"short record", good + "21,B\r\n", {}, "in.csv:3: 2 fields where the header has 14\n"},
      {"text after a closing quote",
       good + "21,\"B\"X,1987,TOPPERS,1,A,B,CANYON HAWKS,MT,0,0,,0,\r\n" +
           "22,B,1987,TOPPERS,1,A,B,CANYON HAWKS,MT,0,0,,0,\"TWO\nLINES\"\r\n" +
           "23,B,19x7,TOPPERS,1,A,B,CANYON HAWKS,MT,0,0,,0,\r\n",
       {},
       "in.csv:3: text after a closing quote\n"
       "in.csv:6: ISSUEYEAR: not a number of the form ###0\n"},
      {"quote never closed",
       good + "21,\"B,1987\r\n",
       {},
       "in.csv:3: a quoted field is not closed\n"},
  };
  // Taken once for all cases, since none of them may change the collection. Something written by
  // one case would also fail the cases after it.
  const std::string before = exported("coll");
  for (const BadCase& c : cases) {
    cli::write_file(base_ / "in.csv", kHeader + c.csv);
    std::vector<std::string> args{"import"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.insert(args.end(), {"--directory=coll", "in.csv"});
    const cli::Result r = hobbydex(args);
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.err, c.said + cli::nothing_imported(c.said)) << c.what;
    EXPECT_EQ(r.out, "") << c.what;
    EXPECT_EQ(exported("coll"), before) << c.what << ": something was written";
  }

  // An unknown column is told once, at the header.
  cli::write_file(base_ / "in.csv", "LASTNAME,SHOESIZE\r\nA,9\r\n");
  const cli::Result r = hobbydex({"import", "--directory=coll", "in.csv"});
  EXPECT_EQ(r.status, 1);
  // Only the first line is compared, as the messages go on after it.
  EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "in.csv:1: SHOESIZE: unknown column");
  EXPECT_EQ(exported("coll"), before);
}

TEST_F(ImportTest, AJsonFileIsCheckedAgainstTheLookupsItHoldsWhereverTheyStand) {
  // A good card except for its team: RIVER OTTERS is not in the collection's own table. It can be
  // imported only with a file that brings this team.
  const std::string card =
      R"({"RECORDNUMBER": 30, "CATEGORY": "B", "ISSUEYEAR": 1990, "ISSUECOMPANY": "TOPPERS", )"
      R"("CARDNUMBER": "7", "LASTNAME": "A", "FIRSTNAME": "B", "CARDTEAM": "RIVER OTTERS", )"
      R"("CARDGRADE": "MT", "NOTES": ""})";
  // Closes the array of cards and adds the team after it, so the card is met before the entry it
  // depends on.
  const std::string teams_after = R"(], "teams": [{"TEAMS": "RIVER OTTERS"}]})";
  struct JsonCase {
    const char* what;
    std::string json;
    int status;
    const char* said;
  };
  // The case that succeeds must stay last. It adds the team and card 30 to the collection, after
  // which the others would no longer match `before`, and the file cut short would find its team.
  // In that one the team is reported as missing because the end comes before any table of teams.
  const JsonCase cases[] = {
      {"an unknown table, told once",
       "{\"cards\": [\n" + card + R"(], "shoes": [{"SIZE": 9}],)" + "\n" +
           R"("teams": [{"TEAMS": "RIVER OTTERS"}]})",
       1, "in.json:2: shoes: unknown table\n"},
      {"a bad value on the card's line",
       "{\"cards\": [\n" + card + ",\n" + R"({"RECORDNUMBER": 31, "ISSUEYEAR": "19x0"})" +
           teams_after,
       1,
       "in.json:3: ISSUEYEAR: not a number of the form ###0\n"
       "in.json:3: CARDNUMBER: required\nin.json:3: LASTNAME: required\n"
       "in.json:3: FIRSTNAME: required\n"
       "in.json:3: CATEGORY: blank, and CATEGORY.DAT has no blank entry (give one, or --set "
       "CATEGORY=...)\n"
       "in.json:3: ISSUECOMPANY: blank, and CARDCOMP.DAT has no blank entry (give one, or --set "
       "ISSUECOMPANY=...)\n"
       "in.json:3: CARDTEAM: blank, and TEAMS.DAT has no blank entry (give one, or --set "
       "CARDTEAM=...)\n"
       "in.json:3: CARDGRADE: blank, and GRADES.DAT has no blank entry (give one, or --set "
       "CARDGRADE=...)\n"},
      {"a file that ends before its teams", "{\"cards\": [\n" + card + ",\n", 1,
       "in.json:2: CARDTEAM: \"RIVER OTTERS\" is not in TEAMS.DAT (--add-lookups adds it)\n"
       "in.json:3: unexpected end of file\n"},
      {"a team of the file's own, listed after the cards", "{\"cards\": [\n" + card + teams_after,
       0, ""},
  };
  const std::string before = exported("coll");
  for (const JsonCase& c : cases) {
    cli::write_file(base_ / "in.json", c.json);
    const cli::Result r = hobbydex({"import", "--directory=coll", "in.json"});
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.err, c.said + (c.status ? cli::nothing_imported(c.said) : "")) << c.what;
    if (c.status != 0) {
      EXPECT_EQ(exported("coll"), before) << c.what << ": something was written";
    }
  }
  // Card 30 can be there only from the last case, so this shows that it was really stored with the
  // team listed after it.
  EXPECT_NE(exported("coll").find("30,B,1990,TOPPERS,7,A,B,RIVER OTTERS,MT"), std::string::npos);
}

// A file that cannot be mapped into memory (a pipe) is read whole and imported the same.
TEST_F(ImportTest, AFileFromAPipeIsImportedLikeAFile) {
  const std::string csv = exported("coll");
  fs::create_directory(base_ / "piped");
  cli::make_collection(base_ / "piped", cli::standard_lookups(), {});
  ASSERT_EQ(mkfifo((base_ / "cards.pipe").c_str(), 0600), 0);
  // Started only after the fatal check, so no early return can leave it unjoined. It waits in its
  // open until the import opens the pipe for reading, which is why the two must run side by side.
  std::thread writer([&] { cli::write_file(base_ / "cards.pipe", csv); });
  const cli::Result r = hobbydex({"import", "--directory=piped", "cards.pipe"});
  writer.join();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(exported("piped"), csv);
}

TEST_F(ImportTest, MissingLookupsAreAddedWithAddLookups) {
  // The category and the grade are given in lower case, and the entries are expected as X and ZZ:
  // values are made upper case before they are added to the tables.
  cli::write_file(base_ / "in.csv", kHeader + "21,x,1987,NEWCO,1,A,B,NEW TEAM,zz,0,0,,0,\r\n");
  const cli::Result r = hobbydex({"import", "--add-lookups", "--directory=coll", "in.csv"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string json = exported("coll", "json");
  // Categories and grades have a name and a code, but a card gives only the code, so it is used
  // for both fields. Companies and teams have a single field.
  for (const char* entry :
       {"{\"CATEGORIES\": \"X\", \"CATCODE\": \"X\"}", "{\"CARDCOMPANY\": \"NEWCO\"}",
        "{\"TEAMS\": \"NEW TEAM\"}", "{\"GRADING\": \"ZZ\", \"GRADECODE\": \"ZZ\"}"})
    EXPECT_NE(json.find(entry), std::string::npos) << entry;
}

TEST_F(ImportTest, ImportIsRefusedWhileTheProgramHasTheCollectionOpen) {
  cli::write_file(base_ / "in.csv",
                  kHeader + "21,B,1987,TOPPERS,1,A,B,CANYON HAWKS,MT,0,0,,0,\r\n");
  // CARDFILE is opened through the current directory, so the test moves into the collection for
  // the open and back again before the command runs.
  const fs::path previous = fs::current_path();
  fs::current_path(base_ / "coll");
  CARDFILE.open();  // takes the collection as the running program does
  ASSERT_EQ(platform::error_code(), 0);
  fs::current_path(previous);
  const cli::Result r = hobbydex({"import", "--directory=coll", "in.csv"});
  // Held open until the command has ended, since the refusal depends on it, and closed before the
  // cards are read below. The card in the file is good, so the open collection is the only reason
  // to refuse it.
  CARDFILE.close();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "hobbydex: nothing imported: CARDFILE.DAT: FILE IS IN USE\n");
  EXPECT_EQ(cli::read_cards(base_ / "coll").size(), 4u);
}

// Another program holds the write lock of CARDFILE.DAT (the sqlite3 tool inside a transaction)
// while an import that adds lookup entries runs: the import fails and writes nothing, not even
// the new lookup entries. The import's threads each tell their own errors (the ThreadSanitizer
// build runs this too).
TEST_F(ImportTest, AnImportWhileAnotherProgramWritesTheCardsWritesNothing) {
  cli::write_file(base_ / "in.csv", kHeader + "21,B,1987,NEWCO,1,A,B,NEW TEAM,MT,0,0,,0,\r\n");
  // JSON, because the lookup tables must be compared as well: the file brings a new company and a
  // new team, which would be added with the card.
  const std::string before = exported("coll", "json");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((base_ / "coll/CARDFILE.DAT").c_str(), &db), SQLITE_OK);
  // IMMEDIATE takes the write lock at once. A plain BEGIN would take it only with the first
  // change, and this transaction never makes one.
  ASSERT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  const cli::Result r = hobbydex({"import", "--add-lookups", "--directory=coll", "in.csv"});
  // The lock is given up before anything is checked, so the export below can read the collection
  // and the connection is closed whatever the checks say.
  sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "hobbydex: nothing imported: CARDFILE.DAT: FILE IS IN USE\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(exported("coll", "json"), before);
}

TEST_F(ImportTest, AnImportMakesACollectionInAnEmptyDirectoryOnlyWhenTheFileIsGood) {
  fs::create_directory(base_ / "empty");
  cli::write_file(base_ / "bad.csv",
                  kHeader + "1,B,1987,TOPPERS,1,A,B,CANYON HAWKS,MT,0,0,,0,\r\n");
  // The record itself is well formed, but an empty directory has no lookup tables, so its
  // category, company, team and grade are all missing. The same file is accepted below once
  // --add-lookups is given.
  cli::Result r = hobbydex({"import", "--directory=empty", "bad.csv"});
  EXPECT_EQ(r.status, 1);
  // The directory must stay without files, not just without cards: a collection may be started
  // only after the whole file has been checked.
  EXPECT_TRUE(names_in(base_ / "empty").empty()) << "a refused import made files";
  r = hobbydex({"import", "--add-lookups", "--directory=empty", "bad.csv"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(cli::read_cards(base_ / "empty").size(), 1u);

  const BadCase usage[] = {
      {"no file", "", {}, "hobbydex: no file to import\n"},
      {"two files", "", {"a.csv", "b.csv"}, "hobbydex: unexpected argument 'b.csv'\n"},
  };
  for (const BadCase& c : usage) {
    std::vector<std::string> args{"import"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    r = hobbydex(args);
    // Status 2 is for a wrong command line, status 1 for a file that could not be imported. No
    // directory is given here, and the complaint is still about the file arguments.
    EXPECT_EQ(r.status, 2) << c.what;
    EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), c.said) << c.what;
  }
  // The directory holds a collection by now, so only the input is at fault. A file that cannot be
  // opened is status 1, with the system's own text as the reason.
  r = hobbydex({"import", "--directory=empty", "missing.csv"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "hobbydex: nothing imported: missing.csv: No such file or directory\n");
}

}  // namespace
