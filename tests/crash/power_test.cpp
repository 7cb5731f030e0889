// Power loss: the collection works through a disk that loses power at a random moment (see
// power_vfs.h) of an add, change, delete or key rebuild, or between them; the disk then holds
// each file as of its last sync with a random part of the writes since, and the directory as of
// its last sync. The next start must open the collection, hold every write it acknowledged and
// none in part, and have key files that agree with the records.
//
// HOBBYDEX_POWER_CUTS sets the number of cuts of each test (default: about 300 in all);
// HOBBYDEX_POWER_SEED=n makes the same choices again as the run whose failure named seed n.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "data/files.h"
#include "platform/store/store.h"
#include "power_vfs.h"
#include "support/collection.h"

namespace {

using namespace collection;

enum class Op : uint8_t { kAdd, kChange, kDelete, kRebuild };

struct Step {
  Op op;
  int file;
  int64_t rid = 0;  // changed or deleted; for an add, the pointer it got (0 unknown)
  Stored after;
};

void apply_step(Model& model, const Step& s) {
  Table& t = model[s.file];
  if (s.op == Op::kAdd || s.op == Op::kChange) t[s.rid] = s.after;
  if (s.op == Op::kDelete) t.erase(s.rid);
}

int64_t any_rid(std::mt19937_64& rng, const Table& t) {
  auto it = t.begin();
  std::advance(it, between(rng, 0, static_cast<int64_t>(t.size()) - 1));
  return it->first;
}

// A random step on the collection `model` holds: cards (with notes, eight keys and changes
// that touch only the data file), teams (one key), checklists and wants, and now and then a
// rebuild of the card keys.
Step choose(std::mt19937_64& rng, const Model& model) {
  const Table& cards = model[kCards];
  const Table& teams = model[kTeams];
  const int64_t roll = between(rng, 0, 99);
  Step s{Op::kAdd, kCards, 0, {}};
  if (roll < 5) {
    s.op = Op::kRebuild;
  } else if (roll < 20) {
    s.file = kTeams;
    TMS::Record r;
    r.TEAMS = random_team_name(rng);
    s.after = {bytes_of(&r, sizeof r), {}};
    if (!teams.empty() && roll >= 12) {
      s.op = roll < 16 ? Op::kChange : Op::kDelete;
      s.rid = any_rid(rng, teams);
    }
  } else if (roll < 28) {
    // Checklists (two unique keys and a note) and wants (a unique key of two fields).
    FileStep c = checklist_step(rng, model);
    s.file = c.file;
    s.op = c.kind == StepKind::Add      ? Op::kAdd
           : c.kind == StepKind::Change ? Op::kChange
                                        : Op::kDelete;
    s.rid = c.rid;
    s.after = std::move(c.after);
  } else if (cards.empty() || roll < (cards.size() > 40 ? 35 : 55)) {
    const SCF::Record r = new_card(rng, highest_record_number(cards) + 1);
    s.after = {bytes_of(&r, sizeof r), card_note(random_note(rng))};
  } else if (roll < 90) {
    s.op = Op::kChange;
    s.rid = any_rid(rng, cards);
    const Stored& old = cards.at(s.rid);
    SCF::Record r;
    std::memcpy(&r, old.record.data(), sizeof r);
    if (roll < 75) {
      set(r.VALUE, between(rng, 0, 99999));  // in no key: the data file alone changes
      s.after = {bytes_of(&r, sizeof r), old.note};
    } else {
      mutate_card(rng, r);
      s.after = {bytes_of(&r, sizeof r),
                 between(rng, 0, 1) ? card_note(random_note(rng)) : old.note};
    }
  } else {
    s.op = Op::kDelete;
    s.rid = any_rid(rng, cards);
  }
  return s;
}

// Does a step; false when it failed (as it must once the power is gone).
bool run_step(Step& s) {
  const FileRef f = all_file_refs()[s.file];
  if (s.op == Op::kRebuild) {
    f.file->rebuild_keys();
    return platform::error_code() == 0;
  }
  if (s.op != Op::kAdd) {
    f.file->read_by_pointer(s.rid);
    if (platform::error_code() != 0) return false;
  }
  if (s.op != Op::kDelete) {
    std::memcpy(f.record, s.after.record.data(), f.record_size);
    if (f.note) std::memcpy(f.note, s.after.note.data(), f.note_size);
  }
  if (s.op == Op::kAdd) f.file->add();
  if (s.op == Op::kChange) f.file->change();
  if (s.op == Op::kDelete) f.file->remove();
  if (platform::error_code() != 0) return false;
  if (s.op == Op::kAdd) s.rid = f.file->pointer();
  return true;
}

// Opens the seven files as the start does: open, create when missing, rebuild the keys when
// asked to.
bool open_all() {
  for (const FileRef& f : all_file_refs()) {
    f.file->open();
    if (platform::error_code() == platform::StoreError::kFileNotFound) f.file->create();
    if (platform::error_code() == platform::StoreError::kRebuildKeys) f.file->rebuild_keys();
    if (platform::error_code() != 0) return false;
  }
  return true;
}

struct Stats {
  int cuts = 0, inside = 0, done = 0, undone = 0, between = 0;
  int64_t acknowledged = 0;
};

// The next start after a cut: every file opens, holds `model` with the step in flight wholly
// or not at all, and its keys agree. The model of what the files hold.
Model check_next_start(const Model& model, std::optional<Step> in_flight, Stats& stats) {
  for (const FileRef& f : all_file_refs()) {
    f.file->open();
    if (platform::error_code() == platform::StoreError::kRebuildKeys) f.file->rebuild_keys();
    EXPECT_EQ(platform::error_code(), 0)
        << f.file->name() << " does not open: " << platform::error_text() << "; " << listing();
  }
  if (::testing::Test::HasFailure()) return model;
  Model found;
  for (const FileRef& f : all_file_refs()) found.push_back(read_all(f));
  Model done = model;
  if (in_flight && in_flight->op == Op::kAdd) {
    for (const auto& [rid, stored] : found[in_flight->file])
      if (!model[in_flight->file].count(rid)) in_flight->rid = rid;
  }
  if (in_flight && (in_flight->op != Op::kAdd || in_flight->rid != 0)) apply_step(done, *in_flight);
  for (size_t i = 0; i < found.size(); ++i) {
    EXPECT_TRUE(found[i] == model[i] || found[i] == done[i])
        << all_file_refs()[i].file->name() << " holds " << describe(found[i]) << ", acknowledged "
        << describe(model[i]);
    expect_keys_agree(all_file_refs()[i], found[i]);
  }
  EXPECT_TRUE(found == model || found == done) << "the write in flight is there only in part";
  if (in_flight) ++(found == model ? stats.undone : stats.done);
  close_all();
  return found;
}

uint64_t run_seed() {
  static const uint64_t seed = [] {
    if (const char* v = std::getenv("HOBBYDEX_POWER_SEED"); v && *v)
      return static_cast<uint64_t>(std::strtoull(v, nullptr, 10));
    return static_cast<uint64_t>(std::random_device{}());
  }();
  return seed;
}

int cuts_per_test() {
  if (const char* v = std::getenv("HOBBYDEX_POWER_CUTS"); v && *v) return std::max(1, std::atoi(v));
  return 100;
}

class PowerLoss : public ::testing::Test {
 protected:
  TestDirectory dir_{"hobbydex-power"};

