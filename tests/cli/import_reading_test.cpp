// hobbydex import, the reading of the file: numbers with a decimal point or a decimal comma
// never misread, JSON records that name a field twice or leave a lookup field blank refused,
// any input read in bounded memory (a record too long, a device without end), and the headers
// of other tools' files (names written otherwise, semicolons or tabs between the columns).
#include <sys/stat.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "fixture.h"
#include "run.h"

namespace {

namespace fs = std::filesystem;

// The card columns in the order export writes them, with the values of a good card.
const std::vector<std::pair<std::string, std::string>> kCard = {
    {"RECORDNUMBER", ""}, {"CATEGORY", "B"},   {"ISSUEYEAR", "1987"}, {"ISSUECOMPANY", "TOPPERS"},
    {"CARDNUMBER", "1"},  {"LASTNAME", "A"},   {"FIRSTNAME", "B"},    {"CARDTEAM", "CANYON HAWKS"},
    {"CARDGRADE", "MT"},  {"YEARBOUGHT", "0"}, {"COST", "0"},         {"LOCATION", ""},
    {"VALUE", "0"},       {"NOTES", ""}};
// That card as export writes it (record number 1 in an empty collection).
const std::vector<std::string> kExported = {
    "1", "B", "1987", "TOPPERS", "1", "A", "B", "CANYON HAWKS", "MT", "0", "0.00", "", "0.00", ""};
// Spelled out in full, not built from kCard, and its order has to stay that of kCard and
// kExported. The comparison in the number test is of the whole export, so a column moved or
// renamed by export fails there at once.
const std::string kExportHeader =
    "RECORDNUMBER,CATEGORY,ISSUEYEAR,ISSUECOMPANY,CARDNUMBER,LASTNAME,FIRSTNAME,CARDTEAM,"
    "CARDGRADE,YEARBOUGHT,COST,LOCATION,VALUE,NOTES\r\n";

// The index found here is also used on kExported, so the two tables must keep the same length and
// order. An unknown name is a non-fatal failure: the test is marked failed and goes on with column
// 0, RECORDNUMBER.
size_t column_of(const std::string& name) {
  for (size_t i = 0; i < kCard.size(); ++i)
    if (kCard[i].first == name) return i;
  ADD_FAILURE() << name;
  return 0;
}

// A CSV line of the good card with one column's value changed, written as given.
std::string card_line(const std::string& column = "", const std::string& value = "",
                      char separator = ',') {
  // The value goes in raw, so a caller whose value holds the separator must bring its own quotes:
  // "\"12,50\"" with commas, plain 12,50 with semicolons. With the default column "" no name
  // matches and the good card comes out unchanged. Its blank record number makes the import number
  // it, which gives 1 in a collection without cards.
  std::string line;
  for (size_t i = 0; i < kCard.size(); ++i) {
    if (i > 0) line += separator;
    line += kCard[i].first == column ? value : kCard[i].second;
  }
  return line + "\r\n";
}

// With the default comma this gives the same text as kExportHeader. With another separator it has
// to go with card_line calls that use the same one, or the number of fields no longer agrees.
std::string header(char separator = ',') {
  std::string h;
  for (size_t i = 0; i < kCard.size(); ++i) {
    if (i > 0) h += separator;
    h += kCard[i].first;
  }
  return h + "\r\n";
}

// The exported line of the good card with one column's exported text changed.
std::string exported_line(const std::string& column = "", const std::string& text = "") {
  std::string line;
  for (size_t i = 0; i < kExported.size(); ++i) {
    if (i > 0) line += ',';
    // The test for an empty name comes first because column_of("") would find nothing and record a
    // failure. The text is what export should write, not what was imported: "1,234.56" goes in and
    // 1234.56 is expected here.
    line += !column.empty() && i == column_of(column) ? text : kExported[i];
  }
  return line + "\r\n";
}

// Each case gets a collection of its own below base_, and the input file is written beside the
// collections, not inside one. import() does a whole case, from the fresh collection to the check
// that a refusal left it alone, so the tests compare only status, messages and the exported cards.
class ImportReadingTest : public cli::CommandTest {
 protected:
  // A fresh collection with the standard lookup tables and no card, named for the case.
  std::string fresh(const std::string& name) {
    // The directory must exist before the collection is made in it. Names must differ within a
    // test, since a second collection under the same name would meet the files of the first.
    fs::create_directory(base_ / name);
    cli::make_collection(base_ / name, cli::standard_lookups(), {});
    return name;
  }
  // Every file of a directory with its bytes.
  std::map<std::string, std::string> files_of(const std::string& dir) {
    // Comparing two of these maps shows a file that was added, removed or changed, since both the
    // names and the bytes take part.
    std::map<std::string, std::string> files;
    for (const std::string& name : names_in(base_ / dir))
      files[name] = cli::read_file(base_ / dir / name);
    return files;
  }
  // A failed export is recorded but does not end the test. The caller then compares whatever was
  // written, so one bad case shows up twice and the later cases still run.
  std::string exported(const std::string& dir) {
    const cli::Result r = hobbydex({"export", "--directory=" + dir});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  }
  // Imports `file` (written as `bytes`) into a fresh collection `dir`: what the import said.
  // A refused import must leave every file of the collection as it was.
  cli::Result import(const std::string& dir, const std::string& file, const std::string& bytes,
                     std::vector<std::string> args = {}) {
    // The order matters: the collection is made first, then the snapshot is taken, then the import
    // runs. A snapshot taken earlier would make every refusal look like a change.
    fresh(dir);
    cli::write_file(base_ / file, bytes);
    const auto before = files_of(dir);
    // The list is the function's own copy, so adding to it does not touch the caller's. The
    // options end up between the command and the directory, for example: import --decimal-comma
    // --directory=c12 in.csv.
    args.insert(args.begin(), "import");
    args.push_back("--directory=" + dir);
    args.push_back(file);
    const cli::Result r = hobbydex(args);
    // Checked here for every refusal, so a test that expects status 1 need not look at the
    // collection again. The maps are compared inside EXPECT_TRUE, so a failure prints the
    // directory and not the bytes of whole files.
    if (r.status != 0) {
      EXPECT_TRUE(files_of(dir) == before) << dir << ": a refused import changed a file";
    }
    return r;
  }
};

// Expected only where the value would make sense as an amount with a decimal comma, such as 12,50
// or 12,5. Values such as 1,2,3 and 1234,567 fit neither reading and are refused without it.
constexpr const char* kHint = " (a decimal comma? --decimal-comma reads it)";

// An empty `taken` is what marks a case as refused, so a case that is taken must give its exported
// text. `column` serves twice: it picks the field changed in the input and the field changed in
// the expected export.
struct NumberCase {
  const char* column;
  std::string value;
  bool decimal_comma;
  std::string taken;  // the exported text, or "" when it is refused
  std::string said;   // standard error, whole, when refused
};

// The digits after the comma decide. In 12,345 three digits follow, so it is twelve thousand and
// comes back as 12345.00; in 12,50 only two follow, so it is refused. With --decimal-comma the
// same rule holds for the full stop: 12.345 is 12345.00 and 12.5 is refused.
TEST_F(ImportReadingTest, ACommaIsAThousandsSeparatorOnlyWhereItCanBeOne) {
  const std::string money = "not a number of the form ##,##0.00";
  const NumberCase cases[] = {
      // Decimal commas are refused with a hint, never multiplied by a hundred.
      {"COST", "\"12,50\"", false, "", "in.csv:2: COST: " + money + kHint + "\n"},
      {"COST", "\"1,50\"", false, "", "in.csv:2: COST: " + money + kHint + "\n"},
      {"VALUE", "\"12,5\"", false, "", "in.csv:2: VALUE: " + money + kHint + "\n"},
      {"COST", "\"1,2,3\"", false, "", "in.csv:2: COST: " + money + "\n"},
      {"COST", "\"1234,567\"", false, "", "in.csv:2: COST: " + money + "\n"},
      // Thousands separators where they can be.
      {"COST", "\"1,234.56\"", false, "1234.56", ""},
      {"VALUE", "\"12,345\"", false, "12345.00", ""},
      {"COST", "\" 1,000.00\"", false, "1000.00", ""},
      // Years and record numbers take no separator at all.
      {"RECORDNUMBER", "\"4,2\"", false, "",
       "in.csv:2: RECORDNUMBER: not a number of the form ##,##0\n"},
      {"RECORDNUMBER", "\"12,345\"", false, "",
       "in.csv:2: RECORDNUMBER: not a number of the form ##,##0\n"},
      {"ISSUEYEAR", "\"1,9,7,7\"", false, "",
       "in.csv:2: ISSUEYEAR: not a number of the form ###0\n"},
      {"YEARBOUGHT", "\"1,987\"", false, "",
       "in.csv:2: YEARBOUGHT: not a number of the form ###0\n"},
      // --decimal-comma: the comma and the full stop swap roles.
      {"COST", "\"12,50\"", true, "12.50", ""},
      {"VALUE", "\"0,99\"", true, "0.99", ""},
      {"COST", "\"1.234,56\"", true, "1234.56", ""},
      {"COST", "12.345", true, "12345.00", ""},
      {"COST", "\"1,234.56\"", true, "", "in.csv:2: COST: " + money + "\n"},
      {"COST", "12.5", true, "", "in.csv:2: COST: " + money + "\n"},
      {"ISSUEYEAR", "1.987", true, "", "in.csv:2: ISSUEYEAR: not a number of the form ###0\n"},
      {"ISSUEYEAR", "1987", true, "1987", ""},
  };
  // A new collection for each case keeps the record number at 1 and the export at one line, which
  // the comparison with kExported relies on.
  int n = 0;
  for (const NumberCase& c : cases) {
    const std::string what =
        std::string(c.column) + " " + c.value + (c.decimal_comma ? " with --decimal-comma" : "");
    const std::string dir = "c" + std::to_string(n++);
    std::vector<std::string> args;
    if (c.decimal_comma) args.push_back("--decimal-comma");
    const cli::Result r = import(dir, "in.csv", header() + card_line(c.column, c.value), args);
    if (c.taken.empty()) {
      EXPECT_EQ(r.status, 1) << what;
      // The closing line, with its count of problems, is made from the expected messages by the
      // helper. Standard error is compared whole, so an extra message fails the case just as a
      // missing one does.
      EXPECT_EQ(r.err, c.said + cli::nothing_imported(c.said)) << what;
      EXPECT_EQ(r.out, "") << what;
    } else {
      EXPECT_EQ(r.status, 0) << what << ": " << r.err;
      // The whole export is compared, not just the changed column, so a value that lands in a
      // neighbouring column or disturbs another one is noticed too.
      EXPECT_EQ(exported(dir), kExportHeader + exported_line(c.column, c.taken)) << what;
    }
  }
}

// A file of semicolons is not by itself one of decimal commas; a JSON number always has a
// decimal point, a JSON string is read as a CSV value is.
TEST_F(ImportReadingTest, NumbersOfSemicolonAndJsonFilesAreReadTheSameWay) {
  const std::string money = "not a number of the form ##,##0.00";
  // A notice, not a problem: it is expected on standard error even when the import succeeds with
  // status 0.
  const std::string semicolons =
      "in.csv:1: columns separated by semicolons (the header holds no comma)\n";
  const std::string json_card =
      R"({"CATEGORY": "B", "ISSUEYEAR": 1987, "ISSUECOMPANY": "TOPPERS", "CARDNUMBER": "1", )"
      R"("LASTNAME": "A", "FIRSTNAME": "B", "CARDTEAM": "CANYON HAWKS", "CARDGRADE": "MT", )";
  // The refused cases leave out the last two strings, which are then empty and not looked at. The
  // last case shows the difference between a JSON number and text: 12.345 as a CSV value with
  // --decimal-comma is 12345.00, but as a JSON number it has three decimals and is refused.
  const struct {
    const char* what;
    std::string file, bytes;
    bool decimal_comma;
    int status;
    std::string said;
    std::string cost, value;  // exported, when taken
  } cases[] = {
      {"semicolons, a decimal comma", "in.csv", header(';') + card_line("COST", "12,50", ';'),
       false, 1, semicolons + "in.csv:2: COST: " + money + kHint + "\n"},
      {"semicolons with --decimal-comma", "in.csv", header(';') + card_line("COST", "12,50", ';'),
       true, 0, semicolons, "12.50", "0.00"},
      {"semicolons, a decimal point", "in.csv", header(';') + card_line("COST", "1,234.50", ';'),
       false, 0, semicolons, "1234.50", "0.00"},
      {"a JSON string with a decimal comma", "in.json",
       "{\"cards\": [\n" + json_card + R"("COST": "0,99", "VALUE": 0.99}]})", false, 1,
       "in.json:2: COST: " + money + kHint + "\n"},
      {"JSON numbers with --decimal-comma", "in.json",
       "{\"cards\": [\n" + json_card + R"("COST": "1.234,50", "VALUE": 0.99}]})", true, 0, "",
       "1234.50", "0.99"},
      {"a JSON number is no thousands", "in.json",
       "{\"cards\": [\n" + json_card + R"("COST": 1.234, "VALUE": 12.345}]})", true, 1,
       "in.json:2: COST: " + money + "\nin.json:2: VALUE: " + money + "\n"},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string dir = "c" + std::to_string(n++);
    std::vector<std::string> args;
    if (c.decimal_comma) args.push_back("--decimal-comma");
    const cli::Result r = import(dir, c.file, c.bytes, args);
    EXPECT_EQ(r.status, c.status) << c.what;
    // The expected text is compared for both outcomes because a good file may still bring the
    // notice about its separator. Only a refusal adds the closing line.
    EXPECT_EQ(r.err, c.said + (c.status ? cli::nothing_imported(c.said) : "")) << c.what;
    if (c.status == 0) {
      const std::string csv = exported(dir);
      // The pattern runs from CARDGRADE to VALUE: grade, YEARBOUGHT, COST, a blank LOCATION,
      // VALUE. For the first case that is taken it is ",MT,0,12.50,,0.00,". YEARBOUGHT and
      // LOCATION are not in the JSON records and come out as 0 and blank.
      EXPECT_NE(csv.find(",MT,0," + c.cost + ",," + c.value + ","), std::string::npos)
          << c.what << ": " << csv;
      EXPECT_EQ(r.out, "1 card imported\n") << c.what;
    }
  }
}

// Shared by the two JSON tests below. A case that leaves out `cards` gets 0, and the number is
// looked at only when the status is 0.
struct JsonCase {
  const char* what;
  std::string json;
  int status;
  std::string said;  // standard error, whole
  size_t cards;      // imported, when it is taken
};

TEST_F(ImportReadingTest, JsonRecordsAreRefusedWhenTheyNameAFieldTwiceOrLeaveALookupBlank) {
  // A complete record without a record number, so it can stand twice in one file and each copy is
  // numbered by the import. Cases that need one more field cut off the final brace with substr and
  // add the field and a new brace.
  const std::string card =
      R"({"CATEGORY": "B", "ISSUEYEAR": 1990, "ISSUECOMPANY": "TOPPERS", "CARDNUMBER": "7", )"
      R"("LASTNAME": "A", "FIRSTNAME": "B", "CARDTEAM": "CANYON HAWKS", "CARDGRADE": "MT"})";
  // A lookup field counts as blank whether it is missing, null, empty or only blanks; all of these
  // give "required". A field that is too long does not hide a blank one in the same entry: both
  // are told. The name in a "named twice" message is the second one as written, so "Last Name"
  // appears there although it clashes with LASTNAME.
  const JsonCase cases[] = {
      {"a card naming a field twice",
       "{\"cards\": [\n" + card.substr(0, card.size() - 1) + R"(, "LASTNAME": "C"}]})", 1,
       "in.json:2: LASTNAME: named twice\n"},
      {"a card naming a field twice in two ways",
       "{\"cards\": [\n" + card.substr(0, card.size() - 1) + R"(, "Last Name": "C"}]})", 1,
       "in.json:2: Last Name: named twice\n"},
      {"a lookup entry naming a field twice",
       "{\"teams\": [\n{\"TEAMS\": \"X\", \"TEAMS\": \"Y\"}]}", 1,
       "in.json:2: TEAMS: named twice\n"},
      {"a blank team", "{\"teams\": [\n{\"TEAMS\": \"\"}]}", 1, "in.json:2: TEAMS: required\n"},
      {"a team of blanks", "{\"teams\": [\n{\"TEAMS\": \"   \"}]}", 1,
       "in.json:2: TEAMS: required\n"},
      {"a grade without its code", "{\"grades\": [\n{\"GRADING\": \"FAIR\"}]}", 1,
       "in.json:2: GRADECODE: required\n"},
      {"a category without a name",
       "{\"categories\": [\n{\"CATEGORIES\": null, \"CATCODE\": \"S\"}]}", 1,
       "in.json:2: CATEGORIES: required\n"},
      {"a company {}", "{\"companies\": [\n{}]}", 1, "in.json:2: CARDCOMPANY: required\n"},
      {"a lookup entry with a bad field and a blank one",
       "{\"grades\": [\n{\"GRADING\": \"" + std::string(13, 'G') + "\"}]}", 1,
       "in.json:2: GRADING: longer than 12 characters\nin.json:2: GRADECODE: required\n"},
      // A file whose first byte that is not blank is '[': an array of cards.
      {"an array of cards", "\xEF\xBB\xBF \r\n[" + card + ",\n" + card + "]\n", 0, "", 2},
      {"an empty array", "[]", 0, "", 0},
      {"an array of cards, one bad",
       "[" + card + ",\n" + R"({"ISSUEYEAR": 1990, "CARDNUMBER": "8", "LASTNAME": "A", )" +
           R"("FIRSTNAME": "B", "CATEGORY": "B", "ISSUECOMPANY": "TOPPERS", )" +
           R"("CARDTEAM": "CANYON HAWKS", "CARDGRADE": "XX"}])",
       1, "in.json:2: CARDGRADE: \"XX\" is not in GRADES.DAT (--add-lookups adds it)\n"},
      {"text after the array", "[" + card + "]\n]", 1,
       "in.json:2: text after the end of the array\n"},
      {"an array of something else", "[\n\"cards\"]", 1, "in.json:2: '{' expected\n"},
  };
  int n = 0;
  for (const JsonCase& c : cases) {
    const std::string dir = "c" + std::to_string(n++);
    const cli::Result r = import(dir, "in.json", c.json);
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.err, c.said + (c.status ? cli::nothing_imported(c.said) : "")) << c.what;
    if (c.status == 0) {
      EXPECT_EQ(r.out,
                std::to_string(c.cards) + (c.cards == 1 ? " card" : " cards") + " imported\n")
          << c.what;
      // The message alone could be right while nothing was stored, so the cards in the collection
      // are counted too. For the empty array both must say 0, and that is a success.
      EXPECT_EQ(cli::read_cards(base_ / dir).size(), c.cards) << c.what;
    }
  }
}

