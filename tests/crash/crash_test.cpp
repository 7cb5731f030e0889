// Crash safety of the collection: a child process works on the seven files of a collection and
// is killed with SIGKILL at random moments. After every kill the collection must open without
// an error, hold every operation that completed and none that had not begun, hold the one in
// flight wholly or not at all, and have key files that agree with its records.
//
// The child tells the parent through a pipe what it is about to do (the whole record and note
// it writes) and when that is done; a pipe keeps what was written when the writer dies, and a
// write of less than PIPE_BUF bytes is never cut. The parent keeps the model of what the files
// must hold.
//
// HOBBYDEX_CRASH_KILLS sets the number of kills of each test (default: enough for about 200 in
// all); HOBBYDEX_CRASH_SEED=n makes a run the same choices again (of moments, operations and
// records) as the run whose failure named seed n; where a kill falls is still up to the clock.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "data/files.h"
#include "data/open_files.h"
#include "platform/store/store.h"
#include "platform/ui/headless.h"
#include "platform/ui/program_end.h"
#include "platform/ui/screen.h"
#include "support/collection.h"

namespace {

namespace fs = std::filesystem;
using platform::IndexedFile;
using namespace collection;

// ---- what the child says ----------------------------------------------------------------------

enum class Op : char {
  kAdd = 'a',
  kChange = 'c',
  kDelete = 'd',
  kRefusedAdd = 'u',     // an add the no-duplicates key RIN must refuse with 40
  kRefusedChange = 'v',  // a change the same key must refuse
};

struct Step {
  Op op;
  int file;
  int64_t rid;  // the record changed or deleted; for an add, the pointer it got (0 unknown)
  Stored after;
};

std::string hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out.empty() ? "-" : out;
}

std::string unhex(const std::string& text) {
  if (text == "-") return {};
  std::string out;
  for (size_t i = 0; i + 1 < text.size(); i += 2)
    out += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
  return out;
}

