// hobbydex checklist import: a published checklist (a CSV file of numbers and players) made a
// checklist whose number list is the shortest one of its numbers and whose players are wants
// without a price; every refusal leaves the collection as it was. And what check finds in the
// checklists: wants without their checklist (removed by --repair), a number list that cannot be
// read, lookup values missing from their tables.
#include <string>
#include <vector>

#include "data/files.h"
#include "fixture.h"
#include "run.h"

namespace {

namespace fs = std::filesystem;

// Each test starts from a collection without checklists, and imports or adds its own.
class ChecklistImportTest : public cli::CollectionTest {
 protected:
  // Runs the import with a full set of options. The name and the company are given in mixed and
  // small letters on purpose: the results are expected in capitals.
  cli::Result import(const std::string& csv, std::vector<std::string> options = {}) {
    cli::write_file(base_ / "set.csv", csv);
    std::vector<std::string> args{"checklist",         "import",     "2001 Toppers", "--category=B",
                                  "--company=toppers", "--year=2001"};
    // The extra options come after the standard ones, and the tests count on the later one
    // winning: "--category=F" here replaces the "--category=B" before it.
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {"set.csv", "--directory=coll"});
    return hobbydex(args);
  }
  // The export holds the checklists and wants as well as the cards, so two equal exports mean that
  // none of the three changed.
  std::string exported() { return hobbydex({"export", "--format=json", "--directory=coll"}).out; }
};

