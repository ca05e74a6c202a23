// The frame's effect geometry from the main game's drawing state: retail
// 2-D sprites and world billboards, blob shadows, blood, ropes, trails,
// hinged and prop meshes, the HUD, fades and bars, and the enhanced
// combat effects that replace retail sprites.
#pragma once

#include <optional>

#include "core/math/math.h"
#include "pc/render_effects/geometry.h"
#include "pc/render_effects/style.h"

namespace morvek_core::game {
struct Game;
}
namespace morvek_pc::visuals::models {
class Models;
}
namespace morvek_pc::visuals::interpolation {
struct Frame;
}

namespace morvek_pc::render_effects {

// `out` is refilled and returned, keeping its capacity. `camera` overrides
// the game's view; `models` and `presented` may be null.
Geometry build_presented(Geometry out, const morvek_core::game::Game& game, bool hud,
                         const std::optional<morvek_core::math::Matrix>& camera, bool blob_shadows,
                         const visuals::models::Models* models, const visuals::interpolation::Frame* presented,
                         const style::Style& style);

// With the HUD, the game's camera, blob shadows and the default style.
Geometry build(const morvek_core::game::Game& game);

}  // namespace morvek_pc::render_effects
