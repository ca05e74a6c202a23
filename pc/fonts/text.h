// One run of game text in the program's own font, placed in a virtual
// screen 240 units high whose origin is the centre of the target (y down).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "pc/render_effects/hud_layout.h"

namespace morvek_pc::fonts {

struct Text {
    std::string text;  // UTF-8, one line
    float x = 0;       // the left edge, or the centre when `centred`
    float y = 0;       // the top of the run
    std::array<uint8_t, 4> color{255, 255, 255, 255};
    float size = 0;
    float max_width = 0;
    bool centred = false;
    bool operator==(const Text&) const = default;
};

// An opaque colour from components in 0 to 1 (clamped; not a number is 0).
std::array<uint8_t, 4> color(float red, float green, float blue);

// The run moved and sized as the HUD element at its own point is.
Text placed(Text text, const render_effects::HudLayout& layout);

}  // namespace morvek_pc::fonts
