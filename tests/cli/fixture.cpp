/*
 * Builds card collections on disk and reads them back for the command tests. A record travels
 * through the store's global fields: a builder clears a file's record, fills the fields from a
 * Card, Checklist or Want, and has the file add them; read_cards goes the other way. The store's
 * files take no directory here, so each helper first makes the collection's directory the working
 * one and puts the old one back. Since fields, open files, clock and working directory are shared
 * by the whole process, the order of reset, open, fill and close matters.
 */
#include "fixture.h"

#include <gtest/gtest.h>

#include <ctime>
#include <optional>

#include "data/files.h"
#include "data/globals.h"

namespace cli {

namespace fs = std::filesystem;

namespace {

// Puts the working directory back on every way out of a scope, including the early return of a
// failed ASSERT.
class InDirectory {
 public:
  // The old directory is taken before the change. If `dir` does not exist, current_path throws and
  // the directory stays as it was.
  explicit InDirectory(const fs::path& dir) : previous_(fs::current_path()) {
    fs::current_path(dir);
  }
  ~InDirectory() { fs::current_path(previous_); }

 private:
  fs::path previous_;
};

// Adds the record now in the file's global fields, so the caller fills them first. A failure is
// reported without stopping the load.
void add(platform::IndexedFile& file) {
  file.add();
  EXPECT_EQ(platform::error_code(), 0) << file.name() << ": " << platform::error_text();
}

}  // namespace

// Compares all fourteen fields; a field added to Card must be added here too, or cards that differ
// in it would count as equal.
bool operator==(const Card& a, const Card& b) {
  return a.number == b.number && a.category == b.category && a.company == b.company &&
         a.year == b.year && a.card_number == b.card_number && a.last == b.last &&
         a.first == b.first && a.team == b.team && a.grade == b.grade && a.bought == b.bought &&
         a.cost == b.cost && a.location == b.location && a.value == b.value && a.note == b.note;
}

Lookups standard_lookups() {
  return {{{"BASEBALL", "B"}, {"HOCKEY", "H"}},
          {"TOPPERS", "FLEER\x90S"},  // FLEERÉS
          {"CANYON HAWKS", "LAKESIDE, OTTERS", "THE \"BIG\" RED"},
          {{"MINT", "MT"}, {"EXCELLENT", "EX"}}};
}

// The numbers run 3, 1, 2, 10, so the order of adding is not the order of record numbers. A hex
// escape takes in every hex digit after it, so the letter that follows one here must not be A to
// F.
std::vector<Card> varied_cards() {
  // One full note line. Card 3 pads its 10 letters with 40 blanks to reach the second line, card 2
  // has a blank second line, and card 10 fills all 150 characters.
  const std::string line(50, 'X');
  return {
      {3, "B", 1987, "TOPPERS", "12A", "O'NEIL, JR.", "SAM", "THE \"BIG\" RED", "MT", 1990, 11690,
       "BOX 1", 2500, "FIRST LINE" + std::string(40, ' ') + "SECOND LINE"},
      {1, "H", 1954, "FLEER\x90S", "7", "M\x9ALLER", "J\x99RG", "LAKESIDE, OTTERS", "EX", 0, 5, "",
       9999999, ""},
      {2, "B", 2001, "TOPPERS", "100", "SMITH", "ANN", "CANYON HAWKS", "MT", 2002, 0, "ALBUM", 150,
       line + std::string(50, ' ') + "  THIRD, \"QUOTED\" LINE"},
      {10, "H", 1999, "TOPPERS", "1", "LEE", "AL", "CANYON HAWKS", "EX", 1999, 1234567, "", 0,
       line + line + line},
  };
}

int64_t local_noon(const char* date) {
  std::tm t{};
  strptime(date, "%Y-%m-%d", &t);
  t.tm_hour = 12;
  // Lets mktime work out whether summer time holds on that date; a fixed 0 would shift the hour
  // for half the year in many zones.
  t.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&t));
}

void make_collection(const fs::path& dir, const Lookups& lookups, const std::vector<Card>& cards) {
  InDirectory in(dir);
  reset_globals();
  // The cards' first history rows are dated the fixture's day.
  platform::set_store_clock(local_noon(kFixtureDate));
  // A destructor, so that the clock goes back even when an ASSERT below returns early.
  struct ClockBack {
    ~ClockBack() { platform::set_store_clock(std::nullopt); }
  } clock_back;
  // The adds below follow without an open(): create() leaves each file ready for them.
  for (platform::IndexedFile* f : {&CARDFILE, &GRADES, &CARDCOMP, &TEAMS, &CATEGORY}) {
    f->create();
    ASSERT_EQ(platform::error_code(), 0) << f->name() << ": " << platform::error_text();
  }
  for (const auto& [name, code] : lookups.categories) {
    // The fields are global and keep the record before, so each record starts from a clear.
    CATEGORY.clear();
    CAT::CATEGORIES = name;
    CAT::CATCODE = code;
    add(CATEGORY);
  }
  for (const std::string& c : lookups.companies) {
    CARDCOMP.clear();
    COS::CARDCOMPANY = c;
    add(CARDCOMP);
  }
  for (const std::string& t : lookups.teams) {
    TEAMS.clear();
    TMS::TEAMS = t;
    add(TEAMS);
  }
  for (const auto& [name, code] : lookups.grades) {
    GRADES.clear();
    GRA::GRADING = name;
    GRA::GRADECODE = code;
    add(GRADES);
  }
  for (const Card& c : cards) {
    CARDFILE.clear();
    // set_scaled takes the number in the field's smallest unit: a cost of 11690 is 116.90, while a
    // record number of 3 is just 3.
    EXPECT_TRUE(SCF::RECORDNUMBER.set_scaled(c.number));
    SCF::CATEGORY = c.category;
    EXPECT_TRUE(SCF::ISSUEYEAR.set_scaled(c.year));
    SCF::ISSUECOMPANY = c.company;
    SCF::CARDNUMBER = c.card_number;
    SCF::LASTNAME = c.last;
    SCF::FIRSTNAME = c.first;
    SCF::CARDTEAM = c.team;
    SCF::CARDGRADE = c.grade;
    EXPECT_TRUE(SCF::YEARBOUGHT.set_scaled(c.bought));
    EXPECT_TRUE(SCF::COST.set_scaled(c.cost));
    SCF::LOCATION = c.location;
    EXPECT_TRUE(SCF::VALUE.set_scaled(c.value));
    NOTES = c.note;
    add(CARDFILE);
  }
  reset_globals();
}