TEST_F(ImportReadingTest, AJsonFileCutShortSaysSoWithItsLine) {
  const std::string start = "{\"cards\": [\n{\"CATEGORY\": \"B\",\n";
  const JsonCase cases[] = {
      {"in a name", start + "\"ISSUE", 1, "in.json:3: unexpected end of file\n"},
      {"before a value", start + "\"ISSUEYEAR\":\n", 1, "in.json:4: unexpected end of file\n"},
      {"in a number", start + "\"ISSUEYEAR\": 19", 1, "in.json:3: unexpected end of file\n"},
      {"in an escape", start + "\"LASTNAME\": \"A\\u00", 1, "in.json:3: unexpected end of file\n"},
      {"in a surrogate pair", start + "\"LASTNAME\": \"\\ud83d\\u", 1,
       "in.json:3: unexpected end of file\n"},
      {"in a null", start + "\"LASTNAME\": nu", 1, "in.json:3: unexpected end of file\n"},
      {"after a record", start + "\"LASTNAME\": \"A\"}", 1, "in.json:3: unexpected end of file\n"},
      {"before a table's name", "{\n", 1, "in.json:2: unexpected end of file\n"},
      {"in an array of cards", "[\n", 1, "in.json:2: unexpected end of file\n"},
      {"a bad escape is no end", start + "\"LASTNAME\": \"\\q\"}]}", 1,
       "in.json:3: a bad escape in a string\n"},
  };
  int n = 0;
  for (const JsonCase& c : cases) {
    const cli::Result r = import("c" + std::to_string(n++), "in.json", c.json);
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.err, c.said + cli::nothing_imported(c.said)) << c.what;
  }
}

