#include "platform/store/parallel.h"

#include <atomic>
#include <thread>
#include <vector>

namespace platform::store {

void in_parallel(size_t n, size_t threads, const std::function<void(size_t)>& task) {
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i = next++; i < n; i = next++) task(i);
  };
  std::vector<std::thread> started;
  try {
    started.reserve(threads);
    for (size_t t = 1; t < threads && t < n; ++t) started.emplace_back(work);
  } catch (...) {
    // No memory or no thread left: the threads started so far and this one do it all.
  }
  work();
  for (std::thread& t : started) t.join();
}

}  // namespace platform::store
