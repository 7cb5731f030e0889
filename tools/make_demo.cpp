// hobbydex_demo DIR: builds a sample collection in DIR, for trying the program out.
//
// Four sports categories, a handful of card companies, teams and grades, and a few hundred
// cards with varied years, numbers, values and notes. The players are made up from syllables;
// the teams and companies are invented too. The same collection comes out every time.
//
// Everything is written through the record store, as the program itself writes it, so the
// collection opens without any repair. A directory that already holds collection files is left
// alone: the generator says so and ends with exit code 1.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "data/files.h"

namespace {

namespace fs = std::filesystem;

constexpr int kCards = 250;
constexpr int kPlayers = 80;

struct Category {
  const char* name;
  const char* code;
  std::vector<const char*> teams;
};

const std::vector<Category> kCategories = {
    {"BASEBALL", "B", {"HARBOR OWLS", "COPPER FOXES", "PRAIRIE WOLVES"}},
    {"FOOTBALL", "F", {"GRANITE BULLS", "DELTA HERONS", "SUMMIT RAMS"}},
    {"HOCKEY", "H", {"GLACIER LYNX", "LAKESIDE OTTERS"}},
    {"BASKETBALL", "K", {"CANYON HAWKS", "MIDTOWN COMETS"}},
};

const std::vector<const char*> kCompanies = {"STARLINE", "GOLDLEAF",    "VICTORY PRESS",
                                             "ALLSTAR",  "BLUE RIBBON", "PENNANT"};

struct Grade {
  const char* name;
  const char* code;
};
const std::vector<Grade> kGrades = {
    {"MINT", "MT"}, {"NEAR MINT", "NM"}, {"EXCELLENT", "EX"}, {"VERY GOOD", "VG"},
    {"GOOD", "GD"}, {"FAIR", "FR"},      {"POOR", "PR"},
};

const std::vector<const char*> kSyllables = {
    "BRA", "DEL", "FEN", "GOR", "HAL", "JUN", "KAS", "LOR", "MAV", "NOL", "ORB", "PEL", "QUIN",
    "RAV", "SEV", "TAM", "ULD", "VAR", "WEX", "YAR", "ZED", "CRO", "DRU", "FAL", "GIV", "HOB",
};
const std::vector<const char*> kEndings = {"", "", "EK", "ER", "IN", "OV", "ANE", "ITZ", "OLL"};
const std::vector<const char*> kFirstParts = {"AL",  "BO",  "CAL", "DAR", "ED",  "FLO", "GUS",
                                              "HAN", "IV",  "JO",  "LEO", "MO",  "NED", "OT",
                                              "RAY", "SAL", "TED", "VIC", "WALT"};
const std::vector<const char*> kFirstEndings = {"", "", "AN", "EN", "IE", "ON", "RIK"};

const std::vector<const char*> kLocations = {"BOX 1",    "BOX 2",    "BOX 3", "BOX 4",   "BINDER 1",
                                             "BINDER 2", "BINDER 3", "SAFE",  "ALBUM A", "ALBUM B"};

const std::vector<const char*> kNotes = {
    "",
    "",
    "",
    "ROOKIE CARD.",
    "SLIGHT CREASE ON THE BACK.",
    "TRADED FOR TWO DUPLICATES AT THE SPRING SHOW.",
    "CORNERS SHARP, CENTERING A LITTLE OFF TO THE LEFT.",
    "BOUGHT AS PART OF A FULL SET; SET KEPT TOGETHER IN THE BINDER.",
    "SIGNED IN BLUE INK AT A CARD SHOW. SIGNATURE NOT CERTIFIED.",
    "PRINTING ERROR: NAME MISSPELLED ON THE BACK. A CORRECTED VERSION EXISTS.",
    "GIFT. KEEP OUT OF THE SUN.",
    "WAX STAIN ON THE BACK FROM THE PACK.",
};

// A small deterministic generator, so that the collection is the same on every machine.
class Numbers {
 public:
  uint32_t next() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<uint32_t>(state_ >> 33);
  }
  // 0 .. n - 1
  int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }
  int between(int low, int high) { return low + below(high - low + 1); }
  template <typename T>
  const T& pick(const std::vector<T>& v) {
    return v[static_cast<size_t>(below(static_cast<int>(v.size())))];
  }

 private:
  uint64_t state_ = 19870412;
};

