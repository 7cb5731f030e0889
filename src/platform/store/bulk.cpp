// Many records added in one write transaction (an import): all of them, or none.
#include <sqlite3.h>

#include "platform/store/impl.h"

namespace platform {

using namespace store;

int IndexedFile::Impl::add_all(const std::function<bool()>& next) {
  if (!open) return kFileNotOpen;
  end_read();
  WriteTransaction tx(*this);
  int rc = tx.begin();
  if (rc != SQLITE_OK) return write_error(rc);
  int64_t added = 0;
  while (next()) {
    int64_t rid = 0;
    if (int e = insert_buffer(&rid); e != kOk) return e;
    ++added;
  }
  if ((rc = tx.commit()) != SQLITE_OK) return write_error(rc);
  data_tally += added;
  current = 0;
  drop_streams();
  to_start();
  return kOk;
}

void IndexedFile::add_all(const std::function<bool()>& next) {
  try {
    store::report(impl_->add_all(next));
  } catch (...) {
    impl_->rollback();
    store::report(kWriteError);
  }
}

}  // namespace platform
