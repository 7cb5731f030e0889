// PRINTCARD, the card information form: the stored card under the buffer's record number, its
// note lines, forms one after another, and a card that is not in the file.
#include <gtest/gtest.h>

#include "data/files.h"
#include "reports/reports.h"
#include "testing/print_check.h"

namespace {

using namespace reports_testing;
using testing_support::add_cards;
using testing_support::Card;

const Card kGriffey{.rn = 7,
                    .cat = "B",
                    .year = 1989,
                    .company = "UPPER DECK",
                    .number = "1",
                    .last = "GRIFFEY",
                    .first = "KEN",
                    .team = "SEATTLE MARINERS",
                    .grade = "NM",
                    .bought = 1990,
                    .cost = 125,
                    .location = "BOX 3",
                    .value = 4500};

const Card kGretzky{.rn = 8,
                    .cat = "H",
                    .year = 1979,
                    .company = "O-PEE-CHEE",
                    .number = "18",
                    .last = "GRETZKY",
                    .first = "WAYNE",
                    .team = "EDMONTON OILERS",
                    .grade = "VG",
                    .bought = 1980,
                    .cost = 35,
                    .location = "SAFE",
                    .value = 1250050,
                    .note = "FIRST LINE ONLY"};

// Neighbours in record-number order, so that the form finds its card among others.
const Card kBefore{.rn = 6, .cat = "B", .year = 1990, .company = "TOPPS", .last = "BEFORE"};
const Card kAfter{.rn = 9, .cat = "B", .year = 1990, .company = "TOPPS", .last = "AFTER"};

Card with_note(Card c, std::string note) {
  c.note = std::move(note);
  return c;
}

TEST(CardInformationForm, PrintsTheStoredCardWithItsNoteLines) {
  struct Case {
    const char* expected;
    std::string note;
  };
  const Case cases[] = {
      // The 21 lines of the form and the closing line.
      {"card_form_empty_note", ""},
      // A blank second line is printed because the third is not blank.
      {"card_form_blank_second_note_line",
       std::string(100, ' ') + "SIGNED ON THE BACK IN BLUE INK AT SPRING TRAINING"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    PrintScenario s;
    add_cards({kBefore, with_note(kGriffey, c.note), kAfter});
    read_card(7);
    const CardBuffer stored = card_buffer();
    // Typed on the calling form and not saved: not printed, and gone afterwards.
    SCF::LASTNAME = "CHANGED ON THE FORM";
    NOTES = "NOT SAVED";
    PRINTCARD();
    EXPECT_TRUE(prints_as(c.expected, s.printed()));
    EXPECT_EQ(card_buffer(), stored);
  }
}

TEST(CardInformationForm, TwoFormsFollowEachOtherWithoutAFormFeed) {
  PrintScenario s;
  add_cards({kBefore,
             with_note(kGriffey,
                       "ROOKIE CARD. CENTERED, SHARP CORNERS, NO CREASES. BOUGHT AT THE COUNTY "
                       "CARD SHOW FROM A DEALER NAMED BOB; KEEP IN THE TOP LOADER."),
             kGretzky, kAfter});
  read_card(7);
  PRINTCARD();
  read_card(8);
  PRINTCARD();
  EXPECT_TRUE(prints_as("card_form_two_cards", s.printed()));
}

TEST(CardInformationForm, ACardNotInTheFilePrintsOnlyCarriageReturns) {
  PrintScenario s;
  add_cards({kBefore, kAfter});
  // A card being added: its number is not in the file, and the buffer is not a stored record.
  CARDFILE.clear();
  CARDFILE.read_by_pointer(0);
  ASSERT_TRUE(SCF::RECORDNUMBER.set_scaled(7));
  SCF::LASTNAME = "NEW CARD";
  PRINTCARD();
  // The single CR, the page header, the end band and the footer's two.
  EXPECT_EQ(s.printed(), "\r\r\r\r\r");
  EXPECT_EQ(SCF::RECORDNUMBER.value(), 7);
}

}  // namespace
