// The program's key codes, as the keyboard layer reports the last key.
//
// Printable characters are their code page 437 code (32 to 255); the other keys have fixed
// numbers above 255. A key the program has no code for (F11, Alt combinations, a typed
// character without a code page 437 form) arrives as kOtherKey, which every field answers
// with a beep.
#pragma once

namespace platform {

enum Key : int {
  kNoKey = 0,
  kOtherKey = 1,
  // Ctrl-C in any form the terminal sends it. The terminal backend ends the program on it (as
  // SIGINT would), so no field ever receives it.
  kCtrlC = 3,
  kEsc = 256,
  kEnter = 257,
  kBackspace = 258,
  kTab = 259,
  kHome = 261,
  kUp = 262,
  kPgUp = 263,
  kLeft = 265,
  kRight = 266,
  kEnd = 268,
  kDown = 269,
  kPgDn = 270,
  kIns = 271,
  kDel = 272,
  kShiftTab = 276,
  kCtrlEsc = 279,
  kCtrlEnter = 280,
  kCtrlPgUp = 284,
  kCtrlPgDn = 288,
  kF1 = 2049,
  kF2 = 2050,
  kF3 = 2051,
  kF4 = 2052,
  kF5 = 2053,
  kF6 = 2054,
  kF7 = 2055,
  kF8 = 2056,
  kF9 = 2057,
  kF10 = 2058,
};

constexpr bool is_character_key(int key) {
  return key >= 32 && key <= 255;
}

}  // namespace platform
