// The collection files: record layouts, keys, the notes and the file objects: the five of the
// cards and their lookup tables, and the two of the checklists.
//
// Each file has one record buffer (PRE::RECORD, its fields reachable as PRE::FIELD) global to
// the whole program, one current position and one current key order, kept by its IndexedFile.
// Procedures hand records to one another through these buffers. Keys are numbered in the
// order they are declared; that order also names the key files (CARDFILE.K01 is SCF::RIN).
//
//   CARDFILE  SCF  129 bytes  13 fields  8 keys  note NOTES (150 characters)
//   GRADES    GRA   14 bytes   2 fields  1 key
//   CARDCOMP  COS   15 bytes   1 field   1 key
//   TEAMS     TMS   30 bytes   1 field   1 key
//   CATEGORY  CAT   16 bytes   2 fields  1 key
//   WANTLIST  WNL   54 bytes   6 fields  2 keys  note NUMBERLIST (150 characters)
//   WANTS     WNT   42 bytes   4 fields  1 key
#pragma once

#include <cstddef>
#include <vector>

#include "platform/store/store.h"
#include "platform/ui/types.h"

namespace SCF {
struct Record {
  platform::Decimal<5, 0> RECORDNUMBER;  // unique; one more than the highest when the card is added
  platform::String<1> CATEGORY;          // a CAT::CATCODE
  platform::Decimal<5, 0> ISSUEYEAR;
  platform::String<15> ISSUECOMPANY;  // a COS::CARDCOMPANY
  platform::String<4> CARDNUMBER;     // the number printed on the card
  platform::String<25> LASTNAME;
  platform::String<25> FIRSTNAME;
  platform::String<30> CARDTEAM;  // a TMS::TEAMS
  platform::String<2> CARDGRADE;  // a GRA::GRADECODE
  platform::Decimal<5, 0> YEARBOUGHT;
  platform::Decimal<5, 2> COST;
  platform::String<10> LOCATION;
  platform::Decimal<5, 2> VALUE;
};
static_assert(sizeof(Record) == 129);
static_assert(offsetof(Record, RECORDNUMBER) == 0);
static_assert(offsetof(Record, CATEGORY) == 3);
static_assert(offsetof(Record, ISSUEYEAR) == 4);
static_assert(offsetof(Record, ISSUECOMPANY) == 7);
static_assert(offsetof(Record, CARDNUMBER) == 22);
static_assert(offsetof(Record, LASTNAME) == 26);
static_assert(offsetof(Record, FIRSTNAME) == 51);
static_assert(offsetof(Record, CARDTEAM) == 76);
static_assert(offsetof(Record, CARDGRADE) == 106);
static_assert(offsetof(Record, YEARBOUGHT) == 108);
static_assert(offsetof(Record, COST) == 111);
static_assert(offsetof(Record, LOCATION) == 115);
static_assert(offsetof(Record, VALUE) == 125);

inline Record RECORD;
inline auto& RECORDNUMBER = RECORD.RECORDNUMBER;
inline auto& CATEGORY = RECORD.CATEGORY;
inline auto& ISSUEYEAR = RECORD.ISSUEYEAR;
inline auto& ISSUECOMPANY = RECORD.ISSUECOMPANY;
inline auto& CARDNUMBER = RECORD.CARDNUMBER;
inline auto& LASTNAME = RECORD.LASTNAME;
inline auto& FIRSTNAME = RECORD.FIRSTNAME;
inline auto& CARDTEAM = RECORD.CARDTEAM;
inline auto& CARDGRADE = RECORD.CARDGRADE;
inline auto& YEARBOUGHT = RECORD.YEARBOUGHT;
inline auto& COST = RECORD.COST;
inline auto& LOCATION = RECORD.LOCATION;
inline auto& VALUE = RECORD.VALUE;

// Keys, in declaration order.
inline constexpr int RIN = 0;           // RECORDNUMBER; no duplicates
inline constexpr int YEAR = 1;          // ISSUEYEAR, ISSUECOMPANY, LASTNAME, CATEGORY
inline constexpr int COMPANY = 2;       // ISSUECOMPANY, ISSUEYEAR, CATEGORY, CARDNUMBER
inline constexpr int LOCATIONKEY = 3;   // LOCATION, ISSUEYEAR, ISSUECOMPANY, LASTNAME
inline constexpr int NUMBER = 4;        // CARDNUMBER, ISSUECOMPANY, CATEGORY
inline constexpr int NAME = 5;          // LASTNAME, FIRSTNAME, ISSUEYEAR, RECORDNUMBER
inline constexpr int TEAM = 6;          // CARDTEAM, LASTNAME, ISSUEYEAR
inline constexpr int CARDCATEGORY = 7;  // CATEGORY
}  // namespace SCF

// The card's note: 150 characters, also addressed as three lines of 50.
inline platform::String<150> NOTES;
inline constexpr int kNoteLines = 3;
inline constexpr int kNoteLineWidth = 50;

namespace GRA {
struct Record {
  platform::String<12> GRADING;   // the grade's description
  platform::String<2> GRADECODE;  // stored in SCF::CARDGRADE
};
static_assert(sizeof(Record) == 14 && offsetof(Record, GRADECODE) == 12);
inline Record RECORD;
inline auto& GRADING = RECORD.GRADING;
inline auto& GRADECODE = RECORD.GRADECODE;
inline constexpr int CODES = 0;  // GRADECODE
}  // namespace GRA

