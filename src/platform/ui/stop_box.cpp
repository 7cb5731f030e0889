/*
 * Shows a message over the current screen and waits until a key settles it. stop_box() notes the
 * cursor, opens a Window that saves the cells beneath, then loops on read_key(); on Enter it puts
 * the cursor back, and the Window's destructor restores the cells.
 */
#include "platform/ui/stop_box.h"

#include "platform/ui/keys.h"
#include "platform/ui/program_end.h"
#include "platform/ui/window.h"

namespace platform {
namespace {

constexpr uint8_t kBoxAttr = 0x4F;    // bright white on red
constexpr uint8_t kTitleAttr = 0x4E;  // yellow on red

const WindowSpec& box_spec() {
  static const WindowSpec spec{
      .row = 10,
      .col = 16,
      .height = 7,
      .width = 50,
      .colour = kBoxAttr,
      .picture = {"╔═══════════════════ STOPPED ════════════════════╗",
                  "║                                                ║",
                  "║                                                ║",
                  "║                                                ║",
                  "║  Press Esc to quit program, Enter to continue  ║",
                  "║                                                ║",
                  "╚════════════════════════════════════════════════╝"},
      .labels = {{1, 21, " STOPPED ", kTitleAttr}},
  };
  return spec;
}

}  // namespace

std::string stop_box_text(std::string_view message) {
  std::string text = "'";
  text += message;
  text += '\'';
  // The text starts in column 3 of a box 50 wide, so 46 characters end in column 48, inside the
  // frame. A message longer than 44 characters loses its closing quote.
  if (text.size() > 46) text.resize(46);
  return text;
}

void stop_box(std::string_view message) {
  // Taken before hide_cursor(), so that Enter can give the caller its cursor back.
  const CursorState cursor = screen().cursor();
  Window box(box_spec());
  box.write(3, 3, stop_box_text(message), kBoxAttr);
  screen().hide_cursor();
  for (;;) {
    const int key = read_key();
    if (key == kEsc || key == kCtrlEsc) end_program(kStopExitCode);
    if (key == kEnter || key == kCtrlEnter) {
      screen().set_cursor(cursor);
      return;
    }
    beep();
  }
}

}  // namespace platform
