// The store's error state and its one table of numbers and texts, and how failed SQLite and
// system calls are told to the user.
//
// Each thread has an error state of its own: the calls a thread makes report to it alone, so
// that a thread working for another (the import's writer, a key file's fill) cannot change or
// garble what the other reads. A thread that hands work to another hands back that work's result
// itself.
#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>

#include "platform/store/impl.h"

namespace platform::store {

namespace {

StoreError& error_state() {
  thread_local StoreError state = [] {
    StoreError e;
    e.text.reserve(64);  // room for every text of the table: reporting allocates nothing
    return e;
  }();
  return state;
}

const char* text_for(int number) {
  switch (number) {
    case kOk:
      return "";
    case kFileNotFound:
      return "FILE NOT FOUND";
    case kAccessDenied:
      return "ACCESS DENIED";
    case kReadError:
      return "DISK READ ERROR";
    case kFileInUse:
      return "FILE IS IN USE";
    case kNotAvailable:
      return "RECORD NOT AVAILABLE";
    case kRecordNotFound:
      return "RECORD NOT FOUND";
    case kInvalidDataFile:
      return "INVALID DATA FILE";
    case kFileNotOpen:
      return "FILE NOT OPEN";
    case kDuplicateKey:
      return "CREATES DUPLICATE KEY";
    case kRebuildKeys:
      return "KEY FILE MUST BE REBUILT";
    case kInvalidMemo:
      return "INVALID MEMO FILE";
    case kMemoNotFound:
      return "MEMO FILE NOT FOUND";
    case kFileExists:
      return "FILE ALREADY EXISTS";
    case kNotAFile:
      return "NOT A FILE";
    case kNoPointerLeft:
      return "NO RECORD POINTER LEFT";
    case kWriteError:
      return "DISK WRITE ERROR";
    case kTempError:
      return "TEMP ERROR";
    default:
      return "UNKNOWN ERROR";
  }
}

// A detail noted for the next error of its number that is set. It is the process's, not a
// thread's: a key file filled on a thread of its own notes what its sort met, and the thread
// that began the work sets the error.
struct NotedDetail {
  std::mutex lock;
  int number = kOk;
  std::string text;
};
NotedDetail& noted_detail() {
  static NotedDetail noted;
  return noted;
}

bool has_detail(int number) {
  return number == kTempError || number == kInvalidDataFile || number == kInvalidMemo;
}

}  // namespace

void note_detail(Error number, std::string detail) noexcept {
  NotedDetail& noted = noted_detail();
  std::lock_guard<std::mutex> held(noted.lock);
  noted.number = number;
  noted.text.swap(detail);
}

Error temp_error(const std::string& dir, int e) noexcept {
  try {
    note_detail(kTempError, (dir.empty() ? std::string("/") : dir) + ": " + std::strerror(e));
  } catch (...) {
    note_detail(kTempError, {});
  }
  return kTempError;
}

void set_error(Error number) noexcept {
  StoreError& e = error_state();  // every read reports; most find the state clear already
  e.number = number;
  e.detail.clear();
  if (has_detail(number)) {
    NotedDetail& noted = noted_detail();
    std::lock_guard<std::mutex> held(noted.lock);
    if (noted.number == number) {
      e.detail.swap(noted.text);
      noted.number = kOk;
    }
  }
  if (number == kOk) {
    e.text.clear();
    return;
  }
  try {
    e.text.assign(text_for(number));  // within the reserved room
  } catch (...) {
    e.text.clear();
  }
}

namespace {

// What every failed SQLite call tells alike: no permission, or another program's lock; kOk
// for anything else.
Error access_or_lock_error(int rc) {
  switch (rc & 0xFF) {
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return kAccessDenied;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return kFileInUse;
    default:
      return kOk;
  }
}

}  // namespace

// A failed SQLite call while reading: what the user is told.
Error read_error(int rc) {
  if (const Error e = access_or_lock_error(rc); e != kOk) return e;
  switch (rc & 0xFF) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
    case SQLITE_SCHEMA:
    case SQLITE_MISMATCH:
      return kInvalidDataFile;
    default:
      return kWriteError;
  }
}

// A failed SQLite call while writing: the transaction has been rolled back. A file removed or
// renamed while open is not written (SQLite refuses it, since a journal could not find it
// again), and the user is told it is gone.
Error write_error(int rc) {
  if (rc == SQLITE_READONLY_DBMOVED) return kFileNotFound;
  if (const Error e = access_or_lock_error(rc); e != kOk) return e;
  switch (rc & 0xFF) {
    case SQLITE_CORRUPT:  // a damaged file, not a failing disk
    case SQLITE_NOTADB:
    case SQLITE_CONSTRAINT:  // only damage gives two records one pointer or a key entry twice
      return kInvalidDataFile;
    default:
      return kWriteError;
  }
}

// A failed SQLite call while opening a file: permission and locks are told as such, anything
// else means the file is not usable (`damaged` is the number for that file).
Error open_error(int rc, Error damaged) {
  if (const Error e = access_or_lock_error(rc); e != kOk) return e;
  switch (rc & 0xFF) {
    case SQLITE_NOMEM:
      return kWriteError;
    default:
      return damaged;
  }
}

Error errno_error(int e) {
  switch (e) {
    case ENOENT:
      return kFileNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
      return kAccessDenied;
    default:
      return kWriteError;
  }
}

}  // namespace platform::store

namespace platform {

const StoreError& store_error() {
  return store::error_state();
}
int error_code() {
  return store::error_state().number;
}
const std::string& error_text() {
  return store::error_state().text;
}
const char* store_error_text(int number) {
  return store::text_for(number);
}
void set_store_error(StoreError::Number number) {
  store::set_error(number);
}
void set_store_error(int number, std::string text) {
  StoreError& e = store::error_state();
  e.number = number;
  e.text.assign(text);  // keeps the room reserved for the texts of the table
  e.detail.clear();
}

}  // namespace platform
