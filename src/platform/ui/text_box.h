// The text box: a note of rows x columns characters, edited as that many lines.
//
// No text ever moves from one line to another. Typing overwrites (or, while Ins is on,
// inserts within the line, the line's last character dropping off); typing past the end of a
// row goes on at the first column of the next; the last position stays put. Backspace and Del
// close up the line they are on; Backspace in a line's first column changes nothing. Enter
// moves to the first column of the next row; on the last row it moves to that row's first
// column, and Enter or Down given in the first column of the last row completes the box
// forward. Down moves one row down, Up one row up; Up on the first row leaves the box
// backward. Left and Right move through the whole text (Left in a first column goes to the
// end of the line above), Home and End within the row. The options are those of the entry
// fields, applied to each line alone: upper case converts, left-justify removes a line's
// leading blanks on completion (a blank line stays blank). A note completed as it was stored
// is stored back byte for byte, so notes kept in another layout are never rearranged.
#pragma once

#include <optional>
#include <string>

#include "platform/ui/accept.h"
#include "platform/ui/entry_field.h"
#include "platform/ui/types.h"

namespace platform {

class TextBox : public Field {
 public:
  template <size_t N>
  TextBox(int row, int col, int rows, int cols, String<N>& variable, unsigned options,
          FieldColours colours = {})
      : Field(row, col),
        rows_(rows),
        cols_(cols),
        bytes_(variable.bytes),
        size_(N),
        options_(options),
        colours_(colours),
        text_(N, ' ') {
    static_assert(N > 0);
  }

  void display(Acceptance& engine) override;
  void update() override;
  Outcome edit(Acceptance& engine) override;
  Outcome complete(Acceptance& engine) override;

 private:
  void draw(Acceptance& engine, FieldLook look) const;
  void finish(Acceptance& engine);
  // Editing within the line of position `at`.
  void type_at(size_t at, char ch, bool insert);
  void erase_at(size_t at);
  // The keys of edit() that move to another row or leave the box (an Outcome when they leave),
  // and those that move or delete within the text.
  std::optional<Outcome> row_key(int key, TextEditor& editor, Acceptance& engine);
  void cursor_key(int key, TextEditor& editor);

  int rows_, cols_;
  char* bytes_;
  size_t size_;
  unsigned options_;
  FieldColours colours_;
  std::string text_;    // rows_ * cols_ characters as the screen shows them
  std::string loaded_;  // the note as display() last read it from the variable
};

}  // namespace platform
