// The six card browsers: tables over the browse machine.
//
// Every card browser opens the same 22 x 78 window at screen row 3, column 2: two small boxes
// at the top corners with the F1 and Esc hints, the main frame below them, a title row, the
// column headings, the list and a row of key hints in boxes. The three browsers of the whole
// collection (by name, year and card number) have a locator row under the title; the three
// filtered ones (one team, category or company) ask for their criterion first, show its
// description in the title row and list one row more instead.
//
// NAMEVIEW is the one that adds cards: Ins, or an empty collection, opens CARDFORM on a blank
// card that already carries its record number (one above the highest in the file). The others
// change and delete through CARDVIEW.
#include <string>
#include <vector>

#include "cards/cards.h"
#include "cards/help.h"
#include "cards/history_window.h"
#include "data/files.h"
#include "data/pictures.h"
#include "data/query.h"
#include "lookups/lookups.h"
#include "lookups/relations.h"
#include "patterns/browse.h"
#include "platform/ui/keys.h"
#include "platform/ui/picture.h"
#include "platform/ui/screen.h"

using namespace platform;

namespace {

constexpr uint8_t kBackground = 0x4E;  // yellow on red
constexpr uint8_t kFrame = 0x40;       // black on red
constexpr uint8_t kHeading = 0x4F;     // bright white on red
constexpr uint8_t kBand = 0x0F;        // bright white on black
constexpr uint8_t kList = 0x70;        // black on white

constexpr int kHeight = 22;
constexpr int kRight = 77;  // the frame's right side; column 78 carries the shadow
constexpr int kListBottom = 18;
constexpr int kHintRow = 20;

// The window's shape: where the headings are and where the key-hint boxes divide.
enum class Layout {
  kLocator,   // row 3 title, row 4 locator, row 5 tee line, row 6 headings, rows 7-18 list
  kFiltered,  // row 3 title, row 4 tee line, row 5 headings, rows 6-18 list
};

struct ScreenText {
  std::vector<Paint> paints;  // the title band and the fields shown on the title rows
  std::vector<Label> labels;  // titles, prompts, headings and key hints
  std::vector<int> dividers;  // columns of the tees between the key-hint boxes
};

std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// A row of the frame from column 1 to 77: `left`, `fill` with `tee` at the divider columns,
// `right`. Column 78 stays blank (the shadow keeps the screen's characters there).
std::string frame_row(std::string_view left, std::string_view fill, std::string_view right,
                      const std::vector<int>& dividers, std::string_view tee) {
  std::string row(left);
  for (int c = 2; c < kRight; ++c) {
    bool at_tee = false;
    for (int d : dividers) at_tee = at_tee || d == c;
    row += at_tee ? tee : fill;
  }
  row += right;
  return row;
}

// A card browser's window, built once and kept for the run (its picture and labels
// point into it).
class CardWindow {
 public:
  CardWindow(Layout layout, ScreenText text) : text_(std::move(text)) {
    const int tee_row = layout == Layout::kLocator ? 5 : 4;
    const int heading_row = tee_row + 1;
    const std::vector<int>& d = text_.dividers;
    rows_.push_back("┌" + repeat("─", 12) + "┐" + repeat(" ", 49) + "┌" + repeat("─", 12) + "┐");
    rows_.push_back("│" + repeat(" ", 12) + "└" + repeat("─", 49) + "┘" + repeat(" ", 12) + "│");
    for (int r = 3; r <= 21; ++r) {
      if (r == tee_row)
        rows_.push_back(frame_row("├", "─", "┤", {}, ""));
      else if (r == 19)
        rows_.push_back(frame_row("├", "─", "┤", d, "┬"));
      else if (r == kHintRow)
        rows_.push_back(frame_row("│", " ", "│", d, "│"));
      else if (r == 21)
        rows_.push_back(frame_row("└", "─", "┘", d, "┴"));
      else
        rows_.push_back(frame_row("│", " ", "│", {}, ""));
    }

    spec_ = WindowSpec{.row = 3, .col = 2, .height = kHeight, .width = 78, .colour = kBackground};
    for (const std::string& r : rows_) spec_.picture.push_back(r);
    spec_.paints = {
        {{heading_row, 3, heading_row, 76}, kHeading},
        {{heading_row + 1, 2, kListBottom, 76}, kHeading},
        {{heading_row + 1, 3, kListBottom, 75}, kList},
        // The frame: the two corner boxes, the top edge between them, the sides, the tee
        // lines and the bottom border.
        {{1, 1, 1, 14}, kFrame},
        {{1, 64, 1, kRight}, kFrame},
        {{2, 14, 2, 64}, kFrame},
        {{1, 1, 21, 1}, kFrame},
        {{1, kRight, 21, kRight}, kFrame},
        {{tee_row, 1, tee_row, kRight}, kFrame},
        {{19, 1, 19, kRight}, kFrame},
        {{21, 1, 21, kRight}, kFrame},
    };
    for (int c : d) spec_.paints.push_back({{kHintRow, c, kHintRow, c}, kFrame});
    spec_.paints.insert(spec_.paints.end(), text_.paints.begin(), text_.paints.end());
    spec_.shadows = {{2, 78, kHeight, 78}, {kHeight, 3, kHeight, kRight}};
    spec_.transparent = {{1, 15, 1, 63}, {1, 78, 1, 78}, {kHeight, 1, kHeight, 2}};
    spec_.labels = {{2, 3, "F-1 = HELP", kBackground}, {2, 66, "ESC = EXIT", kBackground}};
    spec_.labels.insert(spec_.labels.end(), text_.labels.begin(), text_.labels.end());
  }
  CardWindow(const CardWindow&) = delete;
  CardWindow& operator=(const CardWindow&) = delete;

