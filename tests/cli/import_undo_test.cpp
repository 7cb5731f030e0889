// hobbydex import --undo-last: the collection as it was before the import, or nothing written at
// all; and the collections of the version before the import batches, read as they are and
// upgraded without a key rebuild.
#include <sqlite3.h>

#include <cstring>
#include <map>
#include <string>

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
// Two cards with a new company and a new team (the team also a card of the collection's team),
// one with a note; and a third with a team of its own.
const std::string kFirstFile = kHeader +
                               "21,B,1987,NEWCO,1,ADAMS,BOB,NEW TEAM,MT,0,1.50,BOX 9,2.00,"
                               "\"A NOTE\nOF TWO LINES\"\r\n"
                               ",H,1990,TOPPERS,2,BAKER,CY,CANYON HAWKS,EX,0,0,,0,\r\n";
const std::string kSecondFile =
    kHeader + ",B,1991,NEWCO,3,COLE,DI,OTHER TEAM,MT,1991,0.25,,0.30,\r\n";

// Every file of a directory and its bytes.
std::map<std::string, std::string> files_of(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file()) files[e.path().filename().string()] = cli::read_file(e.path());
  return files;
}

void sql_on(const fs::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* message = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
      << (message ? message : "");
  sqlite3_free(message);
  sqlite3_close(db);
}

int64_t number_from(const fs::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  int64_t n = -1;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
      n = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return n;
}

int64_t version_of(const fs::path& file) {
  return number_from(file, "PRAGMA user_version") >> 24;
}

// A data file as the version before the import batches wrote it: without their tables (nor the
// value history of a later version), with that version's number in its stamp.
void make_version_2(const fs::path& file) {
  const int64_t stamp = number_from(file, "PRAGMA user_version");
  std::string sql;
  for (const platform::TableSpec& t : CARDFILE.spec().tables)
    if (file.filename() == "CARDFILE.DAT") sql += "DROP TABLE " + std::string(t.name) + ";";
  if (file.filename() == "CARDFILE.DAT") {
    for (const char* t :
         {"records_history_added", "records_history_changed", "records_history_removed",
          "records_days_added", "records_days_changed", "records_days_removed"})
      sql += std::string("DROP TRIGGER ") + t + ";";
    sql += "DROP TABLE history; DROP TABLE days;";
  }
  sql += "PRAGMA user_version = " + std::to_string((stamp & 0xFFFFFF) | (2 << 24)) + ";";
  sql_on(file, sql);
}

class UndoTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    fs::create_directory(base_ / "coll");
    cli::make_collection(base_ / "coll", cli::standard_lookups(), cli::varied_cards());
    cli::add_standard_checklists(base_ / "coll");
    cli::write_file(base_ / "first.csv", kFirstFile);
    cli::write_file(base_ / "second.csv", kSecondFile);
  }
  std::string exported(const std::string& format) {
    const cli::Result r = hobbydex({"export", "--format=" + format, "--directory=coll"});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  }
  void import(const std::string& file) {
    const cli::Result r = hobbydex({"import", "--add-lookups", "--directory=coll", file});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  cli::Result undo() { return hobbydex({"import", "--undo-last", "--directory=coll"}); }
  // Runs `change` on the cards, checklists and wants in the collection's directory, as the
  // program would.
  template <class Change>
  void in_collection(Change change) {
    const fs::path previous = fs::current_path();
    fs::current_path(base_ / "coll");
    for (platform::IndexedFile* f : {&CARDFILE, &WANTLIST, &WANTS}) {
      f->open();
      ASSERT_EQ(platform::error_code(), 0) << f->name() << ": " << platform::error_text();
    }
    change();
    for (platform::IndexedFile* f : {&CARDFILE, &WANTLIST, &WANTS}) f->close();
    fs::current_path(previous);
  }
};

