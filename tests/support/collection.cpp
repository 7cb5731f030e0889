/*
 * Gives tests a collection to work on and ways to judge it. A TestDirectory makes a fresh
 * directory the current one, and the files are opened, read and written by relative names from
 * there. Reading goes through the global record and note buffers: each read fills them and
 * current() copies them out, so read_all() yields a Table that no longer depends on them. Such a
 * table is then held against the store's key order, the key files as SQLite reads them, and the
 * value history. The random part makes records and checklist steps from the caller's generator and
 * writes nothing itself, so one seed gives one sequence.
 */
#include "support/collection.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "data/open_files.h"
#include "platform/ui/program_end.h"
#include "platform/ui/types.h"

namespace collection {

namespace fs = std::filesystem;

namespace {

// The order the program expects of a key: texts byte by byte unsigned over their full width,
// numbers by value, then the record pointer.
bool before_in_key(const platform::FileSpec& spec, const platform::KeySpec& key,
                   const std::pair<int64_t, const std::string*>& a,
                   const std::pair<int64_t, const std::string*>& b) {
  // The first field that differs decides. The record pointer counts only when all of them are
  // equal, which gives records with the same key one definite order.
  for (int fi : key.fields) {
    const platform::FieldSpec& f = spec.fields[fi];
    const auto* pa = reinterpret_cast<const uint8_t*>(a.second->data()) + f.offset;
    const auto* pb = reinterpret_cast<const uint8_t*>(b.second->data()) + f.offset;
    if (f.kind == platform::FieldKind::Text) {
      // memcmp compares unsigned bytes, so M\x81LLER sorts after MAYS; compared as signed chars,
      // \x81 would be negative and come first.
      if (const int c = std::memcmp(pa, pb, f.width); c != 0) return c < 0;
    } else {
      const int64_t va = platform::packed_decode(pa, f.width);
      const int64_t vb = platform::packed_decode(pb, f.width);
      if (va != vb) return va < vb;
    }
  }
  return a.first < b.first;
}

// The record pointers of a key file, in its own order, read with SQLite as a user would.
std::vector<int64_t> key_file_entries(const std::string& path) {
  std::vector<int64_t> out;
  sqlite3* db = nullptr;
  // Read-only, so a missing key file is an error here and is not created. SQLite can hand back a
  // handle even when opening fails, hence the close on that path too.
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "cannot read " << path;
    sqlite3_close(db);
    return out;
  }
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT rid FROM entries ORDER BY key, rid", -1, &s, nullptr) !=
      SQLITE_OK) {
    // The statement stays null after this failure: the loop below is skipped, finalizing null does
    // nothing, and the caller gets an empty list with the test already failed.
    ADD_FAILURE() << path << ": " << sqlite3_errmsg(db);
  }
  while (s && sqlite3_step(s) == SQLITE_ROW) out.push_back(sqlite3_column_int64(s, 0));
  sqlite3_finalize(s);
  sqlite3_close(db);
  return out;
}

const char* const kLastNames[] = {"SMITH",     "JONES", "RIPKEN", "MANTLE", "AARON",   "GRIFFEY",
                                  "M\x81LLER", "MAYS",  "BRETT",  "O'NEIL", "  KOUFAX"};
const char* const kFirstNames[] = {"JOHN", "CAL", "MICKEY", "HANK", "KEN", "JOS\x90", "WILLIE", ""};
// The literal with \x90 is split because a hex escape takes in every hex digit after it: unsplit,
// the A of AL would become part of the escape. The 5 after \x9B in kWords is split off for the
// same reason.
const char* const kTeamNames[] = {"CUBS",
                                  "YANKEES",
                                  "DODGERS",
                                  "RED SOX",
                                  "EXPOS",
                                  "MONTR\x90"
                                  "AL CANADIENS",
                                  "BLUE JAYS"};
