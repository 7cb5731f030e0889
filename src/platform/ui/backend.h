// The device behind the screen grid: a terminal or, for tests, a headless stand-in.
//
// The program draws only into the in-memory grid (screen.h). A backend shows that grid, reads
// keys as the program's key codes (keys.h), beeps and tells the time. Exactly one backend is
// installed at a time (set_backend); the terminal backend lives in terminal.h, the headless
// one in headless.h.
#pragma once

#include <array>
#include <cstdint>

#include "platform/ui/types.h"

namespace platform {

constexpr int kScreenRows = 25;
constexpr int kScreenCols = 80;

// One screen cell: a code page 437 character and a PC text attribute (low nibble foreground,
// bits 4-6 background, bit 7 blink).
struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};
using Grid = std::array<std::array<Cell, kScreenCols>, kScreenRows>;  // [row-1][col-1]

struct CursorState {
  int row = 1;  // 1-based screen position
  int col = 1;
  bool visible = false;
  friend bool operator==(const CursorState&, const CursorState&) = default;
};

class Backend {
 public:
  virtual ~Backend() = default;
  // Shows the grid and the cursor. Called before the program waits for a key; a terminal
  // sends only the cells that changed since the last call.
  virtual void show(const Grid& grid, const CursorState& cursor) = 0;
  // The next key, waiting for it. A terminal that receives SIGINT, SIGTERM or SIGHUP while
  // waiting ends the program (end_program) with the terminal restored.
  virtual int read_key() = 0;
  // The key waiting to be read, without taking it; kNoKey when none is waiting.
  virtual int peek_key() = 0;
  // Waits up to `hundredths` hundredths of a second for a key; true when one is waiting.
  virtual bool wait_for_key(int hundredths) = 0;
  // The default beep (150 Hz for 16 hundredths of a second on a PC).
  virtual void beep() = 0;
  // Time of day in hundredths of a second since midnight.
  virtual int64_t clock() = 0;
  virtual Date today() = 0;
  // Shows the grid and waits until it can be seen whole: a terminal smaller than the screen
  // shows its message until it is made large enough (or the user leaves there).
  virtual void show_whole(const Grid& grid, const CursorState& cursor) { show(grid, cursor); }
};

Backend& backend();
// Installs the backend the program uses from now on (not owned).
void set_backend(Backend* backend);

}  // namespace platform
