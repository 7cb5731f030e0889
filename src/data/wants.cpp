#include "data/wants.h"

#include "data/files.h"

namespace checklist {

Wants read_wants(std::optional<int64_t> checklist) {
  Wants out;
  if (!WANTS.is_open()) {
    platform::set_store_error(platform::StoreError::kOk);
    return out;
  }
  const auto each = [&] {
    out[{WNT::CHECKLISTNUMBER.value(), std::string(WNT::CARDNUMBER.trimmed())}] = {
        std::string(WNT::PLAYER.trimmed()), WNT::PRICE.value()};
    return true;
  };
  if (!checklist) {
    WANTS.scan(WNT::WANTKEY, each);
    return out;
  }
  // One checklist's wants are a stretch of the want key (checklist number, card number).
  WANTS.clear();
  if (!WNT::CHECKLISTNUMBER.set_scaled(*checklist)) return out;
  WANTS.scan_prefix(WNT::WANTKEY, 1, each);
  return out;
}

}  // namespace checklist
