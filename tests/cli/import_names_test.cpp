// hobbydex import of the files people have: the column names of spreadsheets and other
// collection programs, a player's name split, the options that place and fill columns, and
// a refused import told once per cause with one last line.
#include <sqlite3.h>
#include <stdlib.h>

#include <map>
#include <string>
#include <vector>

#include "fixture.h"
#include "run.h"

namespace {

namespace fs = std::filesystem;

const std::string kExportHeader =
    "RECORDNUMBER,CATEGORY,ISSUEYEAR,ISSUECOMPANY,CARDNUMBER,LASTNAME,FIRSTNAME,CARDTEAM,"
    "CARDGRADE,YEARBOUGHT,COST,LOCATION,VALUE,NOTES\r\n";

class ImportNamesTest : public cli::CommandTest {
 protected:
  // A collection named for the case: empty (no file at all), or with the standard lookups.
  void fresh(const std::string& dir, bool lookups) {
    fs::create_directory(base_ / dir);
    if (lookups) cli::make_collection(base_ / dir, cli::standard_lookups(), {});
  }
  std::map<std::string, std::string> files_of(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const std::string& name : names_in(base_ / dir))
      files[name] = cli::read_file(base_ / dir / name);
    return files;
  }
  std::string exported(const std::string& dir) {
    const cli::Result r = hobbydex({"export", "--directory=" + dir});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  }
  // Imports `bytes` as `file` into `dir`; a refused import must leave every file as it was.
  cli::Result import(const std::string& dir, const std::string& file, const std::string& bytes,
                     std::vector<std::string> args) {
    cli::write_file(base_ / file, bytes);
    const auto before = files_of(dir);
    args.insert(args.begin(), "import");
    args.push_back("--directory=" + dir);
    args.push_back(file);
    const cli::Result r = hobbydex(args);
    if (r.status != 0) {
      EXPECT_TRUE(files_of(dir) == before) << dir << ": a refused import changed a file";
    }
    return r;
  }
};

struct CorpusCase {
  const char* what;
  std::string file, bytes;
  std::vector<std::string> args;
  std::string out, err;
  std::string export_rows;  // after the header
};

