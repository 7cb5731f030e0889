// Crash safety of an import and of its undo: the built program imports a file of cards that need
// new lookup entries (a new team, grade and company), also a JSON file with checklists and wants
// beside them, or undoes such an import, and is killed with SIGKILL at a random moment of it.
// After every kill the next start opens the collection without a stop box, `check` finds nothing
// wrong, and the collection holds all of the file (every card, every new lookup entry, every
// checklist with its number list and every want) or nothing of it.
//
// HOBBYDEX_CRASH_KILLS sets the number of kills (default 30); HOBBYDEX_CRASH_SEED=n makes a run
// the same choices of moments again (where a kill falls is still up to the clock).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "data/files.h"
#include "platform/ui/headless.h"
#include "platform/ui/screen.h"
#include "support/collection.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace collection;
using Clock = std::chrono::steady_clock;

// Starts the program with `args` in the current directory, its output thrown away.
pid_t start_program(std::vector<std::string> args) {
  args.insert(args.begin(), HOBBYDEX_BIN);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd : {0, 1, 2})
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd ? O_WRONLY : O_RDONLY, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Its exit status; -1 when it did not exit by itself.
int wait_for(pid_t pid) {
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

uint64_t run_seed() {
  static const uint64_t seed = [] {
    if (const char* v = std::getenv("HOBBYDEX_CRASH_SEED"); v && *v)
      return static_cast<uint64_t>(std::strtoull(v, nullptr, 10));
    return static_cast<uint64_t>(std::random_device{}());
  }();
  return seed;
}

int kills() {
  if (const char* v = std::getenv("HOBBYDEX_CRASH_KILLS"); v && *v)
    return std::max(1, std::atoi(v));
  return 30;
}

// Cards without a record number (each gets the next), every one with a new team, a new grade
// or a new company now and then, beside the collection's own values, and a note.
std::string import_file(int cards) {
  std::string csv =
      "CATEGORY,ISSUEYEAR,ISSUECOMPANY,CARDNUMBER,LASTNAME,FIRSTNAME,CARDTEAM,CARDGRADE,NOTES\n";
  for (int i = 0; i < cards; ++i) {
    csv += "B,19" + std::to_string(50 + i % 50) + "," + (i % 7 ? "OLDCO" : "NEWCO") + "," +
           std::to_string(i % 1000) + ",PLAYER" + std::to_string(i) + ",ANN," +
           (i % 3 ? "OLD TEAM" : "NEW TEAM") + "," + (i % 5 ? "EX" : "ZZ") + ",NOTE " +
           std::to_string(i) + "\n";
  }
  return csv;
}

// The same cards as a JSON file, with `lists` checklists of their sets (each with its number
// list in its note) and a few wants of each.
std::string import_json(int cards, int lists) {
  std::string json = "{\"cards\": [\n";
  for (int i = 0; i < cards; ++i) {
    json += std::string(i ? ",\n" : "") + R"( {"CATEGORY": "B", "ISSUEYEAR": 19)" +
            std::to_string(50 + i % 50) + R"(, "ISSUECOMPANY": ")" + (i % 7 ? "OLDCO" : "NEWCO") +
            R"(", "CARDNUMBER": ")" + std::to_string(i % 1000) + R"(", "LASTNAME": "PLAYER)" +
            std::to_string(i) + R"(", "FIRSTNAME": "ANN", "CARDTEAM": ")" +
            (i % 3 ? "OLD TEAM" : "NEW TEAM") + R"(", "CARDGRADE": ")" + (i % 5 ? "EX" : "ZZ") +
            R"(", "NOTES": "NOTE )" + std::to_string(i) + "\"}";
  }
  json += "],\n\"checklists\": [\n";
  for (int n = 1; n <= lists; ++n)
    json += std::string(n > 1 ? ",\n" : "") + R"( {"CHECKLISTNUMBER": )" + std::to_string(n) +
            R"(, "CHECKLISTNAME": "SET )" + std::to_string(n) +
            R"(", "CATEGORY": "B", "COMPANY": "OLDCO", "YEAR": )" + std::to_string(1950 + n) +
            R"(, "NUMBERLIST": "1-660, 661T-792T, U1-U)" + std::to_string(n) + "\"}";
  json += "],\n\"wants\": [\n";
  for (int n = 1; n <= lists; ++n)
    for (int w = 1; w <= 5; ++w)
      json += std::string(n > 1 || w > 1 ? ",\n" : "") + R"( {"CHECKLISTNUMBER": )" +
              std::to_string(n) + R"(, "CARDNUMBER": ")" + std::to_string(w * 100) +
              R"(", "PLAYER": "WANTED", "PRICE": 1.25})";
  return json + "]}\n";
}

