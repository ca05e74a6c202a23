// Where the HUD's 320 × 240 design lands on a target. The screen plane maps
// its 240 lines onto the target's height, a fractional number of pixels per
// line at most sizes (4.5 at 1080), which draws nearest-neighbour texels
// unevenly, so that one digit looks different in two places. The HUD
// instead draws at a whole number of pixels per texel, in one of two ways:
// - `spread`: as large as the target's width allows, up to a 16:9 frame.
//   Each element keeps its side of the screen, laid out from the edge of the
//   half it sits in (the centre line for one on it) and spread from the
//   vertical centre line, so the enlarged design still fits the frame. The
//   second game's HUD, whose 5-line digits would be 15 pixels at 720.
// - `framed`: the largest whole step within the screen plane's, the design
//   centred. For a HUD that also lays out full-screen pictures, maps and
//   captions, which must stay whole.
#pragma once

#include <array>
#include <cstdint>

namespace morvek_pc::render_effects {

struct HudLayout {
    float unit = 1.0f;  // target pixels per screen-plane line
    float step = 1.0f;  // target pixels per HUD texel, whole from one pixel up
    bool from_edges = false;
    float scale() const { return step / unit; }

    bool operator==(const HudLayout&) const = default;

    // On a target of `width` × `height` pixels; a degenerate size keeps
    // the screen plane's own scale.
    static HudLayout spread(uint32_t width, uint32_t height);
    static HudLayout framed(uint32_t width, uint32_t height);

    // Where a point of the element whose reference point is `element`
    // lands, both in screen-plane lines from the centre (y down).
    std::array<float, 2> place(std::array<float, 2> point, std::array<float, 2> element) const;
};

}  // namespace morvek_pc::render_effects