TEST_F(ImportNamesTest, FilesOfOtherToolsComeInAsTheCardsTheyList) {
  const std::string garvin =
      ",B,1978,TOPPERS,12,GARVIN JR.,KEN,CANYON HAWKS,MT,2019,12.50,BOX 1,1234.50,\"SHARP "
      "CORNERS, A LITTLE GUM STAIN ON THE BACK, AND\nBOUGHT AT THE SPRING SHOW\"\r\n";
  const std::string smith = ",B,2001,FLEER,100,SMITH,ANN,RIVER OTTERS,EX,0,0.00,,0.00,\r\n";
  const CorpusCase cases[] = {
      {"a spreadsheet: mixed case, a BOM, CRLF, decimal commas, Qty 3",
       "cards.csv",
       "\xEF\xBB\xBF"
       "Player,Year,Brand,Card #,Team,Sport,Condition,Price Paid,Market Value,Date Bought,Box,"
       "Qty,Comments\r\n"
       "\"Garvin Jr., Ken\",1978,Toppers,12,Canyon Hawks,b,mt,\"$12,50\",\"1.234,50\","
       "30.04.2019,Box 1,3,\"Sharp corners, a little gum stain on the back, and bought at the "
       "spring show\"\r\n"
       "andy van dorn,1980,TOPPERS,7a,canyon hawks,B,ex,\"\xE2\x82\xAC 0,50\",,2020-06-01,,,\r\n"
       "Cal Ripley Jr,1982,Fleer,100,River Otters,b,mt,1,2,06/15/2021,Album,0,\r\n",
       {"--add-lookups", "--decimal-comma"},
       "5 cards imported\n",
       "",
       "1" + garvin + "2" + garvin + "3" + garvin +
           "4,B,1980,TOPPERS,7A,VAN DORN,ANDY,CANYON HAWKS,EX,2020,0.50,,0.00,\r\n"
           "5,B,1982,FLEER,100,RIPLEY JR,CAL,RIVER OTTERS,MT,2021,1.00,ALBUM,2.00,\r\n"},
      {"a card collection program's CSV: Series, Card Type and Keywords go into the note",
       "tellico.csv",
       "Title,Player,Team,Brand,Card Number,Year,Series,Card Type,Purchase Date,Purchase Price,"
       "Location,Gift,Keywords,Quantity,Front Image,Back Image,Comments,ID,Date Created,"
       "Date Modified\n"
       "1987 Toppers Ken Garvin,Ken Garvin,Canyon Hawks,Toppers,12,1987,Base Set,Rookie,"
       "2019-04-30,2.50,Box 2,false,vintage,1,,,Nice centering,1,2020-01-01,2020-01-02\n"
       "2001 Fleer Ann Smith,Ann Smith,River Otters,Fleer,100,2001,,,,,,true,,2,front.jpg,,,2,"
       "2020-01-01,2020-01-02\n",
       {"--add-lookups", "--set", "CATEGORY=B", "--set=CARDGRADE=EX"},
       "3 cards imported\n",
       "tellico.csv:1: Title, Gift, Front Image, Back Image, ID, Date Created, Date Modified: "
       "ignored (nothing of a card)\n",
       "1,B,1987,TOPPERS,12,GARVIN,KEN,CANYON HAWKS,EX,2019,2.50,BOX 2,0.00,\"NICE CENTERING\n"
       "SERIES BASE SET; TYPE ROOKIE; KEYWORDS VINTAGE\"\r\n"
       "2" +
           smith + "3" + smith},
      {"a semicolon file with decimal commas",
       "semi.csv",
       "Name;Year;Maker;No.;Team;Category;Grade;Cost;Value;Location;Notes\n"
       "Lee, Al;1999;Toppers;1;Canyon Hawks;h;ex;12,00;1.500,00;Box 3;\"two\nlines\"\n",
       {"--add-lookups", "--decimal-comma"},
       "1 card imported\n",
       "semi.csv:1: columns separated by semicolons (the header holds no comma)\n",
       "1,H,1999,TOPPERS,1,LEE,AL,CANYON HAWKS,EX,0,12.00,BOX 3,1500.00,\"TWO\nLINES\"\r\n"},
  };
  int n = 0;
  for (const CorpusCase& c : cases) {
    const std::string dir = "c" + std::to_string(n++);
    fresh(dir, false);
    const cli::Result r = import(dir, c.file, c.bytes, c.args);
    EXPECT_EQ(r.status, 0) << c.what;
    EXPECT_EQ(r.out, c.out) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
    EXPECT_EQ(exported(dir), kExportHeader + c.export_rows) << c.what;
  }
}

// A category or grade is given by its code or its name, in either column; a name is read as
// the table holds it.
TEST_F(ImportNamesTest, ACategoryOrGradeIsTakenByItsCodeOrItsName) {
  fresh("coll", true);
  const cli::Result r = import("coll", "in.csv",
                               "Player,Year,Brand,Card #,Team,Sport,Grade\r\n"
                               "Ken Garvin,1978,Toppers,12,Canyon Hawks,Baseball,Mint\r\n"
                               "Ken Garvin,1978,Toppers,13,Canyon Hawks, hockey ,excellent\r\n",
                               {});
  EXPECT_EQ(r.status, 0) << r.err;
  cli::write_file(base_ / "own.csv",
                  "LASTNAME,FIRSTNAME,ISSUEYEAR,ISSUECOMPANY,CARDNUMBER,CARDTEAM,CATEGORY,"
                  "CARDGRADE\r\nGARVIN,KEN,1978,TOPPERS,14,CANYON HAWKS,B,MINT\r\n");
  const cli::Result own = hobbydex({"import", "--directory=coll", "own.csv"});
  EXPECT_EQ(own.status, 0) << own.err;
  EXPECT_EQ(exported("coll"),
            kExportHeader +
                "1,B,1978,TOPPERS,12,GARVIN,KEN,CANYON HAWKS,MT,0,0.00,,0.00,\r\n"
                "2,H,1978,TOPPERS,13,GARVIN,KEN,CANYON HAWKS,EX,0,0.00,,0.00,\r\n"
                "3,B,1978,TOPPERS,14,GARVIN,KEN,CANYON HAWKS,MT,0,0.00,,0.00,\r\n");
}

struct RefusedCase {
  const char* what;
  std::string csv;
  std::vector<std::string> args;
  std::string said;  // standard error, whole
};