class ImportCrash : public ::testing::Test {
 protected:
  TestDirectory dir_{"hobbydex-import-crash"};  // first: made before, removed after the rest

  void SetUp() override {
    platform::set_backend(&screen_);
    screen_.close();  // a stop box ends the start instead of waiting for a key
  }
  void TearDown() override {
    close_all();
    platform::set_backend(nullptr);
  }

  // A collection of a few cards and the lookup entries they use, kept aside in `pristine`.
  void make_collection() {
    ASSERT_NO_FATAL_FAILURE(create_all());
    CAT::RECORD = CAT::Record{};
    CAT::CATEGORIES = "BASEBALL";
    CAT::CATCODE = "B";
    CATEGORY.add();
    COS::RECORD = COS::Record{};
    COS::CARDCOMPANY = "OLDCO";
    CARDCOMP.add();
    TMS::RECORD = TMS::Record{};
    TMS::TEAMS = "OLD TEAM";
    TEAMS.add();
    GRA::RECORD = GRA::Record{};
    GRA::GRADING = "EXCELLENT";
    GRA::GRADECODE = "EX";
    GRADES.add();
    std::mt19937_64 rng(7);
    for (int n = 1; n <= 5; ++n) {
      SCF::RECORD = new_card(rng, n);
      SCF::CATEGORY = "B";
      SCF::ISSUECOMPANY = "OLDCO";
      SCF::CARDTEAM = "OLD TEAM";
      SCF::CARDGRADE = "EX";
      NOTES = "KEPT";
      CARDFILE.add();
      ASSERT_EQ(platform::error_code(), 0) << platform::error_text();
    }
    close_all();
    fs::create_directory("pristine");
    for (const auto& e : fs::directory_iterator("."))
      if (e.is_regular_file()) fs::copy_file(e.path(), "pristine" / e.path().filename());
  }

  // The collection put back as it was before any import (or as the files kept in `from` hold it).
  void restore(const char* from = "pristine") {
    for (const auto& e : fs::directory_iterator("."))
      if (e.is_regular_file() && e.path().filename() != input_) fs::remove(e.path());
    for (const auto& e : fs::directory_iterator(from)) fs::copy_file(e.path(), e.path().filename());
  }

  // The next start and a check: the start opens every file (rebuilding what it must), the check
  // finds nothing; what the collection then holds.
  Model start_and_check() {
    EXPECT_EQ(start_stops(screen_), "") << listing();
    const Model m = read_collection();
    const std::vector<FileRef> files = all_file_refs();
    for (size_t i = 0; i < files.size(); ++i) expect_keys_agree(files[i], m[i]);
    close_all();
    EXPECT_EQ(wait_for(start_program({"check", "--directory=."})), 0) << listing();
    return m;
  }

  // Imports the file `name` (holding `contents`: 3000 cards and `lists` checklists with 5 wants
  // each) again and again from the pristine state, killed at a random moment of it each time
  // (`rounds` times); every start after a kill must find all of the file or nothing.
  void kill_imports(int rounds, const std::string& name = "in.csv",
                    const std::string& contents = import_file(3000), size_t lists = 0) {
    input_ = name;
    write_file(name, contents);
    restore();
    const Model before = start_and_check();

    // The import left alone: what all of the file looks like, and how long it takes.
    restore();
    const auto started = Clock::now();
    ASSERT_EQ(wait_for(start_program({"import", "--add-lookups", "--directory=.", name})), 0);
    const auto takes =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started);
    const Model after = start_and_check();
    ASSERT_EQ(after[kCards].size(), before[kCards].size() + 3000);
    ASSERT_EQ(after[kTeams].size(), before[kTeams].size() + (before[kTeams].empty() ? 2 : 1));
    ASSERT_EQ(after[kChecklists].size(), before[kChecklists].size() + lists);
    ASSERT_EQ(after[kWants].size(), before[kWants].size() + 5 * lists);
    for (const auto& [rid, list] : after[kChecklists])
      ASSERT_NE(list.note.find("661T-792T"), std::string::npos) << rid;

