// hobbydex find: the found cards as text, and as CSV and JSON exactly as export writes them;
// its orders, its terms, the queries it refuses, and that it only reads, also while the
// program has the collection open.
#include <string>
#include <vector>

#include "data/files.h"
#include "data/globals.h"
#include "fixture.h"
#include "platform/store/store.h"
#include "run.h"

namespace {

namespace fs = std::filesystem;

class FindTest : public cli::CollectionTest {
 protected:
  cli::Result find(std::vector<std::string> args) {
    args.insert(args.begin(), {"find", "--directory=coll"});
    return hobbydex(args);
  }

  // The export's CSV rows (without the header) by record number, and its header.
  std::map<std::string, std::string> export_rows(std::string* header = nullptr) {
    const std::string csv = hobbydex({"export", "--directory=coll"}).out;
    std::map<std::string, std::string> rows;
    size_t start = csv.find("\r\n") + 2;
    if (header) *header = csv.substr(0, start);
    while (start < csv.size()) {
      const size_t end = csv.find("\r\n", start) + 2;  // a note's line ends are LF alone
      const std::string row = csv.substr(start, end - start);
      rows[row.substr(0, row.find(','))] = row;
      start = end;
    }
    return rows;
  }
};

// A line of the text form: last name 15, first name 10, year 4, company 12, card number 4,
// grade 2, location 10, each with a blank after it, and the last column right-aligned in the
// 10 columns left (a value in 9 after a blank, a gain in 10).
std::string line(std::string last, std::string first, const char* year, std::string company,
                 std::string number, const char* grade, std::string location,
                 const std::string& last_column) {
  auto cut = [](std::string s, size_t width) {  // widths in characters: Ü, Ö, É are two bytes
    size_t chars = 0;
    for (unsigned char c : s) chars += (c & 0xC0) != 0x80;
    s.append(width > chars ? width - chars : 0, ' ');
    return s;
  };
  return cut(last, 15) + ' ' + cut(first, 10) + ' ' + year + ' ' + cut(company, 12) + ' ' +
         cut(number, 4) + ' ' + grade + ' ' + cut(location, 10) +
         std::string(10 - last_column.size(), ' ') + last_column + '\n';
}

const std::string kLee = line("LEE", "AL", "1999", "TOPPERS", "1", "EX", "", "0.00");
const std::string kMuller = line("MÜLLER", "JÖRG", "1954", "FLEERÉS", "7", "EX", "", "99,999.99");
const std::string kOneil =
    line("O'NEIL, JR.", "SAM", "1987", "TOPPERS", "12A", "MT", "BOX 1", "25.00");
const std::string kSmith = line("SMITH", "ANN", "2001", "TOPPERS", "100", "MT", "ALBUM", "1.50");
// Cost 116.90 + 0.05 + 0.00 + 12,345.67; value 25.00 + 99,999.99 + 1.50 + 0.00.
const std::string kAllTotals =
    "Found 4 cards   Cost 12,462.62   Value 100,026.49   Gain 87,563.87\n";

TEST_F(FindTest, TextIsALinePerCardAndATotalsLine) {
  cli::Result r = find({});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, kLee + kMuller + kOneil + kSmith + kAllTotals);
  // The first lines as they stand, to see the columns.
  EXPECT_EQ(r.out.substr(0, kLee.size() + kMuller.size()),
            "LEE             AL         1999 TOPPERS      1    EX                 0.00\n"
            "MÜLLER          JÖRG       1954 FLEERÉS      7    EX            99,999.99\n");

  r = find({"--sort=value"});
  EXPECT_EQ(r.out, kMuller + kOneil + kSmith + kLee + kAllTotals);

  // In gain order the gain (10 wide) stands in place of the blank and the value.
  r = find({"--sort", "gain"});
  EXPECT_EQ(r.out,
            line("MÜLLER", "JÖRG", "1954", "FLEERÉS", "7", "EX", "", "99,999.94") +
                line("SMITH", "ANN", "2001", "TOPPERS", "100", "MT", "ALBUM", "1.50") +
                line("O'NEIL, JR.", "SAM", "1987", "TOPPERS", "12A", "MT", "BOX 1", "-91.90") +
                line("LEE", "AL", "1999", "TOPPERS", "1", "EX", "", "-12,345.67") + kAllTotals);

