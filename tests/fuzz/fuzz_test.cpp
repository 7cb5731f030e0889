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
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cards/cards.h"
#include "cards/help.h"
#include "data/files.h"
#include "data/globals.h"
#include "lookups/lookups.h"
#include "platform/cp437.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "platform/picture.h"
#include "platform/screen.h"
#include "platform/store.h"
#include "shell/shell.h"
#include "testing/scenario.h"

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

namespace {

using namespace platform;
using testing_support::Scenario;

// ---- random numbers: our own, so that a seed means the same run everywhere ----

class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
  int between(int lo, int hi) { return lo + below(hi - lo + 1); }
  bool chance(int percent) { return below(100) < percent; }

 private:
  uint64_t state_;
};

uint64_t name_hash(std::string_view s) {
  uint64_t h = 1469598103934665603ull;
  for (char c : s) h = (h ^ static_cast<uint8_t>(c)) * 1099511628211ull;
  return h;
}

// ---- keys ----

struct Press {
  int key;
  int delay = 0;  // hundredths of a second before the key arrives
};

std::string key_name(int key) {
  static const std::map<int, const char*> names = {
      {kOtherKey, "Other"}, {kEsc, "Esc"},         {kEnter, "Enter"},
      {kBackspace, "Bksp"}, {kTab, "Tab"},         {kHome, "Home"},
      {kUp, "Up"},          {kPgUp, "PgUp"},       {kLeft, "Left"},
      {kRight, "Right"},    {kEnd, "End"},         {kDown, "Down"},
      {kPgDn, "PgDn"},      {kIns, "Ins"},         {kDel, "Del"},
      {kShiftTab, "STab"},  {kCtrlEsc, "CtrlEsc"}, {kCtrlEnter, "CtrlEnter"},
      {kCtrlPgUp, "CPgUp"}, {kCtrlPgDn, "CPgDn"},  {kF1, "F1"},
      {kF5, "F5"},          {kF10, "F10"},
  };
  if (auto it = names.find(key); it != names.end()) return it->second;
  if (key > 32 && key < 127) return std::string(1, static_cast<char>(key));
  if (key == ' ') return "Space";
  return "#" + std::to_string(key);
}

std::string describe(const std::vector<Press>& keys) {
  std::string out;
  for (const Press& p : keys) {
    if (!out.empty()) out += ' ';
    out += key_name(p.key);
    if (p.delay > 0) out += "/" + std::to_string(p.delay);
  }
  return out;
}

struct WeightedKey {
  int key;
  int weight;
};

// The program's own keys. Esc and Ctrl-Esc are rare so that runs go deep.
constexpr WeightedKey kKeys[] = {
    {kEnter, 130}, {kEsc, 22},  {kCtrlEsc, 3},    {kUp, 45},       {kDown, 60},     {kLeft, 15},
    {kRight, 15},  {kPgUp, 18}, {kPgDn, 22},      {kCtrlPgUp, 8},  {kCtrlPgDn, 8},  {kHome, 12},
    {kEnd, 12},    {kIns, 35},  {kDel, 28},       {kTab, 18},      {kShiftTab, 14}, {kF1, 14},
    {kF5, 10},     {kF10, 50},  {kBackspace, 22}, {kCtrlEnter, 2}, {kOtherKey, 2},
};
constexpr int kTextWeight = 330;  // a character or a word

// Words that the lookup tables of the prepared collection hold, and others like them, so that
// typed values are sometimes found and sometimes not.
constexpr std::string_view kWords[] = {
    "B",     "F",       "H",    "X",    "TOPPS", "FLEER",  "DONRUSS", "CUBS",  "YANKEES",
    "METS",  "MT",      "EX",   "VG",   "P",     "SMITH",  "JONES",   "AARON", "MANTLE",
    "1987",  "1952",    "1990", "2001", "12",    "7",      "311",     "0",     "99999",
    "1,000", "1234.56", "-5",   "A1",   "JOHN",  "MICKEY", "BOX 1",   "s",     "Zz",
};

// Each run types in one manner: most as the weights say, some with much more text (forms get
// filled and saved), some with more Esc (screens are left more often), some with more Ins, Del
// and Enter (records come and go).
struct Manner {
  int text = 1, esc = 1, records = 1;
};
constexpr Manner kManners[] = {{1, 1, 1}, {1, 1, 1}, {3, 1, 1}, {1, 3, 1}, {1, 1, 3}};

class KeySource {
 public:
  explicit KeySource(Random& r)
      : r_(r), manner_(kManners[r.below(static_cast<int>(std::size(kManners)))]) {
    for (const WeightedKey& k : kKeys) total_ += weight(k);
    total_ += kTextWeight * manner_.text;
  }

  // Appends the next one or more keys (a word is several).
  void next(std::vector<Press>& out) {
    int pick = r_.below(total_);
    for (const WeightedKey& k : kKeys) {
      if (pick < weight(k)) {
        out.push_back({k.key, delay()});
        return;
      }
      pick -= weight(k);
    }
    text(out);
  }

 private:
  void text(std::vector<Press>& out) {
    const int kind = r_.below(100);
    if (kind < 30) {  // a word
      for (char c : kWords[r_.below(static_cast<int>(std::size(kWords)))])
        out.push_back({static_cast<uint8_t>(c), 0});
      out.back().delay = delay();
    } else if (kind < 55) {
      out.push_back({r_.between('A', 'Z'), delay()});
    } else if (kind < 65) {
      out.push_back({r_.between('a', 'z'), delay()});
    } else if (kind < 85) {
      out.push_back({r_.between('0', '9'), delay()});
    } else if (kind < 93) {
      out.push_back({' ', delay()});
    } else if (kind < 97) {
      out.push_back({r_.between(33, 126), delay()});  // punctuation and the rest
    } else {
      // Code page 437 above 127: accented letters, box drawing, blocks, the last byte.
      constexpr int kHigh[] = {0x80, 0x81, 0x8E, 0x99, 0xA4, 0xB3,
                               0xC4, 0xC9, 0xDB, 0xE1, 0xFE, 0xFF};
      out.push_back({kHigh[r_.below(static_cast<int>(std::size(kHigh)))], delay()});
    }
  }

  // Most keys come at once; some after a pause, some of those just around the locator's
  // half second (50 hundredths).
  int delay() {
    if (!r_.chance(8)) return 0;
    constexpr int kNear[] = {48, 49, 50, 51, 52, 53};
    return r_.chance(50) ? kNear[r_.below(6)] : r_.between(1, 120);
  }

  int weight(const WeightedKey& k) const {
    if (k.key == kEsc) return k.weight * manner_.esc;
    if (k.key == kIns || k.key == kDel || k.key == kEnter) return k.weight * manner_.records;
    return k.weight;
  }

  Random& r_;
  Manner manner_;
  int total_ = 0;
};

// ---- the screens, as the user recognises them ----

// A text at a screen position (row 0: anywhere on the screen).
struct Shown {
  int row, col;
  std::string_view text;
};

struct ScreenSign {
  const char* name;
  std::vector<Shown> texts;  // all of them on the screen at once
};

// Positions are the screen's: a window's row r, column c at screen row R, column C is shown at
// R + r - 1, C + c - 1. The browser and the pick list of a lookup table share their window; the
// browser has the help hint in its top border.
const std::vector<ScreenSign>& screen_signs() {
  static const std::vector<ScreenSign> signs = {
      {"START", {{3, 30, "HOBBYDEX Version 1.0"}}},
      {"CARDWORKS", {{7, 10, "HOBBYDEX CARD FILES MENU"}}},
      {"PRINTMENU", {{7, 12, "HOBBYDEX PRINT MENU"}}},
      {"NAMEVIEW", {{5, 6, "VIEW CARDS BY PLAYER NAME"}}},
      {"YEARVIEW", {{5, 27, "VIEW CARDS BY YEAR OF ISSUE"}}},
      {"NUMBERVIEW", {{5, 31, "VIEW BY CARD NUMBER"}}},
      {"TEAMVIEW", {{5, 13, "VIEW CARDS FOR THE"}, {5, 64, "TEAM"}}},
      {"CATSVIEW", {{5, 12, "VIEW CARDS FOR THE SPORTS CATEGORY"}}},
      {"COMPANYVIEW", {{5, 19, "VIEW CARDS ISSUED BY"}}},
      {"CARDFORM", {{3, 39, "SPORTS CARD ENTRY FORM"}}},
      {"CARDVIEW", {{3, 38, "SPORTS CARD VIEWING FORM"}}},
      {"VIEWADDHELP", {{0, 0, "When working with the View by NAME table"}}},
      {"TABLEHELP", {{0, 0, "When working with the Year of Issue or Card Number tables"}}},
      {"CARDHELP", {{0, 0, "Entry Form Help"}}},
      {"ENTERCATS", {{3, 11, "SPORTS CATEGORIES"}, {2, 7, "F1 key = HELP"}}},
      {"SELECTCATS", {{3, 11, "SPORTS CATEGORIES"}, {2, 7, "─────────────"}}},
      {"ENTERCOMPANY", {{2, 8, "CARD COMPANIES"}, {1, 6, "F-1 key = HELP"}}},
      {"SELECTCOMP", {{2, 8, "CARD COMPANIES"}, {1, 6, "──────────────"}}},
      {"ENTERTEAMS", {{2, 13, "SPORTS TEAMS"}, {1, 2, "F-1 key = HELP"}}},
      {"SELECTTEAMS", {{2, 13, "SPORTS TEAMS"}, {1, 2, "──────────────"}}},
      {"ENTERGRADES", {{3, 7, "CARD GRADES & CODES"}, {2, 5, "F-1 key = HELP"}}},
      {"SELECTGRADES", {{3, 7, "CARD GRADES & CODES"}, {2, 5, "──────────────"}}},
      {"CATEGORYNAME", {{17, 7, "Enter Sport CATEGORY"}}},
      {"COMPANYNAME", {{18, 13, "Enter Name of COMPANY"}}},
      {"TEAMNAME", {{18, 12, "Enter SPORTS TEAM Name"}}},
      {"GRADENAME", {{18, 7, "Enter GRADING"}}},
      {"CATEGORYHELP", {{0, 0, "SPORT'S  CATEGORY"}, {0, 0, "you wish to View,"}}},
      {"COMPANYHELP", {{0, 0, "CARD  COMPANY"}, {0, 0, "you wish to View,"}}},
      {"TEAMHELP", {{0, 0, "SPORT'S  TEAM"}, {0, 0, "you wish to View,"}}},
      {"GRADEHELP", {{0, 0, "or CONDITION"}, {0, 0, "you wish to View,"}}},
      {"ASKTEAM", {{19, 58, "TEAM"}, {0, 0, "you wish to view"}}},
      {"ASKCATS", {{19, 52, "SPORTS  CATEGORY"}, {0, 0, "you wish to view"}}},
      {"ASKCOMPANY", {{19, 50, "CARD ISSUING COMPANY"}, {0, 0, "you wish to view"}}},
      {"ASKTEAMPRINT", {{19, 58, "TEAM"}, {0, 0, "you wish to print"}}},
      {"ASKCATSPRINT", {{19, 52, "SPORTS  CATEGORY"}, {0, 0, "you wish to print"}}},
      {"ASKCOMPPRINT", {{19, 50, "CARD ISSUING COMPANY"}, {0, 0, "you wish to print"}}},
  };
  return signs;
}

