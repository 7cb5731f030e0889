// The record store on SQLite.
//
// An open logical file has one connection of its own: NAME.DAT is the main database, the note
// file is attached as "memo" and the key files as "k1", "k2", ... Every write is one transaction
// over all of them. Besides it, the bulk add opens a connection to each key file it fills (on
// the fill's thread), and a backup one to its copy.
//
// This file holds the public operations; each sets the error state and lets no exception out.
// The parts of IndexedFile::Impl are in the files beside this one (see store.h for the map).
#include "platform/store/store.h"

#include "platform/store/impl.h"

namespace platform {

using namespace store;

namespace {

// The kind of an operation, for the catch-all: what only reads (or only positions) tells a
// failure it did not expect as a read error, what writes as a write error.
enum class Kind : uint8_t { Read, Write };

// An operation that threw (memory ran out, say): a read also ends the read transaction, as a
// statement that failed does, so that the next read starts afresh; a write has been rolled back
// by its transaction already.
template <class File>
void failed(File& file, Kind kind) noexcept {
  if (kind == Kind::Read) {
    try {
      file.end_read();
    } catch (...) {
    }
  }
  set_error(kind == Kind::Read ? kReadError : kWriteError);
}

// Runs an operation, sets the error state from its result, and keeps every exception inside.
template <class File, class F>
void guarded(File& file, Kind kind, F&& f) {
  try {
    set_error(f());
  } catch (...) {
    failed(file, kind);
  }
}

}  // namespace

IndexedFile::IndexedFile(const FileSpec& spec, void* record, void* memo)
    : impl_(std::make_unique<Impl>(spec, record, memo)) {}

IndexedFile::~IndexedFile() = default;

const std::string& IndexedFile::name() const {
  return impl_->data_name;
}
const FileSpec& IndexedFile::spec() const {
  return impl_->spec;
}

void IndexedFile::open() {
  guarded(*impl_, Kind::Read, [&] { return impl_->do_open(); });
}
void IndexedFile::open_as_is() {
  guarded(*impl_, Kind::Read, [&] { return impl_->do_open(store::Older::AsIs); });
}
void IndexedFile::create() {
  guarded(*impl_, Kind::Write, [&] { return impl_->do_create(); });
}
void IndexedFile::rebuild_keys() {
  guarded(*impl_, Kind::Write, [&] { return impl_->do_rebuild(); });
}
void IndexedFile::release_hints() {
  if (impl_->db) sqlite3_db_release_memory(impl_->db);
}
void IndexedFile::close() {
  guarded(*impl_, Kind::Read, [&] {
    impl_->shutdown();
    return store::Error{kOk};
  });
}
void IndexedFile::remove_files() {
  guarded(*impl_, Kind::Write, [&] { return impl_->remove_files(); });
}
bool IndexedFile::is_open() const {
  return impl_->open;
}

void IndexedFile::set_start(int key) {
  guarded(*impl_, Kind::Read, [&] { return impl_->position(key, Edge::Start); });
}
void IndexedFile::set_end(int key) {
  guarded(*impl_, Kind::Read, [&] { return impl_->position(key, Edge::End); });
}
void IndexedFile::set_at_value(int key) {
  guarded(*impl_, Kind::Read, [&] { return impl_->position_at(key, std::nullopt); });
}
void IndexedFile::set_at_value(int key, RecordPointer pointer) {
  guarded(*impl_, Kind::Read, [&] { return impl_->position_at(key, pointer); });
}
void IndexedFile::set_record_order() {
  guarded(*impl_, Kind::Read, [&] { return impl_->position(-1, Edge::Start); });
}

void IndexedFile::read_next() {
  guarded(*impl_, Kind::Read, [&] { return impl_->read(Direction::Forward); });
}
void IndexedFile::read_previous() {
  guarded(*impl_, Kind::Read, [&] { return impl_->read(Direction::Backward); });
}
bool IndexedFile::eof() {
  try {
    return impl_->at_edge(Direction::Forward);
  } catch (...) {
    failed(*impl_, Kind::Read);
    return false;
  }
}
bool IndexedFile::bof() {
  try {
    return impl_->at_edge(Direction::Backward);
  } catch (...) {
    failed(*impl_, Kind::Read);
    return false;
  }
}
void IndexedFile::skip(int n) {
  guarded(*impl_, Kind::Read, [&] { return impl_->skip(n); });
}

bool IndexedFile::changed_elsewhere() {
  bool changed = false;
  guarded(*impl_, Kind::Read,
          [&] { return impl_->open ? impl_->changed_elsewhere(&changed) : kFileNotOpen; });
  return changed;
}
int64_t IndexedFile::largest(int field) {
  int64_t value = 0;
  guarded(*impl_, Kind::Read,
          [&] { return impl_->open ? impl_->largest(field, &value) : kFileNotOpen; });
  return value;
}

void IndexedFile::read_by_key(int key) {
  guarded(*impl_, Kind::Read, [&] { return impl_->read_key(key); });
}
void IndexedFile::read_by_pointer(RecordPointer pointer) {
  guarded(*impl_, Kind::Read, [&] { return impl_->read_pointer(pointer); });
}
RecordPointer IndexedFile::pointer() const {
  return impl_->current;
}

void IndexedFile::add() {
  guarded(*impl_, Kind::Write, [&] { return impl_->add(); });
}
void IndexedFile::change() {
  guarded(*impl_, Kind::Write, [&] { return impl_->change(); });
}
void IndexedFile::remove() {
  guarded(*impl_, Kind::Write, [&] { return impl_->remove(); });
}

void IndexedFile::clear(Clear how) {
  guarded(*impl_, Kind::Read, [&] {
    impl_->clear(how);
    return store::Error{kOk};
  });
}

int64_t IndexedFile::record_count() {
  try {
    if (!impl_->open) {
      set_error(kFileNotOpen);
      return 0;
    }
    return impl_->count();
  } catch (...) {
    failed(*impl_, Kind::Read);
    return 0;
  }
}

int64_t IndexedFile::tally() {
  try {
    if (!impl_->open) {
      set_error(kFileNotOpen);
      return 0;
    }
    return impl_->tally();
  } catch (...) {
    failed(*impl_, Kind::Read);
    return 0;
  }
}

void* IndexedFile::record_buffer() const {
  return impl_->record;
}

}  // namespace platform
