// The one painter of game text: runs placed in a virtual screen 240 units
// high centred on a rectangle, drawn in the program font on the GUI's
// background layer (beneath every window) with a drop shadow.
#pragma once

#include <span>

#include "pc/fonts/text.h"

struct ImGuiContext;

namespace morvek_pc::fonts {

// In points, as the GUI places windows.
struct Rect {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
};

// Into the current frame of `context`, clipped to the rectangle and the
// screen. Runs that are wider than their `max_width` are shrunk once.
void paint(ImGuiContext& context, const Rect& rect, std::span<const Text> runs);

}  // namespace morvek_pc::fonts
