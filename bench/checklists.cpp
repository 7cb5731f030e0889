#include "checklists.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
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

// The sets of the checklists: the first 50 sets the cards have, in record order.
const std::vector<Set>& sets() {
  static const std::vector<Set> out = [] {
    std::vector<Set> s;
    std::set<Set> seen;
    for (const SCF::Record& r : collection().cards) {
      const Set set{trimmed(r.CATEGORY.view()), trimmed(r.ISSUECOMPANY.view()),
                    r.ISSUEYEAR.value()};
      if (seen.insert(set).second) s.push_back(set);
      if (s.size() == kChecklists) break;
    }
    return s;
  }();
  return out;
}

// The checklists' files made (when missing) and filled once.
void make_checklists() {
  static bool made = false;
  if (made) return;
  made = true;
  for (platform::IndexedFile* f : {&WANTLIST, &WANTS}) {
    if (f->is_open()) continue;
    f->open();
    if (platform::error_code() == platform::StoreError::kFileNotFound) f->create();
    if (platform::error_code() == platform::StoreError::kRebuildKeys) f->rebuild_keys();
    if (platform::error_code() != 0)
      return failed("13a", f->name() + ": " + platform::error_text());
  }
  int list = 0;
  int want = 0;
  WANTLIST.add_all(
      [&] {
        if (list == kChecklists) return false;
        const Set& s = sets()[static_cast<size_t>(list)];
        WANTLIST.clear();
        (void)WNL::CHECKLISTNUMBER.set_scaled(list + 1);
        char name[32];
        std::snprintf(name, sizeof name, "SET %02d", list + 1);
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
          if (want == kChecklists * kWantsEach) return false;
          const int n = want % kWantsEach;
          WANTS.clear();
          (void)WNT::CHECKLISTNUMBER.set_scaled(want / kWantsEach + 1);
          WNT::CARDNUMBER = std::to_string(1 + n * 5);
          WNT::PLAYER = "WANTED PLAYER " + std::to_string(n);
          (void)WNT::PRICE.set_scaled(n < kPricedEach ? 100 + n : 0);
          ++want;
          return true;
        }}});
  if (platform::error_code() != 0) failed("13a", "the checklists: " + platform::error_text());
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

// The bare SQL's copies of the sets: one SELECT of each set's cards by the company index.
size_t bare_copies(const std::vector<Set>& of, std::map<Set, std::set<std::string>>& owned) {
  Stmt q = bare_db().prepare(
      "SELECT CARDNUMBER, CARDGRADE FROM records WHERE ISSUECOMPANY = ?1 AND ISSUEYEAR = ?2 AND "
      "CATEGORY = ?3");
  size_t rows = 0;
  for (const Set& s : of) {
    q.reset();
    q.bind_text(1, std::get<1>(s));
    q.bind_int(2, std::get<2>(s));
    q.bind_text(3, std::get<0>(s));
    while (q.step()) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(q.get(), 0));
      owned[s].insert(query::card_number_key(text ? text : ""));
      ++rows;
    }
  }
  return rows;
}

std::string printer_file() {
  return (collection().dir / "WANTLIST.PRN").string();
}

void BM_Checklists(benchmark::State& state) {
  make_checklists();
  for (auto _ : state) {
    double total = 0;
    {
      const Stopwatch watch;
      const std::vector<Row> rows = window_rows();
      const double t = watch.elapsed().wall;
      if (rows.size() != kChecklists) failed("13a", std::to_string(rows.size()) + " checklists");
      figure("13a").ours.push_back(t);
      total += t;
      size_t owned = 0;
      for (const Row& r : rows) owned += r.owned;
      const Stopwatch bare_watch;
      std::map<Set, std::set<std::string>> bare_owned;
      const size_t copies = bare_copies(sets(), bare_owned);
      figure("13a").bare.push_back(bare_watch.elapsed().wall);
      size_t bare_numbers = 0;
      for (const auto& [set, numbers] : bare_owned)
        for (const std::string& n : numbers)
          bare_numbers += n.size() <= 3 && std::atoi(n.c_str()) <= 792;
      figure("13a").note = std::to_string(owned) + " numbers owned of " +
                           std::to_string(kChecklists * 792) + ", " + std::to_string(copies) +
                           " copies";
      if (owned != bare_numbers)
        failed("13a", std::to_string(owned) + " owned, bare SQL " + std::to_string(bare_numbers));
    }
    {
      const Stopwatch watch;
      const size_t n = grid(1);
      const double t = watch.elapsed().wall;
      figure("13b").ours.push_back(t);
      total += t;
      benchmark::DoNotOptimize(n);
      const Stopwatch bare_watch;
      std::map<Set, std::set<std::string>> bare_owned;
      bare_copies({sets().front()}, bare_owned);
      figure("13b").bare.push_back(bare_watch.elapsed().wall);
    }
    {
      const std::string path = printer_file();
      std::filesystem::remove(path);
      setenv("HOBBYDEX_PRINTER", path.c_str(), 1);
      const Stopwatch watch;
      reports::print_want_list(std::nullopt);
      const double t = watch.elapsed().wall;
      figure("13c").ours.push_back(t);
      total += t;
      std::error_code ec;
      figure("13c").note =
          std::to_string(std::filesystem::file_size(path, ec) / 1024) + " KiB printed";
      // The bare SQL: the sets' copies, then each checklist's missing numbers written ten to
      // a line to a file.
      const Stopwatch bare_watch;
      std::map<Set, std::set<std::string>> bare_owned;
      bare_copies(sets(), bare_owned);
      std::FILE* out = std::fopen((collection().dir / "BARE.PRN").string().c_str(), "w");
      for (const Set& s : sets()) {
        std::fprintf(out, "%s %s %lld\r\n", std::get<0>(s).c_str(), std::get<1>(s).c_str(),
                     static_cast<long long>(std::get<2>(s)));
        int in_line = 0;
        for (int n = 1; n <= 792; ++n) {
          if (bare_owned[s].count(std::to_string(n))) continue;
          std::fprintf(out, "%-7d", n);
          if (++in_line == 10) {
            std::fputs("\r\n", out);
            in_line = 0;
          }
        }
        std::fputs("\r\n", out);
      }
      std::fclose(out);
      figure("13c").bare.push_back(bare_watch.elapsed().wall);
    }
    state.SetIterationTime(total > 0 ? total : 1e-9);
  }
}

}  // namespace

void declare_checklist_figures() {
  declare("13a", "CHECKLISTS: 50 rows of 792 numbers, progress, cost", Clock::kWall, 0.050,
          "SELECT number, grade of each set's cards (company index), 50 times");
  declare("13b", "one checklist's grid: numbers, copies, wants", Clock::kWall, 0.020,
          "the same SELECT for its one set");
  declare("13c", "WANT LIST of every checklist printed to a file", Clock::kWall, 0.300,
          "the 50 SELECTs, then each set's missing numbers ten to a line to a file");
}

void register_checklist_benchmarks() {
  register_group("13_checklists", BM_Checklists);
}

}  // namespace bench
