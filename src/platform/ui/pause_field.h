// The pause field: a prompt that waits for one key.
//
// While it waits, the prompt is shown in its highlight colour (the cursor hidden); otherwise in
// its normal colour. Up, Shift-Tab and Esc leave it backward; an alerted key hands control
// back; any other key completes it with that key as the last key, and the procedure decides
// what the key means (a prompt that only Enter answers beeps at the rest and waits again).
// The completion pass passes it without a key.
#pragma once

#include <string>

#include "platform/ui/accept.h"

namespace platform {

class PauseField : public Field {
 public:
  PauseField(int row, int col, std::string prompt_cp437, uint8_t normal, uint8_t highlight)
      : Field(row, col), prompt_(std::move(prompt_cp437)), normal_(normal), highlight_(highlight) {}

  void display(Acceptance& engine) override;
  Outcome edit(Acceptance& engine) override;

 private:
  std::string prompt_;
  uint8_t normal_, highlight_;
};

}  // namespace platform
