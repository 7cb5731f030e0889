// The checklists' files in the commands that carry the whole collection: backup copies them,
// check checks and repairs them, export writes them into the JSON file and import takes them
// back (refusing a checklist whose number or name is taken); a collection made by an earlier
// version, without them, works with every command.
#include <algorithm>
#include <string>
#include <vector>

#include "data/files.h"
#include "fixture.h"
#include "run.h"

namespace {

namespace fs = std::filesystem;

// Drives the hobbydex commands against a small collection in coll and compares exit status,
// printed text and the files left behind. The fixture's collection has no checklists, so a test
// either adds them first or leaves them out to stand for an earlier version. The JSON export
// serves as the measure of the whole state: two equal exports mean that a round trip, a restored
// backup or a refused import lost and changed nothing in it. Status 0 is success, 1 a refusal
// because of the data or a lock, and 2 a wrong command line.
const std::vector<std::string> kFiveFilesAndNote{"CARDCOMP.DAT", "CARDFILE.DAT", "CARDFILE.MEM",
                                                 "CATEGORY.DAT", "GRADES.DAT",   "TEAMS.DAT"};

// The fixture's collection starts without checklists, so a test that needs them has to add them
// itself, or derive from this class and add them in SetUp as WantsTest does.
class ChecklistFilesTest : public cli::CollectionTest {};

// Compares one slice of the export, from the checklists up to the history, so that changes to the
// cards or the lookup tables do not break this test.
TEST_F(ChecklistFilesTest, ExportWritesTheChecklistsTheirWantsAndTheGradeOrder) {
  cli::add_standard_checklists(coll_);
  const cli::Result r = hobbydex({"export", "--format=json", "--directory=coll"});
  EXPECT_EQ(r.status, 0) << r.err;
  const size_t at = r.out.find(",\n  \"checklists\": ");
  // Has to end the test when the text is missing: substr with npos as its start would throw
  // std::out_of_range instead of showing the output.
  ASSERT_NE(at, std::string::npos) << r.out;
  // The cards' history follows.
  const size_t history = r.out.find(",\n  \"history\": [", at);
  // Without this stop, history - at would be a huge length and the comparison below would take in
  // the whole rest of the file.
  ASSERT_NE(history, std::string::npos) << r.out;
  // The wants stand by checklist and then by card number, where 6T comes before 7 because the
  // number counts before its letters. Quotes are escaped, Ü and É stay as they are, and a blank
  // target grade is written as an empty string, not left out.
  EXPECT_EQ(r.out.substr(at, history - at),
            ",\n  \"checklists\": [\n"
            "    {\"CHECKLISTNUMBER\": 1, \"CHECKLISTNAME\": \"1987 TOPPERS\", \"CATEGORY\": "
            "\"B\", \"COMPANY\": \"TOPPERS\", \"YEAR\": 1987, \"TARGETGRADE\": \"EX\", "
            "\"NUMBERLIST\": \"1-20, 5T-8T\"},\n"
            "    {\"CHECKLISTNUMBER\": 2, \"CHECKLISTNAME\": \"THE \\\"BIG\\\" MÜNZE SET\", "
            "\"CATEGORY\": \"H\", \"COMPANY\": \"FLEERÉS\", \"YEAR\": 1989, \"TARGETGRADE\": "
            "\"\", \"NUMBERLIST\": \"1-10\"}\n"
            "  ],\n"
            "  \"wants\": [\n"
            "    {\"CHECKLISTNUMBER\": 1, \"CARDNUMBER\": \"6T\", \"PLAYER\": \"\", \"PRICE\": "
            "0.00},\n"
            "    {\"CHECKLISTNUMBER\": 1, \"CARDNUMBER\": \"7\", \"PLAYER\": \"RYAN, NOLAN\", "
            "\"PRICE\": 12.50},\n"
            "    {\"CHECKLISTNUMBER\": 2, \"CARDNUMBER\": \"3\", \"PLAYER\": \"O'BRIEN\", "
            "\"PRICE\": 0.99}\n"
            "  ],\n"
            "  \"gradeorder\": [\n"
            "    {\"GRADECODE\": \"MT\"},\n"
            "    {\"GRADECODE\": \"EX\"}\n"
            "  ]");
}

// Byte equality of the two exports is stricter than the counts: order, prices, blank fields and
// the cards' history have to survive as well.
TEST_F(ChecklistFilesTest, AJsonRoundTripKeepsTheChecklistsWantsAndGradeOrder) {
  cli::add_standard_checklists(coll_);
  const std::string exported = hobbydex({"export", "--format=json", "--directory=coll"}).out;
  cli::write_file(base_ / "all.json", exported);
  // The target is an empty directory, so the import has to make the collection itself and no
  // number or name can be taken beforehand.
  fs::create_directory(base_ / "other");
  const cli::Result r = hobbydex({"import", "--directory=other", "all.json"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "4 cards imported\n2 checklists and 3 wants imported\n");
  EXPECT_EQ(hobbydex({"export", "--format=json", "--directory=other"}).out, exported);
}

// Every case is run against the same collection, and each holds one fault, so that the closing
// message can be the same for all of them.
TEST_F(ChecklistFilesTest, ImportRefusesTakenChecklistsAndWantsWithoutOne) {
  cli::add_standard_checklists(coll_);
  const std::string before = hobbydex({"export", "--format=json", "--directory=coll"}).out;
  // Values are compared in the form they are kept in, not as typed: 1987 toppers collides with
  // 1987 TOPPERS, a want for 07 with the one for 7, and nm is reported as NM. The two checklists
  // named A collide with each other inside the file, and the second one is blamed.
  const struct {
    std::string members;
    std::string err;
  } cases[] = {
      {R"("checklists": [
 {"CHECKLISTNUMBER": 1, "CHECKLISTNAME": "NEW", "CATEGORY": "B", "COMPANY": "TOPPERS", "YEAR": 1990, "NUMBERLIST": "1-5"}])",
       "in.json:4: CHECKLISTNUMBER: 1 is taken\n"},
      {R"("checklists": [
 {"CHECKLISTNUMBER": 5, "CHECKLISTNAME": "1987 toppers", "CATEGORY": "B", "COMPANY": "TOPPERS", "YEAR": 1990, "NUMBERLIST": "1-5"}])",
       "in.json:4: CHECKLISTNAME: \"1987 TOPPERS\" is taken\n"},
      {R"("checklists": [
 {"CHECKLISTNUMBER": 5, "CHECKLISTNAME": "A", "CATEGORY": "B", "COMPANY": "TOPPERS", "YEAR": 1990, "NUMBERLIST": "1-5"},
 {"CHECKLISTNUMBER": 6, "CHECKLISTNAME": "A", "CATEGORY": "B", "COMPANY": "TOPPERS", "YEAR": 1990, "NUMBERLIST": "1-5"}])",
       "in.json:5: CHECKLISTNAME: \"A\" is taken\n"},
      {R"("checklists": [
 {"CHECKLISTNUMBER": 5, "CHECKLISTNAME": "A", "CATEGORY": "B", "COMPANY": "TOPPERS", "YEAR": 1990, "NUMBERLIST": "1-10T"}])",
       "in.json:4: NUMBERLIST: 1-10T: both ends of a range need the same letters before and "
       "after the number\n"},
      {R"("wants": [
 {"CHECKLISTNUMBER": 9, "CARDNUMBER": "1", "PLAYER": "X", "PRICE": 1.00}])",
       "in.json:4: CHECKLISTNUMBER: no checklist 9 (nor in the file)\n"},
      {R"("wants": [
 {"CHECKLISTNUMBER": 1, "CARDNUMBER": "07", "PLAYER": "X", "PRICE": 1.00}])",
       "in.json:4: CARDNUMBER: checklist 1 has a want for 7 already\n"},
      {R"("gradeorder": [
 {"GRADECODE": "EX"}, {"GRADECODE": "MT"}])",
       "in.json:4: gradeorder: the collection keeps another grade order\n"},
      // The category, company and target grade must be in their tables.
      {R"("checklists": [
 {"CHECKLISTNUMBER": 5, "CHECKLISTNAME": "A", "CATEGORY": "F", "COMPANY": "TOPPERS", "YEAR": 1990, "NUMBERLIST": "1-5"}])",
       "in.json:4: CATEGORY: \"F\" is not in CATEGORY.DAT (--add-lookups adds it)\n"},
      {R"("checklists": [
 {"CHECKLISTNUMBER": 5, "CHECKLISTNAME": "A", "CATEGORY": "B", "COMPANY": "FLEERCO", "YEAR": 1990, "NUMBERLIST": "1-5"}])",
       "in.json:4: COMPANY: \"FLEERCO\" is not in CARDCOMP.DAT (--add-lookups adds it)\n"},
      {R"("checklists": [
 {"CHECKLISTNUMBER": 5, "CHECKLISTNAME": "A", "CATEGORY": "B", "COMPANY": "TOPPERS", "YEAR": 1990, "TARGETGRADE": "nm", "NUMBERLIST": "1-5"}])",
       "in.json:4: TARGETGRADE: \"NM\" is not in GRADES.DAT (--add-lookups adds it)\n"},
      {R"("checklists": [
 {"CHECKLISTNUMBER": 5, "CHECKLISTNAME": "A", "CATEGORY": "", "COMPANY": "TOPPERS", "YEAR": 1990, "NUMBERLIST": "1-5"}])",
       "in.json:4: CATEGORY: blank, and CATEGORY.DAT has no blank entry\n"},
  };
  for (const auto& c : cases) {
    cli::write_file(base_ / "in.json", "{\n  \"cards\": [],\n  " + c.members + "\n}\n");
    const cli::Result r = hobbydex({"import", "--directory=coll", "in.json"});
    EXPECT_EQ(r.status, 1) << c.members;
    // The whole error text is compared, so a second complaint about the same object would fail the
    // case.
    EXPECT_EQ(r.err, c.err + "hobbydex: nothing imported: 1 problem in 1 line\n") << c.members;
    // Checked after each case and not once at the end: a refusal that still wrote something would
    // be pinned to its own case and could not disturb the later ones unnoticed.
    EXPECT_EQ(hobbydex({"export", "--format=json", "--directory=coll"}).out, before);
  }
  // The same grade order is no conflict, and a new checklist with its wants goes in.
  cli::write_file(base_ / "in.json",
                  R"({"cards": [], "gradeorder": [{"GRADECODE": "MT"}, {"GRADECODE": "EX"}],
"wants": [{"CHECKLISTNUMBER": 5, "CARDNUMBER": "U007", "PLAYER": "NEW", "PRICE": 2}],
"checklists": [{"CHECKLISTNUMBER": 5, "CHECKLISTNAME": "New", "CATEGORY": "B", "COMPANY": "TOPPERS", "YEAR": 1990, "NUMBERLIST": "U1-U9"}]}
)");
  // In this file the wants come before the checklist they belong to, so a want for checklist 5 can
  // be judged only once the rest of the file has been read.
  const cli::Result r = hobbydex({"import", "--directory=coll", "in.json"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "0 cards imported\n1 checklist and 1 want imported\n");
  const std::string after = hobbydex({"export", "--format=json", "--directory=coll"}).out;
  // The name was given as New and is kept in capitals.
  EXPECT_NE(after.find("\"CHECKLISTNAME\": \"NEW\""), std::string::npos) << after;
  // U007 loses its leading zeros and is kept as U7, the form in which the range U1-U9 counts it.
  EXPECT_NE(after.find("{\"CHECKLISTNUMBER\": 5, \"CARDNUMBER\": \"U7\""), std::string::npos)
      << after;
}

