// The one plain image type of the artwork side: RGBA8, rows top to bottom,
// no padding. Alpha 0 is a hole, 1 to 191 translucent (the console's
// semi-transparent texels arrive as 128), 192 and up opaque. Images are
// shared behind reference counting and never changed once shared.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "assets/fields.h"

namespace morvek_pc::visuals::pixels {

// One level of a mip chain: the opaque and the translucent layer, each
// with alpha 255 where it keeps a texel and (0, 0, 0, 0) elsewhere.
struct Mip {
    std::vector<uint8_t> opaque;
    std::vector<uint8_t> translucent;
    std::array<uint32_t, 2> size{};
    bool operator==(const Mip&) const = default;
};

struct Image {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;  // width × height × 4

    // A copy 2^n times wider and higher by Scale2x passes, n the index of
    // the factor's highest bit (0 or 1: a plain copy).
    Image upscale(uint16_t factor) const;
    // Level 0 at the image's size, each level half the last (never below
    // 1), down to 1 × 1.
    std::vector<Mip> mips() const;

    // A stored image whose pixel count is not width × height × 4 is refused:
    // every user indexes the pixels by the size.
    morvek_assets::Status validate() const;

    MORVEK_FIELDS(width, height, pixels)
    bool operator==(const Image&) const = default;
};

using SharedImage = std::shared_ptr<const Image>;

// The box reduction of RGBA8 pixels: an integer block average for whole
// ratios, else the area-weighted filter. Both sizes at least 1 × 1.
std::vector<uint8_t> downsample(std::span<const uint8_t> pixels, std::array<uint32_t, 2> from,
                                std::array<uint32_t, 2> to);
std::vector<uint8_t> area_filter(std::span<const uint8_t> pixels, std::array<uint32_t, 2> from,
                                 std::array<uint32_t, 2> to);

}  // namespace morvek_pc::visuals::pixels
