#include "history.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bare.h"
#include "data/files.h"
#include "data/value_history.h"
#include "figures.h"
#include "fixture.h"
#include "session.h"

namespace bench {

namespace {

constexpr double ms = 1e-3;
constexpr int kChanges = 20;          // rows of the card whose history is read
constexpr int kDays = 5 * 365 + 1;    // daily rows of the worth
constexpr size_t kCard = 31415;       // the card whose history is read
constexpr size_t kSavedCard = 27182;  // the card whose value is saved

// A connection of its own to the collection's data file, for the baselines and the set-up.
Db& data_db() {
  static Db db((collection().dir / "CARDFILE.DAT").string());
  return db;
}

// The card's value changed kChanges times, so that its history has rows to read.
void give_card_history() {
  const Collection& c = collection();
  SCF::RECORDNUMBER = c.cards[kCard].RECORDNUMBER;
  CARDFILE.read_by_key(SCF::RIN);
  for (int i = 0; i < kChanges; ++i) {
    (void)SCF::VALUE.set_scaled(1000 + i);
    CARDFILE.change();
  }
}

// Five years of daily rows of the worth, ending today (written once, beside the fixture's).
void give_daily_rows() {
  Db& db = data_db();
  db.exec("BEGIN IMMEDIATE");
  Stmt insert = db.prepare(
      "INSERT OR REPLACE INTO days(day, records, cost, value) VALUES (date('now', 'localtime', "
      "'-' || ?1 || ' days'), 99999, 123456700 + ?1, 234567800 + ?1 * 7)");
  for (int d = 1; d <= kDays; ++d) {
    insert.bind_int(1, d);
    insert.run();
    insert.reset();
  }
  db.exec("COMMIT");
}

void BM_History(benchmark::State& state) {
  static const bool ready = [] {
    give_card_history();
    give_daily_rows();
    return true;
  }();
  (void)ready;
  const platform::RecordPointer card = static_cast<platform::RecordPointer>(kCard) + 1;
  Stmt rows =
      data_db().prepare("SELECT label, day, old, new FROM history WHERE rid = ?1 ORDER BY rowid");
  Stmt days = data_db().prepare("SELECT day, records, cost, value FROM days ORDER BY day");
  for (auto _ : state) {
    Figure& a = figure("14a");
    Stopwatch watch;
    const std::vector<value_history::Change> history = value_history::read_card_history(card);
    a.ours.push_back(watch.elapsed().wall);
    a.note = std::to_string(history.size()) + " rows";
    if (history.size() < kChanges + 1) failed("14a", std::to_string(history.size()) + " rows");
    int64_t sum = 0;
    const Stopwatch bare_rows;
    rows.bind_int(1, card);
    while (rows.step()) sum += touch_row(rows.get());
    rows.reset();
    a.bare.push_back(bare_rows.elapsed().wall);

    Figure& b = figure("14b");
    const Stopwatch months_watch;
    const std::vector<value_history::Month> months = value_history::read_months();
    const double t = months_watch.elapsed().wall;
    b.ours.push_back(t);
    b.note = std::to_string(months.size()) + " months";
    if (months.size() < 60) failed("14b", std::to_string(months.size()) + " months");
    const Stopwatch bare_days;
    while (days.step()) sum += touch_row(days.get());
    days.reset();
    b.bare.push_back(bare_days.elapsed().wall);
    benchmark::DoNotOptimize(sum);
    state.SetIterationTime(t > 0 ? t : 1e-9);
  }
}

// The triggers of the history, as the data file holds them, to set aside and put back.
std::vector<std::string> history_triggers() {
  std::vector<std::string> sql;
  Stmt s = data_db().prepare(
      "SELECT sql FROM sqlite_schema WHERE type = 'trigger' AND (name LIKE 'records_history_%' "
      "OR name LIKE 'records_days_%') ORDER BY name");
  while (s.step()) sql.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0)));
  return sql;
}

// Saves of a changed value (the store's change of the card read, as the card form's F10 makes
// it), each durable: with the history's triggers, and in the same run with them set aside.
void BM_SaveChangedValue(benchmark::State& state) {
  const Collection& c = collection();
  Figure& f = figure("8j");
  const std::vector<std::string> triggers = history_triggers();
  if (triggers.size() != 6) failed("8j", std::to_string(triggers.size()) + " history triggers");
  int64_t value = 5000;
  const auto save = [&] {
    SCF::RECORDNUMBER = c.cards[kSavedCard].RECORDNUMBER;
    CARDFILE.read_by_key(SCF::RIN);
    (void)SCF::VALUE.set_scaled(++value);
    const Stopwatch watch;
    CARDFILE.change();
    const double t = watch.elapsed().wall;
    if (platform::error_code() != 0) failed("8j", platform::error_text());
    return t;
  };
  for (auto _ : state) {
    const double with = save();
    f.ours.push_back(with);
    CARDFILE.release_hints();
    for (const char* t :
         {"records_history_added", "records_history_changed", "records_history_removed",
          "records_days_added", "records_days_changed", "records_days_removed"})
      data_db().exec(std::string("DROP TRIGGER ") + t);
    f.bare.push_back(save());
    for (const std::string& sql : triggers) data_db().exec(sql);
    state.SetIterationTime(with > 0 ? with : 1e-9);
  }
}

}  // namespace

void declare_history_figures() {
  declare("8j", "CARDFORM's save of a changed value, with its history row (store change)",
          Clock::kWall, 0, "the same save with the history's triggers set aside")
      .ratio_aim = 1.2;
  declare("14a", "a card's value history (21 rows and more) at 99,999 cards", Clock::kWall, 5 * ms,
          "SELECT ... FROM history WHERE rid = ? ORDER BY rowid");
  declare("14b", "the worth month by month over five years of daily rows", Clock::kWall, 50 * ms,
          "SELECT ... FROM days ORDER BY day");
}

void register_history_benchmarks() {
  register_group("8j_save_changed_value", BM_SaveChangedValue);
  register_group("14ab_value_history", BM_History);
}

}  // namespace bench
