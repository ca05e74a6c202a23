// Images and model materials for material-manager tests:
//
//     auto picture = morvek_test::image(3, 2, morvek_test::Alpha::Opaque);
//     auto material = morvek_test::own_material("0123", picture, morvek_test::scroll({1, 0}, 0, {64, 64}));
//
// Texel (x, y) has the colour (16 x + seed, 16 y, x + y) so every texel of a
// small image is told apart.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "assets/texture/vram.h"
#include "pc/visuals/models/material.h"
#include "pc/visuals/pixels.h"

namespace morvek_test {

enum class Alpha : uint8_t {
    Opaque,  // 255
    Semi,    // 128
    Hole,    // 0
    Mixed,   // by column: opaque, semi, hole, repeating
};

morvek_pc::visuals::pixels::Image image(uint32_t width, uint32_t height, Alpha alpha = Alpha::Opaque,
                                        uint8_t seed = 0);

morvek_assets::texture::TextureScroll scroll(std::array<int16_t, 2> step, uint32_t start,
                                             std::array<uint16_t, 2> wrap);

morvek_pc::visuals::models::Material own_material(
    std::string identity, morvek_pc::visuals::pixels::Image picture,
    std::optional<morvek_assets::texture::TextureScroll> scrolling = std::nullopt);

}  // namespace morvek_test