    std::mt19937_64 rng(run_seed());
    int all = 0, none = 0;
    for (int round = 0; round < rounds; ++round) {
      SCOPED_TRACE("seed " + std::to_string(run_seed()) + ", round " + std::to_string(round));
      restore();
      const auto delay = std::chrono::microseconds(
          std::uniform_int_distribution<int64_t>(0, takes.count() * 11 / 10)(rng));
      const pid_t pid = start_program({"import", "--add-lookups", "--directory=.", name});
      ASSERT_GT(pid, 0);
      std::this_thread::sleep_for(delay);
      kill(pid, SIGKILL);
      wait_for(pid);
      const Model m = start_and_check();
      if (m == after) {
        ++all;
      } else if (m == before) {
        ++none;
      } else {
        ADD_FAILURE() << "part of the file is there: " << m[kCards].size() << " cards, "
                      << m[kTeams].size() << " teams, " << m[kChecklists].size() << " checklists, "
                      << m[kWants].size() << " wants (before " << before[kCards].size() << ", "
                      << before[kTeams].size() << ", " << before[kChecklists].size() << ", "
                      << before[kWants].size() << "; after " << after[kCards].size() << ", "
                      << after[kTeams].size() << ", " << after[kChecklists].size() << ", "
                      << after[kWants].size() << ")";
      }
      ASSERT_FALSE(HasFailure());
    }
    std::printf("%d kills in an import of %lld us: %d left all of the file, %d nothing of it\n",
                rounds, static_cast<long long>(takes.count()), all, none);
  }

  // Imports the file `name` (holding `contents`: 3000 cards and `lists` checklists with 5 wants
  // each) once, then undoes that import again and again from the files it left, killed at a
  // random moment of the undo each time (`rounds` times); every start after a kill must find the
  // collection as the import left it or as it was before it, never between.
  void kill_undos(int rounds, const std::string& name, const std::string& contents, size_t lists) {
    input_ = name;
    write_file(name, contents);
    restore();
    const Model before = start_and_check();
    restore();
    ASSERT_EQ(wait_for(start_program({"import", "--add-lookups", "--directory=.", name})), 0);
    fs::create_directory("imported");
    for (const auto& e : fs::directory_iterator("."))
      if (e.is_regular_file() && e.path().filename() != input_)
        fs::copy_file(e.path(), "imported" / e.path().filename());
    const Model after = start_and_check();
    ASSERT_EQ(after[kCards].size(), before[kCards].size() + 3000);
    ASSERT_EQ(after[kChecklists].size(), before[kChecklists].size() + lists);
    ASSERT_EQ(after[kWants].size(), before[kWants].size() + 5 * lists);
    ASSERT_GT(after[kTeams].size(), before[kTeams].size());

    // The undo left alone: the collection as before the import, and how long it takes.
    restore("imported");
    const auto started = Clock::now();
    ASSERT_EQ(wait_for(start_program({"import", "--undo-last", "--directory=."})), 0);
    const auto takes =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started);
    ASSERT_TRUE(start_and_check() == before) << "the undo does not give back the collection";

    std::mt19937_64 rng(run_seed());
    int kept = 0, undone = 0;
    for (int round = 0; round < rounds; ++round) {
      SCOPED_TRACE("seed " + std::to_string(run_seed()) + ", round " + std::to_string(round));
      restore("imported");
      const auto delay = std::chrono::microseconds(
          std::uniform_int_distribution<int64_t>(0, takes.count() * 11 / 10)(rng));
      const pid_t pid = start_program({"import", "--undo-last", "--directory=."});
      ASSERT_GT(pid, 0);
      std::this_thread::sleep_for(delay);
      kill(pid, SIGKILL);
      wait_for(pid);
      const Model m = start_and_check();
      if (m == after) {
        ++kept;
      } else if (m == before) {
        ++undone;
      } else {
        ADD_FAILURE() << "part of the import is undone: " << m[kCards].size() << " cards, "
                      << m[kTeams].size() << " teams, " << m[kChecklists].size() << " checklists, "
                      << m[kWants].size() << " wants (before " << before[kCards].size() << ", "
                      << before[kTeams].size() << ", " << before[kChecklists].size() << ", "
                      << before[kWants].size() << "; after " << after[kCards].size() << ", "
                      << after[kTeams].size() << ", " << after[kChecklists].size() << ", "
                      << after[kWants].size() << ")";
      }
      ASSERT_FALSE(HasFailure());
    }
    std::printf("%d kills in an undo of %lld us: %d left the import, %d undid it\n", rounds,
                static_cast<long long>(takes.count()), kept, undone);
  }

  platform::HeadlessBackend screen_;
  std::string input_ = "in.csv";  // the file imported, kept by restore()
};

