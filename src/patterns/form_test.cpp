// The form loop and the field editors, through a test form on CARDFILE.
#include "patterns/form.h"

#include <gtest/gtest.h>

#include "data/files.h"
#include "data/globals.h"
#include "data/pictures.h"
#include "platform/ui/entry_field.h"
#include "platform/ui/keys.h"
#include "platform/ui/picture.h"
#include "platform/ui/text_box.h"
#include "testing/cards.h"
#include "testing/scenario.h"

namespace {

using namespace platform;
using testing_support::add_card;
using testing_support::Scenario;

// A card form of four fields: record number, last name, cost, and the note.
const WindowSpec& test_window() {
  static const WindowSpec spec{.row = 2, .col = 11, .height = 10, .width = 60, .colour = 0x1F};
  return spec;
}

int g_refreshes = 0;

void test_form() {
  static const FormSpec form{
      .window = test_window(),
      .file = &CARDFILE,
      .titles = {"Adding to CARDFILE", "Changing CARDFILE", "Deleting from CARDFILE"},
      .message_row = 1,
      .message_col = 2,
      .add_fields =
          [](Acceptance& e) {
            e.emplace<NumberEntry>(3, 2, SCF::RECORDNUMBER, pictures::kYear, kRequired);
            e.emplace<StringEntry>(4, 2, SCF::LASTNAME, kRequired | kUpper | kLeftJustify);
            e.emplace<NumberEntry>(5, 2, SCF::COST, pictures::kMoney, kNoOptions);
            e.emplace<TextBox>(6, 2, 3, 50, NOTES, kUpper);
          },
      .on_refresh = [](FormRun&) { ++g_refreshes; },
  };
  run_form(form);
}

// Screen positions of the test form's fields.
constexpr int kMsgRow = 2, kMsgCol = 12;
constexpr int kNumberRow = 4, kNameRow = 5, kCostRow = 6, kNoteRow = 7, kCol = 12;

class FormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    s.open_files();
    CARDFILE.clear();
    CARDFILE.read_by_pointer(0);
    REQUEST = 1;
  }
  Scenario s;
};

TEST_F(FormTest, DuplicateKeyKeepsTheFormOpenWithTheReasonUntilTheNextPass) {
  add_card({.rn = 1, .last = "FIRST"});
  s.run(test_form);
  s.type("1");
  s.key(kEnter);
  s.type("smith");
  s.key(kF10);  // the pass writes: RIN 1 is taken
  EXPECT_FALSE(s.finished());
  EXPECT_EQ(s.text(kMsgRow, kMsgCol, 30), "    CREATES DUPLICATE KEY     ");
  EXPECT_EQ(REQUEST, 1);
  EXPECT_EQ(CARDFILE.record_count(), 1);
  // The cursor is back in field 2, the record number.
  EXPECT_EQ(s.backend().cursor().row, kNumberRow);
  s.key(kDel);
  EXPECT_EQ(s.text(kMsgRow, kMsgCol, 30), "    CREATES DUPLICATE KEY     ");
  s.type("2");
  s.key(kEnter);  // the next pass of the loop shows the request again
  EXPECT_EQ(s.text(kMsgRow, kMsgCol, 30), "     Record will be Added     ");
  s.key(kF10);
  EXPECT_TRUE(s.finished());
  EXPECT_EQ(REQUEST, 0);
  EXPECT_EQ(CARDFILE.record_count(), 2);
}