  void SetUp() override { power_vfs::install(); }
  void TearDown() override {
    close_all();
    power_vfs::settle();
  }

  void cut_repeatedly(int cuts, int test_number) {
    ASSERT_NO_FATAL_FAILURE(create_all());
    close_all();
    power_vfs::settle();
    Model model(all_file_refs().size());
    std::mt19937_64 rng(run_seed() * 4 + test_number);
    Stats stats;
    for (int round = 0; round < cuts; ++round) {
      SCOPED_TRACE("seed " + std::to_string(run_seed()) + ", round " + std::to_string(round));
      // The cut falls in one of the steps, at any of its calls that change a file or a
      // directory, or after it (in a later step, or between two steps at the end).
      const int steps = 6;
      const int64_t cut_step = between(rng, 0, steps - 1);
      const int64_t cut_call = between(rng, 1, 280);  // an add of a card makes some 250
      power_vfs::cut_at(0);
      std::optional<Step> in_flight;
      if (open_all()) {
        for (int i = 0; i < steps; ++i) {
          if (i == cut_step) power_vfs::cut_at(cut_call);
          Step s = choose(rng, model);
          in_flight = s;
          if (!run_step(s)) {
            ASSERT_TRUE(power_vfs::cut())
                << "a step failed with the power on: " << platform::error_code() << " "
                << platform::error_text();
            break;
          }
          in_flight.reset();
          apply_step(model, s);
          ++stats.acknowledged;
        }
      } else {
        ASSERT_TRUE(power_vfs::cut())
            << "the open failed with the power on: " << platform::error_text();
      }
      if (in_flight) ++stats.inside;
      if (!in_flight) ++stats.between;
      power_vfs::cut_now();  // if it has not come yet: between two writes
      close_all();
      power_vfs::materialize(rng);
      ++stats.cuts;
      model = check_next_start(model, in_flight, stats);
      power_vfs::settle();
      ASSERT_FALSE(HasFailure());
    }
    std::printf(
        "%d cuts: %d inside a write (%d found done, %d undone), %d between writes; "
        "%lld writes acknowledged; %zu cards left\n",
        stats.cuts, stats.inside, stats.done, stats.undone, stats.between,
        static_cast<long long>(stats.acknowledged), model[kCards].size());
  }
};

// A change that writes the data file alone commits by deleting its journal: a cut right after
// it must not bring the journal back (and with it the card as it was).
TEST_F(PowerLoss, AChangeOfTheDataFileAloneSurvivesACutRightAfterIt) {
  std::mt19937_64 rng(run_seed());
  ASSERT_TRUE(open_all()) << platform::error_text();
  close_all();
  power_vfs::settle();  // the files are made for good
  ASSERT_TRUE(open_all()) << platform::error_text();
  Model model(all_file_refs().size());
  Step add{Op::kAdd, kCards, 0, {}};
  const SCF::Record card = new_card(rng, 1);
  add.after = {bytes_of(&card, sizeof card), card_note("KEPT")};
  ASSERT_TRUE(run_step(add));
  apply_step(model, add);
  close_all();
  power_vfs::settle();
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_TRUE(open_all());
    Step change{Op::kChange, kCards, add.rid, model[kCards].at(add.rid)};
    SCF::Record r;
    std::memcpy(&r, change.after.record.data(), sizeof r);
    set(r.VALUE, 100 + round);
    change.after.record = bytes_of(&r, sizeof r);
    ASSERT_TRUE(run_step(change));
    apply_step(model, change);
    power_vfs::cut_now();
    close_all();
    power_vfs::materialize(rng);
    Stats stats;
    model = check_next_start(model, std::nullopt, stats);
    power_vfs::settle();
    ASSERT_FALSE(HasFailure());
  }
}

