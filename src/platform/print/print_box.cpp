#include "platform/print/print_box.h"

#include "platform/ui/cp437.h"
#include "platform/ui/keys.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"

namespace platform {
namespace {

constexpr uint8_t kBoxAttr = 0x4F;    // bright white on red, as the stop box
constexpr uint8_t kTitleAttr = 0x4E;  // yellow on red
constexpr size_t kTextWidth = 58;

const WindowSpec& box_spec() {
  static const WindowSpec spec{
      .row = 9,
      .col = 9,
      .height = 9,
      .width = 64,
      .colour = kBoxAttr,
      .picture = {"╔════════════════════════════ PRINTER ═════════════════════════╗",
                  "║                                                              ║",
                  "║                                                              ║",
                  "║                                                              ║",
                  "║                                                              ║",
                  "║                                                              ║",
                  "║                                                              ║",
                  "║                                                              ║",
                  "╚══════════════════════════════════════════════════════════════╝"},
      .labels = {{1, 30, " PRINTER ", kTitleAttr}},
  };
  return spec;
}

// Cuts a text into lines of at most `width` characters at blanks (a word longer than a line
// is cut), at most `count` lines; the last line ends the text.
std::vector<std::string> wrap(std::string_view text, size_t width, size_t count) {
  std::vector<std::string> lines;
  while (!text.empty() && lines.size() < count) {
    if (text.size() <= width || lines.size() + 1 == count) {
      lines.emplace_back(text.substr(0, width));
      break;
    }
    size_t cut = text.rfind(' ', width);
    if (cut == std::string_view::npos || cut == 0) cut = width;
    lines.emplace_back(text.substr(0, cut));
    text.remove_prefix(cut);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  }
  return lines;
}

}  // namespace

std::vector<std::string> print_box_lines(std::string_view device, std::string_view reason) {
  std::vector<std::string> lines = {std::string(std::string_view(device).substr(0, kTextWidth))};
  for (std::string& line : wrap(reason, kTextWidth, 2)) lines.push_back(std::move(line));
  return lines;
}

namespace {

// Opens the box, shows the text and the prompt, and answers the first key that means
// something: Enter (true) or Esc (false).
bool ask(std::string_view device, std::string_view reason, std::string_view prompt) {
  const CursorState cursor = screen().cursor();
  Window box(box_spec());
  const std::vector<std::string> lines = print_box_lines(device, reason);
  for (size_t i = 0; i < lines.size(); ++i)
    box.write(3 + static_cast<int>(i), 4, utf8_to_cp437(lines[i]), kBoxAttr);
  box.write(7, static_cast<int>(33 - prompt.size() / 2), prompt, kBoxAttr);
  screen().hide_cursor();
  for (;;) {
    const int key = read_key();
    if (key == kEnter || key == kCtrlEnter || key == kEsc || key == kCtrlEsc) {
      screen().set_cursor(cursor);
      return key == kEnter || key == kCtrlEnter;
    }
    beep();
  }
}

}  // namespace

PrintBoxAnswer print_failure_box(std::string_view device, std::string_view reason) {
  return ask(device, reason, "Press Enter to try again, Esc to give up") ? PrintBoxAnswer::Retry
                                                                         : PrintBoxAnswer::GiveUp;
}

void print_notice_box(std::string_view device, std::string_view text) {
  static_cast<void>(ask(device, text, "Press Enter to continue"));
}

}  // namespace platform
