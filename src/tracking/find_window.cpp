// FIND CARDS: the finder's window, a member of the browse machine whose rows are the found
// cards (a list of record pointers in the order shown) and whose locator is the query.
//
// The window is the card lists' 22 x 78 at screen row 3, column 2, with their frame and colours
// but without their inner rules: inside it, the title and the order (row 3), the query (row 4),
// the number of cards found with their cost and value (row 5), the column heads (row 6), 12 rows
// of cards (rows 7-18), the message row (19) and the key legend (20).
//
// The query is typed as in a locator: each character or Backspace waits the locator's pause, then
// the query runs. A query that is not of the language is told on the message row and the list
// keeps its last good result. The query's first page shows at once; the count with the totals,
// and then the list of every card found, are made after it, before the next key is read. A key
// typed meanwhile stops them: a typed character, Backspace or Esc goes to the query (they run
// again once typing pauses); a key that needs the list (a move of the bar, Enter, F5...) has it
// made first. After the card form (Enter, F10, Del) the query runs again and the bar stays on
// the card if it is still found, else on the same row.
#include "tracking/find_window.h"

#include <optional>
#include <string>
#include <vector>

#include "cards/cards.h"
#include "cards/history_window.h"
#include "data/choices.h"
#include "data/files.h"
#include "data/globals.h"
#include "data/pictures.h"
#include "data/query.h"
#include "patterns/browse.h"
#include "platform/ui/keys.h"
#include "platform/ui/picture.h"
#include "platform/ui/screen.h"
#include "reports/found_cards.h"
#include "tracking/find_help.h"
#include "tracking/tracking.h"
#include "tracking/window_frame.h"

using namespace platform;

namespace {

using namespace tracking;

constexpr int kTitleRow = 3, kQueryRow = 4, kFoundRow = 5, kHeadRow = 6, kTop = 7, kRows = 12;
constexpr int kMessageRow = 19, kLegendRow = 20;
constexpr int kQueryCol = 10, kQueryWidth = kFindQueryWidth;
constexpr int kOrderCol = 45, kOrderWidth = 30;
constexpr int kCountCol = 10, kCostCol = 33, kValueCol = 60;
constexpr int kBarCol = 3, kBarWidth = 73;
constexpr int kValueColumn = 67, kGainColumn = 66;

constexpr std::string_view kTotal = "#,###,###,##0.00";  // 16: 9,999,899,999.00
constexpr std::string_view kGain = "###,##0.00";         // 10: -99,999.99

const WindowSpec& find_window() {
  static const WindowSpec spec = framed_window(
      {
          {{kTitleRow, 3, kTitleRow, 75}, kBand},
          {{kQueryRow, kQueryCol, kQueryRow, kQueryCol + kQueryWidth - 1}, kList},
          {{kFoundRow, kCountCol, kFoundRow, kCountCol + 6}, kList},
          {{kFoundRow, kCostCol, kFoundRow, kCostCol + 15}, kList},
          {{kFoundRow, kValueCol, kFoundRow, kValueCol + 15}, kList},
          {{kHeadRow, 3, kHeadRow, 76}, kHeading},
          {{kTop, 2, kTop + kRows - 1, 76}, kHeading},
          {{kTop, 3, kTop + kRows - 1, 75}, kList},
          {{kMessageRow, 2, kMessageRow, 76}, kMessage},
      },
      {
          {kTitleRow, 5, "FIND CARDS", kBand},
          {kQueryRow, 3, "Find: [", kBackground},
          {kQueryRow, kQueryCol + kQueryWidth, "]", kBackground},
          {kFoundRow, 3, "Found [", kBackground},
          {kFoundRow, 17, "] cards   Cost [", kBackground},
          {kFoundRow, 49, "]   Value [", kBackground},
          {kFoundRow, 76, "]", kBackground},
          {kHeadRow, 3, "Last Name", kHeading},
          {kHeadRow, 19, "First Name", kHeading},
          {kHeadRow, 30, "Year", kHeading},
          {kHeadRow, 35, "Company", kHeading},
          {kHeadRow, 48, "No.", kHeading},
          {kHeadRow, 53, "Gr", kHeading},
          {kHeadRow, 56, "Location", kHeading},
          {kLegendRow, 3, "F6 = ORDER  ENTER = CHANGE  DEL = DELETE  F5 = PRINT  F4 = SUMMARY",
           kBackground},
      });
  return spec;
}

// The order as the title shows it.
std::string_view order_title(query::Order order) {
  switch (order) {
    case query::Order::Name:
      return "NAME";
    case query::Order::Value:
      return "VALUE, HIGH TO LOW";
    case query::Order::Gain:
      return "GAIN, HIGH TO LOW";
    case query::Order::Year:
      return "YEAR";
    case query::Order::Company:
      return "COMPANY";
    case query::Order::Location:
      return "LOCATION";
  }
  return "";
}

std::vector<RowField> columns(query::Order order) {
  auto cut = [](int col, auto member, uint16_t width) {
    RowField f = row_field(col, member);
    f.width = width;
    return f;
  };
  std::vector<RowField> fields = {
      cut(3, &SCF::Record::LASTNAME, 15),
      cut(19, &SCF::Record::FIRSTNAME, 10),
      row_field(30, &SCF::Record::ISSUEYEAR, pictures::kYear),
      cut(35, &SCF::Record::ISSUECOMPANY, 12),
      cut(48, &SCF::Record::CARDNUMBER, 4),
      cut(53, &SCF::Record::CARDGRADE, 2),
      cut(56, &SCF::Record::LOCATION, 10),
  };
  if (order == query::Order::Gain)
    fields.push_back(difference_field(kGainColumn, &SCF::Record::VALUE, &SCF::Record::COST, kGain));
  else
    fields.push_back(row_field(kValueColumn, &SCF::Record::VALUE, pictures::kMoney));
  return fields;
}

// One run of the window: the query's last good tree, the order, the found cards.
class Finder {
 public:
  Finder(std::string_view query, SummaryKey f4) : start_(query), f4_(f4) {}
  void run();

