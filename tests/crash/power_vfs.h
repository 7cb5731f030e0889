// A disk that loses power: an SQLite VFS over the default one that keeps, for every file it
// sees, what a sync has made durable and every write and truncation since, and which directory
// entries (a journal made, a file deleted) a directory sync has made durable. At the cut every
// call that would change a file fails and does nothing; materialize() then leaves on disk what
// a disk could hold after the power came back: each file as of its last sync with a random part
// of the later writes (each dropped, kept, or torn into the 512-byte sectors kept), and each
// directory entry as of the last directory sync (a journal deleted without one comes back).
//
// The real disk is never synced: what is durable is this model's to say.
#pragma once

#include <cstdint>
#include <random>

namespace power_vfs {

// Makes it SQLite's default VFS (once); from then on every file opened is watched.
void install();
// Cuts the power at the n-th call that changes a file or a directory (n >= 1), or never (0).
void cut_at(int64_t n);
// Cuts the power now.
void cut_now();
bool cut();
// The calls that change files counted since cut_at().
int64_t calls();
// After the cut (and once every connection is closed): writes what the disk holds after the
// power came back, as chosen by `rng`, and starts afresh with everything on disk durable.
void materialize(std::mt19937_64& rng);
// Takes everything on disk as durable (no cut), e.g. after a check that wrote.
void settle();

}  // namespace power_vfs