TEST_F(ImportNamesTest, WhatCannotBePlacedOrReadRightIsRefusedOnceWithWhatToDo) {
  const std::string head = "Player,Year,Brand,Card #,Team,Sport,Grade";
  const std::string row = "1978,Toppers,12,Canyon Hawks,B,MT";
  const std::string known = cli::kKnownColumns;
  const RefusedCase cases[] = {
      {"a one-word player",
       head + "\r\nPele," + row + "\r\n",
       {},
       "in.csv:2: FIRSTNAME: required (one word in Player)\n"},
      {"two players in one field",
       head + "\r\nKen Garvin / Cal Ripley," + row + "\r\n",
       {},
       "in.csv:2: Player: \"Ken Garvin / Cal Ripley\" names two players (one player a line)\n"},
      {"a column it cannot place",
       head + ",Shoe Size\r\nKen Garvin," + row + ",9\r\n",
       {},
       "in.csv:1: Shoe Size: unknown column\n" + known},
      {"a player's name and a last name",
       head + ",Last Name\r\nKen Garvin," + row + ",X\r\n",
       {},
       "in.csv:1: Player: gives LASTNAME, as Last Name does\n"},
      {"a quantity for a numbered card",
       "RECORDNUMBER," + head + ",Qty\r\n7,Ken Garvin," + row + ",3\r\n",
       {},
       "in.csv:2: RECORDNUMBER: given for 3 cards (leave it blank: each card gets a number of "
       "its own)\n"},
      {"a quantity that is no number",
       head + ",Qty\r\nKen Garvin," + row + ",three\r\n",
       {},
       "in.csv:2: Qty: \"three\" is not a number of cards (0 to 99999)\n"},
      {"a date that is none",
       head + ",Purchase Date\r\nKen Garvin," + row + ",spring\r\n",
       {},
       "in.csv:2: Purchase Date: \"spring\" is not a date (2019-04-30, 04/30/2019 or "
       "30.04.2019)\n"},
      // A value refused for its width is told once, and not looked up as a blank.
      {"a team too long",
       head + "\r\nKen Garvin,1978,Toppers,12," + std::string(31, 'T') + ",B,MT\r\n",
       {},
       "in.csv:2: CARDTEAM: longer than 30 characters\n"},
      {"a grade that is neither a code nor a name",
       head + "\r\nKen Garvin,1978,Toppers,12,"
              "Canyon Hawks,B,MINTY\r\n",
       {"--add-lookups"},
       "in.csv:2: CARDGRADE: \"MINTY\" is neither a code nor a name in GRADES.DAT "
       "(--add-lookups names new entries by their code)\n"},
      {"a blank team",
       head + "\r\nKen Garvin,1978,Toppers,12,,B,MT\r\n",
       {},
       "in.csv:2: CARDTEAM: blank, and TEAMS.DAT has no blank entry (give one, or --set "
       "CARDTEAM=...)\n"},
      {"a last name too long",
       head + "\r\nKen " + std::string(26, 'G') + "," + row + "\r\n",
       {},
       "in.csv:2: LASTNAME: longer than 25 characters\n"},
      {"no room in the note for the series",
       head + ",Comments,Series\r\nKen Garvin," + row + ",\"one\ntwo\nthree\",Base\r\n",
       {},
       "in.csv:2: NOTES: no room in the note for \"SERIES Base\" (--truncate leaves it out)\n"},
      {"a --columns header the file lacks",
       head + "\r\nKen Garvin," + row + "\r\n",
       {"--columns=Shelf=LOCATION"},
       "in.csv:1: --columns names SHELF, which the header does not have\n"},
  };
  int n = 0;
  for (const RefusedCase& c : cases) {
    const std::string dir = "c" + std::to_string(n++);
    fresh(dir, true);
    const cli::Result r = import(dir, "in.csv", c.csv, c.args);
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.err, c.said + cli::nothing_imported(c.said)) << c.what;
    EXPECT_EQ(r.out, "") << c.what;
  }
}

struct TakenCase {
  const char* what;
  std::string csv;
  std::vector<std::string> args;
  std::string err;  // standard error, whole
  std::string row;  // exported, after the header
};

