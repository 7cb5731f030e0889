// COLLECTION SUMMARY: the summary's window, a member of the browse machine whose rows are the
// groups of a query's cards (rows it computes: the store groups them, data/summary.h names,
// totals and sorts them).
//
// The window is FIND's frame (tracking/window_frame.h): inside it, the title with the grouping
// and the order (row 3), the query the cards were found by (4), the column heads (5), 12 rows
// of groups (6-17: name 24, cards 6, value 16, gain 17, share of the value 6), the totals row
// (18), the message row (19) and the key legend (20). Cost has no room on the screen: the
// printout shows it.
//
// Tab and Shift-Tab change the grouping, F6 the order; Enter or F10 on a group finds its cards:
// a summary opened from FIND gives FIND its query joined with the group's exact term and closes;
// one opened elsewhere opens FIND over itself with that query, and groups the cards afresh when
// FIND returns (a card may have been changed or deleted there).
//
// A grouping runs while no key is waiting. A key typed meanwhile stops it: Tab and Shift-Tab
// (which group anew), Esc and Ctrl-Esc (which leave) act at once on an empty list; any other key
// has the grouping made to its end first.
#include <optional>
#include <string>

#include "data/choices.h"
#include "data/files.h"
#include "data/globals.h"
#include "data/query.h"
#include "data/summary.h"
#include "patterns/browse.h"
#include "platform/ui/accept.h"
#include "platform/ui/entry_field.h"
#include "platform/ui/keys.h"
#include "platform/ui/screen.h"
#include "reports/summary_printout.h"
#include "tracking/find_window.h"
#include "tracking/summary_help.h"
#include "tracking/tracking.h"
#include "tracking/window_frame.h"

using namespace platform;

namespace {

using namespace tracking;

constexpr int kTitleRow = 3, kQueryRow = 4, kHeadRow = 5, kTop = 6, kRows = 12;
constexpr int kTotalRow = 18, kMessageRow = 19, kLegendRow = 20;
constexpr int kTitleCol = 5, kTitleWidth = 40;
constexpr int kOrderCol = 45, kOrderWidth = 30;
constexpr int kQueryCol = 11, kQueryWidth = 64;
constexpr int kBarCol = 3, kBarWidth = 73;

const WindowSpec& summary_window_spec() {
  static const WindowSpec spec = framed_window(
      {
          {{kTitleRow, 3, kTitleRow, 75}, kBand},
          {{kQueryRow, kQueryCol, kQueryRow, kQueryCol + kQueryWidth - 1}, kList},
          {{kHeadRow, 3, kHeadRow, 76}, kHeading},
          {{kTop, 2, kTop + kRows - 1, 76}, kHeading},
          {{kTop, 3, kTop + kRows - 1, 75}, kList},
          {{kTotalRow, 3, kTotalRow, 75}, kBand},
          {{kMessageRow, 2, kMessageRow, 76}, kMessage},
      },
      {
          {kQueryRow, 3, "Cards: [", kBackground},
          {kQueryRow, kQueryCol + kQueryWidth, "]", kBackground},
          // Over the columns of summary::row_line: name 24, cards 6, value 16, gain 17, share 6.
          {kHeadRow, 3, "Group", kHeading},
          {kHeadRow, 29, "Cards", kHeading},
          {kHeadRow, 46, "Value", kHeading},
          {kHeadRow, 65, "Gain", kHeading},
          {kHeadRow, 71, "Share", kHeading},
          {kLegendRow, 3, "TAB/SHIFT-TAB = GROUPING  F6 = ORDER  ENTER = FIND CARDS  F5 = PRINT",
           kBackground},
      });
  return spec;
}

// The order as the title and the printout show it.
std::string_view order_title(summary::Sort sort) {
  switch (sort) {
    case summary::Sort::Name:
      return "NAME";
    case summary::Sort::Cards:
      return "CARDS, HIGH TO LOW";
    case summary::Sort::Value:
      return "VALUE, HIGH TO LOW";
    case summary::Sort::Gain:
      return "GAIN, HIGH TO LOW";
  }
  return "";
}

std::string padded(std::string text, int width) {
  text.resize(static_cast<size_t>(width), ' ');
  return text;
}

std::string trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return std::string(text);
}