namespace COS {
struct Record {
  platform::String<15> CARDCOMPANY;  // stored in SCF::ISSUECOMPANY
};
static_assert(sizeof(Record) == 15);
inline Record RECORD;
inline auto& CARDCOMPANY = RECORD.CARDCOMPANY;
inline constexpr int COMPANIES = 0;  // CARDCOMPANY
}  // namespace COS

namespace TMS {
struct Record {
  platform::String<30> TEAMS;  // stored in SCF::CARDTEAM
};
static_assert(sizeof(Record) == 30);
inline Record RECORD;
inline auto& TEAMS = RECORD.TEAMS;
inline constexpr int TEAMKEY = 0;  // TEAMS
}  // namespace TMS

namespace CAT {
struct Record {
  platform::String<15> CATEGORIES;  // the category's name
  platform::String<1> CATCODE;      // stored in SCF::CATEGORY
};
static_assert(sizeof(Record) == 16 && offsetof(Record, CATCODE) == 15);
inline Record RECORD;
inline auto& CATEGORIES = RECORD.CATEGORIES;
inline auto& CATCODE = RECORD.CATCODE;
inline constexpr int SPORTCAT = 0;  // CATCODE
}  // namespace CAT

// A checklist: a set (category, company, year) and the card numbers it has, kept as the list
// the collector typed (data/number_list.h) in its note. The record numbered 0 is no checklist:
// its note holds the collection's grade order (data/checklists.h).
namespace WNL {
struct Record {
  platform::Decimal<5, 0> CHECKLISTNUMBER;  // unique
  platform::String<30> CHECKLISTNAME;       // unique
  platform::String<1> CATEGORY;             // a CAT::CATCODE
  platform::String<15> COMPANY;             // a COS::CARDCOMPANY
  platform::Decimal<5, 0> YEAR;
  platform::String<2> TARGETGRADE;  // a GRA::GRADECODE, or blank: no target
};
static_assert(sizeof(Record) == 54);
static_assert(offsetof(Record, CHECKLISTNAME) == 3 && offsetof(Record, CATEGORY) == 33 &&
              offsetof(Record, COMPANY) == 34 && offsetof(Record, YEAR) == 49 &&
              offsetof(Record, TARGETGRADE) == 52);
inline Record RECORD;
inline auto& CHECKLISTNUMBER = RECORD.CHECKLISTNUMBER;
inline auto& CHECKLISTNAME = RECORD.CHECKLISTNAME;
inline auto& CATEGORY = RECORD.CATEGORY;
inline auto& COMPANY = RECORD.COMPANY;
inline auto& YEAR = RECORD.YEAR;
inline auto& TARGETGRADE = RECORD.TARGETGRADE;
inline constexpr int NUMBERKEY = 0;  // CHECKLISTNUMBER; no duplicates
inline constexpr int NAMEKEY = 1;    // CHECKLISTNAME; no duplicates
}  // namespace WNL

// The checklist's number list, as typed: 150 characters, three lines of 50 in its form.
inline platform::String<150> NUMBERLIST;

// A want: a number of a checklist, with the player on it and the price one would pay.
namespace WNT {
struct Record {
  platform::Decimal<5, 0> CHECKLISTNUMBER;  // a WNL::CHECKLISTNUMBER
  platform::String<4> CARDNUMBER;           // as card_number_key() makes it
  platform::String<30> PLAYER;
  platform::Decimal<7, 2> PRICE;  // 0: no price
};
static_assert(sizeof(Record) == 42);
static_assert(offsetof(Record, CARDNUMBER) == 3 && offsetof(Record, PLAYER) == 7 &&
              offsetof(Record, PRICE) == 37);
inline Record RECORD;
inline auto& CHECKLISTNUMBER = RECORD.CHECKLISTNUMBER;
inline auto& CARDNUMBER = RECORD.CARDNUMBER;
inline auto& PLAYER = RECORD.PLAYER;
inline auto& PRICE = RECORD.PRICE;
inline constexpr int WANTKEY = 0;  // CHECKLISTNUMBER, CARDNUMBER; no duplicates
}  // namespace WNT

// The layouts as the record store sees them.
const platform::FileSpec& cardfile_spec();
const platform::FileSpec& grades_spec();
const platform::FileSpec& cardcomp_spec();
const platform::FileSpec& teams_spec();
const platform::FileSpec& category_spec();
const platform::FileSpec& wantlist_spec();
const platform::FileSpec& wants_spec();

// The files, opened once at start (G_OPENFILES) and never closed by the program.
extern platform::IndexedFile CARDFILE;
extern platform::IndexedFile GRADES;
extern platform::IndexedFile CARDCOMP;
extern platform::IndexedFile TEAMS;
extern platform::IndexedFile CATEGORY;
extern platform::IndexedFile WANTLIST;
extern platform::IndexedFile WANTS;

// Every file in the order the program opens them: the five, then WANTLIST and WANTS.
const std::vector<platform::IndexedFile*>& all_files();
// Whether a file is one of the checklists' two, which a collection made by an earlier version
// lacks: they are made when missing, and a command that reads treats them as empty.
bool is_checklist_file(const platform::IndexedFile& file);