TEST_F(ChecklistFilesTest, ImportTakesAChecklistsLookupValuesFromTheFileOrAddsThem) {
  // The category and company come with the file's lookup tables; the grade is added by
  // --add-lookups, as a card's is.
  cli::write_file(base_ / "in.json", R"({"cards": [],
"categories": [{"CATEGORIES": "FOOTBALL", "CATCODE": "F"}],
"companies": [{"CARDCOMPANY": "FLEERCO"}],
"checklists": [{"CHECKLISTNUMBER": 5, "CHECKLISTNAME": "A", "CATEGORY": "F", "COMPANY": "FLEERCO", "YEAR": 1990, "TARGETGRADE": "NM", "NUMBERLIST": "1-5"}]}
)");
  // The grade is the single complaint, which shows that F and FLEERCO were accepted from the
  // file's own tables although the collection has neither.
  cli::Result r = hobbydex({"import", "--directory=coll", "in.json"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "in.json:4: TARGETGRADE: \"NM\" is not in GRADES.DAT (--add-lookups adds it)\n"
            "hobbydex: nothing imported: 1 problem in 1 line\n");
  // The same file again: had the refused run left checklist 5 behind, this one would fail because
  // the number is taken.
  r = hobbydex({"import", "--add-lookups", "--directory=coll", "in.json"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The file has no wants member at all, which counts as 0 wants and is no error.
  EXPECT_EQ(r.out, "0 cards imported\n1 checklist and 0 wants imported\n");
  const std::string after = hobbydex({"export", "--format=json", "--directory=coll"}).out;
  // A grade added this way has no description to go with it, so its code fills both fields.
  EXPECT_NE(after.find("{\"GRADING\": \"NM\", \"GRADECODE\": \"NM\"}"), std::string::npos) << after;
  EXPECT_NE(after.find("\"CATEGORY\": \"F\", \"COMPANY\": \"FLEERCO\""), std::string::npos)
      << after;
}

TEST_F(ChecklistFilesTest, BackupCopiesTheChecklistsAndARestoredCopyHoldsThem) {
  cli::add_standard_checklists(coll_);
  const std::string exported = hobbydex({"export", "--format=json", "--directory=coll"}).out;
  const cli::Result r = hobbydex({"backup", "--output=copy", "--directory=coll"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The vectors are compared in order, so the added names must follow TEAMS.DAT alphabetically.
  // Key files such as WANTLIST.K02 are not expected in a backup.
  std::vector<std::string> copied = kFiveFilesAndNote;
  copied.insert(copied.end(), {"WANTLIST.DAT", "WANTLIST.MEM", "WANTS.DAT"});
  EXPECT_EQ(names_in(base_ / "copy"), copied);
  fs::create_directory(base_ / "restored");
  // Just the copied files go into the new directory, so the export after this shows that they are
  // enough to read the collection without its key files.
  for (const std::string& f : copied) fs::copy_file(base_ / "copy" / f, base_ / "restored" / f);
  EXPECT_EQ(hobbydex({"export", "--format=json", "--directory=restored"}).out, exported);
}

// Nothing is added to the fixture's collection here, so the commands before the import meet it
// without any of the checklists' files.
TEST_F(ChecklistFilesTest, ACollectionOfAnEarlierVersionWorksWithEveryCommand) {
  EXPECT_EQ(hobbydex({"backup", "--output=copy", "--directory=coll"}).status, 0);
  // A backup neither makes up the missing files in the copy nor fails for want of them.
  EXPECT_EQ(names_in(base_ / "copy"), kFiveFilesAndNote);
  const cli::Result checked = hobbydex({"check", "--directory=coll"});
  EXPECT_EQ(checked.status, 0) << checked.err;
  EXPECT_EQ(checked.out, "18 files and 4 cards checked: the collection is sound\n");
  const cli::Result r = hobbydex({"export", "--format=json", "--directory=coll"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The three lists are still written, as empty ones, so a reader of the JSON finds the same
  // members whether or not the collection has checklists.
  EXPECT_NE(
      r.out.find("\"checklists\": [],\n  \"wants\": [],\n  \"gradeorder\": [],\n  \"history\": ["),
      std::string::npos)
      << r.out;
  // An import makes the checklists' files.
  cli::write_file(base_ / "in.json", R"({"cards": [], "gradeorder": [{"GRADECODE": "EX"}],
"checklists": [{"CHECKLISTNUMBER": 1, "CHECKLISTNAME": "A", "CATEGORY": "B", "COMPANY": "TOPPERS", "YEAR": 1990, "NUMBERLIST": "1"}]}
)");
  // A grade order of EX alone is accepted because the collection keeps none yet; the conflict
  // arises only where a different one is already kept.
  const cli::Result imported = hobbydex({"import", "--directory=coll", "in.json"});
  EXPECT_EQ(imported.status, 0) << imported.err;
  EXPECT_TRUE(fs::exists(coll_ / "WANTLIST.MEM"));
  EXPECT_TRUE(fs::exists(coll_ / "WANTS.DAT"));
  EXPECT_NE(hobbydex({"export", "--format=json", "--directory=coll"})
                .out.find("\"gradeorder\": [\n    {\"GRADECODE\": \"EX\"}\n  ]"),
            std::string::npos);
}

// Goes from sound to damaged to repaired on one collection, so the order of the steps matters.
TEST_F(ChecklistFilesTest, CheckChecksTheChecklistsFilesAndRepairsTheirKeys) {
  cli::add_standard_checklists(coll_);
  cli::Result r = hobbydex({"check", "--directory=coll"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The five files' 18, and WANTLIST's data, two key and note files and WANTS' data and key.
  EXPECT_EQ(r.out, "24 files and 4 cards checked: the collection is sound\n");
  // A key file can be built again from the data, so its loss is damage that --repair can mend
  // without losing a checklist.
  fs::remove(coll_ / "WANTLIST.K02");
  r = hobbydex({"check", "--directory=coll"});
  // Without --repair the check reports the missing key and leaves it missing, which the next run
  // relies on to have something to repair.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("WANTLIST.K02"), std::string::npos) << r.out;
  r = hobbydex({"check", "--repair", "--directory=coll"});
  EXPECT_NE(r.out.find("(repaired)"), std::string::npos) << r.out;
  // A fresh check, and not the word in the repair's output, shows that the key is back: the count
  // is 24 files again.
  r = hobbydex({"check", "--directory=coll"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "24 files and 4 cards checked: the collection is sound\n");
}

}  // namespace

namespace {

// The command line of the checklists: the want list as text, CSV and JSON, and the list of
// checklists. Of the fixture's cards only card 2 (B TOPPERS 2001, number 100) is of a set here.
class WantsTest : public ChecklistFilesTest {
 protected:
  // The base class has to make the collection before checklists can be added to it. Prices are
  // given in cents, 1250 for 12.50, and 0 means that no price is known. The list 99-101, 12A
  // stands for 4 numbers.
  void SetUp() override {
    ChecklistFilesTest::SetUp();
    cli::add_checklists(coll_, "",
                        {{1, "SMALL", "B", "TOPPERS", 2001, "EX", "99-101, 12A"},
                         {2, "EMPTY SET", "H", "NOBODY", 1990, "", "1-3"}},
                        {{1, "99", "JONES, AL", 1250}, {1, "101", "", 99}, {2, "2", "O'BRIEN", 0}});
  }
};

TEST_F(WantsTest, TheWantListAsTextCsvAndJson) {
  // The checklists come by name, so EMPTY SET leads although its number is 2. Missing numbers are
  // in card order, 12A before 99, and not in the order of the list; a number without a want is
  // shown bare.
  cli::Result r = hobbydex({"wants", "--directory=coll"});
  EXPECT_EQ(r.status, 0) << r.err;
  // Card 2 is B TOPPERS 2001 number 100: owned; 99 and 101 are missing.
  EXPECT_EQ(r.out,
            "EMPTY SET: 0 of 3 owned (0%)\n"
            "  1\n"
            "  2     O'BRIEN\n"
            "  3\n"
            "SMALL: 1 of 4 owned (25%)\n"
            "  12A\n"
            "  99    JONES, AL  12.50\n"
            "  101   0.99\n");
  // The name is matched without regard to case. JONES, AL is quoted for its comma, and 12A, which
  // has no want, leaves both its player and price empty.
  r = hobbydex({"wants", "--format=csv", "--checklist=small", "--directory=coll"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "CHECKLIST,CARDNUMBER,PLAYER,PRICE\r\n"
            "SMALL,12A,,\r\n"
            "SMALL,99,\"JONES, AL\",12.50\r\n"
            "SMALL,101,,0.99\r\n");
  // A want priced 0 and a number with no want both give a null price, so the two can be told apart
  // here only by the player.
  r = hobbydex({"wants", "--format=json", "--checklist=EMPTY SET", "--directory=coll"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "{\"checklists\": [\n"
            "  {\"name\": \"EMPTY SET\", \"category\": \"H\", \"company\": \"NOBODY\", \"year\": "
            "1990, \"owned\": 0, \"size\": 3, \"missing\": [{\"number\": \"1\", \"player\": "
            "\"\", \"price\": null}, {\"number\": \"2\", \"player\": \"O'BRIEN\", \"price\": "
            "null}, {\"number\": \"3\", \"player\": \"\", \"price\": null}]}\n"
            "]}\n");
  // An unknown checklist is a matter of the data and gives 1, while an unknown format is a wrong
  // command line and gives 2.
  r = hobbydex({"wants", "--checklist=NONE", "--directory=coll"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "hobbydex: no checklist NONE\n");
  r = hobbydex({"wants", "--format=xml", "--directory=coll"});
  EXPECT_EQ(r.status, 2);
}

TEST_F(WantsTest, TheChecklistsListed) {
  const cli::Result r = hobbydex({"checklist", "list", "--directory=coll"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "EMPTY SET  H NOBODY 1990  0 of 3 owned (0%)\n"
            "SMALL  B TOPPERS 2001  1 of 4 owned (25%)\n");
  // An unknown word after checklist is refused as a usage error and not taken for list.
  EXPECT_EQ(hobbydex({"checklist", "frobnicate", "--directory=coll"}).status, 2);
}

// Missing want list files are read as no checklists, with the empty list on a single line.
TEST_F(ChecklistFilesTest, AnEarlierVersionsCollectionHasNoWants) {
  const cli::Result r = hobbydex({"wants", "--format=json", "--directory=coll"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "{\"checklists\": []}\n");
}

}  // namespace

namespace {

TEST_F(ChecklistFilesTest, ChecklistAddWritesOneNumberedAfterTheHighest) {
  // The count is that of the expanded ranges: 660 + 132 + 132 + 51 + 31 + 11 + 4 * 9 = 1053.
  cli::Result r = hobbydex({"checklist", "add", "1987 Toppers", "--category=B", "--company=toppers",
                            "--year=1987",
                            "--numbers=1-660, 661T-792T, U1-U132, 900-950, 960-990, 1000-1010, "
                            "A1-A9, B1-B9, C1-C9, D1-D9",
                            "--directory=coll"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "checklist 1 added: 1053 numbers\n");
  r = hobbydex({"checklist", "add", "SECOND", "--category=B", "--company=TOPPERS", "--year=2001",
                "--numbers=99-101", "--grade=ex", "--directory=coll"});
  EXPECT_EQ(r.out, "checklist 2 added: 3 numbers\n");
  const std::string listed = hobbydex({"checklist", "list", "--directory=coll"}).out;
  // The fixture's B TOPPERS 1987 card is number 12A, which the plain range 1-660 does not hold, so
  // 0 are owned. Card 100 lies in 99-101, and 1 of 3 is shown as 33%.
  EXPECT_EQ(listed,
            "1987 TOPPERS  B TOPPERS 1987  0 of 1053 owned (0%)\n"
            "SECOND  B TOPPERS 2001  1 of 3 owned (33%)\n");
  // The list kept in its note's lines, broken after a comma; export shows them.
  EXPECT_NE(hobbydex({"export", "--format=json", "--directory=coll"})
                .out.find("\"NUMBERLIST\": \"1-660, 661T-792T, U1-U132, 900-950, 960-990,\\n"
                          "1000-1010, A1-A9, B1-B9, C1-C9, D1-D9\"}"),
            std::string::npos);

  // Several cases have more than one fault, and the one reported shows the order of the checks: a
  // taken name, a bad range, a field too long and a malformed year are all named before F is
  // looked up in CATEGORY.DAT.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } refused[] = {
      {{"second", "--category=F", "--company=X", "--year=1990", "--numbers=1"},
       1,
       "hobbydex: CHECKLISTNAME: \"SECOND\" is taken\n"},
      {{"X", "--category=F", "--company=X", "--year=1990", "--numbers=1-5T"},
       1,
       "hobbydex: NUMBERLIST: 1-5T: both ends of a range need the same letters before and after "
       "the number\n"},
      {{"X", "--category=FF", "--company=X", "--year=1990", "--numbers=1"},
       1,
       "hobbydex: CATEGORY: longer than 1 character\n"},
      {{"X", "--category=F", "--company=X", "--year=19x", "--numbers=1"},
       1,
       "hobbydex: YEAR: not a number of the form ###0\n"},
      {{"X", "--category=F", "--company=X", "--numbers=1"}, 2, ""},
      // The category, company and grade must be in their tables.
      {{"X", "--category=F", "--company=TOPPERS", "--year=1990", "--numbers=1"},
       1,
       "hobbydex: CATEGORY: \"F\" is not in CATEGORY.DAT\n"},
      {{"X", "--category=B", "--company=Fleerco", "--year=1990", "--numbers=1"},
       1,
       "hobbydex: COMPANY: \"FLEERCO\" is not in CARDCOMP.DAT\n"},
      {{"X", "--category=B", "--company=TOPPERS", "--year=1990", "--numbers=1", "--grade=nm"},
       1,
       "hobbydex: TARGETGRADE: \"NM\" is not in GRADES.DAT\n"},
  };
  for (const auto& c : refused) {
    std::vector<std::string> args{"checklist", "add"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("--directory=coll");
    r = hobbydex(args);
    EXPECT_EQ(r.status, c.status) << c.args[0];
    // For a usage error, as with the missing year, the status alone is compared.
    if (c.status == 1) {
      EXPECT_EQ(r.err, c.err);
    }
  }
  // Compared once after all the refusals: any checklist that slipped in would show as an extra
  // line.
  EXPECT_EQ(hobbydex({"checklist", "list", "--directory=coll"}).out, listed)
      << "nothing added by a refusal";
}

}  // namespace

namespace {

TEST_F(ChecklistFilesTest, ChecklistAddIsRefusedWhileTheProgramHasTheCollectionOpen) {
  const fs::path previous = fs::current_path();
  // The file is opened in the current directory, so the test has to be inside the collection for
  // the open and goes back afterwards.
  fs::current_path(coll_);
  CARDFILE.open();  // takes the collection as the running program does
  ASSERT_EQ(platform::error_code(), 0);
  fs::current_path(previous);
  const cli::Result r = hobbydex({"checklist", "add", "X", "--category=B", "--company=TOPPERS",
                                  "--year=1990", "--numbers=1-5", "--directory=coll"});
  const cli::Result read = hobbydex({"wants", "--directory=coll"});  // reading is allowed
  // Both commands must have run by now, because closing the file gives up the hold that the
  // refusal depends on.
  CARDFILE.close();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "hobbydex: CARDFILE.DAT: FILE IS IN USE\n");
  EXPECT_EQ(read.status, 0) << read.err;
  // The lock is tested before any file is made, so a refused add does not leave an empty want list
  // behind.
  EXPECT_FALSE(fs::exists(coll_ / "WANTLIST.DAT"));
}

}  // namespace
