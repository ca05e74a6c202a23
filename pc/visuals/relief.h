// Surface relief: per-texel slope and height of a texture, from the pack's
// height map or inferred from painted brightness, one RGBA8 image per mip
// level (red and green the gradient, 128 flat; blue the height, 128 the
// middle).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/fields.h"
#include "pc/visuals/pixels.h"

namespace morvek_pc::visuals::relief {

// A pack's relief rule for one texture, as pack.json states it; the loader
// checks the ranges as it turns it into a Surface.
struct Rule {
    std::optional<std::string> height;  // a PNG in the pack whose red is the height; none infers it
    float strength = 1.0f;
    std::optional<std::pair<float, float>> world_tile;
    bool uv_tile = false;
    std::optional<bool> snow;
    MORVEK_FIELDS(height, strength, world_tile, uv_tile, snow)
    static constexpr std::string_view json_name = "Rule";
    static constexpr bool json_defaults = true;
    static constexpr bool json_deny_unknown = true;
    bool operator==(const Rule&) const = default;
};

// The pack's decoded surface rule of one texture.
struct Surface {
    std::optional<pixels::SharedImage> height;  // never a null pointer when present
    float strength = 1.0f;
    std::optional<std::pair<float, float>> world_tile;  // the texture is mapped from world x and z
    bool uv_tile = false;
    std::optional<bool> snow;
    MORVEK_FIELDS(height, strength, world_tile, uv_tile, snow)
    bool operator==(const Surface&) const = default;
};

// The box blur of a row-major field: rows, then columns, each value the
// mean of the 2r + 1 samples centred on it, edge samples repeated.
std::vector<float> blur(const std::vector<float>& field, uint32_t width, uint32_t height, uint32_t radius);

// The height a texture's painting suggests: its local brightness detail
// around 0.5.
std::vector<float> inferred(const pixels::Image& texture);

// The field at another size: itself, exact block means for power-of-two
// reductions, else supersampled bilinear samples.
std::vector<float> resample(const std::vector<float>& field, uint32_t width, uint32_t height, uint32_t to_width,
                            uint32_t to_height);

// The relief map of one level from the full-resolution field: x slope,
// y slope, height, 255. A zero side gives an empty map.
pixels::Image level(const std::vector<float>& field, uint32_t width, uint32_t height, uint32_t to_width,
                    uint32_t to_height);

// The relief levels at the given sizes, in their order; empty for a
// texture under 4 pixels on a side or with a hole, or an empty height image.
std::vector<pixels::Image> mips(const pixels::Image& source, const Surface* surface,
                                const std::vector<std::array<uint32_t, 2>>& sizes);

}  // namespace morvek_pc::visuals::relief
