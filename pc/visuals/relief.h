// Surface relief: per-texel slope and height of a texture, from the pack's
// height map or inferred from painted brightness, one RGBA8 image per mip
// level (red and green the gradient, 128 flat; blue the height, 128 the
// middle).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "pc/visuals/pixels.h"

namespace morvek_pc::visuals::relief {

// A pack's relief rule for one texture, as pack.json states it. Not in this
// build: its fields; the template export leaves the table empty.
struct Rule {
    bool operator==(const Rule&) const = default;
};

// The pack's decoded surface rule of one texture.
struct Surface {
    pixels::SharedImage height;
    float strength = 1.0f;
    std::optional<std::pair<float, float>> world_tile;  // the texture is mapped from world x and z
    bool uv_tile = false;
    std::optional<bool> snow;
    bool operator==(const Surface&) const = default;
};

// The relief levels at the given sizes; empty when none can be derived.
// Nothing is derived yet: every caller takes its flat fill.
std::vector<pixels::Image> mips(const pixels::Image& source, const Surface* surface,
                                const std::vector<std::array<uint32_t, 2>>& sizes);

}  // namespace morvek_pc::visuals::relief
