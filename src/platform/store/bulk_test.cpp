// Many records added at once: with any number of fill threads and no-duplicates keys, across
// several files in one transaction, and each thread with its own error state.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "platform/store/record_queue.h"
#include "platform/store/store.h"
#include "platform/store/test_directory.h"
#include "platform/ui/types.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// ---- nine keys, every one of them without duplicates ------------------------------------------

// The most keys a file has (without a note).
struct Wide {
  String<4> field[9];
};

FileSpec nine_unique_keys() {
  FileSpec spec{"WIDE", sizeof(Wide), {}, {}};
  static const char* const names[] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9"};
  static const char* const keys[] = {"K1", "K2", "K3", "K4", "K5", "K6", "K7", "K8", "K9"};
  for (int i = 0; i < 9; ++i) {
    spec.fields.push_back({names[i], static_cast<uint16_t>(4 * i), 4, FieldKind::Text});
    spec.keys.push_back({keys[i], {i}, false});
  }
  return spec;
}

// Fails the test program at once if `work` does not end within a minute: a bulk add that waits
// forever would otherwise hold the test until CTest's timeout.
void within_a_minute(const std::string& what, const std::function<void()>& work) {
  std::atomic<bool> done{false};
  std::thread watchdog([&] {
    for (int i = 0; i < 600 && !done; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!done) {
      std::fprintf(stderr, "%s did not end within a minute\n", what.c_str());
      std::_Exit(1);
    }
  });
  work();
  done = true;
  watchdog.join();
}

class FillThreads : public store_test::InFreshDirectory,
                    public ::testing::WithParamInterface<size_t> {
 protected:
  void TearDown() override {
    set_store_fill_threads(0);
    InFreshDirectory::TearDown();
  }
};

TEST_P(FillThreads, NineNoDuplicatesKeysAreFilledWithAnyNumberOfThreads) {
  const FileSpec spec = nine_unique_keys();
  Wide rec;
  IndexedFile file(spec, &rec);
  file.create();
  ASSERT_EQ(error_code(), 0) << error_text();
  set_store_fill_threads(GetParam());
  // Record i has the value "<key letter><i>" in every field, so that only a record given the
  // same value twice clashes.
  auto put = [&](int i, int clash_in_field) {
    for (int f = 0; f < 9; ++f) {
      char value[8];
      std::snprintf(value, sizeof value, "%c%03d", 'A' + f, f == clash_in_field ? 0 : i);
      rec.field[f] = value;
    }
  };
  int i = 0;
  within_a_minute("add_all with " + std::to_string(GetParam()) + " fill threads", [&] {
    file.add_all([&] {
      put(i, -1);
      return i++ < 200;
    });
  });
  ASSERT_EQ(error_code(), 0) << error_text();
  EXPECT_EQ(file.record_count(), 200);

  // A record whose last field only repeats a value: refused, nothing written.
  i = 500;
  within_a_minute("a refused add_all", [&] {
    file.add_all([&] {
      put(i, 8);
      return i++ < 502;
    });
  });
  EXPECT_EQ(error_code(), StoreError::kDuplicateKey);
  file.close();
  file.open();  // every key file holds the 200 records' entries, and agrees with them
  ASSERT_EQ(error_code(), 0) << error_text();
  EXPECT_EQ(file.record_count(), 200);
  rec.field[8] = "I199";
  file.read_by_key(8);
  ASSERT_EQ(error_code(), 0);
  EXPECT_EQ(rec.field[0].view(), "A199");
}

