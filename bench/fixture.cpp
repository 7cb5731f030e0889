#include "fixture.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string_view>
#include <system_error>

#include "bare.h"
#include "session.h"

namespace bench {

namespace {

// Two-letter syllables, consonant then vowel, so that a word splits back into its syllables in
// one way only and words made from different syllable numbers differ.
constexpr std::string_view kSyllables[] = {"BA", "DO", "FE", "GI", "KA", "LU", "MO",
                                           "NE", "PI", "RA", "SO", "TU", "VE", "ZA",
                                           "HO", "JE", "KI", "LO", "MI", "NU"};
// team_name relies on this being 20, the base of its kSpace, and company_name needs two entries
// for each of the kCompanies.
constexpr int kSyllableCount = sizeof kSyllables / sizeof kSyllables[0];

constexpr int kFirstYear = 1950, kLastYear = 2025;
// make_cards takes team numbers 0, 3333, and so on up to 29 * 3333 = 96,657. The TEAMS file has to
// hold more entries than that, or some cards would name a team it lacks.
constexpr int kTeamsOfCards = 30;
constexpr int kCompanies = 8;

struct Category {
  const char* code;
  const char* name;
};
// make_cards picks from this table with a literal below(4), and from kGrades with below(7); a row
// added to either is not drawn until that number changes too.
constexpr Category kCategories[] = {
    {"B", "BASEBALL"}, {"F", "FOOTBALL"}, {"K", "BASKETBALL"}, {"H", "HOCKEY"}};

struct Grade {
  const char* code;
  const char* name;
};
constexpr Grade kGrades[] = {{"MT", "MINT"},      {"NM", "NEAR MINT"}, {"EX", "EXCELLENT"},
                             {"VG", "VERY GOOD"}, {"GD", "GOOD"},      {"FR", "FAIR"},
                             {"PR", "POOR"}};

// splitmix64: the same collection on every run.
class Rng {
 public:
  explicit Rng(uint64_t seed) : s_(seed) {}
  uint64_t next() {
    uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Gives 0 to n - 1; `n` must be positive, since it is the divisor.
  int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
  // Keeps the top 53 bits, as many as a double holds exactly, so the result lies in [0, 1) and
  // does not round up to 1. make_cards raises it to the fourth power for VALUE: 0.5 becomes
  // 0.0625, giving 10 + 624,937 = 624,947.
  double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

 private:
  uint64_t s_;
};

std::string random_word(Rng& rng, int syllables) {
  std::string w;
  for (int i = 0; i < syllables; ++i) w += kSyllables[rng.below(kSyllableCount)];
  return w;
}

// Team j of the TEAMS file: a two-syllable place and a three-syllable name, from the digits of
// a permutation of j in base 20, so that every j gives another name.
std::string team_name(int j) {
  constexpr uint64_t kSpace = 20ull * 20 * 20 * 20 * 20;
  // 1000003 shares no factor with 20, so different j below 3,200,000 give different v. For j = 1,
  // v is 1,000,003 and its base-20 digits, lowest first, are 3, 0, 0, 5, 6: "GIBA BALUMO".
  uint64_t v = (static_cast<uint64_t>(j) * 1000003ull) % kSpace;
  std::string syl[5];
  for (auto& s : syl) {
    s = kSyllables[v % kSyllableCount];
    v /= kSyllableCount;
  }
  return syl[0] + syl[1] + " " + syl[2] + syl[3] + syl[4];
}

// Uses syllables 2k and 2k + 1, so no two companies share one: 0 is "BADO CARDS" and 7 is "HOJE
// CARDS".
std::string company_name(int k) {
  return std::string(kSyllables[2 * k]) + std::string(kSyllables[2 * k + 1]) + " CARDS";
}

// Creating, opening and closing all loop over this list, so a store file missing from it would be
// neither made nor released with the rest.
platform::IndexedFile* const kFiles[] = {&CARDFILE, &GRADES, &CARDCOMP, &TEAMS, &CATEGORY};

// Owned here and null while no collection exists. The references collection() hands out point into
// it and die with remove_collection.
Collection* g_collection = nullptr;
std::filesystem::path g_previous_dir;

// Clears away a half-built collection before exiting, which works because collection() sets
// g_collection before the first step that leaves files behind.
[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "hobbydex_bench: cannot build the collection: %s\n", what.c_str());
  remove_collection();
  std::exit(1);
}

void check_store(const std::string& what) {
  if (platform::error_code() != 0)
    fail(what + ": error " + std::to_string(platform::error_code()) + " " + platform::error_text());
}

template <class T>
void set(T& field, int64_t scaled) {
  // A number the field refuses ends the run, so the cards in memory do not silently differ from
  // what was generated.
  if (!field.set_scaled(scaled)) fail("a generated number does not fit its field");
}

void make_cards(Collection& c) {
  Rng rng(19500101);
  for (int t = 0; t < kTeamsOfCards; ++t) c.card_teams.push_back(team_name(t * 3333));
  c.big_team = c.card_teams[0];
  for (const Category& cat : kCategories) c.categories.push_back(cat.code);

  c.cards.resize(kCards);
  c.notes.resize(kCards);
  for (int i = 0; i < kCards; ++i) {
    SCF::Record& r = c.cards[static_cast<size_t>(i)];
    const int year = kFirstYear + rng.below(kLastYear - kFirstYear + 1);
    set(r.RECORDNUMBER, i + 1);
    r.CATEGORY = kCategories[rng.below(4)].code;
    set(r.ISSUEYEAR, year);
    r.ISSUECOMPANY = company_name(rng.below(kCompanies));
    r.CARDNUMBER = std::to_string(1 + rng.below(800));
    r.LASTNAME = random_word(rng, 2 + rng.below(2));
    r.FIRSTNAME = random_word(rng, 2);
    // Every tenth card is the big team's: 10,000 of the 99,999.
    r.CARDTEAM =
        c.card_teams[static_cast<size_t>(i % 10 == 0 ? 0 : 1 + rng.below(kTeamsOfCards - 1))];
    r.CARDGRADE = kGrades[rng.below(7)].code;
    set(r.YEARBOUGHT, year + rng.below(kLastYear - year + 1));
    set(r.COST, 10 + rng.below(50000));
    // Values spread over four orders of magnitude, most of them small.
    const double u = rng.unit();
    set(r.VALUE, 10 + static_cast<int64_t>(u * u * u * u * 9999000.0));
    char box[16];
    std::snprintf(box, sizeof box, "BOX %03d", 1 + rng.below(200));
    r.LOCATION = box;
    // Every other card has a note, on the average.
    if (rng.below(2) == 0)
      c.notes[static_cast<size_t>(i)] = "BOUGHT AT THE " + random_word(rng, 2) + " SHOW IN " +
                                        std::to_string(year + rng.below(kLastYear - year + 1)) +
                                        ". KEEP IN A TOP LOADER.";
  }
}

// Inserts records into NAME.DAT's table "records", all in one transaction.
template <class Fill>
void fill_file(const platform::FileSpec& spec, size_t count, Fill&& fill_record) {
  // Opened by bare name, so the collection's directory must already be the current one.
  Db db(std::string(spec.name) + ".DAT");
  // Skips waiting for the disk, which is acceptable for data that can be generated again. It comes
  // before BEGIN because SQLite refuses to change this setting inside a transaction.
  db.exec("PRAGMA synchronous=OFF");
  db.exec("BEGIN");
  Stmt insert = db.prepare("INSERT INTO main.records(" + column_list(spec) + ") VALUES (" +
                           parameter_list(spec) + ")");
  // One buffer serves all the rows and is not blanked in between, so `fill_record` has to set the
  // same fields each time or a value from the previous row would carry over.
  std::vector<uint8_t> record(spec.record_size, ' ');
  for (size_t i = 0; i < count; ++i) {
    fill_record(i, record.data());
    bind_record(insert.get(), spec, record.data());
    if (!insert.run()) fail(std::string("inserting into ") + spec.name + ".DAT");
  }
  insert = Stmt();
  if (!db.exec("COMMIT") || !db.ok()) fail(std::string("filling ") + spec.name + ".DAT");
}

void fill_cards(const Collection& c) {
  const platform::FileSpec& spec = cardfile_spec();
  Db db("CARDFILE.DAT");
  db.exec("ATTACH DATABASE 'CARDFILE.MEM' AS memo");
  db.exec("PRAGMA main.synchronous=OFF");
  db.exec("PRAGMA memo.synchronous=OFF");
  db.exec("BEGIN");
  Stmt insert = db.prepare("INSERT INTO main.records(" + column_list(spec) + ") VALUES (" +
                           parameter_list(spec) + ")");
  // The note table of CARDFILE.MEM: one row per card whose note is not blank, keyed by the
  // card's record pointer, the text without its trailing blanks.
  Stmt note = db.prepare("INSERT INTO memo.notes(rid, note) VALUES (?1, ?2)");
  for (size_t i = 0; i < c.cards.size(); ++i) {
    bind_record(insert.get(), spec, &c.cards[i]);
    if (!insert.run()) fail("inserting a card");
    if (c.notes[i].empty()) continue;
    // Read before note.run(), whose own insert would replace the connection's last rowid. It ties
    // the note to the card just written.
    note.bind_int(1, sqlite3_last_insert_rowid(db.get()));
    note.bind_text(2, c.notes[i]);
    if (!note.run()) fail("inserting a note");
  }
  insert = Stmt();
  note = Stmt();
  if (!db.exec("COMMIT") || !db.ok()) fail("filling CARDFILE.DAT");
  // The store takes the record pointer for card i to be i + 1.
  Db check("CARDFILE.DAT");
  // Record pointers are unique, so if they start at 1 and both numbers equal kCards there is no
  // gap. A skipped pointer would push the maximum above the count.
  Stmt last = check.prepare("SELECT max(rid), count(*) FROM records");
  if (!last.step() || sqlite3_column_int64(last.get(), 0) != kCards ||
      sqlite3_column_int64(last.get(), 1) != kCards)
    fail("the cards did not get the record pointers 1 to 99,999");
}

void fill_lookups(const Collection& c) {
  // The callbacks view the blank buffer as the file's Record type and assign its fields;
  // bind_record then reads the same bytes by the file's spec, so the two layouts have to agree.
  fill_file(category_spec(), std::size(kCategories), [](size_t i, uint8_t* r) {
    auto& rec = *reinterpret_cast<CAT::Record*>(r);
    rec.CATCODE = kCategories[i].code;
    rec.CATEGORIES = kCategories[i].name;
  });
  fill_file(grades_spec(), std::size(kGrades), [](size_t i, uint8_t* r) {
    auto& rec = *reinterpret_cast<GRA::Record*>(r);
    rec.GRADECODE = kGrades[i].code;
    rec.GRADING = kGrades[i].name;
  });
  fill_file(cardcomp_spec(), kCompanies, [](size_t i, uint8_t* r) {
    reinterpret_cast<COS::Record*>(r)->CARDCOMPANY = company_name(static_cast<int>(i));
  });
  (void)c;  // the card teams are entries 0, 3333, ... of the TEAMS file
  // Uses the same team_name as make_cards, so entry t * 3333 spells exactly the team its cards
  // carry.
  fill_file(teams_spec(), kTeamEntries, [](size_t i, uint8_t* r) {
    reinterpret_cast<TMS::Record*>(r)->TEAMS = team_name(static_cast<int>(i));
  });
}

// The baselines' database: the same cards and notes in one file, one index per CARDFILE key.
void build_bare(const Collection& c) {
  const platform::FileSpec& spec = cardfile_spec();
  Db db(c.bare_path.string(), true);
  // Each column brings its own leading comma because the list follows `rid` in CREATE TABLE.
  // Numbers without decimal places become INTEGER, those with them REAL.
  std::string columns;
  for (const platform::FieldSpec& f : spec.fields)
    columns += ", " + quoted(f.name) +
               (f.kind == platform::FieldKind::Text ? " TEXT"
                : f.places == 0                     ? " INTEGER"
                                                    : " REAL");
  db.exec("PRAGMA synchronous=OFF");
  // Cards go in by index, so card i gets rid i + 1 in this fresh table, the same pointer it has in
  // CARDFILE.DAT.
  db.exec("CREATE TABLE records(rid INTEGER PRIMARY KEY AUTOINCREMENT" + columns + ")");
  db.exec("CREATE TABLE notes(rid INTEGER PRIMARY KEY, note TEXT)");
  db.exec("BEGIN");
  {
    Stmt insert = db.prepare("INSERT INTO records(" + column_list(spec) + ") VALUES (" +
                             parameter_list(spec) + ")");
    Stmt note = db.prepare("INSERT INTO notes(rid, note) VALUES (?1, ?2)");
    for (size_t i = 0; i < c.cards.size(); ++i) {
      bind_record(insert.get(), spec, &c.cards[i]);
      insert.run();
      if (c.notes[i].empty()) continue;
      note.bind_int(1, sqlite3_last_insert_rowid(db.get()));
      note.bind_text(2, c.notes[i]);
      note.run();
    }
  }
  // Indexes are made after the rows are in, which lets SQLite sort each one once instead of
  // updating it at every insert. Keys that forbid duplicates become UNIQUE, so a repeated value
  // would make that statement fail.
  for (size_t k = 0; k < spec.keys.size(); ++k)
    db.exec(std::string("CREATE ") + (spec.keys[k].duplicates ? "" : "UNIQUE ") + "INDEX key_" +
            spec.keys[k].name + " ON records(" + key_columns(spec, static_cast<int>(k)) + ")");
  db.exec("COMMIT");
  // Gathers statistics for the query planner, which needs the rows and indexes in place to count
  // them.
  db.exec("ANALYZE");
  if (!db.ok()) fail("building " + c.bare_path.string());
}

}  // namespace

const Collection& collection() {
  if (g_collection) return *g_collection;
  const Stopwatch watch;
  auto* c = new Collection;
  g_previous_dir = std::filesystem::current_path();
  std::string templ = (std::filesystem::temp_directory_path() / "hobbydex-bench-XXXXXX").string();
  // mkdtemp overwrites the X's in `templ` itself, so afterwards the string is the real directory
  // name. On failure g_collection is still null and fail() has nothing to remove.
  if (mkdtemp(templ.data()) == nullptr) fail("cannot make a temporary directory");
  c->dir = templ;
  c->bare_path = c->dir / "BARE.DB";
  // Set before the files are created so that fail() can find the directory and delete it if a
  // later step goes wrong.
  g_collection = c;
  std::filesystem::current_path(c->dir);

  // The files as the store makes them, empty; then closed for the bulk load.
  for (platform::IndexedFile* f : kFiles) {
    f->create();
    check_store("creating " + f->name());
    f->close();
  }
  make_cards(*c);
  fill_cards(*c);
  fill_lookups(*c);
  // Opened again: the key files hold no entries for the new records.
  for (platform::IndexedFile* f : kFiles) {
    f->open();
    // This code is the expected outcome after a bulk load that bypassed the store, so it is
    // answered by rebuilding. Any other error, or one from the rebuild, is left for check_store to
    // report.
    if (platform::error_code() == platform::StoreError::kRebuildKeys) f->rebuild_keys();
    check_store("opening " + f->name());
    if (f->record_count() == 0) fail(f->name() + " is empty");
  }
  build_bare(*c);
  c->seconds = watch.elapsed().wall;
  return *c;
}

void close_files() {
  for (platform::IndexedFile* f : kFiles) f->close();
  // The checklists' files, which G_OPENFILES opens after the five: open, they keep the
  // collection's lock from a command.
  for (platform::IndexedFile* f : {&WANTLIST, &WANTS})
    if (f->is_open()) f->close();
}

void open_files() {
  for (platform::IndexedFile* f : kFiles) f->open();
}

// Does nothing when there is no collection, so it can be called twice. The files are closed and
// the directory left before deletion, and the error_code overloads keep a failed step from
// throwing.
void remove_collection() {
  if (!g_collection) return;
  for (platform::IndexedFile* f : kFiles) f->close();
  std::error_code ec;
  std::filesystem::current_path(g_previous_dir, ec);
  // HOBBYDEX_BENCH_KEEP=1 keeps the collection for a look with the sqlite3 tool.
  const char* keep = std::getenv("HOBBYDEX_BENCH_KEEP");
  // Unset, empty and exactly "0" all mean delete; any other value keeps the directory and prints
  // where it is.
  if (keep && *keep && std::string_view(keep) != "0")
    std::fprintf(stderr, "hobbydex_bench: the collection is kept in %s\n",
                 g_collection->dir.string().c_str());
  else
    std::filesystem::remove_all(g_collection->dir, ec);
  delete g_collection;
  g_collection = nullptr;
}

}  // namespace bench
