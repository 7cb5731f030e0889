// The history of the cards' values and the collection's worth over time, as CARDFILE.DAT keeps
// them (the store's history of VALUE, with RECORDNUMBER beside each change and COST summed by day).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/store/store.h"

namespace value_history {

struct Change {               // one row of a card's history
  std::string date;           // "YYYY-MM-DD", local date
  int64_t record_number = 0;  // the card's record number at that time
  std::optional<int64_t> old_value,
      new_value;  // hundredths; no old value: the first row; no new value: a delete
};
// The history of the stored card at `card` (its record pointer), oldest first. CARDFILE open (or
// opened for reading only). A failure is told by the store's error state.
std::vector<Change> read_card_history(platform::RecordPointer card);

struct Month {
  std::string month;                       // "YYYY-MM"
  int64_t cards = 0, cost = 0, value = 0;  // hundredths; at the last row of that month
  int64_t gain() const { return value - cost; }
};
// The collection's worth month by month, newest first, from the first month with a row to the
// current month (the clock hook HOBBYDEX_NOW is honoured); a month without a row shows the last
// earlier figures.
std::vector<Month> read_months();

// The months of `days` (the store's day rows, oldest first) up to `current` ("YYYY-MM"), newest
// first, as read_months gives them.
std::vector<Month> months_of(const std::vector<platform::DayRow>& days, const std::string& current);

// "YYYY-MM-DD" of the local date the program takes as today (HOBBYDEX_NOW when set).
std::string today();

// Makes the store's clock (the dates of the history rows) follow HOBBYDEX_NOW when it holds a
// time; nothing otherwise. Called once at the start of every run.
void follow_clock_hook();

}  // namespace value_history