// No status is kept, because all these cases are refused with status 1.
struct LongCase {
  const char* what;
  std::string file, bytes;
  std::string said;  // standard error, whole
};

// Nothing in a file makes the import hold more than a bounded window of it, or write more
// than a few words of one of its values.
TEST_F(ImportReadingTest, ARecordTooLongToBeACardEndsTheReadingAndValuesAreQuotedShort) {
  const std::string good = card_line();
  // A record exactly 64 KiB long with its line end is read (and its note refused).
  const std::string note_at_limit(65536 - card_line("NOTES", "").size(), 'N');
  // Forty characters is the longest name quoted whole. With RRRR after it, the message shows the
  // forty and then "..."; the case with exactly forty shows no dots.
  const std::string forty(40, 'Q');
  // A good line with a blank note is 47 bytes with its line end, so note_at_limit is 65489 letters
  // and the record exactly 65536 bytes. It is read, and the complaint is about the note; the
  // 70,000-byte note gets the complaint about the record. Names are cut by characters, not bytes:
  // 39 letters and a two-byte one are 41 bytes but forty characters, so both are kept and only the
  // Z falls away. Control characters are shown as question marks.
  const LongCase cases[] = {
      {"a CSV record of 70,000 bytes", "in.csv",
       header() + good + card_line("NOTES", std::string(70000, 'N')) + good,
       "in.csv:3: a record longer than 64 KiB\n"},
      {"a quoted field that never ends", "in.csv",
       header() + good + "1,\"" + std::string(100000, 'x'),
       "in.csv:3: a record longer than 64 KiB\n"},
      {"a record of 64 KiB", "in.csv", header() + card_line("NOTES", note_at_limit) + good,
       "in.csv:2: NOTES: longer than the note's 3 lines of 50 characters (--truncate cuts it)\n"},
      {"a header of 2 MB", "in.csv", std::string(2 << 20, 'H') + "\r\n" + good,
       "in.csv:1: a record longer than 64 KiB\n"},
      {"2 MB of blanks", "in.csv", std::string(2 << 20, ' '),
       "in.csv:1: a record longer than 64 KiB\n"},
      {"a long column name", "in.csv", "LASTNAME," + forty + "RRRR\r\n",
       "in.csv:1: " + forty + "...: unknown column\n" + cli::kKnownColumns},
      {"a column name of control characters", "in.csv", "\x1b[31mRED\x7f,LASTNAME\r\n",
       std::string("in.csv:1: ?[31mRED?: unknown column\n") + cli::kKnownColumns},
      {"a column name of 40 letters", "in.csv", "LASTNAME," + forty + "\r\n",
       "in.csv:1: " + forty + ": unknown column\n" + cli::kKnownColumns},
      {"a column name of 41 letters, one of them 2 bytes", "in.csv",
       "LASTNAME," + forty.substr(1) + "\xC3\xA9Z\r\n",
       "in.csv:1: " + forty.substr(1) + "\xC3\xA9...: unknown column\n" + cli::kKnownColumns},
      {"a JSON string of 70,000 bytes", "in.json",
       "{\"cards\": [\n{\"NOTES\": \"" + std::string(70000, 'N') + "\"}]}",
       "in.json:2: a string longer than 64 KiB\n"},
      {"a JSON name of 70,000 bytes", "in.json",
       "{\"cards\": [\n{\"" + std::string(70000, 'N') + "\": 1}]}",
       "in.json:2: a string longer than 64 KiB\n"},
      {"a JSON number of 70,000 digits", "in.json",
       "{\"cards\": [\n{\"COST\": " + std::string(70000, '9') + "}]}",
       "in.json:2: a number longer than 64 KiB\n"},
      {"a JSON record of 70,000 bytes", "in.json",
       "{\"cards\": [\n{" +
           [] {
             // Many short fields instead of one long one: 7000 names with their values come to
             // 82,890 bytes, while no single string or number is near the limit. So the limit on
             // the whole record is what ends the reading. The names all differ, so none is named
             // twice.
             std::string fields;
             for (int i = 0; i < 7000; ++i) fields += "\"F" + std::to_string(i) + "\": 1, ";
             return fields;
           }() +
           "\"NOTES\": \"\"}]}",
       "in.json:2: a record longer than 64 KiB\n"},
      {"a long table name", "in.json", "{\"" + forty + "TABLE\": []}",
       "in.json:1: " + forty + "...: unknown table\n"},
  };
  int n = 0;
  for (const LongCase& c : cases) {
    const cli::Result r = import("c" + std::to_string(n++), c.file, c.bytes);
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.err, c.said + cli::nothing_imported(c.said)) << c.what;
    EXPECT_EQ(r.out, "") << c.what;
  }
}

