// hobbydex_bench: what users of a 99,999-card collection wait for, beside the same work done by
// the bare SQLite library, so that the cost of the program's own layers shows.
//
// Google Benchmark runs each group of figures a few times (one iteration a repetition, the time
// taken by hand); every repetition also records its figures, and the table printed at the end
// gives their medians. Times are wall-clock except where the aim is processor time
// (CLOCK_PROCESS_CPUTIME_ID): the keys of the browsers. Nothing here is asserted.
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
#include "checklists.h"
#include "checklists_window.h"
#include "commands.h"
#include "data/files.h"
#include "data/globals.h"
#include "data/open_files.h"
#include "figures.h"
#include "find.h"
#include "find_window.h"
#include "fixture.h"
#include "history.h"
#include "lookups/lookups.h"
#include "platform/ui/keys.h"
#include "platform/ui/screen.h"
#include "reports/reports.h"
#include "session.h"
#include "summary.h"
#include "terminal.h"
#include "testing/read_count.h"

namespace bench {
namespace {

constexpr int kSteps = 1000;     // read_next steps, Down keys
constexpr int kPages = 100;      // PgDn keys
constexpr int kPositions = 200;  // positions a repetition
constexpr int kLocatorLetters = 3;

using platform::IndexedFile;

platform::IndexedFile* const kFiles[] = {&CARDFILE, &GRADES, &CARDCOMP, &TEAMS, &CATEGORY};

// The baselines' connection to BARE.DB: durable writes, rollback journal, as the store's.
std::unique_ptr<Db> g_bare;
Db& bare() {
  if (!g_bare) {
    g_bare = std::make_unique<Db>(collection().bare_path.string());
    g_bare->exec("PRAGMA journal_mode=DELETE");
    g_bare->exec("PRAGMA synchronous=FULL");
  }
  return *g_bare;
}

bool store_ok() {
  return platform::error_code() == 0;
}

std::string store_failure(const char* what) {
  return std::string(what) + ": error " + std::to_string(platform::error_code()) + " " +
         platform::error_text();
}

std::string trimmed(std::string_view v) {
  while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
  return std::string(v);
}

std::string reads_note(const std::vector<long>& reads, const char* per = "key") {
  if (reads.empty()) return "no keys read";
  long max = 0, sum = 0;
  for (long r : reads) {
    sum += r;
    max = std::max(max, r);
  }
  char buf[96];
  std::snprintf(buf, sizeof buf, "records read/%s %.2f (max %ld)", per,
                static_cast<double>(sum) / static_cast<double>(reads.size()), max);
  return buf;
}

// Records the manual time of a repetition (the figure the group is named after).
void iteration_time(benchmark::State& state, double seconds) {
  state.SetIterationTime(seconds > 0 ? seconds : 1e-9);
}

long proc_status_kib(const char* field) {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long value = -1;
  const size_t n = std::strlen(field);
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, field, n) == 0 && line[n] == ':') value = std::atol(line + n + 1);
  std::fclose(f);
  return value;
}

// Sets the peak resident size back to the present one (Linux: clear_refs 5).
bool reset_peak_rss() {
  std::FILE* f = std::fopen("/proc/self/clear_refs", "w");
  if (!f) return false;
  const bool ok = std::fputs("5", f) >= 0;
  return std::fclose(f) == 0 && ok;
}

std::string printer_path(const char* name) {
  return (collection().dir / name).string();
}

void use_printer(const std::string& path) {
  std::filesystem::remove(path);
  setenv("HOBBYDEX_PRINTER", path.c_str(), 1);
}

uintmax_t file_size(const std::string& path) {
  std::error_code ec;
  const uintmax_t n = std::filesystem::file_size(path, ec);
  return ec ? 0 : n;
}

// ---- 1. opening the five files -----------------------------------------------------------

void bare_open(Figure& f) {
  // The same files the store opens, one connection per logical file, every schema read.
  const Stopwatch watch;
  std::vector<std::unique_ptr<Db>> dbs;
  for (IndexedFile* file : kFiles) {
    const platform::FileSpec& spec = file->spec();
    auto db = std::make_unique<Db>(std::string(spec.name) + ".DAT");
    std::vector<std::string> schemas{"main"};
    if (spec.memo_size > 0) {
      db->exec(std::string("ATTACH DATABASE '") + spec.name + ".MEM' AS memo");
      schemas.push_back("memo");
    }
    for (size_t k = 0; k < spec.keys.size(); ++k) {
      char attach[128], schema[24];
      std::snprintf(schema, sizeof schema, "k%zu", k + 1);
      std::snprintf(attach, sizeof attach, "ATTACH DATABASE '%s.K%02zu' AS %s", spec.name, k + 1,
                    schema);
      db->exec(attach);
      schemas.push_back(schema);
    }
    for (const std::string& s : schemas) {
      Stmt q = db->prepare("SELECT count(*) FROM " + s + ".sqlite_schema");
      q.step();
    }
    dbs.push_back(std::move(db));
  }
  f.bare.push_back(watch.elapsed().wall);
}

