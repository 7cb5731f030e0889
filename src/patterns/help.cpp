#include "patterns/help.h"

#include <string>

#include "patterns/form.h"
#include "platform/ui/cp437.h"
#include "platform/ui/keys.h"
#include "platform/ui/pause_field.h"
#include "platform/ui/screen.h"

using namespace platform;

namespace {

constexpr std::string_view kPrompt = "Press ESCape to clear help message";

bool covers(const Rect& r, int row, int col) {
  return row >= r.top && row <= r.bottom && col >= r.left && col <= r.right;
}

// The frames of the boxes as picture rows; cells outside the boxes stay blank.
std::vector<std::string> frame_rows(const HelpSpec& help) {
  std::vector<std::u32string> grid(help.height, std::u32string(help.width, U' '));
  for (const HelpBox& box : help.boxes) {
    const Rect& a = box.area;
    auto line = [&](int row, char32_t left, char32_t middle, char32_t right) {
      if (row < 1 || row > help.height) return;
      std::u32string& cells = grid[row - 1];
      for (int c = a.left; c <= a.right && c <= help.width; ++c)
        cells[c - 1] = c == a.left ? left : c == a.right ? right : middle;
    };
    line(a.top, U'╔', U'═', U'╗');
    for (int r = a.top + 1; r < a.bottom; ++r) line(r, U'║', U' ', U'║');
    for (int r : box.single_dividers) line(r, U'╟', U'─', U'╢');
    for (int r : box.double_dividers) line(r, U'╠', U'═', U'╣');
    line(a.bottom, U'╚', U'═', U'╝');
  }
  std::vector<std::string> rows;
  for (const std::u32string& cells : grid) {
    std::string row;
    for (char32_t ch : cells) append_utf8(row, ch);
    rows.push_back(std::move(row));
  }
  return rows;
}

// Each box casts its shadow one column to its right and one row below it, the row starting
// two columns in from the box's left edge.
std::vector<Rect> shadows(const HelpSpec& help) {
  std::vector<Rect> out;
  for (const HelpBox& box : help.boxes) {
    const Rect& a = box.area;
    out.push_back({a.top + 1, a.right + 1, a.bottom + 1, a.right + 1});
    out.push_back({a.bottom + 1, a.left + 2, a.bottom + 1, a.right + 1});
  }
  return out;
}

// Every run of window cells that neither a box nor a shadow covers: the caller's screen shows
// through there.
std::vector<Rect> show_through(const HelpSpec& help, const std::vector<Rect>& shade) {
  auto drawn = [&](int r, int c) {
    for (const HelpBox& box : help.boxes)
      if (covers(box.area, r, c)) return true;
    for (const Rect& s : shade)
      if (covers(s, r, c)) return true;
    return false;
  };
  std::vector<Rect> out;
  for (int r = 1; r <= help.height; ++r) {
    for (int c = 1; c <= help.width; ++c) {
      if (drawn(r, c)) continue;
      const int first = c;
      while (c < help.width && !drawn(r, c + 1)) ++c;
      out.push_back({r, first, r, c});
    }
  }
  return out;
}

// The prompt returned control: Enter (or the completion pass, which has no key) goes on to the
// last-field marker and so closes the window; any other key beeps and the prompt waits again.
void on_prompt(FormRun& form, int field) {
  const int key = form.engine.last_key();
  if (key == kEnter || key == kNoKey) return;
  beep();
  form.engine.select(field);
}

}  // namespace

void run_help(const HelpSpec& help) {
  const std::vector<std::string> rows = frame_rows(help);
  WindowSpec window{
      .row = help.row,
      .col = help.col,
      .height = help.height,
      .width = help.width,
      .colour = kHelpColour,
      .paints = help.bands,
      .shadows = shadows(help),
  };
  for (const std::string& r : rows) window.picture.push_back(r);
  window.transparent = show_through(help, window.shadows);
  for (const HelpBox& box : help.boxes)
    if (!box.title.empty())
      window.labels.push_back({box.area.top, box.area.left + 2, box.title, kHelpColour});
  for (const HelpText& t : help.texts) window.labels.push_back({t.row, t.col, t.text, t.attr});

  const FormSpec form{
      .window = window,
      .kind = FormKind::kHelp,
      .add_fields =
          [&help](Acceptance& engine) {
            engine.emplace<PauseField>(help.prompt_row, help.prompt_col, std::string(kPrompt),
                                       kHelpColour, kHelpPromptWaiting);
          },
      .on_field = on_prompt,
  };
  run_form(form);
}
