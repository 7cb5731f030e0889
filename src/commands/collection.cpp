/*
 * Opens, closes and reports on the collection's files as one set, always walking the list that
 * collection_files() returns. The outcome of a store call is read from the platform's shared error
 * state, so it must be looked at before another store call.
 */
#include "commands/collection.h"

#include <filesystem>
#include <system_error>

#include "data/files.h"

namespace commands {

std::vector<platform::IndexedFile*> collection_files() {
  return all_files();
}

std::string store_failure(const platform::IndexedFile& file) {
  const platform::StoreError& e = platform::store_error();
  // A temporary directory error names no file; without a detail the general text stands in.
  if (e.number == platform::StoreError::kTempError)
    return "temporary directory " + (e.detail.empty() ? e.text : e.detail);
  return file.name() + ": " + e.text;
}

bool open_for_reading(const std::string& dir, std::string& error) {
  for (platform::IndexedFile* f : collection_files()) {
    f->open_read_only();
    if (platform::error_code() == platform::StoreError::kOk) continue;
    // A collection of an earlier version has no checklists: they are read as empty.
    if (is_checklist_file(*f) && platform::error_code() == platform::StoreError::kFileNotFound)
      continue;
    // The reason is worded before the files are closed, because store_failure() reads the shared
    // store error.
    error = f == &CARDFILE && platform::error_code() == platform::StoreError::kFileNotFound
                ? "no collection in " + dir
                : store_failure(*f);
    close_collection();
    return false;
  }
  return true;
}

void close_collection() {
  for (platform::IndexedFile* f : collection_files()) f->close();
}

void remove_tree(const std::string& dir) {
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace commands
