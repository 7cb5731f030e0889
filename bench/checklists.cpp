#include "checklists.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "bare.h"
#include "data/checklists.h"
#include "data/files.h"
#include "data/query.h"
#include "data/wants.h"
#include "figures.h"
#include "fixture.h"
#include "reports/want_list.h"
#include "session.h"

namespace bench {

namespace {

constexpr int kChecklists = 50;
constexpr int kWantsEach = 150;
constexpr int kPricedEach = 37;

using Set = std::tuple<std::string, std::string, int64_t>;  // category, company, year

std::string trimmed(std::string_view v) {
  while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
  return std::string(v);
}

// The sets the cards have, the first 50 in record order.
std::vector<Set> first_sets() {
  std::vector<Set> s;
  std::set<Set> seen;
  for (const SCF::Record& r : collection().cards) {
    const Set set{trimmed(r.CATEGORY.view()), trimmed(r.ISSUECOMPANY.view()), r.ISSUEYEAR.value()};
    if (seen.insert(set).second) s.push_back(set);
    if (s.size() == kChecklists) break;
  }
  return s;
}

// The checklists the figures read: those another group of figures left in the collection, or
// else 50 of 792 numbers (1-792) of the first 50 sets, with 150 wants each, 37 of them priced,
// made here and taken away again after the last repetition (made: true).
struct Checklists {
  std::vector<Set> sets;
  std::vector<std::vector<std::string>> numbers;  // of each checklist, as its list names them
  bool made = false;
};

Checklists& checklists() {
  static Checklists c = [] {
    Checklists out;
    for (platform::IndexedFile* f : {&WANTLIST, &WANTS}) {
      if (f->is_open()) continue;
      f->open();
      if (platform::error_code() == platform::StoreError::kFileNotFound) f->create();
      if (platform::error_code() == platform::StoreError::kRebuildKeys) f->rebuild_keys();
      if (platform::error_code() != 0) failed("13c", f->name() + ": " + platform::error_text());
    }
    if (checklist::read_checklists().empty()) {
      out.made = true;
      const std::vector<Set> sets = first_sets();
      size_t list = 0;
      int want = 0;
      WANTLIST.add_all(
          [&] {
            if (list == sets.size()) return false;
            const Set& s = sets[list];
            WANTLIST.clear();
            (void)WNL::CHECKLISTNUMBER.set_scaled(static_cast<int64_t>(list) + 1);
            char name[32];
            std::snprintf(name, sizeof name, "SET %02zu", list + 1);
            WNL::CHECKLISTNAME = name;
            WNL::CATEGORY = std::get<0>(s);
            WNL::COMPANY = std::get<1>(s);
            (void)WNL::YEAR.set_scaled(std::get<2>(s));
            WNL::TARGETGRADE = "NM";
            NUMBERLIST = "1-792";
            ++list;
            return true;
          },
          {{&WANTS, [&] {
              if (want == static_cast<int>(sets.size()) * kWantsEach) return false;
              const int n = want % kWantsEach;
              WANTS.clear();
              (void)WNT::CHECKLISTNUMBER.set_scaled(want / kWantsEach + 1);
              WNT::CARDNUMBER = std::to_string(1 + n * 5);
              WNT::PLAYER = "WANTED PLAYER " + std::to_string(n);
              (void)WNT::PRICE.set_scaled(n < kPricedEach ? 100 + n : 0);
              ++want;
              return true;
            }}});
      if (platform::error_code() != 0) failed("13c", "the checklists: " + platform::error_text());
    }
    for (const checklist::Checklist& l : checklist::read_checklists()) {
      out.sets.push_back({l.category, l.company, l.year});
      out.numbers.push_back(l.list.numbers);
    }
    return out;
  }();
  return c;
}

// After the last repetition: the checklists made here taken away, so that a later group of
// figures finds the collection as it was.
void after_repetition() {
  static int runs = 0;
  if (++runs < kReps || !checklists().made) return;
  for (platform::IndexedFile* f : {&WANTLIST, &WANTS}) f->remove_files();
}

// The rows of the CHECKLISTS window: each checklist with its owned numbers, its size and its
// cost to finish (the priced wants of its missing numbers).
struct Row {
  size_t owned = 0, size = 0, priced = 0;
  int64_t cost = 0;
};

std::vector<Row> window_rows() {
  const std::vector<checklist::Checklist> lists = checklist::read_checklists();
  const std::vector<std::string> order = checklist::read_grade_order();
  std::map<int64_t, std::vector<checklist::Copy>> copies = checklist::read_copies(lists);
  const checklist::Wants wants = checklist::read_wants();
  std::vector<Row> rows;
  for (const checklist::Checklist& c : lists) {
    const checklist::Progress p = checklist::progress(c, copies[c.number], order);
    Row row{p.owned, p.size(), 0, 0};
    for (const checklist::NumberState& n : p.numbers) {
      if (n.owned()) continue;
      const auto w = wants.find({c.number, n.number});
      if (w != wants.end() && w->second.price != 0) {
        ++row.priced;
        row.cost += w->second.price;
      }
    }
    rows.push_back(row);
  }
  return rows;
}

// One checklist's grid: its numbers with their copies and its wants.
size_t grid(int64_t number) {
  std::vector<checklist::Checklist> lists = checklist::read_checklists();
  std::erase_if(lists, [&](const checklist::Checklist& c) { return c.number != number; });
  const std::vector<std::string> order = checklist::read_grade_order();
  std::map<int64_t, std::vector<checklist::Copy>> copies = checklist::read_copies(lists);
  const checklist::Wants wants = checklist::read_wants(number);
  if (lists.empty()) return 0;
  const checklist::Progress p = checklist::progress(lists.front(), copies[number], order);
  return p.owned + wants.size();
}

Db& bare_db() {
  static Db db(collection().bare_path.string());
  return db;
}

// The bare SQL's copies of the sets: one SELECT of each set's cards by the company index, how
// many of each card number (made a key as the checklists compare them).
size_t bare_copies(const std::vector<Set>& of, std::vector<std::map<std::string, int>>& owned) {
  Stmt q = bare_db().prepare(
      "SELECT CARDNUMBER, CARDGRADE FROM records WHERE ISSUECOMPANY = ?1 AND ISSUEYEAR = ?2 AND "
      "CATEGORY = ?3");
  size_t rows = 0;
  owned.assign(of.size(), {});
  for (size_t i = 0; i < of.size(); ++i) {
    q.reset();
    q.bind_text(1, std::get<1>(of[i]));
    q.bind_int(2, std::get<2>(of[i]));
    q.bind_text(3, std::get<0>(of[i]));
    while (q.step()) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(q.get(), 0));
      ++owned[i][query::card_number_key(text ? text : "")];
      ++rows;
    }
  }
  return rows;
}

