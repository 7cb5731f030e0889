/*
 * Measures the printed lists against a plain SQLite query over the same cards. Each repetition
 * points the printer at a path cleared beforehand, runs the program's list in a Session, stores
 * its time and then times bare_list. The baseline's statement is prepared once, ahead of the loop,
 * and run again every time. A list that still waits for a key is reported as failed, and so is a
 * team list that leaves an empty file.
 */
#include "lists.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bare.h"
#include "cards/cards.h"
#include "data/files.h"
#include "data/globals.h"
#include "data/open_files.h"
#include "figures.h"
#include "fixture.h"
#include "helpers.h"
#include "lookups/lookups.h"
#include "platform/ui/keys.h"
#include "platform/ui/screen.h"
#include "reports/reports.h"
#include "session.h"
#include "testing/read_count.h"

namespace bench {
namespace {

// The baseline of a printed list: the cards of a query written as one formatted line each.
double bare_list(Stmt& query, const std::string& path) {
  // The watch covers opening, writing and closing the file, so the final flush is part of the
  // baseline. A file that cannot be opened gives NAN in place of a time.
  const Stopwatch watch;
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return NAN;
  long n = 0;
  while (query.step()) {
    sqlite3_stmt* s = query.get();
    // Columns count from 0 in the order of column_list, so both queries must select exactly that
    // list. A NULL column becomes an empty string, since %s needs a real pointer.
    auto text = [&](int col) {
      const unsigned char* t = sqlite3_column_text(s, col);
      return t ? reinterpret_cast<const char*>(t) : "";
    };
    std::fprintf(out, "      %-25.25s  %4lld  %-15.15s  %-4.4s   %-1.1s   %9.2f\r\n\n", text(5),
                 static_cast<long long>(sqlite3_column_int64(s, 2)), text(3), text(4), text(1),
                 sqlite3_column_double(s, 12));
    // A form feed follows every 26th card: 99,999 cards make 3,846 of them, with three cards on
    // the last page.
    if (++n % 26 == 0) std::fputs("\f", out);
  }
  // Rewound so that the next repetition can step through the same statement from its first row.
  query.reset();
  std::fclose(out);
  return watch.elapsed().wall;
}

void BM_CardList(benchmark::State& state) {
  const platform::FileSpec& spec = cardfile_spec();
  Stmt query = bare().prepare("SELECT " + column_list(spec) + " FROM records ORDER BY " +
                              key_columns(spec, SCF::NAME));
  const std::string path = printer_path("CARDLIST.PRN");
  for (auto _ : state) {
    use_printer(path);
    const long rss = proc_status_kib("VmRSS");
    // With the peak set back, VmHWM read after the list belongs to this run alone: 50,000 KiB
    // resident before and a peak of 62,000 give a growth of 12,000. If the reset fails, the peak
    // may date from earlier work, so the note shows it before and after instead of a growth.
    const bool peak_reset = reset_peak_rss();
    const long peak_before = proc_status_kib("VmHWM");
    double t = 0;
    bool ended = false;
    {
      Session s(CARDLIST);
      t = s.started().wall;
      ended = s.finished();
    }
    // Read before bare_list runs, so that the baseline's memory stays out of the list's peak.
    const long peak = proc_status_kib("VmHWM");
    Figure& f = figure("8g");
    if (!ended) failed("8g", "CARDLIST waited for a key");
    f.ours.push_back(t);
    char note[160];
    if (peak_reset)
      std::snprintf(note, sizeof note, "peak RSS growth %ld KiB; %.1f MiB printed", peak - rss,
                    static_cast<double>(file_size(path)) / (1 << 20));
    else
      std::snprintf(note, sizeof note,
                    "peak RSS %ld -> %ld KiB (peak not resettable); %.1f MiB printed", peak_before,
                    peak, static_cast<double>(file_size(path)) / (1 << 20));
    f.note = note;
    iteration_time(state, t);
    f.bare.push_back(bare_list(query, printer_path("BARE.PRN")));
  }
}

// Shared by 8h and 8i, so both have the same baseline: the big team's cards in the order of the
// TEAM key. The team is bound here once and serves every repetition.
Stmt team_query() {
  const platform::FileSpec& spec = cardfile_spec();
  Stmt q = bare().prepare("SELECT " + column_list(spec) +
                          " FROM records WHERE \"CARDTEAM\" = ?1 ORDER BY " +
                          key_columns(spec, SCF::TEAM));
  q.bind_text(1, collection().big_team);
  return q;
}

void BM_ReportTeams(benchmark::State& state) {
  Stmt query = team_query();
  const std::string path = printer_path("REPORTTEAMS.PRN");
  for (auto _ : state) {
    use_printer(path);
    SCF::CARDTEAM = collection().big_team;  // the pop-up's list opens on this team
    REQUEST = 0;
    // Runs from before the session starts until after it is destroyed, so 8h includes the pop-up
    // and every Enter, where 8g and 8i take only the span up to started().
    const Stopwatch watch;
    bool ended = false;
    int enters = 0;
    {
      Session s(REPORTTEAMS);
      // Presses Enter until the report ends, but five times at most, so a report that keeps asking
      // becomes a failure and not an endless loop. The count goes into the note.
      while (enters < 5 && !s.finished() && s.ok()) {
        s.key(platform::kEnter);
        ++enters;
      }
      ended = s.finished();
    }
    const double t = watch.elapsed().wall;
    if (!ended) failed("8h", "REPORTTEAMS still waited for keys after five Enter");
    if (file_size(path) == 0) failed("8h", "nothing was printed");
    figure("8h").ours.push_back(t);
    char note[96];
    std::snprintf(note, sizeof note, "%d Enter; %.1f MiB printed", enters,
                  static_cast<double>(file_size(path)) / (1 << 20));
    figure("8h").note = note;
    iteration_time(state, t);
    figure("8h").bare.push_back(bare_list(query, printer_path("BARE.PRN")));
  }
}

// Calls print_team_list directly, with the team already in SCF::CARDTEAM, so no key is sent and
// the list must end by itself.
void BM_TeamListBody(benchmark::State& state) {
  Stmt query = team_query();
  const std::string path = printer_path("TEAMLIST.PRN");
  for (auto _ : state) {
    use_printer(path);
    SCF::CARDTEAM = collection().big_team;
    double t = 0;
    bool ended = false;
    {
      Session s(print_team_list);
      t = s.started().wall;
      ended = s.finished();
    }
    if (!ended) failed("8i", "print_team_list waited for a key");
    if (file_size(path) == 0) failed("8i", "nothing was printed");
    figure("8i").ours.push_back(t);
    char note[96];
    std::snprintf(note, sizeof note, "%.1f MiB printed",
                  static_cast<double>(file_size(path)) / (1 << 20));
    figure("8i").note = note;
    iteration_time(state, t);
    figure("8i").bare.push_back(bare_list(query, printer_path("BARE.PRN")));
  }
}

}  // namespace

void declare_list_figures() {
  // Times are kept in seconds, so 300 * ms is 0.3.
  constexpr double ms = 1e-3;
  const Clock wall = Clock::kWall;
  declare("8g", "CARDLIST of 99,999 cards to a file", wall, 300 * ms,
          "every card in NAME order, one formatted line each written to a file");
  declare("8h", "REPORTTEAMS, a team of 10,000 cards (pop-up, Enter)", wall, 0,
          "SELECT ... WHERE CARDTEAM = ? ORDER BY the TEAM columns, one formatted line each "
          "written to a file");
  declare("8i", "  the team list alone (print_team_list), same team", wall, 0, "as 8h");
}

void register_list_benchmarks() {
  register_group("8g_cardlist", BM_CardList);
  register_group("8h_reportteams_10000", BM_ReportTeams);
  register_group("8i_team_list_body_10000", BM_TeamListBody);
}

}  // namespace bench
