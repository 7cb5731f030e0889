// The benchmark's collection: 99,999 cards and a TEAMS file of 99,999 entries, built once per
// run in a temporary directory, which becomes the current directory (the store opens the files
// of the current directory).
//
// Adding 99,999 cards through the store would be 99,999 durable transactions. Instead the five
// files are created empty by the store, closed, filled with sqlite3 in one transaction per file
// (the columns are the FileSpec's field names, texts UTF-8 without trailing blanks, numbers as
// numbers, a note row only for a card whose note is not blank: the way the store writes a
// record), and opened again, which reports 46 (the key files are out of step) and rebuilds the
// keys. After build() the five files are open and usable.
//
// About half of the cards have a note. Every name is made of syllables; no real person, team or
// company is named. The same cards
// are kept in memory for the bare SQLite baselines, which get their own database (BARE.DB,
// one file: the records, the notes and one index per key of CARDFILE).
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "data/files.h"

namespace bench {

inline constexpr int kCards = 99999;
inline constexpr int kTeamEntries = 99999;
inline constexpr int kBigTeamCards = 10000;

struct Collection {
  std::filesystem::path dir;
  std::filesystem::path bare_path;      // BARE.DB
  std::vector<SCF::Record> cards;       // in record order: card i has record pointer i + 1
  std::vector<std::string> notes;       // per card; empty: no note
  std::vector<std::string> card_teams;  // the 30 teams the cards play for
  std::string big_team;                 // the team of 10,000 cards
  std::vector<std::string> categories;  // codes
  double seconds = 0;                   // time the build took
};

// Builds the collection (the first call) and returns it.
const Collection& collection();
// The benchmark's five files closed (for a command or a process that takes the collection's lock)
// and opened again.
void close_files();
void open_files();
// Closes the files, leaves the directory and removes it.
void remove_collection();
}  // namespace bench
