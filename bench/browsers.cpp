#include "browsers.h"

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

constexpr int kPages = 100;  // PgDn keys
constexpr int kLocatorLetters = 3;

// ---- 7. the lookup browser ENTERTEAMS -------------------------------------------------------

void BM_EnterTeams(benchmark::State& state) {
  for (auto _ : state) {
    REQUEST = 0;
    const long reads_before = testing_support::records_read();
    Session s(ENTERTEAMS);
    const Span open = s.started();
    figure("7a").ours.push_back(open.cpu);
    figure("7a").note =
        "records read " + std::to_string(testing_support::records_read() - reads_before);
    s.key(platform::kEnd);  // the bar to the bottom row

    backend().start_segment();
    const Span down = s.keys(std::vector<int>(kSteps, platform::kDown));
    figure("7b").ours.push_back(down.cpu / kSteps);
    figure("7b").note = reads_note(backend().reads_per_key());

    backend().start_segment();
    const Span page = s.keys(std::vector<int>(kPages, platform::kPgDn));
    figure("7c").ours.push_back(page.cpu / kPages);
    figure("7c").note = reads_note(backend().reads_per_key());

    backend().start_segment();
    const Span last = s.key(platform::kCtrlPgDn);
    figure("7d").ours.push_back(last.cpu);
    figure("7d").note = reads_note(backend().reads_per_key());

    if (s.finished() || !s.ok())
      for (const char* id : {"7a", "7b", "7c", "7d"})
        failed(id, s.error().empty() ? "the browser ended or stopped answering" : s.error());
    s.stop();
    iteration_time(state, down.cpu);
  }
}

// ---- 8. the card browser, the card form and the printed lists --------------------------------

void BM_NameView(benchmark::State& state) {
  const Collection& c = collection();
  const platform::FileSpec& spec = cardfile_spec();
  Stmt count = bare().prepare("SELECT count(*) FROM records");
  Stmt page = bare().prepare("SELECT " + column_list(spec) + " FROM records ORDER BY " +
                             key_columns(spec, SCF::NAME) + " LIMIT 12");
  Stmt locate = bare().prepare("SELECT " + column_list(spec) +
                               " FROM records WHERE \"LASTNAME\" >= ?1 ORDER BY " +
                               key_columns(spec, SCF::NAME) + " LIMIT 12");
  const std::string letters =
      trimmed(c.cards[kCards / 2].LASTNAME.view()).substr(0, kLocatorLetters);
  for (auto _ : state) {
    REQUEST = 0;
    const long reads_before = testing_support::records_read();
    Session s(NAMEVIEW);
    const Span open = s.started();
    figure("8a").ours.push_back(open.wall);
    char open_note[128];
    std::snprintf(open_note, sizeof open_note,
                  "processor %.1f ms; records read %ld (the count is the data file's own)",
                  open.cpu * 1e3, testing_support::records_read() - reads_before);
    figure("8a").note = open_note;

    // Typed one letter at a time, each after a pause long enough for its own search.
    backend().start_segment();
    std::vector<int> typed;
    for (char ch : letters) typed.push_back(static_cast<unsigned char>(ch));
    const Span search = s.keys(typed, 60);
    figure("8b").ours.push_back(search.wall / static_cast<double>(typed.size()));
    figure("8b").note = reads_note(backend().reads_per_key(), "letter") + ", \"" + letters + "\"";

    s.key(platform::kEnd);
    backend().start_segment();
    const Span down = s.keys(std::vector<int>(kSteps, platform::kDown));
    figure("8c").ours.push_back(down.cpu / kSteps);
    figure("8c").note = reads_note(backend().reads_per_key());

    backend().start_segment();
    const Span pages = s.keys(std::vector<int>(kPages, platform::kPgDn));
    figure("8d").ours.push_back(pages.cpu / kPages);
    figure("8d").note = reads_note(backend().reads_per_key());

    backend().start_segment();
    const Span last = s.key(platform::kCtrlPgDn);
    figure("8e").ours.push_back(last.cpu);
    figure("8e").note = reads_note(backend().reads_per_key());

    if (s.finished() || !s.ok())
      for (const char* id : {"8a", "8b", "8c", "8d", "8e"})
        failed(id, s.error().empty() ? "the browser ended or stopped answering" : s.error());
    s.stop();
    iteration_time(state, open.wall);

    // The same work on the bare library: count the cards, read the first page; find a name.
    const Stopwatch bare_open;
    int64_t sum = 0;
    count.reset();
    if (count.step()) sum += sqlite3_column_int64(count.get(), 0);
    count.reset();
    page.reset();
    while (page.step()) sum += touch_row(page.get());
    page.reset();
    figure("8a").bare.push_back(bare_open.elapsed().wall);

    const Stopwatch bare_search;
    for (size_t n = 1; n <= letters.size(); ++n) {
      locate.bind_text(1, letters.substr(0, n));
      while (locate.step()) sum += touch_row(locate.get());
      locate.reset();
    }
    figure("8b").bare.push_back(bare_search.elapsed().wall / static_cast<double>(letters.size()));
    benchmark::DoNotOptimize(sum);
  }
}

