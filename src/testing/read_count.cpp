#include "testing/read_count.h"

#include <atomic>
#include <type_traits>

#include "platform/store/store.h"

namespace testing_support {
namespace {
std::atomic<long> g_reads{0};
}  // namespace

long records_read() {
  return g_reads.load(std::memory_order_relaxed);
}

}  // namespace testing_support

// The wrapped functions by their mangled names (the Itanium C++ ABI: a member function takes
// its object as its first argument); a name that no longer matches fails the link.
static_assert(std::is_same_v<platform::RecordPointer, long>, "read_by_pointer(long) is wrapped");

using platform::IndexedFile;

extern "C" {
void __real__ZN8platform11IndexedFile9read_nextEv(IndexedFile* file);
void __real__ZN8platform11IndexedFile13read_previousEv(IndexedFile* file);
void __real__ZN8platform11IndexedFile15read_by_pointerEl(IndexedFile* file, long pointer);

void __wrap__ZN8platform11IndexedFile9read_nextEv(IndexedFile* file) {
  testing_support::g_reads.fetch_add(1, std::memory_order_relaxed);
  __real__ZN8platform11IndexedFile9read_nextEv(file);
}
void __wrap__ZN8platform11IndexedFile13read_previousEv(IndexedFile* file) {
  testing_support::g_reads.fetch_add(1, std::memory_order_relaxed);
  __real__ZN8platform11IndexedFile13read_previousEv(file);
}
void __wrap__ZN8platform11IndexedFile15read_by_pointerEl(IndexedFile* file, long pointer) {
  if (pointer != 0) testing_support::g_reads.fetch_add(1, std::memory_order_relaxed);
  __real__ZN8platform11IndexedFile15read_by_pointerEl(file, pointer);
}
}
