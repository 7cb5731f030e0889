// Cards for the tests: one card written as the fields a test cares about, put into the card
// buffers or added to CARDFILE through the store. Shared by the scenario and report tests of
// every layer.
//
// A field a test leaves out is blank (a text) or zero (a number), as clearing the buffer leaves
// it. A number that does not fit its field, or an add the store refuses, is a test failure.
#pragma once

#include <cstdint>
#include <functional>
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

// Dated changes, as the history of the values keeps them.
// Local noon of a day, in seconds since the epoch.
int64_t local_noon(int year, int month, int day);
// Runs `writes` with the store's clock on `when`: CARDFILE (which must be open) is opened again
// so that its dates take it. The clock stays set; set_store_clock(std::nullopt) gives the
// system's back.
void on_day(int64_t when, const std::function<void()>& writes);
// Changes the value of the card with this record number through the store (one change).
void change_value(int rn, int64_t value);

}  // namespace testing_support