// F7's question: the day the change is counted from.
constexpr int kSinceRow = 2, kSinceCol = 16;
const WindowSpec& since_window_spec() {
  static const WindowSpec spec{
      .row = 10,
      .col = 20,
      .height = 4,
      .width = 40,
      .colour = kBand,
      .picture = {"╔══════════════════════════════════════╗",
                  "║ CHANGE SINCE            (YYYY-MM-DD) ║",
                  "║ ENTER = SHOW  BLANK = GAIN  ESC = OFF║",
                  "╚══════════════════════════════════════╝"},
  };
  return spec;
}

// Asks for the day (the one shown before offered): a date, "" for the gain again (a blank
// answer), or none (Esc: nothing changes). A text that is no date beeps and is asked again.
std::optional<std::string> ask_since(const std::optional<std::string>& shown) {
  Window window(since_window_spec());
  String<10> date;
  if (shown) date = *shown;
  Acceptance engine(window);
  engine.emplace<MarkerField>(1, 1);
  engine.emplace<StringEntry>(kSinceRow, kSinceCol, date, kNoOptions, FieldColours{kList, 0x07});
  engine.display_all();
  engine.select(2);
  for (;;) {
    const int field = engine.accept();
    if (field == 1 || engine.last_key() == kEsc) return std::nullopt;
    const std::string text = trimmed(date.view());
    if (text.empty() || query::is_iso_date(text)) return text;
    beep();
    engine.select(2);
  }
}

// Where the summary was opened: Enter on a group answers FIND, or opens FIND itself.
enum class From { kFind, kElsewhere };

// One run of the window: the query and its tree, the grouping, the order, the groups.
class Summariser {
 public:
  Summariser(std::string_view query, From from) : query_(trimmed(query)), from_(from) {}
  // The query FIND is to show next (Enter on a group, from FIND), or none.
  std::optional<std::string> run();

 private:
  void make();
  void show(Window& window) const;
  AfterKey regroup(summary::By by);
  AfterKey change_order();
  AfterKey ask_change();
  AfterKey open_group(BrowseAt& at);
  AfterKey print();

  std::string query_;
  From from_;
  query::Node tree_;
  bool good_ = false;  // the query is one of the language
  summary::By by_ = summary::By::Team;
  summary::Sort sort_ = summary::Sort::Name;
  std::optional<std::string> since_;  // F7's day: the change in the gain's column
  summary::Summary groups_;
  bool stopped_ = false;  // a key stopped the grouping: no groups, no totals shown
  std::string message_;
  std::optional<std::string> found_;
  summary::Last last() const { return since_ ? summary::Last::Change : summary::Last::Gain; }
};

// The groups of the query's cards in the grouping and order chosen; a failure of the store is
// told on the message row, with no groups.
void Summariser::make() {
  groups_ = summary::Summary{};
  groups_.by = by_;
  stopped_ = false;
  if (!good_) return;
  // Keys that need no groups: those that group anew or leave.
  const auto passes_over = [](int key) {
    return key == kTab || key == kShiftTab || key == kEsc || key == kCtrlEsc;
  };
  if (passes_over(peek_key())) {
    stopped_ = true;  // before it starts
    return;
  }
  summary::summarise(
      tree_, by_, sort_, groups_, [] { return peek_key() == kNoKey; }, since_);
  if (error_code() == StoreError::kOk && groups_.stopped) {
    if (passes_over(peek_key())) {
      groups_ = summary::Summary{};
      groups_.by = by_;
      stopped_ = true;
      return;
    }
    summary::summarise(tree_, by_, sort_, groups_, {}, since_);
  }
  if (error_code() != StoreError::kOk) {
    message_ = CARDFILE.name() + ": " + error_text();
    groups_ = summary::Summary{};
    groups_.by = by_;
  }
}

void Summariser::show(Window& window) const {
  window.write(kTitleRow, kTitleCol,
               padded("COLLECTION SUMMARY BY " + std::string(summary::by_title(by_)), kTitleWidth),
               kBand);
  window.write(kTitleRow, kOrderCol,
               padded("ORDER: " + std::string(order_title(sort_)), kOrderWidth), kBand);
  std::string query = query_.empty() ? std::string("Every card") : query_;
  if (query.size() > static_cast<size_t>(kQueryWidth))
    query = query.substr(0, kQueryWidth - 3) + "...";
  window.write(kQueryRow, kQueryCol, padded(query, kQueryWidth), kList);
  window.write(kHeadRow, 63, since_ ? "Change" : "  Gain", kHeading);
  window.write(kTotalRow, kBarCol,
               stopped_ ? padded("", kBarWidth)
                        : summary::row_line(groups_, groups_.total, summary::Cost::Left, last()),
               kBand);
  window.write(kMessageRow, kBarCol, padded(message_.substr(0, kBarWidth), kBarWidth), kMessage);
}