TEST_F(FormTest, NumberFieldsTakeOnlyNumbersAndRefuseWhatTheyCannotHold) {
  s.run(test_form);
  const int beeps = s.backend().beeps();
  s.type("1a9-8.");  // a letter, a late minus and a point in a whole number beep
  EXPECT_EQ(s.backend().beeps(), beeps + 3);
  EXPECT_EQ(s.text(kNumberRow, kCol, 4), "198 ");
  s.key(kEnter);
  EXPECT_EQ(s.text(kNumberRow, kCol, 4), " 198");
  s.type("jones");
  s.key(kEnter);
  s.type("123456");  // beyond 99,999.99
  s.key(kEnter);
  EXPECT_EQ(s.backend().cursor().row, kCostRow);  // kept in the field
  EXPECT_EQ(s.backend().beeps(), beeps + 4);
  s.keys({kHome, kDel, kEnd, kBackspace});
  s.type(".6");
  EXPECT_EQ(s.text(kCostRow, kCol, 9), "2345.6   ");
  s.key(kEnter);
  EXPECT_EQ(s.text(kCostRow, kCol, 9), " 2,345.60");
  EXPECT_EQ(s.backend().cursor().row, kNoteRow);
  s.key(kF10);
  EXPECT_TRUE(s.finished());
  CARDFILE.clear();
  ASSERT_TRUE(SCF::RECORDNUMBER.set_scaled(198));
  CARDFILE.read_by_key(SCF::RIN);
  ASSERT_EQ(error_code(), 0);
  EXPECT_EQ(SCF::COST.scaled(), 234560);
  EXPECT_EQ(SCF::LASTNAME.trimmed(), "JONES");
}

TEST_F(FormTest, TextBoxEnterMovesDownAndLeavesFromTheFirstColumnOfTheLastRow) {
  s.run(test_form);
  s.type("5");
  s.keys({kEnter});
  s.type("x");
  s.keys({kEnter, kEnter});
  EXPECT_EQ(s.backend().cursor().row, kNoteRow);
  s.type("line one");
  s.key(kEnter);
  EXPECT_EQ(s.backend().cursor().row, kNoteRow + 1);
  EXPECT_EQ(s.backend().cursor().col, kCol);
  // Typing past the end of a row continues on the next.
  s.type(std::string(49, 'a') + "bc");
  EXPECT_EQ(s.text(kNoteRow + 1, kCol + 49, 1), "B");
  EXPECT_EQ(s.text(kNoteRow + 2, kCol, 1), "C");
  s.key(kEnter);  // on the last row: to its first column
  EXPECT_EQ(s.backend().cursor().row, kNoteRow + 2);
  EXPECT_EQ(s.backend().cursor().col, kCol);
  EXPECT_FALSE(s.finished());
  s.key(kEnter);  // from there: forward, to the last-field marker, which writes
  EXPECT_TRUE(s.finished());
  EXPECT_EQ(REQUEST, 0);
  EXPECT_EQ(NOTES.view().substr(0, 8), "LINE ONE");
  EXPECT_EQ(NOTES.view().substr(50, 50), std::string(49, 'A') + "B");
  EXPECT_EQ(NOTES.view().substr(100, 1), "C");
}

TEST_F(FormTest, UpGoesBackToVisitedFieldsAndEscAtTheFirstFieldAbandons) {
  s.run(test_form);
  s.type("7");
  s.key(kEnter);
  s.type("brown");
  s.key(kUp);
  EXPECT_EQ(s.backend().cursor().row, kNumberRow);
  // The typed name stays on the screen though the field was left backward.
  EXPECT_EQ(s.text(kNameRow, kCol, 5), "BROWN");
  s.key(kEsc);  // unchanged: leaves
  EXPECT_TRUE(s.finished());
  EXPECT_EQ(REQUEST, 1);
  EXPECT_EQ(CARDFILE.record_count(), 0);
}

TEST_F(FormTest, MessageLineIsNotRedrawnWhileACompletionPassMovesForward) {
  add_card({.rn = 3, .last = "THREE"});
  CARDFILE.read_by_key(SCF::RIN);
  REQUEST = 2;
  g_refreshes = 0;
  s.run(test_form);
  const int opened = g_refreshes;
  s.key(kF10);  // four fields and the marker pass without a redraw, then the form ends
  EXPECT_TRUE(s.finished());
  EXPECT_EQ(g_refreshes, opened + 1);
  EXPECT_EQ(REQUEST, 0);
}

