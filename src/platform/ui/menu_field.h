// The menu field: a list of items placed on the window, one of them highlighted.
//
// When the cursor enters the field the highlight goes to the item whose text equals the menu
// variable, or to the first item. Up/Down/Left/Right move to the nearest item in that
// direction (Up with nothing above leaves the field backward; Down with nothing below chooses
// the item); Home/End go to the first/last item; Tab/Shift-Tab step in item order, wrapping;
// a character goes to the next item (wrapping) whose text, leading blanks and letter case
// ignored, begins with it, or beeps. Enter chooses: choice() becomes the item's number and the
// variable its text. Esc leaves backward without a choice. An alerted key hands control back;
// any other key beeps.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/accept.h"
#include "platform/ui/types.h"

namespace platform {

struct MenuItem {
  int row, col;      // window position
  std::string text;  // code page 437
};

class MenuField : public Field {
 public:
  MenuField(std::vector<MenuItem> items, uint8_t normal, uint8_t selected, String<32>& variable);

  // The number of the item chosen when the field was last completed; 0 when it was left
  // without a choice.
  int choice() const { return choice_; }
  int highlighted() const { return highlight_; }

  void display(Acceptance& engine) override;
  Outcome edit(Acceptance& engine) override;
  Outcome complete(Acceptance& engine) override;

 private:
  void enter();
  void draw(Acceptance& engine) const;
  void choose();
  int nearest(int dr, int dc) const;
  int next_starting_with(int key) const;

  std::vector<MenuItem> items_;
  uint8_t normal_, selected_;
  String<32>& variable_;
  int highlight_ = 1;
  int choice_ = 0;
};

}  // namespace platform