void BM_OpenFiles(benchmark::State& state) {
  Figure& f = figure("1");
  for (auto _ : state) {
    for (IndexedFile* file : kFiles) file->close();
    double inside = 0;
    bool all_open = false;
    {
      Session s([&] {
        const Stopwatch watch;
        G_OPENFILES();
        inside = watch.elapsed().wall;
        all_open = true;
        for (IndexedFile* file : kFiles) all_open = all_open && file->is_open();
      });
      if (!s.finished()) {
        failed("1", "G_OPENFILES stopped for a key (its stop box?)");
      } else if (!all_open || !store_ok()) {
        failed("1", store_failure("G_OPENFILES"));
      }
    }
    f.ours.push_back(inside);
    iteration_time(state, inside);
    bare_open(f);
  }
}

// ---- 2. rebuilding CARDFILE's keys ------------------------------------------------------

void bare_rebuild(Figure& f) {
  const platform::FileSpec& spec = cardfile_spec();
  Db& db = bare();
  for (const platform::KeySpec& k : spec.keys)
    db.exec(std::string("DROP INDEX IF EXISTS key_") + k.name);
  const Stopwatch watch;
  db.exec("BEGIN IMMEDIATE");
  for (size_t k = 0; k < spec.keys.size(); ++k)
    db.exec(std::string("CREATE ") + (spec.keys[k].duplicates ? "" : "UNIQUE ") + "INDEX key_" +
            spec.keys[k].name + " ON records(" + key_columns(spec, static_cast<int>(k)) + ")");
  db.exec("COMMIT");
  f.bare.push_back(watch.elapsed().wall);
}

// In a process of its own (the benchmark's own memory would hide the program's): a session of
// the program on the collection in `dir`. The five files opened and CARDFILE's keys rebuilt, then
// a pass in record order and in every key order, each followed by release_hints as a list
// closing gives it, and a card changed, deleted and added again. Prints the peak resident memory
// after the rebuild and at the end, in KiB.
int peak_rss_child(const char* dir) {
  if (chdir(dir) != 0) return 2;
  open_files();
  if (platform::error_code() != 0) return 3;
  CARDFILE.rebuild_keys();
  if (platform::error_code() != 0) return 3;
  const long rebuild = proc_status_kib("VmHWM");
  CARDFILE.set_record_order();
  while (!CARDFILE.eof() && platform::error_code() == 0) CARDFILE.read_next();
  CARDFILE.release_hints();
  for (size_t k = 0; k < CARDFILE.spec().keys.size(); ++k) {
    CARDFILE.set_start(static_cast<int>(k));
    while (!CARDFILE.eof() && platform::error_code() == 0) CARDFILE.read_next();
    CARDFILE.release_hints();
  }
  if (platform::error_code() != 0) return 4;
  // The last card changed, deleted and added again as it was.
  CARDFILE.set_end(SCF::RIN);
  CARDFILE.read_previous();
  const SCF::Record card = SCF::RECORD;
  SCF::FIRSTNAME = "CHANGED";
  CARDFILE.change();
  if (platform::error_code() != 0) return 5;
  CARDFILE.remove();
  if (platform::error_code() != 0) return 5;
  SCF::RECORD = card;
  CARDFILE.add();
  if (platform::error_code() != 0) return 5;
  std::printf("%ld %ld\n", rebuild, proc_status_kib("VmHWM"));
  return 0;
}

// Runs peak_rss_child in a new process of this program; false when it failed.
bool peak_rss_of_session(long* rebuild, long* session) {
  int out[2];
  if (pipe(out) != 0) return false;
  const std::string dir = collection().dir.string();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    execl("/proc/self/exe", "hobbydex_bench", "--peak-rss-child", dir.c_str(), nullptr);
    _exit(127);
  }
  close(out[1]);
  char buf[64] = {};
  size_t got = 0;
  for (ssize_t n; got < sizeof buf - 1 && (n = read(out[0], buf + got, sizeof buf - 1 - got)) > 0;)
    got += static_cast<size_t>(n);
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
         std::sscanf(buf, "%ld %ld", rebuild, session) == 2;
}

