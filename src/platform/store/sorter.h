// The entries of one key (its key bytes and a record's rid) put in key order in bounded memory.
// Used wherever many entries are made at once: a key rebuild, the check, an import.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform::store {

// Entries are added in any order and go to a temporary file as they come. Sorting reads them
// back in runs that fit the memory given; when there is more than one run, the sorted runs go
// to a second temporary file (each as soon as the next run begins) and are merged from there. The
// temporary files have no name (they are unlinked as they are made), so that nothing is left
// behind, whatever ends the program.
class EntrySorter {
 public:
  // `width`: the bytes of every key; `memory`: the most the sort holds at once.
  EntrySorter(size_t width, size_t memory);
  ~EntrySorter();
  EntrySorter(const EntrySorter&) = delete;
  EntrySorter& operator=(const EntrySorter&) = delete;

  // 0, or the errno of the failed write of the temporary file (then the sorter stays failed).
  int add(const uint8_t* key, int64_t rid);
  size_t size() const { return count_; }
  size_t width() const { return width_; }
  // The directory of the temporary files (the one a failure to make one concerns), "" before
  // the first is made.
  const std::string& directory() const { return dir_; }
  // Every entry in the order of its key bytes and then its rid, until `each` returns false;
  // it can be called again. 0, or the errno of a failed temporary file operation.
  int each(const std::function<bool(const uint8_t* key, int64_t rid)>& each);

 private:
  size_t entry_size() const { return width_ + sizeof(int64_t); }
  int flush();
  // The entries from `first` (count `n`) read back and sorted into buffer_ / order_.
  int sort_run(size_t first, size_t n);
  int write_sorted_run(size_t first, size_t n);
  int merge(const std::function<bool(const uint8_t*, int64_t)>& each);
  struct Sortable;
  void sort_from(std::vector<Sortable>::iterator first, std::vector<Sortable>::iterator last,
                 size_t depth);

  size_t width_;
  size_t memory_;
  std::string dir_;
  size_t run_;        // entries sorted at once
  int fd_ = -1;       // every entry, as added
  int runs_fd_ = -1;  // the sorted runs, once made
  int error_ = 0;
  size_t count_ = 0;
  int64_t last_rid_ = 0;
  bool rids_ascending_ = true;    // every entry was added with a larger rid than the one before
  size_t runs_made_for_ = 0;      // count_ when the runs were made
  size_t sorted_runs_ = 0;        // whole runs in the runs file
  std::vector<uint8_t> pending_;  // added, not yet written
  std::vector<uint8_t> buffer_;   // one run
  // The run's entries in order: each with 16 of its key bytes as two big-endian numbers,
  // whose order is that of the bytes, so that comparing them reads no entry.
  struct Sortable {
    uint64_t head;
    uint64_t head2;
    uint32_t at;
  };
  std::vector<Sortable> order_;
};

}  // namespace platform::store