 private:
  Searched search(std::string_view text, Window& window);
  // The count with the totals and the whole list of the query shown, made while no key is
  // waiting (stoppable) or to their end.
  void complete(Window& window, bool stoppable);
  // After the card form or a new order: the query last typed, run to its end.
  void run_again(Window& window) {
    if (search(typed_, window) == Searched::kNewList) complete(window, false);
  }
  void show_order(Window& window) const;
  void show_totals(Window& window, bool known) const;
  void tell(Window& window, std::string_view message) const;
  AfterKey open_card(BrowseAt& at);
  AfterKey delete_card(BrowseAt& at);
  AfterKey change_order(BrowseAt& at);
  AfterKey print(BrowseAt& at);
  AfterKey summarise();

  std::string start_;
  SummaryKey f4_;
  std::string text_;   // the query of the list shown
  std::string typed_;  // the query last typed (a key may have stopped its run)
  query::Node tree_;
  bool good_ = false;  // a query has been found (the list is its result)
  query::Order order_ = query::Order::Name;
  std::vector<RecordPointer> cards_;  // the first page, or every card found (whole_)
  bool whole_ = false, counted_ = false;
  int64_t count_ = 0, cost_ = 0, value_ = 0;
  BrowseSpec* spec_ = nullptr;
};

void Finder::show_order(Window& window) const {
  std::string title = "ORDER: " + std::string(order_title(order_));
  title.resize(kOrderWidth, ' ');
  window.write(kTitleRow, kOrderCol, title, kBand);
  const bool gain = order_ == query::Order::Gain;
  window.write(kHeadRow, 66, gain ? "      Gain" : "     Value", kHeading);
}

void Finder::show_totals(Window& window, bool known) const {
  auto shown = [known](std::string s) { return known ? s : std::string(s.size(), ' '); };
  window.write(kFoundRow, kCountCol, shown(format_number(count_, 0, pictures::kCount)), kList);
  window.write(kFoundRow, kCostCol, shown(format_number(cost_, 2, kTotal)), kList);
  window.write(kFoundRow, kValueCol, shown(format_number(value_, 2, kTotal)), kList);
}

void Finder::tell(Window& window, std::string_view message) const {
  std::string text(message.substr(0, 73));
  text.resize(73, ' ');
  window.write(kMessageRow, 3, text, kMessage);
}

// The first page of the query: the count, the totals and the rest of the list come after it
// (complete()).
Searched Finder::search(std::string_view text, Window& window) {
  typed_ = text;
  const query::Parsed parsed = query::parse(text);
  if (parsed.error) {
    tell(window, parsed.error->message);
    return Searched::kUnchanged;
  }
  query::Result page;
  query::first_cards(parsed.tree, order_, kRows, page);
  if (error_code() != StoreError::kOk) {
    tell(window, CARDFILE.name() + ": " + error_text());
    return Searched::kUnchanged;
  }
  tell(window, "");
  text_ = text;
  tree_ = parsed.tree;
  good_ = true;
  cards_ = std::move(page.cards);
  whole_ = cards_.size() < static_cast<size_t>(kRows);
  counted_ = false;
  show_totals(window, false);
  return Searched::kNewList;
}

namespace {

// Whether a key can act on the first page alone: one that edits the query or makes it run
// again, leaves, or opens a window over the list.
bool acts_on_the_page(int key) {
  return (key >= 32 && key <= 254) || key == kBackspace || key == kEsc || key == kCtrlEsc ||
         key == kF1 || key == kF4 || key == kF6;
}

}  // namespace

void Finder::complete(Window& window, bool stoppable) {
  if (counted_ && whole_) return;
  refresh();  // the first page shows while the rest is made
  const std::function<bool()> go_on =
      stoppable ? std::function<bool()>([] { return peek_key() == kNoKey; })
                : std::function<bool()>();
  query::Result found;
  // A key already waiting stops them before they start.
  if (stoppable && peek_key() != kNoKey) {
    found.stopped = true;
  } else if (!counted_) {
    query::count_cards(tree_, found, go_on);
    if (error_code() != StoreError::kOk) {
      tell(window, CARDFILE.name() + ": " + error_text());
      counted_ = whole_ = true;  // not asked again until the next query
      return;
    }
    if (!found.stopped) {
      counted_ = true;
      count_ = found.count;
      cost_ = found.cost;
      value_ = found.value;
      show_totals(window, true);
      refresh();
    }
  }
  if (counted_ && !whole_ && !found.stopped) {
    query::find_cards(tree_, order_, found, go_on);
    if (error_code() != StoreError::kOk) {
      tell(window, CARDFILE.name() + ": " + error_text());
      whole_ = true;
      return;
    }
    if (!found.stopped) {
      cards_ = std::move(found.cards);
      whole_ = true;
    }
  }
  // Stopped by a key: one that needs the list has it made first.
  if (!(counted_ && whole_) && stoppable && !acts_on_the_page(peek_key())) complete(window, false);
}

AfterKey Finder::open_card(BrowseAt& at) {
  if (at.highlighted == 0) {
    beep();
    return {};
  }
  REQUEST = request::kChange;
  CARDFORM();
  run_again(at.window);
  return {AfterKey::Then::kKeepCard, at.highlighted};
}

// F8: the highlighted card's value history; on an empty result a beep.
AfterKey card_history(BrowseAt& at) {
  if (at.highlighted == 0) {
    beep();
    return {};
  }
  card_history_window(at.highlighted);
  return {};
}

AfterKey Finder::delete_card(BrowseAt& at) {
  if (at.highlighted == 0) {
    beep();
    return {};
  }
  REQUEST = request::kDelete;
  CARDFORM();
  run_again(at.window);
  return {AfterKey::Then::kKeepCard, at.highlighted};
}

AfterKey Finder::change_order(BrowseAt& at) {
  order_ = next_choice(query::kOrders, order_);
  spec_->row_fields = columns(order_);
  show_order(at.window);
  run_again(at.window);
  return {AfterKey::Then::kFirstPage};
}

AfterKey Finder::print(BrowseAt& at) {
  complete(at.window, false);
  if (cards_.empty()) {
    beep();
    return {};
  }
  const std::string order(order_title(order_));
  reports::print_found_cards(
      {.query = text_, .order = order, .gain = order_ == query::Order::Gain, .cards = cards_});
  (void)at;
  return {};
}

// F4: the summary of the cards found; Enter on a group there gives the query to show next. In a
// FIND that a summary opened, F4 beeps.
AfterKey Finder::summarise() {
  if (f4_ == SummaryKey::kBeeps) {
    beep();
    return {};
  }
  std::optional<std::string> next = summary_of_found(text_);
  if (!next) return {};
  return {.then = AfterKey::Then::kNewQuery, .query = std::move(*next)};
}

void Finder::run() {
  const auto beeps = [](BrowseAt&) {
    beep();
    return AfterKey{};
  };
  const auto opens = [this](BrowseAt& at) { return open_card(at); };
  // The query is the locator's text; the locator's search runs it.
  Locator query;
  query.row = kQueryRow;
  query.col = kQueryCol;
  query.width = kQueryWidth;
  query.text = LocatorText::kKept;
  query.start_text = start_;
  query.search = [this](std::string_view text, Window& window) {
    show_order(window);
    return search(text, window);
  };
  BrowseSpec spec{
      .window = find_window(),
      .file = CARDFILE,
      .key = SCF::NAME,
      .rows = kRows,
      .bar_row = kTop,
      .bar_col = kBarCol,
      .bar_width = kBarWidth,
      .row_fields = columns(order_),
      .help = FINDHELP,
      .empty = EmptyPage::kStays,
      .locator = std::move(query),
      .extra_keys =
          {
              {kEnter, opens},
              {kF10, opens},
              {kDel, [this](BrowseAt& at) { return delete_card(at); }},
              {kF6, [this](BrowseAt& at) { return change_order(at); }},
              {kF5, [this](BrowseAt& at) { return print(at); }},
              {kF4, [this](BrowseAt&) { return summarise(); }},
              {kF8, [](BrowseAt& at) { return card_history(at); }},
              {kIns, beeps},
          },
      .list = &cards_,
      .each_cycle = [this](Window& window) { complete(window, true); },
      .hint_row = kLegendRow,
  };
  spec_ = &spec;
  const int16_t request = REQUEST;
  run_browse(spec);
  REQUEST = request;
}

}  // namespace

void FIND() {
  find_cards_window({});
}

void find_cards_window(std::string_view query) {
  run_find(query, SummaryKey::kOpens);
}

void run_find(std::string_view query, SummaryKey f4) {
  Finder finder(query, f4);
  finder.run();
}
