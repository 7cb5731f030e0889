// The four card-to-lookup relations: a card field holds a value of a lookup file's key field.
//
//   card field         lookup file  key             key field         lists
//   SCF::CATEGORY      CATEGORY     CAT::SPORTCAT   CAT::CATCODE      ENTERCATS, SELECTCATS
//   SCF::ISSUECOMPANY  CARDCOMP     COS::COMPANIES  COS::CARDCOMPANY  ENTERCOMPANY, SELECTCOMP
//   SCF::CARDGRADE     GRADES       GRA::CODES      GRA::GRADECODE    ENTERGRADES, SELECTGRADES
//   SCF::CARDTEAM      TEAMS        TMS::TEAMKEY    TMS::TEAMS        ENTERTEAMS, SELECTTEAMS
//
// find looks the card field's value up in the lookup file; pick opens one of the relation's
// lists on the lookup record and copies the user's choice into the card field. Both work on the
// record buffers of the two files and leave the error state as the lookup file's last
// operation set it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "data/files.h"

enum class Lookup { kCategory, kCompany, kGrade, kTeam };

struct LookupRelation {
  // The card field and the key field are of one type, so their widths agree.
  template <size_t N>
  LookupRelation(platform::String<N>& card_field, platform::IndexedFile& lookup_file,
                 int lookup_key, platform::String<N>& lookup_key_field, void (*maintenance)(),
                 void (*picking)())
      : card(card_field.bytes),
        offset(static_cast<uint16_t>(card_field.bytes - reinterpret_cast<char*>(&SCF::RECORD))),
        width(N),
        file(lookup_file),
        key(lookup_key),
        key_field(lookup_key_field.bytes),
        browser(maintenance),
        pick_list(picking) {}

  char* card;                   // the field in the card buffer
  uint16_t offset;              // its place in SCF::Record
  uint16_t width;               // of both fields
  platform::IndexedFile& file;  // the lookup file
  int key;                      // its key on the key field
  char* key_field;              // the field in the lookup file's buffer
  void (*browser)();            // the maintenance browser
  void (*pick_list)();          // the pick list
};

const LookupRelation& lookup_relation(Lookup which);

// What a value not in the lookup file leaves in its buffer.
enum class Miss {
  kBlank,   // a blank record, so a name shown from it is blank
  kDetach,  // the value in the key field and no current record, so a list opens at the value
};

// Puts the card field's value into the key field and reads the lookup record by it. True when
// it is there (the record is in the lookup buffer).
bool find(Lookup which, Miss miss);

enum class List { kBrowser, kPickList };

// Opens the list with REQUEST 4 on what the lookup buffer and position hold now (find with
// Miss::kDetach first to open it at the card field's value). A choice is copied into the card
// field and the answer is true; leaving without one leaves the card field as it was. REQUEST
// is the caller's again afterwards.
bool pick(Lookup which, List list);

// The same for a field of another record that holds the relation's values (a checklist's
// category, company and target grade): `value` is that field's bytes, of the relation's width.
bool find_value(Lookup which, const char* value, Miss miss);
bool pick_value(Lookup which, List list, char* value);
