// The names and values of other programs' card lists, read as this program's fields.
#include "commands/import_names.h"

#include <gtest/gtest.h>

#include "commands/import_reader.h"

namespace commands {
namespace {

// Covers the paths of split_name() that yield both names, with and without a comma, and checks
// that neither `problem` nor `one_word` is set.
TEST(ImportNames, APlayerIsSplitIntoLastAndFirstName) {
  struct Case {
    const char* player;
    const char* last;
    const char* first;
  };
  // The first three rows write one player in three ways and must agree; the second passes through
  // split_name() twice. Rows in small letters show that suffixes and particles are matched in any
  // case while the result keeps the spelling of the cell.
  const Case cases[] = {
      {"Ken Garvin Jr.", "Garvin Jr.", "Ken"},
      {"Ken Garvin, Jr.", "Garvin Jr.", "Ken"},
      {"Garvin Jr., Ken", "Garvin Jr.", "Ken"},
      {"Andy Van Dorn", "Van Dorn", "Andy"},
      {"Cal Ripley Jr", "Ripley Jr", "Cal"},
      {"Garvin, Ken", "Garvin", "Ken"},
      {"  Ripley ,  Cal  Edward ", "Ripley", "Cal Edward"},
      {"Ana de la Cruz", "de la Cruz", "Ana"},
      {"Piet van der Berg III", "van der Berg III", "Piet"},
      {"Jo St. Clair", "St. Clair", "Jo"},
      {"Mary Ann Lee", "Lee", "Mary Ann"},
      {"Von Miller", "Miller", "Von"},  // a particle is never the whole first name
      {"juan del rio sr", "del rio sr", "juan"},
      {"Bo Le Roux iv", "Le Roux iv", "Bo"},
  };
  for (const Case& c : cases) {
    const SplitName s = split_name(c.player);
    EXPECT_EQ(s.last, c.last) << c.player;
    EXPECT_EQ(s.first, c.first) << c.player;
    EXPECT_EQ(s.problem, "") << c.player;
    EXPECT_FALSE(s.one_word) << c.player;
  }
}

// In each row the first name stays empty. `one_word` marks a name that was read but has a single
// part, `problem` one that was not split at all, and the two are not set together.
TEST(ImportNames, ANameThatCannotBeSplitSaysWhy) {
  struct Case {
    const char* player;
    const char* last;
    bool one_word;
    const char* problem;
  };
  // "Garvin Jr." counts as one word because a suffix is no name of its own. The last row, an empty
  // cell, sets neither mark, so a caller can tell it only by the empty last name.
  const Case cases[] = {
      {"Pele", "Pele", true, ""},
      {"Garvin Jr.", "Garvin Jr.", true, ""},
      {"Garvin,", "Garvin", true, ""},
      {"Ken Garvin / Cal Ripley", "", false, "names two players"},
      {"Ken Garvin & Cal Ripley", "", false, "names two players"},
      {"Ken Garvin and Cal Ripley", "", false, "names two players"},
      {"Garvin, Ken, Lee", "", false, "more than one comma"},
      {"", "", false, ""},
  };
  for (const Case& c : cases) {
    const SplitName s = split_name(c.player);
    EXPECT_EQ(s.last, c.last) << c.player;
    EXPECT_EQ(s.first, "") << c.player;
    EXPECT_EQ(s.one_word, c.one_word) << c.player;
    EXPECT_EQ(s.problem, c.problem) << c.player;
  }
}

// Covers both steps of place_column(), the card columns and the aliases, and the result when
// neither matches.
TEST(ImportNames, CommonColumnNamesArePlaced) {
  struct Case {
    const char* header;
    Role role;
    const char* field;
  };
  // Headings such as "Card Number", "Category" and "Cost" have no row in kAliases, so they pass
  // only if the card columns are searched as well.
  const Case cases[] = {
      {"LASTNAME", Role::kField, "LASTNAME"},
      {"First Name", Role::kField, "FIRSTNAME"},
      {"Player", Role::kName, ""},
      {"name", Role::kName, ""},
      {"Brand", Role::kField, "ISSUECOMPANY"},
      {"Manufacturer", Role::kField, "ISSUECOMPANY"},
      {"Maker", Role::kField, "ISSUECOMPANY"},
      {"Company", Role::kField, "ISSUECOMPANY"},
      {"Card #", Role::kField, "CARDNUMBER"},
      {"Card No.", Role::kField, "CARDNUMBER"},
      {"No.", Role::kField, "CARDNUMBER"},
      {"Number", Role::kField, "CARDNUMBER"},
      {"Card Number", Role::kField, "CARDNUMBER"},
      {"Year", Role::kField, "ISSUEYEAR"},
      {"Year Issued", Role::kField, "ISSUEYEAR"},
      {"Sport", Role::kField, "CATEGORY"},
      {"Category", Role::kField, "CATEGORY"},
      {"Team", Role::kField, "CARDTEAM"},
      {"Grade", Role::kField, "CARDGRADE"},
      {"Condition", Role::kField, "CARDGRADE"},
      {"Purchase Date", Role::kDate, "YEARBOUGHT"},
      {"Date Bought", Role::kDate, "YEARBOUGHT"},
      {"Price Paid", Role::kField, "COST"},
      {"Purchase Price", Role::kField, "COST"},
      {"Cost", Role::kField, "COST"},
      {"Value", Role::kField, "VALUE"},
      {"Market Value", Role::kField, "VALUE"},
      {"Current Value", Role::kField, "VALUE"},
      {"Location", Role::kField, "LOCATION"},
      {"Box", Role::kField, "LOCATION"},
      {"Notes", Role::kField, "NOTES"},
      {"Comments", Role::kField, "NOTES"},
      {"Quantity", Role::kQuantity, ""},
      {"Qty", Role::kQuantity, ""},
      {"Series", Role::kSeries, ""},
      {"Card Type", Role::kCardType, ""},
      {"Keywords", Role::kKeywords, ""},
      {"Title", Role::kIgnored, ""},
      {"Gift", Role::kIgnored, ""},
      {"Front Image", Role::kIgnored, ""},
      {"Back Image", Role::kIgnored, ""},
      {"ID", Role::kIgnored, ""},
      {"Date Created", Role::kIgnored, ""},
      {"Date Modified", Role::kIgnored, ""},
      {"Shoe Size", Role::kUnknown, ""},
  };
  for (const Case& c : cases) {
    // The heading goes through normalised_name() first, as place_column() compares exactly; "Card
    // No." would not match the alias CARDNO as it stands.
    const Placement p = place_column(normalised_name(c.header));
    EXPECT_EQ(p.role, c.role) << c.header;
    EXPECT_EQ(p.field, c.field) << c.header;
  }
  // mapped_field() is given names already normalised. NAME is not a card column's name but still
  // has a role there.
  EXPECT_EQ(mapped_field("NAME").role, Role::kName);
  EXPECT_EQ(mapped_field("LOCATION").field, "LOCATION");
  EXPECT_EQ(mapped_field("BOX").role, Role::kUnknown);  // --columns takes the program's names
}

// The rows pair accepted forms with near misses, each of which fails a different check or the same
// check in another form.
TEST(ImportNames, TheYearOfADateInAnyCommonForm) {
  struct Case {
    const char* date;
    const char* year;  // nullptr: not a date
  };
  // "4/30/19" fails because no part has four digits, "2019-13-01" because the month must come
  // second after a year, and "32.01.2019" because 32 is neither a month nor a day. "April 2019"
  // stays one part, which is not all digits.
  const Case cases[] = {
      {"2019-04-30", "2019"},  {"2019-04-30T10:20:00", "2019"},
      {"2019/4/3", "2019"},    {"04/30/2019", "2019"},
      {"30/04/2019", "2019"},  {"30.04.2019", "2019"},
      {" 1987 ", "1987"},      {"4/30/19", nullptr},
      {"2019-13-01", nullptr}, {"32.01.2019", nullptr},
      {"2019-04/30", nullptr}, {"April 2019", nullptr},
      {"19", nullptr},
  };
  for (const Case& c : cases) {
    std::string year;
    EXPECT_EQ(year_of_date(c.date, year), c.year != nullptr) << c.date;
    // The year is compared only for a date that should be read; for the others the return value is
    // the whole check.
    if (c.year) {
      EXPECT_EQ(year, c.year) << c.date;
    }
  }
}

TEST(ImportNames, ACurrencySignIsDropped) {
  EXPECT_EQ(without_currency("$12.50"), "12.50");
  // The blanks on both sides of the sign go, and the decimal comma stays as written.
  EXPECT_EQ(without_currency(" \xE2\x82\xAC 3,50"), "3,50");
  // The literal is split because a hex escape takes in every hex digit that follows: "\xA37" would
  // be read as one character.
  EXPECT_EQ(without_currency("\xC2\xA3"
                             "7"),
            "7");
  // A sign at the end is not a leading one, so the text comes back unchanged.
  EXPECT_EQ(without_currency("12$"), "12$");
}

TEST(ImportNames, ANoteWithoutLineBreaksIsCutAtWordBoundaries) {
  using Lines = std::vector<std::string>;
  EXPECT_EQ(note_lines(""), Lines{});
  // The cell fits one line, so only the blank at its end is dropped; wrapped() would have shrunk
  // the double blanks.
  EXPECT_EQ(note_lines("  two  blanks kept "), Lines{"  two  blanks kept"});
  // The empty line between two breaks must survive as an empty string.
  EXPECT_EQ(note_lines("one\n\nthree"), (Lines{"one", "", "three"}));
  const std::string words = "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda";
  // The first line is exactly 50 characters, 42 letters and 8 blanks, which shows that the width
  // itself still fits.
  EXPECT_EQ(note_lines(words),
            (Lines{"alpha beta gamma delta epsilon zeta eta theta iota", "kappa lambda"}));
  // One character too many, without a blank to cut at: the word is split at 50 and the rest starts
  // the next line.
  EXPECT_EQ(note_lines(std::string(51, 'N')), (Lines{std::string(50, 'N'), "N"}));
  // Characters, not bytes: 50 letters of two bytes each fill one line.
  std::string umlauts;
  for (int i = 0; i < 50; ++i) umlauts += "\xC3\xBC";
  EXPECT_EQ(note_lines(umlauts + " x"), (Lines{umlauts, "x"}));
  // The two leading blanks are not counted, and the two characters taken are three bytes. The
  // literal is split since a, b and c are hex digits.
  EXPECT_EQ(first_characters("  \xC3\xBC"
                             "abc",
                             2),
            "\xC3\xBC"
            "a");
}

}  // namespace
}  // namespace commands
