// What the figure groups of store.cpp, browsers.cpp and lists.cpp share (helpers.h).
#include "helpers.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "fixture.h"
#include "platform/store/store.h"

namespace bench {

namespace {

// Empty until bare() is first called, and again after close_bare().
std::unique_ptr<Db> g_bare;

}  // namespace

// Opens the connection on first use, which also builds the collection if nothing has yet. The
// reference is good only until close_bare(); a later call opens a new connection.
Db& bare() {
  if (!g_bare) {
    g_bare = std::make_unique<Db>(collection().bare_path.string());
    g_bare->exec("PRAGMA journal_mode=DELETE");
    g_bare->exec("PRAGMA synchronous=FULL");
  }
  return *g_bare;
}

bool store_ok() {
  return platform::error_code() == 0;
}

std::string store_failure(const char* what) {
  return std::string(what) + ": error " + std::to_string(platform::error_code()) + " " +
         platform::error_text();
}

std::string trimmed(std::string_view v) {
  while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
  return std::string(v);
}

// Mean and maximum over the keys: reads of 1, 1 and 4 give "records read/key 2.00 (max 4)". The
// empty case returns early, as the mean would divide by zero.
std::string reads_note(const std::vector<long>& reads, const char* per) {
  if (reads.empty()) return "no keys read";
  long max = 0, sum = 0;
  for (long r : reads) {
    sum += r;
    max = std::max(max, r);
  }
  char buf[96];
  std::snprintf(buf, sizeof buf, "records read/%s %.2f (max %ld)", per,
                static_cast<double>(sum) / static_cast<double>(reads.size()), max);
  return buf;
}

// Records the manual time of a repetition (the figure the group is named after).
void iteration_time(benchmark::State& state, double seconds) {
  state.SetIterationTime(seconds > 0 ? seconds : 1e-9);
}

// Gives -1 when the file cannot be opened or has no such field.
long proc_status_kib(const char* field) {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long value = -1;
  const size_t n = std::strlen(field);
  // The colon test keeps a name from matching a longer one that starts with it; atol skips the
  // blanks and stops at the unit.
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, field, n) == 0 && line[n] == ':') value = std::atol(line + n + 1);
  std::fclose(f);
  return value;
}

// Sets the peak resident size back to the present one (Linux: clear_refs 5).
bool reset_peak_rss() {
  std::FILE* f = std::fopen("/proc/self/clear_refs", "w");
  if (!f) return false;
  const bool ok = std::fputs("5", f) >= 0;
  // The text is buffered, so a refused write may show only at fclose, which therefore runs first
  // and whatever fputs returned.
  return std::fclose(f) == 0 && ok;
}

std::string printer_path(const char* name) {
  return (collection().dir / name).string();
}

// The old file is removed so that output left by an earlier repetition cannot pass for this one's.
void use_printer(const std::string& path) {
  std::filesystem::remove(path);
  setenv("HOBBYDEX_PRINTER", path.c_str(), 1);
}

// A missing file counts as 0 bytes, which the team lists report as nothing printed.
uintmax_t file_size(const std::string& path) {
  std::error_code ec;
  const uintmax_t n = std::filesystem::file_size(path, ec);
  return ec ? 0 : n;
}

void close_bare() {
  g_bare.reset();
}

}  // namespace bench
