// A disk that fails on request: an SQLite VFS over the default one that counts every call that
// changes a file (a write, a truncation, a sync, the creation of a journal) and fails the n-th
// of them with an I/O error, as a full or failing disk would. Every other call goes through.
//
// install() makes it SQLite's default VFS, so every database opened afterwards goes through
// it; nothing is counted or failed until fail_at() or count() arms it. Reads are counted too,
// never failed.
#pragma once

#include <cstdint>

namespace fault_vfs {

void install();
// Counts the calls from now on and fails the n-th (n >= 1) and that one only.
void fail_at(int64_t n);
// Counts the calls from now on and fails none.
void count();
// Stops counting and failing.
void disarm();
// The calls counted since the last fail_at() or count().
int64_t calls();
// The reads (of any file) since the last fail_at() or count().
int64_t reads();
// True when the armed failure has happened.
bool failed();

}  // namespace fault_vfs