// The byte-order mark is a string literal of its own because a hex escape takes every hex digit
// that follows: joined to "Card", the C and the a would become part of \xBF.
TEST_F(ChecklistImportTest, APublishedChecklistBecomesAChecklistAndItsPlayersWants) {
  // A spreadsheet's CSV: a byte-order mark, CRLF, a column of another name, the numbers in any
  // order and way of writing, a line without a player.
  const cli::Result r = import(
      "\xEF\xBB\xBF"
      "Card #,Player,Team\r\n"
      "3,Cal Ripley Jr,Orioles\r\n1,Ken Garvin Jr.,Cubs\r\n2,Andy Van Dorn,Mets\r\n"
      "4,A,\r\n5,B,\r\n07,Nolan Ryan,\r\n100,,\r\n661t,C,\r\n662T,D,\r\n663T,E,\r\n"
      "u1,F,\r\nU02,G,\r\nCL,Checklist,\r\n",
      {"--grade=ex"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The 13 lines give 13 numbers, sorted and joined into ranges: 07 becomes 7, 661t becomes 661T,
  // and u1 with U02 becomes U1-U2. Number 100 has no player, so it is in the list but makes no
  // want, which leaves 12.
  EXPECT_EQ(r.out,
            "checklist 1 imported: 13 numbers (1-5, 7, 100, 661T-663T, CL, U1-U2), 12 wants\n");
  // An unknown column is told on standard error with the header's line number, but it does not
  // stop the import.
  EXPECT_EQ(r.err, "set.csv:1: Team: ignored (a checklist takes the number and the player)\n");
  // Card 2 of the fixture is B TOPPERS 2001 number 100.
  EXPECT_EQ(hobbydex({"checklist", "list", "--directory=coll"}).out,
            "2001 TOPPERS  B TOPPERS 2001  1 of 13 owned (8%)\n");
  // The rows follow the order of the number list, not that of the file, and 100 is absent. A want
  // without a price has an empty field here, while the JSON export below writes 0.00.
  EXPECT_EQ(hobbydex({"wants", "--format=csv", "--directory=coll"}).out,
            "CHECKLIST,CARDNUMBER,PLAYER,PRICE\r\n"
            "2001 TOPPERS,1,KEN GARVIN JR.,\r\n"
            "2001 TOPPERS,2,ANDY VAN DORN,\r\n"
            "2001 TOPPERS,3,CAL RIPLEY JR,\r\n"
            "2001 TOPPERS,4,A,\r\n"
            "2001 TOPPERS,5,B,\r\n"
            "2001 TOPPERS,7,NOLAN RYAN,\r\n"
            "2001 TOPPERS,661T,C,\r\n"
            "2001 TOPPERS,662T,D,\r\n"
            "2001 TOPPERS,663T,E,\r\n"
            "2001 TOPPERS,CL,CHECKLIST,\r\n"
            "2001 TOPPERS,U1,F,\r\n"
            "2001 TOPPERS,U2,G,\r\n");
  const std::string after = exported();
  EXPECT_NE(
      after.find("{\"CHECKLISTNUMBER\": 1, \"CHECKLISTNAME\": \"2001 TOPPERS\", \"CATEGORY\": "
                 "\"B\", \"COMPANY\": \"TOPPERS\", \"YEAR\": 2001, \"TARGETGRADE\": \"EX\", "
                 "\"NUMBERLIST\": \"1-5, 7, 100, 661T-663T, CL, U1-U2\"}"),
      std::string::npos)
      << after;
  // The file had 07; the want carries 7, the same form as in the number list, so the two can be
  // matched.
  EXPECT_NE(
      after.find("{\"CHECKLISTNUMBER\": 1, \"CARDNUMBER\": \"7\", \"PLAYER\": \"NOLAN RYAN\", "
                 "\"PRICE\": 0.00}"),
      std::string::npos)
      << after;
}

// Two tables of refusals: first problems found in the lines of the file, then those of the options
// or of the list as a whole. One export taken before them is compared once after both.
TEST_F(ChecklistImportTest, ARefusedImportWritesNothing) {
  const std::string before = exported();
  // The 50 odd numbers from 1 to 99 have no neighbours, so no range can shorten the list. It takes
  // 5 + 90 digits and 49 separators of two characters, 193 in all, against the 150 that 3 lines of
  // 50 hold.
  std::string every_other = "No.,Name\n";
  for (int n = 1; n <= 99; n += 2) every_other += std::to_string(n) + ",X\n";
  const struct {
    std::string csv;
    std::vector<std::string> options;
    std::string err;
  } cases[] = {
      {"NUMBER,PLAYER\n7,A\n07,B\n", {}, "set.csv:3: NUMBER: 7 is on line 2 already\n"},
      {"NUMBER,PLAYER\n1-3,A\n", {}, "set.csv:2: NUMBER: \"1-3\" is not one card number\n"},
      {"NUMBER,PLAYER\n,A\n", {}, "set.csv:2: NUMBER: required\n"},
      {"NUMBER,PLAYER\n12345,A\n", {}, "set.csv:2: NUMBER: longer than 4 characters\n"},
      {"NUMBER,PLAYER\n1," + std::string(31, 'x') + "\n",
       {},
       "set.csv:2: PLAYER: longer than 30 characters\n"},
      {"PLAYER,TEAM\nA,B\n",
       {},
       "set.csv:1: TEAM: ignored (a checklist takes the number and the player)\n"
       "set.csv:1: no NUMBER column (the card numbers of the checklist)\n"},
      {"NUMBER,NUMBER\n1,2\n", {}, "set.csv:1: NUMBER: named twice\n"},
  };
  for (const auto& c : cases) {
    const cli::Result r = import(c.csv, c.options);
    EXPECT_EQ(r.status, 1) << c.csv;
    // Every row has exactly one problem. The ignored TEAM column is printed too but not counted,
    // so its row also ends with 1 problem in 1 line.
    EXPECT_EQ(r.err, c.err + "hobbydex: nothing imported: 1 problem in 1 line\n") << c.csv;
    EXPECT_EQ(r.out, "");
  }
  // These are not tied to a line of the file, so the message names the option's field or the list
  // and no count follows. The list that is too long is quoted by its first 40 characters and three
  // dots.
  const struct {
    std::string csv;
    std::vector<std::string> options;
    std::string err;
  } refused[] = {
      {"NUMBER\n1\n",
       {"--category=F"},
       "hobbydex: nothing imported: CATEGORY: \"F\" is not in CATEGORY.DAT\n"},
      {"NUMBER\n1\n",
       {"--grade=NM"},
       "hobbydex: nothing imported: TARGETGRADE: \"NM\" is not in GRADES.DAT\n"},
      {"NUMBER\n1\n",
       {"--category=BB"},
       "hobbydex: nothing imported: CATEGORY: longer than 1 character\n"},
      {every_other,
       {},
       "hobbydex: nothing imported: the numbers make a list longer than the 3 lines of 50 "
       "characters a checklist has: 1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 2...\n"},
  };
  for (const auto& c : refused) {
    const cli::Result r = import(c.csv, c.options);
    EXPECT_EQ(r.status, 1) << c.err;
    EXPECT_EQ(r.err, c.err);
  }
  EXPECT_EQ(exported(), before);
  // A name taken, a file that is not there, a usage error.
  ASSERT_EQ(import("NUMBER\n1\n").status, 0);
  // One checklist now exists. The failures below must leave it as it is, so the comparison at the
  // end uses this export and not the earlier one.
  const std::string one = exported();
  // Another number under the same name: the name alone decides that it is taken, and the first
  // checklist is not added to.
  cli::Result r = import("NUMBER\n2\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "hobbydex: nothing imported: CHECKLISTNAME: \"2001 TOPPERS\" is taken\n");
  // A file that cannot be opened is a failed import with status 1; the missing arguments further
  // down are errors of usage with status 2.
  r = hobbydex({"checklist", "import", "X", "--category=B", "--company=TOPPERS", "--year=1",
                "nope.csv", "--directory=coll"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "hobbydex: nothing imported: nope.csv: No such file or directory\n");
  r = hobbydex({"checklist", "import", "X", "--category=B", "--company=TOPPERS", "--year=1",
                "--directory=coll"});
  EXPECT_EQ(r.status, 2);
  // Only the first line is compared, so further text after it does not matter.
  EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "hobbydex: no file to import");
  // The file set.csv is there from the imports above, so the missing year is the only thing wrong.
  r = hobbydex({"checklist", "import", "X", "--category=B", "--company=TOPPERS", "set.csv",
                "--directory=coll"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "hobbydex: no --year");
  EXPECT_EQ(exported(), one);
}

TEST_F(ChecklistImportTest, IsRefusedWhileTheProgramHasTheCollectionOpen) {
  const fs::path previous = fs::current_path();
  fs::current_path(coll_);
  CARDFILE.open();  // takes the collection as the running program does
  ASSERT_EQ(platform::error_code(), 0);
  // Back to the former directory before the import, while CARDFILE stays open and keeps the
  // collection in use.
  fs::current_path(previous);
  const cli::Result r = import("NUMBER,PLAYER\n1,A\n");
  CARDFILE.close();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "hobbydex: nothing imported: CARDFILE.DAT: FILE IS IN USE\n");
  // The collection has no WANTLIST.DAT before its first checklist, so its absence shows that the
  // import was refused before it made a file.
  EXPECT_FALSE(fs::exists(coll_ / "WANTLIST.DAT"));
}

// Checklist 1 is sound and keeps its want. Checklist 2 has a range with a letter at one end only,
// and checklist 3 has three values missing from their tables. The wants of 9 and 7 have no
// checklist.
TEST_F(ChecklistImportTest, CheckFindsWantsWithoutTheirChecklistAndWarnsOfBadChecklists) {
  cli::add_checklists(coll_, "",
                      {{1, "A", "B", "TOPPERS", 1987, "", "1-5"},
                       {2, "BAD LIST", "B", "TOPPERS", 1988, "", "1-5T"},
                       {3, "ELSEWHERE", "F", "NOBODY", 1988, "NM", "1"}},
                      {{1, "1", "KEPT", 0}, {9, "1", "Y", 0}, {9, "2", "Z", 0}, {7, "3", "W", 0}});
  // This text is expected unchanged in all three runs, because a repair does not touch what is
  // only warned of.
  const std::string warning =
      "warning: WANTLIST.DAT: checklist 2 \"BAD LIST\": its number list cannot be read: 1-5T: "
      "both ends of a range need the same letters before and after the number\n"
      "warning: WANTLIST.DAT: checklist 3 \"ELSEWHERE\": CATEGORY: \"F\" is not in CATEGORY.DAT\n"
      "warning: WANTLIST.DAT: checklist 3 \"ELSEWHERE\": COMPANY: \"NOBODY\" is not in "
      "CARDCOMP.DAT\n"
      "warning: WANTLIST.DAT: checklist 3 \"ELSEWHERE\": TARGETGRADE: \"NM\" is not in "
      "GRADES.DAT\n";
  cli::Result r = hobbydex({"check", "--directory=coll"});
  // The status comes from the wants without a checklist; the warnings alone would give 0, as the
  // last run shows.
  EXPECT_EQ(r.status, 1);
  // There is one line for each missing checklist, in order of its number, though the wants of 9
  // were added before that of 7.
  EXPECT_EQ(r.out,
            "WANTS.DAT: 1 want of checklist 7, which is not in WANTLIST.DAT\n"
            "WANTS.DAT: 2 wants of checklist 9, which is not in WANTLIST.DAT\n" +
                warning);
  r = hobbydex({"check", "--repair", "--directory=coll"});
  // Status 0 although the warnings remain: each finding that counts was repaired.
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out,
            "WANTS.DAT: 1 want of checklist 7, which is not in WANTLIST.DAT (repaired)\n"
            "WANTS.DAT: 2 wants of checklist 9, which is not in WANTLIST.DAT (repaired)\n" +
                warning);
  r = hobbydex({"check", "--directory=coll"});
  EXPECT_EQ(r.status, 0);
  // 24 files, six more than a collection without checklists has.
  EXPECT_EQ(r.out, warning +
                       "24 files and 4 cards checked: the collection is sound (warnings "
                       "above)\n");
  const std::string after = exported();
  // The text sought runs from the opening bracket to the closing one, so it matches only if KEPT
  // is the single want left.
  EXPECT_NE(after.find("\"wants\": [\n    {\"CHECKLISTNUMBER\": 1, \"CARDNUMBER\": \"1\", "
                       "\"PLAYER\": \"KEPT\", \"PRICE\": 0.00}\n  ]"),
            std::string::npos)
      << after;
}

}  // namespace