const char* const kCompanies[] = {"TOPPS", "FLEER", "DONRUSS", "UPPER DECK", "BOWMAN", ""};
const char* const kLocations[] = {"BOX 1", "BOX 2", "BINDER A", "SAFE", ""};
const char* const kWords[] = {"ROOKIE",
                              "CARD",
                              "MINT",
                              "CORNER",
                              "CREASE",
                              "SIGNED",
                              "GIFT",
                              "FROM",
                              "DAD",
                              "1987",
                              "SHOW",
                              "\x9B"
                              "5"};

template <class T, size_t N>
const T& pick(std::mt19937_64& rng, const T (&items)[N]) {
  // Both bounds are inclusive, hence N - 1: eight items give the indexes 0 to 7.
  return items[std::uniform_int_distribution<size_t>(0, N - 1)(rng)];
}

}  // namespace

TestDirectory::TestDirectory(const std::string& prefix) : home_(fs::current_path()) {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  // The process id keeps apart test processes that run the same test at the same time.
  std::string name = prefix + "-" + std::to_string(getpid()) + "-" + (test ? test->name() : "");
  std::replace(name.begin(), name.end(), '/', '-');  // the names of parameterised tests
  dir_ = fs::temp_directory_path() / name;
  // Clears what an earlier failed run may have left under the same name.
  fs::remove_all(dir_);
  fs::create_directories(dir_);
  fs::current_path(dir_);
}

TestDirectory::~TestDirectory() {
  // Leave the directory before removing it; the rights come back next, as entries cannot be
  // removed from a directory without write permission.
  fs::current_path(home_);
  fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);  // made read-only by a test
  if (!::testing::Test::HasFailure()) fs::remove_all(dir_);
}

std::vector<FileRef> all_file_refs() {
  // The order is fixed: kCards, kTeams, kChecklists and kWants are indexes into this list and into
  // every Model built from it.
  return {
      {&CARDFILE, &SCF::RECORD, sizeof SCF::RECORD, &NOTES, sizeof NOTES},
      {&GRADES, &GRA::RECORD, sizeof GRA::RECORD, nullptr, 0},
      {&CARDCOMP, &COS::RECORD, sizeof COS::RECORD, nullptr, 0},
      {&TEAMS, &TMS::RECORD, sizeof TMS::RECORD, nullptr, 0},
      {&CATEGORY, &CAT::RECORD, sizeof CAT::RECORD, nullptr, 0},
      {&WANTLIST, &WNL::RECORD, sizeof WNL::RECORD, &NUMBERLIST, sizeof NUMBERLIST},
      {&WANTS, &WNT::RECORD, sizeof WNT::RECORD, nullptr, 0},
  };
}

void create_all() {
  for (const FileRef& f : all_file_refs()) {
    f.file->create();
    // ASSERT_EQ leaves only this function, so the files after a failed one are not created.
    ASSERT_EQ(platform::error_code(), 0) << f.file->name() << platform::error_text();
  }
}

void close_all() {
  for (const FileRef& f : all_file_refs()) f.file->close();
}

std::string bytes_of(const void* p, size_t n) {
  // The length is given, so zero bytes inside a record are kept.
  return std::string(static_cast<const char*>(p), n);
}

Stored current(const FileRef& f) {
  return {bytes_of(f.record, f.record_size),
          f.note ? bytes_of(f.note, f.note_size) : std::string()};
}

Table read_all(const FileRef& f) {
  Table out;
  f.file->set_record_order();
  for (;;) {
    f.file->read_next();
    // The normal end of the file. Any other error fails the test, and the records read so far are
    // still returned.
    if (platform::error_code() == platform::StoreError::kNotAvailable) break;
    if (platform::error_code() != 0) {
      ADD_FAILURE() << f.file->name() << ": reading in record order: " << platform::error_code()
                    << " " << platform::error_text();
      break;
    }
    // Copied at once, because the next read reuses the same buffers.
    out[f.file->pointer()] = current(f);
  }
  return out;
}

