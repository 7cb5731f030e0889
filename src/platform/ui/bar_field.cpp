#include "platform/ui/bar_field.h"

#include "platform/ui/keys.h"
#include "platform/ui/screen.h"

namespace platform {

int BarField::first_filled() const {
  for (int r = 1; r <= rows_; ++r)
    if (filled_(r)) return r;
  return 0;
}

int BarField::last_filled() const {
  for (int r = rows_; r >= 1; --r)
    if (filled_(r)) return r;
  return 0;
}

void BarField::paint(Acceptance& engine, int bar) const {
  Window& w = engine.window();
  for (int r = 1; r <= rows_; ++r) {
    const int sr = w.screen_row(row() + r - 1);
    screen().paint({sr, w.screen_col(col()), sr, w.screen_col(col() + width_ - 1)},
                   r == bar ? selected_ : normal_);
    if (r == bar && cell_width_ > 0)
      screen().paint({sr, w.screen_col(cell_col_), sr, w.screen_col(cell_col_ + cell_width_ - 1)},
                     cell_colour_);
  }
}

Outcome BarField::edit(Acceptance& engine) {
  if (first_filled() == 0) return Outcome::kReturn;  // an empty page: passed at once
  int bar = (index_ < 1 || index_ > rows_) ? 1 : index_;
  if (!filled_(bar)) bar = first_filled();

  // Moves one row in a direction, going on over empty rows; false when it would leave the
  // table (the bar then stays where it was).
  auto step = [&](int dir) {
    int r = bar + dir;
    while (r >= 1 && r <= rows_ && !filled_(r)) {
      const int next = r + dir;
      if (next < 1 || next > rows_) break;  // an empty edge row: the bar goes there
      r = next;
    }
    if (r < 1 || r > rows_) return false;
    bar = r;
    return true;
  };
  auto completes = [&] {
    index_ = bar;
    return Outcome::kReturn;
  };

  for (;;) {
    paint(engine, bar);
    const int key = engine.read_key();
    if (engine.alerted(key)) return completes();
    switch (key) {
      case kUp:
        if (bar == 1) return completes();
        step(-1);
        break;
      case kDown:
      case kTab:
      case kRight:
        if (bar == rows_) return completes();
        step(1);
        // Landing on an empty bottom row goes on as a move past the bottom: the field
        // completes there.
        if (!filled_(bar)) return completes();
        break;
      case kHome:
        bar = first_filled();
        break;
      case kEnd:
        bar = last_filled();
        break;
      case kShiftTab:
      case kLeft:
        if (bar == 1) {
          index_ = bar;
          return Outcome::kBackOne;
        }
        step(-1);
        break;
      case kEsc:
        return Outcome::kBackOne;
      case kEnter:
      case kBackspace:
      case kPgUp:
      case kPgDn:
      case kIns:
      case kDel:
      case kCtrlPgUp:
      case kCtrlPgDn:
        return completes();
      default:
        if (is_character_key(key)) return completes();
        beep();
        break;
    }
  }
}

}  // namespace platform
