/*
 * Moves a browse's position over its rows and turns the row last read into a table entry. KeyRows
 * leaves the position to the file, set by key value and record pointer; ListRows keeps it in next_
 * and previous_, which read_listed moves together. Both report a read through the store's error
 * code, to be checked before make_entry is used.
 */
#include "patterns/browse_rows.h"

#include <cstring>
#include <limits>

using namespace platform;

namespace browse_rows {

KeyRows::KeyRows(const BrowseSpec& spec)
    : file_(spec.file),
      key_(spec.key),
      buffer_(static_cast<uint8_t*>(file_.record_buffer())),
      size_(file_.spec().record_size) {}

void KeyRows::to_start(bool criterion) {
  // Among records with the same key value the pointer decides the order, so 0 stands before them
  // and the maximum in to_end after them.
  if (criterion)
    file_.set_at_value(key_, 0);
  else
    file_.set_start(key_);
}

void KeyRows::to_end(bool criterion) {
  if (criterion)
    file_.set_at_value(key_, std::numeric_limits<RecordPointer>::max());
  else
    file_.set_end(key_);
}

void KeyRows::at_entry(const Entry& e) {
  // The record goes back first, since set_at_value takes the key value from the buffer; the
  // pointer then picks this record among equal keys.
  std::memcpy(buffer_, e.record.data(), size_);
  file_.set_at_value(key_, e.pointer);
}

void KeyRows::position_at(RecordPointer p) {
  if (p != 0)
    file_.set_at_value(key_, p);
  else
    file_.set_at_value(key_);
}

Entry KeyRows::make_entry() const {
  return Entry{file_.pointer(), std::vector<uint8_t>(buffer_, buffer_ + size_), 0};
}

bool KeyRows::read_entry(const Entry& e) {
  file_.read_by_pointer(e.pointer);
  return error_code() == 0;
}

ListRows::ListRows(const BrowseSpec& spec)
    : file_(spec.file),
      list_(spec.list),
      computed_(spec.computed),
      buffer_(static_cast<uint8_t*>(file_.record_buffer())),
      size_(file_.spec().record_size) {}

long ListRows::size() const {
  return static_cast<long>(computed() ? computed_.count() : list().size());
}

long ListRows::index_of(RecordPointer p) const {
  // With 5 rows, p 5 gives index 4, while 0 and 6 give -1.
  if (computed()) return p >= 1 && p <= size() ? static_cast<long>(p - 1) : -1;
  for (long i = 0; i < size(); ++i)
    if (list()[static_cast<size_t>(i)] == p) return i;
  return -1;
}

void ListRows::read_listed(long i) {
  if (i < 0 || i >= size()) {
    // The indexes stay put, so after a read past one end the opposite read still works.
    set_store_error(StoreError::kNotAvailable);
    return;
  }
  if (computed()) {
    row_text_ = computed_.text(static_cast<size_t>(i));
    set_store_error(StoreError::kOk);  // a row made, as a read that found its record
  } else {
    file_.read_by_pointer(list()[static_cast<size_t>(i)]);
  }
  // Reading index 4 leaves next_ at 5 and previous_ at 3, and step_back makes next_ 4 again. They
  // move even when the record could not be read, so the next read goes past it.
  read_index_ = static_cast<size_t>(i);
  next_ = i + 1;
  previous_ = i - 1;
}

void ListRows::at_entry(const Entry& e) {
  if (!computed()) std::memcpy(buffer_, e.record.data(), size_);
  list_at(static_cast<long>(e.index));
}

// A computed row keeps its text, and its place counted from 1 as its pointer.
Entry ListRows::make_entry() const {
  if (computed())
    return Entry{static_cast<RecordPointer>(read_index_ + 1),
                 std::vector<uint8_t>(row_text_.begin(), row_text_.end()), read_index_};
  return Entry{file_.pointer(), std::vector<uint8_t>(buffer_, buffer_ + size_), read_index_};
}

bool ListRows::read_entry(const Entry& e) {
  if (computed()) return true;
  file_.read_by_pointer(e.pointer);
  return error_code() == 0;
}

void ListRows::clear_buffer(Clear how) {
  if (!computed()) file_.clear(how);
}

}  // namespace browse_rows