  r = find({"--sort=year", "team:HAWKS"});
  EXPECT_EQ(r.out,
            kLee + kSmith + "Found 2 cards   Cost 12,345.67   Value 1.50   Gain -12,344.17\n");
  r = find({"--sort=company", "--", "-name=AL"});
  EXPECT_EQ(r.out, kMuller + kOneil + kSmith +
                       "Found 3 cards   Cost 116.95   Value 100,026.49   Gain 99,909.54\n");
  r = find({"--sort=location"});
  EXPECT_EQ(r.out, kLee + kMuller + kSmith + kOneil + kAllTotals);

  r = find({"no=99"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Found 0 cards   Cost 0.00   Value 0.00   Gain 0.00\n");
  r = find({"value=99999.99"});
  EXPECT_EQ(r.out, kMuller + "Found 1 card   Cost 0.05   Value 99,999.99   Gain 99,999.94\n");
}

TEST_F(FindTest, EachArgumentIsOneTerm) {
  struct Case {
    std::vector<std::string> terms;
    std::string lines;
  };
  const Case cases[] = {
      {{"loc=BOX 1"}, kOneil},
      {{"loc=BOX"}, ""},
      {{"FIRST LINE"}, kOneil},         // a note's words, a blank between them
      {{"third, \"quoted\""}, kSmith},  // with a quote: as written (a word, a quoted word)
      {{"\"THIRD, \"\"QUOTED\"\"\""}, kSmith},
      {{"-dup", "-loc:BOX 1"}, kLee + kMuller + kSmith},
      {{"--", "-dup", "-loc:BOX 1"}, kLee + kMuller + kSmith},
      {{"toppers", "year>1990"}, kLee + kSmith},
      {{"cat=hockey", "or", "grade:MINT", "value<10"}, kLee + kMuller + kSmith},
      {{"(cat=hockey", "or", "grade:MINT)", "value<10"}, kLee + kSmith},
      {{"müller"}, kMuller},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.terms[0]);
    cli::Result r = find(c.terms);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, r.out.rfind("Found")), c.lines);
  }
}