// The records of the caller's queue, put by another thread while the add runs: each completed by
// the add's own threads (here: a record put with number n gets "Zn" in its last field, as an
// import numbers its cards once the file has been read), all of them added.
TEST_P(FillThreads, TheCallersQueueFeedsTheAddWhileItIsPut) {
  const FileSpec spec = nine_unique_keys();
  Wide rec;
  IndexedFile file(spec, &rec);
  file.create();
  ASSERT_EQ(error_code(), 0) << error_text();
  set_store_fill_threads(GetParam());
  RecordQueue queue(sizeof(Wide), 0);
  std::thread putter([&] {
    Wide put;
    for (int i = 0; i < 300; ++i) {
      for (int f = 0; f < 9; ++f) {
        char value[8];
        std::snprintf(value, sizeof value, "%c%03d", 'A' + f, i);
        put.field[f] = value;
      }
      queue.put(i % 2 ? i : 0, reinterpret_cast<const uint8_t*>(&put), nullptr);
    }
    queue.finish();
  });
  within_a_minute("add_all from a queue", [&] {
    file.add_all(queue, [](int64_t number, uint8_t* record, uint8_t*) {
      if (number == 0) return true;
      char value[8];
      std::snprintf(value, sizeof value, "Z%03d", static_cast<int>(number));
      reinterpret_cast<Wide*>(record)->field[8] = value;
      return true;
    });
  });
  putter.join();
  ASSERT_EQ(error_code(), 0) << error_text();
  file.close();
  file.open();
  ASSERT_EQ(error_code(), 0) << error_text();
  EXPECT_EQ(file.record_count(), 300);
  rec.field[8] = "Z201";
  file.read_by_key(8);
  ASSERT_EQ(error_code(), 0);
  EXPECT_EQ(rec.field[0].view(), "A201");
  rec.field[8] = "I200";
  file.read_by_key(8);
  ASSERT_EQ(error_code(), 0);
  EXPECT_EQ(rec.field[0].view(), "A200");
}

// A queue its putter gives up, or a record its completion refuses: nothing is added.
TEST_P(FillThreads, AnAbandonedQueueOrARefusedRecordAddsNothing) {
  const FileSpec spec = nine_unique_keys();
  Wide rec;
  IndexedFile file(spec, &rec);
  file.create();
  ASSERT_EQ(error_code(), 0) << error_text();
  set_store_fill_threads(GetParam());
  for (const bool abandon : {true, false}) {
    RecordQueue queue(sizeof(Wide), 0);
    Wide put;
    for (int i = 0; i < 50; ++i) {
      for (int f = 0; f < 9; ++f) put.field[f] = std::to_string(1000 + i);
      queue.put(i, reinterpret_cast<const uint8_t*>(&put), nullptr);
    }
    abandon ? queue.abandon() : queue.finish();
    within_a_minute("a stopped add_all from a queue", [&] {
      file.add_all(queue,
                   [&](int64_t number, uint8_t*, uint8_t*) { return abandon || number < 40; });
    });
    EXPECT_NE(error_code(), 0) << (abandon ? "abandoned" : "refused");
    file.close();
    file.open();
    ASSERT_EQ(error_code(), 0) << error_text();
    EXPECT_EQ(file.record_count(), 0) << (abandon ? "abandoned" : "refused");
  }
}

INSTANTIATE_TEST_SUITE_P(Bulk, FillThreads, ::testing::Values(1, 8),
                         [](const auto& info) { return std::to_string(info.param) + "Threads"; });

// ---- two files in one transaction -------------------------------------------------------------

struct Card {
  Decimal<5, 0> number;
  String<10> team;
};
using CardNote = String<20>;
struct Team {
  String<10> name;
};

const FileSpec kCards{
    "CARDS",
    sizeof(Card),
    {{"NUMBER", 0, 3, FieldKind::Decimal, 5, 0}, {"TEAM", 3, 10, FieldKind::Text}},
    {{"BYNUMBER", {0}, false}, {"BYTEAM", {1}, true}},
    sizeof(CardNote)};
const FileSpec kTeams{
    "TEAMS", sizeof(Team), {{"NAME", 0, 10, FieldKind::Text}}, {{"BYNAME", {0}, false}}};
// A file with a note of its own, added beside the cards.
using ListNote = String<30>;
const FileSpec kLists{"LISTS",
                      sizeof(Team),
                      {{"NAME", 0, 10, FieldKind::Text}},
                      {{"BYNAME", {0}, false}},
                      sizeof(ListNote)};

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
std::map<std::string, std::string> every_file() {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator("."))
    files[e.path().filename()] = read_file(e.path());
  return files;
}

// A check of the file finds nothing (no note without its record, keys that agree).
void expect_sound(IndexedFile& f) {
  std::vector<CheckFinding> findings;
  f.close();
  f.check(findings, Repair::No);
  EXPECT_EQ(error_code(), 0) << error_text();
  for (const CheckFinding& c : findings) ADD_FAILURE() << c.text;
}

