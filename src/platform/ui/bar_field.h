// The highlight bar: one field repeated over the rows of a table, its variable the bar index.
//
// Entering the field puts the bar on the row of the bar index (row 1 when the index is 0 or
// beyond the last row); a row that holds nothing moves it to the first filled row; with no
// row filled the field is passed at once (control returns as if it completed), so the browse
// sees an empty page. Keys:
//   Up / Down           move a row; on the top / bottom row the field completes with the key
//   Home / End          the first / last filled row
//   Tab, Right          down a row; on the bottom row the field completes
//   Shift-Tab, Left     up a row; on the top row the cursor goes back to the field before
//   Esc                 back to the field before; the bar index is not updated
//   Enter, Backspace, PgUp, PgDn, Ins, Del, Ctrl-PgUp, Ctrl-PgDn, characters 32-255 and
//   alerted keys        the field completes at once with that key
//   anything else       a beep
// A move that lands on an empty row goes on in the same direction, so the bar never rests on
// an empty row. Whenever the field completes, the bar index receives the bar's row.
#pragma once

#include <functional>

#include "platform/ui/accept.h"

namespace platform {

class BarField : public Field {
 public:
  // `row`, `col`: window position of the bar on the first row; `rows` rows of `width` columns.
  // `filled(i)` tells whether table row i (1-based) holds an entry.
  BarField(int row, int col, int rows, int width, uint8_t normal, uint8_t selected, int& index,
           std::function<bool(int)> filled)
      : Field(row, col),
        rows_(rows),
        width_(width),
        normal_(normal),
        selected_(selected),
        index_(index),
        filled_(std::move(filled)) {}

  int rows() const { return rows_; }
  int width() const { return width_; }
  // Paints every row in its normal colour and the bar's row reversed, with its cell.
  void paint(Acceptance& engine, int bar) const;
  // A cell of the bar in a colour of its own (window column, width): the bar's row shows it
  // there wherever the bar stands. Width 0: none.
  void set_cell(int col, int width, uint8_t colour) {
    cell_col_ = col;
    cell_width_ = width;
    cell_colour_ = colour;
  }

  Outcome edit(Acceptance& engine) override;
  Outcome complete(Acceptance&) override { return Outcome::kReturn; }

 private:
  int first_filled() const;
  int last_filled() const;

  int rows_, width_;
  uint8_t normal_, selected_;
  int cell_col_ = 0, cell_width_ = 0;
  uint8_t cell_colour_ = 0;
  int& index_;
  std::function<bool(int)> filled_;
};

}  // namespace platform