int64_t expect_history_kept(const Table& cards) {
  int64_t rows = 0;
  std::vector<platform::HistoryRow> history;
  for (const auto& [rid, card] : cards) {
    CARDFILE.read_history(rid, history);
    EXPECT_EQ(platform::error_code(), 0) << platform::error_text();
    SCF::Record r;
    // Copied into a real record, as the bytes of a string need not be aligned for one.
    std::memcpy(&r, card.record.data(), sizeof r);
    EXPECT_FALSE(history.empty()) << "card " << rid << " has no history";
    // back() on an empty vector is undefined, and the check above does not stop the function.
    if (!history.empty()) {
      EXPECT_EQ(history.back().new_value, std::optional<int64_t>(r.VALUE.scaled()))
          << "card " << rid << ": its value is not its history's last";
    }
    rows += static_cast<int64_t>(history.size());
  }
  return rows;
}

void expect_keys_agree(const FileRef& f, const Table& records) {
  const platform::FileSpec& spec = f.file->spec();
  for (size_t k = 0; k < spec.keys.size(); ++k) {
    SCOPED_TRACE(std::string(spec.name) + " key " + spec.keys[k].name);
    // Holds pointers into `records`, which avoids copying the records while sorting.
    std::vector<std::pair<int64_t, const std::string*>> expected;
    for (const auto& [rid, stored] : records) expected.emplace_back(rid, &stored.record);
    std::sort(expected.begin(), expected.end(), [&](const auto& a, const auto& b) {
      return before_in_key(spec, spec.keys[k], a, b);
    });
    std::vector<int64_t> want;
    for (const auto& e : expected) want.push_back(e.first);

    std::vector<int64_t> through_store;
    f.file->set_start(static_cast<int>(k));
    for (;;) {
      f.file->read_next();
      // Stops at whatever error comes; the check after the loop tells the expected end from a
      // failed read.
      if (platform::error_code() != 0) break;
      through_store.push_back(f.file->pointer());
    }
    EXPECT_EQ(platform::error_code(), 33) << platform::error_text();
    // Comparing whole vectors catches a missing, extra, repeated or misplaced entry alike.
    EXPECT_EQ(through_store, want);

    char suffix[8];
    // Key files count from 1: k = 0 gives .K01.
    std::snprintf(suffix, sizeof suffix, ".K%02zu", k + 1);
    EXPECT_EQ(key_file_entries(std::string(spec.name) + suffix), want);
  }
}

Model read_collection() {
  Model out;
  for (const FileRef& f : all_file_refs()) out.push_back(read_all(f));
  return out;
}

std::string start_stops(const platform::HeadlessBackend& screen) {
  try {
    G_OPENFILES();
  } catch (const platform::ProgramEnd&) {
    const platform::Grid shown = screen.shown();
    std::string message;
    // Takes 46 cells, columns 17 to 62, with any blanks around the message. A stop therefore never
    // gives the empty string that means every file opened.
    for (int c = 17; c < 63; ++c) message += static_cast<char>(shown[11][c].ch);
    return message;
  }
  return "";
}

std::string describe(const Table& t) {
  std::string out;
  for (const auto& [rid, s] : t) out += std::to_string(rid) + " ";
  return "{ " + out + "}";
}

std::string listing() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(".")) names.push_back(e.path().filename());
  // A directory is iterated in no particular order.
  std::sort(names.begin(), names.end());
  std::string out;
  for (const auto& n : names) out += n + " ";
  return out;
}

void write_file(const std::string& name, const std::string& bytes) {
  // The temporary stream closes at the end of this statement, so the bytes have been handed to the
  // system on return.
  std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
}

std::string read_file(const std::string& name) {
  // A file that cannot be opened reads as empty, just like one with no bytes.
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::map<std::string, std::string> directory_files() {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator("."))
    out[e.path().filename()] = read_file(e.path().filename());
  return out;
}

// ---- random cards ----------------------------------------------------------------------------