struct Player {
  std::string last;
  std::string first;
  int category;  // index into kCategories
  const char* team;
  int first_year;
};

std::string last_name(Numbers& n) {
  const std::string first = n.pick(kSyllables);
  std::string s = first;
  if (n.below(3) != 0) {
    std::string second = n.pick(kSyllables);
    while (second == first) second = n.pick(kSyllables);
    s += second;
  }
  s += n.pick(kEndings);
  return s;
}

std::string first_name(Numbers& n) {
  return std::string(n.pick(kFirstParts)) + n.pick(kFirstEndings);
}

std::vector<Player> make_players(Numbers& n) {
  std::vector<Player> players;
  while (static_cast<int>(players.size()) < kPlayers) {
    Player p{last_name(n), first_name(n), n.below(static_cast<int>(kCategories.size())), nullptr,
             0};
    bool taken = false;
    for (const Player& q : players) taken = taken || (q.last == p.last && q.first == p.first);
    if (taken) continue;
    p.team = n.pick(kCategories[static_cast<size_t>(p.category)].teams);
    p.first_year = n.between(1952, 1990);
    players.push_back(p);
  }
  return players;
}

// The files of a collection in a directory (data, key and note files).
std::vector<fs::path> collection_files(const fs::path& dir) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    const std::string name = entry.path().filename().string();
    for (const char* base : {"CARDFILE.", "GRADES.", "CARDCOMP.", "TEAMS.", "CATEGORY."}) {
      if (name.rfind(base, 0) == 0) found.push_back(entry.path());
    }
  }
  return found;
}

// The note as the card forms show it, three lines of 50: words are not split between lines.
std::string note_lines(std::string_view text) {
  std::string out, line;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(at, end - at);
    if (!line.empty() && line.size() + 1 + word.size() > static_cast<size_t>(kNoteLineWidth)) {
      line.resize(kNoteLineWidth, ' ');
      out += line;
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
    at = end + 1;
  }
  return out + line;
}

bool failed(const char* what) {
  if (platform::error_code() == 0) return false;
  std::fprintf(stderr, "hobbydex_demo: %s: error %d %s\n", what, platform::error_code(),
               platform::error_text().c_str());
  return true;
}

bool set_number(auto& field, int64_t scaled) {
  if (field.set_scaled(scaled)) return true;
  std::fprintf(stderr, "hobbydex_demo: the value %lld does not fit its field\n",
               static_cast<long long>(scaled));
  return false;
}

bool write_lookups() {
  for (const Category& c : kCategories) {
    CATEGORY.clear();
    CAT::CATEGORIES = c.name;
    CAT::CATCODE = c.code;
    CATEGORY.add();
    if (failed("adding a category")) return false;
    for (const char* team : c.teams) {
      TEAMS.clear();
      TMS::TEAMS = team;
      TEAMS.add();
      if (failed("adding a team")) return false;
    }
  }
  for (const char* company : kCompanies) {
    CARDCOMP.clear();
    COS::CARDCOMPANY = company;
    CARDCOMP.add();
    if (failed("adding a company")) return false;
  }
  for (const Grade& g : kGrades) {
    GRADES.clear();
    GRA::GRADING = g.name;
    GRA::GRADECODE = g.code;
    GRADES.add();
    if (failed("adding a grade")) return false;
  }
  return true;
}