TEST_F(UndoTest, EachUndoGivesBackTheCollectionAsItWasBeforeItsImport) {
  const std::string csv = exported("csv"), json = exported("json");
  import("first.csv");
  const std::string csv_first = exported("csv"), json_first = exported("json");
  import("second.csv");

  cli::Result r = undo();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "1 card removed: the import of " + (base_ / "second.csv").string() + " (" +
                       r.out.substr(r.out.find('(') + 1, 19) +
                       ") undone\n1 lookup entry removed: TEAMS.DAT \"OTHER TEAM\"\n");
  EXPECT_EQ(exported("csv"), csv_first);
  EXPECT_EQ(exported("json"), json_first);

  // NEWCO stays until the import that brought it is undone; CANYON HAWKS, the collection's, stays.
  r = undo();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("2 cards removed: the import of " + (base_ / "first.csv").string()),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\n2 lookup entries removed: CARDCOMP.DAT \"NEWCO\", TEAMS.DAT \"NEW "
                       "TEAM\"\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(exported("csv"), csv);
  EXPECT_EQ(exported("json"), json);

  // The keys agree with the records without a rebuild, and there is nothing more to undo.
  const auto files = files_of(base_ / "coll");
  r = hobbydex({"check", "--directory=coll"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(files_of(base_ / "coll"), files);
  r = undo();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "hobbydex: no import to undo: the collection keeps none\n");
  EXPECT_EQ(r.out, "");
}

// A card of the import changed or removed since: the undo names it and writes nothing.
TEST_F(UndoTest, AnUndoIsRefusedWhenACardIsNoLongerAsTheImportLeftIt) {
  struct Case {
    const char* name;
    void (*change)();
    const char* told;
  };
  static const Case kCases[] = {
      {"changed",
       [] {
         SCF::LOCATION = "ELSEWHERE";
         CARDFILE.change();
       },
       "hobbydex: card 21 was changed after the import\n"},
      {"note changed",
       [] {
         std::memcpy(NOTES.bytes + 100, "ONE MORE LINE", 13);
         CARDFILE.change();
       },
       "hobbydex: card 21 was changed after the import\n"},
      {"removed", [] { CARDFILE.remove(); }, "hobbydex: card 21 is no longer in the collection\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    import("first.csv");
    in_collection([&] {
      ASSERT_TRUE(SCF::RECORDNUMBER.set_scaled(21));
      CARDFILE.read_by_key(SCF::RIN);
      ASSERT_EQ(platform::error_code(), 0) << platform::error_text();
      c.change();
      ASSERT_EQ(platform::error_code(), 0) << platform::error_text();
    });
    const auto files = files_of(base_ / "coll");
    const cli::Result r = undo();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.told + std::string("hobbydex: nothing undone: 1 card of the import of ") +
                         (base_ / "first.csv").string() + " (" +
                         r.err.substr(r.err.find('(') + 1, 19) +
                         ") is not as the import left it\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(files_of(base_ / "coll"), files);
    fs::remove_all(base_ / "coll");
    fs::create_directory(base_ / "coll");
    cli::make_collection(base_ / "coll", cli::standard_lookups(), cli::varied_cards());
  }
}

// The refusal names at most fifty cards, then how many more.
TEST_F(UndoTest, ARefusalForManyCardsIsBounded) {
  std::string file = kHeader;
  for (int i = 0; i < 60; ++i) file += ",B,1987,TOPPERS,1,A,B,CANYON HAWKS,MT,0,0,,0,\r\n";
  cli::write_file(base_ / "many.csv", file);
  import("many.csv");
  in_collection([] {
    for (int n = 11; n <= 70; ++n) {
      ASSERT_TRUE(SCF::RECORDNUMBER.set_scaled(n));
      CARDFILE.read_by_key(SCF::RIN);
      CARDFILE.remove();
    }
  });
  const cli::Result r = undo();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "hobbydex: card 11 is no longer in the collection");
  EXPECT_NE(r.err.find("\nhobbydex: card 60 is no longer in the collection\n"
                       "hobbydex: ... and 10 more\nhobbydex: nothing undone: 60 cards of the "),
            std::string::npos)
      << r.err;
  EXPECT_EQ(cli::read_cards(base_ / "coll").size(), 4u);
}

