// The pieces of the presented effect geometry, each usable alone: the whole
// surface list before it becomes batches, and the quads of one retail
// drawing, world billboard, weapon trail and HUD sprite.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "assets/model/model.h"
#include "assets/texture/vram.h"
#include "core/actor/trail.h"
#include "core/effects/effects.h"
#include "core/game/hud.h"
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

namespace morvek_pc::render_effects::presented {

using Sprites = std::span<const morvek_assets::texture::Image>;

// The frame's surfaces in emission order, before sorting.
std::vector<Surface> surfaces(const morvek_core::game::Game& game, bool hud,
                              const std::optional<morvek_core::math::Matrix>& camera, bool blob_shadows,
                              const visuals::models::Models* models, const visuals::interpolation::Frame* presented,
                              const style::Style& style);

// The view every projection uses: the override, else the presented frame's,
// else the game's.
morvek_core::math::Matrix view(const morvek_core::game::Game& game,
                               const std::optional<morvek_core::math::Matrix>& camera,
                               const visuals::interpolation::Frame* presented);

// Whether a body's rig has the model's parts with the same parents, each
// parent found by its part number.
bool same_shape(std::span<const morvek_assets::model::Part> model, std::span<const morvek_assets::model::Part> body);
// A body offset as a whole translation step: nearest, saturated, NaN 0.
int32_t rounded_offset(float value);

// The billboard sprites drawn as screen quads from the game's camera.
bool billboard_kind(const morvek_core::effects::Graphic& graphic);

// One retail 2-D sprite; none when its sprite is not in the table.
std::optional<Surface> drawing_quad(const morvek_core::effects::Drawing& drawing, Sprites sprites,
                                    const style::Style& style);
// One world billboard projected to the screen; none outside depth 96 to
// 20016 or without its sprite.
std::optional<Surface> billboard_quad(const morvek_core::effects::Billboard& billboard, Sprites sprites,
                                      const morvek_core::math::Matrix& view, const style::Style& style);
// A weapon trail's segments, on screen or (with `world_view`) in the world.
void trail(std::vector<Surface>& surfaces, const morvek_core::actor::trail::Trail& trail, Sprites sprites,
           const morvek_core::math::Matrix* world_view);
// One HUD sprite at its depth layer.
Surface hud_sprite(const morvek_core::hud::Sprite& sprite);
// A full-frame screen quad.
Surface full_frame(const Vec3& colour, float z, float depth, uint8_t blend);

}  // namespace morvek_pc::render_effects::presented
