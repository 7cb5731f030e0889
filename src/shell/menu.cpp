/*
 * Runs a menu window until the user leaves it, turning keys into procedure calls. Each cycle waits
 * in accept, then settles Ctrl-Esc, the extra keys and F10 before it looks at which field was
 * left. The highlight survives an extra key's procedure through the variable shared with the menu
 * field.
 */
#include "shell/menu.h"

#include "platform/ui/accept.h"
#include "platform/ui/keys.h"
#include "platform/ui/menu_field.h"

using namespace platform;

namespace {

// The first entry wins where a key is listed twice; null sends the key on to the F10 and field
// handling.
const MenuKey* extra_key(const MenuSpec& menu, int key) {
  for (const MenuKey& k : menu.keys)
    if (k.key == key) return &k;
  return nullptr;
}

}  // namespace

void run_menu(const MenuSpec& menu) {
  Window window(menu.window);
  screen().hide_cursor();
  String<32> variable;  // the item chosen last; blank: the highlight starts on the first item

  std::vector<MenuItem> items;
  for (const MenuEntry& e : menu.items) items.push_back({e.row, e.col, std::string(e.text)});

  Acceptance engine(window);
  // The order of creation gives the field numbers that select and the switch below rely on.
  engine.emplace<MarkerField>(1, 1);
  engine.emplace<MarkerField>(1, 1);
  auto& field = engine.emplace<MenuField>(std::move(items), menu.normal, menu.selected, variable);
  engine.display_all();

  for (;;) {
    if (menu.each_cycle) menu.each_cycle(window);
    engine.clear_alerts();
    engine.alert(kCtrlEsc);
    engine.alert(kF10);
    for (const MenuKey& k : menu.keys) engine.alert(k.key);
    const int at = engine.accept();
    const int key = engine.last_key();
    if (key == kCtrlEsc) return;
    if (const MenuKey* extra = extra_key(menu, key)) {
      // The highlight comes back to the item it was on.
      const int on = field.highlighted();
      // Items count from 1, so item 2 is items[1]; a number out of range leaves the variable as it
      // was.
      if (on >= 1 && on <= static_cast<int>(menu.items.size())) variable = menu.items[on - 1].text;
      extra->procedure();
      engine.select(3);
      continue;
    }
    if (key == kF10) {
      engine.update_all();
      engine.select(engine.current());
      engine.start_completion();
      continue;
    }
    switch (at) {
      case 1:
        if (key == kEsc) return;
        break;
      case 2:
        engine.select(key == kEsc ? 1 : 3);
        break;
      case 3:
        if (field.choice() >= 1 && field.choice() <= static_cast<int>(menu.items.size()))
          menu.items[field.choice() - 1].procedure();
        break;
      default:
        break;
    }
  }
}