// A JSON file's cards with checklists (their number lists in their notes, one of a company that
// no card has) and wants; with a want for a checklist the collection had before, and with the
// grade order for a collection that keeps none.
std::string json_file(bool want_of_the_collections, bool grade_order) {
  std::string json =
      R"({"cards": [{"CATEGORY": "B", "ISSUEYEAR": 1990, "ISSUECOMPANY": "NEWCO", "CARDNUMBER": )"
      R"("4", "LASTNAME": "DUNN", "FIRSTNAME": "ED", "CARDTEAM": "NEW TEAM", "CARDGRADE": "MT", )"
      R"("NOTES": "BOUGHT\nAT A SHOW"}],)"
      "\n"
      R"( "checklists": [{"CHECKLISTNUMBER": 3, "CHECKLISTNAME": "1990 NEWCO", "CATEGORY": "B", )"
      R"("COMPANY": "NEWCO", "YEAR": 1990, "TARGETGRADE": "MT", "NUMBERLIST": "1-100, 5T-9T"},)"
      R"( {"CHECKLISTNUMBER": 4, "CHECKLISTNAME": "1991 LISTCO", "CATEGORY": "B", "COMPANY": )"
      R"("LISTCO", "YEAR": 1991, "NUMBERLIST": "1-50"}],)"
      "\n"
      R"( "wants": [{"CHECKLISTNUMBER": 3, "CARDNUMBER": "7", "PLAYER": "SEVEN", "PRICE": 1.25},)"
      R"( {"CHECKLISTNUMBER": 4, "CARDNUMBER": "12", "PLAYER": "", "PRICE": 0})";
  if (want_of_the_collections)
    json += R"(, {"CHECKLISTNUMBER": 1, "CARDNUMBER": "9", "PLAYER": "NINE", "PRICE": 2})";
  json += "]";
  if (grade_order) json += R"(, "gradeorder": [{"GRADECODE": "EX"}, {"GRADECODE": "MT"}])";
  return json + "}\n";
}

// The time of the import the last line of a refused undo names.
std::string when_in(const std::string& err, const fs::path& file) {
  const std::string before = file.string() + " (";
  const size_t at = err.rfind(before);
  return at == std::string::npos ? "" : err.substr(at + before.size(), 19);
}

// The undo of a JSON import removes its checklists, their number lists and its wants as well:
// both exports are again as before, byte for byte, also the grade order.
TEST_F(UndoTest, TheUndoOfAJsonImportRemovesItsChecklistsAndWants) {
  struct Case {
    const char* name;
    bool checklists;  // the collection has checklists (and keeps a grade order) before
    const char* removed;
  };
  const Case kCases[] = {
      {"beside checklists", true, "2 checklists and 3 wants removed\n"},
      {"the first checklists and the grade order", false, "2 checklists and 2 wants removed\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(base_ / "coll");
    fs::create_directory(base_ / "coll");
    cli::make_collection(base_ / "coll", cli::standard_lookups(), cli::varied_cards());
    if (c.checklists) cli::add_standard_checklists(base_ / "coll");
    cli::write_file(base_ / "in.json", json_file(c.checklists, !c.checklists));
    const std::string csv = exported("csv"), json = exported("json");
    import("in.json");
    const std::string imported = exported("json");
    ASSERT_NE(imported.find("1-100, 5T-9T"), std::string::npos) << imported;
    ASSERT_NE(imported.find(R"("PLAYER": "SEVEN")"), std::string::npos) << imported;
    EXPECT_EQ(imported.find(R"("gradeorder": [])"), std::string::npos) << imported;
    EXPECT_EQ(json.find(R"("gradeorder": [])") != std::string::npos, !c.checklists) << json;

    const cli::Result r = undo();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "1 card removed: the import of " + (base_ / "in.json").string() + " (" +
                         r.out.substr(r.out.find('(') + 1, 19) +
                         ") undone\n3 lookup entries removed: CARDCOMP.DAT \"NEWCO\", "
                         "CARDCOMP.DAT \"LISTCO\", TEAMS.DAT \"NEW TEAM\"\n" +
                         c.removed);
    EXPECT_EQ(exported("json"), json);
    EXPECT_EQ(exported("csv"), csv);
    const auto files = files_of(base_ / "coll");
    const cli::Result check = hobbydex({"check", "--directory=coll"});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    EXPECT_EQ(files_of(base_ / "coll"), files);
  }
}

