// CHECKLISTS: the set checklists, a member of the browse machine whose rows are WANTLIST's
// checklists in name order (a list of their record pointers: the grade order's record is no
// checklist), each with its name and, made by the row hook, the numbers owned, the list's size,
// the per cent owned and the cost to finish (the sum of the priced wants of missing numbers).
//
// The window is FIND's frame (tracking/window_frame.h): the title (row 3), the grade order
// (4), the column heads (5), 13 rows of checklists (6-18), the message row (19) and the key
// legend (20). Ins adds a checklist through CHECKLISTFORM (also at once when there is none),
// F10 changes it there, Del deletes it with its wants after the form's prompt, Enter opens its
// grid (tracking/checklist_grid.h), F6 the grade order's form; the rows are made afresh after
// each of them.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "data/checklists.h"
#include "data/files.h"
#include "data/globals.h"
#include "data/wants.h"
#include "lookups/relations.h"
#include "patterns/browse.h"
#include "patterns/form.h"
#include "platform/ui/entry_field.h"
#include "platform/ui/keys.h"
#include "platform/ui/picture.h"
#include "platform/ui/screen.h"
#include "platform/ui/text_box.h"
#include "tracking/checklist_forms.h"
#include "tracking/checklist_grid.h"
#include "tracking/checklists_help.h"
#include "tracking/print_choice.h"
#include "tracking/tracking.h"
#include "tracking/window_frame.h"

using namespace platform;

