// Keystroke fuzzing of the whole program, headless.
//
// Each run starts HOBBYDEX in a fresh directory (empty, or holding a small prepared
// collection, now and then a large one or one with a key file lost), sometimes walks a short
// scripted way into one branch of the menus, and then types a long random sequence of keys:
// mostly the program's own keys and printable text, with now and then a pause (so the locator's
// half-second wait passes both ways). The keys are weighted so that a run goes deep: Enter, arrows
// and text are common, Esc rare and Ctrl-Esc rarer still. When the program ends on the main menu's
// Esc the run starts it again in the same directory, as a user would.
//
// While the keys are typed, every screen shown is watched (through the files, read beside the
// program so that its positions and buffers stay as they are):
//   - NAMEVIEW's counter shows the cards the file holds;
//   - a list in sight (the six card browsers, the four lookup tables and their pick lists) shows
//     records that follow one another in its key's order (a filtered one: of the value its
//     title names), blank rows only at the end of the records, the bar on one of its rows;
//   - a form opened from a list's bar to change or delete shows the record of that row (a card
//     form: the stored card with its number and note);
//   - Enter on a lookup table picking a value for a card form brings that value into the form;
//   - a form left with Esc or Ctrl-Esc has written nothing to its file;
//   - a collection list printed shows the number of cards and their total value.
// After the keys the run requires what the user keeps and sees:
//   - no crash, no sanitizer report, no hang (the program always comes back for a key);
//   - no program-stop box (none is expected while only keys are typed);
//   - the program still ends: Ctrl-Esc, pressed again and again, leaves every screen and the
//     main menu, with exit code 0, within a bounded number of keys; the main menu it leaves
//     shows what it showed at the start;
//   - every key file agrees with its data: the same records in key order as in record order,
//     the key order sorted by the key's fields, and every record found again at its own key;
//   - NAMEVIEW, reached through the menus of a new start, counts as many cards as the file has.
// Each case also requires that its runs together visited every screen of its branch.
//
// Fixed seeds in CI. For more runs and other seeds (what `make fuzz` does):
//   HOBBYDEX_FUZZ_RUNS=n     runs per case instead of the case's own number
//   HOBBYDEX_FUZZ_SEED=s     the first run's seed (a number, or "random"); run i uses s + i
//   HOBBYDEX_FUZZ_TRACE=1    print every key of every run
// A failing run prints its seed and the command that replays exactly that run, and writes its
// keys to a file in the temporary directory.
//
// This file holds the cases and the runs; beside it: keys.h (the keys typed), layouts.h (the
// screens as the user sees them), compare.h (a screen read against the files), files.h (the
// files read beside the program), watch.h (the backend that watches every screen),
// collection.h (the collections a run starts from), and fuzz_checks_test.cpp (the checks shown
// to see their faults).
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "collection.h"
#include "compare.h"
#include "data/files.h"
#include "data/globals.h"
#include "files.h"
#include "keys.h"
#include "layouts.h"
#include "platform/store/store.h"
#include "platform/ui/keys.h"
#include "platform/ui/picture.h"
#include "platform/ui/screen.h"
#include "shell/shell.h"
#include "testing/scenario.h"
#include "watch.h"

// Under AddressSanitizer a dying run names itself (see on_death).
#if defined(__SANITIZE_ADDRESS__)
#define HOBBYDEX_FUZZ_DEATH_CALLBACK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HOBBYDEX_FUZZ_DEATH_CALLBACK 1
#endif
#endif
#ifdef HOBBYDEX_FUZZ_DEATH_CALLBACK
#include <sanitizer/common_interface_defs.h>
#endif

