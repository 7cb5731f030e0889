// Backups of the collection in the current directory: a consistent copy of the five data files
// and the note file (not the key files: they are rebuilt when the copy is opened), made with
// SQLite's online backup, so also while the program runs on the collection.
//
// A backup is written into a temporary directory beside its destination and renamed to it
// when complete, so a backup that was killed never looks like one. Restoring is copying the
// six files into an empty directory and starting the program there.
#pragma once

#include <ctime>
#include <string>
#include <vector>

// The directory inside the collection that holds the backups named by date and time.
inline constexpr const char* kBackupDirectory = "BACKUP";

// "BACKUP/YYYY-MM-DD-HHMMSS" for a local time.
std::string backup_name(const std::tm& local);
// True for a name of that form (without the directory).
bool is_backup_name(const std::string& name);

// Copies the collection of the current directory into `dest`, which must not exist; its parent
// is created when it is the backup directory. False with the reason in `error`; nothing is
// left at `dest` then.
bool backup_collection(const std::string& dest, std::string& error);

// The dated backups in the backup directory, oldest first.
std::vector<std::string> dated_backups();
// Removes the oldest dated backups so that `keep` remain, and what killed backups left under
// their temporary names more than a day ago.
void prune_backups(size_t keep);
