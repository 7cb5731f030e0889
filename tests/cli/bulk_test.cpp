// Many cards added in one transaction (what import writes with): all or none, and afterwards
// every key file agrees with the records, as single adds would have left them.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "data/files.h"
#include "data/globals.h"
#include "fixture.h"
#include "run.h"

namespace {

namespace fs = std::filesystem;
using cli::CommandTest;

// Adds cards with these record numbers and last names in one transaction.
void add_all(const std::vector<std::pair<int, std::string>>& cards) {
  size_t next = 0;
  CARDFILE.add_all([&] {
    if (next == cards.size()) return false;
    CARDFILE.clear();
    EXPECT_TRUE(SCF::RECORDNUMBER.set_scaled(cards[next].first));
    SCF::LASTNAME = cards[next].second;
    NOTES = "NOTE OF " + cards[next].second;
    ++next;
    return true;
  });
}

TEST_F(CommandTest, AddingManyCardsIsAllOrNoneAndLeavesEveryKeyInStep) {
  fs::create_directory(base_ / "coll");
  cli::make_collection(base_ / "coll", cli::standard_lookups(), cli::varied_cards());
  const fs::path previous = fs::current_path();
  fs::current_path(base_ / "coll");
  reset_globals();
  CARDFILE.open();
  ASSERT_EQ(platform::error_code(), 0);

  add_all({{20, "ZED"}, {3, "TAKEN"}});  // 3 is a card of the collection
  EXPECT_EQ(platform::error_code(), platform::StoreError::kDuplicateKey);
  add_all({{21, "ONE"}, {21, "TWICE"}});
  EXPECT_EQ(platform::error_code(), platform::StoreError::kDuplicateKey);
  EXPECT_EQ(CARDFILE.record_count(), 4);

  add_all({{30, "BETA"}, {31, "ALPHA"}, {32, "GAMMA"}});
  EXPECT_EQ(platform::error_code(), 0) << platform::error_text();
  CARDFILE.close();
  CARDFILE.open();  // every key file holds as many entries as there are records
  EXPECT_EQ(platform::error_code(), 0) << platform::error_text();
  std::vector<std::string> names;
  CARDFILE.set_start(SCF::NAME);
  while (!CARDFILE.eof()) {
    CARDFILE.read_next();
    names.emplace_back(SCF::LASTNAME.trimmed());
    if (SCF::LASTNAME.trimmed() == "ALPHA") {
      EXPECT_EQ(NOTES.trimmed(), "NOTE OF ALPHA");
    }
  }
  EXPECT_EQ(names, (std::vector<std::string>{"ALPHA", "BETA", "GAMMA", "LEE", "M\x9ALLER",
                                             "O'NEIL, JR.", "SMITH"}));
  CARDFILE.close();
  fs::current_path(previous);
  const cli::Result check = hobbydex({"check", "--directory=coll"});
  EXPECT_EQ(check.status, 0) << check.out;
  // The new cards carry blank lookup values: warnings only, no finding of a file.
  std::istringstream lines(check.out);
  for (std::string line; std::getline(lines, line);)
    EXPECT_EQ(line.rfind("warning: ", 0), 0u) << line;
}

}  // namespace