TEST_F(ImportCrash, AKilledImportLeavesAllOfTheFileOrNothingOfIt) {
  make_collection();
  ASSERT_FALSE(HasFailure());
  kill_imports(kills());
}

// A JSON file's checklists (their number lists in their notes) and wants go in with its cards,
// in the same transaction.
TEST_F(ImportCrash, AKilledImportOfCardsAndChecklistsLeavesAllOfTheFileOrNothingOfIt) {
  make_collection();
  ASSERT_FALSE(HasFailure());
  kill_imports(std::max(1, kills() / 2), "in.json", import_json(3000, 20), 20);
}

// A revalue of every card of a collection of 3005, killed at a random moment of it: the next
// start finds every new value, each with its history row, or none of them.
TEST_F(ImportCrash, AKilledRevalueLeavesEveryNewValueWithItsHistoryRowOrNone) {
  make_collection();
  ASSERT_FALSE(HasFailure());
  write_file("in.csv", import_file(3000));
  ASSERT_EQ(wait_for(start_program({"import", "--add-lookups", "--directory=.", "in.csv"})), 0);
  fs::remove("in.csv");
  fs::remove_all("pristine");
  fs::create_directory("pristine");
  for (const auto& e : fs::directory_iterator("."))
    if (e.is_regular_file()) fs::copy_file(e.path(), "pristine" / e.path().filename());
  std::string values = "RECORDNUMBER,VALUE\n";
  for (int n = 1; n <= 3005; ++n)
    values += std::to_string(n) + "," + std::to_string(n % 997) + ".25\n";
  input_ = "values.csv";
  write_file(input_, values);

  // Each state's history: the first row of every card, and a second one for every card whose
  // value the revalue changed.
  const auto history_rows = [this](const Model& m) {
    EXPECT_EQ(start_stops(screen_), "");
    const int64_t rows = expect_history_kept(m[kCards]);
    close_all();
    return rows;
  };
  restore();
  const Model before = start_and_check();
  ASSERT_EQ(before[kCards].size(), 3005u);
  const int64_t rows_before = history_rows(before);
  const auto started = Clock::now();
  ASSERT_EQ(wait_for(start_program({"revalue", "--directory=.", input_})), 0);
  const auto takes = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started);
  const Model after = start_and_check();
  ASSERT_NE(after, before);
  const int64_t rows_after = history_rows(after);

  std::mt19937_64 rng(run_seed());
  int all = 0, none = 0;
  for (int round = 0; round < std::max(1, kills() / 2); ++round) {
    SCOPED_TRACE("seed " + std::to_string(run_seed()) + ", round " + std::to_string(round));
    restore();
    const auto delay = std::chrono::microseconds(
        std::uniform_int_distribution<int64_t>(0, takes.count() * 11 / 10)(rng));
    const pid_t pid = start_program({"revalue", "--directory=.", input_});
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(delay);
    kill(pid, SIGKILL);
    wait_for(pid);
    const Model m = start_and_check();
    EXPECT_TRUE(m == after || m == before) << "part of the values are there";
    EXPECT_EQ(history_rows(m), m == after ? rows_after : rows_before);
    (m == after ? all : none) += 1;
    ASSERT_FALSE(HasFailure());
  }
  std::printf("%d kills in a revalue of %lld us: %d left every value, %d none\n",
              std::max(1, kills() / 2), static_cast<long long>(takes.count()), all, none);
}

// Into an empty directory: the import makes the collection first; a kill leaves at most an
// empty collection, which the next start completes.
TEST_F(ImportCrash, AKilledImportIntoAnEmptyDirectoryLeavesAllOfTheFileOrAnEmptyCollection) {
  fs::create_directory("pristine");
  kill_imports(std::max(1, kills() / 2));
}

// The undo of an import of cards, checklists and wants, killed: the collection as the import left
// it, or as it was before the import.
TEST_F(ImportCrash, AKilledUndoLeavesTheImportOrTheCollectionAsBeforeIt) {
  make_collection();
  ASSERT_FALSE(HasFailure());
  kill_undos(std::max(1, kills() / 2), "in.json", import_json(3000, 20), 20);
}

}  // namespace