void BM_RebuildKeys(benchmark::State& state) {
  Figure& f = figure("2");
  for (auto _ : state) {
    const Stopwatch watch;
    CARDFILE.rebuild_keys();
    const double t = watch.elapsed().wall;
    if (!store_ok()) failed("2", store_failure("rebuild_keys"));
    f.ours.push_back(t);
    iteration_time(state, t);
    bare_rebuild(f);
  }
  close_files();
  long rebuild = 0, session = 0;
  if (peak_rss_of_session(&rebuild, &session)) {
    char note[160];
    std::snprintf(note, sizeof note,
                  "peak RSS of a process that rebuilds: %.1f MiB; of its whole session (a pass "
                  "in every order, a change, a delete, an add): %.1f MiB (aim: < 30 MB)",
                  rebuild / 1024.0, session / 1024.0);
    f.note = note;
  } else {
    f.note = "peak RSS: the process that measures it failed";
  }
  open_files();
}

// ---- 3. the whole-file pass in record order -----------------------------------------------

void BM_FullPass(benchmark::State& state) {
  Figure& f = figure("3");
  const platform::FileSpec& spec = cardfile_spec();
  Stmt scan = bare().prepare("SELECT " + column_list(spec) + " FROM records");
  for (auto _ : state) {
    const Stopwatch watch;
    long n = 0;
    CARDFILE.set_record_order();
    while (!CARDFILE.eof()) {
      CARDFILE.read_next();
      if (!store_ok()) break;
      ++n;
    }
    const double t = watch.elapsed().wall;
    if (n != kCards) failed("3", "the pass read " + std::to_string(n) + " cards");
    f.ours.push_back(t);
    iteration_time(state, t);

    const Stopwatch bare_watch;
    int64_t sum = 0;
    long rows = 0;
    scan.reset();
    while (scan.step()) {
      sum += touch_row(scan.get());
      ++rows;
    }
    scan.reset();
    f.bare.push_back(bare_watch.elapsed().wall);
    benchmark::DoNotOptimize(sum);
    if (rows != kCards) failed("3", "the bare scan read " + std::to_string(rows) + " rows");
  }
}

// ---- 4. read_next steps in SCF::NAME order --------------------------------------------------

void BM_ReadNextName(benchmark::State& state) {
  Figure& f = figure("4");
  const platform::FileSpec& spec = cardfile_spec();
  Stmt cursor = bare().prepare("SELECT " + column_list(spec) + " FROM records ORDER BY " +
                               key_columns(spec, SCF::NAME));
  for (auto _ : state) {
    const Stopwatch watch;
    CARDFILE.set_start(SCF::NAME);
    int n = 0;
    for (; n < kSteps; ++n) {
      CARDFILE.read_next();
      if (!store_ok()) break;
    }
    const double t = watch.elapsed().wall / kSteps;
    if (n != kSteps) failed("4", store_failure("read_next"));
    f.ours.push_back(t);
    iteration_time(state, t);

    const Stopwatch bare_watch;
    int64_t sum = 0;
    cursor.reset();
    for (int i = 0; i < kSteps && cursor.step(); ++i) sum += touch_row(cursor.get());
    cursor.reset();
    f.bare.push_back(bare_watch.elapsed().wall / kSteps);
    benchmark::DoNotOptimize(sum);
  }
}

// ---- 5. positioning at a key value ------------------------------------------------------------

void BM_PositionAtValue(benchmark::State& state) {
  Figure& f = figure("5");
  const Collection& c = collection();
  const platform::FileSpec& spec = cardfile_spec();
  Stmt find = bare().prepare("SELECT " + column_list(spec) +
                             " FROM records WHERE (\"LASTNAME\", \"FIRSTNAME\") >= (?1, ?2) "
                             "ORDER BY " +
                             key_columns(spec, SCF::NAME) + " LIMIT 1");
  for (auto _ : state) {
    int misses = 0;
    const Stopwatch watch;
    for (int i = 0; i < kPositions; ++i) {
      const SCF::Record& target = c.cards[static_cast<size_t>(i) * 499 % kCards];
      CARDFILE.clear(platform::Clear::Lowest);
      SCF::LASTNAME = target.LASTNAME;
      SCF::FIRSTNAME = target.FIRSTNAME;
      CARDFILE.set_at_value(SCF::NAME);
      CARDFILE.read_next();
      if (!store_ok() || !(SCF::LASTNAME == target.LASTNAME)) ++misses;
    }
    const double t = watch.elapsed().wall / kPositions;
    if (misses) failed("5", std::to_string(misses) + " positions found another name");
    f.ours.push_back(t);
    iteration_time(state, t);

    const Stopwatch bare_watch;
    int64_t sum = 0;
    for (int i = 0; i < kPositions; ++i) {
      const SCF::Record& target = c.cards[static_cast<size_t>(i) * 499 % kCards];
      find.bind_text(1, trimmed(target.LASTNAME.view()));
      find.bind_text(2, trimmed(target.FIRSTNAME.view()));
      if (find.step()) sum += touch_row(find.get());
      find.reset();
    }
    f.bare.push_back(bare_watch.elapsed().wall / kPositions);
    benchmark::DoNotOptimize(sum);
  }
}

