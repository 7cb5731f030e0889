// No exception leaves the store: an operation whose memory runs out (the n-th allocation from
// its start throws std::bad_alloc, for every n the operation makes) reports an error that fits
// it, reads as a read error, writes as a write error with nothing written, and the file works
// on afterwards. This program replaces operator new to make the allocations fail.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <new>
#include <string>

#include "platform/store/store.h"
#include "platform/ui/types.h"

namespace {

// The allocation that fails: the n-th from arming (0: none), once.
long g_fail_at = 0;
long g_count = 0;
bool g_failed = false;

void* allocate(std::size_t n) {
  if (g_fail_at > 0 && ++g_count == g_fail_at) {
    g_fail_at = 0;
    g_failed = true;
    throw std::bad_alloc();
  }
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}

void arm(long n) {
  g_count = 0;
  g_failed = false;
  g_fail_at = n;
}

// True when the armed allocation was reached (and failed).
bool disarm() {
  g_fail_at = 0;
  return g_failed;
}

}  // namespace

void* operator new(std::size_t n) {
  return allocate(n);
}
void* operator new[](std::size_t n) {
  return allocate(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return allocate(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return allocate(n);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}

namespace platform {
namespace {

namespace fs = std::filesystem;

struct Item {
  String<10> name;
  Decimal<5, 0> qty;
};
using ItemNote = String<20>;

const FileSpec kItems{"ITEMS",
                      sizeof(Item),
                      {{"NAME", 0, 10, FieldKind::Text}, {"QTY", 10, 3, FieldKind::Decimal, 5, 0}},
                      {{"BYNAME", {0}, true}, {"BYQTY", {1}, false}},
                      sizeof(ItemNote)};

class StoreOutOfMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("hobbydex_oom_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    old_ = fs::current_path();
    fs::current_path(dir_);
    file_.create();
    ASSERT_EQ(error_code(), 0) << error_text();
    for (int i = 1; i <= 5; ++i) put("ITEM " + std::to_string(i), i, "NOTE");
    file_.close();
  }
  void TearDown() override {
    file_.close();
    fs::current_path(old_);
    fs::remove_all(dir_);
  }

  void put(const std::string& name, int qty, const std::string& note) {
    file_.clear();
    item_.name = name;
    ASSERT_TRUE(item_.qty.set_scaled(qty));
    note_ = note;
    file_.add();
    ASSERT_EQ(error_code(), 0) << error_text();
  }

  // The file opened afresh (nothing of it prepared yet, so that operations allocate), at the
  // start of the name order.
  void reopen() {
    file_.close();
    file_.open();
    ASSERT_EQ(error_code(), 0) << error_text();
    file_.set_start(0);
    ASSERT_EQ(error_code(), 0) << error_text();
  }

  // The names in name order, read from the start.
  std::string names() {
    std::string out;
    file_.set_start(0);
    for (file_.read_next(); error_code() == 0; file_.read_next())
      out += std::string(item_.name.trimmed()) + ";";
    return out;
  }

  // Runs `op` with its n-th allocation failing, for n = 1, 2, ... until it makes no more;
  // `check` looks at each failed run. Returns the number of failed runs.
  int each_failing_allocation(const std::function<void()>& op, const std::function<void()>& check) {
    int failures = 0;
    for (long n = 1; n < 10000; ++n) {
      reopen();
      arm(n);
      op();
      if (!disarm()) break;
      ++failures;
      SCOPED_TRACE("allocation " + std::to_string(n) + " failed");
      check();
    }
    return failures;
  }

  fs::path dir_, old_;
  Item item_;
  ItemNote note_;
  IndexedFile file_{kItems, &item_, &note_};
};

TEST_F(StoreOutOfMemory, AReadReportsADiskReadErrorAndTheNextReadWorks) {
  reopen();
  const std::string all = names();
  ASSERT_EQ(all, "ITEM 1;ITEM 2;ITEM 3;ITEM 4;ITEM 5;");
  const int failures = each_failing_allocation([&] { file_.read_next(); },
                                               [&] {
                                                 EXPECT_EQ(error_code(), 30);
                                                 EXPECT_EQ(error_text(), "DISK READ ERROR");
                                                 EXPECT_EQ(names(), all);
                                               });
  EXPECT_GT(failures, 0);
}

TEST_F(StoreOutOfMemory, ALookAheadThatFailsSetsAnErrorInsteadOfAnsweringAtTheEnd) {
  for (bool forward : {true, false}) {
    SCOPED_TRACE(forward ? "eof" : "bof");
    bool answer = true;
    const int failures = each_failing_allocation(
        [&] {
          if (!forward) file_.set_end(0);
          answer = forward ? file_.eof() : file_.bof();
        },
        [&] {
          if (error_code() == 0) return;  // the allocation of set_end failed, not of bof
          EXPECT_FALSE(answer) << "an error is not the end of the file";
          EXPECT_EQ(error_code(), 30);
          EXPECT_EQ(error_text(), "DISK READ ERROR");
          if (forward)
            file_.read_next();
          else
            file_.read_previous();
          EXPECT_EQ(error_code(), 0) << error_text();
        });
    EXPECT_GT(failures, 0);
  }
}

TEST_F(StoreOutOfMemory, AWriteReportsADiskWriteErrorWritesNothingAndWorksNext) {
  reopen();
  const std::string all = names();
  const int failures = each_failing_allocation(
      [&] {
        file_.clear();
        item_.name = "NEW";
        EXPECT_TRUE(item_.qty.set_scaled(99));
        file_.add();
      },
      [&] {
        EXPECT_EQ(error_code(), 90);
        EXPECT_EQ(error_text(), "DISK WRITE ERROR");
        EXPECT_EQ(names(), all) << "a failed add left part of itself behind";
        file_.clear();
        item_.name = "AFTER";
        EXPECT_TRUE(item_.qty.set_scaled(98));
        file_.add();
        EXPECT_EQ(error_code(), 0) << error_text();
        const RecordPointer added = file_.pointer();
        EXPECT_EQ(names(), "AFTER;" + all);
        file_.read_by_pointer(added);
        file_.remove();
        EXPECT_EQ(error_code(), 0) << error_text();
      });
  EXPECT_GT(failures, 0);
}

}  // namespace
}  // namespace platform
