/*
 * Builds the starting collections in two ways. The small one goes record by record through the
 * store's own add, lookup tables first and then 30 cards whose values are picked by the card's
 * index, so each run gets the same collection. The large addition bypasses the store: it inserts
 * rows into CARDFILE.DAT with SQLite, deletes the key files, which know nothing of the new rows,
 * and has the store rebuild them. The first reports failures through gtest, the second through the
 * text it returns.
 */
#include "collection.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <utility>

#include "data/files.h"
#include "platform/store/store.h"
#include "testing/cards.h"

namespace fuzz {

using namespace platform;

namespace {

// ASSERT_EQ returns from this helper only: the failure is recorded, but the caller's loop goes on
// to its next value, so a caller has to ask gtest whether anything failed.
void add_lookup(IndexedFile& file) {
  file.add();
  ASSERT_EQ(error_code(), 0) << error_text();
}

}  // namespace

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
  // The lists have different lengths, so the values combine differently from card to card. GIANTS,
  // Q, BOWMAN and ZZ are not added to the lookup tables above: card 3 gets Q, BOWMAN and ZZ (3 % 4
  // = 3) and an empty team (3 % 5 = 3).
  const char* const last[] = {"SMITH", "JONES", "AARON", "MANTLE", "MAYS", "RUTH"};
  const char* const first[] = {"JOHN", "MICKEY", "HANK", "WILLIE", "BABE"};
  const char* const teams[] = {"CUBS", "YANKEES", "METS", "", "GIANTS"};
  const char* const categories[] = {"B", "F", "H", "Q"};
  const char* const companies[] = {"TOPPS", "FLEER", "DONRUSS", "BOWMAN"};
  const char* const grades[] = {"MT", "EX", "VG", "ZZ"};
  for (int i = 1; i <= 30; ++i) {
    // Card 17 lies in the middle of the record numbers; without the flag it costs 17 * 125 like
    // its neighbours.
    const bool dearest = dear && i == 17;
    testing_support::add_card({.rn = full && i == 30 ? 99999 : i,
                               .cat = categories[i % 4],
                               .year = 1950 + (i * 7) % 50,
                               .company = companies[i % 4],
                               .number = std::to_string(i * 13 % 400),
                               .last = last[i % 6],
                               .first = first[i % 5],
                               .team = teams[i % 5],
                               .grade = grades[i % 4],
                               .bought = 1990 + i % 30,
                               .cost = dearest ? SCF::COST.kMax : i * 125,
                               .location = "BOX " + std::to_string(i % 3),
                               .value = dearest ? SCF::VALUE.kMax : i * 1000 + 5,
                               .note = i % 7 == 0 ? "A NOTE ON CARD " + std::to_string(i) : ""});
  }
}

// The directory must be the one CARDFILE itself works in, since the rows and key files are reached
// by path but the rebuild goes through the global file.
std::string add_many_cards(const std::filesystem::path& dir, int n) {
  sqlite3* db = nullptr;
  std::string error;
  // Without the create flag a missing data file is an error here, not a new empty database.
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
    // Numbers go on after the 30 prepared cards: i = 0 gives 31.
    sqlite3_bind_int64(st, 1, 31 + i);
    sqlite3_bind_text(st, 2, i % 3 ? "B" : "F", -1, SQLITE_STATIC);
    sqlite3_bind_int64(st, 3, 1900 + i % 120);
    sqlite3_bind_text(st, 4, i % 2 ? "TOPPS" : "FLEER", -1, SQLITE_STATIC);
    // These strings end with this pass of the loop, so SQLite must take its own copy; the literals
    // bound as static outlive the statement.
    sqlite3_bind_text(st, 5, number.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 6, lastname.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 7, first.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 8, teams[i % 4], -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 9, "EX", -1, SQLITE_STATIC);
    sqlite3_bind_int64(st, 10, 2000 + i % 20);
    // Quarters are exact in binary, so no rounding creeps in: i = 999 gives 249.75.
    sqlite3_bind_double(st, 11, (i % 1000) / 4.0);
    sqlite3_bind_text(st, 12, "SHELF", -1, SQLITE_STATIC);
    sqlite3_bind_double(st, 13, (i % 700) * 1.25);
    if (sqlite3_step(st) != SQLITE_DONE)
      error = std::string("cannot add a card: ") + sqlite3_errmsg(db);
    // A statement that has been stepped must be reset before its parameters can be bound again.
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  if (error.empty() && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
    error = std::string("cannot add cards: ") + sqlite3_errmsg(db);
  // After an error no COMMIT has succeeded, and closing the connection rolls the open transaction
  // back.
  sqlite3_close(db);
  // Returning before the key files are removed leaves them in place beside the data they belong
  // to.
  if (!error.empty()) return error;
  for (int k = 1; k <= 8; ++k) std::filesystem::remove(dir / ("CARDFILE.K0" + std::to_string(k)));
  CARDFILE.rebuild_keys();
  if (error_code() != 0) return "the keys of the added cards: " + error_text();
  CARDFILE.close();
  return {};
}

}  // namespace fuzz