void say(int fd, const std::string& line) {
  // One write of less than PIPE_BUF bytes: whole or not at all.
  if (line.size() >= PIPE_BUF) _exit(3);
  if (write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(4);
}

// ---- the child: work on the collection until killed ------------------------------------------

[[noreturn]] void fail_in_child(int fd, const std::string& what) {
  say(fd, "F " + what + ": " + std::to_string(platform::error_code()) + " " +
              platform::error_text() + "\n");
  _exit(2);
}

// Opens the seven files as the program does (open; create when missing), and works on them:
// adds, changes and deletes of cards and teams, and writes the RIN key must refuse. `model` is
// what the files hold now (the parent's model, inherited by fork).
[[noreturn]] void work_until_killed(int fd, Model model, uint64_t seed) {
  std::mt19937_64 rng(seed);
  const std::vector<FileRef> files = all_file_refs();
  for (const FileRef& f : files) {
    f.file->open();
    if (platform::error_code() == 2) f.file->create();
    if (platform::error_code() != 0) fail_in_child(fd, "open " + f.file->name());
  }
  say(fd, "O\n");

  for (uint64_t seq = 0;; ++seq) {
    Table& cards = model[kCards];
    Table& teams = model[kTeams];
    const int64_t roll = between(rng, 0, 99);
    const bool crowded = cards.size() > 60;
    auto any_rid = [&](const Table& t) {
      auto it = t.begin();
      std::advance(it, between(rng, 0, static_cast<int64_t>(t.size()) - 1));
      return it->first;
    };

    Step step{};
    if (roll < 8) {
      // Teams: a file without a note and with one key that allows duplicates.
      step.file = kTeams;
      TMS::Record r;
      r.TEAMS = random_team_name(rng);
      step.after = {bytes_of(&r, sizeof r), {}};
      if (teams.empty() || roll < 4) {
        step.op = Op::kAdd;
      } else {
        step.op = roll < 6 ? Op::kChange : Op::kDelete;
        step.rid = any_rid(teams);
      }
    } else if (roll < 14) {
      // Checklists (two unique keys and a note) and wants (a unique key of two fields).
      FileStep c = checklist_step(rng, model);
      step.file = c.file;
      step.op = c.kind == StepKind::Add      ? Op::kAdd
                : c.kind == StepKind::Change ? Op::kChange
                                             : Op::kDelete;
      step.rid = c.rid;
      step.after = std::move(c.after);
    } else if (cards.empty() || roll < (crowded ? 25 : 45)) {
      step.file = kCards;
      step.op = Op::kAdd;
      const SCF::Record r = new_card(rng, highest_record_number(cards) + 1);
      step.after = {bytes_of(&r, sizeof r), card_note(random_note(rng))};
    } else if (roll < (crowded ? 50 : 80)) {
      step.file = kCards;
      step.op = Op::kChange;
      step.rid = any_rid(cards);
      const Stored& old = cards.at(step.rid);
      SCF::Record r;
      std::memcpy(&r, old.record.data(), sizeof r);
      const int64_t fields = between(rng, 0, 4);
      for (int64_t i = 0; i < fields; ++i) mutate_card(rng, r);
      // Now and then the record number moves too (the RIN entry with it).
      if (between(rng, 0, 7) == 0) set(r.RECORDNUMBER, highest_record_number(cards) + 1);
      step.after = {bytes_of(&r, sizeof r),
                    between(rng, 0, 1) ? card_note(random_note(rng)) : old.note};
    } else if (roll < 95) {
      step.file = kCards;
      step.op = Op::kDelete;
      step.rid = any_rid(cards);
    } else {
      // A card whose record number another card has: RIN refuses it, nothing is written.
      step.file = kCards;
      const int64_t other = any_rid(cards);
      SCF::Record r = new_card(rng, 1);
      std::memcpy(&r.RECORDNUMBER, cards.at(other).record.data(), sizeof r.RECORDNUMBER);
      step.op = Op::kRefusedAdd;
      if (cards.size() >= 2 && between(rng, 0, 1)) {
        step.op = Op::kRefusedChange;
        do step.rid = any_rid(cards);
        while (step.rid == other);
        std::memcpy(&r, cards.at(step.rid).record.data(), sizeof r);
        std::memcpy(&r.RECORDNUMBER, cards.at(other).record.data(), sizeof r.RECORDNUMBER);
      }
      step.after = {bytes_of(&r, sizeof r), card_note(random_note(rng))};
    }

    const FileRef& f = files[step.file];
    say(fd, "B " + std::string(1, static_cast<char>(step.op)) + " " + std::to_string(step.file) +
                " " + std::to_string(step.rid) + " " + hex(step.after.record) + " " +
                hex(step.after.note) + "\n");
    if (step.op != Op::kAdd && step.op != Op::kRefusedAdd) {
      f.file->read_by_pointer(static_cast<platform::RecordPointer>(step.rid));
      if (platform::error_code() != 0) fail_in_child(fd, "read " + std::to_string(step.rid));
    }
    if (step.op != Op::kDelete) {
      std::memcpy(f.record, step.after.record.data(), f.record_size);
      if (f.note) std::memcpy(f.note, step.after.note.data(), f.note_size);
    }
    switch (step.op) {
      case Op::kAdd:
      case Op::kRefusedAdd:
        f.file->add();
        break;
      case Op::kChange:
      case Op::kRefusedChange:
        f.file->change();
        break;
      case Op::kDelete:
        f.file->remove();
        break;
    }
    const bool refused = step.op == Op::kRefusedAdd || step.op == Op::kRefusedChange;
    if (platform::error_code() != (refused ? 40 : 0)) fail_in_child(fd, "write");

    Table& t = model[step.file];
    switch (step.op) {
      case Op::kAdd:
        step.rid = f.file->pointer();
        t[step.rid] = step.after;
        break;
      case Op::kChange:
        t[step.rid] = step.after;
        break;
      case Op::kDelete:
        t.erase(step.rid);
        break;
      default:
        break;
    }
    say(fd, "E " + std::to_string(step.rid) + "\n");
  }
}

// ---- the parent: kill, then look at what is left ---------------------------------------------

struct Stats {
  int kills = 0;
  int before_first_write = 0;
  int between_writes = 0;
  int inside_write = 0;
  int in_flight_done = 0;
  int in_flight_undone = 0;
  int64_t completed = 0;
};

// What one child said before it died.
struct Transcript {
  bool opened = false;
  std::vector<Step> completed;
  std::optional<Step> in_flight;
  std::string failure;
};

Transcript parse(const std::string& text) {
  Transcript t;
  std::istringstream in(text);
  std::string line;
  std::optional<Step> begun;
  while (std::getline(in, line)) {
    if (in.eof()) break;  // a line without its newline was never written whole
    std::istringstream words(line);
    std::string tag;
    words >> tag;
    if (tag == "O") {
      t.opened = true;
    } else if (tag == "F") {
      t.failure = line;
    } else if (tag == "B") {
      std::string op, record, note;
      Step s{};
      words >> op >> s.file >> s.rid >> record >> note;
      s.op = static_cast<Op>(op.at(0));
      s.after = {unhex(record), unhex(note)};
      begun = s;
    } else if (tag == "E" && begun) {
      words >> begun->rid;
      t.completed.push_back(*begun);
      begun.reset();
    }
  }
  t.in_flight = begun;
  return t;
}

void apply_step(Model& model, const Step& s) {
  Table& t = model[s.file];
  switch (s.op) {
    case Op::kAdd:
      t[s.rid] = s.after;
      break;
    case Op::kChange:
      t[s.rid] = s.after;
      break;
    case Op::kDelete:
      t.erase(s.rid);
      break;
    default:
      break;  // refused: nothing changes
  }
}

// After a kill: the seven files open without an error, and hold `model` with the step in
// flight either wholly done or not at all. Returns the model of what they hold.
Model check_collection(const Model& model, const std::optional<Step>& in_flight, Stats& stats) {
  const std::vector<FileRef> files = all_file_refs();
  for (const FileRef& f : files) {
    f.file->open();
    EXPECT_EQ(platform::error_code(), 0)
        << f.file->name() << " does not open: " << platform::error_text();
  }
  if (::testing::Test::HasFailure()) {
    close_all();
    return model;
  }

  Model found;
  for (const FileRef& f : files) found.push_back(read_all(f));

  Model done = model;
  if (in_flight) {
    Step s = *in_flight;
    if (s.op == Op::kAdd) {
      // The pointer an add would have got: the one record found that the model lacks.
      const Table& t = found[s.file];
      for (const auto& [rid, stored] : t)
        if (!model[s.file].count(rid)) s.rid = rid;
      if (s.rid != 0) {
        for (const auto& [rid, stored] : model[s.file])
          EXPECT_GT(s.rid, rid) << "an added record took the pointer of an earlier one";
      }
    }
    if (s.op != Op::kAdd || s.rid != 0) apply_step(done, s);
  }
  const bool as_before = found == model;
  const bool as_after = found == done;
  for (size_t i = 0; i < files.size(); ++i) {
    EXPECT_TRUE(found[i] == model[i] || found[i] == done[i])
        << files[i].file->name() << " holds " << describe(found[i]) << ", expected "
        << describe(model[i]) << (in_flight ? " or " + describe(done[i]) : std::string());
  }
  EXPECT_TRUE(as_before || as_after) << "the operation in flight is there only in part";
  if (in_flight && found == model) ++stats.in_flight_undone;
  if (in_flight && found != model) ++stats.in_flight_done;

  for (size_t i = 0; i < files.size(); ++i) expect_keys_agree(files[i], found[i]);

  std::set<int64_t> numbers;
  for (const auto& [rid, card] : found[kCards])
    EXPECT_TRUE(numbers.insert(record_number_of(card)).second)
        << "record number " << record_number_of(card) << " is there twice";

  close_all();
  return found;
}

int kills_per_test(int default_kills) {
  if (const char* v = std::getenv("HOBBYDEX_CRASH_KILLS"); v && *v)
    return std::max(1, std::atoi(v));
  return default_kills;
}

// The seed of the run's choices; each test draws from it with a number of its own.
uint64_t run_seed() {
  static const uint64_t seed = [] {
    if (const char* v = std::getenv("HOBBYDEX_CRASH_SEED"); v && *v)
      return static_cast<uint64_t>(std::strtoull(v, nullptr, 10));
    return static_cast<uint64_t>(std::random_device{}());
  }();
  return seed;
}

std::string round_trace(int round) {
  return "seed " + std::to_string(run_seed()) + ", round " + std::to_string(round);
}

// How long the child lives: up to a few milliseconds (most kills then fall into the opening
// of the files), now and then long enough for many operations; or until it has begun its n-th
// operation and then up to about as long as a write takes (a few milliseconds, for the fsync
// calls of every file), which spreads kills over every part of a write.
struct KillPlan {
  std::chrono::microseconds delay;
  int after_begins;  // 0: by time only
};

KillPlan plan_kill(std::mt19937_64& rng) {
  const int64_t kind = between(rng, 0, 19);
  if (kind < 4) return {std::chrono::microseconds(between(rng, 0, 3000)), 0};
  if (kind < 6) return {std::chrono::microseconds(between(rng, 3000, 60000)), 0};
  return {std::chrono::microseconds(between(rng, 0, 10000)), static_cast<int>(between(rng, 1, 8))};
}

// Runs `child` in a child process and kills it as planned; returns everything it said.
template <class Child>
std::string run_and_kill(const KillPlan& plan, Child&& child) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return {};
  }
  fcntl(fds[0], F_SETPIPE_SZ, 1 << 20);
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    child(fds[1]);
    _exit(0);
  }
  close(fds[1]);

  std::string said;
  using Clock = std::chrono::steady_clock;
  auto deadline = Clock::now() + plan.delay;
  int begins = 0;
  bool counting = plan.after_begins > 0;
  bool open = true;
  auto take = [&](int timeout_ms) {
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return;
    char buf[65536];
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) {
      open = false;
      return;
    }
    const size_t from = said.size();
    said.append(buf, static_cast<size_t>(n));
    for (size_t i = from; i < said.size(); ++i)
      if (said[i] == 'B' && (i == 0 || said[i - 1] == '\n')) ++begins;
  };
  for (;;) {
    if (counting) {
      if (begins >= plan.after_begins) {
        counting = false;
        deadline = Clock::now() + plan.delay;
      } else if (!open) {
        break;
      } else {
        take(50);
        continue;
      }
    }
    const auto now = Clock::now();
    if (now >= deadline || !open) break;
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - now);
    if (left.count() > 1000) {
      take(static_cast<int>(left.count() / 1000));
    } else {
      // The last moments are spun rather than slept, for kills finer than a millisecond.
      while (Clock::now() < deadline) {
      }
    }
  }
  kill(pid, SIGKILL);
  while (open) take(-1);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)) {
    ADD_FAILURE() << "the child ended by itself (status " << status << "): " << said;
  }
  return said;
}