// A device is read as a stream: one that never ends is refused at its first 64 KiB. A directory
// is no file to import.
TEST_F(ImportReadingTest, ADeviceWithoutEndIsRefused) {
  fresh("coll");
  const cli::Result r = hobbydex({"import", "--directory=coll", "/dev/zero"});
  EXPECT_EQ(r.status, 1);
  // The closing line is written out here instead of being taken from the helper, which also pins
  // the singular forms "1 problem" and "1 line".
  EXPECT_EQ(r.err,
            "/dev/zero:1: a record longer than 64 KiB\nhobbydex: nothing imported: 1 problem in 1 "
            "line\n");
  EXPECT_TRUE(cli::read_cards(base_ / "coll").empty());
  // The same directory is given as collection and as input. The input cannot be read at all, so
  // the message carries the system's reason and has neither a line number nor a count of problems.
  const cli::Result directory = hobbydex({"import", "--directory=coll", "coll"});
  EXPECT_EQ(directory.status, 1);
  EXPECT_EQ(directory.err, "hobbydex: nothing imported: coll: Is a directory\n");
}

// A JSON file is read twice (its lookup entries first); from a pipe the second reading is of a
// copy kept on the way.
TEST_F(ImportReadingTest, AJsonFileFromAPipeIsImportedLikeAFile) {
  fs::create_directory(base_ / "coll");
  cli::make_collection(base_ / "coll", cli::standard_lookups(), cli::varied_cards());
  const cli::Result exported_json = hobbydex({"export", "--format=json", "--directory=coll"});
  // Fatal, like the check of mkfifo, and both stand before the thread starts. Leaving the test
  // with a running thread that was not joined would end the whole test program.
  ASSERT_EQ(exported_json.status, 0);
  fs::create_directory(base_ / "piped");
  ASSERT_EQ(mkfifo((base_ / "all.pipe").c_str(), 0600), 0);
  // Opening a pipe for writing waits until someone opens it for reading. The writer therefore
  // needs its own thread; writing first and importing afterwards would never get as far as the
  // import.
  std::thread writer([&] { cli::write_file(base_ / "all.pipe", exported_json.out); });
  // The target directory is empty, so the lookup entries the cards need can come only from the
  // JSON itself. That makes the import depend on both readings of the pipe's content.
  const cli::Result r = hobbydex({"import", "--directory=piped", "all.pipe"});
  writer.join();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "4 cards imported\n");
  // The JSON export holds the lookup tables as well as the cards, so equal bytes mean that both
  // came through the pipe unharmed.
  EXPECT_EQ(hobbydex({"export", "--format=json", "--directory=piped"}).out, exported_json.out);
}