namespace {

using namespace tracking;

constexpr int kTitleRow = 3, kOrderRow = 4, kHeadRow = 5, kTop = 6, kRows = 13;
constexpr int kMessageRow = 19, kLegendRow = 20;
constexpr int kBarCol = 3, kBarWidth = 73;
constexpr int kNameCol = 3, kColumnsCol = 34;  // the row hook's columns: owned, size, %, cost
constexpr int kOrderCol = 21, kOrderWidth = 55;

const WindowSpec& checklists_window_spec() {
  static const WindowSpec spec = framed_window(
      {
          {{kTitleRow, 3, kTitleRow, 75}, kBand},
          {{kHeadRow, 3, kHeadRow, 76}, kHeading},
          {{kTop, 2, kTop + kRows - 1, 76}, kHeading},
          {{kTop, 3, kTop + kRows - 1, 75}, kList},
          {{kMessageRow, 2, kMessageRow, 76}, kMessage},
      },
      {
          {kTitleRow, 5, "SET CHECKLISTS", kBand},
          {kOrderRow, 3, "Grade order (F6):", kBackground},
          {kHeadRow, kNameCol, "Checklist", kHeading},
          {kHeadRow, 33, "Owned", kHeading},
          {kHeadRow, 40, "Size", kHeading},
          {kHeadRow, 45, "Done", kHeading},
          {kHeadRow, 50, "Cost to finish", kHeading},
          {kLegendRow, 3, "INS/F10/DEL = ADD/CHANGE/DELETE  ENTER = GRID  F6 = GRADES  F5 = PRINT",
           kBackground},
      });
  return spec;
}

// What the rows show beside the names, made afresh whenever a checklist, a want or a card may
// have changed.
struct Rows {
  std::vector<RecordPointer> pointers;     // the checklists in name order
  std::map<int64_t, std::string> columns;  // by checklist number: owned, size, %, cost
  std::string order;                       // the grade order as F6 keeps it
  std::string message;                     // a failure of the store
};

Rows& rows() {
  static Rows r;
  return r;
}

std::string columns_of(size_t owned, size_t size, int64_t cost, size_t priced) {
  char text[96];
  std::snprintf(text, sizeof text, "%4zu %5zu %3lld%% %s (%zu of %zu priced)", owned, size,
                static_cast<long long>(checklist::per_cent_owned(owned, size)),
                dollars(cost).c_str(), priced, size - owned);
  return text;
}

// Reads the checklists (in name order, with their pointers), their sets' cards and the wants;
// WANTLIST's buffer and position are left as they were.
void make_rows() {
  Rows& r = rows();
  const RecordPointer at = WANTLIST.pointer();
  const WNL::Record record = WNL::RECORD;
  const String<150> note = NUMBERLIST;
  r = Rows{};
  std::vector<checklist::Checklist> lists;
  WANTLIST.clear(Clear::Lowest);
  WANTLIST.set_start(WNL::NAMEKEY);
  for (;;) {
    WANTLIST.read_next();
    if (error_code() != StoreError::kOk) break;
    if (WNL::CHECKLISTNUMBER.value() == checklist::kGradeOrderRecord) continue;
    r.pointers.push_back(WANTLIST.pointer());
    lists.push_back(checklist::checklist_in_buffers());
  }
  if (error_code() != StoreError::kNotAvailable) r.message = WANTLIST.name() + ": " + error_text();
  const checklist::Wants wants = checklist::read_wants();
  if (error_code() != StoreError::kOk && error_code() != StoreError::kNotAvailable)
    r.message = WANTS.name() + ": " + error_text();
  auto copies = checklist::read_copies(lists);
  if (error_code() != StoreError::kOk) r.message = CARDFILE.name() + ": " + error_text();
  for (const checklist::Checklist& c : lists) {
    const checklist::Progress p = checklist::progress(c, copies[c.number], {});
    size_t priced = 0;
    int64_t cost = 0;
    for (const checklist::NumberState& n : p.numbers) {
      if (n.owned()) continue;
      const auto it = wants.find({c.number, n.number});
      if (it == wants.end() || it->second.price <= 0) continue;
      cost += it->second.price;
      ++priced;
    }
    r.columns[c.number] = columns_of(p.owned, p.size(), cost, priced);
  }
  for (const std::string& code : checklist::read_grade_order())
    r.order += (r.order.empty() ? "" : " ") + code;
  WANTLIST.read_by_pointer(at);
  WNL::RECORD = record;
  NUMBERLIST = note;
  set_store_error(StoreError::kOk);
}

std::string padded(std::string text, int width) {
  text.resize(static_cast<size_t>(width), ' ');
  return text;
}

void show(Window& window) {
  const Rows& r = rows();
  window.write(kOrderRow, kOrderCol, padded(r.order.empty() ? "(none)" : r.order, kOrderWidth),
               kBackground);
  window.write(kMessageRow, kBarCol, padded(r.message.substr(0, kBarWidth), kBarWidth), kMessage);
}

// The computed columns of a row: its checklist number is the record's first field.
std::string row_columns(const uint8_t* record) {
  WNL::Record r;
  std::memcpy(&r, record, sizeof r);
  const auto it = rows().columns.find(r.CHECKLISTNUMBER.value());
  return it == rows().columns.end() ? std::string() : it->second.substr(0, 75 - kColumnsCol + 1);
}

// A new checklist is numbered one above the highest.
bool next_checklist_number() {
  const int64_t highest = WANTLIST.largest(0);
  WANTLIST.clear();
  (void)WNL::CHECKLISTNUMBER.set_scaled(highest + 1);  // refused beyond 99999: it stays 0
  return true;
}

// The form, and the rows made afresh when it wrote (the browse finds the record in them).
void checklist_form() {
  CHECKLISTFORM();
  if (REQUEST == 0) make_rows();
}

AfterKey open_grid(BrowseAt& at) {
  WANTLIST.read_by_pointer(at.highlighted);
  if (error_code() != StoreError::kOk) {
    beep();
    return {};
  }
  const int16_t request = REQUEST;
  checklist_grid(checklist::checklist_in_buffers());
  REQUEST = request;
  make_rows();
  return {AfterKey::Then::kKeepCard, at.highlighted};
}

AfterKey edit_grade_order(BrowseAt&) {
  const int16_t request = REQUEST;
  GRADEORDERFORM();
  REQUEST = request;
  make_rows();
  return {};
}

}  // namespace

void CHECKLISTS() {
  make_rows();
  const BrowseSpec spec{
      .window = checklists_window_spec(),
      .file = WANTLIST,
      .key = WNL::NAMEKEY,
      .rows = kRows,
      .bar_row = kTop,
      .bar_col = kBarCol,
      .bar_width = kBarWidth,
      .row_fields = {row_field(kNameCol, &WNL::Record::CHECKLISTNAME)},
      .form = checklist_form,
      .help = CHECKLISTSHELP,
      .ins_adds = true,
      .empty = EmptyPage::kOpensAddForm,
      .prepare_add = next_checklist_number,
      .locator = Locator{},
      .extra_keys =
          {
              {kEnter, open_grid},
              {kF6, edit_grade_order},
              {kF5,
               [](BrowseAt&) {
                 print_checklists(std::nullopt);
                 return AfterKey{};
               }},
          },
      .list = &rows().pointers,
      .each_cycle = show,
      .row_hook = {.col = kColumnsCol, .text = row_columns},
  };
  const int16_t request = REQUEST;
  REQUEST = 0;
  run_browse(spec);
  REQUEST = request;
}
