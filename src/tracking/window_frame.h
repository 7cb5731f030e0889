// The frame of the windows over the whole collection (FIND CARDS, COLLECTION SUMMARY): the card
// lists' 22 x 78 at screen row 3, column 2, with their outer frame, shadow and colours, and
// "F-1 = HELP" and "ESC = EXIT" in its top corners; inside it 18 rows (3-20) and columns 2-76.
// Each window gives its own paints and labels, drawn over the frame's.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ui/window.h"

namespace tracking {

inline constexpr uint8_t kBackground = 0x4E;  // yellow on red
inline constexpr uint8_t kFrame = 0x40;       // black on red
inline constexpr uint8_t kHeading = 0x4F;     // bright white on red
inline constexpr uint8_t kBand = 0x0F;        // bright white on black
inline constexpr uint8_t kList = 0x70;        // black on white
inline constexpr uint8_t kMessage = 0x1E;     // yellow on blue: the card forms' message row

// The frame with the window's paints and labels after its own.
platform::WindowSpec framed_window(std::vector<platform::Paint> paints,
                                   std::vector<platform::Label> labels);

}  // namespace tracking
