// Damaged files: random bytes of a data, key or note file flipped between two runs. The start
// and everything done afterwards (every order walked both ways, a search, an add, a change, a
// delete) must never crash (the sanitizers watch), may report errors, and must leave the files
// such that the start after repairs what can be repaired: a damaged key file is rebuilt, either
// at once (when the start finds the damage) or at the next start (when a read found it). A data
// or note file the start finds damaged is refused with a message.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/store/store.h"
#include "platform/ui/headless.h"
#include "platform/ui/screen.h"
#include "support/collection.h"

namespace {

namespace fs = std::filesystem;
using namespace collection;

constexpr int kCardsInFixture = 60;
constexpr int kTrials = 150;

enum class Kind { kData, kKey, kNote };

// The cards by record number (pointers may differ between what was written and a rebuild).
using Cards = std::map<int64_t, Stored>;
Cards by_number(const Table& t) {
  Cards out;
  for (const auto& [rid, card] : t) out[record_number_of(card)] = card;
  return out;
}

// Reads every file in every order both ways, finds a card by its name, adds, changes and
// deletes a card. Errors are allowed (the files are damaged); `cards` follows the writes that
// worked.
void work_on(Cards& cards) {
  for (const FileRef& f : all_file_refs()) {
    if (!f.file->is_open()) continue;
    f.file->set_record_order();
    for (int i = 0; i <= kCardsInFixture + 5 && platform::error_code() == 0; ++i)
      f.file->read_next();
    for (size_t k = 0; k < f.file->spec().keys.size(); ++k) {
      f.file->set_start(static_cast<int>(k));
      for (int i = 0; i <= kCardsInFixture + 5 && platform::error_code() == 0; ++i)
        f.file->read_next();
      f.file->set_end(static_cast<int>(k));
      for (int i = 0; i <= kCardsInFixture + 5 && platform::error_code() == 0; ++i)
        f.file->read_previous();
    }
  }
  if (!CARDFILE.is_open()) return;
  SCF::LASTNAME = "SMITH";
  SCF::FIRSTNAME = "";
  CARDFILE.set_at_value(SCF::NAME);
  CARDFILE.read_next();

  std::mt19937_64 rng(3);
  SCF::RECORD = new_card(rng, kCardsInFixture + 1);
  NOTES = "ADDED";
  CARDFILE.add();
  if (platform::error_code() == 0) cards[kCardsInFixture + 1] = current(all_file_refs()[kCards]);
  for (const int number : {5, 6}) {
    SCF::RECORD = SCF::Record();
    set(SCF::RECORDNUMBER, number);
    CARDFILE.read_by_key(SCF::RIN);
    if (platform::error_code() != 0) continue;
    if (number == 5) {
      SCF::LASTNAME = "CHANGED";
      NOTES = "CHANGED";
      CARDFILE.change();
      if (platform::error_code() == 0) cards[number] = current(all_file_refs()[kCards]);
    } else {
      CARDFILE.remove();
      if (platform::error_code() == 0) cards.erase(number);
    }
  }
}

class Damage : public ::testing::TestWithParam<Kind> {
 protected:
  TestDirectory dir_{"hobbydex-damage"};  // first: made before, removed after everything else

  void SetUp() override {
    platform::set_backend(&screen_);
    screen_.close();  // a stop box ends the start instead of waiting for a key
    ASSERT_NO_FATAL_FAILURE(create_all());
    std::mt19937_64 rng(17);
    for (int i = 1; i <= kCardsInFixture; ++i) {
      SCF::RECORD = new_card(rng, i);
      NOTES = random_note(rng);
      CARDFILE.add();
      ASSERT_EQ(platform::error_code(), 0) << platform::error_text();
    }
    for (int i = 0; i < 20; ++i) {
      TMS::TEAMS = random_team_name(rng) + " " + std::to_string(i);
      TEAMS.add();
    }
    cards_ = by_number(read_all(all_file_refs()[kCards]));
    close_all();
    for (const auto& e : fs::directory_iterator("."))
      files_[e.path().filename()] = read_file(e.path().filename());
  }
  void TearDown() override {
    close_all();
    platform::set_backend(nullptr);
  }