std::vector<Card> read_cards(const fs::path& dir) {
  InDirectory in(dir);
  reset_globals();
  std::vector<Card> out;
  CARDFILE.open();
  if (platform::error_code() == platform::StoreError::kRebuildKeys) CARDFILE.rebuild_keys();
  // EXPECT with a return, since ASSERT cannot be used in a function that returns a value. The
  // caller gets an empty list.
  EXPECT_EQ(platform::error_code(), 0) << platform::error_text();
  if (platform::error_code() != 0) return out;
  CARDFILE.set_start(SCF::RIN);
  while (!CARDFILE.eof()) {
    CARDFILE.read_next();
    // A failed read must not add the fields' earlier contents as a card.
    if (platform::error_code() != 0) break;
    std::string note(NOTES.trimmed());
    out.push_back({SCF::RECORDNUMBER.value(), std::string(SCF::CATEGORY.trimmed()),
                   SCF::ISSUEYEAR.value(), std::string(SCF::ISSUECOMPANY.trimmed()),
                   std::string(SCF::CARDNUMBER.trimmed()), std::string(SCF::LASTNAME.trimmed()),
                   std::string(SCF::FIRSTNAME.trimmed()), std::string(SCF::CARDTEAM.trimmed()),
                   std::string(SCF::CARDGRADE.trimmed()), SCF::YEARBOUGHT.value(),
                   SCF::COST.scaled(), std::string(SCF::LOCATION.trimmed()), SCF::VALUE.scaled(),
                   note});
  }
  reset_globals();
  return out;
}

void add_checklists(const fs::path& dir, const std::string& grade_order,
                    const std::vector<Checklist>& lists, const std::vector<Want>& wants) {
  InDirectory in(dir);
  for (platform::IndexedFile* f : {&WANTLIST, &WANTS}) {
    f->open();
    if (platform::error_code() == platform::StoreError::kFileNotFound) f->create();
    ASSERT_EQ(platform::error_code(), 0) << f->name() << ": " << platform::error_text();
  }
  // The grade order is a WANTLIST record of its own that has its number list set and no checklist
  // number.
  if (!grade_order.empty()) {
    WANTLIST.clear();
    NUMBERLIST = grade_order;
    add(WANTLIST);
  }
  for (const Checklist& l : lists) {
    WANTLIST.clear();
    ASSERT_TRUE(WNL::CHECKLISTNUMBER.set_scaled(l.number));
    WNL::CHECKLISTNAME = l.name;
    WNL::CATEGORY = l.category;
    WNL::COMPANY = l.company;
    ASSERT_TRUE(WNL::YEAR.set_scaled(l.year));
    WNL::TARGETGRADE = l.target;
    NUMBERLIST = l.numbers;
    add(WANTLIST);
  }
  for (const Want& w : wants) {
    WANTS.clear();
    ASSERT_TRUE(WNT::CHECKLISTNUMBER.set_scaled(w.checklist));
    WNT::CARDNUMBER = w.card_number;
    WNT::PLAYER = w.player;
    ASSERT_TRUE(WNT::PRICE.set_scaled(w.price));
    add(WANTS);
  }
  WANTLIST.close();
  WANTS.close();
}

void add_standard_checklists(const fs::path& dir) {
  add_checklists(dir, "MT EX",
                 {{1, "1987 TOPPERS", "B", "TOPPERS", 1987, "EX", "1-20, 5T-8T"},
                  {2, "THE \"BIG\" M\x9ANZE SET", "H", "FLEER\x90S", 1989, "", "1-10"}},
                 {{1, "7", "RYAN, NOLAN", 1250}, {1, "6T", "", 0}, {2, "3", "O'BRIEN", 99}});
}

void hold_like_the_program(const fs::path& dir) {
  // The directory is changed by hand and CARDFILE is left open on return, because the hold has to
  // outlast this function.
  const fs::path previous = fs::current_path();
  fs::current_path(dir);
  reset_globals();
  CARDFILE.open();
  ASSERT_EQ(platform::error_code(), 0) << platform::error_text();
  CARDFILE.set_start(SCF::NAME);
  CARDFILE.read_next();
  ASSERT_EQ(platform::error_code(), 0);
  fs::current_path(previous);
}

void CollectionTest::SetUp() {
  // Comes first, as base_ belongs to the base class; the directory must exist before
  // make_collection enters it.
  CommandTest::SetUp();
  coll_ = base_ / "coll";
  fs::create_directory(coll_);
  make_collection(coll_, standard_lookups(), varied_cards());
}

}  // namespace cli
