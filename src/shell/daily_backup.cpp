// The backup made at the first start of each day, before the main menu, with its progress on
// the status line like the other start steps. HOBBYDEX_BACKUPS says how many dated backups are
// kept (7 when unset; 0 makes none). A backup that fails is told on the status line for a
// moment (or until a key is pressed) and the program starts all the same.
#include <cstdlib>
#include <ctime>
#include <string>

#include "data/backup.h"
#include "platform/ui/backend.h"
#include "platform/ui/screen.h"
#include "shell/shell.h"

namespace {

constexpr size_t kKeptByDefault = 7;
constexpr int kFailureShownFor = 300;  // hundredths of a second

// How many backups to keep: HOBBYDEX_BACKUPS as a whole number, else the default.
size_t backups_kept() {
  const char* setting = std::getenv("HOBBYDEX_BACKUPS");
  if (!setting || !*setting) return kKeptByDefault;
  char* end = nullptr;
  const long n = std::strtol(setting, &end, 10);
  if (*end != '\0' || n < 0) return kKeptByDefault;
  return static_cast<size_t>(n);
}

void status(const std::string& text) {
  std::string line = text.substr(0, platform::kScreenCols);
  line.insert(0, (platform::kScreenCols - line.size()) / 2, ' ');
  line.resize(platform::kScreenCols, ' ');
  platform::screen().write(platform::kScreenRows, 1, line);
  platform::refresh();
}

}  // namespace

void DAILYBACKUP() {
  const size_t keep = backups_kept();
  if (keep == 0) return;
  const std::string name = local_backup_name();
  const std::string today = name.substr(name.find('/') + 1, 10);  // YYYY-MM-DD
  for (const std::string& b : dated_backups())
    if (b.compare(0, today.size(), today) == 0) return;  // made today already

  status("MAKING THE DAY'S BACKUP: " + name);
  std::string error;
  if (backup_collection(name, error)) {
    prune_backups(keep, name.substr(name.find('/') + 1));
    status("");
    return;
  }
  status("BACKUP FAILED: " + error);
  platform::backend().wait_for_key(kFailureShownFor);
  status("");
}