AfterKey Summariser::regroup(summary::By by) {
  message_.clear();
  by_ = by;
  make();
  return {AfterKey::Then::kFirstPage};
}

AfterKey Summariser::ask_change() {
  message_.clear();
  const std::optional<std::string> day = ask_since(std::nullopt);
  if (!day) return {};
  since_ = day->empty() ? std::nullopt : day;
  make();
  if (since_ && !message_.empty()) return {AfterKey::Then::kFirstPage};
  if (since_) message_ = "CHANGE SINCE THE END OF " + *since_;
  return {AfterKey::Then::kFirstPage};
}

AfterKey Summariser::change_order() {
  message_.clear();
  sort_ = next_choice(summary::kSorts, sort_);
  summary::sort_rows(groups_, sort_);
  return {AfterKey::Then::kFirstPage};
}

// The group's cards: the query joined with the group's exact term, `(query) term`.
AfterKey Summariser::open_group(BrowseAt& at) {
  message_.clear();
  if (at.highlighted == 0) {
    beep();
    return {};
  }
  const summary::Row& row = groups_.rows[static_cast<size_t>(at.highlighted - 1)];
  const std::string term = groups_.term(row);
  const std::string query = query_.empty() ? term : "(" + query_ + ") " + term;
  if (query.size() > static_cast<size_t>(kFindQueryWidth)) {
    message_ = "The group's query is longer than FIND's " + std::to_string(kFindQueryWidth) +
               " characters: " + query;
    beep();
    return {};
  }
  if (from_ == From::kFind) {
    found_ = query;
    return {AfterKey::Then::kLeave};
  }
  run_find(query, SummaryKey::kBeeps);
  make();
  return {AfterKey::Then::kKeepCard, at.highlighted};
}

AfterKey Summariser::print() {
  message_.clear();
  reports::print_summary({.summary = groups_, .query = query_, .order = order_title(sort_)});
  return {};
}

std::optional<std::string> Summariser::run() {
  const query::Parsed parsed = query::parse(query_);
  if (parsed.error) {
    message_ = parsed.error->message;
  } else {
    tree_ = parsed.tree;
    good_ = true;
  }
  make();
  const auto beeps = [](BrowseAt&) {
    beep();
    return AfterKey{};
  };
  const auto opens = [this](BrowseAt& at) { return open_group(at); };
  const BrowseSpec spec{
      .window = summary_window_spec(),
      .file = CARDFILE,
      .key = SCF::NAME,
      .rows = kRows,
      .bar_row = kTop,
      .bar_col = kBarCol,
      .bar_width = kBarWidth,
      .row_fields = {},
      .help = SUMMARYHELP,
      .empty = EmptyPage::kStays,
      .extra_keys =
          {
              {kEnter, opens},
              {kF10, opens},
              {kTab, [this](BrowseAt&) { return regroup(summary::next(by_)); }},
              {kShiftTab, [this](BrowseAt&) { return regroup(summary::previous(by_)); }},
              {kF6, [this](BrowseAt&) { return change_order(); }},
              {kF7, [this](BrowseAt&) { return ask_change(); }},
              {kF5, [this](BrowseAt&) { return print(); }},
              {kIns, beeps},
              {kDel, beeps},
          },
      .computed = {
          .count = [this] { return groups_.rows.size(); },
          .text =
              [this](size_t i) {
                return summary::row_line(groups_, groups_.rows[i], summary::Cost::Left, last());
              },
      },
      .each_cycle = [this](Window& window) { show(window); },
  };
  const int16_t request = REQUEST;
  REQUEST = 0;
  run_browse(spec);
  REQUEST = request;
  return found_;
}

}  // namespace

void SUMMARY() {
  summary_window({});
}

void summary_window(std::string_view query) {
  Summariser summariser(query, From::kElsewhere);
  (void)summariser.run();
}

std::optional<std::string> summary_of_found(std::string_view query) {
  Summariser summariser(query, From::kFind);
  return summariser.run();
}