// ---- 6. one durable add ---------------------------------------------------------------------

void BM_AddCard(benchmark::State& state) {
  Figure& f = figure("6");
  const Collection& c = collection();
  const platform::FileSpec& spec = cardfile_spec();
  // A card with a note: the add writes the data file, the eight key files and the note file.
  size_t card = kCards - 1;
  while (card > 0 && c.notes[card].empty()) --card;
  Stmt insert = bare().prepare("INSERT INTO records(" + column_list(spec) + ") VALUES (" +
                               parameter_list(spec) + ")");
  Stmt note = bare().prepare("INSERT INTO notes(rid, note) VALUES (?1, ?2)");
  Stmt erase = bare().prepare("DELETE FROM records WHERE rid = ?1");
  Stmt erase_note = bare().prepare("DELETE FROM notes WHERE rid = ?1");
  for (auto _ : state) {
    // The card leaves the collection (not timed) and is added again: the collection stays at
    // 99,999 cards, whose record numbers are all taken.
    SCF::RECORDNUMBER = c.cards[card].RECORDNUMBER;
    CARDFILE.read_by_key(SCF::RIN);
    if (store_ok()) CARDFILE.remove();
    if (!store_ok()) failed("6", store_failure("removing the card before the add"));
    SCF::RECORD = c.cards[card];
    NOTES = c.notes[card];
    const Stopwatch watch;
    CARDFILE.add();
    const double t = watch.elapsed().wall;
    if (!store_ok()) failed("6", store_failure("add"));
    f.ours.push_back(t);
    iteration_time(state, t);

    Db& db = bare();
    const Stopwatch bare_watch;
    db.exec("BEGIN IMMEDIATE");
    bind_record(insert.get(), spec, &c.cards[card]);
    insert.run();
    const int64_t rid = sqlite3_last_insert_rowid(db.get());
    note.bind_int(1, rid);
    note.bind_text(2, c.notes[card]);
    note.run();
    db.exec("COMMIT");
    f.bare.push_back(bare_watch.elapsed().wall);
    erase.bind_int(1, rid);
    erase.run();
    erase_note.bind_int(1, rid);
    erase_note.run();
  }
}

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

