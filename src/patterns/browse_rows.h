// The rows of a browse, private to the browse machine: where its rows are read from. The rows
// are the records of the browse's file in the order of one key (KeyRows), or the records of an
// ordered list of record pointers, each read by its pointer, or rows the member computes
// (ListRows). Each keeps a position as the file's key keeps one: read_next and read_previous
// return the rows on either side of it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "patterns/browse.h"
#include "platform/store/store.h"

namespace browse_rows {

// A row as the page table holds it.
struct Entry {
  platform::RecordPointer pointer;
  std::vector<uint8_t> record;  // the record as read: every shown field and key component
  size_t index = 0;             // a list's rows: the record's place in the list
};

class Rows {
 public:
  virtual ~Rows() = default;

  // The row after (before) the position into the file's buffer (a computed row: its text);
  // afterwards the reads go on from it. The store's error code tells whether a row was read.
  virtual void read_next() = 0;
  virtual void read_previous() = 0;
  virtual bool at_end() = 0;
  virtual bool at_start() = 0;
  // Before the first row (after the last). With a criterion the buffer holds its bytes and the
  // key is set at the first (last) record that holds them.
  virtual void to_start(bool criterion) = 0;
  virtual void to_end(bool criterion) = 0;
  // At the row of an entry of the table, its record put back in the buffer: read_next and
  // read_previous both return it.
  virtual void at_entry(const Entry& e) = 0;
  // The row last read is read again by read_next.
  virtual void step_back() = 0;
  // At the row of record p, for read_next (0: at the value the buffer holds in the key; a list:
  // its first row when p is not in it).
  virtual void position_at(platform::RecordPointer p) = 0;
  // The row last read as an entry.
  virtual Entry make_entry() const = 0;
  // The record of an entry read again into the buffer; false when it could not be read. A
  // computed row reads nothing.
  virtual bool read_entry(const Entry& e) = 0;
  // The file's buffer cleared, unless the rows are computed (the file is not theirs).
  virtual void clear_buffer(platform::Clear how) = 0;
};

// The records of the browse's file in the order of its key.
class KeyRows : public Rows {
 public:
  explicit KeyRows(const BrowseSpec& spec);

  void read_next() override { file_.read_next(); }
  void read_previous() override { file_.read_previous(); }
  bool at_end() override { return file_.eof(); }
  bool at_start() override { return file_.bof(); }
  void to_start(bool criterion) override;
  void to_end(bool criterion) override;
  void at_entry(const Entry& e) override;
  void step_back() override { file_.skip(-1); }
  void position_at(platform::RecordPointer p) override;
  Entry make_entry() const override;
  bool read_entry(const Entry& e) override;
  void clear_buffer(platform::Clear how) override { file_.clear(how); }

 private:
  platform::IndexedFile& file_;
  int key_;
  uint8_t* buffer_;
  size_t size_;
};

// The records of an ordered list of record pointers in the list's order, or the member's
// computed rows (their place in the list counted from 1 stands for their pointer).
class ListRows : public Rows {
 public:
  explicit ListRows(const BrowseSpec& spec);

  bool computed() const { return static_cast<bool>(computed_.count); }
  long size() const;
  // The place of record p in the list, or -1.
  long index_of(platform::RecordPointer p) const;
  // At list index i: read_next and read_previous both return it.
  void list_at(long i) { next_ = previous_ = i; }

  void read_next() override { read_listed(next_); }
  void read_previous() override { read_listed(previous_); }
  bool at_end() override { return next_ >= size(); }
  bool at_start() override { return previous_ < 0; }
  void to_start(bool) override { list_at(0); }
  void to_end(bool) override { list_at(size() - 1); }
  void at_entry(const Entry& e) override;
  void step_back() override { next_ = previous_ + 1; }
  void position_at(platform::RecordPointer p) override { list_at(std::max(index_of(p), 0L)); }
  Entry make_entry() const override;
  bool read_entry(const Entry& e) override;
  void clear_buffer(platform::Clear how) override;

 private:
  // The record at list index i into the buffer (a computed row: its text).
  void read_listed(long i);
  const std::vector<platform::RecordPointer>& list() const { return *list_; }

  platform::IndexedFile& file_;
  const std::vector<platform::RecordPointer>* list_;
  const ComputedRows& computed_;
  uint8_t* buffer_;
  size_t size_;
  long next_ = 0, previous_ = -1;  // the indexes the reads return
  size_t read_index_ = 0;
  std::string row_text_;  // computed rows: the row last read
};

}  // namespace browse_rows
