// The bar's editable number cell: the keys it takes, the number typed, its store in the
// highlighted record and its display.
#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "data/failed_read.h"
#include "data/globals.h"
#include "data/pictures.h"
#include "patterns/browse_machine.h"
#include "patterns/browse_rows.h"
#include "patterns/notice.h"
#include "platform/ui/accept.h"
#include "platform/ui/bar_field.h"
#include "platform/ui/entry_field.h"
#include "platform/ui/keys.h"
#include "platform/ui/picture.h"
#include "platform/ui/screen.h"
#include "platform/ui/stop_box.h"

namespace browse_machine {

bool Browse::cell_takes(int key) const {
  if (!has_cell()) return false;
  if (key == kBackspace) return !cell_text_.empty();
  return (key >= '0' && key <= '9') || key == '.';
}

std::optional<Browse::Next> Browse::cell_key(int key) {
  const bool takes = cell_takes(key);
  if (takes || key == kEnter) {
    if (has_locator() && !keeps_text()) empty_locator();
    if (takes)
      type_into_cell(key);
    else
      store_cell();
    return Next::kCycle;
  }
  // Esc is handed back only while a number is typed: it drops the number, the list stays.
  const bool typed = !cell_text_.empty();
  cell_text_.clear();
  if (typed) show_cell();
  if (key == kEsc && typed) return Next::kCycle;
  // The moves of the bar come back here, so that the cell goes with the bar.
  switch (key) {
    case kUp:
    case kShiftTab:
    case kLeft:
      key = kUp;
      break;
    case kDown:
    case kTab:
    case kRight:
      key = kDown;
      break;
    case kHome:
    case kEnd:
      break;
    default:
      return std::nullopt;
  }
  if (has_locator() && !keeps_text()) empty_locator();
  move_bar(key);
  return Next::kCycle;
}

// The number as typed; a character that would make it one the field cannot hold is not taken.
void Browse::type_into_cell(int key) {
  const BarCell& cell = spec_.cell;
  std::string typed = cell_text_;
  if (key == kBackspace) {
    typed.pop_back();
  } else {
    typed += static_cast<char>(key);
    int64_t scaled = 0;
    if (typed.size() > cell.picture.size() ||
        (typed != "." &&
         !NumberEntry::convert(typed, cell.places, cell.max, cell.picture, scaled))) {
      beep();
      return;
    }
  }
  cell_text_ = typed;
}

// Enter: the number typed stored in the highlighted record, read afresh (a change by another
// writer meanwhile is kept), then the bar a row down; nothing typed moves on without a write.
void Browse::store_cell() {
  const BarCell& cell = spec_.cell;
  if (!cell_text_.empty()) {
    int64_t scaled = 0;
    if (!NumberEntry::convert(cell_text_, cell.places, cell.max, cell.picture, scaled)) {
      beep();  // a decimal point alone
      return;
    }
    Entry& e = table_[static_cast<size_t>(bar_ - 1)];
    if (!rows_->read_entry(e)) {
      // Gone (another program deleted it: a beep), or unreadable (told): nothing is stored, and
      // the page is made anew from the file.
      if (!::tell_failed_read(file_)) beep();
      cell_text_.clear();
      same_page();
      return;
    }
    uint8_t* field = buffer_ + cell.offset;
    if (packed_decode(field, cell.width) != scaled) {
      packed_encode(scaled, field, cell.width);
      file_.change();
      if (error_code() != 0) {
        // Nothing was written: the number stays typed, to be stored again or dropped.
        stop_box("Error: " + error_text() + " Changing " + file_.name());
        return;
      }
    }
    e.record.assign(buffer_, buffer_ + file_.spec().record_size);
    write_row(bar_, e);
    cell_text_.clear();
  }
  move_bar(kDown);
}

// The number typed (blank: none) in the cell on the bar's row; the cursor after it, unless the
// locator is being typed.
void Browse::show_cell() {
  if (!has_cell() || table_.empty()) return;
  const int filled = static_cast<int>(table_.size());
  bar_ = std::clamp(bar_, 1, filled);
  const size_t width = spec_.cell.picture.size();
  std::string shown = cell_text_;
  shown.resize(width, ' ');
  const int row = spec_.bar_row + bar_ - 1;
  window_.write(row, spec_.cell.col, shown, spec_.cell.attr);
  if (locator_length_ == 0)
    screen().place_cursor(window_.screen_row(row),
                          window_.screen_col(spec_.cell.col) +
                              static_cast<int>(std::min(cell_text_.size(), width - 1)));
}

}  // namespace browse_machine
