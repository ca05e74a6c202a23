// The second game's effect particles as builder surfaces: sprites at world
// points, screen-space points, ribbons the game already projected and
// quads in the world or on the screen, with the console's colour scale and
// semi-transparency rates turned into blend modes. Enhanced effects of the
// graphics settings hide the console ones they replace, and the blood
// styles swap the console blood for modern drops or HD stains.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "assets/morvek2/effects.h"
#include "core/morvek2/effects.h"
#include "core/morvek2/effects/sprites.h"
#include "core/scene.h"
#include "pc/morvek2/native/render/builder.h"

namespace morvek_pc::morvek2::native::render {

using SpriteImage = morvek_assets::texture::Image;

// What `Builder::particles` draws from, all borrowed.
struct ParticleInputs {
    // Copied for the call, so that attached quads can look up world matrices.
    const morvek_core::scene::Scene& scene;
    const morvek_assets::morvek2::effects::Sprites& sprites;
    const morvek_core::morvek2::effects::Frame& effects;
    // The camera the simulation projected with.
    const Matrix& camera;
    // Of each effect-table and item-table image, 1 when every texel it
    // draws blends (`sprites::semi_transparent`); none known when empty.
    std::span<const uint8_t> semi_effects{};
    std::span<const uint8_t> semi_items{};
};

// A sprite's drawn scale in 4.12: its size already multiplied by the game
// camera's distance scale, so that a sprite twice as deep is half as large.
inline std::array<int16_t, 2> sprite_scale(const morvek_core::morvek2::effects::sprites::Drawing& drawing) {
    return drawing.screen;
}

// The blend mode a sprite or effect-table quad takes from its image when
// its own mode says "by image".
uint8_t image_blend(uint8_t image);

inline constexpr const char* kMissingSpriteImage = "Missing Morvek 2 effect sprite image";

}  // namespace morvek_pc::morvek2::native::render
