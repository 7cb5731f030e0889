#include "patterns/browse.h"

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

bool Browse::within_criterion() {
  if (!has_criterion()) return true;
  if (std::memcmp(buffer_ + spec_.criterion.offset, criterion_.data(), criterion_.size()) == 0)
    return true;
  set_criterion();
  return false;
}

bool Browse::fill_next() {
  if (at_end()) return false;
  read_next();
  if (error_code() != 0 || !within_criterion()) return false;
  table_.push_back(make_entry());
  if (static_cast<int>(table_.size()) > spec_.rows) table_.erase(table_.begin());
  return true;
}

bool Browse::fill_previous() {
  if (at_start()) return false;
  read_previous();
  if (error_code() != 0 || !within_criterion()) return false;
  table_.insert(table_.begin(), make_entry());
  if (static_cast<int>(table_.size()) > spec_.rows) table_.pop_back();
  return true;
}

void Browse::write_row(int row, const Entry& e) {
  blank_row(row);
  if (computed()) {
    std::string text(e.record.begin(), e.record.end());
    text.resize(static_cast<size_t>(spec_.bar_width), ' ');
    window_.write(spec_.bar_row + row - 1, spec_.bar_col, text, spec_.row_colour);
    return;
  }
  for (const RowField& f : spec_.row_fields) {
    const auto* bytes = e.record.data() + f.offset;
    std::string text;
    if (f.picture.empty())
      text.assign(reinterpret_cast<const char*>(bytes), f.width);
    else
      text =
          format_number(packed_decode(bytes, f.width) -
                            (f.minus >= 0 ? packed_decode(e.record.data() + f.minus, f.width) : 0),
                        picture_places(f.picture), f.picture);
    window_.write(spec_.bar_row + row - 1, f.col, text, spec_.row_colour);
  }
  if (spec_.row_hook.text)
    window_.write(spec_.bar_row + row - 1, spec_.row_hook.col, spec_.row_hook.text(e.record.data()),
                  spec_.row_colour);
}

void Browse::blank_row(int row) {
  const Rect a = scroll_area();
  screen().blank({a.top + row - 1, a.left, a.top + row - 1, a.right});
}

void Browse::show_page() {
  int kept = bar_;
  for (size_t i = 0; i < table_.size(); ++i) {
    write_row(static_cast<int>(i) + 1, table_[i]);
    if (new_pointer_ != 0 && table_[i].pointer == new_pointer_) kept = static_cast<int>(i) + 1;
  }
  for (int r = static_cast<int>(table_.size()) + 1; r <= spec_.rows; ++r) blank_row(r);
  bar_ = kept;
  new_pointer_ = 0;
  clear_buffer(Clear::Blank);
  if (bar_field_) bar_field_->paint(engine_, bar_);
}

void Browse::first_page() {
  table_.clear();
  clear_buffer(Clear::Lowest);
  if (!listed()) set_criterion();
  rows_->to_start(has_criterion());
  for (bar_ = 1; bar_ <= spec_.rows; ++bar_)
    if (!fill_next()) break;
  bar_ = 1;
  show_page();
}

void Browse::last_page() {
  const int kept = bar_;
  table_.clear();
  clear_buffer(Clear::Highest);
  if (!listed()) set_criterion();
  rows_->to_end(has_criterion());
  for (bar_ = spec_.rows; bar_ >= 1; --bar_)
    if (!fill_previous()) break;
  bar_ = kept;
  show_page();
}

void Browse::next_page() {
  const size_t n = table_.size();
  for (int i = 0; i < spec_.rows; ++i) {
    if (!fill_next()) {
      if (n == 0) {
        last_page();
        return;
      }
      break;
    }
  }
  show_page();
}

void Browse::previous_page() {
  for (int i = 0; i < spec_.rows; ++i)
    if (!fill_previous()) break;
  show_page();
}

void Browse::step_past_last() {
  if (table_.empty()) return;
  at_entry(table_.back());
  read_next();
}

void Browse::step_before_first() {
  if (table_.empty()) return;
  at_entry(table_.front());
  read_previous();
}

void Browse::find_record() {
  position_at_buffer(new_pointer_);
  if (new_pointer_ == 0) {
    read_next();
    new_pointer_ = file_.pointer();
    step_back();
  }
  table_.clear();
  next_page();
}

void Browse::same_page() {
  if (table_.empty()) {
    first_page();
    return;
  }
  at_entry(table_.front());
  table_.clear();
  next_page();
}

