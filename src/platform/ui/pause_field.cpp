/*
 * Shows a prompt, waits for a single key and turns that key into an outcome for the engine.
 */
#include "platform/ui/pause_field.h"

#include "platform/ui/keys.h"
#include "platform/ui/screen.h"

namespace platform {

void PauseField::display(Acceptance& engine) {
  if (!prompt_.empty()) engine.window().write(row(), col(), prompt_, normal_);
}

Outcome PauseField::edit(Acceptance& engine) {
  if (!prompt_.empty()) engine.window().write(row(), col(), prompt_, highlight_);
  screen().hide_cursor();
  const int key = engine.read_key();
  // Restores the normal colour before the key is judged, so no way out leaves the prompt
  // highlighted.
  display(engine);
  if (engine.alerted(key)) return Outcome::kReturn;
  if (key == kUp || key == kShiftTab || key == kEsc) return Outcome::kBackward;
  return Outcome::kForward;
}

}  // namespace platform
