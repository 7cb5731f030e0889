// Small collections for the command tests, made through the record store in a directory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "run.h"

namespace cli {

// A card as the user would type it (texts in code page 437 bytes, money in hundredths).
struct Card {
  int64_t number;
  std::string category;
  int64_t year;
  std::string company;
  std::string card_number, last, first, team, grade;
  int64_t bought, cost;
  std::string location;
  int64_t value;
  std::string note;  // 150 characters at most, three lines of 50
};

struct Lookups {
  std::vector<std::pair<std::string, std::string>> categories;  // name, code
  std::vector<std::string> companies, teams;
  std::vector<std::pair<std::string, std::string>> grades;  // description, code
};

// The lookups every fixture card uses.
Lookups standard_lookups();
// Cards with notes of every shape and texts with quotes, commas and code page 437 letters.
std::vector<Card> varied_cards();

// Creates a collection in `dir` (which must exist) with these records; the files are closed
// afterwards. It has the five files only, as an earlier version made collections:
// add_checklists() adds the checklists' two.
// The date of the cards' first history rows in a collection make_collection makes.
inline constexpr const char* kFixtureDate = "2026-06-01";
// Noon of a local date "YYYY-MM-DD", in seconds since the epoch (for the store's clock).
int64_t local_noon(const char* date);

void make_collection(const std::filesystem::path& dir, const Lookups& lookups,
                     const std::vector<Card>& cards);

// Adds the checklists' two files to the collection in `dir` (made by make_collection, as an
// earlier version made collections) with a grade order, these checklists (number, name,
// category, company, year, target, number list) and wants (checklist, card number, player,
// price in hundredths); the files are closed afterwards.
struct Checklist {
  int64_t number;
  std::string name, category, company;
  int64_t year;
  std::string target, numbers;
};
struct Want {
  int64_t checklist;
  std::string card_number, player;
  int64_t price;
};
void add_checklists(const std::filesystem::path& dir, const std::string& grade_order,
                    const std::vector<Checklist>& lists, const std::vector<Want>& wants);
// Two checklists (one of whose names holds a quote and a letter beyond ASCII), three wants
// and a grade order.
void add_standard_checklists(const std::filesystem::path& dir);

// Every card of the collection in `dir` in record-number order, read through the store.
std::vector<Card> read_cards(const std::filesystem::path& dir);

bool operator==(const Card& a, const Card& b);

// Takes the hold the program has on the collection in `dir` while it browses: the lock on the
// directory (CARDFILE open) and the read transaction of its browsing (its first card by name
// read). The working directory is `dir` meanwhile and the caller's again afterwards;
// CARDFILE.close() lets go. Called under ASSERT_NO_FATAL_FAILURE.
void hold_like_the_program(const std::filesystem::path& dir);

// A command test over the collection "coll" of its starting directory, made with the standard
// lookups and the varied cards before each test.
class CollectionTest : public CommandTest {
 protected:
  void SetUp() override;
  std::filesystem::path coll_;
};

}  // namespace cli
