// Lookup entries for the tests: a sports category, a card company, a team or a grade added to
// its file (which must be open). An add the store refuses is a test failure. Shared by the
// scenario and report tests of every layer.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "data/files.h"

namespace testing_support {

inline void add_category(std::string_view code, std::string_view name) {
  CATEGORY.clear();
  CAT::CATCODE = code;
  CAT::CATEGORIES = name;
  CATEGORY.add();
  ASSERT_EQ(platform::error_code(), 0) << platform::error_text();
}

inline void add_company(std::string_view name) {
  CARDCOMP.clear();
  COS::CARDCOMPANY = name;
  CARDCOMP.add();
  ASSERT_EQ(platform::error_code(), 0) << platform::error_text();
}

inline void add_team(std::string_view name) {
  TEAMS.clear();
  TMS::TEAMS = name;
  TEAMS.add();
  ASSERT_EQ(platform::error_code(), 0) << platform::error_text();
}

inline void add_grade(std::string_view code, std::string_view name) {
  GRADES.clear();
  GRA::GRADECODE = code;
  GRA::GRADING = name;
  GRADES.add();
  ASSERT_EQ(platform::error_code(), 0) << platform::error_text();
}

}  // namespace testing_support
