// The card forms, run headless: lookups, required fields, numbers, print and the full
// collection.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "cards/cards.h"
#include "data/files.h"
#include "data/globals.h"
#include "platform/keys.h"
#include "testing/scenario.h"

namespace {

using namespace platform;
using testing_support::Scenario;

// The window is at screen row 2, column 21: window (r, c) is screen (r + 1, c + 20).
constexpr int kSportRow = 6, kSportCol = 35;
constexpr int kCardNumberRow = 8, kCardNumberCol = 35;
constexpr int kGradeRow = 8, kGradeCol = 72;
constexpr int kLastRow = 11, kNameCol = 42;
constexpr int kCostRow = 16, kCostCol = 35;

class CardForm : public ::testing::Test {
 protected:
  void SetUp() override {
    s.open_files();
    for (auto [code, name] : {std::pair{"B", "BASEBALL"}, {"H", "HOCKEY"}}) {
      CAT::CATCODE = code;
      CAT::CATEGORIES = name;
      CATEGORY.add();
    }
    COS::CARDCOMPANY = "TOPPS";
    CARDCOMP.add();
    GRA::GRADECODE = "MT";
    GRA::GRADING = "MINT";
    GRADES.add();
    TMS::TEAMS = "CUBS";
    TEAMS.add();
    setenv("HOBBYDEX_PRINTER", (s.dir() / "printer.out").c_str(), 1);
    new_card(1);
  }
  void TearDown() override { unsetenv("HOBBYDEX_PRINTER"); }