// A lookup entry the import added stays while a checklist added since names it.
TEST_F(UndoTest, ALookupEntryTheImportAddedStaysWhileAChecklistLeftNamesIt) {
  cli::write_file(base_ / "in.json", json_file(true, false));
  import("in.json");
  cli::Result r =
      hobbydex({"checklist", "add", "1990 MORE NEWCO", "--category=B", "--company=NEWCO",
                "--year=1990", "--numbers=1-10", "--directory=coll"});
  ASSERT_EQ(r.status, 0) << r.err;
  r = undo();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(r.out.find('\n') + 1),
            "2 lookup entries removed: CARDCOMP.DAT \"LISTCO\", TEAMS.DAT \"NEW TEAM\"\n"
            "2 checklists and 3 wants removed\n");
  const std::string json = exported("json");
  EXPECT_NE(json.find(R"({"CARDCOMPANY": "NEWCO"})"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("CHECKLISTNAME": "1990 MORE NEWCO")"), std::string::npos) << json;
  r = hobbydex({"check", "--directory=coll"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find("NEWCO"), std::string::npos) << r.out;
}

// A checklist or want of the import changed or removed since, or a want added since to a
// checklist of it: the undo names it and writes nothing.
TEST_F(UndoTest, AnUndoIsRefusedWhenAChecklistOrWantIsNoLongerAsTheImportLeftIt) {
  struct Case {
    const char* name;
    void (*change)();
    const char* told;
    const char* counted;
  };
  static const auto read_list = [](int64_t number) {
    ASSERT_TRUE(WNL::CHECKLISTNUMBER.set_scaled(number));
    WANTLIST.read_by_key(WNL::NUMBERKEY);
    ASSERT_EQ(platform::error_code(), 0) << platform::error_text();
  };
  static const auto read_want = [](int64_t number, const char* card) {
    ASSERT_TRUE(WNT::CHECKLISTNUMBER.set_scaled(number));
    WNT::CARDNUMBER = card;
    WANTS.read_by_key(WNT::WANTKEY);
    ASSERT_EQ(platform::error_code(), 0) << platform::error_text();
  };
  static const Case kCases[] = {
      {"number list changed",
       [] {
         read_list(3);
         NUMBERLIST = "1-99, 5T-9T";
         WANTLIST.change();
       },
       "hobbydex: checklist 3 was changed after the import\n", "1 checklist"},
      {"checklist changed",
       [] {
         read_list(4);
         WNL::CHECKLISTNAME = "1991 NEWCO SET";
         WANTLIST.change();
       },
       "hobbydex: checklist 4 was changed after the import\n", "1 checklist"},
      {"want changed",
       [] {
         read_want(3, "7");
         ASSERT_TRUE(WNT::PRICE.set_scaled(300));
         WANTS.change();
       },
       "hobbydex: the want for card 7 of checklist 3 was changed after the import\n", "1 want"},
      {"want removed",
       [] {
         read_want(1, "9");
         WANTS.remove();
       },
       "hobbydex: the want for card 9 of checklist 1 is no longer in the collection\n", "1 want"},
      {"want added",
       [] {
         WANTS.clear();
         ASSERT_TRUE(WNT::CHECKLISTNUMBER.set_scaled(4));
         WNT::CARDNUMBER = "33";
         WANTS.add();
       },
       "hobbydex: checklist 4 has a want for card 33 that the import did not add\n", "1 checklist"},
      {"checklist and its wants removed",
       [] {
         read_want(3, "7");
         WANTS.remove();
         read_list(3);
         WANTLIST.remove();
       },
       "hobbydex: checklist 3 is no longer in the collection\n"
       "hobbydex: the want for card 7 of checklist 3 is no longer in the collection\n",
       "1 checklist and 1 want"},
  };
  cli::write_file(base_ / "in.json", json_file(true, false));
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(base_ / "coll");
    fs::create_directory(base_ / "coll");
    cli::make_collection(base_ / "coll", cli::standard_lookups(), cli::varied_cards());
    cli::add_standard_checklists(base_ / "coll");
    import("in.json");
    in_collection([&] {
      c.change();
      ASSERT_EQ(platform::error_code(), 0) << platform::error_text();
    });
    const auto files = files_of(base_ / "coll");
    const cli::Result r = undo();
    EXPECT_EQ(r.status, 1);
    const bool one = std::string(c.counted).find(" and ") == std::string::npos;
    EXPECT_EQ(
        r.err,
        c.told + std::string("hobbydex: nothing undone: ") + c.counted + " of the import of " +
            (base_ / "in.json").string() + " (" + when_in(r.err, base_ / "in.json") +
            (one ? ") is not as the import left it\n" : ") are not as the import left them\n"));
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(files_of(base_ / "coll"), files);
  }
}

TEST_F(UndoTest, AnUndoIsRefusedWhileTheProgramHasTheCollectionOpen) {
  import("first.csv");
  const std::string json = exported("json");
  const fs::path previous = fs::current_path();
  fs::current_path(base_ / "coll");
  CARDFILE.open();
  ASSERT_EQ(platform::error_code(), 0);
  fs::current_path(previous);
  const cli::Result r = undo();
  CARDFILE.close();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "hobbydex: nothing undone: CARDFILE.DAT: FILE IS IN USE\n");
  EXPECT_EQ(exported("json"), json);
}

