#include "data/wants.h"

#include "data/files.h"

namespace checklist {

Wants read_wants(std::optional<int64_t> checklist) {
  Wants out;
  if (!WANTS.is_open()) {
    platform::set_store_error(platform::StoreError::kOk);
    return out;
  }
  WANTS.scan(WNT::WANTKEY, [&] {
    const int64_t number = WNT::CHECKLISTNUMBER.value();
    if (!checklist || number == *checklist)
      out[{number, std::string(WNT::CARDNUMBER.trimmed())}] = {std::string(WNT::PLAYER.trimmed()),
                                                               WNT::PRICE.value()};
    return true;
  });
  return out;
}

}  // namespace checklist