TEST_F(ImportNamesTest, OptionsPlaceFillAndCutColumns) {
  const std::string row = "1978,Toppers,12,Canyon Hawks,B,MT";
  const std::string out = ",B,1978,TOPPERS,12,";
  cli::write_file(base_ / "names.map",
                  "# the shop's list\r\nPlayer Name = NAME\n\nShelf=Location\n");
  const TakenCase cases[] = {
      {"--set gives a first name to a one-word player",
       "Player,Year,Brand,Card #,Team,Sport,Grade\r\nPele," + row + "\r\n",
       {"--set", "FIRSTNAME=Edson"},
       "",
       "1" + out + "PELE,EDSON,CANYON HAWKS,MT,0,0.00,,0.00,"},
      {"--ignore leaves a column out",
       "Player,Year,Brand,Card #,Team,Sport,Grade,Shoe Size\r\nKen Garvin," + row + ",9\r\n",
       {"--ignore=shoe size"},
       "",
       "1" + out + "GARVIN,KEN,CANYON HAWKS,MT,0,0.00,,0.00,"},
      {"--truncate cuts a name, with a warning",
       "Player,Year,Brand,Card #,Team,Sport,Grade\r\nKen " + std::string(26, 'g') + "," + row +
           "\r\n",
       {"--truncate"},
       "in.csv:2: LASTNAME: cut to 25 characters (--truncate)\n",
       "1" + out + std::string(25, 'G') + ",KEN,CANYON HAWKS,MT,0,0.00,,0.00,"},
      {"--truncate leaves out what has no room in the note",
       "Player,Year,Brand,Card #,Team,Sport,Grade,Comments,Series\r\nKen Garvin," + row +
           ",\"one\ntwo\nthree\",Base\r\n",
       {"--truncate"},
       "in.csv:2: NOTES: no room in the note for \"SERIES Base\" (--truncate left it out)\n",
       "1" + out + "GARVIN,KEN,CANYON HAWKS,MT,0,0.00,,0.00,\"ONE\nTWO\nTHREE\""},
      {"--truncate cuts the lines of a note",
       "Player,Year,Brand,Card #,Team,Sport,Grade,Notes\r\nKen Garvin," + row + ",\" " +
           std::string(50, 'x') + "\ntwo\nthree\nfour\"\r\n",
       {"--truncate"},
       "in.csv:2: NOTES: cut to 3 lines of 50 characters (--truncate)\n",
       "1" + out + "GARVIN,KEN,CANYON HAWKS,MT,0,0.00,,0.00,\" " + std::string(49, 'X') +
           "\nTWO\nTHREE\""},
      {"--columns places headers of any name",
       "Player Name,Year,Brand,Card #,Team,Sport,Grade,Shelf\r\nKen Garvin," + row + ",A3\r\n",
       {"--columns=Player Name=NAME,Shelf=LOCATION"},
       "",
       "1" + out + "GARVIN,KEN,CANYON HAWKS,MT,0,0.00,A3,0.00,"},
      {"--map reads the same from a file",
       "Player Name,Year,Brand,Card #,Team,Sport,Grade,Shelf\r\nKen Garvin," + row + ",A3\r\n",
       {"--map=names.map"},
       "",
       "1" + out + "GARVIN,KEN,CANYON HAWKS,MT,0,0.00,A3,0.00,"},
      {"--set fills a blank cell and a missing column",
       "Player,Year,Brand,Card #,Team,Sport\r\nKen Garvin,1978,Toppers,12,,B\r\n",
       {"--set=CARDTEAM=canyon hawks", "--set", "CARDGRADE=EX"},
       "",
       "1" + out + "GARVIN,KEN,CANYON HAWKS,EX,0,0.00,,0.00,"},
  };
  int n = 0;
  for (const TakenCase& c : cases) {
    const std::string dir = "c" + std::to_string(n++);
    fresh(dir, true);
    const cli::Result r = import(dir, "in.csv", c.csv, c.args);
    EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
    EXPECT_EQ(r.err, c.err) << c.what;
    EXPECT_EQ(r.out, "1 card imported\n") << c.what;
    EXPECT_EQ(exported(dir), kExportHeader + c.row + "\r\n") << c.what;
  }

  const cli::RefusedCase usage[] = {
      {{"import", "--columns=Player Name=SHOES", "in.csv"},
       2,
       "hobbydex: --columns: 'SHOES' is not a card column (nor NAME or QUANTITY)"},
      {{"import", "--set", "SHOES=9", "in.csv"},
       2,
       "hobbydex: --set: 'SHOES' is not a card column (RECORDNUMBER excepted)"},
      {{"import", "--set=CARDTEAM", "in.csv"}, 2, "hobbydex: --set: 'CARDTEAM' is not FIELD=VALUE"},
      {{"import", "--map=missing.map", "in.csv"},
       2,
       "hobbydex: missing.map: No such file or directory"},
  };
  expect_refused(usage);
}