TEST_F(UndoTest, UndoTakesNoFile) {
  const cli::Result r = hobbydex({"import", "--undo-last", "--directory=coll", "first.csv"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "hobbydex: --undo-last takes no file");
}

TEST_F(UndoTest, ABackupCarriesTheBatches) {
  import("first.csv");
  const cli::Result r =
      hobbydex({"backup", "--directory=coll", "--output=" + (base_ / "copy").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(number_from(base_ / "copy/CARDFILE.DAT", "SELECT count(*) FROM import_cards"), 2);
  EXPECT_EQ(number_from(base_ / "copy/CARDFILE.DAT", "SELECT count(*) FROM import_batches"), 1);
}

// Damaged rows of the batches (the sqlite3 tool's) are told by the check and removed by its
// repair; the cards stay.
TEST_F(UndoTest, TheCheckTellsDamagedBatchesAndItsRepairRemovesThem) {
  struct Case {
    const char* sql;
    const char* finding;
  };
  static const Case kCases[] = {
      {"INSERT INTO import_cards VALUES (7, 5, 5, 5)",
       "CARDFILE.DAT: 1 row of the import batches belongs to no import"},
      {"INSERT INTO import_others VALUES (7, 'TEAMS.DAT', 5, 'X', 5); "
       "INSERT INTO import_others VALUES (8, 'TEAMS.DAT', 5, 'X', 5)",
       "CARDFILE.DAT: 2 rows of the import batches belong to no import"},
      {"UPDATE import_cards SET digest = 'x' WHERE name = 21",
       "CARDFILE.DAT: the batch of import 1 (FIRST, WHEN) is damaged: that import can no longer "
       "be undone"},
      {"UPDATE import_others SET digest = 'x' WHERE file = 'TEAMS.DAT'",
       "CARDFILE.DAT: the batch of import 1 (FIRST, WHEN) is damaged: that import can no longer "
       "be undone"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.sql);
    import("first.csv");
    sql_on(base_ / "coll/CARDFILE.DAT", c.sql);
    const auto cards = cli::read_cards(base_ / "coll");
    std::string finding = c.finding;
    if (const size_t at = finding.find("FIRST, WHEN"); at != std::string::npos)
      finding.replace(at, 11, (base_ / "first.csv").string() + ", ");
    cli::Result r = hobbydex({"check", "--directory=coll"});
    EXPECT_EQ(r.status, 1);
    const size_t when = r.out.find(", ");
    if (finding.find(", )") != std::string::npos && when != std::string::npos)
      finding.insert(finding.find(", )") + 2, r.out.substr(when + 2, 19));
    EXPECT_EQ(r.out, finding + "\n") << r.err;
    r = hobbydex({"check", "--repair", "--directory=coll"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, finding + " (repaired)\n");
    EXPECT_EQ(hobbydex({"check", "--directory=coll"}).status, 0);
    EXPECT_EQ(cli::read_cards(base_ / "coll"), cards);
    fs::remove_all(base_ / "coll");
    fs::create_directory(base_ / "coll");
    cli::make_collection(base_ / "coll", cli::standard_lookups(), cli::varied_cards());
  }
}

// A collection of the version before the batches: the commands that only read leave every file
// as it is; the first that writes adds the batches' tables, keeps every card and rebuilds no key.
TEST_F(UndoTest, ACollectionOfTheVersionBeforeIsReadAsItIsAndUpgradedWithoutAKeyRebuild) {
  const auto cards = cli::read_cards(base_ / "coll");
  const std::string json = exported("json");
  // Read as it is, the collection has no value history; the upgrade makes the present values its
  // first rows, dated the day it runs: the fixture's day here, so that the JSON is the same again.
  const std::string history = ",\n  \"history\": [";
  const std::string json_without_history = json.substr(0, json.find(history)) + history + "]\n}\n";
  setenv("HOBBYDEX_NOW", (std::string(cli::kFixtureDate) + "-120000").c_str(), 1);
  for (const char* f : {"CARDFILE", "GRADES", "CARDCOMP", "TEAMS", "CATEGORY", "WANTLIST", "WANTS"})
    make_version_2(base_ / "coll" / (std::string(f) + ".DAT"));
  ASSERT_EQ(version_of(base_ / "coll/CARDFILE.DAT"), 2);
  const auto before = files_of(base_ / "coll");

  const std::vector<std::vector<std::string>> reading = {
      {"check", "--directory=coll"},
      {"export", "--format=csv", "--directory=coll"},
      {"export", "--format=json", "--directory=coll"},
      {"find", "--directory=coll", "name=SMITH"},
      {"summary", "--directory=coll"},
      {"wants", "--directory=coll"},
      {"checklist", "list", "--directory=coll"},
      {"backup", "--directory=coll", "--output=" + (base_ / "copy").string()},
      {"import", "--dry-run", "--add-lookups", "--directory=coll", "first.csv"},
  };
  for (const auto& args : reading) {
    const cli::Result r = hobbydex(args);
    EXPECT_EQ(r.status, 0) << args[0] << ": " << r.err;
    EXPECT_EQ(files_of(base_ / "coll"), before) << args[0];
  }
  EXPECT_EQ(exported("json"), json_without_history);

  // A writing command upgrades every data file; the key and note files stay as they were.
  const cli::Result r = undo();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "hobbydex: no import to undo: the collection keeps none\n");
  const auto after = files_of(base_ / "coll");
  for (const auto& [name, bytes] : before) {
    if (name.size() > 4 && name.substr(name.size() - 4) == ".DAT") {
      EXPECT_EQ(version_of(base_ / "coll" / name), 4) << name;
    } else {
      EXPECT_EQ(after.at(name), bytes) << name;
    }
  }
  EXPECT_EQ(number_from(base_ / "coll/CARDFILE.DAT", "SELECT count(*) FROM import_batches"), 0);
  EXPECT_EQ(cli::read_cards(base_ / "coll"), cards);
  EXPECT_EQ(exported("json"), json);

  // And the upgraded collection records and undoes imports.
  import("first.csv");
  EXPECT_EQ(undo().status, 0);
  EXPECT_EQ(exported("json"), json);
  unsetenv("HOBBYDEX_NOW");
}

}  // namespace
