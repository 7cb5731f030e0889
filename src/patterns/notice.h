// The one-line box a form leaves for the list it returns to (a card saved that completes a
// number of a checklist): the list shows it over its key-hint row until the next key, which
// then acts as usual.
#pragma once

#include <string>

#include "platform/ui/window.h"

inline constexpr uint8_t kNoticeColour = 0x1F;  // bright white on blue

// Leaves a text (code page 437) for the next list to show; an empty text leaves none.
void leave_notice(std::string cp437);
// The text left and not shown yet.
const std::string& pending_notice();
// Shows the text left, if any, centred over row `row` of the window between its frame's sides
// (columns 2 to width - 2) until the next key takes the box away; the text is shown once.
void show_notice(const platform::Window& window, int row);