  void new_card(int number) {
    CARDFILE.clear();
    ASSERT_TRUE(SCF::RECORDNUMBER.set_scaled(number));
    CARDFILE.read_by_pointer(0);
    REQUEST = 1;
  }
  // Types a value and Enter.
  void enter(const std::string& text) {
    s.type(text);
    s.key(kEnter);
  }
  std::string printed() const {
    std::ifstream in(s.dir() / "printer.out", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  Scenario s;
};

TEST_F(CardForm, AWholeCardTypedFieldByFieldIsAddedAsShown) {
  new_card(1234);
  s.run(CARDFORM);
  EXPECT_EQ(s.text(3, 39, 22), "SPORTS CARD ENTRY FORM");
  EXPECT_EQ(s.text(4, 35, 30), "     Record will be Added     ");
  EXPECT_EQ(s.text(23, 60, 13), "(RIN  1,234 )");
  EXPECT_EQ(s.attr(23, 65), 0x74);
  for (const char* v : {"b", "topps", "12", "1987", "mt", "smith", "john", "cubs", "1990", "12345.6", "box 1", "20"})
    enter(v);
  EXPECT_EQ(s.text(kCostRow, kCostCol, 9), "12,345.60");
  EXPECT_EQ(s.text(16, 64, 9), "    20.00");
  s.type("mint condition");
  s.keys({kEnter, kEnter, kEnter});  // down the note's rows, then out of it: the card is saved
  ASSERT_TRUE(s.finished()) << s.dump();
  EXPECT_EQ(REQUEST, 0);
  CARDFILE.clear();
  ASSERT_TRUE(SCF::RECORDNUMBER.set_scaled(1234));
  CARDFILE.read_by_key(SCF::RIN);
  ASSERT_EQ(error_code(), 0);
  EXPECT_EQ(SCF::CATEGORY.view(), "B");
  EXPECT_EQ(SCF::ISSUECOMPANY.trimmed(), "TOPPS");
  EXPECT_EQ(SCF::CARDNUMBER.view(), "12  ");
  EXPECT_EQ(SCF::ISSUEYEAR.value(), 1987);
  EXPECT_EQ(SCF::CARDGRADE.view(), "MT");
  EXPECT_EQ(SCF::LASTNAME.trimmed(), "SMITH");
  EXPECT_EQ(SCF::FIRSTNAME.trimmed(), "JOHN");
  EXPECT_EQ(SCF::CARDTEAM.trimmed(), "CUBS");
  EXPECT_EQ(SCF::YEARBOUGHT.value(), 1990);
  EXPECT_EQ(SCF::COST.scaled(), 1234560);
  EXPECT_EQ(SCF::LOCATION.trimmed(), "BOX 1");
  EXPECT_EQ(SCF::VALUE.scaled(), 2000);
  EXPECT_EQ(NOTES.trimmed(), "MINT CONDITION");
}

TEST_F(CardForm, AMissingCategoryOpensTheCategoryBrowserAndThePickIsCopiedBack) {
  s.run(CARDFORM);
  enter("c");  // no such code: the browser opens in select mode on the next one, H
  EXPECT_NE(s.dump().find("SPORTS CATEGORIES"), std::string::npos) << s.dump();
  EXPECT_NE(s.dump().find("F1 key = HELP"), std::string::npos);
  s.key(kEnter);
  EXPECT_EQ(s.text(kSportRow, kSportCol, 1), "H");
  EXPECT_EQ(SCF::CATEGORY.view(), "H");
  EXPECT_EQ(REQUEST, 1);
  EXPECT_EQ(s.backend().cursor().col, 53);  // on to the company
  // A blank company is not in the table either: the list opens on its first entry.
  s.key(kEnter);
  EXPECT_NE(s.dump().find("CARD COMPANIES"), std::string::npos);
  s.key(kEnter);
  EXPECT_EQ(SCF::ISSUECOMPANY.trimmed(), "TOPPS");
}

TEST_F(CardForm, AMissingCategoryOpensTheListAtTheTypedCodeNotOnACodeReadBefore) {
  CAT::CATCODE = "B";  // found for an earlier card: the category file's current record
  CATEGORY.read_by_key(CAT::SPORTCAT);
  ASSERT_EQ(error_code(), 0);
  s.run(CARDFORM);
  enter("g");  // no such code: the list opens on the next one, H, not on B
  s.key(kEnter);
  EXPECT_EQ(SCF::CATEGORY.view(), "H") << s.dump();
}

TEST_F(CardForm, EscInTheLookupListKeepsTheCursorInTheFieldAndTheTypedValue) {
  s.run(CARDFORM);
  enter("x");
  s.key(kEsc);
  EXPECT_EQ(REQUEST, 1);
  EXPECT_EQ(s.backend().cursor().row, kSportRow);
  EXPECT_EQ(s.backend().cursor().col, kSportCol);
  EXPECT_EQ(s.text(kSportRow, kSportCol, 1), "X");
  EXPECT_FALSE(s.finished());
  // The value cannot pass until it exists.
  s.key(kCtrlEsc);
  EXPECT_EQ(CARDFILE.record_count(), 0);
}

TEST_F(CardForm, F10StopsAtTheFirstBlankRequiredField) {
  s.run(CARDFORM);
  enter("b");
  enter("topps");
  s.key(kF10);
  EXPECT_FALSE(s.finished());
  EXPECT_EQ(s.backend().cursor().row, kCardNumberRow);
  EXPECT_EQ(s.backend().cursor().col, kCardNumberCol);
  s.type("7");
  s.key(kF10);  // now the year is the first blank required field
  EXPECT_EQ(s.backend().cursor().col, 57);
  s.type("1999");
  s.key(kF10);  // the grade's lookup opens: no blank grade exists
  EXPECT_NE(s.dump().find("CARD GRADES"), std::string::npos);
  s.key(kEnter);
  s.key(kF10);
  EXPECT_EQ(s.backend().cursor().row, kLastRow);
  EXPECT_EQ(CARDFILE.record_count(), 0);
}

TEST_F(CardForm, F1KeepsAHalfTypedValueAndTheRequest) {
  s.run(CARDFORM);
  enter("b");
  s.type("top");
  s.key(kF1);
  EXPECT_NE(s.dump().find("Entry Form Help"), std::string::npos);
  s.key(kEnter);
  EXPECT_EQ(REQUEST, 1);
  EXPECT_EQ(s.text(6, 53, 5), "TOP  ");
  EXPECT_EQ(SCF::ISSUECOMPANY.trimmed(), "TOP");
  EXPECT_EQ(CARDFILE.record_count(), 0);
}

// A stored card to change: number 5, SMITH.
void store_card() {
  CARDFILE.clear();
  ASSERT_TRUE(SCF::RECORDNUMBER.set_scaled(5));
  SCF::CATEGORY = "B";
  SCF::ISSUECOMPANY = "TOPPS";
  SCF::CARDNUMBER = "1";
  ASSERT_TRUE(SCF::ISSUEYEAR.set_scaled(1987));
  SCF::CARDGRADE = "MT";
  SCF::LASTNAME = "SMITH";
  SCF::FIRSTNAME = "JOHN";
  SCF::CARDTEAM = "CUBS";
  CARDFILE.add();
  ASSERT_EQ(error_code(), 0);
}

TEST_F(CardForm, F5PrintsTheStoredCardAndTheFormKeepsWhatWasTyped) {
  store_card();
  CARDFILE.read_by_key(SCF::RIN);
  REQUEST = 2;
  s.run(CARDFORM);
  for (int i = 0; i < 5; ++i) s.key(kEnter);  // to the last name
  enter("jones");
  s.key(kF5);
  EXPECT_EQ(REQUEST, 2);
  const std::string out = printed();
  EXPECT_NE(out.find("SMITH"), std::string::npos);
  EXPECT_EQ(out.find("JONES"), std::string::npos);
  // Saving by completing the fields with Enter writes what the user typed.
  for (int i = 0; i < 9; ++i) s.key(kEnter);
  ASSERT_TRUE(s.finished()) << s.dump();
  EXPECT_EQ(REQUEST, 0);
  CARDFILE.clear();
  ASSERT_TRUE(SCF::RECORDNUMBER.set_scaled(5));
  CARDFILE.read_by_key(SCF::RIN);
  EXPECT_EQ(SCF::LASTNAME.trimmed(), "JONES");
}

TEST_F(CardForm, F5OnACardNotYetStoredKeepsEverythingTyped) {
  new_card(9);
  s.run(CARDFORM);
  enter("h");
  s.type("top");
  s.key(kF5);
  EXPECT_EQ(SCF::CATEGORY.view(), "H");
  EXPECT_EQ(SCF::ISSUECOMPANY.trimmed(), "TOP");
  EXPECT_EQ(SCF::RECORDNUMBER.value(), 9);
  EXPECT_EQ(printed().find_first_not_of('\r'), std::string::npos);  // CR bytes only
}

TEST_F(CardForm, AFullCollectionRefusesTheAddWithAMessage) {
  new_card(0);  // the browser found 99,999 already taken
  s.run(CARDFORM);
  for (const char* v : {"b", "topps", "12", "1987", "mt", "smith", "john", "cubs"}) enter(v);
  s.key(kF10);
  EXPECT_FALSE(s.finished());
  EXPECT_EQ(s.text(4, 35, 30), "      COLLECTION IS FULL      ");
  EXPECT_EQ(CARDFILE.record_count(), 0);
  s.key(kCtrlEsc);
  EXPECT_EQ(REQUEST, 1);
}

TEST_F(CardForm, DeleteShowsTheCardAndEnterDeletesIt) {
  store_card();
  CARDFILE.read_by_key(SCF::RIN);
  REQUEST = 3;
  s.run(CARDVIEW);
  EXPECT_EQ(s.text(3, 38, 24), "SPORTS CARD VIEWING FORM");
  EXPECT_EQ(s.text(4, 35, 30), "    Press Enter to Delete     ");
  EXPECT_EQ(s.text(kLastRow, kNameCol, 5), "SMITH");
  s.key(kEnter);
  EXPECT_TRUE(s.finished());
  EXPECT_EQ(REQUEST, 0);
  EXPECT_EQ(CARDFILE.record_count(), 0);
}

TEST_F(CardForm, CardViewTakesABlankGradeFromAnEmptyGradeFile) {
  GRADES.set_start(GRA::CODES);
  GRADES.read_next();
  GRADES.remove();
  store_card();
  CARDFILE.read_by_key(SCF::RIN);
  REQUEST = 2;
  s.run(CARDVIEW);
  for (int i = 0; i < 4; ++i) s.key(kEnter);  // to the grade
  s.keys({kDel, kDel});
  enter("zz");  // not there; the pick list of an empty file returns a blank grade
  EXPECT_EQ(s.text(kGradeRow, kGradeCol, 2), "  ");
  EXPECT_EQ(s.backend().cursor().row, kLastRow);
  s.key(kF10);
  EXPECT_TRUE(s.finished());
  CARDFILE.clear();
  ASSERT_TRUE(SCF::RECORDNUMBER.set_scaled(5));
  CARDFILE.read_by_key(SCF::RIN);
  EXPECT_TRUE(SCF::CARDGRADE.blank());
}

TEST_F(CardForm, WindowAsDrawn) {
  s.run(CARDFORM);
  EXPECT_EQ(s.text(2, 21, 58), "╔══F-1 = HELP════════════════════════════════ESC = EXIT══╗");
  EXPECT_EQ(s.text(10, 21, 58), "║    ┌─ Player Information ─────────────────────────┐    ║");
  EXPECT_EQ(s.text(22, 21, 58), "║ F-10 to SAVE RECORD             CONTROL & ESC to ABORT ║");
  EXPECT_EQ(s.attr(2, 21), 0x39);
  EXPECT_EQ(s.attr(3, 40), 0x1F);
  EXPECT_EQ(s.attr(5, 24), 0x17);
  EXPECT_EQ(s.attr(6, 25), 0x71);
  EXPECT_EQ(s.attr(10, 28), 0x4E);
  EXPECT_EQ(s.attr(10, 26), 0x74);
  EXPECT_EQ(s.attr(16, 48), 0x70);
  EXPECT_EQ(s.attr(22, 25), 0x1E);
  EXPECT_EQ(s.attr(25, 23), 0x08);  // the shadow row
  EXPECT_EQ(s.attr(3, 79), 0x08);
  EXPECT_EQ(s.cell(2, 79), (Cell{' ', 0x07}));  // the screen underneath
  EXPECT_EQ(s.cell(25, 21), (Cell{' ', 0x07}));
  EXPECT_EQ(s.attr(kSportRow, kSportCol), 0x07);  // the field being edited, reversed
}

}  // namespace
