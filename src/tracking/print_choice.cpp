#include "tracking/print_choice.h"

#include "data/globals.h"
#include "patterns/form.h"
#include "platform/ui/menu_field.h"
#include "reports/want_list.h"

using namespace platform;

namespace {

constexpr uint8_t kPanel = 0x02;     // green on black, as the criterion pop-ups
constexpr uint8_t kItem = 0x70;      // black on white
constexpr uint8_t kSelected = 0x0F;  // bright white on black
constexpr uint8_t kArrow = 0x0E;     // yellow on black

const WindowSpec& choice_window() {
  static const WindowSpec spec{
      .row = 10,
      .col = 28,
      .height = 8,
      .width = 26,
      .colour = kPanel,
      .paints = {{{1, 1, 7, 25}, kPanel}},
      .shadows = {{8, 3, 8, 26}, {2, 26, 8, 26}},
      .transparent = {{1, 26, 1, 26}, {8, 1, 8, 2}},
      .labels = {{2, 4, "Use", kPanel},
                 {2, 8, "↑", kArrow},
                 {2, 10, "or", kPanel},
                 {2, 13, "↓", kArrow},
                 {2, 15, "and ENTER", kPanel},
                 {3, 6, "to print the...", kPanel}},
  };
  return spec;
}

}  // namespace

void print_checklists(std::optional<int64_t> checklist) {
  String<32> chosen;
  MenuField* menu = nullptr;
  int choice = 0;  // the item taken: the menu field lives only as long as the form
  const FormSpec form{
      .window = choice_window(),
      .kind = FormKind::kPopup,
      .add_fields =
          [&](Acceptance& e) {
            menu = &e.emplace<MenuField>(
                std::vector<MenuItem>{{5, 8, " WANT LIST "}, {6, 8, " TRADE LIST "}}, kItem,
                kSelected, chosen);
          },
      .on_field =
          [&](FormRun&, int field) {
            if (field == 2 && menu) choice = menu->choice();
          },
  };
  const int16_t request = REQUEST;
  REQUEST = request::kSelect;  // the pop-up answers 0 once an item is taken
  run_form(form);
  const bool taken = REQUEST == 0;
  REQUEST = request;
  if (!taken) return;
  if (choice == 1) reports::print_want_list(checklist);
  if (choice == 2) reports::print_trade_list(checklist);
}