TEST_F(FormTest, F10SavesAmountsShownWithAThousandsSeparator) {
  add_card({.rn = 4, .last = "FOUR"});
  ASSERT_TRUE(SCF::COST.set_scaled(1234560));
  CARDFILE.read_by_key(SCF::RIN);
  ASSERT_TRUE(SCF::COST.set_scaled(1234560));
  CARDFILE.change();
  REQUEST = 2;
  s.run(test_form);
  EXPECT_EQ(s.text(kCostRow, kCol, 9), "12,345.60");
  s.key(kF10);
  ASSERT_TRUE(s.finished()) << s.dump();
  EXPECT_EQ(REQUEST, 0);
  CARDFILE.clear();
  ASSERT_TRUE(SCF::RECORDNUMBER.set_scaled(4));
  CARDFILE.read_by_key(SCF::RIN);
  EXPECT_EQ(SCF::COST.scaled(), 1234560);
}

TEST(NumberEntryParse, ReadsNumbersAsTypedAndAsShown) {
  const struct {
    const char* text;
    int places;
    bool ok;
    int64_t scaled;
    NumberMarks marks = {};
  } cases[] = {
      {"", 2, true, 0},
      {"   0.00", 2, true, 0},
      {"12345.6", 2, true, 1234560},
      {"12,345.60", 2, true, 1234560},
      {" 1,000.00", 2, true, 100000},
      {"-12.5", 2, true, -1250},
      {"1987", 0, true, 1987},
      {"1.234", 2, false, 0},
      {"1.2.3", 2, false, 0},
      {"12a", 0, false, 0},
      {"-", 0, false, 0},
      {",5", 0, false, 0},
      {"1.5", 0, false, 0},
      // Thousands separators only before the point: one to three digits, then groups of three.
      {"1,234.56", 2, true, 123456},
      {"12,345", 2, true, 1234500},
      {"-1,234,567", 0, true, -1234567},
      {"999,999.", 2, true, 99999900},
      {"12,50", 2, false, 0},
      {"1,50", 2, false, 0},
      {"12,5", 2, false, 0},
      {"0,99", 2, false, 0},
      {"4,2", 0, false, 0},
      {"1,9,7,7", 0, false, 0},
      {"1234,567", 2, false, 0},
      {"1,2345", 2, false, 0},
      {"1,234,", 2, false, 0},
      {"1,,234", 2, false, 0},
      {"1,23.45", 2, false, 0},
      {"1.25,0", 2, false, 0},
      {"-,123", 2, false, 0},
      // A decimal comma: the comma and the full stop swap roles under the same rule.
      {"12,50", 2, true, 1250, {',', '.'}},
      {"0,99", 2, true, 99, {',', '.'}},
      {"1.234,56", 2, true, 123456, {',', '.'}},
      {"12.345", 2, true, 1234500, {',', '.'}},
      {"1,234.56", 2, false, 0, {',', '.'}},
      {"12.5", 2, false, 0, {',', '.'}},
      {"1,2,3", 2, false, 0, {',', '.'}},
      // No separator at all (years and record numbers in an imported file).
      {"1977", 0, true, 1977, {'.', '\0'}},
      {"1,977", 0, false, 0, {'.', '\0'}},
      {"12,345", 0, false, 0, {'.', '\0'}},
  };
  for (const auto& c : cases) {
    int64_t v = 0;
    EXPECT_EQ(NumberEntry::parse(c.text, c.places, v, c.marks), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.scaled) << c.text;
    }
  }
}

TEST(CentreMessageLine, RedistributesBlanks) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"Record will be Added", "     Record will be Added     "},
               {"   Press Enter to Delete", "    Press Enter to Delete     "},
               {"CREATES DUPLICATE KEY", "    CREATES DUPLICATE KEY     "},
               {"", "                              "}};
  for (const auto& c : cases) {
    MESSAGELINE = c.in;
    centre_message_line();
    EXPECT_EQ(MESSAGELINE.view(), c.out);
  }
}

}  // namespace
