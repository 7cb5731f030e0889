/*
 * Checks the file specs against lengths, names and sizes written out by hand, so that a changed
 * layout or key shows up as a failure. It reads only specs and names and opens no file.
 */
#include "data/files.h"

#include <gtest/gtest.h>

namespace {

// Adds the widths of the key's fields: NAME is 25 + 25 + 3 + 3 = 56 bytes.
int key_length(const platform::FileSpec& spec, int key) {
  int n = 0;
  for (int f : spec.keys[key].fields) n += spec.fields[f].width;
  return n;
}

TEST(Files, KeysHaveTheirDeclaredComponentsAndLengths) {
  const struct {
    const platform::FileSpec& spec;
    int key;
    const char* name;
    int length;
    bool duplicates;
  } cases[] = {
      {cardfile_spec(), SCF::RIN, "RIN", 3, false},
      {cardfile_spec(), SCF::YEAR, "YEAR", 44, true},
      {cardfile_spec(), SCF::COMPANY, "COMPANY", 23, true},
      {cardfile_spec(), SCF::LOCATIONKEY, "LOCATIONKEY", 53, true},
      {cardfile_spec(), SCF::NUMBER, "NUMBER", 20, true},
      {cardfile_spec(), SCF::NAME, "NAME", 56, true},
      {cardfile_spec(), SCF::TEAM, "TEAM", 58, true},
      {cardfile_spec(), SCF::CARDCATEGORY, "CARDCATEGORY", 1, true},
      {grades_spec(), GRA::CODES, "CODES", 2, true},
      {cardcomp_spec(), COS::COMPANIES, "COMPANIES", 15, true},
      {teams_spec(), TMS::TEAMKEY, "TEAMKEY", 30, true},
      {category_spec(), CAT::SPORTCAT, "SPORTCAT", 1, true},
      {wantlist_spec(), WNL::NUMBERKEY, "NUMBERKEY", 3, false},
      {wantlist_spec(), WNL::NAMEKEY, "NAMEKEY", 30, false},
      {wants_spec(), WNT::WANTKEY, "WANTKEY", 7, false},
  };
  for (const auto& c : cases) {
    // The name check ties each key constant to its place in the spec: two keys swapped in the list
    // would fail here. It compares characters, not pointers.
    EXPECT_STREQ(c.spec.keys[c.key].name, c.name);
    EXPECT_EQ(key_length(c.spec, c.key), c.length) << c.name;
    EXPECT_EQ(c.spec.keys[c.key].duplicates, c.duplicates) << c.name;
  }
  EXPECT_EQ(cardfile_spec().record_size, 129u);
  EXPECT_EQ(cardfile_spec().memo_size, 150u);
  // A file without a note has a memo size of 0.
  EXPECT_EQ(grades_spec().memo_size, 0u);
  EXPECT_EQ(wantlist_spec().record_size, 54u);
  EXPECT_EQ(wantlist_spec().memo_size, 150u);
  EXPECT_EQ(wants_spec().record_size, 42u);
  EXPECT_EQ(wants_spec().memo_size, 0u);
}

// The length test can't see LASTNAME and FIRSTNAME change places, as both are 25 wide; this one
// compares the names in sequence.
TEST(Files, NameKeyComponentsAreLastFirstYearNumber) {
  const auto& spec = cardfile_spec();
  std::vector<std::string> names;
  for (int f : spec.keys[SCF::NAME].fields) names.emplace_back(spec.fields[f].name);
  EXPECT_EQ(names,
            (std::vector<std::string>{"LASTNAME", "FIRSTNAME", "ISSUEYEAR", "RECORDNUMBER"}));
}

// The data file's name is the spec's name with .DAT added.
TEST(Files, DataFileNames) {
  EXPECT_EQ(CARDFILE.name(), "CARDFILE.DAT");
  EXPECT_EQ(GRADES.name(), "GRADES.DAT");
  EXPECT_EQ(CARDCOMP.name(), "CARDCOMP.DAT");
  EXPECT_EQ(TEAMS.name(), "TEAMS.DAT");
  EXPECT_EQ(CATEGORY.name(), "CATEGORY.DAT");
  EXPECT_EQ(WANTLIST.name(), "WANTLIST.DAT");
  EXPECT_EQ(WANTS.name(), "WANTS.DAT");
}

}  // namespace
