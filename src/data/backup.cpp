#include "data/backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>

#include "data/files.h"

namespace {

namespace fs = std::filesystem;

// One file of the collection opened for reading on buffers of its own, so that a backup does
// not touch the program's record buffers or positions.
struct Source {
  explicit Source(const platform::FileSpec& spec)
      : record(spec.record_size, ' '),
        note(spec.memo_size ? spec.memo_size : 1, ' '),
        file(spec, record.data(), spec.memo_size ? note.data() : nullptr) {}
  // The buffers must stay declared before `file`: members are built in this order, and the file is
  // given pointers into them.
  std::vector<char> record, note;
  platform::IndexedFile file;
};

// Flushes the directory itself, because syncing a file does not make its name in the directory
// durable.
bool sync_directory(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// Syncs each entry and then the directory that names them. A directory that cannot be opened gives
// an empty loop, and `ec` then turns the result to false.
bool sync_files(const std::string& dir) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    const int fd = ::open(e.path().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = fsync(fd) == 0;
    ::close(fd);
    if (!ok) return false;
  }
  return !ec && sync_directory(dir);
}

}  // namespace

std::tm backup_now() {
  std::tm local{};
  if (const char* set = std::getenv("HOBBYDEX_NOW"); set && is_backup_name(set)) {
    const char* end = strptime(set, "%Y-%m-%d-%H%M%S", &local);
    if (end && *end == '\0') {
      local.tm_isdst = -1;
      std::tm checked = local;
      if (std::mktime(&checked) != -1) return local;
    }
    local = {};
  }
  const std::time_t now = std::time(nullptr);
  localtime_r(&now, &local);
  return local;
}

std::string backup_name(const std::tm& t) {
  char name[64];
  std::snprintf(name, sizeof name, "%s/%04d-%02d-%02d-%02d%02d%02d", kBackupDirectory,
                t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  return name;
}

std::string local_backup_name() {
  return backup_name(backup_now());
}

// Checks the shape only, not the calendar: "9999-99-99-999999" passes. The fixed width with
// leading zeros is what makes text order equal time order.
bool is_backup_name(const std::string& name) {
  static constexpr std::string_view kForm = "0000-00-00-000000";
  if (name.size() != kForm.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    const bool digit = name[i] >= '0' && name[i] <= '9';
    if (kForm[i] == '-' ? name[i] != '-' : !digit) return false;
  }
  return true;
}

bool backup_collection(const std::string& dest, std::string& error) {
  // Every file is opened first, so that nothing is made for a directory without a collection.
  std::vector<std::unique_ptr<Source>> sources;
  for (const platform::IndexedFile* program_file : all_files()) {
    const platform::FileSpec* spec = &program_file->spec();
    sources.push_back(std::make_unique<Source>(*spec));
    platform::IndexedFile& file = sources.back()->file;
    file.open_read_only();
    // A collection of an earlier version has no checklists: its backup has none either.
    if (is_checklist_file(*program_file) &&
        platform::error_code() == platform::StoreError::kFileNotFound) {
      sources.pop_back();
      continue;
    }
    if (platform::error_code() != platform::StoreError::kOk) {
      const bool none = program_file == &CARDFILE &&
                        platform::error_code() == platform::StoreError::kFileNotFound;
      error = none ? "no collection here" : file.name() + ": " + platform::error_text();
      return false;
    }
  }
  struct stat st;
  if (lstat(dest.c_str(), &st) == 0) {
    error = dest + ": already exists";
    return false;
  }
  const fs::path target(dest);
  fs::path parent = target.parent_path();
  if (parent.empty()) parent = ".";
  if (parent == kBackupDirectory && ::mkdir(kBackupDirectory, 0777) != 0 && errno != EEXIST) {
    error = dest + ": " + std::strerror(errno);  // a read-only collection, say
    return false;
  }
  std::string temp = (parent / (target.filename().string() + ".partial-XXXXXX")).string();
  if (!mkdtemp(temp.data())) {
    error = dest + ": " + std::strerror(errno);
    return false;
  }
  ::chmod(temp.c_str(), 0755);
  std::error_code ec;
  for (auto& source : sources) {
    source->file.backup_to(temp);
    if (platform::error_code() != platform::StoreError::kOk) {
      const platform::StoreError& failed = platform::store_error();
      error = !failed.detail.empty() ? failed.detail : source->file.name() + ": " + failed.text;
      fs::remove_all(temp, ec);
      return false;
    }
    source->file.close();
  }
  if (!sync_files(temp) || std::rename(temp.c_str(), dest.c_str()) != 0) {
    error = dest + ": " + std::strerror(errno);
    fs::remove_all(temp, ec);
    return false;
  }
  sync_directory(parent.string());
  return true;
}

std::vector<std::string> dated_backups() {
  std::vector<std::string> out;
  std::error_code ec;
  // Without a backup directory the iterator is empty and so is the list.
  for (const auto& e : fs::directory_iterator(kBackupDirectory, ec)) {
    const std::string name = e.path().filename().string();
    if (is_backup_name(name) && e.is_directory(ec)) out.push_back(name);
  }
  std::sort(out.begin(), out.end());
  return out;
}

void prune_backups(size_t keep, const std::string& made) {
  const std::vector<std::string> all = dated_backups();
  // The order in which they go: those dated later than now, the furthest first, then the rest
  // from the lowest name on; the one just made never.
  const std::string now = backup_name(backup_now()).substr(std::strlen(kBackupDirectory) + 1);
  std::vector<std::string> order;
  for (auto b = all.rbegin(); b != all.rend(); ++b)
    if (*b > now && *b != made) order.push_back(*b);
  for (const std::string& b : all)
    if (b <= now && b != made) order.push_back(b);
  const size_t others_kept = keep > 0 ? keep - 1 : 0;
  for (size_t i = 0; i + others_kept < order.size(); ++i) {
    std::error_code ec;
    fs::remove_all(fs::path(kBackupDirectory) / order[i], ec);
  }
  // What a killed backup left under its temporary name goes too, once it has been untouched
  // for a day: a backup still being written (by another command) is younger than that.
  const auto day_ago = fs::file_time_type::clock::now() - std::chrono::hours(24);
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(kBackupDirectory, ec)) {
    const std::string name = e.path().filename().string();
    const size_t partial = name.find(".partial-");
    if (partial == std::string::npos || !is_backup_name(name.substr(0, partial))) continue;
    std::error_code stat_error;
    if (e.is_directory(stat_error) && e.last_write_time(stat_error) < day_ago && !stat_error)
      fs::remove_all(e.path(), stat_error);
  }
}
