// The wants of the checklists: for a number of a checklist, the player on the card and the
// price one would pay for it (0: no price), as WANTS keeps them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace checklist {

struct Want {
  std::string player;  // code page 437, without padding
  int64_t price = 0;   // hundredths; 0: no price
};

// By checklist number and card number (as card_number_key() makes it).
using Wants = std::map<std::pair<int64_t, std::string>, Want>;

// Every want, or those of one checklist, read through WANTS' record buffer (which it changes).
// WANTS not open (a collection of an earlier version read beside the program): none. A failed
// read is told by the store's error state.
Wants read_wants(std::optional<int64_t> checklist = std::nullopt);

}  // namespace checklist
