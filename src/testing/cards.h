// Cards for the tests: one card written as the fields a test cares about, put into the card
// buffers or added to CARDFILE through the store. Shared by the scenario and report tests of
// every layer.
//
// A field a test leaves out is blank (a text) or zero (a number), as clearing the buffer leaves
// it. A number that does not fit its field, or an add the store refuses, is a test failure.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// The fields in record order, so that a card reads as a designated initialiser:
// {.rn = 7, .cat = "B", .year = 1989, .last = "GRIFFEY"}.
struct Card {
  int rn = 0;           // SCF::RECORDNUMBER
  std::string cat;      // SCF::CATEGORY
  int year = 0;         // SCF::ISSUEYEAR
  std::string company;  // SCF::ISSUECOMPANY
  std::string number;   // SCF::CARDNUMBER
  std::string last, first, team, grade;
  int bought = 0;    // SCF::YEARBOUGHT
  int64_t cost = 0;  // hundredths
  std::string location;
  int64_t value = 0;  // hundredths
  std::string note;   // NOTES
};

// Clears the card buffer and the note and puts the card into them; nothing is stored.
void fill_card(const Card& card);
// Adds the card to CARDFILE (which must be open).
void add_card(const Card& card);
void add_cards(const std::vector<Card>& cards);

}  // namespace testing_support
