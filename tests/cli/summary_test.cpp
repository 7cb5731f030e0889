// hobbydex summary: the groups of the found cards as text, CSV and JSON, in each sort, with
// their totals and shares; an empty result; the options and queries it refuses; and that it
// only reads, also while the program has the collection open.
#include <string>
#include <vector>

#include "data/files.h"
#include "data/globals.h"
#include "fixture.h"
#include "platform/store/store.h"
#include "run.h"

namespace {

namespace fs = std::filesystem;

// Runs the summary subcommand on the four-card collection and compares whole outputs, so a changed
// space, line end or rounding fails a test. Each accepted query goes through summary(), which puts
// the subcommand and the directory in front of the test's own arguments; the refusals spell out
// their full command lines, since some name another directory. The expected figures are worked out
// by hand from the fixture's costs and values, so a change to those cards must be carried into
// every table here. The last test also compares the bytes of the directory.
class SummaryTest : public cli::CollectionTest {
 protected:
  cli::Result summary(std::vector<std::string> args) {
    args.insert(args.begin(), {"summary", "--directory=coll"});
    return hobbydex(args);
  }
};

// The fixture's four cards: O'NEIL (B, 1987, TOPPERS, BIG RED, MT, BOX 1, bought 1990, cost
// 116.90, value 25.00), MÜLLER (H, 1954, FLEERÉS, OTTERS, EX, no location, bought 0, 0.05,
// 99,999.99), SMITH (B, 2001, TOPPERS, HAWKS, MT, ALBUM, 2002, 0.00, 1.50), LEE (H, 1999,
// TOPPERS, HAWKS, EX, no location, 1999, 12,345.67, 0.00). Value in all 100,026.49.
TEST_F(SummaryTest, CsvIsAGroupPerRowAndATotalRow) {
  struct Case {
    // May be empty: the first case gives no grouping and no sort, and so pins the defaults, team
    // groups in the order of their names.
    std::vector<std::string> args;
    std::string csv;
  };
  const std::string head = "GROUP,CARDS,COST,VALUE,GAIN,SHARE\r\n";
  // The same for each case, because none of them narrows the cards: 116.90 + 0.05 + 0.00 +
  // 12,345.67 = 12462.62 in cost, and 100026.49 - 12462.62 = 87563.87 in gain.
  const std::string total = "TOTAL,4,12462.62,100026.49,87563.87,100.0\r\n";
  // Shares are rounded to one decimal: 99,999.99 of 100,026.49 is 99.97 percent and shows as
  // 100.0, while 25.00 is 0.02 percent and shows as 0.0. Without a sort the groups follow their
  // labels; by value, cards or gain the largest comes first, and in the cards case ALBUM and BOX
  // 1, with one card each, stand in label order. Labels with a comma or a quote are quoted, with
  // inner quotes doubled.
  const Case cases[] = {
      {{},
       "CANYON HAWKS,2,12345.67,1.50,-12344.17,0.0\r\n"
       "\"LAKESIDE, OTTERS\",1,0.05,99999.99,99999.94,100.0\r\n"
       "\"THE \"\"BIG\"\" RED\",1,116.90,25.00,-91.90,0.0\r\n"},
      {{"--by=category", "--sort=value"},
       "H HOCKEY,2,12345.72,99999.99,87654.27,100.0\r\n"
       "B BASEBALL,2,116.90,26.50,-90.40,0.0\r\n"},
      {{"--by=location", "--sort=cards"},
       "(blank),2,12345.72,99999.99,87654.27,100.0\r\n"
       "ALBUM,1,0.00,1.50,1.50,0.0\r\n"
       "BOX 1,1,116.90,25.00,-91.90,0.0\r\n"},
      {{"--by", "bought", "--sort", "gain"},
       "(none),1,0.05,99999.99,99999.94,100.0\r\n"
       "2002,1,0.00,1.50,1.50,0.0\r\n"
       "1990,1,116.90,25.00,-91.90,0.0\r\n"
       "1999,1,12345.67,0.00,-12345.67,0.0\r\n"},
      {{"--by=player"},
       "\"LEE, AL\",1,12345.67,0.00,-12345.67,0.0\r\n"
       "\"MÜLLER, JÖRG\",1,0.05,99999.99,99999.94,100.0\r\n"
       "\"O'NEIL, JR., SAM\",1,116.90,25.00,-91.90,0.0\r\n"
       "\"SMITH, ANN\",1,0.00,1.50,1.50,0.0\r\n"},
      {{"--by=set"},
       "1954 FLEERÉS H,1,0.05,99999.99,99999.94,100.0\r\n"
       "1987 TOPPERS B,1,116.90,25.00,-91.90,0.0\r\n"
       "1999 TOPPERS H,1,12345.67,0.00,-12345.67,0.0\r\n"
       "2001 TOPPERS B,1,0.00,1.50,1.50,0.0\r\n"},
      {{"--by=grade"},
       "EX EXCELLENT,2,12345.72,99999.99,87654.27,100.0\r\n"
       "MT MINT,2,116.90,26.50,-90.40,0.0\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "team" : c.args[0]);
    std::vector<std::string> args = c.args;
    // Added last, so the cases stay free of it and the one with no arguments still tests the
    // default grouping.
    args.push_back("--format=csv");
    const cli::Result r = summary(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, head + c.csv + total);
  }

  // The terms choose the cards; the share is of their value.
  cli::Result r = summary({"--format=csv", "--by=year", "toppers", "-loc=ALBUM"});
  // The word toppers leaves out the FLEERÉS card and -loc=ALBUM the 2001 one. Of the two left only
  // the 1987 card has a value, so its 25.00 is the whole and its share 100.0.
  EXPECT_EQ(r.out, head +
                       "1987,1,116.90,25.00,-91.90,100.0\r\n"
                       "1999,1,12345.67,0.00,-12345.67,0.0\r\n"
                       "TOTAL,2,12462.57,25.00,-12437.57,100.0\r\n");
  // Nothing found, or no value at all: the share is blank.
  r = summary({"--format=csv", "no=99"});
  EXPECT_EQ(r.out, head + "TOTAL,0,0.00,0.00,0.00,\r\n");
  // This card has a cost but a value of 0.00, so there is no total to take a share of, in its
  // group's row as in the total.
  r = summary({"--format=csv", "--by=company", "name=LEE"});
  EXPECT_EQ(r.out,
            head + "TOPPERS,1,12345.67,0.00,-12345.67,\r\nTOTAL,1,12345.67,0.00,-12345.67,\r\n");
}

// Amounts are bare numbers with two decimals and no thousands separators. A quote in a label is
// escaped with a backslash here, not doubled as in CSV, and a share that cannot be worked out is
// null where CSV leaves it blank.
TEST_F(SummaryTest, JsonHoldsTheGroupingTheGroupsAndTheTotal) {
  cli::Result r = summary({"--format=json", "--by=category", "--sort=value"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "{\n  \"by\": \"category\",\n  \"groups\": [\n"
            "    {\"group\": \"H HOCKEY\", \"cards\": 2, \"cost\": 12345.72, \"value\": 99999.99, "
            "\"gain\": 87654.27, \"share\": 100.0},\n"
            "    {\"group\": \"B BASEBALL\", \"cards\": 2, \"cost\": 116.90, \"value\": 26.50, "
            "\"gain\": -90.40, \"share\": 0.0}\n  ],\n"
            "  \"total\": {\"group\": \"TOTAL\", \"cards\": 4, \"cost\": 12462.62, \"value\": "
            "100026.49, \"gain\": 87563.87, \"share\": 100.0}\n}\n");
  r = summary({"--format=json", "team:BIG"});
  EXPECT_EQ(r.out,
            "{\n  \"by\": \"team\",\n  \"groups\": [\n"
            "    {\"group\": \"THE \\\"BIG\\\" RED\", \"cards\": 1, \"cost\": 116.90, \"value\": "
            "25.00, \"gain\": -91.90, \"share\": 100.0}\n  ],\n"
            "  \"total\": {\"group\": \"TOTAL\", \"cards\": 1, \"cost\": 116.90, \"value\": 25.00, "
            "\"gain\": -91.90, \"share\": 100.0}\n}\n");
  r = summary({"--format=json", "no=99"});
  EXPECT_EQ(r.out,
            "{\n  \"by\": \"team\",\n  \"groups\": [],\n"
            "  \"total\": {\"group\": \"TOTAL\", \"cards\": 0, \"cost\": 0.00, \"value\": 0.00, "
            "\"gain\": 0.00, \"share\": null}\n}\n");
}

// Only this format separates thousands. The É of FLEERÉS takes two bytes in UTF-8, yet its row has
// as many spaces after the name as the TOPPERS row, so the padding must count characters, not
// bytes.
TEST_F(SummaryTest, TextIsTheHeadsALinePerGroupAndTheTotal) {
  const cli::Result r = summary({"--by=company", "--sort=value"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(
      r.out,
      "GROUP                     CARDS             COST            VALUE              GAIN  SHARE\n"
      "FLEERÉS                       1             0.05        99,999.99         99,999.94  100.0\n"
      "TOPPERS                       3        12,462.57            26.50        -12,436.07    0.0\n"
      "TOTAL                         4        12,462.62       100,026.49         87,563.87  "
      "100.0\n");
}

TEST_F(SummaryTest, AnOptionOrAQueryItCannotTakeIsAUsageError) {
  // An existing directory without a collection must give a different message from a directory that
  // does not exist; both end with status 1, while wrong words end with 2.
  fs::create_directory(base_ / "empty");
  const cli::RefusedCase cases[] = {
      {{"summary", "--by=price", "--directory=coll"}, 2, "hobbydex: unknown grouping 'price'"},
      {{"summary", "--sort=company", "--directory=coll"}, 2, "hobbydex: unknown order 'company'"},
      {{"summary", "--format=xml", "--directory=coll"}, 2, "hobbydex: unknown format 'xml'"},
      {{"summary", "--directory=coll", "year:x"},
       2,
       "hobbydex: in 'year:x': year takes a whole number: year:1987, year:1987-1990, "
       "year>=1987"},
      {{"summary", "--directory=nowhere"}, 1, "hobbydex: nowhere: No such file or directory"},
      {{"summary", "--directory=empty"}, 1, "hobbydex: no collection in empty"},
  };
  expect_refused(cases);
  // The refused run must not have started a collection in the directory it was pointed at.
  EXPECT_EQ(names_in(base_ / "empty"), std::vector<std::string>{});
  // A term that begins with a minus is a term, not an option.
  EXPECT_EQ(summary({"--format=csv", "-dup"}).status, 0);
}

TEST_F(SummaryTest, ItOnlyReadsAndWorksWhileTheProgramHasTheCollectionOpen) {
  const auto before = cli::directory_bytes(coll_);
  // Taken before the files are held, as the answer the later run has to repeat.
  const std::string alone = summary({"--format=csv", "--by=grade"}).out;
  EXPECT_EQ(cli::directory_bytes(coll_), before);

  // If the hold failed, the run below would prove nothing about an open collection, so the test
  // stops here.
  ASSERT_NO_FATAL_FAILURE(cli::hold_like_the_program(coll_));
  const cli::Result r = summary({"--format=csv", "--by=grade"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, alone);
  // The hold is in this process, so the test has to let go of the file itself.
  CARDFILE.close();
}

}  // namespace
