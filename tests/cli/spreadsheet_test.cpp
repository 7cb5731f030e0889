// The spreadsheet form of the CSV: export puts an apostrophe before each text a spreadsheet
// program would run as a formula or read otherwise, import --format=spreadsheet takes exactly
// that one away, and a plain CSV import keeps every character.
#include <string>

#include "fixture.h"
#include "run.h"

namespace {

namespace fs = std::filesystem;
using cli::CommandTest;

const std::string kHeader =
    "RECORDNUMBER,CATEGORY,ISSUEYEAR,ISSUECOMPANY,CARDNUMBER,LASTNAME,FIRSTNAME,CARDTEAM,"
    "CARDGRADE,YEARBOUGHT,COST,LOCATION,VALUE,NOTES\r\n";
const std::string kMark = "\xEF\xBB\xBF";

cli::Lookups formula_lookups() {
  return {{{"BASEBALL", "B"}}, {"@TOPPERS", "FLEER\x90S"}, {"=1+1", "-MINUS"}, {{"MINT", "MT"}}};
}

// Cards whose texts begin with every character a spreadsheet program reads as more than text.
std::vector<cli::Card> formula_cards() {
  return {
      {1, "B", 1990, "@TOPPERS", "-5", "=SUM(A1:A9)", "+BOB", "=1+1", "MT", 1991, 150, "'QUOTED",
       200, "@NOTE" + std::string(45, ' ') + "-SECOND"},
      {2, "B", 1991, "FLEER\x90S", "7", "O'NEIL", "'", "-MINUS", "MT", 0, 0, "", 0, ""},
  };
}

const std::string kPlain = kHeader +
                           "1,B,1990,@TOPPERS,-5,=SUM(A1:A9),+BOB,=1+1,MT,1991,1.50,'QUOTED,2.00,"
                           "\"@NOTE\n-SECOND\"\r\n"
                           "2,B,1991,FLEERÉS,7,O'NEIL,',-MINUS,MT,0,0.00,,0.00,\r\n";
const std::string kSheet = kMark + kHeader +
                           "1,B,1990,'@TOPPERS,'-5,'=SUM(A1:A9),'+BOB,'=1+1,MT,1991,1.50,''QUOTED,"
                           "2.00,\"'@NOTE\n-SECOND\"\r\n"
                           "2,B,1991,FLEERÉS,7,O'NEIL,'','-MINUS,MT,0,0.00,,0.00,\r\n";

class SpreadsheetTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    fs::create_directory(base_ / "coll");
    cli::make_collection(base_ / "coll", formula_lookups(), formula_cards());
  }
  std::string exported(const std::string& dir, const std::string& format) {
    const cli::Result r = hobbydex({"export", "--format=" + format, "--directory=" + dir});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  }
  // An empty collection with the formula lookups.
  std::string fresh(const std::string& name) {
    fs::create_directory(base_ / name);
    cli::make_collection(base_ / name, formula_lookups(), {});
    return name;
  }
};

TEST_F(SpreadsheetTest, ExportMarksTheTextsASpreadsheetWouldRunAndKeepsThePlainCsvExact) {
  EXPECT_EQ(exported("coll", "spreadsheet"), kSheet);
  EXPECT_EQ(exported("coll", "csv"), kPlain);

  // A number cell is never marked, also when it begins with '-' (a cost written with sqlite3).
  fs::create_directory(base_ / "negative");
  std::vector<cli::Card> cards{formula_cards()[1]};
  cards[0].cost = -150;
  cli::make_collection(base_ / "negative", formula_lookups(), cards);
  EXPECT_EQ(exported("negative", "spreadsheet"),
            kMark + kHeader + "2,B,1991,FLEERÉS,7,O'NEIL,'','-MINUS,MT,0,-1.50,,0.00,\r\n");
}

TEST_F(SpreadsheetTest, ARoundTripThroughTheSpreadsheetFormIsExact) {
  cli::write_file(base_ / "sheet.csv", kSheet);
  const cli::Result r =
      hobbydex({"import", "--format=spreadsheet", "--directory=" + fresh("back"), "sheet.csv"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "2 cards imported\n");
  EXPECT_EQ(cli::read_cards(base_ / "back"), formula_cards());
  EXPECT_EQ(exported("back", "spreadsheet"), kSheet);
  EXPECT_EQ(exported("back", "csv"), kPlain);
}

TEST_F(SpreadsheetTest, OnlyTheSpreadsheetImportTakesOneApostropheFromEachTextCell) {
  // As a spreadsheet program saves a sheet: no apostrophe before some texts, one or two before
  // others, one before a number that is then no number.
  const std::string file = kMark +
                           "RECORDNUMBER,CATEGORY,ISSUEYEAR,ISSUECOMPANY,CARDNUMBER,LASTNAME,"
                           "FIRSTNAME,CARDTEAM,CARDGRADE,NOTES\r\n"
                           "5,B,1990,FLEERÉS,'12,''JONES,'=X,'-MINUS,'MT,'\r\n";
  cli::write_file(base_ / "in.csv", file);
  cli::Result r =
      hobbydex({"import", "--format=spreadsheet", "--directory=" + fresh("sheet"), "in.csv"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(exported("sheet", "csv"),
            kHeader + "5,B,1990,FLEERÉS,12,'JONES,=X,-MINUS,MT,0,0.00,,0.00,\r\n");

  // A plain CSV import keeps every apostrophe (the byte order mark is skipped all the same).
  cli::write_file(base_ / "in.csv", kMark + kHeader +
                                        "6,B,1990,FLEERÉS,'12,''JONES,'=X,-MINUS,MT,0,0.00,'BOX,"
                                        "0.00,'A NOTE\r\n");
  for (const char* format : {"", "--format=csv"}) {
    const std::string dir = fresh(*format ? "plain-csv" : "plain-default");
    std::vector<std::string> args{"import", "--directory=" + dir, "in.csv"};
    if (*format) args.insert(args.begin() + 1, format);
    r = hobbydex(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(exported(dir, "csv"),
              kHeader + "6,B,1990,FLEERÉS,'12,''JONES,'=X,-MINUS,MT,0,0.00,'BOX,0.00,'A NOTE\r\n");
  }

  // A number cell keeps its apostrophe in the spreadsheet import too: it is no number then.
  cli::write_file(base_ / "in.csv",
                  kHeader + "'7,B,1990,FLEERÉS,1,A,B,-MINUS,MT,0,0.00,,0.00,\r\n");
  r = hobbydex({"import", "--format=spreadsheet", "--directory=" + fresh("number"), "in.csv"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("in.csv:2: RECORDNUMBER: ", 0), 0u) << r.err;
  EXPECT_EQ(r.out, "");
}

TEST_F(SpreadsheetTest, AnUnknownFormatIsAUsageError) {
  const cli::RefusedCase cases[] = {
      {{"export", "--format=sheet", "--directory=coll"}, 2, "hobbydex: unknown format 'sheet'"},
      {{"import", "--format=xls", "--directory=coll", "x.csv"},
       2,
       "hobbydex: unknown format 'xls'"},
  };
  expect_refused(cases);
}

}  // namespace
