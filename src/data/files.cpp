/*
 * Describes each record layout to the store and creates the seven file objects. A spec gives the
 * fields by offset and width, and the keys as lists of indexes into those fields, so the order of
 * both lists carries meaning. Each spec is a local static made on its first call, so the file
 * objects below can use it while the program's globals are still being set up. Each file object is
 * tied to its global record buffer.
 */
#include "data/files.h"

using platform::FieldKind;
using platform::FieldSpec;
using platform::FileSpec;

namespace {

// The stringized member name becomes the field's name in the store, and offset and width follow
// the struct, so renaming a member changes the spec too.
#define TEXT_FIELD(REC, F)                                \
  FieldSpec {                                             \
#F, offsetof(REC, F), sizeof(REC::F), FieldKind::Text \
  }
// D and P repeat the member's Decimal arguments by hand and must agree with them. D counts the
// digits before the point: COST with 5, 2 has seven digits in four bytes.
#define DECIMAL_FIELD(REC, F, D, P)                                \
  FieldSpec {                                                      \
#F, offsetof(REC, F), sizeof(REC::F), FieldKind::Decimal, D, P \
  }

}  // namespace

const FileSpec& cardfile_spec() {
  using R = SCF::Record;
  // Field indices for the keys below.
  enum {
    // These count from 0 in the order of the field list below: kLast is 5 because LASTNAME is the
    // sixth field. A field added to one must be added at the same place in the other.
    kRecNo,
    kCategory,
    kIssueYear,
    kCompany,
    kCardNo,
    kLast,
    kFirst,
    kTeam,
    kGrade,
    kBought,
    kCost,
    kLocation,
    kValue
  };
  // A key's place in the list is its number, from SCF::RIN to SCF::CARDCATEGORY. RIN alone is
  // marked false, for no duplicates.
  static const FileSpec spec{
      "CARDFILE",
      sizeof(R),
      {DECIMAL_FIELD(R, RECORDNUMBER, 5, 0), TEXT_FIELD(R, CATEGORY),
       DECIMAL_FIELD(R, ISSUEYEAR, 5, 0), TEXT_FIELD(R, ISSUECOMPANY), TEXT_FIELD(R, CARDNUMBER),
       TEXT_FIELD(R, LASTNAME), TEXT_FIELD(R, FIRSTNAME), TEXT_FIELD(R, CARDTEAM),
       TEXT_FIELD(R, CARDGRADE), DECIMAL_FIELD(R, YEARBOUGHT, 5, 0), DECIMAL_FIELD(R, COST, 5, 2),
       TEXT_FIELD(R, LOCATION), DECIMAL_FIELD(R, VALUE, 5, 2)},
      {
          {"RIN", {kRecNo}, false},
          {"YEAR", {kIssueYear, kCompany, kLast, kCategory}},
          {"COMPANY", {kCompany, kIssueYear, kCategory, kCardNo}},
          {"LOCATIONKEY", {kLocation, kIssueYear, kCompany, kLast}},
          {"NUMBER", {kCardNo, kCompany, kCategory}},
          {"NAME", {kLast, kFirst, kIssueYear, kRecNo}},
          {"TEAM", {kTeam, kLast, kIssueYear}},
          {"CARDCATEGORY", {kCategory}},
      },
      sizeof(NOTES),
      // The batches of cards an import added, for undoing the last one: when and from which
      // file, each card's record pointer, record number and digest as imported, and the lookup
      // entries, checklists and wants it added (each with its key's values and its digest).
      // Since the data file's version 3.
      {
          {3, "table", "import_batches",
           "import_batches(batch INTEGER PRIMARY KEY, made TEXT NOT NULL, source TEXT NOT NULL)"},
          {3, "table", "import_cards",
           "import_cards(batch INTEGER NOT NULL, rid INTEGER NOT NULL, name INTEGER NOT NULL, "
           "digest INTEGER NOT NULL, PRIMARY KEY(batch, rid)) WITHOUT ROWID"},
          {3, "table", "import_others",
           "import_others(batch INTEGER NOT NULL, file TEXT NOT NULL, rid INTEGER NOT NULL, "
           "name TEXT NOT NULL, digest INTEGER NOT NULL, PRIMARY KEY(batch, file, rid)) "
           "WITHOUT ROWID"},
      },
      {"import_batches", "import_cards", "import_others", kRecNo},
      {kValue, kRecNo, kCost}};
  return spec;
}

