// The menu loop shared by the three menus.
//
// A menu is a window with two marker fields and a menu field (fields 1, 2 and 3). The loop
// alerts Ctrl-Esc and F10; Esc (back through field 1) or Ctrl-Esc leave the menu; Enter, F10
// or Down on the lowest item call the procedure of the highlighted item, after which the menu
// goes on with the highlight on that item. The menu variable lives as long as the loop, so a
// menu opened again starts on its first item. A menu may have extra keys, each calling its own
// procedure over the menu; the menu then goes on with the highlight where it was.
#pragma once

#include <string_view>
#include <vector>

#include "platform/ui/window.h"

struct MenuEntry {
  int row, col;           // window position of the item text
  std::string_view text;  // with its blanks, as the item shows it
  void (*procedure)();
};

struct MenuKey {
  int key;
  void (*procedure)();
};

struct MenuSpec {
  const platform::WindowSpec& window;
  std::vector<MenuEntry> items;
  uint8_t normal;    // item colour
  uint8_t selected;  // highlighted item colour
  // Called at the top of every cycle (the main menu shows today's date there).
  void (*each_cycle)(platform::Window&) = nullptr;
  std::vector<MenuKey> keys = {};
};

void run_menu(const MenuSpec& menu);
