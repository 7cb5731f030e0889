/*
 * Times the store's operations and then the same work in plain SQLite, and keeps both wall times
 * as samples of one figure, looked up by the id that declare_store_figures gives it. The store
 * side works through shared globals: the record fields under SCF and NOTES are filled or read
 * around calls on CARDFILE, and errors are checked after the calls. Setup and cleanup stay outside
 * the stopwatches. Peak memory is the exception: BM_RebuildKeys has peak_rss_child run in a fresh
 * process and reads two numbers from its output.
 */
#include "store.h"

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

constexpr int kPositions = 200;  // positions a repetition

using platform::IndexedFile;

// One list serves for closing the files, checking that they opened and opening them bare, so both
// sides of figure 1 cover the same files.
platform::IndexedFile* const kFiles[] = {&CARDFILE, &GRADES, &CARDCOMP, &TEAMS, &CATEGORY};

// ---- 1. opening the five files -----------------------------------------------------------

void bare_open(Figure& f) {
  // The same files the store opens, one connection per logical file, every schema read.
  const Stopwatch watch;
  // Holds every connection until the function returns. The time is taken before that, so closing
  // them is not counted.
  std::vector<std::unique_ptr<Db>> dbs;
  for (IndexedFile* file : kFiles) {
    const platform::FileSpec& spec = file->spec();
    auto db = std::make_unique<Db>(std::string(spec.name) + ".DAT");
    std::vector<std::string> schemas{"main"};
    if (spec.memo_size > 0) {
      db->exec(std::string("ATTACH DATABASE '") + spec.name + ".MEM' AS memo");
      schemas.push_back("memo");
    }
    // Key files count from 1 while k counts from 0: for CARDFILE, k = 0 attaches CARDFILE.K01 as
    // schema k1.
    for (size_t k = 0; k < spec.keys.size(); ++k) {
      char attach[128], schema[24];
      std::snprintf(schema, sizeof schema, "k%zu", k + 1);
      std::snprintf(attach, sizeof attach, "ATTACH DATABASE '%s.K%02zu' AS %s", spec.name, k + 1,
                    schema);
      db->exec(attach);
      schemas.push_back(schema);
    }
    // SQLite puts off reading a database's schema until a statement needs it. Without these
    // queries the main file could be opened without being read.
    for (const std::string& s : schemas) {
      Stmt q = db->prepare("SELECT count(*) FROM " + s + ".sqlite_schema");
      q.step();
    }
    dbs.push_back(std::move(db));
  }
  f.bare.push_back(watch.elapsed().wall);
}

// The files are closed before the timer starts. G_OPENFILES runs in a Session because it may stop
// for a key, which this thread could not answer. Its stopwatch sits inside the procedure, so
// starting the thread and the last screen refresh are not counted.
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
      // A procedure still waiting has not reached the lines that set inside and all_open, so this
      // case is told apart before all_open is looked at.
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
  // The indexes are dropped before the stopwatch starts, so only their creation is timed.
  const platform::FileSpec& spec = cardfile_spec();
  Db& db = bare();
  for (const platform::KeySpec& k : spec.keys)
    db.exec(std::string("DROP INDEX IF EXISTS key_") + k.name);
  const Stopwatch watch;
  // One transaction around all the indexes pays for a single commit and not for one per index.
  db.exec("BEGIN IMMEDIATE");
  for (size_t k = 0; k < spec.keys.size(); ++k)
    db.exec(std::string("CREATE ") + (spec.keys[k].duplicates ? "" : "UNIQUE ") + "INDEX key_" +
            spec.keys[k].name + " ON records(" + key_columns(spec, static_cast<int>(k)) + ")");
  db.exec("COMMIT");
  f.bare.push_back(watch.elapsed().wall);
}

// Runs peak_rss_child in a new process of this program; false when it failed.
bool peak_rss_of_session(long* rebuild, long* session) {
  // The child's standard output becomes the pipe, and exec gives it a new memory image, so its
  // peak does not include what the benchmark has allocated.
  int out[2];
  if (pipe(out) != 0) return false;
  // Made before the fork: between fork and exec the child should call only async-signal-safe
  // functions, and building a string may allocate.
  const std::string dir = collection().dir.string();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    execl("/proc/self/exe", "hobbydex_bench", "--peak-rss-child", dir.c_str(), nullptr);
    // Reached only when execl fails. _exit leaves without running the exit handlers or flushing
    // the output buffers copied from the parent.
    _exit(127);
  }
  // The parent must give up its own write end, or the read loop would never see the end of the
  // output.
  close(out[1]);
  char buf[64] = {};
  size_t got = 0;
  // A pipe may deliver the text in pieces, so reading goes on to the end of file or 63 bytes. The
  // last byte stays zero, which ends the string for sscanf.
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
  // The child changes the same files in the collection's folder, so this process lets go of them
  // first. They are opened again below whether the child succeeded or not, for the benchmarks that
  // follow.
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
  // Prepared once, outside the loop, so the bare time covers stepping through the rows and not
  // compiling the SQL.
  Stmt scan = bare().prepare("SELECT " + column_list(spec) + " FROM records");
  for (auto _ : state) {
    const Stopwatch watch;
    long n = 0;
    CARDFILE.set_record_order();
    while (!CARDFILE.eof()) {
      CARDFILE.read_next();
      // Leaves before counting the failed read: an error on the third card ends with n = 2, and
      // the check against kCards reports it.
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
    // Uses the sum, so that the compiler cannot drop the reading of the rows as dead work.
    benchmark::DoNotOptimize(sum);
    if (rows != kCards) failed("3", "the bare scan read " + std::to_string(rows) + " rows");
  }
}

