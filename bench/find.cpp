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

// The figures, declared before the collection is built.
struct Declared {
  const char* id;
  const char* what;
  bool key_served;  // a query whose order a key of the file gives
};
constexpr Declared kDeclared[] = {
    {"10a", "loc=(one box), location order", true},
    {"10b", "co=(one company), company order", true},
    {"10c", "year:(one year), year order", true},
    {"10d", "name:(3 letters), name order", true},
    {"10e", "a word of the notes, every field, value order", false},
    {"10f", "gain>0 -dup, gain order", false},
    {"10g", "every card (the empty query), name order", false},
};

struct Query {
  std::string id;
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
        {"10a", "loc=\"" + loc + "\"", query::Order::Location,
         " FROM records r WHERE r.LOCATION = ?1", "r.LOCATION, " + by_name, loc},
        {"10b", "co=\"" + company + "\"", query::Order::Company,
         " FROM records r WHERE r.ISSUECOMPANY = ?1",
         "r.ISSUECOMPANY, r.ISSUEYEAR, r.CATEGORY, r.CARDNUMBER, " + by_name, company},
        {"10c", "year:" + year, query::Order::Year, " FROM records r WHERE r.ISSUEYEAR = " + year,
         "r.ISSUEYEAR, " + by_name, ""},
        {"10d", "name:" + name, query::Order::Name,
         " FROM records r WHERE instr(r.LASTNAME, ?1) > 0 OR instr(r.FIRSTNAME, ?1) > 0", by_name,
         name},
        {"10e", "show", query::Order::Value,
         " FROM records r LEFT JOIN notes n ON n.rid = r.rid WHERE " + words,
         "r.VALUE DESC, " + by_name, "SHOW"},
        {"10f", "gain>0 -dup", query::Order::Gain,
         " FROM records r WHERE round(r.VALUE * 100) - round(r.COST * 100) > 0 AND r.rid NOT IN "
         "(SELECT rid FROM (SELECT rid, count(*) OVER (PARTITION BY CATEGORY, ISSUECOMPANY, "
         "ISSUEYEAR, CARDNUMBER) AS c FROM records) WHERE c > 1)",
         "r.VALUE - r.COST DESC, " + by_name, ""},
        {"10g", "", query::Order::Name, " FROM records r", by_name, ""},
    };
  }();
  return list;
}

void BM_Find(benchmark::State& state) {
  for (auto _ : state) {
    double total = 0;
    for (const Query& q : queries()) {
      Figure& f = figure(q.id);
      const query::Parsed parsed = query::parse(q.text);
      if (parsed.error) {
        failed(q.id, parsed.error->message);
        continue;
      }
      // Ours: the found cards with the count and totals, then the first page read.
      const Stopwatch watch;
      query::Result found;
      query::find_cards(parsed.tree, q.order, found);
      for (size_t i = 0; i < found.cards.size() && i < kPage; ++i)
        CARDFILE.read_by_pointer(found.cards[i]);
      const double t = watch.elapsed().wall;
      if (platform::error_code() != 0) {
        failed(q.id, "error " + std::to_string(platform::error_code()));
        continue;
      }
      f.ours.push_back(t);
      total += t;

      // Bare: the first page, then the count and totals.
      const Stopwatch bare_watch;
      Db& db = bare_db();
      Stmt page = db.prepare("SELECT r.*" + q.from_where + " ORDER BY " + q.order_by + " LIMIT " +
                             std::to_string(kPage));
      Stmt count = db.prepare("SELECT count(*), sum(r.COST), sum(r.VALUE)" + q.from_where);
      if (!q.bound.empty()) {
        page.bind_text(1, q.bound);
        count.bind_text(1, q.bound);
      }
      int64_t sum = 0;
      while (page.step()) sum += touch_row(page.get());
      int64_t counted = count.step() ? sqlite3_column_int64(count.get(), 0) : -1;
      f.bare.push_back(bare_watch.elapsed().wall);
      benchmark::DoNotOptimize(sum);
      f.note = std::to_string(found.cards.size()) + " cards";
      // The bare duplicates compare card numbers as stored, ours without leading zeros: the
      // benchmark's card numbers have none, so the counts agree.
      if (counted != static_cast<int64_t>(found.cards.size()))
        failed(q.id, "found " + std::to_string(found.cards.size()) + ", bare SQL " +
                         std::to_string(counted));
    }
    state.SetIterationTime(total > 0 ? total : 1e-9);
  }
}

}  // namespace

void declare_find_figures() {
  constexpr double ms = 1e-3;
  for (const Declared& d : kDeclared)
    declare(d.id, std::string("FIND ") + d.what + ": found, totals, 1st page", Clock::kWall,
            d.key_served ? 50 * ms : 0, "page LIMIT 12 + count/sum");
}

void register_find_benchmarks() {
  register_group("10_find_queries", BM_Find);
}

}  // namespace bench
