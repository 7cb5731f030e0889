// Work shared out among threads.
#pragma once

#include <cstddef>
#include <functional>

namespace platform::store {

// Runs task(0) .. task(n - 1), at most `threads` of them at once, the calling thread being one
// of the threads; a thread that cannot be started leaves its share to the others. Every task has
// run when it returns. Tasks must not throw.
void in_parallel(size_t n, size_t threads, const std::function<void(size_t)>& task);

}  // namespace platform::store
