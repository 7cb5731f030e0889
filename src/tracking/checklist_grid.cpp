/*
 * Shows a checklist's numbers as a paged grid and acts on the one under the cursor: an owned
 * number leads to its cards, a missing one to its want. run reads the cards and wants into
 * progress_ and wants_, then loops between drawing and waiting for a key. Moves only change at_
 * and draw again; a command is followed by a fresh read, since the forms it opens can change the
 * files. at_ indexes progress_.numbers, so code that uses it must first know that the list is not
 * empty.
 */
#include "tracking/checklist_grid.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cards/cards.h"
#include "data/files.h"
#include "data/globals.h"
#include "data/query.h"
#include "data/wants.h"
#include "patterns/notice.h"
#include "platform/ui/keys.h"
#include "platform/ui/picture.h"
#include "platform/ui/screen.h"
#include "tracking/checklist_forms.h"
#include "tracking/checklists_help.h"
#include "tracking/find_window.h"
#include "tracking/print_choice.h"
#include "tracking/window_frame.h"

using namespace platform;

namespace {

using namespace tracking;

constexpr int kTitleRow = 3, kTop = 4, kRows = 15, kColumns = 9, kCellWidth = 8;
// 15 rows of 9 cells make 135 numbers to a page.
constexpr int kPage = kRows * kColumns;
constexpr int kMessageRow = 19, kLegendRow = 20;
constexpr int kFirstCol = 4;  // the first cell's column: cells 4-75
constexpr int kTextCol = 3, kTextWidth = 73;

constexpr uint8_t kMissing = 0x4E;        // yellow on red
constexpr uint8_t kCursor = 0x07;         // an owned number under the cursor: reversed
constexpr uint8_t kMissingCursor = 0x0E;  // a missing one: yellow on black

const WindowSpec& grid_window_spec() {
  static const WindowSpec spec = framed_window(
      {
          {{kTitleRow, 3, kTitleRow, 75}, kBand},
          {{kTop, 2, kTop + kRows - 1, 76}, kHeading},
          {{kTop, 3, kTop + kRows - 1, 75}, kList},
          {{kMessageRow, 2, kMessageRow, 76}, kMessage},
      },
      {
          {kLegendRow, 3,
           "ENTER = CARD/WANT  DEL = DROP WANT  F5 = PRINT  +N SPARES  ^ BELOW TARGET",
           kBackground},
      });
  return spec;
}

// Also cuts a text longer than the width, which the callers use to keep within a cell or a line.
std::string padded(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

class NumberGrid {
 public:
  explicit NumberGrid(const checklist::Checklist& list) : list_(list) {}
  void run();

 private:
  void read();
  void show(Window& window) const;
  void show_cell(Window& window, int index) const;
  std::string cell_text(const checklist::NumberState& n) const;
  bool move(int key);
  void enter();
  void remove_want();
  void edit_want(int16_t request);
  void open_cards(const checklist::NumberState& n);

  // A copy, so the forms may reuse the checklist's record buffer while the grid is open.
  checklist::Checklist list_;
  std::vector<std::string> grade_order_;
  checklist::Progress progress_;
  // The number alone is enough as the key, as only this checklist's wants are read.
  std::map<std::string, checklist::Want> wants_;  // by card number
  std::string message_;  // a failure of the store, shown instead of the number's state
  // Counts from 0 through the whole list, not within the page; the page shown is worked out from
  // it.
  int at_ = 0;           // the cursor's number
};

// The checklist's cards and wants, read afresh.
void NumberGrid::read() {
  message_.clear();
  auto copies = checklist::read_copies({list_});
  // Later failures replace earlier ones in message_: a bad number list wins over a failure of the
  // wants, and that over one of the cards.
  if (error_code() != StoreError::kOk) message_ = CARDFILE.name() + ": " + error_text();
  progress_ = checklist::progress(list_, copies[list_.number], grade_order_);
  wants_.clear();
  for (auto& [key, want] : checklist::read_wants(list_.number)) wants_[key.second] = want;
  // Not available only means that the reading ran to the end of the wants, so it is not reported.
  if (error_code() != StoreError::kOk && error_code() != StoreError::kNotAvailable)
    message_ = WANTS.name() + ": " + error_text();
  set_store_error(StoreError::kOk);
  if (list_.list.error) message_ = "Not a list of numbers: " + list_.list.error->message;
  // For an empty list the upper bound would be -1, below the lower one, which std::clamp does not
  // allow; the inner max keeps it at 0.
  at_ = std::clamp(at_, 0, std::max(0, static_cast<int>(progress_.size()) - 1));
}

// Number 12 with two spares, its best copy below the target, reads " 12+2^" and is filled up to 8
// characters. The leading blank separates it from the cell before.
std::string NumberGrid::cell_text(const checklist::NumberState& n) const {
  std::string text(1, ' ');
  text += n.number;
  if (n.spares() > 0) {
    text += '+';
    text += std::to_string(n.spares());
  }
  if (n.below_target) text += "^";
  return padded(text, kCellWidth);
}

void NumberGrid::show_cell(Window& window, int index) const {
  // Index 148 is place 13 on the second page: row 4 + 1 = 5, column 4 + 4 * 8 = 36.
  const int place = index % kPage;
  const int row = kTop + place / kColumns, col = kFirstCol + place % kColumns * kCellWidth;
  const checklist::NumberState& n = progress_.numbers[static_cast<size_t>(index)];
  const uint8_t attr =
      n.owned() ? (index == at_ ? kCursor : kList) : (index == at_ ? kMissingCursor : kMissing);
  window.write(row, col, cell_text(n), attr);
}

void NumberGrid::show(Window& window) const {
  const int size = static_cast<int>(progress_.size());
  std::string title =
      list_.name + "   " + list_.category + " " + list_.company + " " + std::to_string(list_.year);
  if (!list_.target.empty()) title += "   TARGET " + list_.target;
  const std::string owned = std::to_string(progress_.owned) + " of " + std::to_string(size) +
                            " owned (" +
                            std::to_string(checklist::per_cent_owned(progress_.owned, size)) + "%)";
  // The count is set against the right edge. With 21 characters of it the title gets 73 - 21 - 2 =
  // 50, and the two left over become one blank at each end; a long title is cut, never the count.
  title = padded(title, static_cast<size_t>(kTextWidth) - owned.size() - 2) + owned;
  window.write(kTitleRow, kTextCol, padded(" " + title, kTextWidth), kBand);

  const int first = at_ / kPage * kPage;
  // All rows are blanked first, because a last page that is not full would leave cells of the
  // previous page standing.
  for (int r = 0; r < kRows; ++r) window.write(kTop + r, 3, std::string(kTextWidth, ' '), kList);
  for (int i = first; i < std::min(size, first + kPage); ++i) show_cell(window, i);

  std::string line = message_;
  if (line.empty() && size > 0) {
    const checklist::NumberState& n = progress_.numbers[static_cast<size_t>(at_)];
    line = n.number + "  ";
    // Being owned comes before a want: a want still kept for an owned number is not shown here.
    if (n.owned()) {
      line += n.copies.size() == 1 ? "OWNED: 1 card"
                                   : "OWNED: " + std::to_string(n.copies.size()) + " cards";
      if (!n.copies.front().grade.empty()) line += ", best grade " + n.copies.front().grade;
      if (n.below_target) line += " (below the target)";
    } else if (const auto it = wants_.find(n.number); it != wants_.end()) {
      line += "MISSING  WANT: " + (it->second.player.empty() ? "(no player)" : it->second.player);
      line += it->second.price > 0 ? "  " + dollars(it->second.price) : "  (not priced)";
    } else {
      line += "MISSING  (no want: ENTER adds one)";
    }
  }
  // Rounds up, so 136 numbers make 2 pages; an empty list still counts as one.
  const int pages = std::max(1, (size + kPage - 1) / kPage);
  const std::string page =
      "PAGE " + std::to_string(at_ / kPage + 1) + " OF " + std::to_string(pages);
  // The state text gives way to the page count: "PAGE 1 OF 1" takes 11 of the 73 columns, which
  // leaves 61 for the text and a blank between them.
  line = padded(line.substr(0, kTextWidth - page.size() - 1), kTextWidth - page.size()) + page;
  window.write(kMessageRow, kTextCol, line, kMessage);
  screen().hide_cursor();
}

// A move of the cursor; false when the key is none of the moves.
bool NumberGrid::move(int key) {
  // run calls this only when the list has numbers, so last is at least 0.
  const int last = static_cast<int>(progress_.size()) - 1;
  const int first_of_page = at_ / kPage * kPage;
  switch (key) {
    case kLeft:
      at_ = std::max(0, at_ - 1);
      break;
    case kRight:
      at_ = std::min(last, at_ + 1);
      break;
    case kUp:
      if (at_ >= kColumns) at_ -= kColumns;
      break;
    case kDown:
      // Moves only if there is a row below, and stops at the last number if that row is short:
      // with 21 numbers, down from index 16 gives 20, not 25.
      if (at_ / kColumns < last / kColumns) at_ = std::min(last, at_ + kColumns);
      break;
    case kPgUp:
      at_ = std::max(0, at_ - kPage);
      break;
    case kPgDn:
      // Keeps the place on the page where it can, else takes the last number; on the last page the
      // cursor stays put.
      if (at_ / kPage < last / kPage) at_ = std::min(last, at_ + kPage);
      break;
    case kCtrlPgUp:
      at_ = 0;
      break;
    case kCtrlPgDn:
      at_ = last;
      break;
    case kHome:
      at_ = first_of_page;
      break;
    case kEnd:
      at_ = std::min(last, first_of_page + kPage - 1);
      break;
    default:
      return false;
  }
  at_ = std::max(0, at_);
  return true;
}

// Several cards with the number: FIND on the set and the number with exact terms (each way the
// number is written on them), or the card form of the first when the query does not fit.
void NumberGrid::open_cards(const checklist::NumberState& n) {
  // A set, so a number written alike on several cards gives one term, while "1" and "01" give two.
  std::set<std::string> written;
  for (const checklist::Copy& c : n.copies) {
    CARDFILE.read_by_pointer(c.card);
    if (error_code() == StoreError::kOk) written.insert(std::string(SCF::CARDNUMBER.trimmed()));
  }
  std::string number;
  for (const std::string& w : written)
    number += (number.empty() ? "" : " or ") + query::exact_term("no", w);
  // The brackets keep the "or" among the numbers, apart from the category, company and year before
  // them.
  if (written.size() > 1) number = "(" + number + ")";
  const std::string query = query::exact_term("cat", list_.category) + " " +
                            query::exact_term("co", list_.company) + " " +
                            query::exact_term("year", std::to_string(list_.year)) + " " + number;
  // The set is empty when none of the cards could be read; the query would then lack its number.
  if (n.copies.size() > 1 && !written.empty() &&
      query.size() <= static_cast<size_t>(kFindQueryWidth)) {
    run_find(query, SummaryKey::kOpens);
    return;
  }
  // Read again, because the loop above left the last copy in the card buffer, not the first.
  CARDFILE.read_by_pointer(n.copies.front().card);
  if (error_code() != StoreError::kOk) {
    beep();
    return;
  }
  REQUEST = request::kChange;
  CARDFORM();
}

// The want of the cursor's missing number in WANTS' buffer (its key set), for its form.
void NumberGrid::edit_want(int16_t request) {
  const checklist::NumberState& n = progress_.numbers[static_cast<size_t>(at_)];
  // The key fields are set after the clear, which would wipe them.
  WANTS.clear();
  (void)WNT::CHECKLISTNUMBER.set_scaled(list_.number);
  WNT::CARDNUMBER = n.number;
  WANTS.read_by_key(WNT::WANTKEY);
  if (error_code() != StoreError::kOk) {
    // A want that is gone cannot be changed or deleted, so only an add goes on.
    if (request != request::kAdd) {
      beep();
      return;
    }
    // The buffer is built anew after the failed read, then detached with pointer 0 so that the
    // form adds a record.
    WANTS.clear();
    (void)WNT::CHECKLISTNUMBER.set_scaled(list_.number);
    WNT::CARDNUMBER = n.number;
    WANTS.read_by_pointer(0);
  } else if (request == request::kAdd) {
    // Enter always asks for an add; if the number has a want already, that one is opened for
    // changing instead of adding a second.
    request = request::kChange;
  }
  // WANTFORM shows the name from this buffer beside the card number.
  WNL::CHECKLISTNAME = list_.name;
  REQUEST = request;
  WANTFORM();
}

void NumberGrid::enter() {
  if (progress_.size() == 0) {
    beep();
    return;
  }
  const checklist::NumberState n = progress_.numbers[static_cast<size_t>(at_)];
  if (n.owned())
    open_cards(n);
  else
    edit_want(request::kAdd);
}

void NumberGrid::remove_want() {
  // The size is tested first, since the tests after it index the list at the cursor.
  if (progress_.size() == 0 || progress_.numbers[static_cast<size_t>(at_)].owned() ||
      !wants_.count(progress_.numbers[static_cast<size_t>(at_)].number)) {
    beep();
    return;
  }
  edit_want(request::kDelete);
}

void NumberGrid::run() {
  // Read once and before read(), which needs the order to judge the copies' grades; a change of
  // the order shows when the grid is next opened.
  grade_order_ = checklist::read_grade_order();
  set_store_error(StoreError::kOk);
  read();
  Window window(grid_window_spec());
  for (;;) {
    show(window);
    show_notice(window, kLegendRow);
    const int key = read_key();
    if (key == kEsc || key == kCtrlEsc) return;
    // On an empty list the moving keys fall through to the switch and beep.
    if (progress_.size() > 0 && move(key)) continue;
    // The forms work through the global REQUEST, so the caller's value is put back after each
    // command.
    const int16_t request = REQUEST;
    switch (key) {
      case kEnter:
        enter();
        break;
      case kDel:
        remove_want();
        break;
      case kF1:
        GRIDHELP();
        break;
      case kF5:
        print_checklists(list_.number);
        break;
      default:
        beep();
        // Nothing was done, so the files need no new reading.
        continue;
    }
    REQUEST = request;
    read();
  }
}

}  // namespace

std::string dollars(int64_t hundredths) {
  const std::string text = format_number(hundredths, 2, "#,###,###,##0.00");
  // The formatted number is padded on the left to the picture's width; dropping the blanks puts
  // the sign right before the digits, so 123456 gives "$1,234.56".
  std::string out = "$";
  out.append(text, text.find_first_not_of(' '));
  return out;
}

void checklist_grid(const checklist::Checklist& list) {
  NumberGrid grid(list);
  grid.run();
}
