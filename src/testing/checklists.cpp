/*
 * Lookup entries and checklists are written through global record buffers, and the wants are read
 * back as lines of text. set_grade_order is an ordinary add_checklist call with number 0, blank
 * fields and the codes as the note. Nothing here opens a file, so the caller must have them open.
 */
#include "testing/checklists.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "data/files.h"
#include "testing/lookups.h"

namespace testing_support {

using namespace platform;

void add_lookups() {
  for (const auto& [code, name] : {std::pair{"B", "BASEBALL"}, std::pair{"F", "FOOTBALL"}})
    add_category(code, name);
  for (const char* company : {"STARLINE", "FLEER"}) add_company(company);
  add_team("CUBS");
  for (const auto& [code, name] : {std::pair{"MT", "MINT"}, std::pair{"NM", "NEAR MINT"},
                                   std::pair{"EX", "EXCELLENT"}, std::pair{"VG", "VERY GOOD"}})
    add_grade(code, name);
}

void add_checklist(int64_t number, const std::string& name, const std::string& category,
                   const std::string& company, int64_t year, const std::string& target,
                   const std::string& list) {
  WANTLIST.clear();
  ASSERT_TRUE(WNL::CHECKLISTNUMBER.set_scaled(number));
  WNL::CHECKLISTNAME = name;
  WNL::CATEGORY = category;
  WNL::COMPANY = company;
  ASSERT_TRUE(WNL::YEAR.set_scaled(year));
  WNL::TARGETGRADE = target;
  // The note is filled before the add so that it is stored with the record.
  NUMBERLIST = list;
  WANTLIST.add();
  ASSERT_EQ(error_code(), 0) << error_text();
}

void set_grade_order(const std::string& codes) {
  add_checklist(0, "", "", "", 0, "", codes);
}

std::vector<std::string> wants() {
  std::vector<std::string> out;
  // Starting at the lowest key value lets the loop cover the wants from the first one.
  WANTS.clear(Clear::Lowest);
  WANTS.set_start(WNT::WANTKEY);
  for (;;) {
    WANTS.read_next();
    if (error_code() != 0) break;
    char price[32];
    // PRICE holds hundredths: 1250 splits into 12 and 50 and gives 12.50, while 1205 needs the
    // zero padding to give 12.05 and not 12.5.
    std::snprintf(price, sizeof price, "%lld.%02lld",
                  static_cast<long long>(WNT::PRICE.value() / 100),
                  static_cast<long long>(WNT::PRICE.value() % 100));
    out.push_back(std::to_string(WNT::CHECKLISTNUMBER.value()) + " " +
                  std::string(WNT::CARDNUMBER.trimmed()) + " " +
                  std::string(WNT::PLAYER.trimmed()) + " " + price);
  }
  return out;
}

}  // namespace testing_support
