/*
 * Lets the user move a highlight over a list of items and stores the text of the chosen one in the
 * caller's variable. edit() first sets the highlight from the variable, then loops: draw, read a
 * key, and either move the highlight or leave with an outcome. highlight_ and choice_ are item
 * numbers counted from 1, which leaves 0 free to mean no item, both as a choice and as the result
 * of the two search methods.
 */
#include "platform/ui/menu_field.h"

#include <cctype>
#include <climits>
#include <cstdlib>

#include "platform/ui/keys.h"
#include "platform/ui/screen.h"

namespace platform {

// The base class is initialised before items_, so the first item's position is read before the
// list is moved from; an empty list falls back to position 1, 1. The variable is held by reference
// and must outlive the field.
MenuField::MenuField(std::vector<MenuItem> items, uint8_t normal, uint8_t selected,
                     String<32>& variable)
    : Field(items.empty() ? 1 : items.front().row, items.empty() ? 1 : items.front().col),
      items_(std::move(items)),
      normal_(normal),
      selected_(selected),
      variable_(variable) {}

void MenuField::enter() {
  highlight_ = 1;
  for (size_t i = 0; i < items_.size(); ++i)
    if (String<32>(items_[i].text) == variable_) {
      highlight_ = static_cast<int>(i) + 1;
      break;
    }
}

void MenuField::draw(Acceptance& engine) const {
  for (size_t i = 0; i < items_.size(); ++i) {
    const auto& item = items_[i];
    const bool on = static_cast<int>(i) + 1 == highlight_;
    engine.window().write(item.row, item.col, item.text, on ? selected_ : normal_);
  }
}

void MenuField::display(Acceptance& engine) {
  draw(engine);
}

// Needs a non-empty list, since it indexes items_ directly; edit() and complete() return early
// when there are no items.
void MenuField::choose() {
  choice_ = highlight_;
  variable_ = items_[highlight_ - 1].text;
}

// The nearest item in a direction: Up/Down look at the rows above/below (the closest row
// first, then the closest column); Left/Right at the same row.
int MenuField::nearest(int dr, int dc) const {
  const MenuItem& here = items_[highlight_ - 1];
  int best = 0;
  long best_score = LONG_MAX;
  for (size_t i = 0; i < items_.size(); ++i) {
    const MenuItem& it = items_[i];
    const int rows = it.row - here.row;
    const int cols = it.col - here.col;
    long score;
    if (dr != 0) {
      if (rows * dr <= 0) continue;
      // The factor 1000 makes row distance outweigh column distance: an item one row away and 30
      // columns off scores 1030 and beats one two rows away in the same column, at 2000. On equal
      // scores the earlier item wins, as only a lower score replaces the best.
      score = std::labs(rows) * 1000L + std::labs(cols);
    } else {
      if (rows != 0 || cols * dc <= 0) continue;
      score = std::labs(cols);
    }
    if (score < best_score) {
      best_score = score;
      best = static_cast<int>(i) + 1;
    }
  }
  return best;
}

int MenuField::next_starting_with(int key) const {
  const int n = static_cast<int>(items_.size());
  const int wanted = std::toupper(key);
  // The search starts after the highlighted item and reaches that item itself at step n, so a sole
  // match that is already highlighted is found again and does not beep. From item 3 of 4, the
  // order is 4, 1, 2, 3.
  for (int step = 1; step <= n; ++step) {
    const int i = (highlight_ - 1 + step) % n;
    const std::string& t = items_[i].text;
    size_t p = t.find_first_not_of(' ');
    if (p != std::string::npos && std::toupper(static_cast<unsigned char>(t[p])) == wanted)
      return i + 1;
  }
  return 0;
}

Outcome MenuField::complete(Acceptance& engine) {
  // The pass chooses the item that is highlighted now (F10 acts as Enter on it).
  if (items_.empty()) return Outcome::kForward;
  choose();
  draw(engine);
  return Outcome::kForward;
}

Outcome MenuField::edit(Acceptance& engine) {
  if (items_.empty()) return Outcome::kForward;
  enter();
  const int count = static_cast<int>(items_.size());
  for (;;) {
    draw(engine);
    screen().hide_cursor();
    const int key = engine.read_key();
    // Alerted keys are tested before the switch, so they take precedence over the field's own use
    // of the same key.
    if (engine.alerted(key)) return Outcome::kReturn;
    switch (key) {
      case kUp: {
        const int to = nearest(-1, 0);
        if (to == 0) {
          choice_ = 0;
          return Outcome::kBackward;
        }
        highlight_ = to;
        break;
      }
      case kDown: {
        const int to = nearest(1, 0);
        if (to == 0) {
          choose();
          draw(engine);
          return Outcome::kForward;
        }
        highlight_ = to;
        break;
      }
      case kLeft:
      case kRight: {
        const int to = nearest(0, key == kLeft ? -1 : 1);
        if (to != 0) highlight_ = to;
        break;
      }
      case kHome:
        highlight_ = 1;
        break;
      case kEnd:
        highlight_ = count;
        break;
      case kTab:
        highlight_ = highlight_ % count + 1;
        break;
      case kShiftTab:
        // Adding count keeps the remainder from going negative: with 4 items, item 1 gives 3 % 4 +
        // 1 = 4, and item 3 gives 5 % 4 + 1 = 2.
        highlight_ = (highlight_ + count - 2) % count + 1;
        break;
      case kEnter:
        choose();
        draw(engine);
        return Outcome::kForward;
      case kEsc:
        choice_ = 0;
        return Outcome::kBackward;
      default:
        if (is_character_key(key)) {
          const int to = next_starting_with(key);
          if (to != 0) {
            highlight_ = to;
            // Leaves the switch, so the beep below is reached only when nothing matched.
            break;
          }
        }
        beep();
        break;
    }
  }
}

}  // namespace platform