// `last` has a default because only the case with a semicolon inside a value imports another last
// name. Cases that are refused do not use it.
struct HeaderCase {
  const char* what;
  std::string csv;
  std::vector<std::string> args;
  int status;
  std::string said;        // standard error, whole
  std::string last = "A";  // the last name imported
};

TEST_F(ImportReadingTest, HeadersAreMatchedAsWrittenByOtherTools) {
  // Eight fields without a record number, partly in lower case. The checks below look for B and
  // CANYON HAWKS, so the values must be made upper case on the way in.
  const std::string row = "b,1987,toppers,1,A,B,canyon hawks,MT\r\n";
  // The last three column names, which stay the same while a case varies the first five. Together
  // they match the eight fields of `row`.
  const std::string tail = ",FIRSTNAME,CARDTEAM,CARDGRADE\r\n";
  // In "commas win over semicolons" one comma is enough to settle the separator.
  // CARDTEAM;CARDGRADE is then a single unknown column, the header has 7 columns and the row 8
  // fields; both problems are told, and the list of known columns comes after them.
  const HeaderCase cases[] = {
      {"names in any case, with blanks, underscores, hyphens and full stops",
       "category, Issue Year ,issue_company,Card-Number,Last.Name" + tail + row,
       {},
       0,
       ""},
      {"# read as NUMBER",
       "CATEGORY,ISSUEYEAR,ISSUECOMPANY,Card #,LASTNAME" + tail + row,
       {},
       0,
       ""},
      {"a name given twice in two ways",
       "CATEGORY,ISSUEYEAR,ISSUECOMPANY,CARDNUMBER,LASTNAME,FIRSTNAME,CARDTEAM,CARDGRADE,"
       "Last_Name\r\nb,1987,toppers,1,A,B,canyon hawks,MT,C\r\n",
       {},
       1,
       "in.csv:1: Last_Name: named twice\n"},
      {"semicolons, a value holding one",
       "CATEGORY;ISSUEYEAR;ISSUECOMPANY;CARDNUMBER;LASTNAME;FIRSTNAME;CARDTEAM;CARDGRADE\r\n"
       "b;1987;toppers;1;\"A;\";B;canyon hawks;MT\r\n",
       {},
       0,
       "in.csv:1: columns separated by semicolons (the header holds no comma)\n",
       "A;"},
      {"tabs",
       "CATEGORY\tISSUEYEAR\tISSUECOMPANY\tCARDNUMBER\tLASTNAME\tFIRSTNAME\tCARDTEAM\tCARDGRADE\n"
       "b\t1987\ttoppers\t1\tA\tB\tcanyon hawks\tMT\n",
       {},
       0,
       "in.csv:1: columns separated by tabs (the header holds no comma)\n"},
      {"commas win over semicolons",
       "CATEGORY,ISSUEYEAR,ISSUECOMPANY,CARDNUMBER,LASTNAME,FIRSTNAME,CARDTEAM;CARDGRADE\r\n" + row,
       {},
       1,
       "in.csv:1: CARDTEAM;CARDGRADE: unknown column\nin.csv:2: 8 fields where the header has 7\n" +
           std::string(cli::kKnownColumns)},
      {"options after the file",
       "CATEGORY,ISSUEYEAR,ISSUECOMPANY,CARDNUMBER,LASTNAME" + tail +
           "b,1987,NEWCO,1,A,B,canyon hawks,MT\r\n",
       {"--add-lookups"},
       0,
       ""},
  };
  int n = 0;
  for (const HeaderCase& c : cases) {
    const std::string dir = "c" + std::to_string(n++);
    fresh(dir);
    cli::write_file(base_ / "in.csv", c.csv);
    // The command is built here and not by import(), because the file must stand before the
    // options. Every case thus also checks that options are still recognised after the file name.
    std::vector<std::string> args{"import", "in.csv", "--directory=" + dir};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const cli::Result r = hobbydex(args);
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.err, c.said + (c.status ? cli::nothing_imported(c.said) : "")) << c.what;
    if (c.status == 0) {
      EXPECT_EQ(r.out, "1 card imported\n") << c.what;
      const std::string csv = exported(dir);
      // The category and year are checked apart from the rest because the company between them and
      // the card number is NEWCO in one case and TOPPERS in the others.
      EXPECT_NE(csv.find("\r\n1,B,1987,"), std::string::npos) << c.what << ": " << csv;
      // Runs from the card number to the end of the record, so columns missing from the header are
      // seen as 0, 0.00 or blank. The last name "A;" is expected without quotes: in an export
      // separated by commas a semicolon needs none.
      EXPECT_NE(csv.find(",1," + c.last + ",B,CANYON HAWKS,MT,0,0.00,,0.00,\r\n"),
                std::string::npos)
          << c.what << ": " << csv;
    } else {
      EXPECT_TRUE(cli::read_cards(base_ / dir).empty()) << c.what;
    }
  }
}

}  // namespace