// Each missing value is told once with its first line and how many lines have it; the list
// stops after 50; the last line counts every problem and the lines that have one.
TEST_F(ImportNamesTest, ARefusedImportTellsEachCauseOnceAndEndsWithOneLine) {
  fresh("coll", true);
  std::string csv =
      "CATEGORY,ISSUEYEAR,ISSUECOMPANY,CARDNUMBER,LASTNAME,FIRSTNAME,CARDTEAM,"
      "CARDGRADE\r\n";
  for (int i = 0; i < 85; ++i) csv += "K,1987,TOPPERS,1,A,B,CANYON HAWKS,MT\r\n";
  csv += "B,1987,TOPPERS,1,A,B,,MT\r\nB,1987,TOPPERS,1,A,B,,MT\r\n";
  cli::Result r = import("coll", "cards.csv", csv, {});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "cards.csv:2: CATEGORY: \"K\" is not in CATEGORY.DAT (85 lines; --add-lookups adds "
            "it)\n"
            "cards.csv:87: CARDTEAM: blank, and TEAMS.DAT has no blank entry (2 lines; give one, "
            "or --set CARDTEAM=...)\n"
            "hobbydex: nothing imported: 87 problems in 87 lines\n");
  EXPECT_EQ(r.out, "");

  // 60 lines with a bad year and a missing team each: 50 lines told, then how many more.
  csv = "CATEGORY,ISSUEYEAR,ISSUECOMPANY,CARDNUMBER,LASTNAME,FIRSTNAME,CARDTEAM,CARDGRADE\r\n";
  for (int i = 0; i < 60; ++i) csv += "B,19x7,TOPPERS,1,A,B,TEAM " + std::to_string(i) + ",MT\r\n";
  r = import("coll", "cards.csv", csv, {});
  EXPECT_EQ(r.status, 1);
  std::string told;
  for (int i = 0; i < 25; ++i) {
    const std::string line = "cards.csv:" + std::to_string(i + 2) + ": ";
    told += line + "ISSUEYEAR: not a number of the form ###0\n";
    told += line + "CARDTEAM: \"TEAM " + std::to_string(i) +
            "\" is not in TEAMS.DAT (--add-lookups adds it)\n";
  }
  EXPECT_EQ(r.err,
            told + "... and 70 more\nhobbydex: nothing imported: 120 problems in 60 lines\n");
}

