/*
 * Holds the single process-wide backend pointer; set_backend must run before the first backend()
 * call, which otherwise aborts.
 */
#include "platform/ui/backend.h"

#include <cstdio>
#include <cstdlib>

namespace platform {
namespace {
Backend* g_backend = nullptr;
}

Backend& backend() {
  if (g_backend == nullptr) {
    std::fputs("hobbydex: no screen backend installed\n", stderr);
    std::abort();
  }
  return *g_backend;
}

void set_backend(Backend* b) {
  g_backend = b;
}

}  // namespace platform