// A revalue (many values in one transaction) cut at any of its calls or after it: the next start
// finds every new value, each with its history row, or none of them; never a value without its
// row, never a row without its value.
TEST_F(PowerLoss, ARevalueCutAnywhereLeavesEveryNewValueWithItsHistoryRowOrNone) {
  std::mt19937_64 rng(run_seed() * 4 + 5);
  ASSERT_TRUE(open_all()) << platform::error_text();
  close_all();
  power_vfs::settle();
  ASSERT_TRUE(open_all()) << platform::error_text();
  Model model(all_file_refs().size());
  for (int n = 1; n <= 40; ++n) {
    Step add{Op::kAdd, kCards, 0, {}};
    const SCF::Record card = new_card(rng, n);
    add.after = {bytes_of(&card, sizeof card), card_note("")};
    ASSERT_TRUE(run_step(add));
    apply_step(model, add);
  }
  close_all();
  power_vfs::settle();
  int64_t rows = 40, done_rounds = 0;
  const int rounds = std::max(1, cuts_per_test() / 2);
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("seed " + std::to_string(run_seed()) + ", round " + std::to_string(round));
    ASSERT_TRUE(open_all()) << platform::error_text();
    Model done = model;
    std::vector<platform::NewValue> values;
    int64_t changes = 0;
    for (auto& [rid, stored] : done[kCards]) {
      SCF::Record r;
      std::memcpy(&r, stored.record.data(), sizeof r);
      const int64_t old = r.VALUE.scaled();
      set(r.VALUE, between(rng, 0, 9999999));
      changes += r.VALUE.scaled() != old;
      values.push_back({rid, r.VALUE.scaled()});
      stored.record = bytes_of(&r, sizeof r);
    }
    power_vfs::cut_at(between(rng, 1, 60));
    int64_t changed = 0, difference = 0;
    CARDFILE.set_values(values, &changed, &difference);
    const bool acknowledged = platform::error_code() == 0;
    power_vfs::cut_now();
    close_all();
    power_vfs::materialize(rng);
    ASSERT_TRUE(open_all()) << platform::error_text() << "; " << listing();
    const Table found = read_all(all_file_refs()[kCards]);
    EXPECT_TRUE(found == done[kCards] || (!acknowledged && found == model[kCards]))
        << "the revalue is there only in part (acknowledged: " << acknowledged << ")";
    expect_keys_agree(all_file_refs()[kCards], found);
    const bool kept = found == done[kCards];
    rows += kept ? changes : 0;
    done_rounds += kept;
    EXPECT_EQ(expect_history_kept(found), rows);
    close_all();
    power_vfs::settle();
    model[kCards] = found;
    ASSERT_FALSE(HasFailure());
  }
  std::printf("%d cuts of a revalue of 40 values: %lld found done\n", rounds,
              static_cast<long long>(done_rounds));
}

