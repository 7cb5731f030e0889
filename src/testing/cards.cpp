/*
 * Test cards travel through the global CARDFILE record buffer: fill_card loads it, add_card stores
 * it, and change_value reads a stored record back before rewriting it, so each of these replaces
 * what the buffer held. local_noon yields a time that on_day can give the store's clock before
 * running dated writes.
 */
#include "testing/cards.h"

#include <gtest/gtest.h>

#include <ctime>

#include "data/files.h"
#include "platform/store/store.h"

namespace testing_support {

void fill_card(const Card& c) {
  CARDFILE.clear();
  EXPECT_TRUE(SCF::RECORDNUMBER.set_scaled(c.rn)) << c.rn;
  SCF::CATEGORY = c.cat;
  EXPECT_TRUE(SCF::ISSUEYEAR.set_scaled(c.year)) << c.year;
  SCF::ISSUECOMPANY = c.company;
  SCF::CARDNUMBER = c.number;
  SCF::LASTNAME = c.last;
  SCF::FIRSTNAME = c.first;
  SCF::CARDTEAM = c.team;
  SCF::CARDGRADE = c.grade;
  EXPECT_TRUE(SCF::YEARBOUGHT.set_scaled(c.bought)) << c.bought;
  EXPECT_TRUE(SCF::COST.set_scaled(c.cost)) << c.cost;
  SCF::LOCATION = c.location;
  EXPECT_TRUE(SCF::VALUE.set_scaled(c.value)) << c.value;
  NOTES = c.note;
}

void add_card(const Card& c) {
  fill_card(c);
  CARDFILE.add();
  ASSERT_EQ(platform::error_code(), 0) << platform::error_text() << " adding card " << c.rn;
}

// A fatal assertion leaves only add_card, so after a refused card the loop still tries the rest.
void add_cards(const std::vector<Card>& cards) {
  for (const Card& c : cards) add_card(c);
}

int64_t local_noon(int year, int month, int day) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = 12;
  // A negative value has mktime decide whether daylight time applies on that day.
  t.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&t));
}

void on_day(int64_t when, const std::function<void()>& writes) {
  CARDFILE.close();
  platform::set_store_clock(when);
  CARDFILE.open();
  ASSERT_EQ(platform::error_code(), 0) << platform::error_text();
  writes();
}

void change_value(int rn, int64_t value) {
  ASSERT_TRUE(SCF::RECORDNUMBER.set_scaled(rn)) << rn;
  CARDFILE.read_by_key(SCF::RIN);
  ASSERT_EQ(platform::error_code(), 0) << platform::error_text();
  // Set after the read, which fills the buffer and would overwrite it.
  ASSERT_TRUE(SCF::VALUE.set_scaled(value)) << value;
  CARDFILE.change();
  ASSERT_EQ(platform::error_code(), 0) << platform::error_text();
}

}  // namespace testing_support