  // The original files, with a few bytes of one file of the kind flipped; that file's name.
  std::string damage(std::mt19937_64& rng) {
    close_all();
    for (const auto& e : fs::directory_iterator(".")) fs::remove(e.path());
    for (const auto& [name, bytes] : files_) write_file(name, bytes);
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files_) {
      const std::string ext = name.substr(name.find('.') + 1);
      const Kind kind = ext == "DAT" ? Kind::kData : ext == "MEM" ? Kind::kNote : Kind::kKey;
      // Mostly the card file's, now and then a lookup file's.
      if (kind == GetParam() && (name.rfind("CARDFILE", 0) == 0 || between(rng, 0, 3) == 0))
        names.push_back(name);
    }
    const std::string name = names[between(rng, 0, static_cast<int64_t>(names.size()) - 1)];
    std::string bytes = files_[name];
    const int64_t flips = between(rng, 1, 8);
    const bool in_header = between(rng, 0, 3) == 0;  // the file header: the most telling bytes
    for (int64_t i = 0; i < flips; ++i) {
      const int64_t at = between(rng, 0, in_header ? 99 : static_cast<int64_t>(bytes.size()) - 1);
      bytes[at] = static_cast<char>(bytes[at] ^ between(rng, 1, 255));
    }
    write_file(name, bytes);
    return name;
  }

  platform::HeadlessBackend screen_;
  std::map<std::string, std::string> files_;
  Cards cards_;
};

TEST_P(Damage, NoCrashAndTheNextStartRepairsKeysOrRefusesWithAMessage) {
  const Kind kind = GetParam();
  std::map<std::string, int> outcomes;
  for (int trial = 0; trial < kTrials; ++trial) {
    std::mt19937_64 rng(1000 * static_cast<int>(kind) + trial);
    const std::string name = damage(rng);
    SCOPED_TRACE("trial " + std::to_string(trial) + ": " + name + " damaged");

    const std::string first = start_stops(screen_);
    Cards cards = cards_;
    if (first.empty()) work_on(cards);
    close_all();
    const std::string later = start_stops(screen_);

    if (kind == Kind::kKey) {
      EXPECT_EQ(first, "") << "a damaged key file is rebuilt, not refused";
      ASSERT_EQ(later, "");
      const Table found = read_all(all_file_refs()[kCards]);
      EXPECT_TRUE(by_number(found) == cards) << "the cards are not all there";
      for (size_t i = 0; i < all_file_refs().size(); ++i)
        expect_keys_agree(all_file_refs()[i], i == kCards ? found : read_all(all_file_refs()[i]));
      outcomes["opened with every card and keys that agree"]++;
    } else {
      // The file cannot be opened, or its keys cannot be rebuilt from it (a read found them
      // disagreeing with the damaged records). The stop box shows 46 characters of its message.
      const auto refusal = [&](const char* verb) {
        std::string text = std::string("'Cannot ") + verb + " " + name.substr(0, name.find('.')) +
                           ".DAT - Error: INVALID " + (kind == Kind::kData ? "DATA" : "MEMO") +
                           " FILE'";
        text.resize(46, ' ');
        return text;
      };
      for (const std::string& said : {first, later}) {
        if (!said.empty()) {
          EXPECT_TRUE(said == refusal("Open") || said == refusal("Build")) << said;
        }
      }
      outcomes[!first.empty()   ? "refused at the start"
               : !later.empty() ? "refused at the next start"
                                : "opened"]++;
    }
    close_all();
    if (HasFailure()) break;
  }
  for (const auto& [what, n] : outcomes) std::printf("%4d %s\n", n, what.c_str());
}

INSTANTIATE_TEST_SUITE_P(Files, Damage, ::testing::Values(Kind::kData, Kind::kKey, Kind::kNote),
                         [](const auto& info) {
                           return info.param == Kind::kData  ? std::string("Data")
                                  : info.param == Kind::kKey ? std::string("Key")
                                                             : std::string("Note");
                         });

}  // namespace