  const WindowSpec& spec() const { return spec_; }

 private:
  ScreenText text_;
  std::vector<std::string> rows_;
  WindowSpec spec_;
};

// --- the row fields ---
RowField last_name(int col) {
  return row_field(col, &SCF::Record::LASTNAME);
}
RowField first_name(int col) {
  return row_field(col, &SCF::Record::FIRSTNAME);
}
RowField year(int col) {
  return row_field(col, &SCF::Record::ISSUEYEAR, pictures::kYear);
}
RowField card_number(int col) {
  return row_field(col, &SCF::Record::CARDNUMBER);
}
RowField company(int col) {
  return row_field(col, &SCF::Record::ISSUECOMPANY);
}
RowField category(int col) {
  return row_field(col, &SCF::Record::CATEGORY);
}

// --- the locators: the typed text into the first field of the key ---
void last_name_key(std::string_view text) {
  SCF::LASTNAME = text;
}
void card_number_key(std::string_view text) {
  SCF::CARDNUMBER = text;
}
void year_key(std::string_view text) {
  int64_t year = 0;
  for (char c : text)
    if (c >= '0' && c <= '9') year = year * 10 + (c - '0');
  (void)SCF::ISSUEYEAR.set_scaled(year);  // four digits always fit
}

// The next card's record number, for the add form: one above the highest in the file, 1 for
// the first card. When the highest is already 99999 there is no next number: the card keeps
// the number 0, which CARDFORM refuses to store ("COLLECTION IS FULL"); a number is never
// wrapped round or used twice. Where another program changed the file, its record-number key
// may not hold the numbers that program gave: the highest is then found in the records.
bool next_record_number() {
  int64_t next = 1;
  if (CARDFILE.changed_elsewhere()) {
    constexpr int kRecordNumberField = 0;  // SCF::RECORDNUMBER, the first field of the record
    next = CARDFILE.largest(kRecordNumberField) + 1;
  } else {
    CARDFILE.clear(Clear::Highest);
    CARDFILE.set_end(SCF::RIN);
    CARDFILE.read_previous();
    if (error_code() == 0) next = SCF::RECORDNUMBER.value() + 1;
  }
  CARDFILE.clear();
  (void)SCF::RECORDNUMBER.set_scaled(next);  // refused beyond 99999: the number stays 0
  return true;
}

// --- the criteria: the lookup record of the criterion, or a blank one, in the title row ---
void show_team(Window& window) {
  find(Lookup::kTeam, Miss::kBlank);
  window.write(3, 32, TMS::TEAMS.view(), kList);
}

void show_category(Window& window) {
  find(Lookup::kCategory, Miss::kBlank);
  window.write(3, 52, CAT::CATEGORIES.view(), kList);
}

void show_company(Window& window) {
  find(Lookup::kCompany, Miss::kBlank);
  window.write(3, 45, COS::CARDCOMPANY.view(), kList);
}

// A filtered browser's criterion: the card field of a lookup relation (the first field of the
// browser's key), its pop-up and its description.
Criterion criterion(Lookup lookup, void (*ask)(), void (*show)(Window& window)) {
  const LookupRelation& r = lookup_relation(lookup);
  return {.ask = ask, .offset = r.offset, .width = r.width, .show = show};
}

// F3 and F4: the finder and the summary over the list, with the list's criterion as their query
// (`prefix` the query's name of the criterion field; empty for the lists of the whole
// collection); F8: the highlighted card's value history.
std::vector<ExtraKey> collection_keys(std::string_view prefix = {}) {
  const auto opens = [prefix](void (*window)(std::string_view)) {
    return [prefix, window](BrowseAt& at) {
      if (!window) {
        beep();
        return AfterKey{};
      }
      std::string value(at.criterion);
      while (!value.empty() && value.back() == ' ') value.pop_back();
      window(prefix.empty() ? std::string() : query::exact_term(prefix, value));
      return AfterKey{AfterKey::Then::kSamePage};
    };
  };
  return {{kF3, [opens](BrowseAt& at) { return opens(card_list_windows().find)(at); }},
          {kF4, [opens](BrowseAt& at) { return opens(card_list_windows().summary)(at); }},
          {kF8, [](BrowseAt& at) {
             card_history_window(at.highlighted);
             return AfterKey{AfterKey::Then::kSamePage};
           }}};
}

// --- the windows ---
const std::vector<Label> kDeleteSelectHints39 = {
    {kHintRow, 7, "HIGHLIGHT & DELETE = DELETE", kBackground},
    {kHintRow, 46, "HIGHLIGHT & ENTER = SELECT", kBackground},
};

std::vector<Label> joined(std::vector<Label> a, const std::vector<Label>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const WindowSpec& name_window() {
  static const CardWindow w(
      Layout::kLocator,
      {.paints = {{{3, 3, 3, 75}, kBand}, {{3, 76, 3, 76}, kHeading}, {{4, 42, 4, 68}, kList}},
       .labels = {{3, 5, "VIEW CARDS BY PLAYER NAME", kBand},
                  {3, 47, "Cards in file is...[", kBand},
                  {3, 73, "]", kBand},
                  {4, 9, "Enter Last Name to search for...[", kBackground},
                  {4, 69, "]", kBackground},
                  {6, 6, "Last Name", kHeading},
                  {6, 34, "First Name", kHeading},
                  {6, 62, "Year", kHeading},
                  {6, 69, "Card #", kHeading},
                  {kHintRow, 3, "HIGHLIGHT & DELETE = DELETE", kBackground},
                  {kHintRow, 35, "INS = ADD", kBackground},
                  {kHintRow, 50, "HIGHLIGHT & ENTER = SELECT", kBackground}},
       .dividers = {32, 47}});
  return w.spec();
}

const WindowSpec& year_window() {
  static const CardWindow w(
      Layout::kLocator,
      {.paints = {{{3, 12, 3, 66}, kBand}, {{4, 50, 4, 55}, kList}},
       .labels = {{3, 26, "VIEW CARDS BY YEAR OF ISSUE", kBand},
                  {4, 22, "Enter Year to search for...[", kBackground},
                  {4, 51, "   0", kList},  // the empty locator shows as the number 0
                  {4, 56, "]", kBackground},
                  {6, 5, "Year", kHeading},
                  {6, 12, "Card Company", kHeading},
                  {6, 30, "Last Name", kHeading},
                  {6, 55, "Sports Code", kHeading},
                  {6, 69, "Card #", kHeading},
                  {kHintRow, 8, "HIGHLIGHT & DELETE = DELETE", kBackground},
                  {kHintRow, 46, "HIGHLIGHT & ENTER = SELECT", kBackground}},
       .dividers = {40}});
  return w.spec();
}

const WindowSpec& number_window() {
  static const CardWindow w(
      Layout::kLocator,
      {.paints = {{{3, 12, 3, 66}, kBand}, {{4, 54, 4, 59}, kList}},
       .labels = joined({{3, 30, "VIEW BY CARD NUMBER", kBand},
                         {4, 19, "Enter Card Number to search for...[", kBackground},
                         {4, 60, "]", kBackground},
                         {6, 4, "Card #", kHeading},
                         {6, 12, "Card Company", kHeading},
                         {6, 29, "Sport Code", kHeading},
                         {6, 42, "Last Name", kHeading},
                         {6, 70, "Year", kHeading}},
                        kDeleteSelectHints39),
       .dividers = {39}});
  return w.spec();
}

const std::vector<Label> kPlayerHeadings = {
    {5, 6, "Player's Last Name", kHeading},
    {5, 34, "First Name", kHeading},
    {5, 63, "Year", kHeading},
    {5, 69, "Card #", kHeading},
};

const WindowSpec& team_window() {
  static const CardWindow w(
      Layout::kFiltered,
      {.paints = {{{3, 10, 3, 68}, kBand}, {{3, 32, 3, 61}, kList}},
       .labels = joined(
           joined({{3, 12, "VIEW CARDS FOR THE", kBand}, {3, 63, "TEAM", kBand}}, kPlayerHeadings),
           kDeleteSelectHints39),
       .dividers = {39}});
  return w.spec();
}

const WindowSpec& category_window() {
  static const CardWindow w(
      Layout::kFiltered,
      {.paints = {{{3, 9, 3, 69}, kBand}, {{3, 52, 3, 66}, kList}},
       .labels = joined(
           joined({{3, 11, "VIEW CARDS FOR THE SPORTS CATEGORY.....[", kBand}, {3, 68, "]", kBand}},
                  kPlayerHeadings),
           kDeleteSelectHints39),
       .dividers = {39}});
  return w.spec();
}

const WindowSpec& company_window() {
  static const CardWindow w(Layout::kFiltered,
                            {.paints = {{{3, 12, 3, 66}, kBand}, {{3, 45, 3, 59}, kList}},
                             .labels = joined({{3, 18, "VIEW CARDS ISSUED BY.....[", kBand},
                                               {3, 61, "]", kBand},
                                               {5, 4, "Player's Last Name", kHeading},
                                               {5, 31, "First Name", kHeading},
                                               {5, 58, "Year", kHeading},
                                               {5, 64, "Card #", kHeading},
                                               {5, 71, "Sport", kHeading}},
                                              kDeleteSelectHints39),
                             .dividers = {39}});
  return w.spec();
}

// The three browsers of the whole collection list 12 rows from window row 7; the filtered
// ones 13 rows from row 6.
constexpr int kLocatorRows = 12, kLocatorTop = 7;
constexpr int kFilteredRows = 13, kFilteredTop = 6;

}  // namespace

CardListWindows& card_list_windows() {
  static CardListWindows windows;
  return windows;
}

void NAMEVIEW() {
  static const BrowseSpec spec{
      .window = name_window(),
      .file = CARDFILE,
      .key = SCF::NAME,
      .rows = kLocatorRows,
      .bar_row = kLocatorTop,
      .bar_col = 5,
      .bar_width = 70,
      .row_fields = {last_name(6), first_name(34), year(62), card_number(70)},
      .form = CARDFORM,
      .help = VIEWADDHELP,
      .ins_adds = true,
      .empty = EmptyPage::kOpensAddForm,
      .prepare_add = next_record_number,
      .locator = {.row = 4, .col = 43, .width = 25, .to_key = last_name_key},
      .counter = {.row = 3, .col = 67, .picture = pictures::kRecordNumber},
      .extra_keys = collection_keys(),
      .hint_row = kHintRow,
  };
  run_browse(spec);
}

void YEARVIEW() {
  static const BrowseSpec spec{
      .window = year_window(),
      .file = CARDFILE,
      .key = SCF::YEAR,
      .rows = kLocatorRows,
      .bar_row = kLocatorTop,
      .bar_col = 4,
      .bar_width = 71,
      .row_fields = {year(5), company(12), last_name(30), category(60), card_number(70)},
      .form = CARDVIEW,
      .help = TABLEHELP,
      .locator = {.row = 4, .col = 51, .width = 4, .to_key = year_key, .picture = pictures::kYear},
      .extra_keys = collection_keys(),
      .hint_row = kHintRow,
  };
  run_browse(spec);
}

void NUMBERVIEW() {
  static const BrowseSpec spec{
      .window = number_window(),
      .file = CARDFILE,
      .key = SCF::NUMBER,
      .rows = kLocatorRows,
      .bar_row = kLocatorTop,
      .bar_col = 4,
      .bar_width = 71,
      .row_fields = {card_number(5), company(12), category(33), last_name(42), year(70)},
      .form = CARDVIEW,
      .help = TABLEHELP,
      .locator = {.row = 4, .col = 55, .width = 4, .to_key = card_number_key},
      .extra_keys = collection_keys(),
      .hint_row = kHintRow,
  };
  run_browse(spec);
}

void TEAMVIEW() {
  static const BrowseSpec spec{
      .window = team_window(),
      .file = CARDFILE,
      .key = SCF::TEAM,
      .rows = kFilteredRows,
      .bar_row = kFilteredTop,
      .bar_col = 5,
      .bar_width = 70,
      .row_fields = {last_name(6), first_name(34), year(63), card_number(70)},
      .form = CARDVIEW,
      .help = TABLEHELP,
      .criterion = criterion(Lookup::kTeam, ASKTEAM, show_team),
      .extra_keys = collection_keys("team"),
      .hint_row = kHintRow,
  };
  run_browse(spec);
}

void CATSVIEW() {
  static const BrowseSpec spec{
      .window = category_window(),
      .file = CARDFILE,
      .key = SCF::CARDCATEGORY,
      .rows = kFilteredRows,
      .bar_row = kFilteredTop,
      .bar_col = 5,
      .bar_width = 70,
      .row_fields = {last_name(6), first_name(34), year(63), card_number(70)},
      .form = CARDVIEW,
      .help = TABLEHELP,
      .criterion = criterion(Lookup::kCategory, ASKCATS, show_category),
      .extra_keys = collection_keys("cat"),
      .hint_row = kHintRow,
  };
  run_browse(spec);
}

void COMPANYVIEW() {
  static const BrowseSpec spec{
      .window = company_window(),
      .file = CARDFILE,
      .key = SCF::COMPANY,
      .rows = kFilteredRows,
      .bar_row = kFilteredTop,
      .bar_col = 3,
      .bar_width = 72,
      .row_fields = {last_name(4), first_name(31), year(58), card_number(65), category(73)},
      .form = CARDVIEW,
      .help = TABLEHELP,
      .criterion = criterion(Lookup::kCompany, ASKCOMPANY, show_company),
      .extra_keys = collection_keys("co"),
      .hint_row = kHintRow,
  };
  run_browse(spec);
}