bool Browse::read_highlighted() {
  if (bar_ < 1 || bar_ > static_cast<int>(table_.size())) {
    set_store_error(StoreError::kRecordNotFound);
    return false;
  }
  return rows_->read_entry(table_[bar_ - 1]);
}

void Browse::call_form(int16_t request) {
  REQUEST = request;
  spec_.form();
}

// Ins, and an empty page in a browse that adds: a cleared, detached buffer for the form.
void Browse::add_record() {
  file_.clear(Clear::Blank);
  if (spec_.prepare_add && !spec_.prepare_add()) return;
  file_.read_by_pointer(0);
  call_form(request::kAdd);
  if (REQUEST == 0) ++counter_;
}

void Browse::show_locator() {
  std::string shown = locator_text_;
  if (!spec_.locator.picture.empty()) {
    int64_t v = 0;
    for (char c : locator_text_)
      if (c >= '0' && c <= '9') v = v * 10 + (c - '0');
    shown = format_number(v, 0, spec_.locator.picture);
  }
  shown.resize(static_cast<size_t>(spec_.locator.width), ' ');
  window_.write(spec_.locator.row, spec_.locator.col, shown, spec_.locator.attr);
}

void Browse::show_counter() {
  window_.write(spec_.counter.row, spec_.counter.col,
                format_number(counter_, 0, spec_.counter.picture), spec_.counter.attr);
}

bool Browse::locator_steps(int key) {
  const Locator& loc = spec_.locator;
  // 1-3. The locator text follows the key.
  if (key >= 32 && key <= 254) {
    const bool takes = loc.picture.empty() || (key >= '0' && key <= '9');
    if (takes && locator_length_ < loc.width) {
      locator_text_.resize(static_cast<size_t>(locator_length_));
      // The fields searched hold upper-case text (the forms store it so), so a letter typed
      // in lower case searches as its capital.
      locator_text_ += static_cast<char>(to_upper_cp437(static_cast<uint8_t>(key)));
      ++locator_length_;
    }
  } else if (key == kBackspace) {
    if (locator_length_ > 0) locator_text_.resize(static_cast<size_t>(--locator_length_));
  } else if (keeps_text()) {
    return true;  // the text is the list's query: it stays while the key acts
  } else {
    // Any other key empties the locator and acts at once. A search for what was typed before
    // it is never left pending here: the typed key's own steps searched as soon as this key
    // was waiting, so the keys act in the order they were typed and none is lost.
    empty_locator();
    return true;
  }
  // 4. Show it, put the cursor after it, and set the search value.
  show_locator();
  screen().place_cursor(window_.screen_row(loc.row), window_.screen_col(loc.col) + locator_length_);
  if (loc.to_key) loc.to_key(locator_text_);
  // 5. Half a second of quiet, or the next key: a fast typist causes one search.
  const int64_t mark = clock_hundredths();
  for (;;) {
    if (peek_key() != kNoKey) break;
    const int64_t waited = clock_hundredths() - mark;
    if (waited > kLocatorPause) break;
    wait_for_key(static_cast<int>(kLocatorPause + 1 - waited));
  }
  // 6. A typed character or Backspace waiting: handle it first; this key's search is skipped.
  // A key the bar's cell takes is not the locator's: the search runs first, so that the number
  // is typed for the card it finds.
  if (locator_takes(peek_key())) return false;
  search();
  return true;
}

void Browse::empty_locator() {
  const Locator& loc = spec_.locator;
  locator_length_ = 0;
  locator_text_.clear();
  show_locator();
  screen().place_cursor(window_.screen_row(loc.row), window_.screen_col(loc.col));
  loc.to_key(locator_text_);
}

bool Browse::locator_takes(int key) const {
  if (cell_takes(key)) return false;
  return (key >= 32 && key <= 254) || key == kBackspace;
}

void Browse::search() {
  const Locator& loc = spec_.locator;
  if (loc.search) {
    search_waits_ = false;
    switch (loc.search(locator_text_, window_)) {
      case Searched::kNewList:
        first_page();
        break;
      case Searched::kStopped:
        search_waits_ = true;
        break;
      case Searched::kUnchanged:
        break;
    }
    return;
  }
  // 7. The search, for the typed text in the key's first field and the other fields blank or
  // zero: whatever a form, a scroll or a lookup left in the buffer must not move the result.
  if (locator_length_ > 0) {
    file_.clear(Clear::Blank);
    loc.to_key(locator_text_);
    file_.set_at_value(spec_.key);
    read_next();
    if (error_code() != 0) {
      file_.set_end(spec_.key);
      read_previous();
    }
    new_pointer_ = file_.pointer();
    file_.skip(-1);
    table_.clear();
    next_page();
  }
}

