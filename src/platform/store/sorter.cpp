#include "platform/store/sorter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/store/temp_file.h"

namespace platform::store {

namespace {

constexpr size_t kWriteBuffer = 64 * 1024;

int write_all(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return 0;
}

int write_at(int fd, const uint8_t* p, size_t n, size_t offset) {
  while (n > 0) {
    const ssize_t w = ::pwrite(fd, p, n, static_cast<off_t>(offset));
    if (w < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    p += w;
    n -= static_cast<size_t>(w);
    offset += static_cast<size_t>(w);
  }
  return 0;
}

int read_at(int fd, uint8_t* p, size_t n, size_t offset) {
  while (n > 0) {
    const ssize_t r = ::pread(fd, p, n, static_cast<off_t>(offset));
    if (r < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (r == 0) return EIO;  // the file is shorter than what was written to it
    p += r;
    n -= static_cast<size_t>(r);
    offset += static_cast<size_t>(r);
  }
  return 0;
}

int64_t rid_at(const uint8_t* entry, size_t width) {
  int64_t rid;
  std::memcpy(&rid, entry + width, sizeof rid);
  return rid;
}

// Entry order: key bytes, then rid.
int compare(const uint8_t* a, const uint8_t* b, size_t width) {
  if (const int c = std::memcmp(a, b, width); c != 0) return c;
  const int64_t x = rid_at(a, width), y = rid_at(b, width);
  return x < y ? -1 : x > y ? 1 : 0;
}

}  // namespace

EntrySorter::EntrySorter(size_t width, size_t memory)
    : width_(width),
      memory_(memory),
      run_(std::max<size_t>(1, memory / (width + sizeof(int64_t) + sizeof(Sortable)))) {}

EntrySorter::~EntrySorter() {
  if (fd_ >= 0) ::close(fd_);
  if (runs_fd_ >= 0) ::close(runs_fd_);
}

int EntrySorter::add(const uint8_t* key, int64_t rid) {
  if (error_) return error_;
  if (pending_.size() + entry_size() > kWriteBuffer && (error_ = flush()) != 0) return error_;
  if (count_ > 0 && rid <= last_rid_) rids_ascending_ = false;
  last_rid_ = rid;
  pending_.insert(pending_.end(), key, key + width_);
  const auto* r = reinterpret_cast<const uint8_t*>(&rid);
  pending_.insert(pending_.end(), r, r + sizeof rid);
  ++count_;
  // A run is sorted as soon as the next one begins, by the thread that adds the entries, so that
  // a sort after the last entry has only the last run left to sort.
  if (count_ > run_ && (count_ - 1) % run_ == 0 && (count_ - 1) / run_ - 1 == sorted_runs_) {
    if ((error_ = flush()) == 0) error_ = write_sorted_run(sorted_runs_ * run_, run_);
    if (error_) return error_;
    ++sorted_runs_;
  }
  return 0;
}

int EntrySorter::flush() {
  if (pending_.empty()) return 0;
  if (fd_ < 0 && (fd_ = unnamed_temp_file(&dir_)) < 0) return errno;
  const auto e = write_all(fd_, pending_.data(), pending_.size());
  pending_.clear();
  return e;
}

// The entries from `first` (count `n`) sorted into the runs file at their place there.
int EntrySorter::write_sorted_run(size_t first, size_t n) {
  if (runs_fd_ < 0 && (runs_fd_ = unnamed_temp_file(&dir_)) < 0) return errno;
  if (const int r = sort_run(first, n); r != 0) return r;
  const size_t e = entry_size();
  std::vector<uint8_t> out;
  size_t at = first * e;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* p = buffer_.data() + size_t(order_[i].at) * e;
    out.insert(out.end(), p, p + e);
    if (out.size() >= kWriteBuffer || i + 1 == n) {
      if (const int w = write_at(runs_fd_, out.data(), out.size(), at); w != 0) return w;
      at += out.size();
      out.clear();
    }
  }
  return 0;
}

int EntrySorter::sort_run(size_t first, size_t n) {
  const size_t e = entry_size();
  buffer_.resize(n * e);
  if (const int r = read_at(fd_, buffer_.data(), buffer_.size(), first * e); r != 0) return r;
  order_.resize(n);
  for (size_t i = 0; i < n; ++i) order_[i].at = static_cast<uint32_t>(i);
  sort_from(order_.begin(), order_.end(), 0);
  return 0;
}

// Sorts entries whose keys agree before byte `depth`: by the next 16 key bytes held in the
// entries as two numbers (so that comparing reads no key), then each group that ties on them
// by the 16 bytes after, and so on; past the key, by rid. Entries added in rid order (as they
// nearly always are) are in it already, which the index tells at no cost.
void EntrySorter::sort_from(std::vector<Sortable>::iterator first,
                            std::vector<Sortable>::iterator last, size_t depth) {
  const size_t e = entry_size();
  const uint8_t* base = buffer_.data();
  if (depth >= width_) {
    if (rids_ascending_) {
      std::sort(first, last, [](const Sortable& a, const Sortable& b) { return a.at < b.at; });
    } else {
      std::sort(first, last, [&](const Sortable& a, const Sortable& b) {
        return rid_at(base + size_t(a.at) * e, width_) < rid_at(base + size_t(b.at) * e, width_);
      });
    }
    return;
  }
  const size_t h = std::min<size_t>(width_ - depth, 16);
  for (auto it = first; it != last; ++it) {
    uint64_t head[2] = {0, 0};
    const uint8_t* p = base + size_t(it->at) * e + depth;
    for (size_t b = 0; b < 16; ++b) head[b / 8] = head[b / 8] << 8 | (b < h ? p[b] : 0);
    it->head = head[0];
    it->head2 = head[1];
  }
  std::sort(first, last, [](const Sortable& a, const Sortable& b) {
    return a.head != b.head ? a.head < b.head : a.head2 < b.head2;
  });
  for (auto group = first; group != last;) {
    auto end = group + 1;
    while (end != last && end->head == group->head && end->head2 == group->head2) ++end;
    if (end - group > 1) sort_from(group, end, depth + 16);
    group = end;
  }
}

int EntrySorter::each(const std::function<bool(const uint8_t*, int64_t)>& each) {
  if (error_) return error_;
  if (count_ == 0) return 0;
  if ((error_ = flush()) != 0) return error_;
  const size_t e = entry_size();
  int r = 0;
  if (count_ <= run_) {
    r = sort_run(0, count_);
    for (size_t i = 0; r == 0 && i < count_; ++i) {
      const uint8_t* p = buffer_.data() + size_t(order_[i].at) * e;
      if (!each(p, rid_at(p, width_))) break;
    }
  } else {
    r = merge(each);
  }
  // What the sort held is given back: the caller may go on to other work.
  std::vector<uint8_t>().swap(buffer_);
  std::vector<Sortable>().swap(order_);
  return r;
}

// More entries than one run holds: sorted runs written once (those the adding did not sort
// yet), then merged, each run read through a share of the memory.
int EntrySorter::merge(const std::function<bool(const uint8_t*, int64_t)>& each) {
  const size_t e = entry_size();
  const size_t run = run_;
  const size_t runs = (count_ + run - 1) / run;
  if (runs_made_for_ != count_) {
    for (size_t first = sorted_runs_ * run; first < count_; first += run) {
      const size_t n = std::min(run, count_ - first);
      if (const int r = write_sorted_run(first, n); r != 0) return r;
      if (n == run) ++sorted_runs_;
    }
    runs_made_for_ = count_;
    std::vector<uint8_t>().swap(buffer_);
    std::vector<Sortable>().swap(order_);
  }
  struct Cursor {
    size_t next;  // the next entry of the run to read into the buffer
    size_t end;   // one past the run's last entry
    std::vector<uint8_t> bytes;
    size_t at = 0;  // the current entry in bytes
  };
  const size_t share = std::max<size_t>(1, memory_ / runs / e);
  std::vector<Cursor> cursors;
  auto fill = [&](Cursor& c) {
    const size_t n = std::min(share, c.end - c.next);
    c.bytes.resize(n * e);
    c.at = 0;
    const int r = read_at(runs_fd_, c.bytes.data(), c.bytes.size(), c.next * e);
    c.next += n;
    return r;
  };
  for (size_t first = 0; first < count_; first += run) {
    cursors.push_back({first, std::min(first + run, count_), {}});
    if (const int r = fill(cursors.back()); r != 0) return r;
  }
  for (;;) {
    Cursor* least = nullptr;
    for (Cursor& c : cursors) {
      if (c.at >= c.bytes.size()) continue;
      if (!least || compare(c.bytes.data() + c.at, least->bytes.data() + least->at, width_) < 0)
        least = &c;
    }
    if (!least) return 0;
    const uint8_t* p = least->bytes.data() + least->at;
    if (!each(p, rid_at(p, width_))) return 0;
    least->at += e;
    if (least->at >= least->bytes.size() && least->next < least->end) {
      if (const int r = fill(*least); r != 0) return r;
    }
  }
}

}  // namespace platform::store