// Runs `body` in a child process; what it returned, or -1 when it did not end normally.
template <class Body>
int in_child(Body&& body) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) _exit(body() & 0xFF);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class Crash : public ::testing::Test {
 protected:
  TestDirectory dir_{"hobbydex-crash"};  // first: made before, removed after everything else

  void SetUp() override {
    platform::set_backend(&screen_);
    screen_.close();  // a stop box ends the program instead of waiting for a key
  }
  void TearDown() override {
    close_all();
    platform::set_backend(nullptr);
  }

  // Kills a child working on the collection `kills` times, checking the files after each.
  void kill_repeatedly(int kills, int test_number) {
    ASSERT_NO_FATAL_FAILURE(create_all());
    close_all();
    Model model(all_file_refs().size());
    std::mt19937_64 rng(run_seed() * 4 + test_number);
    Stats stats;
    for (int round = 0; round < kills; ++round) {
      SCOPED_TRACE(round_trace(round));
      const KillPlan plan = plan_kill(rng);
      const uint64_t child_seed = rng();
      const std::string said =
          run_and_kill(plan, [&](int fd) { work_until_killed(fd, model, child_seed); });
      const Transcript t = parse(said);
      ASSERT_EQ(t.failure, "") << "the child met an error while it worked";
      ++stats.kills;
      if (!t.opened || (t.completed.empty() && !t.in_flight)) ++stats.before_first_write;
      if (t.opened && !t.in_flight && !t.completed.empty()) ++stats.between_writes;
      if (t.in_flight) ++stats.inside_write;
      stats.completed += static_cast<int64_t>(t.completed.size());
      for (const Step& s : t.completed) apply_step(model, s);
      model = check_collection(model, t.in_flight, stats);
      ASSERT_FALSE(HasFailure());
    }
    std::printf(
        "%d kills: %d before the first write, %d between writes, %d inside a write "
        "(%d found done, %d found undone); %lld writes completed; %zu cards left\n",
        stats.kills, stats.before_first_write, stats.between_writes, stats.inside_write,
        stats.in_flight_done, stats.in_flight_undone, static_cast<long long>(stats.completed),
        model[kCards].size());
  }

  // The next start opens the collection, creating what it must, and finds it empty; so does
  // the start after it, with nothing to create or repair.
  void expect_next_start_makes_an_empty_collection() {
    ASSERT_EQ(start_stops(screen_), "") << listing();
    for (const FileRef& f : all_file_refs()) {
      EXPECT_TRUE(f.file->is_open()) << f.file->name();
      EXPECT_EQ(f.file->record_count(), 0) << f.file->name();
    }
    close_all();
    Model empty(all_file_refs().size());
    Stats stats;
    check_collection(empty, std::nullopt, stats);
  }

  platform::HeadlessBackend screen_;
};