// A printout of every checklist to a file: its time, and the size printed in the note.
double printed(const char* id, const char* file, void (*print)(std::optional<int64_t>)) {
  const std::string path = (collection().dir / file).string();
  std::filesystem::remove(path);
  setenv("HOBBYDEX_PRINTER", path.c_str(), 1);
  const Stopwatch watch;
  print(std::nullopt);
  const double t = watch.elapsed().wall;
  figure(id).ours.push_back(t);
  std::error_code ec;
  figure(id).note = std::to_string(std::filesystem::file_size(path, ec) / 1024) + " KiB printed";
  return t;
}

// The bare SQL of a printout: the sets' copies, then a line for each checklist and its
// missing (or, `spares`, its repeated) numbers ten to a line, to a file.
double bare_printed(const Checklists& lists, bool spares) {
  const Stopwatch watch;
  std::vector<std::map<std::string, int>> owned;
  bare_copies(lists.sets, owned);
  std::FILE* out = std::fopen((collection().dir / "BARE.PRN").string().c_str(), "w");
  for (size_t i = 0; i < lists.sets.size(); ++i) {
    const Set& s = lists.sets[i];
    std::fprintf(out, "%s %s %lld\r\n", std::get<0>(s).c_str(), std::get<1>(s).c_str(),
                 static_cast<long long>(std::get<2>(s)));
    int in_line = 0;
    for (const std::string& n : lists.numbers[i]) {
      const auto held = owned[i].find(n);
      const int copies = held == owned[i].end() ? 0 : held->second;
      if (spares ? copies < 2 : copies > 0) continue;
      std::fprintf(out, "%-7s", n.c_str());
      if (++in_line == 10) {
        std::fputs("\r\n", out);
        in_line = 0;
      }
    }
    std::fputs("\r\n", out);
  }
  std::fclose(out);
  return watch.elapsed().wall;
}

void BM_Checklists(benchmark::State& state) {
  const Checklists& lists = checklists();
  for (auto _ : state) {
    double total = printed("13c", "WANTLIST.PRN", reports::print_want_list);
    figure("13c").bare.push_back(bare_printed(lists, false));
    total += printed("13d", "TRADELIST.PRN", reports::print_trade_list);
    figure("13d").bare.push_back(bare_printed(lists, true));
    {
      const Stopwatch watch;
      const std::vector<Row> rows = window_rows();
      const double t = watch.elapsed().wall;
      figure("13e").ours.push_back(t);
      total += t;
      size_t owned = 0;
      for (const Row& r : rows) owned += r.owned;
      const Stopwatch bare_watch;
      std::vector<std::map<std::string, int>> bare_owned;
      const size_t copies = bare_copies(lists.sets, bare_owned);
      figure("13e").bare.push_back(bare_watch.elapsed().wall);
      size_t bare_numbers = 0, size = 0;
      for (size_t i = 0; i < lists.sets.size(); ++i) {
        size += lists.numbers[i].size();
        for (const std::string& n : lists.numbers[i]) bare_numbers += bare_owned[i].count(n);
      }
      figure("13e").note = std::to_string(rows.size()) + " checklists, " + std::to_string(owned) +
                           " of " + std::to_string(size) + " numbers owned, " +
                           std::to_string(copies) + " copies";
      if (owned != bare_numbers)
        failed("13e", std::to_string(owned) + " owned, bare SQL " + std::to_string(bare_numbers));
    }
    {
      const Stopwatch watch;
      benchmark::DoNotOptimize(grid(1));
      const double t = watch.elapsed().wall;
      figure("13f").ours.push_back(t);
      total += t;
      const Stopwatch bare_watch;
      std::vector<std::map<std::string, int>> bare_owned;
      bare_copies({lists.sets.front()}, bare_owned);
      figure("13f").bare.push_back(bare_watch.elapsed().wall);
    }
    state.SetIterationTime(total > 0 ? total : 1e-9);
  }
  after_repetition();
}

}  // namespace

void declare_checklist_figures() {
  declare("13c", "WANT LIST of every checklist printed to a file", Clock::kWall, 0.300,
          "the sets' card numbers (company index), each set's missing numbers ten to a line to a "
          "file");
  declare("13d", "TRADE LIST of every checklist printed to a file", Clock::kWall, 0,
          "the same, each set's numbers held twice or more");
  declare("13e", "  CHECKLISTS' 50 rows alone: progress, cost", Clock::kWall, 0.050,
          "the sets' card numbers (company index)");
  declare("13f", "  one grid's data alone: numbers, copies, wants", Clock::kWall, 0.020,
          "the same for its one set");
}

void register_checklist_benchmarks() {
  register_group("13_checklists", BM_Checklists);
}

}  // namespace bench
