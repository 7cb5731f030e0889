/*
 * Times one interactive session in two steps: the start that brings up the checklist window, then
 * the Enter that opens a grid. Each repetition then runs plain SQL for the same sets, and the wall
 * times go to figures 13a and 13b. checklists() settles on the first call which sets are used,
 * filling the files if they hold no checklist, and after_repetition() later removes what was made.
 * The declarations should run before the benchmarks, or figure() adds placeholder rows without
 * aims.
 */
#include "checklists_window.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "bare.h"
#include "data/checklists.h"
#include "data/files.h"
#include "data/open_files.h"
#include "figures.h"
#include "fixture.h"
#include "platform/ui/keys.h"
#include "session.h"
#include "tracking/tracking.h"

namespace bench {

namespace {

constexpr int kChecklists = 50;
constexpr int kWantsEach = 150;
constexpr int kPricedEach = 37;
constexpr const char* kList = "1-792";

using Set = std::tuple<std::string, std::string, int64_t>;  // category, company, year

std::string trimmed(std::string_view v) {
  while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
  return std::string(v);
}

// The 50 sets with the most cards.
std::vector<Set> largest_sets() {
  std::map<Set, int> cards;
  for (const SCF::Record& r : collection().cards)
    ++cards[{trimmed(r.CATEGORY.view()), trimmed(r.ISSUECOMPANY.view()), r.ISSUEYEAR.value()}];
  std::vector<std::pair<int, Set>> by_size;
  for (const auto& [set, n] : cards) by_size.push_back({-n, set});
  // Counts are negated, so ascending order puts the largest set first: 300 cards sort as -300,
  // before -200. Equal counts fall back to category, company and year, which keeps the choice
  // repeatable.
  std::sort(by_size.begin(), by_size.end());
  std::vector<Set> out;
  for (int i = 0; i < kChecklists && i < static_cast<int>(by_size.size()); ++i)
    out.push_back(by_size[static_cast<size_t>(i)].second);
  return out;
}

// The checklists the figures open: those another group of figures left in the collection, or
// else 50 of 792 numbers (1-792) of the 50 largest sets, with 150 wants each, 37 of them
// priced, made here and taken away again after the last repetition.
struct Made {
  std::vector<Set> sets;
  bool made = false;
};

Made& checklists() {
  static Made m = [] {
    Made out;
    G_OPENFILES2(WANTLIST);
    G_OPENFILES2(WANTS);
    // Lists already present are used untouched, and made stays false so that after_repetition()
    // leaves them alone.
    if (checklist::read_checklists().empty()) {
      out.made = true;
      const std::vector<Set> s = largest_sets();
      size_t list = 0;
      int want = 0;
      WANTLIST.add_all(
          [&] {
            if (list == s.size()) return false;
            WANTLIST.clear();
            (void)WNL::CHECKLISTNUMBER.set_scaled(static_cast<int64_t>(list) + 1);
            WNL::CHECKLISTNAME = "SET " + std::to_string(1000 + list);
            WNL::CATEGORY = std::get<0>(s[list]);
            WNL::COMPANY = std::get<1>(s[list]);
            (void)WNL::YEAR.set_scaled(std::get<2>(s[list]));
            WNL::TARGETGRADE = "NM";
            NUMBERLIST = kList;
            ++list;
            return true;
          },
          {{&WANTS, [&] {
              // Wants run in blocks of 150, one block per list: 50 sets give 7,500. Want 151 has n
              // = 1 and belongs to list 2, with card number 6 and scaled price 101.
              if (want == static_cast<int>(s.size()) * kWantsEach) return false;
              const int n = want % kWantsEach;
              WANTS.clear();
              (void)WNT::CHECKLISTNUMBER.set_scaled(want / kWantsEach + 1);
              // Steps of 5 spread the wants from 1 to 746, inside the list's 1-792.
              WNT::CARDNUMBER = std::to_string(1 + n * 5);
              WNT::PLAYER = "WANTED PLAYER " + std::to_string(n);
              (void)WNT::PRICE.set_scaled(n < kPricedEach ? 100 + n : 0);
              ++want;
              return true;
            }}});
      if (platform::error_code() != 0) failed("13a", "the checklists: " + platform::error_text());
    }
    // Read back even when just written, so both cases give the sets in the order read_checklists()
    // returns them.
    for (const checklist::Checklist& l : checklist::read_checklists())
      out.sets.push_back({l.category, l.company, l.year});
    return out;
  }();
  return m;
}

// After the last repetition: the checklists made here taken away, so that a later group of
// figures finds the collection as it was.
void after_repetition() {
  static int runs = 0;
  // The count relies on one call per repetition: with kReps at 5, the first four calls return here
  // and the fifth cleans up.
  if (++runs < kReps || !checklists().made) return;
  for (platform::IndexedFile* f : {&WANTLIST, &WANTS}) f->remove_files();
}

Db& bare_db() {
  static Db db(collection().bare_path.string());
  return db;
}

// The bare SQL's part: the card numbers of every set, as the window reads them.
int64_t bare_set_numbers(const std::vector<Set>& sets) {
  Stmt numbers = bare_db().prepare(
      "SELECT CARDNUMBER FROM records WHERE CATEGORY = ?1 AND ISSUECOMPANY = ?2 AND ISSUEYEAR = "
      "?3");
  int64_t rows = 0;
  for (const Set& s : sets) {
    // SQLite rejects new bindings on a statement that has been stepped and not reset, so this must
    // come before the binds.
    numbers.reset();
    numbers.bind_text(1, std::get<0>(s));
    numbers.bind_text(2, std::get<1>(s));
    numbers.bind_int(3, std::get<2>(s));
    while (numbers.step()) rows += touch_row(numbers.get());
  }
  return rows;
}

void BM_ChecklistsWindow(benchmark::State& state) {
  collection();
  // Fetched before the session starts, so making the lists is not part of the opening time.
  const std::vector<Set>& sets = checklists().sets;
  for (auto _ : state) {
    Session s(CHECKLISTS);
    const Span open = s.started();
    figure("13a").ours.push_back(open.wall);
    const Span grid = s.key(platform::kEnter);
    figure("13b").ours.push_back(grid.wall);
    // Both times are already stored, but a failure status makes print_table() show the reason
    // instead of their median.
    if (s.finished() || !s.ok())
      for (const char* id : {"13a", "13b"})
        failed(id, s.error().empty() ? "the window ended or stopped answering" : s.error());
    // The session is stopped before the stopwatches start, to keep it out of the SQL timings.
    s.stop();
    const Stopwatch all;
    benchmark::DoNotOptimize(bare_set_numbers(sets));
    figure("13a").bare.push_back(all.elapsed().wall);
    const Stopwatch one;
    benchmark::DoNotOptimize(bare_set_numbers({sets.front()}));
    figure("13b").bare.push_back(one.elapsed().wall);
    state.SetIterationTime(open.wall > 0 ? open.wall : 1e-9);
  }
  after_repetition();
}

}  // namespace

void declare_checklists_window_figures() {
  constexpr double ms = 1e-3;
  declare("13a", "SET CHECKLISTS, 50 checklists of 792: open (rows made, 1st page)", Clock::kWall,
          50 * ms, "the 50 sets' card numbers");
  declare("13b", "A checklist's grid, 792 numbers: open (copies, wants, 1st page)", Clock::kWall,
          20 * ms, "the set's card numbers");
}

void register_checklists_window_benchmarks() {
  // One group serves both figures because the grid is opened from the window, so a filter selects
  // or drops them together.
  register_group("13a_checklists_window", BM_ChecklistsWindow);
}

}  // namespace bench
