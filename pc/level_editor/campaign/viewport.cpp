/*
 * Turns a surface's cell bounds into four world-space corners, scaling cells and heights by ten.
 * The ramp code in the top two attribute bits picks the axis along which the height changes, and
 * corners() interpolates along it.
 */
#include "pc/level_editor/campaign/viewport.h"

namespace morvek_pc::level_editor::campaign::viewport {

namespace {

enum class Axis { Flat, X, Z };

// Attributes of 0x8000 give 2 here: a ramp along Z in the first game but along X in the second.
Axis ramp_axis(uint16_t attributes, bool second_game) {
    const unsigned bits = attributes >> 14;
    if (second_game) return bits == 2 ? Axis::X : bits == 3 ? Axis::Z : Axis::Flat;
    return bits == 1 ? Axis::X : bits == 2 ? Axis::Z : Axis::Flat;
}

// A surface of no extent along its ramp has no slope to show: drawn flat.
float fraction(float at, float low, float high) { return high == low ? 0.0f : (at - low) / (high - low); }

}  // namespace

std::array<Corner, 4> corners(const morvek_assets::terrain::Node& surface, bool second_game) {
    const float e = second_game ? 0.0f : 10.0f;
    const float x0 = 10.0f * float(surface.bounds[0]);
    const float z0 = 10.0f * float(surface.bounds[1]);
    const float x1 = 10.0f * float(surface.bounds[2]) + e;
    const float z1 = 10.0f * float(surface.bounds[3]) + e;
    const Axis axis = ramp_axis(surface.attributes, second_game);
    const auto corner = [&](float x, float z) {
        // With y 5 and dy 4 the height runs from 50 at the low edge to 90 at the far one.
        const float f = axis == Axis::X ? fraction(x, x0, x1) : axis == Axis::Z ? fraction(z, z0, z1) : 0.0f;
        return Corner{x, (float(surface.y) + float(surface.dy) * f) * 10.0f, z};
    };
    return {corner(x0, z0), corner(x1, z0), corner(x1, z1), corner(x0, z1)};
}

}  // namespace morvek_pc::level_editor::campaign::viewport