const ExtraKey* Browse::extra_key(int key) const {
  for (const ExtraKey& e : spec_.extra_keys)
    if (e.key == key) return &e;
  return nullptr;
}

Browse::Next Browse::run_extra(const ExtraKey& extra, int field) {
  RecordPointer highlighted = 0;
  if (field == 3 && !table_.empty() && read_highlighted())
    highlighted = computed() ? table_[bar_ - 1].pointer : file_.pointer();
  BrowseAt at{
      window_, highlighted,
      std::string_view(reinterpret_cast<const char*>(criterion_.data()), criterion_.size())};
  const int row = bar_;
  const AfterKey after = extra.handler(at);
  switch (after.then) {
    case AfterKey::Then::kLeave:
      return Next::kLeave;
    case AfterKey::Then::kFirstPage:
      search_waits_ = false;
      first_page();
      break;
    case AfterKey::Then::kKeepCard:
      search_waits_ = false;
      keep_card(after.card, row);
      break;
    case AfterKey::Then::kNewQuery:
      new_query(after.query);
      break;
    case AfterKey::Then::kSamePage:
      // A card may have been added, changed or deleted meanwhile.
      if (has_counter()) count_records();
      same_page();
      break;
  }
  if (has_locator() && keeps_text()) show_locator();
  return Next::kCycle;
}

// The bar on a card after the list was made anew: on its row when the page it was on still
// holds it, else on a page that begins with it; a card the list no longer holds leaves the bar
// on the same row.
void Browse::keep_card(RecordPointer card, int row) {
  if (!listed()) {
    new_pointer_ = card;
    find_record();
    return;
  }
  const long top = table_.empty() ? 0 : static_cast<long>(table_.front().index);
  const long at = card != 0 ? list_->index_of(card) : -1;
  long first = top;
  if (at >= 0 && (at < top || at >= top + spec_.rows)) first = at;
  if (first > list_->size() - spec_.rows) first = std::max(0L, list_->size() - spec_.rows);
  if (at >= 0 && at < first) first = at;
  table_.clear();
  list_->list_at(first);
  for (int i = 0; i < spec_.rows; ++i)
    if (!fill_next()) break;
  const int filled = static_cast<int>(table_.size());
  bar_ = at >= 0 ? static_cast<int>(at - first) + 1 : std::min(row, std::max(filled, 1));
  show_page();
}

// A move of the bar as the bar field makes it: inside the page the bar moves, past its edge the
// list scrolls.
void Browse::move_bar(int key) {
  const int filled = static_cast<int>(table_.size());
  switch (key) {
    case kUp:
      if (bar_ > 1)
        --bar_;
      else
        up_key();
      break;
    case kDown:
      if (bar_ < filled)
        ++bar_;
      else if (filled == spec_.rows)
        down_key();
      break;
    case kHome:
      bar_ = 1;
      break;
    case kEnd:
      bar_ = filled;
      break;
    default:
      break;
  }
  if (bar_field_) bar_field_->paint(engine_, bar_);
}

// A kept locator's Esc: a query is cleared (the list made anew for none), no query leaves.
Browse::Next Browse::leave_or_clear() {
  if (locator_text_.empty()) return Next::kLeave;
  locator_text_.clear();
  locator_length_ = 0;
  show_locator();
  screen().place_cursor(window_.screen_row(spec_.locator.row),
                        window_.screen_col(spec_.locator.col));
  search();
  return Next::kCycle;
}

// A kept locator's text set by the member: shown, and its search run (the list from its start;
// a search a waiting key stops runs once typing pauses, as any other).
void Browse::new_query(std::string_view query) {
  if (!has_locator() || !keeps_text()) return;
  locator_text_ = query.substr(0, static_cast<size_t>(spec_.locator.width));
  locator_length_ = static_cast<int>(locator_text_.size());
  show_locator();
  search();
  if (search_waits_) first_page();
}

// An empty page that stays: its keys are read here, since the bar has no row to stand on.
Browse::Next Browse::key_on_empty_page() {
  const int key = engine_.read_key();
  if (key == kCtrlEsc) return Next::kLeave;
  if (key == kF1 && spec_.help) {
    spec_.help();
    first_page();
    return Next::kCycle;
  }
  if (const ExtraKey* e = extra_key(key)) return run_extra(*e, 3);
  if (key == kEsc) return has_locator() && keeps_text() ? leave_or_clear() : Next::kLeave;
  if (has_locator() && ((key >= 32 && key <= 254) || key == kBackspace)) {
    locator_steps(key);
    return Next::kCycle;
  }
  beep();
  return Next::kCycle;
}

