// The card forms, run headless: lookups, required fields, numbers, print and the full
// collection.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "cards/cards.h"
#include "data/files.h"
#include "data/globals.h"
#include "platform/ui/keys.h"
#include "testing/cards.h"
#include "testing/lookups.h"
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
    testing_support::add_category("B", "BASEBALL");
    testing_support::add_category("H", "HOCKEY");
    testing_support::add_company("TOPPS");
    testing_support::add_grade("MT", "MINT");
    testing_support::add_team("CUBS");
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
  for (const char* v : {"b", "topps", "12", "1987", "mt", "smith", "john", "cubs", "1990",
                        "12345.6", "box 1", "20"})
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

// A stored card to change: number 5, SMITH, with a cost of 1.50 and the note given.
void store_card(std::string_view note = "") {
  testing_support::add_card({.rn = 5,
                             .cat = "B",
                             .year = 1987,
                             .company = "TOPPS",
                             .number = "1",
                             .last = "SMITH",
                             .first = "JOHN",
                             .team = "CUBS",
                             .grade = "MT",
                             .bought = 1990,
                             .cost = 150,
                             .value = 2000,
                             .note = std::string(note)});
}

// The stored card 5 (record and note) read back into the buffers.
void read_card_5() {
  CARDFILE.clear();
  ASSERT_TRUE(SCF::RECORDNUMBER.set_scaled(5));
  CARDFILE.read_by_key(SCF::RIN);
  ASSERT_EQ(error_code(), 0);
}

// Card 5 stored afresh (any earlier version of it removed) and read into the buffers.
void restore_card_5(std::string_view note = "") {
  CARDFILE.clear();
  ASSERT_TRUE(SCF::RECORDNUMBER.set_scaled(5));
  CARDFILE.read_by_key(SCF::RIN);
  if (error_code() == 0) CARDFILE.remove();
  store_card(note);
  read_card_5();
}

// A note of three 50-character lines.
std::string note_of(std::string a, std::string b, std::string c) {
  for (std::string* line : {&a, &b, &c}) line->resize(50, ' ');
  return a + b + c;
}

constexpr int kNoteRow = 18, kNoteCol = 25;  // the note box's first cell on the screen
constexpr int kFieldsBeforeTheNote = 12;     // Enter from the sport field reaches the note

TEST_F(CardForm, EachNoteLineKeepsWhatWasTypedOnItOnScreenInTheFileAndOnPaper) {
  s.run(CARDFORM);
  for (const char* v : {"b", "topps", "12", "1987", "mt", "smith", "john", "cubs", "", "", "", ""})
    enter(v);
  EXPECT_EQ(s.backend().cursor().row, kNoteRow);
  s.type("  abc");
  s.key(kEnter);
  s.type("def");
  s.key(kEnter);
  s.type("ghi");
  s.key(kF10);
  ASSERT_TRUE(s.finished()) << s.dump();
  EXPECT_EQ(REQUEST, 0);
  CARDFILE.clear();
  ASSERT_TRUE(SCF::RECORDNUMBER.set_scaled(1));
  CARDFILE.read_by_key(SCF::RIN);
  ASSERT_EQ(error_code(), 0);
  EXPECT_EQ(NOTES.view(), note_of("ABC", "DEF", "GHI"));

  // Shown again by the form, and printed: the first line beside "Notes:", the others below.
  REQUEST = 2;
  s.run(CARDVIEW);
  EXPECT_EQ(s.text(kNoteRow, kNoteCol, 50), note_of("ABC", "", "").substr(0, 50));
  EXPECT_EQ(s.text(kNoteRow + 1, kNoteCol, 50), note_of("DEF", "", "").substr(0, 50));
  EXPECT_EQ(s.text(kNoteRow + 2, kNoteCol, 50), note_of("GHI", "", "").substr(0, 50));
  s.key(kF5);
  s.key(kCtrlEsc);
  const std::string out = printed();
  const auto line = [](std::string_view text) {
    std::string l(text);
    l.resize(50, ' ');
    return l + "\r\n\r";
  };
  EXPECT_NE(out.find(std::string(14, ' ') + "Notes:  " + line("ABC")), std::string::npos) << out;
  EXPECT_NE(
      out.find("\r" + std::string(22, ' ') + line("DEF") + std::string(22, ' ') + line("GHI")),
      std::string::npos)
      << out;
}

TEST_F(CardForm, ANoteWhoseFirstLineIsBlankKeepsItBlank) {
  s.run(CARDFORM);
  for (const char* v : {"b", "topps", "12", "1987", "mt", "smith", "john", "cubs", "", "", "", ""})
    enter(v);
  s.key(kEnter);
  s.type("  signed");
  s.key(kF10);
  ASSERT_TRUE(s.finished()) << s.dump();
  CARDFILE.clear();
  ASSERT_TRUE(SCF::RECORDNUMBER.set_scaled(1));
  CARDFILE.read_by_key(SCF::RIN);
  EXPECT_EQ(NOTES.view(), note_of("", "SIGNED", ""));
  REQUEST = 2;
  s.run(CARDVIEW);
  s.key(kF5);
  s.key(kCtrlEsc);
  const std::string out = printed();
  EXPECT_NE(out.find(std::string(14, ' ') + "Notes:  " + std::string(50, ' ') + "\r\n\r" +
                     std::string(22, ' ') + "SIGNED" + std::string(44, ' ') + "\r\n\r"),
            std::string::npos)
      << out;
}

