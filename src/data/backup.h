// Backups of the collection in the current directory: a consistent copy of the seven data files
// and the two note files (not the key files: they are rebuilt when the copy is opened), made with
// SQLite's online backup, so also while the program runs on the collection.
//
// A backup is written into a temporary directory beside its destination and renamed to it
// when complete, so a backup that was killed never looks like one. Restoring is copying the
// nine files into an empty directory and starting the program there.
#pragma once

#include <ctime>
#include <string>
#include <vector>

// The directory inside the collection that holds the backups named by date and time.
inline constexpr const char* kBackupDirectory = "BACKUP";

// The local time backups take as now: HOBBYDEX_NOW when it holds one in the form of a backup's
// name (YYYY-MM-DD-HHMMSS: the tests set the clock so), else the system clock's.
std::tm backup_now();
// "BACKUP/YYYY-MM-DD-HHMMSS" for a local time.
std::string backup_name(const std::tm& local);
// The name of a backup made now (backup_now).
std::string local_backup_name();
// True for a name of that form (without the directory).
bool is_backup_name(const std::string& name);

// Copies the collection of the current directory into `dest`, which must not exist; its parent
// is created when it is the backup directory. Every copied file is proved by SQLite's integrity
// check before the copy is renamed to `dest`. False with the reason in `error` (the file's name
// first, for a file that cannot be read or whose copy fails the check); nothing is left at
// `dest` then.
bool backup_collection(const std::string& dest, std::string& error);

// The dated backups in the backup directory, by name (the oldest date first).
std::vector<std::string> dated_backups();
// Removes dated backups so that `keep` remain, never `made` (the one just made, a name that
// dated_backups() gives): first those dated later than now (made while the clock ran ahead),
// then those of the lowest names. Also what killed backups left under their temporary names
// more than a day ago.
void prune_backups(size_t keep, const std::string& made);