int64_t between(std::mt19937_64& rng, int64_t low, int64_t high) {
  // Both ends can be drawn; low must not exceed high.
  return std::uniform_int_distribution<int64_t>(low, high)(rng);
}

void mutate_card(std::mt19937_64& rng, SCF::Record& r) {
  // Eleven equally likely cases, the last changing two fields. A draw may repeat the value already
  // there, so the card can come out unchanged. The record number is never touched.
  switch (between(rng, 0, 10)) {
    case 0:
      r.CATEGORY = std::string(1, "BFHK"[between(rng, 0, 3)]);
      break;
    case 1:
      set(r.ISSUEYEAR, between(rng, 1948, 1995));
      break;
    case 2:
      r.ISSUECOMPANY = pick(rng, kCompanies);
      break;
    case 3:
      r.CARDNUMBER = std::to_string(between(rng, 1, 792));
      break;
    case 4:
      r.LASTNAME = pick(rng, kLastNames);
      break;
    case 5:
      r.FIRSTNAME = pick(rng, kFirstNames);
      break;
    case 6:
      r.CARDTEAM = pick(rng, kTeamNames);
      break;
    case 7:
      r.CARDGRADE = std::string(1, "MENV"[between(rng, 0, 3)]) + "T";
      break;
    case 8:
      set(r.COST, between(rng, 0, 9'999'999));
      break;
    case 9:
      r.LOCATION = pick(rng, kLocations);
      break;
    default:
      set(r.VALUE, between(rng, -50'000, 9'999'999));
      set(r.YEARBOUGHT, between(rng, 1970, 2026));
      break;
  }
}

std::string random_team_name(std::mt19937_64& rng) {
  return pick(rng, kTeamNames);
}

std::string random_note(std::mt19937_64& rng) {
  // One note in four is empty; of the others, one in six starts with two blanks. The longest
  // possible is 2 + 30 * 6 + 29 = 211 characters, more than the String<150> in card_note().
  if (between(rng, 0, 3) == 0) return {};
  std::string note = between(rng, 0, 5) == 0 ? "  " : "";
  const int64_t words = between(rng, 1, 30);
  for (int64_t i = 0; i < words; ++i) note += std::string(i ? " " : "") + pick(rng, kWords);
  return note;
}

SCF::Record new_card(std::mt19937_64& rng, int64_t record_number) {
  SCF::Record r;
  set(r.RECORDNUMBER, record_number);
  // Twelve draws among eleven cases usually miss some, so new cards also come with fields left as
  // a fresh record has them.
  for (int i = 0; i < 12; ++i) mutate_card(rng, r);
  return r;
}

std::string card_note(const std::string& text) {
  // The bytes are those of the whole String<150>, not just of the text, to match what current()
  // copies from a note buffer.
  platform::String<150> note;
  note = text;
  return bytes_of(&note, sizeof note);
}

int64_t record_number_of(const Stored& card) {
  SCF::Record r;
  std::memcpy(&r, card.record.data(), sizeof r);
  return r.RECORDNUMBER.value();
}

int64_t highest_record_number(const Table& cards) {
  // An empty table gives 0, so one more than the result is a free number in either case.
  int64_t highest = 0;
  for (const auto& [rid, card] : cards) highest = std::max(highest, record_number_of(card));
  return highest;
}

namespace {

template <class R>
R record_of(const Stored& s) {
  R r;
  // The caller must name the record type of the table's file: the copy takes sizeof r bytes
  // whatever the string holds.
  std::memcpy(&r, s.record.data(), sizeof r);
  return r;
}

int64_t any_of(std::mt19937_64& rng, const Table& t) {
  auto it = t.begin();
  // The table must not be empty, or the range would be 0 to -1.
  std::advance(it, between(rng, 0, static_cast<int64_t>(t.size()) - 1));
  return it->first;
}

void random_set(std::mt19937_64& rng, WNL::Record& r, std::string& note) {
  // Number and name of the checklist are left alone, so a changed one keeps its keys.
  r.CATEGORY = std::string(1, "BFHK"[between(rng, 0, 3)]);
  r.COMPANY = between(rng, 0, 1) ? "STARLINE" : "PRIMEGRADE";
  set(r.YEAR, between(rng, 1950, 2026));
  r.TARGETGRADE = between(rng, 0, 2) ? "NM" : "";
  const int64_t high = between(rng, 1, 792);
  platform::String<150> list(between(rng, 0, 1) ? "1-" + std::to_string(high)
                                                : "1-660, 661T-792T, U1-U132");
  note.assign(list.bytes, sizeof list.bytes);
}

}  // namespace

FileStep checklist_step(std::mt19937_64& rng, const Model& model) {
  const Table& lists = model[kChecklists];
  const Table& wants = model[kWants];
  // With both tables filled, 0-7 deletes a checklist, 8-24 changes one, 25-39 adds one, 40-54
  // deletes a want, 55-69 changes one and 70-99 adds one. Without checklists every roll adds one;
  // without wants, 40-99 all add one.
  const int64_t roll = between(rng, 0, 99);
  if (lists.empty() || roll < 40) {
    if (!lists.empty() && roll < 25) {
      const int64_t rid = any_of(rng, lists);
      if (roll < 8) return {kChecklists, StepKind::Delete, rid, {}};
      WNL::Record r = record_of<WNL::Record>(lists.at(rid));
      std::string note;
      random_set(rng, r, note);
      return {kChecklists, StepKind::Change, rid, {bytes_of(&r, sizeof r), note}};
    }
    // Counts from the checklists present, so the number of a deleted highest one is used again:
    // with 1 and 2 left after deleting 3, the next is 3, named SET 3.
    int64_t highest = 0;
    for (const auto& [rid, s] : lists)
      highest = std::max(highest, record_of<WNL::Record>(s).CHECKLISTNUMBER.value());
    WNL::Record r;
    set(r.CHECKLISTNUMBER, highest + 1);
    r.CHECKLISTNAME = "SET " + std::to_string(highest + 1);
    std::string note;
    random_set(rng, r, note);
    return {kChecklists, StepKind::Add, 0, {bytes_of(&r, sizeof r), note}};
  }
  if (!wants.empty() && roll < 70) {
    const int64_t rid = any_of(rng, wants);
    if (roll < 55) return {kWants, StepKind::Delete, rid, {}};
    // Starts from the stored want, so its checklist and card numbers stay as they are.
    WNT::Record r = record_of<WNT::Record>(wants.at(rid));
    r.PLAYER = random_team_name(rng);
    set(r.PRICE, between(rng, 0, 9999999));
    return {kWants, StepKind::Change, rid, {bytes_of(&r, sizeof r), {}}};
  }
  // A card number its checklist has no want for: one past the highest of that checklist.
  const WNL::Record list = record_of<WNL::Record>(lists.at(any_of(rng, lists)));
  int64_t highest = 0;
  // Card numbers are text but compared as numbers: with wants 9 and 10 the highest is 10 and the
  // new one 11, where text order would pick 9 and clash with 10. std::stoll throws on a card
  // number that does not begin with a number.
  for (const auto& [rid, s] : wants) {
    const WNT::Record w = record_of<WNT::Record>(s);
    if (w.CHECKLISTNUMBER.value() == list.CHECKLISTNUMBER.value())
      highest = std::max<int64_t>(highest, std::stoll(std::string(w.CARDNUMBER.trimmed())));
  }
  WNT::Record r;
  set(r.CHECKLISTNUMBER, list.CHECKLISTNUMBER.value());
  r.CARDNUMBER = std::to_string(highest + 1);
  r.PLAYER = random_team_name(rng);
  set(r.PRICE, between(rng, 0, 9999999));
  return {kWants, StepKind::Add, 0, {bytes_of(&r, sizeof r), {}}};
}

}  // namespace collection
