// hobbydex export: the exact bytes of the CSV and JSON files, where they go, and the
// collections it refuses.
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "fixture.h"
#include "run.h"

namespace {

namespace fs = std::filesystem;
using cli::CommandTest;

// Runs hobbydex export on collections built for each test and compares its output byte for byte.
// The expected CSV is written out once and shared, while the JSON is spelled out in full for a
// single card and for an empty collection, and elsewhere compared with what the command prints.
// Further tests cover the choice of format, a database left in the middle of a transaction by
// another process, and refusals, which must not create a file. This 50-character line fills the
// long notes.
const std::string kX(50, 'X');

// Records end in CR LF while the lines inside a note are parted by LF alone. A field is quoted for
// a comma, a quote or a line end, and quotes within it are doubled. Record 10 comes last, as
// numbers are ordered by value and not as text.
const std::string kCsv =
    "RECORDNUMBER,CATEGORY,ISSUEYEAR,ISSUECOMPANY,CARDNUMBER,LASTNAME,FIRSTNAME,CARDTEAM,"
    "CARDGRADE,YEARBOUGHT,COST,LOCATION,VALUE,NOTES\r\n"
    "1,H,1954,FLEERÉS,7,MÜLLER,JÖRG,\"LAKESIDE, OTTERS\",EX,0,0.05,,99999.99,\r\n"
    "2,B,2001,TOPPERS,100,SMITH,ANN,CANYON HAWKS,MT,2002,0.00,ALBUM,1.50,\"" +
    kX +
    "\n\n  THIRD, \"\"QUOTED\"\" LINE\"\r\n"
    "3,B,1987,TOPPERS,12A,\"O'NEIL, JR.\",SAM,\"THE \"\"BIG\"\" RED\",MT,1990,116.90,BOX 1,25.00,"
    "\"FIRST LINE\nSECOND LINE\"\r\n"
    "10,H,1999,TOPPERS,1,LEE,AL,CANYON HAWKS,EX,1999,12345.67,,0.00,\"" +
    kX + "\n" + kX + "\n" + kX + "\"\r\n";

TEST_F(CommandTest, ExportWritesEveryCardInRecordNumberOrderAsCsv) {
  fs::create_directory(base_ / "coll");
  cli::make_collection(base_ / "coll", cli::standard_lookups(), cli::varied_cards());
  const cli::Result r = hobbydex({"export", "--directory=coll"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, kCsv);

  // A relative output file is taken from the starting directory, not the collection's.
  const cli::Result to_file = hobbydex({"export", "--output=out.csv", "--directory", "coll"});
  EXPECT_EQ(to_file.status, 0) << to_file.err;
  // With an output file nothing goes to standard output, so a script never gets the data twice.
  EXPECT_EQ(to_file.out, "");
  EXPECT_EQ(cli::read_file(base_ / "out.csv"), kCsv);
  EXPECT_FALSE(fs::exists(base_ / "coll" / "out.csv"));
}

TEST_F(CommandTest, ExportAsJsonHoldsTheCardsAndTheFourLookupTables) {
  fs::create_directory(base_ / "coll");
  // Record 3 alone keeps the expected text short and still has a comma, quotes and a two-line note
  // to escape. The lookup tables are written whole all the same: HOCKEY appears although the card
  // is in BASEBALL.
  const std::vector<cli::Card> cards{cli::varied_cards()[0]};
  cli::make_collection(base_ / "coll", cli::standard_lookups(), cards);
  const cli::Result r = hobbydex({"export", "--format=json", "--directory=coll"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(
      r.out,
      "{\n"
      "  \"cards\": [\n"
      "    {\"RECORDNUMBER\": 3, \"CATEGORY\": \"B\", \"ISSUEYEAR\": 1987, \"ISSUECOMPANY\": "
      "\"TOPPERS\", \"CARDNUMBER\": \"12A\", \"LASTNAME\": \"O'NEIL, JR.\", \"FIRSTNAME\": "
      "\"SAM\", \"CARDTEAM\": \"THE \\\"BIG\\\" RED\", \"CARDGRADE\": \"MT\", \"YEARBOUGHT\": "
      "1990, \"COST\": 116.90, \"LOCATION\": \"BOX 1\", \"VALUE\": 25.00, \"NOTES\": \"FIRST "
      "LINE\\nSECOND LINE\"}\n"
      "  ],\n"
      "  \"categories\": [\n"
      "    {\"CATEGORIES\": \"BASEBALL\", \"CATCODE\": \"B\"},\n"
      "    {\"CATEGORIES\": \"HOCKEY\", \"CATCODE\": \"H\"}\n"
      "  ],\n"
      "  \"companies\": [\n"
      "    {\"CARDCOMPANY\": \"FLEERÉS\"},\n"
      "    {\"CARDCOMPANY\": \"TOPPERS\"}\n"
      "  ],\n"
      "  \"teams\": [\n"
      "    {\"TEAMS\": \"CANYON HAWKS\"},\n"
      "    {\"TEAMS\": \"LAKESIDE, OTTERS\"},\n"
      "    {\"TEAMS\": \"THE \\\"BIG\\\" RED\"}\n"
      "  ],\n"
      "  \"grades\": [\n"
      "    {\"GRADING\": \"EXCELLENT\", \"GRADECODE\": \"EX\"},\n"
      "    {\"GRADING\": \"MINT\", \"GRADECODE\": \"MT\"}\n"
      "  ],\n"
      "  \"checklists\": [],\n"
      "  \"wants\": [],\n"
      "  \"gradeorder\": [],\n"
      "  \"history\": [\n"
      "    {\"CARD\": 3, \"RECORDNUMBER\": 3, \"DATE\": \"2026-06-01\", \"OLDVALUE\": null, "
      "\"NEWVALUE\": 25.00}\n"
      "  ]\n"
      "}\n");
}

// The arguments for one export, the name of its output file and whether JSON or CSV is expected in
// it.
struct FormatCase {
  std::vector<std::string> args;  // beside --output=FILE
  std::string file;
  bool json;
};

TEST_F(CommandTest, ExportWritesTheFormatTheOutputsNameEndsWithUnlessFormatSaysOtherwise) {
  fs::create_directory(base_ / "coll");
  cli::make_collection(base_ / "coll", cli::standard_lookups(), cli::varied_cards());
  const std::string json = hobbydex({"export", "--format=json", "--directory=coll"}).out;
  // rfind from position 0 tests for a prefix. It stops the test if the reference is not JSON,
  // since comparing the files with a wrong reference would show nothing.
  ASSERT_EQ(json.rfind("{\n  \"cards\": [", 0), 0u) << json;
  // The ending is matched without regard to case and needs its dot, so a file named just json gets
  // CSV, as does any other ending here. An explicit --format wins over the name in both
  // directions.
  const FormatCase cases[] = {
      {{}, "cards.json", true},
      {{}, "CARDS.JSON", true},
      {{}, "cards.csv", false},
      {{}, "cards.txt", false},
      {{}, "json", false},
      {{"--format=csv"}, "forced.json", false},
      {{"--format=json"}, "forced.csv", true},
  };
  for (const FormatCase& c : cases) {
    std::vector<std::string> args{"export", "--output=" + c.file, "--directory=coll"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const cli::Result r = hobbydex(args);
    EXPECT_EQ(r.status, 0) << c.file << ": " << r.err;
    EXPECT_EQ(cli::read_file(base_ / c.file), c.json ? json : kCsv) << c.file;
  }
}

TEST_F(CommandTest, ExportOfAnEmptyCollectionIsTheHeaderOrEmptyLists) {
  fs::create_directory(base_ / "coll");
  // A collection without cards or lookup values is still a collection and exports with status 0
  // text, unlike a directory that holds none, which is refused.
  cli::make_collection(base_ / "coll", {}, {});
  EXPECT_EQ(hobbydex({"export", "--directory=coll"}).out,
            "RECORDNUMBER,CATEGORY,ISSUEYEAR,ISSUECOMPANY,CARDNUMBER,LASTNAME,FIRSTNAME,CARDTEAM,"
            "CARDGRADE,YEARBOUGHT,COST,LOCATION,VALUE,NOTES\r\n");
  EXPECT_EQ(hobbydex({"export", "--format=json", "--directory=coll"}).out,
            "{\n  \"cards\": [],\n  \"categories\": [],\n  \"companies\": [],\n  \"teams\": [],\n"
            "  \"grades\": [],\n  \"checklists\": [],\n  \"wants\": [],\n  \"gradeorder\": [],\n"
            "  \"history\": []\n}\n");
}

// Another program killed in the middle of a write to CARDFILE.DAT, its changed pages already in
// the file: the journal beside it is rolled back by the next reader.
void kill_a_writer_halfway(const fs::path& data_file) {
  // The write runs in a process of its own, so that its locks vanish when it ends and the journal
  // is left without an owner, the state in which SQLite rolls it back.
  const pid_t pid = fork();
  if (pid == 0) {
    sqlite3* db = nullptr;
    // The child leaves through _exit on every path, as returning would run the rest of the tests a
    // second time in the copy.
    if (sqlite3_open(data_file.c_str(), &db) != SQLITE_OK) _exit(1);
    // A cache of one page makes the write go out to the file before any commit.
    sqlite3_exec(db,
                 "PRAGMA cache_size=1; BEGIN; "
                 "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 3000) "
                 "INSERT INTO records(RECORDNUMBER, LASTNAME) SELECT 1000 + x, 'HALF' FROM n; "
                 "UPDATE records SET LASTNAME = 'HALFWAY'",
                 nullptr, nullptr, nullptr);
    // The database is deliberately not closed first, since closing it would roll the transaction
    // back and remove the journal.
    _exit(0);  // as a kill: no rollback, no commit
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The result of the SQL is not looked at in the child; a journal with content is the proof that
  // the transaction had begun to write.
  ASSERT_GT(fs::file_size(data_file.string() + "-journal"), 0u) << "no journal was left";
}

TEST_F(CommandTest, ExportAndBackupAfterAWriterWasKilledHalfwayGiveTheCommittedCards) {
  fs::create_directory(base_ / "coll");
  cli::make_collection(base_ / "coll", cli::standard_lookups(), cli::varied_cards());
  // Taken before the writer starts, so it holds the committed cards and none named HALFWAY.
  const std::string before = hobbydex({"export", "--directory=coll"}).out;
  kill_a_writer_halfway(base_ / "coll" / "CARDFILE.DAT");

  cli::Result r = hobbydex({"export", "--directory=coll"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, before);
  // The export has already rolled the first journal back, so the backup needs a second killed
  // writer to meet the same state.
  kill_a_writer_halfway(base_ / "coll" / "CARDFILE.DAT");
  r = hobbydex({"backup", "--output=copy", "--directory=coll"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The copy is read by an export of its own: a backup that took the changed pages as they stood
  // would show here.
  EXPECT_EQ(hobbydex({"export", "--directory=copy"}).out, before);
}

TEST_F(CommandTest, ExportRefusesWhatItCannotDoAndCreatesNothing) {
  fs::create_directory(base_ / "empty");
  // The command line is judged before the collection: a wrong format or an extra argument gives 2
  // even though the directory is empty, which alone would give 1.
  const cli::RefusedCase cases[] = {
      {{"export", "--directory=empty"}, 1, "hobbydex: no collection in empty"},
      {{"export", "--directory=missing"}, 1, "hobbydex: missing: No such file or directory"},
      {{"export", "--format=xml", "--directory=empty"}, 2, "hobbydex: unknown format 'xml'"},
      {{"export", "--directory=empty", "extra"}, 2, "hobbydex: unexpected argument 'extra'"},
      {{"export", "--colour"}, 2, "hobbydex: unknown option or missing value '--colour'"},
      {{"export", "--output=x.csv", "--directory=empty"}, 1, "hobbydex: no collection in empty"},
  };
  expect_refused(cases);
  EXPECT_TRUE(names_in(base_ / "empty").empty());
  // The output file x.csv must not exist either, so it may be created only after the collection
  // has been found.
  EXPECT_EQ(names_in(base_), std::vector<std::string>{"empty"});
}

}  // namespace