const FileSpec& grades_spec() {
  using R = GRA::Record;
  // Key field 1 is GRADECODE, not the description before it.
  static const FileSpec spec{
      "GRADES", sizeof(R), {TEXT_FIELD(R, GRADING), TEXT_FIELD(R, GRADECODE)}, {{"CODES", {1}}}};
  return spec;
}

const FileSpec& cardcomp_spec() {
  using R = COS::Record;
  static const FileSpec spec{
      "CARDCOMP", sizeof(R), {TEXT_FIELD(R, CARDCOMPANY)}, {{"COMPANIES", {0}}}};
  return spec;
}

const FileSpec& teams_spec() {
  using R = TMS::Record;
  static const FileSpec spec{"TEAMS", sizeof(R), {TEXT_FIELD(R, TEAMS)}, {{"TEAMKEY", {0}}}};
  return spec;
}

const FileSpec& category_spec() {
  using R = CAT::Record;
  static const FileSpec spec{"CATEGORY",
                             sizeof(R),
                             {TEXT_FIELD(R, CATEGORIES), TEXT_FIELD(R, CATCODE)},
                             {{"SPORTCAT", {1}}}};
  return spec;
}

const FileSpec& wantlist_spec() {
  using R = WNL::Record;
  // NUMBERLIST is not among the fields: it is the memo, given here by its size alone. Neither key
  // allows duplicates.
  static const FileSpec spec{"WANTLIST",
                             sizeof(R),
                             {DECIMAL_FIELD(R, CHECKLISTNUMBER, 5, 0), TEXT_FIELD(R, CHECKLISTNAME),
                              TEXT_FIELD(R, CATEGORY), TEXT_FIELD(R, COMPANY),
                              DECIMAL_FIELD(R, YEAR, 5, 0), TEXT_FIELD(R, TARGETGRADE)},
                             {{"NUMBERKEY", {0}, false}, {"NAMEKEY", {1}, false}},
                             sizeof(NUMBERLIST)};
  return spec;
}

const FileSpec& wants_spec() {
  using R = WNT::Record;
  // The key joins fields 0 and 1, so a card number can stand once in a checklist and again in
  // another.
  static const FileSpec spec{"WANTS",
                             sizeof(R),
                             {DECIMAL_FIELD(R, CHECKLISTNUMBER, 5, 0), TEXT_FIELD(R, CARDNUMBER),
                              TEXT_FIELD(R, PLAYER), DECIMAL_FIELD(R, PRICE, 7, 2)},
                             {{"WANTKEY", {0, 1}, false}}};
  return spec;
}

// The third argument is the memo buffer, passed just for the two files whose spec gives a memo
// size.
platform::IndexedFile CARDFILE(cardfile_spec(), &SCF::RECORD, &NOTES);
platform::IndexedFile GRADES(grades_spec(), &GRA::RECORD);
platform::IndexedFile CARDCOMP(cardcomp_spec(), &COS::RECORD);
platform::IndexedFile TEAMS(teams_spec(), &TMS::RECORD);
platform::IndexedFile CATEGORY(category_spec(), &CAT::RECORD);
platform::IndexedFile WANTLIST(wantlist_spec(), &WNL::RECORD, &NUMBERLIST);
platform::IndexedFile WANTS(wants_spec(), &WNT::RECORD);

const std::vector<platform::IndexedFile*>& all_files() {
  static const std::vector<platform::IndexedFile*> files{&CARDFILE, &GRADES,   &CARDCOMP, &TEAMS,
                                                         &CATEGORY, &WANTLIST, &WANTS};
  return files;
}

// Compares addresses, so it knows the two global objects and not a copy of them.
bool is_checklist_file(const platform::IndexedFile& file) {
  return &file == &WANTLIST || &file == &WANTS;
}
