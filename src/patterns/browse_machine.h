// The browse machine's one class, shared by the files that define its members: browse.cpp
// (the cycle, the pages, the locator, the bar keys) and browse_cell.cpp (the editable number
// cell on the bar). Private to the machine: run_browse() in browse.h is its only way in.
#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "data/failed_read.h"
#include "data/globals.h"
#include "data/pictures.h"
#include "patterns/browse.h"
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

using namespace platform;
using browse_rows::Entry;

constexpr int kLocatorPause = 50;  // hundredths of a second of quiet before a search

class Browse {
 public:
  explicit Browse(const BrowseSpec& spec)
      : spec_(spec),
        file_(spec.file),
        buffer_(static_cast<uint8_t*>(file_.record_buffer())),
        window_(spec.window),
        engine_(window_) {
    if (spec.list != nullptr || spec.computed.count) {
      auto list = std::make_unique<browse_rows::ListRows>(spec);
      list_ = list.get();
      rows_ = std::move(list);
    } else {
      rows_ = std::make_unique<browse_rows::KeyRows>(spec);
    }
  }

  void run();

 private:
  // What a step leaves the machine to do next.
  enum class Next { kCycle, kLeave };

  // --- the course of a browse ---
  void start();
  void count_records();
  void begin_cycle();
  Next take_key(int field, int key);
  void enter_list(int key);
  Next empty_page();
  Next bar_key(int key);
  void insert_key();
  Next enter_key(int key);
  void delete_key();
  void down_key();
  void up_key();

  // --- the named steps ---
  bool fill_next();
  bool fill_previous();
  void show_page();
  void first_page();
  void last_page();
  void next_page();
  void previous_page();
  void step_past_last();
  void step_before_first();
  void find_record();
  void same_page();
  bool read_highlighted();

  // --- helpers ---
  void read_next() {
    rows_->read_next();
    tell_failed_read();
  }
  void read_previous() {
    rows_->read_previous();
    tell_failed_read();
  }
  // The rows of a list of pointers, or computed (a list_ of rows); else the records of the key.
  bool computed() const { return list_ != nullptr && list_->computed(); }
  bool listed() const { return list_ != nullptr; }
  bool at_end() { return rows_->at_end(); }
  bool at_start() { return rows_->at_start(); }
  void at_entry(const Entry& e) { rows_->at_entry(e); }
  void step_back() { rows_->step_back(); }
  // A read that failed for another reason than the end of the order (a damaged file, whose
  // keys the next start rebuilds) is told with the stop box; the list ends where it failed.
  void tell_failed_read() const { ::tell_failed_read(file_); }
  Entry make_entry() const { return rows_->make_entry(); }
  void clear_buffer(Clear how) { rows_->clear_buffer(how); }
  // After a read: false (and the criterion put back) when the record is outside the criterion.
  bool within_criterion();
  void set_criterion() {
    if (has_criterion())
      std::memcpy(buffer_ + spec_.criterion.offset, criterion_.data(), criterion_.size());
  }
  bool has_criterion() const { return spec_.criterion.ask != nullptr; }
  bool has_locator() const { return spec_.locator.row > 0; }
  bool has_counter() const { return spec_.counter.row > 0; }
  void position_at_buffer(RecordPointer p) { rows_->position_at(p); }
  void write_row(int row, const Entry& e);
  void blank_row(int row);
  Rect scroll_area() const {
    return window_.screen_rect({spec_.bar_row, spec_.bar_col, spec_.bar_row + spec_.rows - 1,
                                spec_.bar_col + spec_.bar_width - 1});
  }
  void call_form(int16_t request);
  void add_record();
  void show_locator();
  void show_counter();
  // The locator steps; false when the typed key's search is to be skipped (another typed key
  // waits).
  bool locator_steps(int key);
  bool keeps_text() const { return spec_.locator.text == LocatorText::kKept; }
  // The locator's search: the key at the typed text, or the member's own search.
  void search();
  // The locator emptied by a key that is not its own (the key then acts at once).
  void empty_locator();
  // Whether the locator takes a key (a typed character or Backspace the bar's cell does not).
  bool locator_takes(int key) const;
  // The bar's cell: its keys (nothing: the key is not the cell's and acts as ever, the number
  // typed dropped), a key typed into it, Enter, and the cell drawn on the bar's row.
  bool has_cell() const { return spec_.cell.col > 0; }
  bool cell_takes(int key) const;
  std::optional<Next> cell_key(int key);
  void type_into_cell(int key);
  void store_cell();
  void show_cell();
  // Extra keys: the handler of `key`, or null.
  const ExtraKey* extra_key(int key) const;
  Next run_extra(const ExtraKey& extra, int field);
  void keep_card(RecordPointer card, int row);
  Next key_on_empty_page();
  Next leave_or_clear();
  void new_query(std::string_view query);
  void move_bar(int key);

  const BrowseSpec& spec_;
  IndexedFile& file_;
  uint8_t* buffer_;
  Window window_;
  Acceptance engine_;
  BarField* bar_field_ = nullptr;
  std::unique_ptr<browse_rows::Rows> rows_;
  browse_rows::ListRows* list_ = nullptr;  // the rows, when they are a list

  std::vector<Entry> table_;
  int bar_ = 1;
  RecordPointer new_pointer_ = 0;
  int16_t noted_request_ = 0;
  bool records_ = true;
  std::vector<uint8_t> criterion_;
  std::string locator_text_;
  int locator_length_ = 0;
  long counter_ = 0;
  bool search_waits_ = false;  // a search a typed key stopped: asked again once typing pauses
  std::string cell_text_;      // the bar's cell: the number typed, not yet stored
};

}  // namespace browse_machine