// Several tests of the same kind, so that CTest runs them side by side.
constexpr int kKillsPerTest = 50;

TEST_F(Crash, KilledWhileWorkingOnTheCollection1) {
  kill_repeatedly(kills_per_test(kKillsPerTest), 1);
}
TEST_F(Crash, KilledWhileWorkingOnTheCollection2) {
  kill_repeatedly(kills_per_test(kKillsPerTest), 2);
}
TEST_F(Crash, KilledWhileWorkingOnTheCollection3) {
  kill_repeatedly(kills_per_test(kKillsPerTest), 3);
}

// The first start in an empty directory creates the seven files; a kill while it does so must
// leave a directory the next start opens (creating what is missing) without a stop box.
TEST_F(Crash, KilledDuringTheFirstStart) {
  std::mt19937_64 rng(run_seed() * 4);
  const int kills = kills_per_test(kKillsPerTest);
  int unfinished = 0;
  for (int round = 0; round < kills; ++round) {
    SCOPED_TRACE(round_trace(round));
    for (const auto& e : fs::directory_iterator(".")) fs::remove_all(e.path());
    const KillPlan plan{std::chrono::microseconds(between(rng, 0, 150000)), 0};
    const std::string said = run_and_kill(plan, [](int fd) {
      G_OPENFILES();
      say(fd, "O\n");
      for (;;) pause();
    });
    if (!parse(said).opened) ++unfinished;
    SCOPED_TRACE("files left by the kill: " + listing());
    expect_next_start_makes_an_empty_collection();
    ASSERT_FALSE(HasFailure());
  }
  std::printf("%d kills, %d of them before the files were made\n", kills, unfinished);
}

