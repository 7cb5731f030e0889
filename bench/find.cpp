#include "find.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bare.h"
#include "data/files.h"
#include "data/query.h"
#include "figures.h"
#include "fixture.h"
#include "session.h"

namespace bench {

namespace {

constexpr int kPage = 12;
constexpr int kShortRounds = 10;  // rounds of a short query a repetition
constexpr double kShort = 5e-3;   // seconds

// The figures, declared before the collection is built: for each query its first page (the
// window shows it at once) and its count with the totals (shown next).
struct Declared {
  const char* id;        // the first page
  const char* count_id;  // the count and totals
  const char* what;
  bool key_served;  // a query whose cards a key of the file gives
};
constexpr Declared kDeclared[] = {
    {"10a", "10l", "loc=(one box), location order", true},
    {"10b", "10m", "co=(one company), company order", true},
    {"10c", "10n", "year:(one year), year order", true},
    {"10d", "10o", "name:(3 letters), name order", true},
    {"10e", "10p", "a word of the notes, every field, value order", false},
    {"10f", "10q", "gain>0 -dup, gain order", false},
    {"10g", "10r", "every card (the empty query), name order", false},
};

struct Query {
  std::string id, count_id;
  std::string text;  // the query (code page 437; the benchmark's texts are ASCII)
  query::Order order;
  // The bare SQL: the FROM and WHERE over records r (and notes n), its ORDER BY, and the one
  // text bound as ?1 (empty: none).
  std::string from_where, order_by, bound;
};

Db& bare_db() {
  static Db db(collection().bare_path.string());
  return db;
}

std::string trimmed(std::string_view v) {
  while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
  return std::string(v);
}

const std::vector<Query>& queries() {
  static const std::vector<Query> list = [] {
    const Collection& c = collection();
    const SCF::Record& card = c.cards[0];
    const std::string loc = trimmed(card.LOCATION.trimmed());
    const std::string company = trimmed(card.ISSUECOMPANY.trimmed());
    const std::string year = std::to_string(card.ISSUEYEAR.scaled());
    const std::string name = trimmed(card.LASTNAME.trimmed()).substr(0, 3);
    const std::string by_name = "r.LASTNAME, r.FIRSTNAME, r.ISSUEYEAR, r.RECORDNUMBER";
    const std::string words =
        "instr(r.LASTNAME, ?1) > 0 OR instr(r.FIRSTNAME, ?1) > 0 OR instr(r.CARDTEAM, ?1) > 0 OR "
        "instr(r.ISSUECOMPANY, ?1) > 0 OR instr(r.CARDNUMBER, ?1) > 0 OR "
        "instr(r.LOCATION, ?1) > 0 OR instr(r.CATEGORY, ?1) > 0 OR instr(r.CARDGRADE, ?1) > 0 OR "
        "instr(coalesce(n.note, ''), ?1) > 0";
    return std::vector<Query>{
        {"10a", "10l", "loc=\"" + loc + "\"", query::Order::Location,
         " FROM records r WHERE r.LOCATION = ?1", "r.LOCATION, " + by_name, loc},
        {"10b", "10m", "co=\"" + company + "\"", query::Order::Company,
         " FROM records r WHERE r.ISSUECOMPANY = ?1",
         "r.ISSUECOMPANY, r.ISSUEYEAR, r.CATEGORY, r.CARDNUMBER, " + by_name, company},
        {"10c", "10n", "year:" + year, query::Order::Year,
         " FROM records r WHERE r.ISSUEYEAR = " + year, "r.ISSUEYEAR, " + by_name, ""},
        {"10d", "10o", "name:" + name, query::Order::Name,
         " FROM records r WHERE instr(r.LASTNAME, ?1) > 0 OR instr(r.FIRSTNAME, ?1) > 0", by_name,
         name},
        {"10e", "10p", "show", query::Order::Value,
         " FROM records r LEFT JOIN notes n ON n.rid = r.rid WHERE " + words,
         "r.VALUE DESC, " + by_name, "SHOW"},
        {"10f", "10q", "gain>0 -dup", query::Order::Gain,
         " FROM records r WHERE round(r.VALUE * 100) - round(r.COST * 100) > 0 AND r.rid NOT IN "
         "(SELECT rid FROM (SELECT rid, count(*) OVER (PARTITION BY CATEGORY, ISSUECOMPANY, "
         "ISSUEYEAR, CARDNUMBER) AS c FROM records) WHERE c > 1)",
         "round(r.VALUE * 100) - round(r.COST * 100) DESC, " + by_name, ""},
        {"10g", "10r", "", query::Order::Name, " FROM records r", by_name, ""},
    };
  }();
  return list;
}

// The record numbers of a page read by pointer, in its order.
std::vector<int64_t> page_numbers(const std::vector<platform::RecordPointer>& page) {
  std::vector<int64_t> numbers;
  for (platform::RecordPointer p : page) {
    CARDFILE.read_by_pointer(p);
    numbers.push_back(SCF::RECORDNUMBER.scaled());
  }
  return numbers;
}

// One round of a query: ours and the bare SQL's, each figure's sample added; false when ours
// failed.
bool run_query(const Query& q, const query::Parsed& parsed, double& spent) {
  Figure& page_figure = figure(q.id);
  Figure& count_figure = figure(q.count_id);
  // Ours: the first page, read by pointer; then the count with the totals.
  const Stopwatch page_watch;
  query::Result page;
  query::first_cards(parsed.tree, q.order, kPage, page);
  const std::vector<int64_t> numbers = page_numbers(page.cards);
  const double page_time = page_watch.elapsed().wall;
  const bool page_ok = platform::error_code() == 0;
  const Stopwatch count_watch;
  query::Result counted;
  query::count_cards(parsed.tree, counted);
  const double count_time = count_watch.elapsed().wall;
  const bool count_ok = platform::error_code() == 0;
  if (!page_ok || !count_ok) {
    const std::string why = "error " + std::to_string(platform::error_code());
    failed(q.id, why);
    failed(q.count_id, why);
    return false;
  }
  page_figure.ours.push_back(page_time);
  count_figure.ours.push_back(count_time);
  spent += page_time + count_time;

  // Bare: the first page, then the count and totals.
  Db& db = bare_db();
  const Stopwatch bare_page_watch;
  Stmt bare_page = db.prepare("SELECT r.*" + q.from_where + " ORDER BY " + q.order_by + " LIMIT " +
                              std::to_string(kPage));
  if (!q.bound.empty()) bare_page.bind_text(1, q.bound);
  int64_t sum = 0;
  std::vector<int64_t> bare_numbers;
  while (bare_page.step()) {
    sum += touch_row(bare_page.get());
    bare_numbers.push_back(sqlite3_column_int64(bare_page.get(), 1));  // RECORDNUMBER
  }
  page_figure.bare.push_back(bare_page_watch.elapsed().wall);
  const Stopwatch bare_count_watch;
  Stmt count = db.prepare("SELECT count(*), sum(r.COST), sum(r.VALUE)" + q.from_where);
  if (!q.bound.empty()) count.bind_text(1, q.bound);
  const int64_t bare_count = count.step() ? sqlite3_column_int64(count.get(), 0) : -1;
  count_figure.bare.push_back(bare_count_watch.elapsed().wall);
  benchmark::DoNotOptimize(sum);
  page_figure.note = std::to_string(numbers.size()) + " cards";
  count_figure.note = std::to_string(counted.count) + " cards";
  // The bare duplicates compare card numbers as stored, ours without leading zeros: the
  // benchmark's card numbers have none, so the counts agree.
  if (bare_count != counted.count)
    failed(q.count_id,
           "found " + std::to_string(counted.count) + ", bare SQL " + std::to_string(bare_count));
  if (numbers != bare_numbers) failed(q.id, "the first page is not the bare SQL's");
  return true;
}

void BM_Find(benchmark::State& state) {
  for (auto _ : state) {
    double total = 0;
    for (const Query& q : queries()) {
      const query::Parsed parsed = query::parse(q.text);
      if (parsed.error) {
        failed(q.id, parsed.error->message);
        failed(q.count_id, parsed.error->message);
        continue;
      }
      // A query answered within a few milliseconds is asked a few times more, interleaved with
      // the bare SQL, so that the medians of such short times hold still.
      double spent = 0;
      if (!run_query(q, parsed, spent)) continue;
      total += spent;
      for (int round = 1; round < kShortRounds && spent < kShort; ++round) {
        double more = 0;
        if (!run_query(q, parsed, more)) break;
        total += more;
      }
    }
    state.SetIterationTime(total > 0 ? total : 1e-9);
  }
}

}  // namespace

void declare_find_figures() {
  constexpr double ms = 1e-3;
  for (const Declared& d : kDeclared)
    declare(d.id, std::string("FIND ") + d.what + ": 1st page", Clock::kWall,
            d.key_served ? 50 * ms : 0, "SELECT ... ORDER BY ... LIMIT 12")
        .ratio_aim = 1.5;
  for (const Declared& d : kDeclared)
    declare(d.count_id, std::string("FIND ") + d.what + ": count, totals", Clock::kWall, 0,
            "SELECT count(*), sum(COST), sum(VALUE) ...")
        .ratio_aim = 1.5;
}

void register_find_benchmarks() {
  register_group("10_find_queries", BM_Find);
}

}  // namespace bench
