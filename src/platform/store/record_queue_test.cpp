// The record queue: every record put reaches every reader in order while it is being put, a
// reader waiting for more is let go by the end, by abandon or by a failed write of the file, and
// a reader can tell which of these it was.
#include "platform/store/record_queue.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

namespace platform {
namespace {

constexpr size_t kRecord = 7, kNote = 3;

struct Got {
  std::vector<int64_t> numbers;
  std::vector<std::string> records, notes;
};

Got get_all(RecordQueue& queue) {
  Got got;
  RecordQueue::Reader reader;
  int64_t n = 0;
  std::string record(kRecord, ' '), note(kNote, ' ');
  while (queue.get(reader, &n, reinterpret_cast<uint8_t*>(record.data()),
                   reinterpret_cast<uint8_t*>(note.data()))) {
    got.numbers.push_back(n);
    got.records.push_back(record);
    got.notes.push_back(note);
  }
  return got;
}

void put(RecordQueue& queue, int64_t n) {
  const std::string record = "R" + std::to_string(1000000 + n).substr(1);  // 7 bytes
  const std::string note = std::to_string(100 + n % 900);                  // 3 bytes
  queue.put(n, reinterpret_cast<const uint8_t*>(record.data()),
            reinterpret_cast<const uint8_t*>(note.data()));
}

TEST(RecordQueue, ReadersOnOtherThreadsGetEveryRecordInOrderWhileItIsPut) {
  RecordQueue queue(kRecord, kNote);
  ASSERT_EQ(queue.error(), 0);
  constexpr int64_t kCount = 5000;  // many blocks of the file
  Got first, second;
  std::thread a([&] { first = get_all(queue); });
  std::thread b([&] { second = get_all(queue); });
  for (int64_t n = 1; n <= kCount; ++n) put(queue, n);
  queue.finish();
  a.join();
  b.join();
  ASSERT_EQ(first.numbers.size(), static_cast<size_t>(kCount));
  for (int64_t n = 1; n <= kCount; ++n) {
    const auto i = static_cast<size_t>(n - 1);
    EXPECT_EQ(first.numbers[i], n);
    EXPECT_EQ(first.records[i], "R" + std::to_string(1000000 + n).substr(1));
    EXPECT_EQ(first.notes[i], std::to_string(100 + n % 900));
  }
  EXPECT_EQ(second.numbers, first.numbers);
  EXPECT_EQ(second.records, first.records);
  EXPECT_TRUE(queue.complete());
  // A reader that starts after the end still gets them all.
  EXPECT_EQ(get_all(queue).records, first.records);
}

TEST(RecordQueue, AbandonLetsAWaitingReaderGoAndTellsItTheRecordsAreNotAll) {
  RecordQueue queue(kRecord, kNote);
  put(queue, 1);
  Got got;
  std::thread reader([&] { got = get_all(queue); });
  queue.abandon();  // the reader waits for more, or has not started: either way it stops
  reader.join();
  EXPECT_LE(got.numbers.size(), 1u);
  EXPECT_FALSE(queue.complete());
}

TEST(RecordQueue, AFileThatCannotGrowStopsTheReadersAndTellsWhy) {
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  void (*old_handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 10000;  // room for 555 records of 18 bytes and part of one more
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  RecordQueue queue(kRecord, kNote);
  for (int64_t n = 1; n <= 3000; ++n) put(queue, n);
  queue.finish();
  const Got got = get_all(queue);
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_LE(got.numbers.size(), 555u);  // any got are whole and in order
  for (size_t i = 0; i < got.numbers.size(); ++i) {
    EXPECT_EQ(got.numbers[i], static_cast<int64_t>(i + 1));
    EXPECT_EQ(got.notes[i], std::to_string(100 + (i + 1) % 900));
  }
  EXPECT_EQ(queue.error(), EFBIG);
  EXPECT_FALSE(queue.complete());
}

TEST(RecordQueue, AFinishedQueueWithNoRecordIsCompleteAndEmpty) {
  RecordQueue queue(kRecord, 0);  // records without notes
  queue.finish();
  EXPECT_TRUE(get_all(queue).numbers.empty());
  EXPECT_TRUE(queue.complete());
}

}  // namespace
}  // namespace platform