// The same, at the two moments that matter, without chance: the files just opened and still
// empty, and the files half written with the journals beside them that say so.
TEST_F(Crash, FirstStartKilledBeforeAnyFileHeldAPage) {
  for (const char* name : {"CARDFILE.DAT", "CARDFILE.K01", "CARDFILE.K05", "CARDFILE.MEM"})
    write_file(name, "");
  expect_next_start_makes_an_empty_collection();
  for (const auto& e : fs::directory_iterator(".")) fs::remove_all(e.path());
  write_file("CARDFILE.DAT", "");
  expect_next_start_makes_an_empty_collection();
}

TEST_F(Crash, FirstStartKilledWithItsFilesHalfWritten) {
  // A writer that dies inside its first transaction over an empty data file and key file,
  // after SQLite has had to write pages of both (a cache of a few pages spills them).
  const int status = in_child([] {
    sqlite3* db = nullptr;
    if (sqlite3_open("CARDFILE.DAT", &db) != SQLITE_OK) return 1;
    const char* sql =
        "ATTACH 'CARDFILE.K01' AS k1; PRAGMA main.cache_size=2; PRAGMA k1.cache_size=2;"
        "BEGIN IMMEDIATE;"
        "CREATE TABLE main.records(x); CREATE TABLE k1.entries(x);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300)"
        "  INSERT INTO main.records SELECT randomblob(900) FROM n;"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300)"
        "  INSERT INTO k1.entries SELECT randomblob(900) FROM n;";
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) return 2;
    _exit(0);  // no commit, no rollback: as killed
  });
  ASSERT_EQ(status, 0);
  ASSERT_TRUE(fs::exists("CARDFILE.DAT-journal")) << listing();
  ASSERT_TRUE(fs::exists("CARDFILE.K01-journal")) << listing();
  ASSERT_GT(fs::file_size("CARDFILE.DAT"), 0u);
  ASSERT_GT(fs::file_size("CARDFILE.K01"), 0u);
  expect_next_start_makes_an_empty_collection();
}

// A data file that holds nothing beside a note file that holds notes is no unfinished first
// start: the start stops, and the notes are left as they are.
TEST_F(Crash, AnEmptyDataFileBesideNotesStopsTheStartAndKeepsTheNotes) {
  G_OPENFILES();
  SCF::RECORD = SCF::Record{};
  NOTES = "A NOTE TO KEEP";
  CARDFILE.add();
  ASSERT_EQ(platform::error_code(), 0);
  close_all();
  write_file("CARDFILE.DAT", "");
  const std::string notes = read_file("CARDFILE.MEM");
  EXPECT_EQ(start_stops(screen_), "'Cannot Open CARDFILE.DAT - Error: INVALID DAT");
  close_all();
  EXPECT_EQ(read_file("CARDFILE.MEM"), notes);
}

}  // namespace
