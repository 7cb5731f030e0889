/*
 * Keeps one text between two screens and shows it once, centred over a window row; the next key
 * puts the covered cells back.
 */
#include "patterns/notice.h"

#include <vector>

#include "platform/ui/screen.h"

using namespace platform;

namespace {

std::string& left_text() {
  static std::string text;
  return text;
}

}  // namespace

void leave_notice(std::string cp437) {
  left_text() = std::move(cp437);
}

const std::string& pending_notice() {
  return left_text();
}

void show_notice(const Window& window, int row) {
  std::string text = std::move(left_text());
  // A moved-from string may still hold text, so it is emptied here to keep the showing to one.
  left_text().clear();
  if (text.empty()) return;
  const int left = window.screen_col(2), width = window.spec().width - 3;
  const int at = window.screen_row(row);
  if (width <= 0) return;
  std::vector<Cell> saved;
  for (int c = 0; c < width; ++c) saved.push_back(screen().cell(at, left + c));
  if (text.size() > static_cast<size_t>(width)) text.resize(static_cast<size_t>(width));
  // With 10 columns and 5 characters, 2 blanks go before the text and 3 after.
  std::string line((static_cast<size_t>(width) - text.size()) / 2, ' ');
  line += text;
  line.resize(static_cast<size_t>(width), ' ');
  screen().write(at, left, line, kNoticeColour);
  after_next_key([saved = std::move(saved), at, left] {
    for (size_t c = 0; c < saved.size(); ++c)
      screen().put(at, left + static_cast<int>(c), saved[c]);
  });
}