// A dry run checks the file as the import would, shows the first ten cards as they would be
// stored, and writes nothing: no file in an empty directory, no byte of a collection.
TEST_F(ImportNamesTest, ADryRunShowsTheCardsAndWritesNothing) {
  const std::string csv =
      "Player,Year,Brand,Card #,Team,Sport,Grade,Value,Qty\r\n"
      "\"Garvin Jr., Ken\",1978,Toppers,12,Canyon Hawks,b,mt,$2.50,11\r\n"
      "Andy Van Dorn,1980,Toppers,7,Canyon Hawks,b,ex,,\r\n";
  const std::string head =
      "Record  Last Name                 First Name                Year  Card Company    Card # "
      "Code      Value\n";
  std::string garvins;
  for (int i = 1; i <= 10; ++i)
    garvins += (i < 10 ? "     " : "    ") + std::to_string(i) +
               "  GARVIN JR.                KEN                       1978  TOPPERS         12     "
               "B          2.50\n";
  fresh("empty", false);
  cli::Result r = import("empty", "in.csv", csv, {"--dry-run", "--add-lookups"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, head + garvins + "... and 2 more\n" +
                       "12 cards would be imported (a dry run: nothing was written)\n");
  EXPECT_TRUE(names_in(base_ / "empty").empty()) << "a dry run made files";

  // Into a collection: its files stay byte for byte; the numbers follow the highest there.
  fs::create_directory(base_ / "coll");
  cli::make_collection(base_ / "coll", cli::standard_lookups(), cli::varied_cards());
  const auto before = files_of("coll");
  r = import("coll", "in.csv", csv, {"--dry-run"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, head.size()), head);
  EXPECT_NE(r.out.find("\n    11  GARVIN JR."), std::string::npos) << r.out;
  EXPECT_TRUE(files_of("coll") == before) << "a dry run changed a file";

  // Refused: the same problems and exit status as the import, nothing written.
  r = import("empty", "in.csv", csv, {"--dry-run"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "in.csv:2: CATEGORY: \"B\" is not in CATEGORY.DAT (2 lines; --add-lookups adds it)\n"
            "in.csv:2: ISSUECOMPANY: \"TOPPERS\" is not in CARDCOMP.DAT (2 lines; --add-lookups "
            "adds it)\n"
            "in.csv:2: CARDTEAM: \"CANYON HAWKS\" is not in TEAMS.DAT (2 lines; --add-lookups adds "
            "it)\n"
            "in.csv:2: CARDGRADE: \"MT\" is not in GRADES.DAT (--add-lookups adds it)\n"
            "in.csv:3: CARDGRADE: \"EX\" is not in GRADES.DAT (--add-lookups adds it)\n"
            "hobbydex: nothing imported: 8 problems in 2 lines\n");
  EXPECT_TRUE(names_in(base_ / "empty").empty()) << "a refused dry run made files";
  EXPECT_EQ(hobbydex({"import", "--directory=empty", "in.csv"}).err, r.err);
}

// A dry run on a collection whose key files the next start would rebuild (one deleted, or a data
// file changed with the sqlite3 tool) writes nothing either: every file stays byte for byte, no
// file is made, and nothing is left in the temporary directory; it sees the collection as the
// import would, and exits as the import then does.
TEST_F(ImportNamesTest, ADryRunOnACollectionWhoseKeysWouldBeRebuiltWritesNothing) {
  struct Case {
    const char* name;
    const char* file;  // removed, or changed with `sql`
    const char* sql;
    int status;
  };
  static const Case kCases[] = {
      {"a card key file deleted", "CARDFILE.K03", nullptr, 1},
      {"a team key file deleted", "TEAMS.K01", nullptr, 1},
      {"the cards changed with the sqlite3 tool", "CARDFILE.DAT",
       "UPDATE records SET LOCATION = 'ELSEWHERE'", 1},
      {"the team added with the sqlite3 tool", "TEAMS.DAT",
       "INSERT INTO records(TEAMS) VALUES ('NEW TEAM')", 0},
  };
  const std::string csv = kExportHeader + ",B,1987,TOPPERS,1,ADAMS,BOB,NEW TEAM,MT,0,0,,0,\r\n";
  cli::write_file(base_ / "in.csv", csv);
  const fs::path temp = base_ / "temp";
  fs::create_directory(temp);
  const char* tmpdir = std::getenv("TMPDIR");
  const std::string previous = tmpdir ? tmpdir : "";
  setenv("TMPDIR", temp.c_str(), 1);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string dir = std::string("coll-") + std::to_string(&c - kCases);
    fs::create_directory(base_ / dir);
    cli::make_collection(base_ / dir, cli::standard_lookups(), cli::varied_cards());
    const fs::path file = base_ / dir / c.file;
    if (c.sql) {
      sqlite3* db = nullptr;
      ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
      EXPECT_EQ(sqlite3_exec(db, c.sql, nullptr, nullptr, nullptr), SQLITE_OK);
      EXPECT_GT(sqlite3_changes(db), 0);
      sqlite3_close(db);
    } else {
      fs::remove(file);
    }
    const auto before = files_of(dir);
    const cli::Result dry = hobbydex({"import", "--dry-run", "--directory=" + dir, "in.csv"});
    EXPECT_EQ(dry.status, c.status) << dry.err;
    EXPECT_TRUE(files_of(dir) == before) << "a dry run changed or made a file";
    EXPECT_TRUE(names_in(temp).empty()) << "a dry run left a file in the temporary directory";
    if (c.status == 0) {
      EXPECT_EQ(dry.err, "");
      EXPECT_NE(dry.out.find("ADAMS"), std::string::npos) << dry.out;
      EXPECT_EQ(dry.out.substr(dry.out.find('\n', dry.out.find("ADAMS")) + 1),
                "1 card would be imported (a dry run: nothing was written)\n");
    } else {
      EXPECT_EQ(dry.out, "");
      EXPECT_EQ(dry.err.substr(dry.err.rfind('\n', dry.err.size() - 2) + 1),
                cli::nothing_imported(1, 1));
    }
    const cli::Result real = hobbydex({"import", "--directory=" + dir, "in.csv"});
    EXPECT_EQ(real.status, dry.status) << real.err;
    EXPECT_EQ(real.err, dry.err);
  }
  if (tmpdir)
    setenv("TMPDIR", previous.c_str(), 1);
  else
    unsetenv("TMPDIR");
}

}  // namespace
