// Checklists for the tests: the lookup entries their sets and cards use, a checklist written
// through the store, and the wants as the store holds them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// Categories B (BASEBALL) and F (FOOTBALL); companies STARLINE and FLEER; team CUBS; grades MT, NM,
// EX, VG (added in that order, so the GRADES key order is EX MT NM VG).
void add_lookups();
// A checklist added to WANTLIST with its number list as its note (a failed add is a test
// failure).
void add_checklist(int64_t number, const std::string& name, const std::string& category,
                   const std::string& company, int64_t year, const std::string& target,
                   const std::string& list);
// The collection's grade order, as F6 keeps it (WANTLIST's record 0).
void set_grade_order(const std::string& codes);
// Every want in key order as "CHECKLIST NUMBER PLAYER PRICE" ("1 2 GRIFFEY KEN 12.50").
std::vector<std::string> wants();

}  // namespace testing_support