// ---- 4. read_next steps in SCF::NAME order --------------------------------------------------

void BM_ReadNextName(benchmark::State& state) {
  // The set_start before the first step is timed too and spread over the steps, as is the bare
  // cursor's first step. With 1,000 steps, 8 ms in all gives 8 us a step.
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
  // The pair is compared as a row, last name first: (SMITH, BOB) accepts SMITH CARL and TAYLOR ANN
  // but not SMITH AL. The order and LIMIT 1 then leave the first card at or after the name.
  Stmt find = bare().prepare("SELECT " + column_list(spec) +
                             " FROM records WHERE (\"LASTNAME\", \"FIRSTNAME\") >= (?1, ?2) "
                             "ORDER BY " +
                             key_columns(spec, SCF::NAME) + " LIMIT 1");
  for (auto _ : state) {
    int misses = 0;
    const Stopwatch watch;
    for (int i = 0; i < kPositions; ++i) {
      // Steps of 499 spread the targets over the file: cards 0, 499, 998 and so on up to 99,301
      // for i = 199. The bare loop uses the same sequence, so both sides look for the same names.
      const SCF::Record& target = c.cards[static_cast<size_t>(i) * 499 % kCards];
      // Comes before the names are set, so that any other part of the key starts lowest and not at
      // what the last record read left there, which could position past the first card of that
      // name.
      CARDFILE.clear(platform::Clear::Lowest);
      SCF::LASTNAME = target.LASTNAME;
      SCF::FIRSTNAME = target.FIRSTNAME;
      CARDFILE.set_at_value(SCF::NAME);
      CARDFILE.read_next();
      // Only the last name is compared, so landing on another card with the same last name still
      // counts as found.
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
      // SQLite refuses to bind new values to a statement that has been stepped and not reset.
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
    // The read above filled the record fields, so the card and its note are loaded again from the
    // collection's copy. This is done before the stopwatch starts, which leaves add() alone in the
    // timing.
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
    // Must be read before the note is inserted, since that insert replaces the connection's last
    // row id.
    const int64_t rid = sqlite3_last_insert_rowid(db.get());
    note.bind_int(1, rid);
    note.bind_text(2, c.notes[card]);
    note.run();
    db.exec("COMMIT");
    f.bare.push_back(bare_watch.elapsed().wall);
    // Takes the card and note out again, untimed, so that the next iteration can insert the same
    // ones.
    erase.bind_int(1, rid);
    erase.run();
    erase_note.bind_int(1, rid);
    erase_note.run();
  }
}

}  // namespace

// A session of the program in a process of its own (store.h).
int peak_rss_child(const char* dir) {
  // The exit code tells the stage that failed: 2 the folder, 3 opening or rebuilding, 4 the
  // passes, 5 the change, delete or add. Standard output must begin with the two numbers, because
  // the parent parses it from the start.
  if (chdir(dir) != 0) return 2;
  open_files();
  if (platform::error_code() != 0) return 3;
  CARDFILE.rebuild_keys();
  if (platform::error_code() != 0) return 3;
  // VmHWM is the highest resident size so far and does not fall, so the value printed at the end
  // also covers the rebuild.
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
  // A copy, because the change below edits the record fields in place and the add at the end needs
  // the card as it was.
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

// The ids must match those the benchmarks pass to figure() and failed(). Times are given in
// seconds, so 30 * ms is 0.03.
void declare_store_figures() {
  constexpr double ms = 1e-3, us = 1e-6;
  const Clock wall = Clock::kWall;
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
}

void register_store_benchmarks() {
  register_group("1_open_five_files", BM_OpenFiles);
  register_group("2_rebuild_cardfile_keys", BM_RebuildKeys);
  register_group("3_full_pass_record_order", BM_FullPass);
  register_group("4_read_next_name_per_step", BM_ReadNextName);
  register_group("5_position_at_value", BM_PositionAtValue);
  register_group("6_add_card_durable", BM_AddCard);
}

}  // namespace bench