class TwoFiles : public store_test::InFreshDirectory {
 protected:
  void SetUp() override {
    InFreshDirectory::SetUp();
    for (IndexedFile* f : {&cards, &teams, &lists}) {
      f->create();
      ASSERT_EQ(error_code(), 0) << error_text();
    }
    team.name = "OLD";
    teams.add();
    ASSERT_EQ(error_code(), 0) << error_text();
  }
  void TearDown() override {
    close_all();
    InFreshDirectory::TearDown();
  }
  void close_all() {
    for (IndexedFile* f : {&cards, &teams, &lists}) f->close();
  }
  // Adds cards 1..n of team NEW, the lists named (name, note), then the teams named, in one
  // transaction.
  using Lists = std::vector<std::pair<std::string, std::string>>;
  void add_with_teams(int n, std::vector<std::string> names, const Lists& new_lists = {}) {
    int i = 0;
    size_t t = 0, l = 0;
    cards.add_all(
        [&] {
          card = Card{};
          EXPECT_TRUE(card.number.set_scaled(++i));
          card.team = "NEW";
          note = "NOTE";
          return i <= n;
        },
        {{&lists,
          [&] {
            if (l == new_lists.size()) return false;
            list.name = new_lists[l].first;
            list_note = new_lists[l++].second;
            return true;
          }},
         {&teams, [&] {
            if (t == names.size()) return false;
            team.name = names[t++];
            return true;
          }}});
  }

  Card card;
  CardNote note;
  Team team, list;
  ListNote list_note;
  IndexedFile cards{kCards, &card, &note};
  IndexedFile teams{kTeams, &team};
  IndexedFile lists{kLists, &list, &list_note};
};

TEST_F(TwoFiles, TheRecordsOfBothFilesAreAddedTogether) {
  add_with_teams(50, {"NEW", "OTHER"});
  ASSERT_EQ(error_code(), 0) << error_text();
  EXPECT_EQ(cards.record_count(), 50);
  EXPECT_EQ(teams.record_count(), 3);
  team.name = "OTHER";
  teams.read_by_key(0);
  EXPECT_EQ(error_code(), 0);
  close_all();
  for (IndexedFile* f : {&cards, &teams}) {
    f->open();  // the keys of both agree with their records
    EXPECT_EQ(error_code(), 0) << f->name() << ": " << error_text();
  }
}

// Another file's records go in with their notes (a blank one stores none), and each file
// reads back as added.
TEST_F(TwoFiles, AFileWithANoteIsAddedWithItsNotes) {
  add_with_teams(50, {"NEW"}, {{"A", "1-792"}, {"B", ""}, {"C", "U1-U132, 7"}});
  ASSERT_EQ(error_code(), 0) << error_text();
  close_all();
  for (IndexedFile* f : {&cards, &teams, &lists}) {
    f->open();  // the keys of every file agree with its records
    ASSERT_EQ(error_code(), 0) << f->name() << ": " << error_text();
  }
  EXPECT_EQ(cards.record_count(), 50);
  EXPECT_EQ(teams.record_count(), 2);
  EXPECT_EQ(lists.record_count(), 3);
  for (const auto& [name, text] : Lists{{"A", "1-792"}, {"B", ""}, {"C", "U1-U132, 7"}}) {
    list.name = name;
    lists.read_by_key(0);
    ASSERT_EQ(error_code(), 0) << name;
    EXPECT_EQ(std::string(list_note.trimmed()), text) << name;
  }
  expect_sound(lists);
}

// A duplicate refused in any file, also in one after a file with a note, leaves every file
// (the note files among them) as it was.
TEST_F(TwoFiles, ADuplicateInEitherFileWritesNothingInEither) {
  close_all();
  const auto before = every_file();
  for (IndexedFile* f : {&cards, &teams, &lists}) f->open();
  add_with_teams(50, {"NEW", "OLD"});  // OLD is there
  EXPECT_EQ(error_code(), StoreError::kDuplicateKey);
  add_with_teams(50, {"NEW", "NEW"});
  EXPECT_EQ(error_code(), StoreError::kDuplicateKey);
  add_with_teams(50, {"NEW", "OLD"}, {{"A", "1-792"}});
  EXPECT_EQ(error_code(), StoreError::kDuplicateKey);
  add_with_teams(50, {"NEW"}, {{"A", "1-792"}, {"A", "1-5"}});
  EXPECT_EQ(error_code(), StoreError::kDuplicateKey);
  close_all();
  EXPECT_EQ(every_file(), before);
}