namespace fuzz {
namespace {

using namespace platform;
using testing_support::Scenario;

// ---- the cases ----

enum class Collection { kEmpty, kPrepared };

// Where a run starts: a few keys from the main menu into one branch.
using Prefix = std::vector<int>;

std::vector<int> downs(int n) {
  return std::vector<int>(static_cast<size_t>(n), kDown);
}
Prefix join(std::initializer_list<std::vector<int>> parts) {
  Prefix out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The main menu's items: 0 card files, 1-4 the lookup tables, 5 printed reports.
Prefix main_item(int i) {
  return join({downs(i), {kEnter}});
}
Prefix card_item(int j) {
  return join({main_item(0), downs(j), {kEnter}});
}
Prefix print_item(int j) {
  return join({main_item(5), downs(j), {kEnter}});
}
// Into NAMEVIEW and the entry form of a new card (an empty collection opens it by itself), with
// its first fields typed.
Prefix new_card(Collection c) {
  Prefix p = card_item(0);
  if (c == Collection::kPrepared) p.push_back(kIns);
  for (char ch : std::string_view("B")) p.push_back(static_cast<uint8_t>(ch));
  p.push_back(kEnter);
  return p;
}

// SET CHECKLISTS (F7), on its add form (the prepared collection has no checklist), or on the grid
// of a checklist of the set B TOPPS 1978 (which holds card 52) saved through that form.
std::vector<Prefix> checklist_prefixes() {
  Prefix grid = {kF7};
  for (std::string_view field : {"SET A", "B", "TOPPS", "1978", ""}) {
    for (char ch : field) grid.push_back(static_cast<uint8_t>(ch));
    grid.push_back(kEnter);
  }
  for (char ch : std::string_view("1-60")) grid.push_back(static_cast<uint8_t>(ch));
  grid.push_back(kF10);
  grid.push_back(kEnter);
  return {{kF7}, grid};
}

struct Case {
  const char* name;
  Collection collection;
  std::vector<Prefix> prefixes;  // one is taken at random for each run; {} is the main menu
  int runs;
  int min_keys, max_keys;
  std::vector<std::string> must_visit;  // screens and printouts the runs must reach together
};

struct Settings {
  uint64_t first_seed = 20260305;
  int runs = 0;  // 0: the case's own number
  bool trace = false;
  bool random_seed = false;
};

Settings settings() {
  Settings s;
  if (const char* v = std::getenv("HOBBYDEX_FUZZ_SEED"); v && *v) {
    if (std::string_view(v) == "random") {
      std::random_device device;
      s.first_seed = (static_cast<uint64_t>(device()) << 32) ^ device();
      s.random_seed = true;
    } else {
      s.first_seed = std::strtoull(v, nullptr, 0);
    }
  }
  if (const char* v = std::getenv("HOBBYDEX_FUZZ_RUNS"); v && *v) s.runs = std::atoi(v);
  if (const char* v = std::getenv("HOBBYDEX_FUZZ_TRACE"); v && *v && *v != '0') s.trace = true;
  return s;
}

// The run now going, for the sanitizer's last words.
char g_current_run[256] = "";

#ifdef HOBBYDEX_FUZZ_DEATH_CALLBACK
void on_death() {
  std::fprintf(stderr, "\n*** fuzz run that died: %s\n", g_current_run);
}
#endif

constexpr int kMaxLeavingKeys = 40;  // Ctrl-Esc presses that must end the program

class FuzzRun {
 public:
  FuzzRun(const Case& c, uint64_t seed, bool trace)
      : case_(c), seed_(seed), random_(seed ^ name_hash(c.name)), source_(random_), trace_(trace) {
    platform::set_backend(&watch_);
    printer_ = s_.dir() / kPrinterFile;
    setenv("HOBBYDEX_PRINTER", printer_.c_str(), 1);
  }
  ~FuzzRun() {
    s_.stop();  // before the watch goes
    platform::set_backend(&s_.backend());
  }

  // Runs the keys and the checks; the problems found, empty when none.
  std::vector<std::string> go();
  std::set<std::string> seen() const { return seen_; }
  const std::vector<std::vector<Press>>& log() const { return log_; }
  bool hung() const { return hung_; }
  // Records at the end: cards, grades, companies, teams, categories.
  const std::array<int64_t, 5>& records() const { return records_; }
  const std::map<std::string, int>& lists_checked() const { return watch_.lists_checked(); }

 private:
  void start();
  // Pushes a batch and waits for the program; false on a hang (already reported).
  bool send(const std::vector<Press>& batch);
  void check_ended(const char* when);
  void check_keys(const char* when);
  void check_counter();
  void check_main_menu(const Grid& shown);
  void note_seen() {
    for (const std::string& s : watch_.take_seen()) seen_.insert(s);
  }
  void problem(std::string text) { problems_.push_back(std::move(text)); }

  const Case& case_;
  uint64_t seed_;
  Random random_;
  KeySource source_;
  bool trace_;
  Scenario s_;
  Watch watch_{s_.backend(), s_.dir()};
  std::filesystem::path printer_;
  std::vector<std::string> problems_;
  std::set<std::string> seen_;
  std::vector<std::vector<Press>> log_;
  bool hung_ = false;
  std::array<int64_t, 5> records_{};
  Grid main_menu_{};  // as it showed after the start
};

void FuzzRun::start() {
  reset_globals();
  screen().reset();
  s_.run(HOBBYDEX);
  main_menu_ = s_.backend().shown();
}

// The main menu, when every screen over it has closed, shows again what it showed at the start:
// the same characters everywhere, the same colours but for its items (the highlight moves).
void FuzzRun::check_main_menu(const Grid& shown) {
  for (int r = 1; r <= kScreenRows; ++r)
    for (int c = 1; c <= kScreenCols; ++c) {
      const Cell a = main_menu_[r - 1][c - 1], b = shown[r - 1][c - 1];
      const bool item = r >= 7 && r <= 17 && c >= 3 && c <= 38;
      if (a.ch != b.ch || (!item && a.attr != b.attr)) {
        std::string rows;
        for (int i = 1; i <= kScreenRows; ++i) rows += grid_row(shown, i) + "\n";
        problem("the main menu is not as it was at the start (row " + std::to_string(r) +
                ", column " + std::to_string(c) + "):\n" + rows);
        return;
      }
    }
}

bool FuzzRun::send(const std::vector<Press>& batch) {
  log_.push_back(batch);
  if (trace_) std::fprintf(stderr, "  keys: %s\n", describe(batch).c_str());
  watch_.push(batch);
  if (!s_.backend().wait_idle(20000)) {
    hung_ = true;
    return false;
  }
  return true;
}

void FuzzRun::check_ended(const char* when) {
  for (const std::string& m : watch_.take_stops())
    problem(std::string(when) + ": a stop box showed " + m);
  if (s_.exit_code() != 0)
    problem(std::string(when) + ": the program ended with exit code " +
            std::to_string(s_.exit_code()));
}

void FuzzRun::check_keys(const char* when) {
  for (IndexedFile* f : {&CARDFILE, &GRADES, &CARDCOMP, &TEAMS, &CATEGORY})
    for (std::string& p : key_problems(*f)) problem(std::string(when) + ": " + p);
}

// A new start, CARD FILES, ADD NEW CARDS/VIEW BY NAME: the counter shows the number of cards.
// With no card the entry form of the first card opens instead.
void FuzzRun::check_counter() {
  const int64_t cards = card_count();
  records_ = {cards, GRADES.record_count(), CARDCOMP.record_count(), TEAMS.record_count(),
              CATEGORY.record_count()};
  note_seen();
  start();
  if (!send(std::vector<Press>{Press{kEnter}, Press{kEnter}})) return;
  if (cards == 0) {
    if (s_.text(3, 39, 22) != "SPORTS CARD ENTRY FORM")
      problem("an empty collection: NAMEVIEW did not open the entry form\n" + s_.dump());
  } else {
    const std::string shown = s_.text(5, 68, 6);
    const std::string expected = format_number(cards, 0, kCounterPicture);
    if (s_.text(5, 6, 25) != "VIEW CARDS BY PLAYER NAME" || shown != expected)
      problem("NAMEVIEW counts [" + shown + "] cards; the file has " + std::to_string(cards) +
              "\n" + s_.dump());
  }
  for (int i = 0; i < kMaxLeavingKeys && !s_.finished(); ++i)
    if (!send(std::vector<Press>{Press{kCtrlEsc}})) return;
  if (!s_.finished()) problem("after the count: Ctrl-Esc does not end the program\n" + s_.dump());
  check_ended("after the count");
  watch_.take_seen();  // the screens of the count are not the run's
}

std::vector<std::string> FuzzRun::go() {
  if (case_.collection == Collection::kPrepared) {
    const bool full = random_.chance(20), dear = random_.chance(20), large = random_.chance(8);
    // Each kind is made once and copied for the runs after (the store's writes are synchronous
    // and would take most of a run's time).
    static Collections made;
    std::filesystem::path& copy = made[full * 2 + dear + large * 4];
    if (copy.empty()) {
      s_.open_files();
      prepare_collection(full, dear);
      if (::testing::Test::HasFatalFailure()) return {"the collection could not be prepared"};
      for (IndexedFile* f : {&CARDFILE, &GRADES, &CARDCOMP, &TEAMS, &CATEGORY}) f->close();
      if (large) {
        if (std::string e = add_many_cards(s_.dir(), 1200); !e.empty()) return {e};
      }
      copy = std::filesystem::temp_directory_path() /
             ("hobbydex-fuzz-collection-" + std::to_string(getpid()) + "-" +
              std::to_string(made.size()));
      std::filesystem::remove_all(copy);
      std::filesystem::copy(s_.dir(), copy);
    } else {
      for (const auto& file : std::filesystem::directory_iterator(copy))
        std::filesystem::copy_file(file.path(), s_.dir() / file.path().filename());
    }
    if (random_.chance(15)) {
      // A lost key file: the start rebuilds it.
      const char* const files[] = {"CARDFILE", "GRADES", "CARDCOMP", "TEAMS", "CATEGORY"};
      const int f = random_.below(5);
      const int k = f == 0 ? random_.between(1, 8) : 1;
      std::filesystem::remove(s_.dir() / (std::string(files[f]) + ".K0" + std::to_string(k)));
    }
  }
  start();

  std::vector<Press> keys;
  const Prefix& prefix = case_.prefixes[random_.below(static_cast<int>(case_.prefixes.size()))];
  for (int k : prefix) keys.push_back({k});
  const int total = random_.between(case_.min_keys, case_.max_keys);
  while (static_cast<int>(keys.size()) < total) source_.next(keys);

  size_t at = 0;
  while (at < keys.size()) {
    // Batches of one key (the queue runs empty: pauses pass at once) up to 60.
    const size_t n = std::min(keys.size() - at,
                              static_cast<size_t>(random_.chance(25) ? 1 : random_.between(2, 60)));
    const std::vector<Press> batch(keys.begin() + static_cast<long>(at),
                                   keys.begin() + static_cast<long>(at + n));
    at += n;
    if (!send(batch)) {
      problem("the program hangs: it does not come back for a key\n" + s_.dump());
      return problems_;
    }
    if (s_.finished()) {
      // The main menu's Esc (or a stop box): check, and start again in the same directory.
      note_seen();
      check_ended("during the keys");
      check_keys("after the program ended");
      if (!problems_.empty()) return problems_;
      start();
    }
    for (std::string& p : watch_.take_screen_problems()) problem(std::move(p));
    if (!problems_.empty()) return problems_;
  }
  note_seen();

  // Ctrl-Esc leaves every screen and then the main menu.
  Grid before{};  // the screen before the last Ctrl-Esc: the main menu, when it ended the program
  bool pressed = false;
  for (int i = 0; i < kMaxLeavingKeys && !s_.finished(); ++i) {
    before = s_.backend().shown();
    pressed = true;
    if (!send(std::vector<Press>{Press{kCtrlEsc}})) {
      problem("the program hangs while Ctrl-Esc is pressed\n" + s_.dump());
      return problems_;
    }
  }
  note_seen();
  if (!s_.finished()) {
    problem("Ctrl-Esc pressed " + std::to_string(kMaxLeavingKeys) +
            " times does not end the program; the screen:\n" + s_.dump());
    return problems_;
  }
  check_ended("leaving with Ctrl-Esc");
  if (pressed && s_.exit_code() == 0) check_main_menu(before);
  check_keys("at the end");
  if (problems_.empty()) check_counter();
  if (hung_) problem("the program hangs while the count is checked\n" + s_.dump());

  // The printouts made.
  std::ifstream in(printer_, std::ios::binary);
  const std::string printed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const PrintSign& p : kPrintSigns)
    if (printed.find(p.text) != std::string::npos) seen_.insert(p.name);
  return problems_;
}

std::string replay_command(const Case& c, uint64_t seed) {
  return "(in the build directory) HOBBYDEX_FUZZ_SEED=" + std::to_string(seed) +
         " HOBBYDEX_FUZZ_RUNS=1 tests/fuzz/fuzz_test --gtest_filter=Fuzz." + c.name;
}

void run_case(const Case& c) {
#ifdef HOBBYDEX_FUZZ_DEATH_CALLBACK
  __sanitizer_set_death_callback(on_death);
#endif
  const Settings set = settings();
  const int runs = set.runs > 0 ? set.runs : c.runs;
  if (set.random_seed)
    std::printf("[fuzz] %s: %d runs from seed %llu\n", c.name, runs,
                static_cast<unsigned long long>(set.first_seed));
  std::map<std::string, int> visits, lists;
  std::array<int64_t, 5> records{};
  int failures = 0;
  for (int i = 0; i < runs && failures < 3; ++i) {
    const uint64_t seed = set.first_seed + static_cast<uint64_t>(i);
    std::snprintf(g_current_run, sizeof g_current_run, "seed %llu; replay: %s",
                  static_cast<unsigned long long>(seed), replay_command(c, seed).c_str());
    if (set.trace) std::fprintf(stderr, "[fuzz] %s\n", g_current_run);
    FuzzRun run(c, seed, set.trace);
    const std::vector<std::string> problems = run.go();
    for (const std::string& s : run.seen()) ++visits[s];
    for (size_t f = 0; f < records.size(); ++f) records[f] += run.records()[f];
    for (const auto& [name, n] : run.lists_checked()) lists[name] += n;
    if (problems.empty()) continue;
    ++failures;
    const std::filesystem::path keys_file = std::filesystem::temp_directory_path() /
                                            ("hobbydex-fuzz-" + std::to_string(seed) + ".keys");
    {
      std::ofstream out(keys_file);
      out << "# " << c.name << " seed " << seed << "; one batch of keys a line, key/delay\n";
      for (const auto& batch : run.log()) out << describe(batch) << "\n";
    }
    std::string all;
    for (const std::string& p : problems) all += "  - " + p + "\n";
    const std::string report = "fuzz run failed, seed " + std::to_string(seed) + "\n" + all +
                               "replay: " + replay_command(c, seed) +
                               "\nkeys: " + keys_file.string();
    if (run.hung()) {
      // The program thread never comes back: it can be neither stopped nor joined.
      std::fprintf(stderr, "%s\n", report.c_str());
      std::fflush(nullptr);
      std::_Exit(1);
    }
    ADD_FAILURE() << report;
  }
  g_current_run[0] = '\0';

  auto table = [](const std::map<std::string, int>& counts) {
    std::string out;
    for (const auto& [name, n] : counts) out += " " + name + ":" + std::to_string(n);
    return out;
  };
  std::printf(
      "[fuzz] %s: %d runs, %d failed\n"
      "  records at the end (cards, grades, companies, teams, categories): %lld %lld %lld %lld "
      "%lld\n"
      "  runs that reached each screen:%s\n"
      "  lists checked against their files:%s\n",
      c.name, runs, failures, static_cast<long long>(records[0]),
      static_cast<long long>(records[1]), static_cast<long long>(records[2]),
      static_cast<long long>(records[3]), static_cast<long long>(records[4]), table(visits).c_str(),
      table(lists).c_str());
  if (failures > 0) return;
  for (const std::string& screen : c.must_visit)
    EXPECT_GT(visits[screen], 0) << c.name << ": no run reached " << screen;
}

const std::vector<std::string> kCardScreens = {
    "START",     "CARDWORKS",    "NAMEVIEW",    "YEARVIEW",    "NUMBERVIEW",   "TEAMVIEW",
    "CATSVIEW",  "COMPANYVIEW",  "CARDFORM",    "VIEWADDHELP", "TABLEHELP",    "CARDHELP",
    "ASKTEAM",   "ASKCATS",      "ASKCOMPANY",  "SELECTTEAMS", "SELECTCATS",   "SELECTCOMP",
    "ENTERCATS", "ENTERCOMPANY", "ENTERGRADES", "ENTERTEAMS",  "CATEGORYNAME",
};

std::vector<std::string> plus(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::vector<std::string> kLookupScreens = {
    "START",        "ENTERCATS",   "ENTERCOMPANY", "ENTERTEAMS", "ENTERGRADES",
    "CATEGORYNAME", "COMPANYNAME", "TEAMNAME",     "GRADENAME",  "CATEGORYHELP",
    "COMPANYHELP",  "TEAMHELP",    "GRADEHELP",
};

const std::vector<std::string> kPrintScreens = {
    "START",      "PRINTMENU",  "ASKTEAMPRINT", "ASKCATSPRINT", "ASKCOMPPRINT", "SELECTTEAMS",
    "SELECTCATS", "SELECTCOMP", "CARDLIST",     "REPORTTEAMS",  "REPORTCATS",   "REPORTCOMPS",
};

std::vector<Prefix> card_prefixes(Collection c) {
  std::vector<Prefix> p;
  for (int j = 0; j < 6; ++j) p.push_back(card_item(j));
  p.push_back(new_card(c));
  return p;
}
std::vector<Prefix> lookup_prefixes() {
  return {main_item(1), main_item(2), main_item(3), main_item(4)};
}
std::vector<Prefix> print_prefixes() {
  return {print_item(0), print_item(1), print_item(2), print_item(3)};
}

TEST(Fuzz, EmptyCollectionFromTheMainMenu) {
  run_case({"EmptyCollectionFromTheMainMenu",
            Collection::kEmpty,
            {{}},
            8,
            300,
            900,
            {"START", "CARDWORKS", "PRINTMENU", "CARDFORM"}});
}

TEST(Fuzz, EmptyCollectionCardFiles) {
  run_case({"EmptyCollectionCardFiles",
            Collection::kEmpty,
            card_prefixes(Collection::kEmpty),
            10,
            300,
            900,
            {"CARDWORKS", "NAMEVIEW", "CARDFORM", "CARDHELP", "ENTERCATS", "CATEGORYNAME"}});
}

TEST(Fuzz, EmptyCollectionLookupTables) {
  run_case({"EmptyCollectionLookupTables",
            Collection::kEmpty,
            lookup_prefixes(),
            10,
            300,
            900,
            {"CATEGORYNAME", "COMPANYNAME", "TEAMNAME", "GRADENAME"}});
}

TEST(Fuzz, EmptyCollectionPrinting) {
  run_case({"EmptyCollectionPrinting",
            Collection::kEmpty,
            print_prefixes(),
            10,
            300,
            900,
            {"PRINTMENU", "CARDLIST"}});
}

TEST(Fuzz, PreparedCollectionCardFiles) {
  run_case({"PreparedCollectionCardFiles", Collection::kPrepared,
            card_prefixes(Collection::kPrepared), 12, 300, 1000,
            plus(kCardScreens, {"CARDVIEW", "PRINTCARD"})});
}

TEST(Fuzz, PreparedCollectionLookupTables) {
  run_case({"PreparedCollectionLookupTables", Collection::kPrepared, lookup_prefixes(), 10, 300,
            900, kLookupScreens});
}

TEST(Fuzz, PreparedCollectionPrinting) {
  run_case({"PreparedCollectionPrinting", Collection::kPrepared, print_prefixes(), 10, 300, 900,
            kPrintScreens});
}

TEST(Fuzz, PreparedCollectionChecklists) {
  run_case({"PreparedCollectionChecklists",
            Collection::kPrepared,
            checklist_prefixes(),
            8,
            300,
            900,
            {"CHECKLISTS", "CHECKLISTFORM", "CHECKLISTGRID", "WANTFORM"}});
}

TEST(Fuzz, PreparedCollectionFromTheMainMenu) {
  run_case({"PreparedCollectionFromTheMainMenu",
            Collection::kPrepared,
            {{}},
            8,
            300,
            1000,
            {"START", "CARDWORKS", "PRINTMENU"}});
}
}  // namespace
}  // namespace fuzz