// --- start ---

void Browse::start() {
  noted_request_ = REQUEST;
  screen().hide_cursor();
  engine_.emplace<MarkerField>(1, 1);
  engine_.emplace<MarkerField>(1, 1);
  bar_field_ = &engine_.emplace<BarField>(
      spec_.bar_row, spec_.bar_col, spec_.rows, spec_.bar_width, spec_.row_colour, spec_.bar_colour,
      bar_, [this](int r) { return r <= static_cast<int>(table_.size()); });
  if (has_cell())
    bar_field_->set_cell(spec_.cell.col, static_cast<int>(spec_.cell.picture.size()),
                         spec_.cell.attr);
  if (has_criterion()) {
    spec_.criterion.ask();
    // Whatever the pop-up left in the field is the criterion, a blank one included.
    criterion_.assign(buffer_ + spec_.criterion.offset,
                      buffer_ + spec_.criterion.offset + spec_.criterion.width);
  }
  counter_ = 0;
  bar_ = 1;
  if (!computed()) file_.key_cache_hint(spec_.key);
  if (has_counter()) count_records();
  if (has_locator() && keeps_text()) {
    // The query the list starts with (the member's search makes its list).
    locator_text_ = spec_.locator.start_text;
    locator_text_.resize(std::min(locator_text_.size(), static_cast<size_t>(spec_.locator.width)));
    locator_length_ = static_cast<int>(locator_text_.size());
    show_locator();
    search();
    if (search_waits_) first_page();
  } else if (noted_request_ == request::kSelect) {
    new_pointer_ = file_.pointer();
    if (new_pointer_ == 0) {
      position_at_buffer(0);
      read_next();
      new_pointer_ = file_.pointer();
    }
    find_record();
  } else {
    bar_ = 1;
    first_page();
  }
  records_ = true;
}

// The counter starts at the number of records in the file, counted in one pass.
void Browse::count_records() {
  // The data file keeps its number of records: the count reads none of them (damage in a
  // record is told by the read that meets it).
  const int64_t records = file_.tally();
  tell_failed_read();
  if (error_code() == 0) counter_ = records;
}

// --- the cycle ---

void Browse::run() {
  start();
  for (;;) {
    begin_cycle();
    const int field = engine_.accept();
    if (take_key(field, engine_.last_key()) == Next::kLeave) break;
  }
  table_.clear();
  if (!computed()) file_.release_hints();
}

// 1-2. The request as the caller gave it, the counter and the criterion shown, the keys the
// acceptance hands back.
void Browse::begin_cycle() {
  REQUEST = noted_request_;
  if (spec_.each_cycle) spec_.each_cycle(window_);
  if (has_counter()) show_counter();
  if (has_criterion()) {
    set_criterion();
    if (spec_.criterion.show) spec_.criterion.show(window_);
  }
  engine_.clear_alerts();
  engine_.alert(kCtrlEsc);
  engine_.alert(kF10);
  if (spec_.help) engine_.alert(kF1);
  for (const ExtraKey& e : spec_.extra_keys) engine_.alert(e.key);
  if (has_cell()) {
    for (int key : {kUp, kDown, kHome, kEnd, kTab, kShiftTab, kLeft, kRight}) engine_.alert(key);
    if (!cell_text_.empty()) engine_.alert(kEsc);
    show_cell();
  }
  if (has_locator() && keeps_text()) {
    engine_.alert(kEsc);
    // A search a typed key stopped runs again once typing pauses.
    if (search_waits_) {
      const int64_t mark = clock_hundredths();
      while (peek_key() == kNoKey && clock_hundredths() - mark <= kLocatorPause)
        wait_for_key(static_cast<int>(kLocatorPause + 1 - (clock_hundredths() - mark)));
      if (peek_key() == kNoKey) search();
    }
    // Still waiting: the moves of the bar come back here, so that the search runs once typing
    // pauses even when the next keys only move the bar.
    if (search_waits_)
      for (int key : {kUp, kDown, kHome, kEnd}) engine_.alert(key);
    screen().place_cursor(window_.screen_row(spec_.locator.row),
                          window_.screen_col(spec_.locator.col) + locator_length_);
  }
  if (spec_.hint_row > 0) show_notice(window_, spec_.hint_row);
}

