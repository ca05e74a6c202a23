// Retail blood stains that the cosmetic blood layer keeps after the game
// has dropped them, drawn as camera-facing world quads.
#pragma once

#include <span>

#include "core/effects/effects.h"
#include "core/math/math.h"
#include "pc/render_effects/geometry.h"
#include "pc/render_effects/style.h"

namespace morvek_core::game {
struct Game;
}

namespace morvek_pc::render_effects {

// The kept billboards in their order, stains first; a billboard nearer
// than 50 units or whose sprite the mission lacks is left out.
Geometry retained_blood(const morvek_core::game::Game& game, const morvek_core::math::Matrix& view,
                        const style::Style& style, std::span<const morvek_core::effects::Billboard> billboards);

}  // namespace morvek_pc::render_effects