// Changes a card's sports category through CARDFORM: the card read, the form opened with
// REQUEST 2, the new code typed into its first field, F10. Returns the time from F10 until the
// form has ended; `saved` tells whether the change reached the file.
// The card's category changed through the form to the next one; `code` is the code it was given.
Span save_through_form(size_t card, bool& saved, std::string& code) {
  const Collection& c = collection();
  saved = false;
  SCF::RECORDNUMBER = c.cards[card].RECORDNUMBER;
  CARDFILE.read_by_key(SCF::RIN);
  if (!store_ok()) return {};
  // Another sports category: the card moves in four of its eight keys.
  size_t now = 0;
  while (now < c.categories.size() && c.categories[now][0] != SCF::CATEGORY[0]) ++now;
  code = c.categories[(now + 1) % c.categories.size()];
  REQUEST = request::kChange;
  Span save;
  bool ended = false;
  {
    Session s(CARDFORM);
    s.key(static_cast<unsigned char>(code[0]));
    save = s.key(platform::kF10);
    ended = s.finished() && REQUEST == 0;
  }
  SCF::RECORDNUMBER = c.cards[card].RECORDNUMBER;
  CARDFILE.read_by_key(SCF::RIN);
  saved = ended && store_ok() && SCF::CATEGORY[0] == code[0];
  return save;
}

// The first card from `from` on whose cost and value are both below or both at least 1,000.00.
size_t card_valued(size_t from, bool thousands) {
  const Collection& c = collection();
  for (size_t i = from; i < c.cards.size(); ++i) {
    const bool big = c.cards[i].VALUE.scaled() >= 100000 && c.cards[i].COST.scaled() >= 100000;
    const bool small = c.cards[i].VALUE.scaled() < 100000 && c.cards[i].COST.scaled() < 100000;
    if (thousands ? big : small) return i;
  }
  return from;
}

void BM_CardFormSave(benchmark::State& state) {
  Figure& f = figure("8f");
  Stmt update = bare().prepare("UPDATE records SET \"CATEGORY\" = ?1 WHERE rid = ?2");
  const size_t card = card_valued(4242, false);
  // The baseline's cards change as the program's do, so that the later figures find the same
  // cards in both (the duplicates test compares categories).
  auto bare_follows = [&](size_t changed, const std::string& code) {
    update.bind_text(1, code);
    update.bind_int(2, static_cast<int64_t>(changed) + 1);
    update.run();
  };
  for (auto _ : state) {
    bool saved = false;
    std::string code;
    const Span save = save_through_form(card, saved, code);
    if (!saved) failed("8f", "the form did not write the changed card");
    f.ours.push_back(save.wall);
    iteration_time(state, save.wall);

    Db& db = bare();
    const Stopwatch bare_watch;
    db.exec("BEGIN IMMEDIATE");
    bare_follows(card, code);
    db.exec("COMMIT");
    f.bare.push_back(bare_watch.elapsed().wall);
  }
  // Cost and value of 1,000.00 and more show with a thousands separator; whether such a card
  // saves as well is told beside the figure.
  bool saved = false;
  std::string code;
  const size_t big = card_valued(4242, true);
  save_through_form(big, saved, code);
  if (saved) bare_follows(big, code);
  f.note = saved ? "a card under 1,000.00; one of 1,000.00 and more saves too"
                 : "a card under 1,000.00; F10 on a card of cost and value 1,000.00 and more did "
                   "NOT save (the form stays at the first number shown with a separator)";
}

}  // namespace

void declare_browser_figures() {
  constexpr double ms = 1e-3;
  const Clock wall = Clock::kWall, cpu = Clock::kCpu;
  declare("7a", "ENTERTEAMS, 99,999 teams: open to the first page", cpu, 0);
  declare("7b", "ENTERTEAMS: Down on the bottom row, per key (1,000)", cpu, 0.2 * ms);
  declare("7c", "ENTERTEAMS: PgDn, per key (100)", cpu, 0.2 * ms);
  declare("7d", "ENTERTEAMS: Ctrl-PgDn", cpu, 0.2 * ms);
  declare("8a", "NAMEVIEW, 99,999 cards: open (card count, 1st page)", wall, 5 * ms,
          "SELECT count(*) FROM records (SQLite's own count, a pass over the table's pages); the "
          "first 12 rows in NAME order");
  declare("8b", "NAMEVIEW: locator search, per letter typed (3)", wall, 5 * ms,
          "for each letter, SELECT ... WHERE LASTNAME >= the letters so far ORDER BY the NAME "
          "columns LIMIT 12");
  declare("8c", "NAMEVIEW: Down on the bottom row, per key (1,000)", cpu, 0.2 * ms);
  declare("8d", "NAMEVIEW: PgDn, per key (100)", cpu, 0.2 * ms);
  declare("8e", "NAMEVIEW: Ctrl-PgDn", cpu, 0.2 * ms);
  declare("8f", "CARDFORM: save a changed card (F10 to the end)", wall, 0,
          "BEGIN IMMEDIATE; UPDATE the card's category; COMMIT (4 of the 8 indexes change)");
}

void register_browser_benchmarks() {
  register_group("7_enterteams_down_per_key_cpu", BM_EnterTeams);
  register_group("8_nameview_open", BM_NameView);
  register_group("8f_cardform_save", BM_CardFormSave);
}

}  // namespace bench