// The baseline of a printed list: the cards of a query written as one formatted line each.
double bare_list(Stmt& query, const std::string& path) {
  const Stopwatch watch;
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return NAN;
  long n = 0;
  while (query.step()) {
    sqlite3_stmt* s = query.get();
    auto text = [&](int col) {
      const unsigned char* t = sqlite3_column_text(s, col);
      return t ? reinterpret_cast<const char*>(t) : "";
    };
    std::fprintf(out, "      %-25.25s  %4lld  %-15.15s  %-4.4s   %-1.1s   %9.2f\r\n\n", text(5),
                 static_cast<long long>(sqlite3_column_int64(s, 2)), text(3), text(4), text(1),
                 sqlite3_column_double(s, 12));
    if (++n % 26 == 0) std::fputs("\f", out);
  }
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
    const bool peak_reset = reset_peak_rss();
    const long peak_before = proc_status_kib("VmHWM");
    double t = 0;
    bool ended = false;
    {
      Session s(CARDLIST);
      t = s.started().wall;
      ended = s.finished();
    }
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
    const Stopwatch watch;
    bool ended = false;
    int enters = 0;
    {
      Session s(REPORTTEAMS);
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

void close_bare() {
  g_bare.reset();
}

void declare_figures() {
  constexpr double ms = 1e-3, us = 1e-6;
  const Clock wall = Clock::kWall, cpu = Clock::kCpu;
  declare("1", "open the five files (G_OPENFILES)", wall, 30 * ms,
          "open the same 18 files (one connection per logical file, the key and note files "
          "attached) and read every schema");
  declare("2", "rebuild CARDFILE's 8 keys (rebuild_keys)", wall, 1.0,
          "BEGIN; CREATE INDEX for each of the 8 keys; COMMIT");
  declare("3", "full pass of CARDFILE in record order", wall, 50 * ms,
          "SELECT every field FROM records, stepped to the end (a plain table scan, no note)");
  declare("4", "read_next in SCF::NAME order, per step (1,000)", wall, 10 * us,
          "one SELECT of every field ORDER BY the NAME columns (the index), stepped 1,000 rows");
  declare("5", "set_at_value + read_next (SCF::NAME), per position", wall, 0,
          "prepared SELECT ... WHERE (LASTNAME, FIRSTNAME) >= (?, ?) ORDER BY the NAME columns "
          "LIMIT 1");
  declare("6", "add one card with its note, committed", wall, 0,
          "BEGIN IMMEDIATE; INSERT the card and its note; COMMIT (one file, 8 indexes)");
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
  declare("8g", "CARDLIST of 99,999 cards to a file", wall, 300 * ms,
          "every card in NAME order, one formatted line each written to a file");
  declare("8h", "REPORTTEAMS, a team of 10,000 cards (pop-up, Enter)", wall, 0,
          "SELECT ... WHERE CARDTEAM = ? ORDER BY the TEAM columns, one formatted line each "
          "written to a file");
  declare("8i", "  the team list alone (print_team_list), same team", wall, 0, "as 8h");
}

void register_benchmarks() {
  register_group("1_open_five_files", BM_OpenFiles);
  register_group("2_rebuild_cardfile_keys", BM_RebuildKeys);
  register_group("3_full_pass_record_order", BM_FullPass);
  register_group("4_read_next_name_per_step", BM_ReadNextName);
  register_group("5_position_at_value", BM_PositionAtValue);
  register_group("6_add_card_durable", BM_AddCard);
  register_group("7_enterteams_down_per_key_cpu", BM_EnterTeams);
  register_group("8_nameview_open", BM_NameView);
  register_group("8f_cardform_save", BM_CardFormSave);
  register_group("8g_cardlist", BM_CardList);
  register_group("8h_reportteams_10000", BM_ReportTeams);
  register_group("8i_team_list_body_10000", BM_TeamListBody);
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--peak-rss-child") == 0)
    return bench::peak_rss_child(argv[2]);
  bench::start_command_runner();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  platform::set_backend(&bench::backend());
  bench::declare_figures();
  bench::declare_command_figures();
  bench::declare_find_figures();
  bench::declare_find_window_figures();
  bench::declare_terminal_figures();
  bench::declare_summary_figures();
  bench::declare_checklists_window_figures();
  bench::declare_checklist_figures();
  bench::declare_history_figures();

  std::printf("hobbydex_bench: building a collection of %d cards and %d teams...\n", bench::kCards,
              bench::kTeamEntries);
  std::fflush(stdout);
  const bench::Collection& c = bench::collection();
  std::printf("hobbydex_bench: built in %.1f s in %s\n", c.seconds, c.dir.string().c_str());
  std::fflush(stdout);

  bench::register_benchmarks();
  bench::register_command_benchmarks();
  bench::register_find_benchmarks();
  bench::register_find_window_benchmarks();
  bench::register_terminal_benchmarks();
  bench::register_summary_benchmarks();
  bench::register_checklist_benchmarks();
  bench::register_checklists_window_benchmarks();
  bench::register_history_benchmarks();
  // The peak resident memory of the whole session, above what the benchmark itself holds (its
  // copy of the collection, the bare baseline's connection).
  const long session_rss = bench::proc_status_kib("VmRSS");
  const bool session_peak_reset = bench::reset_peak_rss();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const long session_peak = bench::proc_status_kib("VmHWM");

  char heading[160];
  std::snprintf(heading, sizeof heading,
                "HOBBYDEX benchmark: 99,999 cards, 99,999 teams; median of %d repetitions",
                bench::kReps);
  bench::print_table(stdout, heading);
  if (session_peak_reset)
    std::printf(
        "Peak resident memory of the whole session (every figure run): %ld KiB above the %ld KiB "
        "the benchmark held before it.\n",
        session_peak - session_rss, session_rss);
  std::fflush(stdout);
  bench::close_bare();
  bench::remove_collection();
  return 0;
}