// What the printouts begin or end with, found in the printer's file.
struct PrintSign {
  const char* name;
  std::string_view text;
};
constexpr PrintSign kPrintSigns[] = {
    {"CARDLIST", "Total Cards in Collection is"},    {"REPORTTEAMS", "Card list for :"},
    {"REPORTCATS", "cards in collection"},           {"REPORTCOMPS", "HOBBYDEX LIST CATALOG LIST"},
    {"PRINTCARD", "HOBBYDEX CARD INFORMATION FORM"},
};

// The program-stop box: its top border at screen row 10, column 16, its message on row 12.
constexpr int kStopRow = 10, kStopCol = 16;

std::string grid_row(const Grid& g, int row) {
  std::string cp;
  for (const Cell& c : g[row - 1]) cp += static_cast<char>(c.ch);
  return cp437_to_utf8(cp);
}

// The cards in CARDFILE.DAT, counted through a read-only connection of its own; -1 when it
// cannot be read.
int64_t cards_on_disk(const std::filesystem::path& dir) {
  sqlite3* db = nullptr;
  int64_t n = -1;
  if (sqlite3_open_v2((dir / "CARDFILE.DAT").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
      SQLITE_OK) {
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM records", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return n;
}

// ---- the lists as the user sees them ----

// The order of two records by a key's fields: texts byte by byte, numbers by value.
int compare_by_key(const FileSpec& spec, int key, const uint8_t* a, const uint8_t* b) {
  for (int f : spec.keys[key].fields) {
    const FieldSpec& field = spec.fields[f];
    if (field.kind == FieldKind::Text) {
      if (int c = std::memcmp(a + field.offset, b + field.offset, field.width); c != 0) return c;
    } else {
      const int64_t x = packed_decode(a + field.offset, field.width);
      const int64_t y = packed_decode(b + field.offset, field.width);
      if (x != y) return x < y ? -1 : 1;
    }
  }
  return 0;
}

struct DiskRecord {
  int64_t pointer;
  std::vector<uint8_t> bytes;
};

// The records of a data file, read through a read-only connection of their own (texts back to
// code page 437 and their padding, numbers packed), in record order; nullopt when the file
// cannot be read.
std::optional<std::vector<DiskRecord>> records_on_disk(const std::filesystem::path& dir,
                                                       const FileSpec& spec) {
  std::string sql = "SELECT rowid";
  for (const FieldSpec& f : spec.fields) sql += std::string(", \"") + f.name + "\"";
  sql += " FROM records ORDER BY rowid";
  sqlite3* db = nullptr;
  std::optional<std::vector<DiskRecord>> out;
  const std::string path = (dir / (std::string(spec.name) + ".DAT")).string();
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
      out.emplace();
      int rc;
      while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        DiskRecord r{sqlite3_column_int64(st, 0), std::vector<uint8_t>(spec.record_size, ' ')};
        for (size_t i = 0; i < spec.fields.size(); ++i) {
          const FieldSpec& f = spec.fields[i];
          const int col = static_cast<int>(i) + 1;
          uint8_t* dst = r.bytes.data() + f.offset;
          if (f.kind == FieldKind::Text) {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
            std::string cp = utf8_to_cp437(t ? std::string_view(t) : std::string_view());
            cp.resize(f.width, ' ');
            std::memcpy(dst, cp.data(), f.width);
          } else {
            int64_t v = sqlite3_column_int64(st, col);
            if (f.places > 0) {
              double x = sqlite3_column_double(st, col);
              for (int d = 0; d < f.places; ++d) x *= 10;
              v = std::llround(x);
            }
            packed_encode(v, dst, f.width);
          }
        }
        out->push_back(std::move(r));
      }
      if (rc != SQLITE_DONE) out.reset();
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return out;
}

// One column of a list: screen column, and the field it shows (a year in its picture).
struct ListColumn {
  int col;
  uint16_t offset, width;
  bool year = false;
};

// A list on the screen: how it is known, where its rows are, what they show, and the file and
// key they come from. A filtered list shows the records of one value of the key's first field.
struct ListScreen {
  const char* name;
  std::vector<Shown> signs;     // all in sight: the list's window is on the screen
  std::vector<Shown> covering;  // any in sight: a window covers part of the list (not checked)
  std::vector<Shown> over;      // any in sight: a window is open beside the list (no bar check)
  const FileSpec& (*spec)();
  int key;
  bool filtered;
  int top, rows;           // screen rows of the list
  int bar_col, bar_width;  // screen columns of the highlight bar
  std::vector<ListColumn> columns;
  // A lookup table: where a card form shows the value picked from it (screen row, column), and
  // where that value is in the list's row text.
  struct Pick {
    int row = 0, col = 0;
    size_t from = 0, width = 0;
  } pick_into = {};
  // A filtered list: where its title shows the value listed (a team or a company), or the name
  // of the category listed; blank when the lookup table has no such entry.
  struct Title {
    int row = 0, col = 0, width = 0;
    bool names_category = false;
  } title = {};
};

constexpr uint8_t kBarColour = 0x07;

// A card form is on the screen (its title row).
const std::vector<Shown> kCardForms = {{3, 39, "SPORTS CARD ENTRY FORM"},
                                       {3, 38, "SPORTS CARD VIEWING FORM"}};

// Positions as for the screen signs. The card browsers' titles are covered by every window they
// open; the lookup tables' lists stay in sight under their record forms and help windows, and
// partly under the forms of companies, teams and grades.
const std::vector<ListScreen>& list_screens() {
  using R = SCF::Record;
  const ListColumn last{0, offsetof(R, LASTNAME), 25}, first{0, offsetof(R, FIRSTNAME), 25},
      year{0, offsetof(R, ISSUEYEAR), 3, true}, number{0, offsetof(R, CARDNUMBER), 4},
      company{0, offsetof(R, ISSUECOMPANY), 15}, category{0, offsetof(R, CATEGORY), 1};
  auto at = [](ListColumn c, int col) {
    c.col = col;
    return c;
  };
  const std::vector<ListColumn> players = {at(last, 7), at(first, 35), at(year, 64),
                                           at(number, 71)};
  const std::vector<Shown> asking = {{0, 0, "you wish to view"}};
  static const std::vector<ListScreen> lists = {
      {"NAMEVIEW",
       {{5, 6, "VIEW CARDS BY PLAYER NAME"}, {5, 48, "Cards in file is...["}},
       {},
       {},
       cardfile_spec,
       SCF::NAME,
       false,
       9,
       12,
       6,
       70,
       {at(last, 7), at(first, 35), at(year, 63), at(number, 71)}},
      {"YEARVIEW",
       {{5, 27, "VIEW CARDS BY YEAR OF ISSUE"}},
       {},
       {},
       cardfile_spec,
       SCF::YEAR,
       false,
       9,
       12,
       5,
       71,
       {at(year, 6), at(company, 13), at(last, 31), at(category, 61), at(number, 71)}},
      {"NUMBERVIEW",
       {{5, 31, "VIEW BY CARD NUMBER"}},
       {},
       {},
       cardfile_spec,
       SCF::NUMBER,
       false,
       9,
       12,
       5,
       71,
       {at(number, 6), at(company, 13), at(category, 34), at(last, 43), at(year, 71)}},
      {"TEAMVIEW",
       {{5, 13, "VIEW CARDS FOR THE"}, {5, 64, "TEAM"}},
       asking,
       {},
       cardfile_spec,
       SCF::TEAM,
       true,
       8,
       13,
       6,
       70,
       players,
       {},
       {5, 33, 30}},
      {"CATSVIEW",
       {{5, 12, "VIEW CARDS FOR THE SPORTS CATEGORY"}},
       asking,
       {},
       cardfile_spec,
       SCF::CARDCATEGORY,
       true,
       8,
       13,
       6,
       70,
       players,
       {},
       {5, 53, 15, true}},
      {"COMPANYVIEW",
       {{5, 19, "VIEW CARDS ISSUED BY"}},
       asking,
       {},
       cardfile_spec,
       SCF::COMPANY,
       true,
       8,
       13,
       4,
       72,
       {at(last, 5), at(first, 32), at(year, 59), at(number, 66), at(category, 74)},
       {},
       {5, 46, 15}},
      {"CATEGORY",
       {{3, 11, "SPORTS CATEGORIES"}},
       {},
       {{17, 7, "Enter Sport CATEGORY"}, {0, 0, "SPORT'S  CATEGORY"}},
       category_spec,
       CAT::SPORTCAT,
       false,
       6,
       7,
       8,
       23,
       {{9, offsetof(CAT::Record, CATCODE), 1}, {15, offsetof(CAT::Record, CATEGORIES), 15}},
       {6, 35, 0, 1}},
      {"CARDCOMP",
       {{2, 8, "CARD COMPANIES"}},
       {{18, 13, "Enter Name of COMPANY"}},
       {{0, 0, "CARD  COMPANY"}},
       cardcomp_spec,
       COS::COMPANIES,
       false,
       4,
       20,
       6,
       17,
       {{7, offsetof(COS::Record, CARDCOMPANY), 15}},
       {6, 53, 0, 15}},
      {"TEAMS",
       {{2, 13, "SPORTS TEAMS"}},
       {{18, 12, "Enter SPORTS TEAM Name"}},
       {{0, 0, "SPORT'S  TEAM"}},
       teams_spec,
       TMS::TEAMKEY,
       false,
       4,
       20,
       3,
       32,
       {{4, offsetof(TMS::Record, TEAMS), 30}},
       {13, 42, 0, 30}},
      {"GRADES",
       {{3, 7, "CARD GRADES & CODES"}},
       {{18, 7, "Enter GRADING"}},
       {{0, 0, "or CONDITION"}},
       grades_spec,
       GRA::CODES,
       false,
       6,
       14,
       5,
       22,
       {{6, offsetof(GRA::Record, GRADING), 12}, {24, offsetof(GRA::Record, GRADECODE), 2}},
       {8, 72, 12, 2}},
  };
  return lists;
}

// What a row of the list shows for a record, in code page 437.
std::string shown_row(const ListScreen& list, const uint8_t* record) {
  std::string out;
  for (const ListColumn& c : list.columns) {
    if (c.year)
      out += format_number(packed_decode(record + c.offset, c.width), 0, pictures::kYear);
    else
      out.append(reinterpret_cast<const char*>(record + c.offset), c.width);
  }
  return out;
}

// What the list shows against the file: its rows are records that follow one another in key
// order (of one value of the key's first field, for a filtered list); a blank row is followed
// only by blank rows, and only where no record follows; the bar is on one of the rows shown, and
// (when no window is over the list) on exactly one when there are any. Empty when they agree.
// (On a page that is not full the bar may go through the blank rows, but it never rests there:
// the field puts it back on the first row before the next key is read.)
std::string list_problem(const ListScreen& list, const Grid& grid,
                         const std::vector<DiskRecord>& disk, bool over,
                         std::string* bar_row = nullptr,
                         const std::set<std::string>* groups = nullptr) {
  const FileSpec& spec = list.spec();
  std::vector<const DiskRecord*> order;
  for (const DiskRecord& r : disk) order.push_back(&r);
  std::stable_sort(order.begin(), order.end(), [&](const DiskRecord* a, const DiskRecord* b) {
    const int c = compare_by_key(spec, list.key, a->bytes.data(), b->bytes.data());
    return c != 0 ? c < 0 : a->pointer < b->pointer;
  });
  std::vector<std::string> rows;  // the rows shown, up to the first blank one
  int bars = 0, bar = 0;
  bool blank_seen = false;
  for (int r = 0; r < list.rows; ++r) {
    const auto& cells = grid[list.top + r - 1];
    std::string row;
    for (const ListColumn& c : list.columns)
      for (int i = 0; i < (c.year ? 4 : c.width); ++i)
        row += static_cast<char>(cells[c.col + i - 1].ch);
    bool is_bar = true;
    for (int i = 0; i < list.bar_width; ++i)
      is_bar = is_bar && cells[list.bar_col + i - 1].attr == kBarColour;
    if (is_bar) {
      ++bars;
      bar = r + 1;
    }
    const bool blank = row.find_first_not_of(' ') == std::string::npos;
    if (blank) {
      blank_seen = true;
    } else if (blank_seen) {
      return "a row shown below a blank row";
    } else {
      rows.push_back(row);
    }
  }
  const int shown = static_cast<int>(rows.size());
  if (bars > 1) return std::to_string(bars) + " rows with the bar";
  // (The bar field leaves an empty page with the bar painted on its first row.)
  if (bars == 1 && bar > shown && shown > 0) return "the bar on blank row " + std::to_string(bar);
  if (!over && shown > 0 && bars == 0) return "no bar";
  if (bar_row && bars == 1 && bar <= shown) *bar_row = rows[static_cast<size_t>(bar - 1)];

  const size_t first_field_offset = spec.fields[spec.keys[list.key].fields[0]].offset;
  const size_t first_field_width = spec.fields[spec.keys[list.key].fields[0]].width;
  auto same_group = [&](const DiskRecord* a, const DiskRecord* b) {
    return std::memcmp(a->bytes.data() + first_field_offset, b->bytes.data() + first_field_offset,
                       first_field_width) == 0;
  };
  auto group_of = [&](const DiskRecord* r) {
    return std::string(reinterpret_cast<const char*>(r->bytes.data()) + first_field_offset,
                       first_field_width);
  };
  if (shown == 0) {
    // An empty list: no records, or (filtered) none of the value asked for.
    if (!list.filtered && !order.empty()) return "no rows while the file holds records";
    if (groups)
      for (const DiskRecord* r : order)
        if (groups->count(group_of(r))) return "no rows while the file holds cards of the title's";
    return {};
  }
  const int n = static_cast<int>(order.size());
  for (int i = 0; i + shown <= n; ++i) {
    bool match = true;
    for (int j = 0; j < shown && match; ++j) {
      match = shown_row(list, order[i + j]->bytes.data()) == rows[j];
      if (list.filtered && j > 0) match = match && same_group(order[i], order[i + j]);
    }
    if (!match) continue;
    if (groups && !groups->count(group_of(order[i]))) continue;  // not what the title names
    if (shown < list.rows) {
      // A page that is not full ends the list.
      const bool more = i + shown < n && (!list.filtered || same_group(order[i], order[i + shown]));
      if (more) continue;
    }
    return {};
  }
  std::string text = "rows that are not records following one another in key order:\n";
  for (const std::string& r : rows) text += "  [" + cp437_to_utf8(r) + "]\n";
  return text;
}

// ---- the forms the lists open ----

enum class Shows { kText, kYear, kMoney };

// A field of a form: screen row and column, the record's field it shows and how.
struct FormField {
  int row, col;
  uint16_t offset, width;
  Shows shows = Shows::kText;
};

// A record form as a list opens it for a change or a delete (Enter, F10 or Del on the bar).
struct FormScreen {
  const char* list;          // the list that opens it
  std::vector<Shown> signs;  // all in sight: the form is open
  int message_row;           // screen row of its message line
  std::vector<FormField> fields;
  bool numbered = false;  // a card form: the record number at row 23, column 65; the note below
};

const std::vector<FormScreen>& form_screens() {
  using R = SCF::Record;
  // The card forms' window is at screen row 2, column 21.
  const std::vector<FormField> card = {
      {6, 35, offsetof(R, CATEGORY), 1},
      {6, 53, offsetof(R, ISSUECOMPANY), 15},
      {8, 35, offsetof(R, CARDNUMBER), 4},
      {8, 57, offsetof(R, ISSUEYEAR), 3, Shows::kYear},
      {8, 72, offsetof(R, CARDGRADE), 2},
      {11, 42, offsetof(R, LASTNAME), 25},
      {12, 42, offsetof(R, FIRSTNAME), 25},
      {13, 42, offsetof(R, CARDTEAM), 30},
      {16, 26, offsetof(R, YEARBOUGHT), 3, Shows::kYear},
      {16, 35, offsetof(R, COST), 4, Shows::kMoney},
      {16, 48, offsetof(R, LOCATION), 10},
      {16, 64, offsetof(R, VALUE), 4, Shows::kMoney},
  };
  const std::vector<Shown> entry = {{3, 39, "SPORTS CARD ENTRY FORM"}};
  const std::vector<Shown> viewing = {{3, 38, "SPORTS CARD VIEWING FORM"}};
  static const std::vector<FormScreen> forms = {
      {"NAMEVIEW", entry, 4, card, true},
      {"YEARVIEW", viewing, 4, card, true},
      {"NUMBERVIEW", viewing, 4, card, true},
      {"TEAMVIEW", viewing, 4, card, true},
      {"CATSVIEW", viewing, 4, card, true},
      {"COMPANYVIEW", viewing, 4, card, true},
      {"CATEGORY",
       {{17, 7, "Enter Sport CATEGORY"}},
       15,
       {{18, 13, offsetof(CAT::Record, CATEGORIES), 15},
        {18, 36, offsetof(CAT::Record, CATCODE), 1}}},
      {"CARDCOMP",
       {{18, 13, "Enter Name of COMPANY"}},
       17,
       {{19, 16, offsetof(COS::Record, CARDCOMPANY), 15}}},
      {"TEAMS",
       {{18, 12, "Enter SPORTS TEAM Name"}},
       17,
       {{19, 8, offsetof(TMS::Record, TEAMS), 30}}},
      {"GRADES",
       {{18, 7, "Enter GRADING"}},
       16,
       {{19, 13, offsetof(GRA::Record, GRADING), 12},
        {19, 32, offsetof(GRA::Record, GRADECODE), 2}}},
  };
  return forms;
}

std::string shown_field(const FormField& f, const uint8_t* record) {
  switch (f.shows) {
    case Shows::kYear:
      return format_number(packed_decode(record + f.offset, f.width), 0, pictures::kYear);
    case Shows::kMoney:
      return format_number(packed_decode(record + f.offset, f.width), 2, pictures::kMoney);
    default:
      return std::string(reinterpret_cast<const char*>(record + f.offset), f.width);
  }
}

// The note of a card, read beside the program (blank when it has none).
std::string note_on_disk(const std::filesystem::path& dir, int64_t pointer) {
  std::string note;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2((dir / "CARDFILE.MEM").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
      SQLITE_OK) {
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT note FROM notes WHERE rid = ?1", -1, &st, nullptr) ==
        SQLITE_OK) {
      sqlite3_bind_int64(st, 1, pointer);
      if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
        note = utf8_to_cp437(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  note.resize(static_cast<size_t>(kNoteLines * kNoteLineWidth), ' ');
  return note;
}

// ---- forms left without saving ----

// A form while it is open (any of its signs in sight; a card form also while its help covers
// its title), and the file it writes.
struct FormSession {
  const char* name;
  std::vector<Shown> open;
  int message_row;  // screen row of its message line, which names the request from the start
  const FileSpec& (*spec)();
  bool notes = false;
};

// The request a form's message line names; empty when it shows something else (an error, or
// nothing readable).
std::string_view request_shown(const Grid& grid, int row) {
  std::string text;
  for (const Cell& c : grid[row - 1]) text += static_cast<char>(c.ch);
  for (std::string_view r :
       {"Record will be Added", "Record will be Changed", "Press Enter to Delete"})
    if (text.find(r) != std::string::npos) return r;
  return {};
}

const std::vector<FormSession>& form_sessions() {
  static const std::vector<FormSession> sessions = {
      {"the card form",
       {kCardForms[0], kCardForms[1], {0, 0, "Entry Form Help"}},
       4,
       cardfile_spec,
       true},
      {"CATEGORYNAME", {{17, 7, "Enter Sport CATEGORY"}}, 15, category_spec},
      {"COMPANYNAME", {{18, 13, "Enter Name of COMPANY"}}, 17, cardcomp_spec},
      {"TEAMNAME", {{18, 12, "Enter SPORTS TEAM Name"}}, 17, teams_spec},
      {"GRADENAME", {{18, 7, "Enter GRADING"}}, 16, grades_spec},
  };
  return sessions;
}

// Everything a file holds, as one text: its records in record order, and its notes.
std::string file_contents(const std::filesystem::path& dir, const FileSpec& spec, bool notes) {
  std::string out;
  if (const auto disk = records_on_disk(dir, spec))
    for (const DiskRecord& r : *disk)
      out += std::to_string(r.pointer) + ":" + std::string(r.bytes.begin(), r.bytes.end()) + "\n";
  else
    out = "(cannot be read)";
  if (!notes) return out;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2((dir / (std::string(spec.name) + ".MEM")).c_str(), &db, SQLITE_OPEN_READONLY,
                      nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT rid, note FROM notes ORDER BY rid", -1, &st, nullptr) ==
        SQLITE_OK)
      while (sqlite3_step(st) == SQLITE_ROW) {
        const auto* note = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        out += std::to_string(sqlite3_column_int64(st, 0)) + "=" + (note ? note : "") + "\n";
      }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return out;
}

// The lines of one text that the other has not, and the other way round.
std::string lines_changed(const std::string& before, const std::string& after) {
  auto lines = [](const std::string& t) {
    std::multiset<std::string> out;
    size_t at = 0;
    for (size_t nl; (nl = t.find('\n', at)) != std::string::npos; at = nl + 1)
      out.insert(t.substr(at, nl - at));
    return out;
  };
  const auto a = lines(before), b = lines(after);
  std::string out;
  for (const std::string& l : a)
    if (!b.count(l)) out += "  was [" + cp437_to_utf8(l) + "]\n";
  for (const std::string& l : b)
    if (!a.count(l)) out += "  now [" + cp437_to_utf8(l) + "]\n";
  return out;
}

// Where the printouts go: a file in the run's directory.
constexpr const char* kPrinterFile = "PRINTER.OUT";

// The number after a label in a printout, up to the end of its line ("" when the label is not
// there).
std::string printed_after(const std::string& printed, size_t from, std::string_view label) {
  const size_t at = printed.find(label, from);
  if (at == std::string::npos) return {};
  const size_t start = at + label.size();
  const size_t end = printed.find_first_of("\r\n", start);
  std::string value = printed.substr(start, end == std::string::npos ? end : end - start);
  value.erase(0, value.find_first_not_of(' '));
  return value;
}

// ---- the backend the program sees: the scenario's, watched and gated ----
//
// It forwards everything to the scenario's headless backend, notes the screens shown and any
// stop box, and holds the program back while the test pushes a batch of keys, so that the
// program finds the whole batch queued (what a key waiting means to the locator and to a
// printout's keyboard poll then depends on the seed only, never on thread timing).
class Watch : public Backend {
 public:
  Watch(HeadlessBackend& inner, std::filesystem::path dir) : inner_(inner), dir_(std::move(dir)) {}

  void push(const std::vector<Press>& keys) {
    std::lock_guard gate(gate_);
    for (const Press& p : keys) inner_.push_key(p.key, p.delay);
  }

  // Screens seen since the last take_seen(), by name.
  std::set<std::string> take_seen() {
    std::lock_guard lock(mu_);
    return std::exchange(seen_, {});
  }
  // What the lists showed that the files do not hold: a count, rows (see check_counter and
  // check_lists).
  std::vector<std::string> take_screen_problems() {
    std::lock_guard lock(mu_);
    return std::exchange(screen_problems_, {});
  }
  // How often each list was checked against its file (read after the program has ended).
  const std::map<std::string, int>& lists_checked() const { return lists_checked_; }
  // The stop boxes shown, by their message.
  std::vector<std::string> take_stops() {
    std::lock_guard lock(mu_);
    return std::exchange(stops_, {});
  }

  void show(const Grid& grid, const CursorState& cursor) override {
    note(grid);
    inner_.show(grid, cursor);
  }
  int read_key() override {
    const int key = inner_.read_key();
    std::lock_guard gate(gate_);
    last_key_ = key;
    return key;
  }
  int peek_key() override {
    std::lock_guard gate(gate_);
    return inner_.peek_key();
  }
  bool wait_for_key(int hundredths) override {
    std::lock_guard gate(gate_);
    return inner_.wait_for_key(hundredths);
  }
  void beep() override { inner_.beep(); }
  int64_t clock() override { return inner_.clock(); }
  Date today() override { return inner_.today(); }

 private:
  void note(const Grid& grid) {
    std::vector<std::string> rows;
    std::string all;
    for (int r = 1; r <= kScreenRows; ++r) {
      rows.push_back(grid_row(grid, r));
      all += rows.back() + "\n";
    }
    // A text at a position: the row's UTF-8 from that column on starts with it.
    auto at = [&](const Shown& t) {
      if (t.row == 0) return all.find(t.text) != std::string::npos;
      const std::string& row = rows[static_cast<size_t>(t.row - 1)];
      size_t byte = 0;
      for (int c = 1; c < t.col && byte < row.size(); ++c) {
        ++byte;
        while (byte < row.size() && (static_cast<uint8_t>(row[byte]) & 0xC0) == 0x80) ++byte;
      }
      return row.compare(byte, t.text.size(), t.text) == 0;
    };
    const bool stopped = grid[kStopRow - 1][kStopCol - 1].ch == 0xC9 &&
                         rows[kStopRow - 1].find(" STOPPED ") != std::string::npos;
    // The list whose bar the screen before showed, and the key read since.
    const ListScreen* bar_list = std::exchange(bar_list_, nullptr);
    const std::string bar_row = std::exchange(bar_row_, {});
    const bool picking = std::exchange(picking_, false);
    if (!stopped) {
      check_opened_form(grid, all, at, bar_list, bar_row);
      if (picking && last_key_ == kEnter) check_pick(grid, all, at, bar_list, bar_row);
      check_sessions(grid, all, at);
      check_counter(grid, all);
      check_lists(grid, all, at);
    }
    check_printout();
    std::lock_guard lock(mu_);
    for (const ScreenSign& s : screen_signs())
      if (std::all_of(s.texts.begin(), s.texts.end(), at)) seen_.insert(s.name);
    if (stopped) {
      const std::string& message = rows[kStopRow + 1];
      if (stops_.empty() || stops_.back() != message) stops_.push_back(message);
    }
  }

  // Whenever NAMEVIEW's counter is in sight, NAMEVIEW is the screen waiting for a key (every
  // screen it opens covers the counter), and the counter must show the cards the file holds
  // then. The file is counted through a connection of its own, so that the program's position
  // and buffer stay as they are.
  void check_counter(const Grid& grid, const std::string& screen) {
    auto text = [&](int row, int col, int length) {
      std::string cp;
      for (int c = col; c < col + length; ++c) cp += static_cast<char>(grid[row - 1][c - 1].ch);
      return cp;
    };
    if (text(5, 6, 25) != "VIEW CARDS BY PLAYER NAME" ||
        text(5, 48, 20) != "Cards in file is...[" || text(5, 74, 1) != "]")
      return;
    const std::string shown = text(5, 68, 6);
    const int64_t cards = cards_on_disk(dir_);
    if (shown == format_number(cards, 0, pictures::kRecordNumber)) return;
    report("the counter", "NAMEVIEW shows [" + shown + "] cards while the file holds " +
                              std::to_string(cards) + "\n" + screen);
  }

  // A form that has just opened from a list's bar, to change or delete the record there, shows
  // that record: the fields the bar's row showed, and (a card form) the stored card with the
  // record number it shows, note included. The list's last screen was the one before this one.
  template <typename At>
  void check_opened_form(const Grid& grid, const std::string& screen, const At& at,
                         const ListScreen* list, const std::string& bar_row) {
    if (!list) return;
    for (const FormScreen& form : form_screens()) {
      if (list->name != std::string_view(form.list)) continue;
      if (!std::all_of(form.signs.begin(), form.signs.end(), at)) continue;
      std::string message;
      for (const Cell& c : grid[form.message_row - 1]) message += static_cast<char>(c.ch);
      if (message.find("Record will be Changed") == std::string::npos &&
          message.find("Press Enter to Delete") == std::string::npos)
        continue;
      ++lists_checked_[std::string(form.list) + " form"];
      auto text = [&](int row, int col, size_t length) {
        std::string cp;
        for (size_t i = 0; i < length; ++i)
          cp += static_cast<char>(grid[row - 1][col - 1 + static_cast<int>(i)].ch);
        return cp;
      };
      // The record the form shows, as the list would show it.
      std::vector<uint8_t> record(list->spec().record_size, ' ');
      for (const FormField& f : form.fields)
        if (f.shows == Shows::kText) {
          const std::string t = text(f.row, f.col, f.width);
          std::memcpy(record.data() + f.offset, t.data(), f.width);
        }
      std::string problem;
      if (form.numbered) {
        // Numbers are compared as the stored card shows them.
        const std::string rin = text(23, 65, 6);
        int64_t number = 0;
        for (char c : rin)
          if (c >= '0' && c <= '9') number = number * 10 + (c - '0');
        const auto disk = records_on_disk(dir_, cardfile_spec());
        const DiskRecord* card = nullptr;
        if (disk)
          for (const DiskRecord& r : *disk)
            if (packed_decode(r.bytes.data() + offsetof(SCF::Record, RECORDNUMBER), 3) == number)
              card = &r;
        if (!card) {
          problem = "the form shows record number " + rin + ", which the file does not hold";
        } else {
          for (const FormField& f : form.fields)
            if (text(f.row, f.col, shown_field(f, card->bytes.data()).size()) !=
                shown_field(f, card->bytes.data()))
              problem += " [" + cp437_to_utf8(shown_field(f, card->bytes.data())) + "]";
          const std::string note = note_on_disk(dir_, card->pointer);
          for (int l = 0; l < kNoteLines; ++l)
            if (text(18 + l, 25, kNoteLineWidth) !=
                note.substr(static_cast<size_t>(l * kNoteLineWidth), kNoteLineWidth))
              problem += " [note line " + std::to_string(l + 1) + "]";
          if (!problem.empty()) problem = "the form does not show the stored card:" + problem;
          if (problem.empty() && shown_row(*list, card->bytes.data()) != bar_row)
            problem =
                "the form shows another card than the bar's row [" + cp437_to_utf8(bar_row) + "]";
        }
      } else if (shown_row(*list, record.data()) != bar_row) {
        problem =
            "the form shows another record than the bar's row [" + cp437_to_utf8(bar_row) + "]";
      }
      if (!problem.empty()) report(std::string(form.list) + " form", problem + "\n" + screen);
      return;
    }
  }

  // Enter on a lookup table's bar while it picks a value for a card form: back in the form (no
  // table left in sight), the field shows the value picked.
  template <typename At>
  void check_pick(const Grid& grid, const std::string& screen, const At& at, const ListScreen* list,
                  const std::string& bar_row) {
    if (!list || list->pick_into.width == 0) return;
    if (!std::any_of(kCardForms.begin(), kCardForms.end(), at)) return;
    for (const ListScreen& other : list_screens())
      if (other.pick_into.width > 0 && std::all_of(other.signs.begin(), other.signs.end(), at))
        return;
    const ListScreen::Pick& p = list->pick_into;
    std::string shown;
    for (size_t i = 0; i < p.width; ++i)
      shown += static_cast<char>(grid[p.row - 1][p.col - 1 + static_cast<int>(i)].ch);
    ++lists_checked_[std::string(list->name) + " pick"];
    if (shown != bar_row.substr(p.from, p.width))
      report(std::string(list->name) + " pick",
             "the card form shows [" + cp437_to_utf8(shown) + "] after [" +
                 cp437_to_utf8(bar_row.substr(p.from, p.width)) + "] was picked from " +
                 list->name + "\n" + screen);
  }

  // A form left with Esc or Ctrl-Esc has written nothing: its file holds what it held when the
  // form opened. (A form that writes and closes may open again at once without a screen between,
  // as the add form of a list emptied by a delete does: the request its message line names tells
  // the two apart.)
  template <typename At>
  void check_sessions(const Grid& grid, const std::string& screen, const At& at) {
    for (const FormSession& f : form_sessions()) {
      const bool open = std::any_of(f.open.begin(), f.open.end(), at);
      const std::string_view request = open ? request_shown(grid, f.message_row) : "";
      auto it = sessions_.find(f.name);
      if (open && (it == sessions_.end() || (!request.empty() && request != it->second.request))) {
        sessions_[f.name] = {file_contents(dir_, f.spec(), f.notes), std::string(request)};
      } else if (!open && it != sessions_.end()) {
        if (last_key_ == kEsc || last_key_ == kCtrlEsc) {
          ++lists_checked_[std::string(f.name) + " left"];
          const std::string now = file_contents(dir_, f.spec(), f.notes);
          if (now != it->second.contents)
            report(std::string(f.name) + " left",
                   std::string(f.name) + " left with " + key_name(last_key_) + " has written to " +
                       f.spec().name + ":\n" + lines_changed(it->second.contents, now) + screen);
        }
        sessions_.erase(it);
      }
    }
  }

  // The values of the key's first field that a filtered list's title allows: the value it
  // shows, or the codes of the category it names; nothing when the title is blank.
  std::optional<std::set<std::string>> title_groups(const ListScreen& list, const Grid& grid) {
    const ListScreen::Title& t = list.title;
    if (t.width == 0) return std::nullopt;
    std::string shown;
    for (int i = 0; i < t.width; ++i) shown += static_cast<char>(grid[t.row - 1][t.col - 1 + i].ch);
    if (shown.find_first_not_of(' ') == std::string::npos) return std::nullopt;
    if (!t.names_category) return std::set<std::string>{shown};
    std::set<std::string> codes;
    if (const auto categories = records_on_disk(dir_, category_spec()))
      for (const DiskRecord& c : *categories)
        if (std::memcmp(c.bytes.data() + offsetof(CAT::Record, CATEGORIES), shown.data(), 15) == 0)
          codes.insert(std::string(1, static_cast<char>(c.bytes[offsetof(CAT::Record, CATCODE)])));
    return codes;
  }

  // Every list in sight against its file (read through a connection of its own).
  template <typename At>
  void check_lists(const Grid& grid, const std::string& screen, const At& at) {
    for (const ListScreen& list : list_screens()) {
      if (!std::all_of(list.signs.begin(), list.signs.end(), at)) continue;
      if (std::any_of(list.covering.begin(), list.covering.end(), at)) continue;
      const bool over = std::any_of(list.over.begin(), list.over.end(), at);
      ++lists_checked_[list.name];
      const auto disk = records_on_disk(dir_, list.spec());
      std::string bar_row;
      const std::optional<std::set<std::string>> groups = title_groups(list, grid);
      // (The bar row is remembered only where the list has nothing open over it.)
      std::string problem = disk ? list_problem(list, grid, *disk, over, over ? nullptr : &bar_row,
                                                groups ? &*groups : nullptr)
                                 : std::string(list.spec().name) + ".DAT cannot be read";
      if (!bar_row.empty()) {
        bar_list_ = &list;
        bar_row_ = bar_row;
        // A lookup table over a card form is picking a value for it.
        picking_ =
            list.pick_into.width > 0 && std::any_of(kCardForms.begin(), kCardForms.end(), at);
      }
      if (problem.empty()) continue;
      report(list.name, std::string(list.name) + " shows " + problem + "\n" + screen);
    }
  }

  // A collection list that has come out since the last screen was printed from the file as it
  // still is (nothing is written between a printout and the next key): its totals must be the
  // number of cards and the sum of their values.
  void check_printout() {
    std::error_code ec;
    const auto size = std::filesystem::file_size(dir_ / kPrinterFile, ec);
    if (ec || size == printed_size_) return;
    printed_size_ = size;
    std::ifstream in(dir_ / kPrinterFile, std::ios::binary);
    const std::string printed((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    constexpr std::string_view kCards = "Total Cards in Collection is";
    constexpr std::string_view kValue = "Total Value of Collection is";
    for (size_t at = printed.find(kCards, printed_checked_); at != std::string::npos;
         at = printed.find(kCards, at + 1)) {
      printed_checked_ = at + 1;
      ++lists_checked_["CARDLIST totals"];
      const std::string cards = printed_after(printed, at, kCards);
      const std::string value = printed_after(printed, at, kValue);
      const auto disk = records_on_disk(dir_, cardfile_spec());
      if (!disk) return report("CARDLIST", "CARDFILE.DAT cannot be read");
      int64_t sum = 0;
      for (const DiskRecord& r : *disk)
        sum += packed_decode(r.bytes.data() + offsetof(SCF::Record, VALUE), SCF::VALUE.kBytes);
      const std::string want_cards =
          format_number(static_cast<int64_t>(disk->size()), 0, pictures::kCount);
      const std::string want_value = format_number(sum, 2, pictures::kMoney);
      auto trimmed = [](std::string t) { return t.erase(0, t.find_first_not_of(' ')); };
      if (cards != trimmed(want_cards) || value != trimmed(want_value))
        report("CARDLIST", "the collection list prints " + cards + " cards worth " + value +
                               "; the file holds " + std::to_string(disk->size()) +
                               " cards worth " + want_value);
    }
  }

  // The first problem of each kind is enough.
  void report(const std::string& kind, std::string problem) {
    std::lock_guard lock(mu_);
    if (reported_.insert(kind).second) screen_problems_.push_back(std::move(problem));
  }

  std::map<std::string, int> lists_checked_;  // program thread only
  std::set<std::string> reported_;
  const ListScreen* bar_list_ = nullptr;  // the list with its bar on bar_row_ on the last screen
  std::string bar_row_;
  bool picking_ = false;  // that list was picking a value for a card form
  int last_key_ = 0;      // the key read last
  struct Session {
    std::string contents;  // the form's file as it was when the form opened
    std::string request;   // what its message line named
  };
  std::map<std::string, Session> sessions_;  // the forms open now
  uintmax_t printed_size_ = 0;               // of the printer's file, when last looked at
  size_t printed_checked_ = 0;               // where the collection lists not yet checked begin
  HeadlessBackend& inner_;
  std::filesystem::path dir_;
  std::mutex gate_;
  std::mutex mu_;
  std::set<std::string> seen_;
  std::vector<std::string> stops_;
  std::vector<std::string> screen_problems_;
};

// ---- the prepared collection ----

void add_lookup(IndexedFile& file) {
  file.add();
  ASSERT_EQ(error_code(), 0) << error_text();
}

// A few lookup values, and 30 cards over three pages of the browsers: most of their values in
// the lookup tables, some not, one card without a team, a few with notes. Now and then the
// last card has the highest record number there is (no card can be added then), and one card
// the highest cost and value (the collection's total no longer fits its column).
void prepare_collection(bool full, bool dear) {
  for (auto [code, name] : {std::pair{"B", "BASEBALL"}, {"F", "FOOTBALL"}, {"H", "HOCKEY"}}) {
    CAT::CATCODE = code;
    CAT::CATEGORIES = name;
    add_lookup(CATEGORY);
  }
  for (const char* company : {"TOPPS", "FLEER", "DONRUSS"}) {
    COS::CARDCOMPANY = company;
    add_lookup(CARDCOMP);
  }
  for (const char* team : {"CUBS", "YANKEES", "METS"}) {
    TMS::TEAMS = team;
    add_lookup(TEAMS);
  }
  for (auto [code, name] : {std::pair{"MT", "MINT"}, {"EX", "EXCELLENT"}, {"VG", "VERY GOOD"}}) {
    GRA::GRADECODE = code;
    GRA::GRADING = name;
    add_lookup(GRADES);
  }
  const char* const last[] = {"SMITH", "JONES", "AARON", "MANTLE", "MAYS", "RUTH"};
  const char* const first[] = {"JOHN", "MICKEY", "HANK", "WILLIE", "BABE"};
  const char* const teams[] = {"CUBS", "YANKEES", "METS", "", "GIANTS"};
  const char* const categories[] = {"B", "F", "H", "Q"};
  const char* const companies[] = {"TOPPS", "FLEER", "DONRUSS", "BOWMAN"};
  const char* const grades[] = {"MT", "EX", "VG", "ZZ"};
  for (int i = 1; i <= 30; ++i) {
    CARDFILE.clear();
    ASSERT_TRUE(SCF::RECORDNUMBER.set_scaled(full && i == 30 ? 99999 : i));
    SCF::LASTNAME = last[i % 6];
    SCF::FIRSTNAME = first[i % 5];
    ASSERT_TRUE(SCF::ISSUEYEAR.set_scaled(1950 + (i * 7) % 50));
    SCF::CARDNUMBER = std::to_string(i * 13 % 400);
    SCF::CARDTEAM = teams[i % 5];
    SCF::CATEGORY = categories[i % 4];
    SCF::ISSUECOMPANY = companies[i % 4];
    SCF::CARDGRADE = grades[i % 4];
    ASSERT_TRUE(SCF::YEARBOUGHT.set_scaled(1990 + i % 30));
    ASSERT_TRUE(SCF::COST.set_scaled(i * 125));
    SCF::LOCATION = "BOX " + std::to_string(i % 3);
    ASSERT_TRUE(SCF::VALUE.set_scaled(i * 1000 + 5));
    if (dear && i == 17) {
      ASSERT_TRUE(SCF::COST.set_scaled(SCF::COST.kMax));
      ASSERT_TRUE(SCF::VALUE.set_scaled(SCF::VALUE.kMax));
    }
    if (i % 7 == 0) NOTES = "A NOTE ON CARD " + std::to_string(i);
    CARDFILE.add();
    ASSERT_EQ(error_code(), 0) << error_text();
  }
}

// The prepared collections this process made, one directory for each kind, removed at its end.
class Collections {
 public:
  Collections() = default;
  Collections(const Collections&) = delete;
  Collections& operator=(const Collections&) = delete;
  ~Collections() {
    std::error_code ec;
    for (auto& [kind, dir] : dirs_) std::filesystem::remove_all(dir, ec);
  }
  std::filesystem::path& operator[](int kind) { return dirs_[kind]; }
  size_t size() const { return dirs_.size(); }

 private:
  std::map<int, std::filesystem::path> dirs_;
};

// Many more cards (numbers 31 on, no notes), written straight into the data file in one
// transaction, their keys then rebuilt by the store: a collection whose counter, lists and
// printouts run into the thousands. An error text, or empty.
std::string add_many_cards(const std::filesystem::path& dir, int n) {
  sqlite3* db = nullptr;
  std::string error;
  if (sqlite3_open_v2((dir / "CARDFILE.DAT").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
      SQLITE_OK)
    error = "CARDFILE.DAT cannot be opened to add cards";
  sqlite3_stmt* st = nullptr;
  if (error.empty() &&
      (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK ||
       sqlite3_prepare_v2(db,
                          "INSERT INTO records (RECORDNUMBER, CATEGORY, ISSUEYEAR, ISSUECOMPANY, "
                          "CARDNUMBER, LASTNAME, FIRSTNAME, CARDTEAM, CARDGRADE, YEARBOUGHT, COST, "
                          "LOCATION, VALUE) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, "
                          "?12, ?13)",
                          -1, &st, nullptr) != SQLITE_OK))
    error = std::string("cannot add cards: ") + sqlite3_errmsg(db);
  const char* const last[] = {"ADAMS", "BAKER", "CLARK", "SMITH", "YOUNG", "ZZYZX"};
  const char* const teams[] = {"CUBS", "METS", "", "RED SOX"};
  for (int i = 0; i < n && error.empty(); ++i) {
    const std::string number = std::to_string(i % 500), lastname = last[i % 6],
                      first = "PLAYER " + std::to_string(i);
    sqlite3_bind_int64(st, 1, 31 + i);
    sqlite3_bind_text(st, 2, i % 3 ? "B" : "F", -1, SQLITE_STATIC);
    sqlite3_bind_int64(st, 3, 1900 + i % 120);
    sqlite3_bind_text(st, 4, i % 2 ? "TOPPS" : "FLEER", -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 5, number.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 6, lastname.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 7, first.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 8, teams[i % 4], -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 9, "EX", -1, SQLITE_STATIC);
    sqlite3_bind_int64(st, 10, 2000 + i % 20);
    sqlite3_bind_double(st, 11, (i % 1000) / 4.0);
    sqlite3_bind_text(st, 12, "SHELF", -1, SQLITE_STATIC);
    sqlite3_bind_double(st, 13, (i % 700) * 1.25);
    if (sqlite3_step(st) != SQLITE_DONE)
      error = std::string("cannot add a card: ") + sqlite3_errmsg(db);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  if (error.empty() && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
    error = std::string("cannot add cards: ") + sqlite3_errmsg(db);
  sqlite3_close(db);
  if (!error.empty()) return error;
  for (int k = 1; k <= 8; ++k) std::filesystem::remove(dir / ("CARDFILE.K0" + std::to_string(k)));
  CARDFILE.rebuild_keys();
  if (error_code() != 0) return "the keys of the added cards: " + error_text();
  CARDFILE.close();
  return {};
}

// ---- the key files against their data ----

std::string printable(const uint8_t* bytes, size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i)
    s += bytes[i] >= 32 && bytes[i] < 127 ? static_cast<char>(bytes[i]) : '.';
  return s;
}

// Problems found in one file's keys; empty when they agree with the data.
std::vector<std::string> key_problems(IndexedFile& file) {
  std::vector<std::string> problems;
  const FileSpec& spec = file.spec();
  auto* buffer = static_cast<uint8_t*>(file.record_buffer());
  const size_t size = spec.record_size;
  const std::string name = spec.name;

  std::map<RecordPointer, std::vector<uint8_t>> records;
  file.set_record_order();
  while (!file.eof()) {
    file.read_next();
    if (error_code() != 0) {
      problems.push_back(name + " in record order: error " + std::to_string(error_code()) + " " +
                         error_text());
      break;
    }
    if (!records.emplace(file.pointer(), std::vector<uint8_t>(buffer, buffer + size)).second) {
      problems.push_back(name + " in record order: pointer " + std::to_string(file.pointer()) +
                         " read twice");
      break;
    }
  }
  if (file.record_count() != static_cast<int64_t>(records.size()))
    problems.push_back(name + ": " + std::to_string(file.record_count()) + " records counted, " +
                       std::to_string(records.size()) + " read in record order");

  for (int k = 0; k < static_cast<int>(spec.keys.size()); ++k) {
    const std::string key = name + " key " + spec.keys[k].name;
    std::vector<std::pair<RecordPointer, std::vector<uint8_t>>> in_order;
    file.set_start(k);
    while (!file.eof() && in_order.size() <= records.size() + 1) {
      file.read_next();
      if (error_code() != 0) {
        problems.push_back(key + ": error " + std::to_string(error_code()) + " " + error_text());
        break;
      }
      in_order.emplace_back(file.pointer(), std::vector<uint8_t>(buffer, buffer + size));
    }
    std::vector<RecordPointer> pointers;
    for (const auto& [p, bytes] : in_order) pointers.push_back(p);
    std::sort(pointers.begin(), pointers.end());
    std::vector<RecordPointer> expected;
    for (const auto& [p, bytes] : records) expected.push_back(p);
    if (pointers != expected)
      problems.push_back(key + ": " + std::to_string(in_order.size()) +
                         " records in key order, not the " + std::to_string(records.size()) +
                         " of the data");
    for (size_t i = 1; i < in_order.size(); ++i) {
      const auto& [pa, a] = in_order[i - 1];
      const auto& [pb, b] = in_order[i];
      const int c = compare_by_key(spec, k, a.data(), b.data());
      if (c > 0 || (c == 0 && pa >= pb)) {
        problems.push_back(key + ": out of order at pointers " + std::to_string(pa) + ", " +
                           std::to_string(pb) + ": [" + printable(a.data(), size) + "] before [" +
                           printable(b.data(), size) + "]");
        break;
      }
    }
    for (const auto& [p, bytes] : in_order) {
      auto it = records.find(p);
      if (it != records.end() && it->second != bytes) {
        problems.push_back(key + ": pointer " + std::to_string(p) +
                           " reads other data in key order");
        break;
      }
    }
    // Every record is at its own key: positioned at its key values and pointer, it is the next.
    for (const auto& [p, bytes] : records) {
      std::memcpy(buffer, bytes.data(), size);
      file.set_at_value(k, p);
      file.read_next();
      if (error_code() != 0 || file.pointer() != p) {
        problems.push_back(key + ": record " + std::to_string(p) + " [" +
                           printable(bytes.data(), size) + "] is not at its key");
        break;
      }
    }
  }
  file.clear();
  file.read_by_pointer(0);
  return problems;
}

int64_t card_count() {
  int64_t n = 0;
  CARDFILE.set_record_order();
  while (!CARDFILE.eof()) {
    CARDFILE.read_next();
    if (error_code() != 0) break;
    ++n;
  }
  return n;
}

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
    const std::string expected = format_number(cards, 0, pictures::kRecordNumber);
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

// ---- the checks themselves ----

// A scenario with the watch installed, stopped before the watch goes.
struct Watched {
  Scenario s;
  Watch watch{s.backend(), s.dir()};
  Watched() { platform::set_backend(&watch); }
  ~Watched() {
    s.stop();
    platform::set_backend(&s.backend());
  }
};

// A key entry changed behind the store's back as damage would (tally and change stamp as they
// were, so the file opens):
// the check finds the record away from its key.
TEST(FuzzChecks, FindAKeyEntryThatDoesNotMatchItsRecord) {
  Scenario s;
  s.open_files();
  prepare_collection(false, false);
  EXPECT_TRUE(key_problems(CARDFILE).empty());
  CARDFILE.close();

  sqlite3* db = nullptr;
  ASSERT_EQ(
      sqlite3_open_v2((s.dir() / "CARDFILE.K06").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr),
      SQLITE_OK);
  // As a flipped byte would change it: the file's change stamp stays as it was.
  ASSERT_EQ(sqlite3_exec(db, "CREATE TEMP TABLE kept AS SELECT changed FROM stamp", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, "UPDATE entries SET key = zeroblob(56) WHERE rid = 3", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  EXPECT_EQ(sqlite3_changes(db), 1);
  EXPECT_EQ(sqlite3_exec(db, "UPDATE stamp SET changed = (SELECT changed FROM kept)", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);

  CARDFILE.open();
  ASSERT_EQ(error_code(), 0) << error_text();
  const std::vector<std::string> problems = key_problems(CARDFILE);
  ASSERT_FALSE(problems.empty());
  EXPECT_EQ(problems[0].rfind("CARDFILE key NAME:", 0), 0u) << problems[0];
  for (IndexedFile* f : {&GRADES, &CARDCOMP, &TEAMS, &CATEGORY})
    EXPECT_TRUE(key_problems(*f).empty()) << f->name();
}

// Every screen the runs count as visited is known by its own sign, and not by its twin's (the
// browser and the pick list of a table, a criterion pop-up for viewing and for printing, the
// entry and the viewing form).
TEST(FuzzChecks, KnowEachScreenBySign) {
  struct Known {
    void (*procedure)();
    const char* name;
    const char* twin;
    std::vector<int> keys;  // typed after the start
  };
  const Known known[] = {
      {START, "START", nullptr, {}},
      {CARDWORKS, "CARDWORKS", nullptr, {}},
      {PRINTMENU, "PRINTMENU", nullptr, {}},
      {NAMEVIEW, "NAMEVIEW", nullptr, {}},
      {YEARVIEW, "YEARVIEW", nullptr, {}},
      {NUMBERVIEW, "NUMBERVIEW", nullptr, {}},
      {TEAMVIEW, "TEAMVIEW", "CATSVIEW", {kEnter}},
      {CATSVIEW, "CATSVIEW", "TEAMVIEW", {kEnter}},
      {COMPANYVIEW, "COMPANYVIEW", nullptr, {kEnter}},
      {NAMEVIEW, "CARDFORM", "CARDVIEW", {kIns}},
      {YEARVIEW, "CARDVIEW", "CARDFORM", {kEnter}},
      {VIEWADDHELP, "VIEWADDHELP", nullptr, {}},
      {TABLEHELP, "TABLEHELP", nullptr, {}},
      {CARDHELP, "CARDHELP", nullptr, {}},
      {ENTERCATS, "ENTERCATS", "SELECTCATS", {}},
      {SELECTCATS, "SELECTCATS", "ENTERCATS", {}},
      {ENTERCOMPANY, "ENTERCOMPANY", "SELECTCOMP", {}},
      {SELECTCOMP, "SELECTCOMP", "ENTERCOMPANY", {}},
      {ENTERTEAMS, "ENTERTEAMS", "SELECTTEAMS", {}},
      {SELECTTEAMS, "SELECTTEAMS", "ENTERTEAMS", {}},
      {ENTERGRADES, "ENTERGRADES", "SELECTGRADES", {}},
      {SELECTGRADES, "SELECTGRADES", "ENTERGRADES", {}},
      {ENTERCATS, "CATEGORYNAME", nullptr, {kEnter}},
      {ENTERCOMPANY, "COMPANYNAME", nullptr, {kEnter}},
      {ENTERTEAMS, "TEAMNAME", nullptr, {kEnter}},
      {ENTERGRADES, "GRADENAME", nullptr, {kEnter}},
      {CATEGORYHELP, "CATEGORYHELP", nullptr, {}},
      {COMPANYHELP, "COMPANYHELP", nullptr, {}},
      {TEAMHELP, "TEAMHELP", nullptr, {}},
      {GRADEHELP, "GRADEHELP", nullptr, {}},
      {ASKTEAM, "ASKTEAM", "ASKTEAMPRINT", {}},
      {ASKCATS, "ASKCATS", "ASKCATSPRINT", {}},
      {ASKCOMPANY, "ASKCOMPANY", "ASKCOMPPRINT", {}},
      {ASKTEAMPRINT, "ASKTEAMPRINT", "ASKTEAM", {}},
      {ASKCATSPRINT, "ASKCATSPRINT", "ASKCATS", {}},
      {ASKCOMPPRINT, "ASKCOMPPRINT", "ASKCOMPANY", {}},
  };
  Watched w;
  Scenario& s = w.s;
  Watch& watch = w.watch;
  s.open_files();
  prepare_collection(false, false);
  for (const Known& k : known) {
    REQUEST = 0;
    CARDFILE.clear();
    s.run(k.procedure);
    for (int key : k.keys) s.key(key);
    const std::set<std::string> seen = watch.take_seen();
    EXPECT_TRUE(seen.count(k.name)) << k.name << "\n" << s.dump();
    if (k.twin) {
      EXPECT_FALSE(seen.count(k.twin)) << k.name << " looks like " << k.twin;
    }
    for (int i = 0; i < 10 && !s.finished(); ++i) s.key(kCtrlEsc);
    EXPECT_TRUE(s.finished()) << k.name;
  }
}

// NAMEVIEW showing one card more than the file holds is seen.
TEST(FuzzChecks, SeeACounterThatIsWrong) {
  Watched w;
  Scenario& s = w.s;
  Watch& watch = w.watch;
  s.open_files();
  prepare_collection(false, false);
  s.run(NAMEVIEW);
  s.key(kDown);
  EXPECT_EQ(s.text(5, 68, 6), "    30");
  EXPECT_TRUE(watch.take_screen_problems().empty());

  // A card goes while NAMEVIEW waits for a key; its next cycle shows the count it kept.
  CARDFILE.clear();
  ASSERT_TRUE(SCF::RECORDNUMBER.set_scaled(5));
  CARDFILE.read_by_key(SCF::RIN);
  ASSERT_EQ(error_code(), 0) << error_text();
  CARDFILE.remove();
  ASSERT_EQ(error_code(), 0) << error_text();
  s.key(kDown);
  const std::vector<std::string> problems = watch.take_screen_problems();
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].rfind("NAMEVIEW shows [    30] cards while the file holds 29", 0), 0u)
      << problems[0];
}

// A card that goes while NAMEVIEW shows it is seen: the page shows a row the file no longer has.
TEST(FuzzChecks, SeeAListThatIsWrong) {
  Watched w;
  Scenario& s = w.s;
  Watch& watch = w.watch;
  s.open_files();
  prepare_collection(false, false);
  s.run(NAMEVIEW);
  s.key(kDown);
  EXPECT_TRUE(watch.take_screen_problems().empty());
  EXPECT_EQ(watch.lists_checked().at("NAMEVIEW"), 2);

  // A card of the first page (AARON HANK, record 2) goes behind NAMEVIEW's back.
  CARDFILE.clear();
  ASSERT_TRUE(SCF::RECORDNUMBER.set_scaled(2));
  CARDFILE.read_by_key(SCF::RIN);
  ASSERT_EQ(error_code(), 0) << error_text();
  ASSERT_EQ(SCF::LASTNAME.trimmed(), "AARON");
  CARDFILE.remove();
  ASSERT_EQ(error_code(), 0) << error_text();
  s.key(kDown);
  const std::vector<std::string> problems = watch.take_screen_problems();
  ASSERT_EQ(problems.size(), 2u);  // the counter, and the list
  EXPECT_EQ(problems[1].rfind("NAMEVIEW shows rows that are not records following one another", 0),
            0u)
      << problems[1];
}

// A form that opens on another record than the bar's row is seen: here the card under the bar
// was changed behind NAMEVIEW's back, so the row shows the old name and the form the new one.
TEST(FuzzChecks, SeeAFormThatShowsAnotherRecord) {
  Watched w;
  Scenario& s = w.s;
  Watch& watch = w.watch;
  s.open_files();
  prepare_collection(false, false);
  s.run(NAMEVIEW);
  s.key(kEnter);
  EXPECT_EQ(s.text(11, 42, 5), "AARON");
  s.key(kCtrlEsc);
  EXPECT_EQ(watch.lists_checked().at("NAMEVIEW form"), 1);
  EXPECT_TRUE(watch.take_screen_problems().empty());

  // The first card in name order (AARON BABE, record 14) gets another first name.
  CARDFILE.clear();
  ASSERT_TRUE(SCF::RECORDNUMBER.set_scaled(14));
  CARDFILE.read_by_key(SCF::RIN);
  ASSERT_EQ(error_code(), 0) << error_text();
  ASSERT_EQ(SCF::FIRSTNAME.trimmed(), "BABE");
  SCF::FIRSTNAME = "ALBERT";
  CARDFILE.change();
  ASSERT_EQ(error_code(), 0) << error_text();
  s.key(kEnter);
  const std::vector<std::string> problems = watch.take_screen_problems();
  ASSERT_FALSE(problems.empty());
  EXPECT_EQ(problems.back().rfind("the form shows another card than the bar's row", 0), 0u)
      << problems.back();
}

// A form left with Esc while its file changed is seen (here the change comes from behind the
// program's back while the category form waits).
TEST(FuzzChecks, SeeAFormLeftWithEscThatWrote) {
  Watched w;
  Scenario& s = w.s;
  Watch& watch = w.watch;
  s.open_files();
  prepare_collection(false, false);
  s.run(ENTERCATS);
  s.key(kEnter);  // the category form, to change BASEBALL
  EXPECT_EQ(s.text(15, 7, 30).find("Record will be Changed") != std::string::npos, true);
  s.key(kEsc);  // back in the list: nothing was written
  EXPECT_TRUE(watch.take_screen_problems().empty());
  EXPECT_EQ(watch.lists_checked().at("CATEGORYNAME left"), 1);

  s.key(kEnter);
  CAT::CATCODE = "H";
  CATEGORY.read_by_key(CAT::SPORTCAT);
  ASSERT_EQ(error_code(), 0) << error_text();
  CATEGORY.remove();
  ASSERT_EQ(error_code(), 0) << error_text();
  s.key(kEsc);
  const std::vector<std::string> problems = watch.take_screen_problems();
  ASSERT_FALSE(problems.empty());
  EXPECT_EQ(problems[0].rfind("CATEGORYNAME left with Esc has written to CATEGORY:\n  was [", 0),
            0u)
      << problems[0];
}

// The card form showing another value than the one picked from a lookup table is seen (here
// the highlighted team is renamed behind the program's back before Enter picks it).
TEST(FuzzChecks, SeeAPickThatDoesNotArrive) {
  Watched w;
  Scenario& s = w.s;
  Watch& watch = w.watch;
  s.open_files();
  prepare_collection(false, false);
  CARDFILE.clear();
  ASSERT_TRUE(SCF::RECORDNUMBER.set_scaled(31));
  REQUEST = request::kAdd;
  s.run(CARDFORM);
  for (std::string_view field : {"B", "TOPPS", "1", "1990", "MT", "SMITH", "JOHN"}) {
    s.type(field);
    s.key(kEnter);
  }
  s.type("Y");
  s.key(kEnter);  // no team Y: the team table opens to pick one, on YANKEES
  s.key(kEnter);
  EXPECT_EQ(s.text(13, 42, 7), "YANKEES") << s.dump();
  EXPECT_TRUE(watch.take_screen_problems().empty());
  EXPECT_EQ(watch.lists_checked().at("TEAMS pick"), 1);

  s.key(kUp);
  s.type("Q");    // QANKEES
  s.key(kEnter);  // the table again, on YANKEES
  TMS::TEAMS = "YANKEES";
  TEAMS.read_by_key(TMS::TEAMKEY);
  ASSERT_EQ(error_code(), 0) << error_text();
  TMS::TEAMS = "YANKS";
  TEAMS.change();
  ASSERT_EQ(error_code(), 0) << error_text();
  s.key(kEnter);
  EXPECT_EQ(s.text(13, 42, 7), "YANKS  ") << s.dump();
  const std::vector<std::string> problems = watch.take_screen_problems();
  ASSERT_FALSE(problems.empty());
  EXPECT_EQ(problems.back().rfind("the card form shows [YANKS", 0), 0u) << problems.back();
}

// A filtered list showing the cards of another value than its title names is seen.
TEST(FuzzChecks, SeeAFilteredListOfAnotherValue) {
  Scenario s;
  s.open_files();
  prepare_collection(false, false);
  const auto disk = records_on_disk(s.dir(), cardfile_spec());
  ASSERT_TRUE(disk);
  const ListScreen& teams =
      *std::find_if(list_screens().begin(), list_screens().end(),
                    [](const ListScreen& l) { return l.name == std::string_view("TEAMVIEW"); });
  // The METS cards in the order of the team key, on the list's rows.
  std::vector<const DiskRecord*> mets;
  for (const DiskRecord& r : *disk)
    if (std::string_view(
            reinterpret_cast<const char*>(r.bytes.data()) + offsetof(SCF::Record, CARDTEAM), 4) ==
        "METS")
      mets.push_back(&r);
  std::sort(mets.begin(), mets.end(), [&](const DiskRecord* a, const DiskRecord* b) {
    const int c = compare_by_key(cardfile_spec(), SCF::TEAM, a->bytes.data(), b->bytes.data());
    return c != 0 ? c < 0 : a->pointer < b->pointer;
  });
  ASSERT_EQ(mets.size(), 6u);
  Grid grid{};
  for (auto& row : grid)
    for (Cell& c : row) c.attr = 0x70;  // the list's rows, without a bar
  for (size_t i = 0; i < mets.size(); ++i) {
    const std::string row = shown_row(teams, mets[i]->bytes.data());
    size_t at = 0;
    for (const ListColumn& c : teams.columns) {
      const int width = c.year ? 4 : c.width;
      for (int k = 0; k < width; ++k)
        grid[teams.top + static_cast<int>(i) - 1][c.col + k - 1].ch =
            static_cast<uint8_t>(row[at++]);
    }
  }
  const std::set<std::string> cubs = {std::string(String<30>("CUBS").view())},
                              mets_only = {std::string(String<30>("METS").view())};
  EXPECT_EQ(list_problem(teams, grid, *disk, true, nullptr, &mets_only), "");
  EXPECT_NE(list_problem(teams, grid, *disk, true, nullptr, &cubs), "");
}
