/*
 * Turns the store's history rows into a card's changes and its day rows into a list of monthly
 * figures. read_months passes the day rows and the current month to months_of, which carries
 * figures forward over months without a row. The current date comes from backup_now, and
 * follow_clock_hook sets the store's clock from the same source, so it must run before history is
 * written.
 */
#include "data/value_history.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "data/backup.h"
#include "data/files.h"

namespace value_history {

// The row's label is the card's record number at that time.
std::vector<Change> read_card_history(platform::RecordPointer card) {
  std::vector<platform::HistoryRow> rows;
  CARDFILE.read_history(card, rows);
  std::vector<Change> out;
  out.reserve(rows.size());
  for (platform::HistoryRow& r : rows)
    out.push_back({std::move(r.day), r.label, r.old_value, r.new_value});
  return out;
}

namespace {

// Checks the form and the month only, as the day plays no part in the monthly figures.
bool is_date(const std::string& day) {
  if (day.size() != 10 || day[4] != '-' || day[7] != '-') return false;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (day[i] < '0' || day[i] > '9') return false;
  const int m = std::atoi(day.substr(5, 2).c_str());
  return m >= 1 && m <= 12;
}

// "2025-12" gives "2026-01".
std::string month_after(const std::string& month) {
  int y = std::atoi(month.substr(0, 4).c_str()), m = std::atoi(month.substr(5, 2).c_str());
  if (++m > 12) {
    m = 1;
    ++y;
  }
  char out[48];
  std::snprintf(out, sizeof out, "%04d-%02d", y, m);
  return out;
}

}  // namespace

// `days` must be in day order: a later row replaces the figures of an earlier one.
std::vector<Month> months_of(const std::vector<platform::DayRow>& days,
                             const std::string& current) {
  std::vector<platform::DayRow> dated;
  for (const platform::DayRow& d : days)
    if (is_date(d.day)) dated.push_back(d);  // a row another tool wrote without a date is left out
  std::vector<Month> out;
  if (dated.empty()) return out;
  size_t i = 0;
  Month last{dated.front().day.substr(0, 7), 0, 0, 0};
  // One month after the other from the first with a row; a month past the current one (a row
  // written while the clock ran ahead) ends the list with its own.
  for (std::string month = last.month;; month = month_after(month)) {
    while (i < dated.size() && dated[i].day.compare(0, 7, month) <= 0) {
      last = {month, dated[i].records, dated[i].cost, dated[i].value};
      ++i;
    }
    // A month without rows keeps the earlier figures under its own name.
    last.month = month;
    out.push_back(last);
    if (month >= current && i == dated.size()) break;
    if (out.size() > 12 * 10000) break;  // a date no calendar reaches
  }
  return {out.rbegin(), out.rend()};
}

std::string today() {
  const std::tm now = backup_now();
  char out[48];
  std::snprintf(out, sizeof out, "%04d-%02d-%02d", now.tm_year + 1900, now.tm_mon + 1, now.tm_mday);
  return out;
}

std::vector<Month> read_months() {
  std::vector<platform::DayRow> days;
  CARDFILE.read_days(days);
  // A failed read gives no months rather than part of them.
  if (platform::error_code() != platform::StoreError::kOk) return {};
  return months_of(days, today().substr(0, 7));
}

void follow_clock_hook() {
  const char* set = std::getenv("HOBBYDEX_NOW");
  if (!set || !is_backup_name(set)) return;
  std::tm local = backup_now();
  // -1 lets mktime work out whether summer time applies.
  local.tm_isdst = -1;
  const std::time_t t = std::mktime(&local);
  if (t != -1) platform::set_store_clock(static_cast<int64_t>(t));
}

}  // namespace value_history