// More files than SQLite attaches to one connection are refused before anything is written.
TEST_F(TwoFiles, MoreFilesThanOneTransactionTakesAreRefused) {
  static const char* const names[] = {"T1", "T2", "T3", "T4", "T5", "T6", "T7"};
  std::vector<FileSpec> specs;
  for (const char* name : names)
    specs.push_back({name, kTeams.record_size, kTeams.fields, kTeams.keys});
  std::vector<std::unique_ptr<IndexedFile>> more;
  for (const FileSpec& spec : specs) {
    more.push_back(std::make_unique<IndexedFile>(spec, &team));
    more.back()->create();
    ASSERT_EQ(error_code(), 0) << error_text();
    more.back()->close();
  }
  close_all();
  const auto before = every_file();
  for (IndexedFile* f : {&cards, &teams, &lists}) f->open();
  // The cards' note, LISTS with its note, TEAMS and six more: ten, as many as are attached.
  std::vector<IndexedFile::BulkAdd> with = {{&lists, [] { return false; }},
                                            {&teams, [] { return false; }}};
  for (size_t i = 0; i + 1 < more.size(); ++i) {
    more[i]->open();
    with.push_back({more[i].get(), [] { return false; }});
  }
  int n = 0;
  const std::function<bool()> one_card = [&] {
    card = Card{};
    EXPECT_TRUE(card.number.set_scaled(1));
    return n++ == 0;
  };
  cards.add_all(one_card, with);
  EXPECT_EQ(error_code(), 0) << error_text();
  EXPECT_EQ(cards.record_count(), 1);
  close_all();
  for (auto& f : more) f->close();
  const auto after_one = every_file();
  EXPECT_NE(after_one, before);
  // One more: refused, and nothing written.
  for (IndexedFile* f : {&cards, &teams, &lists}) f->open();
  for (auto& f : more) f->open();
  with.push_back({more.back().get(), [] { return false; }});
  n = 0;
  cards.add_all(one_card, with);
  EXPECT_EQ(error_code(), StoreError::kWriteError);
  close_all();
  for (auto& f : more) f->close();
  EXPECT_EQ(every_file(), after_one);
}

// A copy killed once every key file has committed, before the data files: both data files are
// as they were, and both files' keys are rebuilt at the next open.
TEST_F(TwoFiles, AKillBetweenTheKeyFilesAndTheRecordsLeavesNothingOfEitherFile) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    set_store_step_hook([](const char* step) {
      if (std::string(step) == "key files committed") _exit(0);
    });
    add_with_teams(50, {"NEW"}, {{"A", "1-792"}});
    _exit(1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  close_all();
  for (IndexedFile* f : {&cards, &teams, &lists}) {
    f->open();
    EXPECT_EQ(error_code(), StoreError::kRebuildKeys) << f->name();
    f->rebuild_keys();
    EXPECT_EQ(error_code(), 0) << error_text();
  }
  EXPECT_EQ(cards.record_count(), 0);
  EXPECT_EQ(teams.record_count(), 1);
  EXPECT_EQ(lists.record_count(), 0);
  expect_sound(lists);  // no note without its list
}

// ---- the error state ------------------------------------------------------------------------

TEST(StoreErrorState, EachThreadHasItsOwn) {
  set_store_error(StoreError::kDuplicateKey);
  std::thread other([] {
    EXPECT_EQ(error_code(), 0);
    set_store_error(StoreError::kWriteError);
    EXPECT_EQ(error_text(), "DISK WRITE ERROR");
  });
  other.join();
  EXPECT_EQ(error_code(), StoreError::kDuplicateKey);
  EXPECT_EQ(error_text(), "CREATES DUPLICATE KEY");
  set_store_error(StoreError::kOk);
}

// A snapshot held beside the program keeps its writes waiting; ended, it lets them commit.
TEST_F(TwoFiles, AnEndedSnapshotNoLongerHoldsBackAWrite) {
  Team reader_team;
  IndexedFile reader(kTeams, &reader_team);
  reader.open_read_only();
  ASSERT_EQ(error_code(), 0) << error_text();
  reader.hold_snapshot();
  ASSERT_EQ(error_code(), 0) << error_text();
  reader.end_snapshot();
  EXPECT_EQ(error_code(), 0) << error_text();
  team.name = "LATE";
  teams.add();
  EXPECT_EQ(error_code(), 0) << error_text();
  reader.close();
}

}  // namespace
}  // namespace platform
