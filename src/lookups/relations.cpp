/*
 * Moves values between a record's field and a lookup file, driven by one table row per relation.
 * find and pick supply the card field's address to find_value and pick_value, which do the work
 * for any field of the relation's width. The key field in the lookup buffer is the meeting point:
 * a lookup fills it before reading, and a choice is copied out of it.
 */
#include "lookups/relations.h"

#include <cstring>

#include "data/globals.h"
#include "lookups/lookups.h"

using namespace platform;

const LookupRelation& lookup_relation(Lookup which) {
  // In the order of Lookup.
  static const LookupRelation table[] = {
      {SCF::CATEGORY, CATEGORY, CAT::SPORTCAT, CAT::CATCODE, ENTERCATS, SELECTCATS},
      {SCF::ISSUECOMPANY, CARDCOMP, COS::COMPANIES, COS::CARDCOMPANY, ENTERCOMPANY, SELECTCOMP},
      {SCF::CARDGRADE, GRADES, GRA::CODES, GRA::GRADECODE, ENTERGRADES, SELECTGRADES},
      {SCF::CARDTEAM, TEAMS, TMS::TEAMKEY, TMS::TEAMS, ENTERTEAMS, SELECTTEAMS},
  };
  return table[static_cast<int>(which)];
}

bool find(Lookup which, Miss miss) {
  return find_value(which, lookup_relation(which).card, miss);
}

bool pick(Lookup which, List list) {
  return pick_value(which, list, lookup_relation(which).card);
}

bool find_value(Lookup which, const char* value, Miss miss) {
  const LookupRelation& r = lookup_relation(which);
  // Copies the full width, padding included, so value must point to at least r.width bytes; no
  // terminator is looked for.
  std::memcpy(r.key_field, value, r.width);
  r.file.read_by_key(r.key);
  if (error_code() == 0) return true;
  if (miss == Miss::kBlank) {
    r.file.clear();
  } else {
    // A miss leaves the record read last as the current one; a list would open on it instead
    // of at the value.
    r.file.read_by_pointer(0);
  }
  return false;
}

bool pick_value(Lookup which, List list, char* value) {
  const LookupRelation& r = lookup_relation(which);
  const int16_t saved = REQUEST;
  REQUEST = request::kSelect;
  (list == List::kBrowser ? r.browser : r.pick_list)();
  // REQUEST carries the list's answer, so it is tested before the caller's value goes back.
  const bool chosen = REQUEST == 0;
  if (chosen) std::memcpy(value, r.key_field, r.width);
  REQUEST = saved;
  return chosen;
}
