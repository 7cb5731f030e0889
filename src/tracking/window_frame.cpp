/*
 * Builds the window description that the collection-wide windows share, from a picture of 21 rows
 * by 77 columns plus a shadow that fills out the 22 by 78. The picture's strings are made once and
 * outlive each spec; the caller's paints and labels are merged in per call.
 */
#include "tracking/window_frame.h"

#include <string>

using namespace platform;

namespace tracking {

namespace {

std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The frame's rows, made once: the window's picture points into them.
const std::vector<std::string>& frame_rows() {
  // Row 1 is two tabs of 14 columns with 49 blanks between: 14 + 49 + 14 = 77, the width of each
  // row.
  static const std::vector<std::string> rows = [] {
    std::vector<std::string> r;
    r.push_back("┌" + repeat("─", 12) + "┐" + repeat(" ", 49) + "┌" + repeat("─", 12) + "┐");
    r.push_back("│" + repeat(" ", 12) + "└" + repeat("─", 49) + "┘" + repeat(" ", 12) + "│");
    for (int row = 3; row <= 20; ++row) r.push_back("│" + repeat(" ", 75) + "│");
    r.push_back("└" + repeat("─", 75) + "┘");
    return r;
  }();
  return rows;
}

}  // namespace

WindowSpec framed_window(std::vector<Paint> paints, std::vector<Label> labels) {
  WindowSpec spec{.row = 3, .col = 2, .height = 22, .width = 78, .colour = kBackground};
  // The loop takes a reference because a copy would die with each pass.
  for (const std::string& r : frame_rows()) spec.picture.push_back(r);
  spec.paints = std::move(paints);
  const std::vector<Paint> frame = {
      {{1, 1, 1, 14}, kFrame}, {{1, 64, 1, 77}, kFrame},  {{2, 14, 2, 64}, kFrame},
      {{1, 1, 21, 1}, kFrame}, {{1, 77, 21, 77}, kFrame}, {{21, 1, 21, 77}, kFrame},
  };
  spec.paints.insert(spec.paints.end(), frame.begin(), frame.end());
  spec.shadows = {{2, 78, 22, 78}, {22, 3, 22, 77}};
  // See-through are the gap between the tabs (columns 15-63) and the corners the shadow misses.
  spec.transparent = {{1, 15, 1, 63}, {1, 78, 1, 78}, {22, 1, 22, 2}};
  spec.labels = {
      {2, 3, "F-1 = HELP", kBackground},
      {2, 66, "ESC = EXIT", kBackground},
  };
  spec.labels.insert(spec.labels.end(), labels.begin(), labels.end());
  return spec;
}

}  // namespace tracking
