// The HUD's screen sprites: positions in pixels from the centre of a
// 320 x 240 screen, x to the right, y downward.
#pragma once

#include <array>
#include <cstdint>

#include "assets/fields.h"
#include "assets/texture/vram.h"

namespace morvek_core::hud {

struct Sprite {
    morvek_assets::texture::Image image;
    std::array<uint16_t, 2> pivot{};              // rotation and scale centre inside the image
    std::array<int16_t, 2> position{};            // x, y
    std::array<int16_t, 2> scale{4096, 4096};     // 4.12
    int32_t rotation = 0;                         // 4096ths of a degree
    std::array<uint8_t, 3> color{128, 128, 128};  // 128 is neutral
    uint8_t blend = 0;                            // 0 opaque, 1, 2
    uint8_t depth = 0;                            // draw-order layer

    MORVEK_FIELDS(image, pivot, position, scale, rotation, color, blend, depth)
    bool operator==(const Sprite&) const = default;

    // Pivoted at the image's centre, unscaled, unrotated, neutral colour.
    static Sprite make(const morvek_assets::texture::Image& image, std::array<int16_t, 2> position) {
        Sprite sprite;
        sprite.image = image;
        sprite.pivot = {static_cast<uint16_t>(image.width / 2), static_cast<uint16_t>(image.height / 2)};
        sprite.position = position;
        return sprite;
    }
};

}  // namespace morvek_core::hud