bool write_cards(Numbers& n) {
  const std::vector<Player> players = make_players(n);
  for (int number = 1; number <= kCards; ++number) {
    const Player& p = n.pick(players);
    const int year = p.first_year + n.below(6);
    CARDFILE.clear();
    if (!set_number(SCF::RECORDNUMBER, number)) return false;
    SCF::CATEGORY = kCategories[static_cast<size_t>(p.category)].code;
    if (!set_number(SCF::ISSUEYEAR, year)) return false;
    SCF::ISSUECOMPANY = n.pick(kCompanies);
    SCF::CARDNUMBER = std::to_string(n.between(1, 792));
    SCF::LASTNAME = p.last;
    SCF::FIRSTNAME = p.first;
    // Now and then a player has moved on to another team of the same sport.
    SCF::CARDTEAM =
        n.below(5) == 0 ? n.pick(kCategories[static_cast<size_t>(p.category)].teams) : p.team;
    SCF::CARDGRADE = n.pick(kGrades).code;
    // Most cards were bought some years after they came out; some were never bought.
    const int bought = n.below(8) == 0 ? 0 : std::min(year + n.below(12), 1995);
    if (!set_number(SCF::YEARBOUGHT, bought)) return false;
    // Cents, as real cards of those years fetch: most a few cents to a few dollars, some tens
    // to a few hundred dollars, and now and then a dear one (thousands separators). The whole
    // collection stays well under the 99,999.99 that the printed total holds.
    const int64_t cost = bought == 0 ? 0 : n.between(5, 2500) * 5;
    const int kind = n.below(100);
    int64_t value = kind < 3    ? n.between(500, 2500) * 100  // 500.00 to 2,500.00
                    : kind < 30 ? n.between(200, 30000)       // 2.00 to 300.00
                                : n.between(10, 1500);        // 0.10 to 15.00
    if (year < 1960) value *= 2;                              // the older cards are scarcer
    if (!set_number(SCF::COST, cost) || !set_number(SCF::VALUE, value)) return false;
    SCF::LOCATION = n.pick(kLocations);
    NOTES = note_lines(n.pick(kNotes));
    CARDFILE.add();
    if (failed("adding a card")) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr,
                 "usage: %s DIR\n"
                 "Builds a sample card collection in DIR (made when it does not exist).\n",
                 argv[0]);
    return 2;
  }
  const fs::path dir = argv[1];
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec || !fs::is_directory(dir)) {
    std::fprintf(stderr, "hobbydex_demo: cannot make the directory %s\n", dir.c_str());
    return 1;
  }
  if (!collection_files(dir).empty()) {
    std::fprintf(stderr, "hobbydex_demo: %s already holds a collection; it is left as it is\n",
                 dir.c_str());
    return 1;
  }
  fs::current_path(dir, ec);
  if (ec) {
    std::fprintf(stderr, "hobbydex_demo: cannot work in %s: %s\n", dir.c_str(),
                 ec.message().c_str());
    return 1;
  }

  platform::IndexedFile* const files[] = {&CARDFILE, &GRADES, &CARDCOMP, &TEAMS, &CATEGORY};
  bool ok = true;
  for (platform::IndexedFile* f : files) {
    f->create();
    if (failed(("creating " + f->name()).c_str())) {
      ok = false;
      break;
    }
  }
  Numbers n;
  ok = ok && write_lookups() && write_cards(n);
  for (platform::IndexedFile* f : files) f->close();
  if (!ok) {
    // Half a collection is no use: what was made here goes again.
    for (const fs::path& p : collection_files(".")) fs::remove(p, ec);
    return 1;
  }
  size_t teams = 0;
  for (const Category& c : kCategories) teams += c.teams.size();
  std::printf("hobbydex_demo: %s: %zu categories, %zu companies, %zu teams, %zu grades, %d cards\n",
              dir.c_str(), kCategories.size(), kCompanies.size(), teams, kGrades.size(), kCards);
  return 0;
}
