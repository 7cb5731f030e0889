// The text box: a note of rows x columns characters edited as one text.
//
// Typing past the end of a row continues on the next; the last position stays put. Enter
// moves to the first column of the next row; on the last row it moves to that row's first
// column, and Enter or Down given in the first column of the last row completes the box
// forward. Down moves one row down, Up one row up; Up on the first row leaves the box
// backward. Left and Right move through the whole text, Home and End within the row;
// Backspace and Del close up the text. The options are those of the entry fields (upper case
// converts, left-justify removes leading blanks of the whole note on completion).
#pragma once

#include <string>

#include "platform/accept.h"
#include "platform/entry_field.h"
#include "platform/types.h"

namespace platform {

class TextBox : public Field {
 public:
  template <size_t N>
  TextBox(int row, int col, int rows, int cols, String<N>& variable, unsigned options,
          FieldColours colours = {})
      : Field(row, col), rows_(rows), cols_(cols), bytes_(variable.bytes), size_(N),
        options_(options), colours_(colours), text_(N, ' ') {
    static_assert(N > 0);
  }

  void display(Acceptance& engine) override;
  void update() override;
  Outcome edit(Acceptance& engine) override;
  Outcome complete(Acceptance& engine) override;

 private:
  void draw(Acceptance& engine, bool active) const;
  void finish(Acceptance& engine);

  int rows_, cols_;
  char* bytes_;
  size_t size_;
  unsigned options_;
  FieldColours colours_;
  std::string text_;  // rows_ * cols_ characters as the screen shows them
};

}  // namespace platform