// Editing a stored note: every key works within the line the cursor is on.
TEST_F(CardForm, NoteKeysChangeOnlyTheLineTheCursorIsOn) {
  struct Case {
    const char* what;
    std::string stored;
    std::vector<int> keys;  // from the note's first cell
    std::string expected;
  };
  const std::string abc = note_of("ABC", "DEF", "GHI");
  const Case cases[] = {
      {"Del at the start of line 1", abc, {kDel, kDel, kDel, kDel}, note_of("", "DEF", "GHI")},
      {"Del at the end of line 1's text", abc, {kEnd, kDel, kDel}, abc},
      {"Del in the last column of line 1",
       note_of(std::string(50, 'A'), "DEF", ""),
       {kDown, kLeft, kDel},
       note_of(std::string(49, 'A'), "DEF", "")},
      {"Backspace in line 2's first column", abc, {kDown, kBackspace, kBackspace}, abc},
      {"Backspace within line 2",
       abc,
       {kDown, kRight, kRight, kBackspace},
       note_of("ABC", "DF", "GHI")},
      {"insert mode within line 1",
       abc,
       {kIns, 'x', 'y', 'z', kIns},
       note_of("XYZABC", "DEF", "GHI")},
      {"insert mode in a full line drops its last character",
       note_of(std::string(49, 'A') + "B", "DEF", ""),
       {kIns, 'z', kIns},
       note_of("Z" + std::string(49, 'A'), "DEF", "")},
      {"Left in line 2's first column goes to line 1's last column",
       abc,
       {kDown, kLeft, 'z'},
       note_of("ABC" + std::string(46, ' ') + "Z", "DEF", "GHI")},
      {"overwriting past column 50 goes on in line 2",
       abc,
       {kDown, kLeft, 'x', 'y', 'z'},
       note_of("ABC" + std::string(46, ' ') + "X", "YZF", "GHI")},
      {"leading blanks go from each line alone",
       abc,
       {kDown, kIns, ' ', ' ', kIns},
       note_of("ABC", "DEF", "GHI")},
      {"a line emptied stays where it is",
       abc,
       {kDown, kDel, kDel, kDel},
       note_of("ABC", "", "GHI")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restore_card_5(c.stored);
    REQUEST = 2;
    s.run(CARDFORM);
    for (int i = 0; i < kFieldsBeforeTheNote; ++i) s.key(kEnter);
    ASSERT_EQ(s.backend().cursor().row, kNoteRow);
    for (int k : c.keys) s.key(k);
    s.key(kF10);
    ASSERT_TRUE(s.finished()) << s.dump();
    read_card_5();
    EXPECT_EQ(NOTES.view(), c.expected);
  }
}

TEST_F(CardForm, ANoteStoredInAnotherLayoutIsShownPrintedAndSavedUnchanged) {
  // Earlier versions justified the note as one text: its later lines may begin with blanks.
  const std::string old = note_of("ABC", "   DEF", "  GHI");
  store_card(old);
  read_card_5();
  REQUEST = 2;
  s.run(CARDFORM);
  EXPECT_EQ(s.text(kNoteRow + 1, kNoteCol, 9), "   DEF   ");
  s.key(kF5);
  for (int i = 0; i < 9; ++i) s.key(kEnter);  // to the cost
  s.type("2");
  s.key(kF10);  // the completion pass goes through the note too
  ASSERT_TRUE(s.finished()) << s.dump();
  read_card_5();
  EXPECT_EQ(SCF::COST.scaled(), 200);
  EXPECT_EQ(NOTES.view(), old);
  const std::string out = printed();
  EXPECT_NE(out.find(std::string(22, ' ') + "   DEF"), std::string::npos) << out;
  EXPECT_NE(out.find(std::string(22, ' ') + "  GHI"), std::string::npos) << out;
}

// A key a number field refuses only beeps: the value stays as it was, and the next key the
// field takes still replaces it.
TEST_F(CardForm, ARefusedKeyLeavesANumberFieldAsItWas) {
  struct NumberField {
    const char* name;
    int enters;  // from the sport field
    int row, col;
    const char* shown;    // as the field shows it while the cursor is in it
    const char* refused;  // keys the field does not take as its first key
    int64_t (*stored)();
    int64_t kept, replaced;  // after F10: the old value; after the refused key and then "7"
  };
  const NumberField fields[] = {
      {"year issued", 3, 8, 57, "1987", "x ,$+.", [] { return SCF::ISSUEYEAR.scaled(); }, 1987, 7},
      {"year bought", 8, 16, 26, "1990", "x ,$+.", [] { return SCF::YEARBOUGHT.scaled(); }, 1990,
       7},
      {"cost", 9, 16, 35, "1.50     ", "x ,$+", [] { return SCF::COST.scaled(); }, 150, 700},
      {"current value", 11, 16, 64, "20.00    ", "x ,$+", [] { return SCF::VALUE.scaled(); }, 2000,
       700},
  };
  const std::pair<const char*, void (*)()> forms[] = {{"CARDFORM", CARDFORM},
                                                      {"CARDVIEW", CARDVIEW}};
  for (const auto& [form, procedure] : forms) {
    for (const NumberField& f : fields) {
      for (const char* k = f.refused; *k != 0; ++k) {
        const int refused = static_cast<unsigned char>(*k);
        for (bool then_seven : {false, true}) {
          SCOPED_TRACE(std::string(form) + ", " + f.name + ", key '" + *k + "'" +
                       (then_seven ? ", then 7" : ""));
          restore_card_5();
          REQUEST = 2;
          s.run(procedure);
          for (int i = 0; i < f.enters; ++i) s.key(kEnter);
          ASSERT_EQ(s.backend().cursor().row, f.row);
          const int beeps = s.backend().beeps();
          s.key(refused);
          EXPECT_EQ(s.backend().beeps(), beeps + 1);
          EXPECT_EQ(s.text(f.row, f.col, static_cast<int>(std::strlen(f.shown))), f.shown);
          if (then_seven) s.type("7");
          s.key(kF10);
          ASSERT_TRUE(s.finished()) << s.dump();
          read_card_5();
          EXPECT_EQ(f.stored(), then_seven ? f.replaced : f.kept);
        }
      }
    }
  }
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

// Removes every entry of a lookup file.
void empty_file(IndexedFile& file, int key) {
  for (;;) {
    file.set_start(key);
    file.read_next();
    if (error_code() != 0) break;
    file.remove();
  }
  ASSERT_EQ(file.record_count(), 0);
}

// With its lookup file empty, a lookup field of the viewing form keeps the card's own value when
// the card is saved untouched; a value typed into it is not found, and the pick list of the empty
// file gives a blank one.
TEST_F(CardForm, CardViewKeepsTheCardsOwnValueOfAnEmptyLookupFileAndBlanksATypedOne) {
  struct LookupField {
    const char* name;
    IndexedFile* file;
    int key;
    int enters;  // from the sport field
    int row, col;
    std::string own;
    std::string_view (*stored)();
  };
  const LookupField fields[] = {
      {"sport", &CATEGORY, CAT::SPORTCAT, 0, kSportRow, kSportCol, "B",
       [] { return SCF::CATEGORY.trimmed(); }},
      {"company", &CARDCOMP, COS::COMPANIES, 1, 6, 53, "TOPPS",
       [] { return SCF::ISSUECOMPANY.trimmed(); }},
      {"grade", &GRADES, GRA::CODES, 4, kGradeRow, kGradeCol, "MT",
       [] { return SCF::CARDGRADE.trimmed(); }},
      {"team", &TEAMS, TMS::TEAMKEY, 7, 13, 42, "CUBS", [] { return SCF::CARDTEAM.trimmed(); }},
  };
  for (const LookupField& f : fields) {
    empty_file(*f.file, f.key);
    for (bool typed : {false, true}) {
      SCOPED_TRACE(std::string(f.name) + (typed ? ", a value typed" : ", untouched"));
      restore_card_5();
      REQUEST = 2;
      s.run(CARDVIEW);
      if (typed) {
        for (int i = 0; i < f.enters; ++i) s.key(kEnter);
        for (size_t i = 0; i < f.own.size(); ++i) s.key(kDel);
        enter(f.own.size() == 1 ? "z" : "zz");  // not there; the pick list gives a blank
        EXPECT_EQ(s.text(f.row, f.col, static_cast<int>(f.own.size())),
                  std::string(f.own.size(), ' '));
      } else {
        EXPECT_EQ(s.text(f.row, f.col, static_cast<int>(f.own.size())), f.own);
      }
      s.key(kF10);
      ASSERT_TRUE(s.finished()) << s.dump();
      EXPECT_EQ(REQUEST, 0);
      read_card_5();
      EXPECT_EQ(f.stored(), typed ? "" : f.own);
    }
  }
  // With all four files empty, a card saved untouched keeps all four values.
  restore_card_5();
  REQUEST = 2;
  s.run(CARDVIEW);
  s.key(kF10);
  ASSERT_TRUE(s.finished()) << s.dump();
  read_card_5();
  EXPECT_EQ(SCF::CATEGORY.trimmed(), "B");
  EXPECT_EQ(SCF::ISSUECOMPANY.trimmed(), "TOPPS");
  EXPECT_EQ(SCF::CARDGRADE.trimmed(), "MT");
  EXPECT_EQ(SCF::CARDTEAM.trimmed(), "CUBS");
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
