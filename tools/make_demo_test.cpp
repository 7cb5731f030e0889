// The sample collection: the generator is run into a fresh directory, and what it made opens
// as a collection without repair, holds the promised entries, and every card refers to
// entries of the four lookup tables. A second run leaves the collection alone.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "data/files.h"
#include "data/globals.h"

namespace {

namespace fs = std::filesystem;
using platform::error_code;

constexpr int kCards = 250;

class Demo : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "hobbydex-demo-XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    base_ = templ;
    dir_ = base_ / "demo";
    previous_ = fs::current_path();
    reset_globals();
  }
  void TearDown() override {
    reset_globals();
    fs::current_path(previous_);
    fs::remove_all(base_);
  }

  // Runs the generator on the directory; the exit code, and what it said on stderr.
  int generate(std::string* said = nullptr) {
    const fs::path err = base_ / "stderr.txt";
    const std::string command = std::string("'") + HOBBYDEX_DEMO + "' '" + dir_.string() +
                                "' >/dev/null 2>'" + err.string() + "'";
    const int status = std::system(command.c_str());
    if (said != nullptr) {
      std::ifstream in(err);
      *said = {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path base_, dir_, previous_;
};

template <size_t N>
std::string text(const platform::String<N>& s) {
  return std::string(s.trimmed());
}

TEST_F(Demo, TheCollectionOpensWithoutRepairAndEveryCardRefersToTheLookupTables) {
  ASSERT_EQ(generate(), 0);
  fs::current_path(dir_);
  for (platform::IndexedFile* f : {&CARDFILE, &GRADES, &CARDCOMP, &TEAMS, &CATEGORY}) {
    f->open();
    EXPECT_EQ(error_code(), 0) << f->name() << ": " << platform::error_text();
  }
  EXPECT_EQ(CARDFILE.record_count(), kCards);
  EXPECT_EQ(CATEGORY.record_count(), 4);
  EXPECT_EQ(CARDCOMP.record_count(), 6);
  EXPECT_EQ(TEAMS.record_count(), 10);
  EXPECT_EQ(GRADES.record_count(), 7);

  // The four sports, in code order.
  std::string categories;
  CATEGORY.set_start(CAT::SPORTCAT);
  for (CATEGORY.read_next(); error_code() == 0; CATEGORY.read_next())
    categories += text(CAT::CATCODE) + " " + text(CAT::CATEGORIES) + ";";
  EXPECT_EQ(categories, "B BASEBALL;F FOOTBALL;H HOCKEY;K BASKETBALL;");

  // Every card, in record-number order: numbers 1 to kCards, values the lookups know.
  std::set<int64_t> years;
  std::set<std::string> names;
  int notes = 0, expensive = 0, cheap = 0, numbered = 0;
  int64_t total = 0;  // cents
  CARDFILE.set_start(SCF::RIN);
  for (CARDFILE.read_next(); error_code() == 0; CARDFILE.read_next()) {
    ++numbered;
    EXPECT_EQ(SCF::RECORDNUMBER.value(), numbered);
    const SCF::Record card = SCF::RECORD;
    const std::string note(NOTES.trimmed());
    CAT::CATCODE = card.CATEGORY;
    CATEGORY.read_by_key(CAT::SPORTCAT);
    EXPECT_EQ(error_code(), 0) << "category " << text(card.CATEGORY);
    COS::CARDCOMPANY = card.ISSUECOMPANY;
    CARDCOMP.read_by_key(COS::COMPANIES);
    EXPECT_EQ(error_code(), 0) << "company " << text(card.ISSUECOMPANY);
    TMS::TEAMS = card.CARDTEAM;
    TEAMS.read_by_key(TMS::TEAMKEY);
    EXPECT_EQ(error_code(), 0) << "team " << text(card.CARDTEAM);
    GRA::GRADECODE = card.CARDGRADE;
    GRADES.read_by_key(GRA::CODES);
    EXPECT_EQ(error_code(), 0) << "grade " << text(card.CARDGRADE);
    // The fields the card form requires are filled.
    EXPECT_FALSE(card.CARDNUMBER.blank());
    EXPECT_FALSE(card.LASTNAME.blank());
    EXPECT_FALSE(card.FIRSTNAME.blank());
    EXPECT_GE(card.ISSUEYEAR.value(), 1952);
    EXPECT_LE(card.ISSUEYEAR.value(), 1995);
    years.insert(card.ISSUEYEAR.value());
    names.insert(text(card.LASTNAME) + ", " + text(card.FIRSTNAME));
    notes += note.empty() ? 0 : 1;
    expensive += card.VALUE.scaled() >= 100000 ? 1 : 0;
    cheap += card.VALUE.scaled() < 2000 ? 1 : 0;
    total += card.VALUE.scaled();
  }
  EXPECT_EQ(numbered, kCards);
  // Varied: many years and players, some players with several cards, notes and dear cards.
  EXPECT_GT(years.size(), 20u);
  EXPECT_GT(names.size(), 40u);
  EXPECT_LT(names.size(), static_cast<size_t>(kCards));
  EXPECT_GT(notes, kCards / 4);
  EXPECT_GT(expensive, 0);
  // Values as real cards of those years have: most under 20.00, a few dear ones (1,000.00 and
  // more), and a total that the printed list's 99,999.99 holds.
  EXPECT_LT(expensive, kCards / 20);
  EXPECT_GT(cheap, kCards / 2);
  EXPECT_LE(total, 9'999'999);
}

TEST_F(Demo, AnExistingCollectionIsLeftAlone) {
  // Any one file of a collection is enough to refuse; nothing is added or changed.
  for (const char* name : {"CARDFILE.DAT", "TEAMS.DAT", "CARDFILE.MEM", "GRADES.K01"}) {
    SCOPED_TRACE(name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    std::ofstream(dir_ / name) << "mine";
    std::string said;
    EXPECT_EQ(generate(&said), 1);
    EXPECT_NE(said.find("already holds a collection"), std::string::npos) << said;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
    std::ifstream in(dir_ / name);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
              "mine");
  }
}

}  // namespace