// The disk model itself: a database of one file, written alone, commits by deleting its
// journal; with synchronous=FULL that deletion is not synced to the directory, the journal comes
// back after the cut and the next open rolls the acknowledged write back. EXTRA syncs it.
// (The store's writes span every file of a logical file and commit through a super-journal,
// whose deletion SQLite always syncs.)
int64_t value_after_cut(const char* synchronous) {
  std::mt19937_64 rng(run_seed());
  sqlite3* db = nullptr;
  const std::string setup = std::string("PRAGMA journal_mode=DELETE; PRAGMA synchronous=") +
                            synchronous + "; CREATE TABLE IF NOT EXISTS t(v); DELETE FROM t;" +
                            "INSERT INTO t VALUES (1);";
  EXPECT_EQ(sqlite3_open("ONE.DB", &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, setup.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  power_vfs::settle();
  EXPECT_EQ(sqlite3_open("ONE.DB", &db), SQLITE_OK);
  const std::string update =
      std::string("PRAGMA synchronous=") + synchronous + "; UPDATE t SET v = 2;";
  EXPECT_EQ(sqlite3_exec(db, update.c_str(), nullptr, nullptr, nullptr),
            SQLITE_OK);  // acknowledged
  power_vfs::cut_now();
  sqlite3_close(db);
  power_vfs::materialize(rng);
  EXPECT_EQ(sqlite3_open("ONE.DB", &db), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  int64_t v = -1;
  if (sqlite3_prepare_v2(db, "SELECT v FROM t", -1, &s, nullptr) == SQLITE_OK &&
      sqlite3_step(s) == SQLITE_ROW)
    v = sqlite3_column_int64(s, 0);
  sqlite3_finalize(s);
  sqlite3_close(db);
  power_vfs::settle();
  return v;
}

TEST_F(PowerLoss, TheDiskKeepsAJournalWhoseDeletionTheDirectoryNeverSaw) {
  EXPECT_EQ(value_after_cut("FULL"), 1) << "the model lets the journal's deletion survive";
  EXPECT_EQ(value_after_cut("EXTRA"), 2);
}

TEST_F(PowerLoss, CutWhileWorkingOnTheCollection1) {
  cut_repeatedly(cuts_per_test(), 1);
}
TEST_F(PowerLoss, CutWhileWorkingOnTheCollection2) {
  cut_repeatedly(cuts_per_test(), 2);
}
TEST_F(PowerLoss, CutWhileWorkingOnTheCollection3) {
  cut_repeatedly(cuts_per_test(), 3);
}

}  // namespace
