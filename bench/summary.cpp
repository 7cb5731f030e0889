/*
 * Times the grouping of the cards in two ways, each beside a GROUP BY on a plain SQLite connection
 * that both share. BM_Summary calls summarise directly for each row of a table of groupings, while
 * BM_SummaryWindow sends Tab keys to the running window and times the last one. A grouping whose
 * number of groups differs from the SQL's is reported as failed, and so is a window that does not
 * show the expected heading.
 */
#include "summary.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bare.h"
#include "data/files.h"
#include "data/summary.h"
#include "figures.h"
#include "fixture.h"
#include "platform/ui/keys.h"
#include "session.h"
#include "tracking/tracking.h"

namespace bench {

namespace {

// The by and query fields must ask the same question as columns and where, or the two group counts
// will differ and the figure fails.
struct Grouping {
  const char* id;
  summary::By by;
  const char* query;    // the summary's query (empty: every card)
  const char* columns;  // the bare SQL's GROUP BY
  const char* where;    // the bare SQL's WHERE
};
// A where of "1" is true for every row. Only 12j narrows the cards, with value>50 for the summary
// and VALUE > 50 for the SQL.
constexpr Grouping kGroupings[] = {
    {"12a", summary::By::Team, "", "CARDTEAM", "1"},
    {"12b", summary::By::Year, "", "ISSUEYEAR", "1"},
    {"12c", summary::By::Category, "", "CATEGORY", "1"},
    {"12d", summary::By::Company, "", "ISSUECOMPANY", "1"},
    {"12e", summary::By::Grade, "", "CARDGRADE", "1"},
    {"12f", summary::By::Location, "", "LOCATION", "1"},
    {"12g", summary::By::Player, "", "LASTNAME, FIRSTNAME", "1"},
    {"12h", summary::By::Bought, "", "YEARBOUGHT", "1"},
    {"12i", summary::By::Set, "", "ISSUEYEAR, ISSUECOMPANY, CATEGORY", "1"},
    {"12j", summary::By::Team, "value>50", "CARDTEAM", "VALUE > 50"},
};

// Opened on the first call, when the collection's path can be asked for, and then kept for all
// later queries.
Db& bare_db() {
  static Db db(collection().bare_path.string());
  return db;
}

// One iteration makes all ten groupings. Each figure gets its own time, and the iteration reports
// their sum.
void BM_Summary(benchmark::State& state) {
  for (auto _ : state) {
    double total = 0;
    for (const Grouping& g : kGroupings) {
      Figure& f = figure(g.id);
      const query::Parsed parsed = query::parse(g.query);
      const Stopwatch watch;
      summary::Summary s;
      summary::summarise(parsed.tree, g.by, summary::Sort::Value, s);
      const double t = watch.elapsed().wall;
      // A failed grouping adds no sample on either side and nothing to the total.
      if (platform::error_code() != 0) {
        failed(g.id, "error " + std::to_string(platform::error_code()));
        continue;
      }
      f.ours.push_back(t);
      total += t;

      const Stopwatch bare_watch;
      // Preparing is timed here. For 12j the text is SELECT CARDTEAM, count(*), sum(COST),
      // sum(VALUE) FROM records WHERE VALUE > 50 GROUP BY CARDTEAM ORDER BY sum(VALUE) DESC.
      Stmt grouped =
          bare_db().prepare(std::string("SELECT ") + g.columns +
                            ", count(*), sum(COST), sum(VALUE) FROM records WHERE " + g.where +
                            " GROUP BY " + g.columns + " ORDER BY " + "sum(VALUE) DESC");
      int64_t groups = 0, cards = 0;
      while (grouped.step()) {
        ++groups;
        cards += touch_row(grouped.get());
      }
      f.bare.push_back(bare_watch.elapsed().wall);
      benchmark::DoNotOptimize(cards);
      f.note = std::to_string(s.rows.size()) + " groups";
      // Compares only how many groups there are, not their counts or sums.
      if (groups != static_cast<int64_t>(s.rows.size()))
        failed(g.id, std::to_string(s.rows.size()) + " groups, bare SQL " + std::to_string(groups));
    }
    // The nanosecond keeps the reported time above zero when every grouping failed.
    state.SetIterationTime(total > 0 ? total : 1e-9);
  }
}

// The bare GROUP BY of the cards by player, stepped to its end; the number of groups.
int64_t bare_players() {
  Stmt grouped = bare_db().prepare(
      "SELECT LASTNAME, FIRSTNAME, count(*), sum(COST), sum(VALUE) FROM records GROUP BY "
      "LASTNAME, FIRSTNAME ORDER BY LASTNAME, FIRSTNAME");
  int64_t groups = 0, cards = 0;
  while (grouped.step()) {
    ++groups;
    cards += touch_row(grouped.get());
  }
  benchmark::DoNotOptimize(cards);
  return groups;
}

// The SUMMARY window over every card: Tab from team through the groupings to player; the time
// of the last Tab, which groups the cards by player and shows the first page.
void BM_SummaryWindow(benchmark::State& state) {
  collection();
  constexpr int kTabsToPlayer = 6;  // team, year, category, company, grade, location, player
  for (auto _ : state) {
    Session s(SUMMARY);
    // Five Tabs, untimed, go from team to location. keys() returns once the window is idle again,
    // so the sixth Tab is measured alone.
    s.keys(std::vector<int>(kTabsToPlayer - 1, platform::kTab));
    const Span player = s.key(platform::kTab);
    figure("12k").ours.push_back(player.wall);
    // The screen is searched only when the window is still running and answering, and before
    // stop() ends it.
    if (s.finished() || !s.ok())
      failed("12k", s.error().empty() ? "the window ended or stopped answering" : s.error());
    else if (shown_screen().find("BY PLAYER") == std::string::npos)
      failed("12k", "the window does not show the grouping by player");
    // Ends the window and joins its thread, so the program is not running while the bare query is
    // timed.
    s.stop();
    const Stopwatch bare_watch;
    const int64_t groups = bare_players();
    figure("12k").bare.push_back(bare_watch.elapsed().wall);
    figure("12k").note = std::to_string(groups) + " groups";
    state.SetIterationTime(player.wall > 0 ? player.wall : 1e-9);
  }
}

}  // namespace

void declare_summary_figures() {
  // An empty query is titled "every card"; 12j shows its query, value>50, instead.
  for (const Grouping& g : kGroupings)
    declare(g.id,
            std::string("SUMMARY by ") + std::string(summary::by_name(g.by)) +
                (g.query[0] ? std::string(", ") + g.query : std::string(", every card")) +
                ", value order",
            Clock::kWall, 0, "GROUP BY + count/sum, ORDER BY value")
        .ratio_aim = 1.5;
  declare("12k", "SUMMARY window, every card: Tab to the grouping by player", Clock::kWall, 0,
          "GROUP BY LASTNAME, FIRSTNAME + count/sum, stepped to the end")
      .ratio_aim = 1.5;
}

// The first group fills figures 12a to 12j, the second only 12k.
void register_summary_benchmarks() {
  register_group("12_summary_groupings", BM_Summary);
  register_group("12k_summary_window", BM_SummaryWindow);
}

}  // namespace bench