TEST_F(FindTest, CsvIsTheExportsRowsOfTheFoundCards) {
  std::string header;
  std::map<std::string, std::string> rows = export_rows(&header);
  ASSERT_EQ(rows.size(), 4u);
  cli::Result r = find({"--format=csv", "--sort=value", "--", "-loc:BOX"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, header + rows["1"] + rows["2"] + rows["10"]);
  r = find({"--format=csv", "note:\"SECOND LINE\"", "or", "note:third"});
  EXPECT_EQ(r.out, header + rows["3"] + rows["2"]);
  r = find({"--format=csv", "no=0"});
  EXPECT_EQ(r.out, header);
}

TEST_F(FindTest, JsonIsTheExportsFormWithTheFourLookupTablesWhole) {
  const std::string all = hobbydex({"export", "--format=json", "--directory=coll"}).out;
  // The export's lines: the cards' objects, then the lookup tables from the end of the cards.
  const size_t tables = all.find("\n  ],");
  ASSERT_NE(tables, std::string::npos);
  std::map<std::string, std::string> objects;
  for (size_t at = all.find("{\"RECORDNUMBER\": "); at < tables;
       at = all.find("{\"RECORDNUMBER\": ", at + 1)) {
    const size_t end = all.find('\n', at);
    std::string object = all.substr(at, end - at);
    if (object.back() == ',') object.pop_back();
    objects[object.substr(17, object.find(',') - 17)] = object;
  }
  ASSERT_EQ(objects.size(), 4u);
  // ",\n  \"categories\": ..." up to the checklists, which a found set does not carry.
  const size_t checklists = all.find(",\n  \"checklists\": ");
  ASSERT_NE(checklists, std::string::npos);
  const std::string tail = all.substr(tables + 4, checklists - tables - 4) + "\n}\n";

  cli::Result r = find({"--format=json", "team:BIG"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "{\n  \"cards\": [\n    " + objects["3"] + "\n  ]" + tail);
  r = find({"--format=json", "--sort=gain", "cat=B"});
  EXPECT_EQ(r.out,
            "{\n  \"cards\": [\n    " + objects["2"] + ",\n    " + objects["3"] + "\n  ]" + tail);
  r = find({"--format=json", "no=0"});
  EXPECT_EQ(r.out, "{\n  \"cards\": []" + tail);

  // A found set moves to another collection: its cards and the lookup tables they need.
  r = find({"--format=json", "toppers"});
  cli::write_file(base_ / "found.json", r.out);
  fs::create_directory(base_ / "other");
  const cli::Result imported = hobbydex({"import", "--directory=other", "found.json"});
  EXPECT_EQ(imported.status, 0) << imported.err;
  std::vector<cli::Card> want;
  for (const cli::Card& c : cli::read_cards(coll_))
    if (c.company == "TOPPERS") want.push_back(c);
  EXPECT_EQ(cli::read_cards(base_ / "other"), want);
}

TEST_F(FindTest, AQueryOrAnOptionItCannotTakeIsAUsageError) {
  fs::create_directory(base_ / "empty");
  const cli::RefusedCase cases[] = {
      {{"find", "--directory=coll", "year:x"},
       2,
       "hobbydex: in 'year:x': year takes a whole number: year:1987, year:1987-1990, "
       "year>=1987"},
      {{"find", "--directory=coll", "loc:BOX", "(cat=B", "or", "cat=H"},
       2,
       "hobbydex: in '(cat=B or cat=H': A bracket is left open: close it with )"},
      {{"find", "--directory=coll", "xyz:1"},
       2,
       "hobbydex: in 'xyz:1': Unknown field XYZ; fields: name last first team cat co no grade "
       "loc note year bought value cost gain change since"},
      {{"find", "--directory=coll", "or"},
       2,
       "hobbydex: in 'or': or goes between two terms, as in loc:BOX or loc:SAFE (\"OR\" searches "
       "for OR)"},
      {{"find", "--directory=coll", "€"},
       2,
       "hobbydex: term '€': character U+20AC is not in code page 437"},
      {{"find", "--sort=price", "--directory=coll"}, 2, "hobbydex: unknown order 'price'"},
      {{"find", "--format=xml", "--directory=coll"}, 2, "hobbydex: unknown format 'xml'"},
      {{"find", "--directory=nowhere"}, 1, "hobbydex: nowhere: No such file or directory"},
      {{"find", "--directory=empty"}, 1, "hobbydex: no collection in empty"},
  };
  expect_refused(cases);
  EXPECT_EQ(names_in(base_ / "empty"), std::vector<std::string>{});
}

TEST_F(FindTest, ItOnlyReadsAndWorksWhileTheProgramHasTheCollectionOpen) {
  const auto before = cli::directory_bytes(coll_);
  const std::string alone = find({"--format=csv", "cat=B"}).out;
  for (const char* format : {"--format=text", "--format=json"})
    EXPECT_EQ(find({format, "dup", "or", "grade:MINT"}).status, 0);
  EXPECT_EQ(cli::directory_bytes(coll_), before);

  // The program's hold: the lock on the directory, and the read transaction of its browsing.
  ASSERT_NO_FATAL_FAILURE(cli::hold_like_the_program(coll_));
  const fs::path previous = fs::current_path();
  const cli::Result r = find({"--format=csv", "cat=B"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, alone);
  // The program writes afterwards, and a find sees what it wrote.
  fs::current_path(coll_);
  CARDFILE.read_next();
  SCF::LOCATION = "SAFE";
  CARDFILE.change();
  EXPECT_EQ(platform::error_code(), 0) << platform::error_text();
  fs::current_path(previous);
  EXPECT_EQ(find({"loc=SAFE"}).out,
            line("MÜLLER", "JÖRG", "1954", "FLEERÉS", "7", "EX", "SAFE", "99,999.99") +
                "Found 1 card   Cost 0.05   Value 99,999.99   Gain 99,999.94\n");
  CARDFILE.close();
}

}  // namespace