Browse::Next Browse::take_key(int field, int key) {
  // An empty page that stays reads its own key (the bar passed it without one).
  if (field == 3 && table_.empty() && spec_.empty == EmptyPage::kStays) return key_on_empty_page();
  // 4. Help, over the list as it stands.
  if (key == kF1 && spec_.help) {
    if (field == 3) read_highlighted();
    spec_.help();
    same_page();
    return Next::kCycle;
  }
  // Extra keys, as F1: at once, the locator's text kept.
  if (field == 3 && !table_.empty())
    if (const ExtraKey* e = extra_key(key)) return run_extra(*e, field);
  // 5.
  if (key == kCtrlEsc) return Next::kLeave;
  // 6. The markers: leaving the list, or entering it.
  if (field == 1) return key == kEsc || !records_ ? Next::kLeave : Next::kCycle;
  if (field == 2) {
    enter_list(key);
    return Next::kCycle;
  }
  if (field != 3) return Next::kCycle;
  // a. The empty page.
  if (table_.empty()) return empty_page();
  if (key == kEsc && has_locator() && keeps_text()) return leave_or_clear();
  if (has_cell())
    if (const std::optional<Next> next = cell_key(key)) return *next;
  if (search_waits_ && (key == kUp || key == kDown || key == kHome || key == kEnd)) {
    move_bar(key);
    return Next::kCycle;
  }
  // b. The locator.
  if (has_locator() && !locator_steps(key)) return Next::kCycle;
  // c. The key.
  return bar_key(key);
}

// Esc on the way in goes back to the leaving marker and forgets the locator's text; any other
// key enters the bar, the locator starting afresh.
void Browse::enter_list(int key) {
  engine_.select(key == kEsc ? 1 : 3);
  if (!has_locator() || keeps_text()) return;
  if (key == kEsc) {
    locator_text_.clear();
    locator_length_ = 0;
    screen().hide_cursor();
  } else {
    locator_length_ = 0;
    screen().place_cursor(window_.screen_row(spec_.locator.row),
                          window_.screen_col(spec_.locator.col));
  }
}

Browse::Next Browse::empty_page() {
  if (spec_.empty == EmptyPage::kOpensAddForm && spec_.form) {
    add_record();
    new_pointer_ = file_.pointer();
    first_page();
    if (table_.empty()) {
      records_ = false;
      engine_.select(1);
    }
    return Next::kCycle;
  }
  file_.clear(Clear::Blank);
  REQUEST = 0;
  return Next::kLeave;
}

// --- the bar keys ---

Browse::Next Browse::bar_key(int key) {
  switch (key) {
    case kIns:
      insert_key();
      break;
    case kEnter:
    case kF10:
      return enter_key(key);
    case kDel:
      delete_key();
      break;
    case kDown:
      down_key();
      break;
    case kPgDn:
      step_past_last();
      next_page();
      break;
    case kCtrlPgDn:
      last_page();
      bar_ = static_cast<int>(table_.size());
      break;
    case kUp:
      up_key();
      break;
    case kPgUp:
      step_before_first();
      previous_page();
      break;
    case kCtrlPgUp:
      first_page();
      bar_ = 1;
      break;
    default:
      break;
  }
  return Next::kCycle;
}

void Browse::insert_key() {
  if (!spec_.ins_adds || !spec_.form) return;
  add_record();
  if (REQUEST == 0) {
    new_pointer_ = file_.pointer();
    find_record();
  }
}

// Enter selects the highlighted record when the caller asked for a selection; otherwise Enter
// and F10 open the form on it.
Browse::Next Browse::enter_key(int key) {
  const bool read = read_highlighted();
  if (noted_request_ == request::kSelect && key == kEnter) {
    REQUEST = 0;
    return Next::kLeave;
  }
  if (!spec_.form) return Next::kCycle;
  if (read) {
    call_form(request::kChange);
    if (REQUEST != 0) return Next::kCycle;
  }
  new_pointer_ = file_.pointer();
  find_record();
  return Next::kCycle;
}

void Browse::delete_key() {
  if (!read_highlighted() || !spec_.form) return;
  call_form(request::kDelete);
  if (REQUEST != 0) return;
  --counter_;
  const int kept = bar_;
  same_page();
  bar_ = kept;
}

void Browse::down_key() {
  step_past_last();
  if (!fill_next()) return;
  if (static_cast<int>(table_.size()) == spec_.rows) {
    screen().scroll(scroll_area(), 1);
    write_row(spec_.rows, table_.back());
  } else {
    show_page();
  }
}

void Browse::up_key() {
  step_before_first();
  if (!fill_previous()) return;
  screen().scroll(scroll_area(), -1);
  write_row(1, table_.front());
}

}  // namespace browse_machine

void run_browse(const BrowseSpec& spec) {
  browse_machine::Browse browse(spec);
  browse.run();
}
