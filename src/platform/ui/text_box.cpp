/*
 * Edits a fixed-size variable as rows held in one flat string, text_, where position at lies in
 * row at / cols_ and column at % cols_. display() loads text_ from the variable; edit() redraws
 * and reads a key in a loop, passing movement and deletion to row_key() and cursor_key(); finish()
 * justifies, stores and redraws. display() must run first, because the constructor sizes text_ by
 * the variable while the row arithmetic needs exactly rows_ * cols_ characters.
 */
#include "platform/ui/text_box.h"

#include <algorithm>
#include <optional>

#include "platform/ui/keys.h"
#include "platform/ui/screen.h"

namespace platform {

void TextBox::draw(Acceptance& engine, FieldLook look) const {
  for (int r = 0; r < rows_; ++r)
    engine.window().write(row() + r, col(), text_.substr(static_cast<size_t>(r) * cols_, cols_),
                          look == FieldLook::Active ? colours_.active : colours_.normal);
}

void TextBox::display(Acceptance& engine) {
  text_.assign(bytes_, size_);
  text_.resize(static_cast<size_t>(rows_) * cols_, ' ');
  loaded_ = text_;
  draw(engine, FieldLook::Normal);
}

void TextBox::update() {
  for (size_t i = 0; i < size_; ++i) bytes_[i] = i < text_.size() ? text_[i] : ' ';
}

void TextBox::finish(Acceptance& engine) {
  if ((options_ & kLeftJustify) && text_ != loaded_) {
    const size_t cols = static_cast<size_t>(cols_);
    for (size_t start = 0; start < text_.size(); start += cols) {
      const std::string line = text_.substr(start, cols);
      const size_t first = line.find_first_not_of(' ');
      // With 5 columns, "  AB " becomes "AB   ". The replacement is as long as the line it
      // replaces, so the offsets of later lines hold; a blank line gives an empty string, padded
      // back to blanks.
      std::string justified = first == std::string::npos ? std::string() : line.substr(first);
      justified.resize(cols, ' ');
      text_.replace(start, cols, justified);
    }
  }
  update();
  draw(engine, FieldLook::Normal);
}

void TextBox::type_at(size_t at, char ch, bool insert) {
  if (!insert) {
    text_[at] = ch;
    return;
  }
  // With 50 columns and at = 52, line_end is 100. The insertion pushes the row's last character
  // from 99 to 100, and erasing it there moves the following rows back into place.
  const size_t cols = static_cast<size_t>(cols_), line_end = (at / cols + 1) * cols;
  text_.insert(at, 1, ch);
  text_.erase(line_end, 1);  // the character pushed off the line's end
}

void TextBox::erase_at(size_t at) {
  const size_t cols = static_cast<size_t>(cols_), line_end = (at / cols + 1) * cols;
  text_.erase(at, 1);
  // The erasure pulled the next row's first character into this row's last position; the blank
  // inserted there pushes it back, so text_ keeps its length.
  text_.insert(line_end - 1, 1, ' ');
}

Outcome TextBox::complete(Acceptance& engine) {
  // Done before finish(), so a note altered by the conversion differs from loaded_ and is also
  // justified when that option is set.
  if (options_ & kUpper)
    for (char& c : text_) c = static_cast<char>(to_upper_cp437(static_cast<uint8_t>(c)));
  finish(engine);
  return Outcome::kForward;
}

// Enter, Down, Tab, Up and Shift-Tab: a move to another row, or out of the box.
std::optional<Outcome> TextBox::row_key(int key, TextEditor& editor, Acceptance& engine) {
  const size_t cols = static_cast<size_t>(cols_);
  const size_t last_row = static_cast<size_t>(rows_ - 1);
  const size_t at = editor.cursor(), r = at / cols, c = at % cols;
  switch (key) {
    case kEnter:
    case kDown:
      if (r < last_row) {
        editor.set_cursor((r + 1) * cols + (key == kDown ? c : 0));
      } else if (c != 0) {
        editor.set_cursor(r * cols);
      } else {
        finish(engine);
        return Outcome::kForward;
      }
      return std::nullopt;
    case kTab:
      finish(engine);
      return Outcome::kForward;
    case kUp:
      if (r != 0) {
        editor.set_cursor(at - cols);
        return std::nullopt;
      }
      // Leaving backward skips finish(): the edits stay in text_, but the variable is not written
      // here.
      draw(engine, FieldLook::Normal);
      return Outcome::kBackward;
    default:  // kShiftTab
      draw(engine, FieldLook::Normal);
      return Outcome::kBackward;
  }
}

// Left, Right, Home, End, Backspace and Del: within the text, or within the row.
void TextBox::cursor_key(int key, TextEditor& editor) {
  const size_t cols = static_cast<size_t>(cols_);
  const size_t at = editor.cursor(), r = at / cols, c = at % cols;
  switch (key) {
    case kLeft:
      if (at > 0) editor.set_cursor(at - 1);
      break;
    case kRight:
      editor.set_cursor(at + 1);
      break;
    case kHome:
      editor.set_cursor(r * cols);
      break;
    case kEnd: {
      const std::string line = text_.substr(r * cols, cols);
      const size_t last = line.find_last_not_of(' ');
      // Just after the last non-blank character, yet within the row: with 50 columns, a last
      // character in column 9 (counted from 0) gives 10, and a full row gives 49, not the next
      // row's start.
      editor.set_cursor(r * cols + (last == std::string::npos ? 0 : std::min(last + 1, cols - 1)));
      break;
    }
    case kBackspace:
      if (c > 0) {
        erase_at(at - 1);
        editor.set_cursor(at - 1);
      }
      break;
    default:  // kDel
      erase_at(at);
      break;
  }
}

Outcome TextBox::edit(Acceptance& engine) {
  if (options_ & kUpper)
    for (char& c : text_) c = static_cast<char>(to_upper_cp437(static_cast<uint8_t>(c)));
  // Copied after the upper-casing, so the conversion alone does not count as a change when Esc
  // compares.
  const std::string original = text_;
  TextEditor editor(text_, text_.size());
  Window& w = engine.window();
  const size_t cols = static_cast<size_t>(cols_);

  for (;;) {
    draw(engine, FieldLook::Active);
    const size_t at = editor.cursor();
    screen().place_cursor(w.screen_row(row()) + static_cast<int>(at / cols),
                          w.screen_col(col()) + static_cast<int>(at % cols));
    const int key = engine.read_key();
    if (engine.alerted(key)) return Outcome::kReturn;
    if (is_character_key(key)) {
      char ch = static_cast<char>(key);
      if (options_ & kUpper) ch = static_cast<char>(to_upper_cp437(static_cast<uint8_t>(ch)));
      type_at(at, ch, engine.insert_mode());
      editor.set_cursor(at + 1);
      continue;
    }
    switch (key) {
      case kIns:
        engine.set_insert_mode(!engine.insert_mode());
        break;
      case kEnter:
      case kDown:
      case kTab:
      case kUp:
      case kShiftTab:
        if (const std::optional<Outcome> left = row_key(key, editor, engine)) return *left;
        break;
      case kLeft:
      case kRight:
      case kHome:
      case kEnd:
      case kBackspace:
      case kDel:
        cursor_key(key, editor);
        break;
      case kEsc:
        // Esc after a change restores the starting text and stays in the box; with nothing to
        // undo, it leaves backward.
        if (text_ != original) {
          text_ = original;
          editor.set_cursor(0);
          break;
        }
        draw(engine, FieldLook::Normal);
        return Outcome::kBackward;
      default:
        beep();
        break;
    }
  }
}

}  // namespace platform
