// The HUD's bandage indicator, painted as a tilted rolled-bandage pictogram
// of flat quads instead of a texture.
#pragma once

#include <array>
#include <vector>

#include "pc/render_effects/geometry.h"

namespace morvek_core::game {
struct Game;
}

namespace morvek_pc::render_effects::bandage {

// The pictogram's 18 rectangles at a screen position (units of the
// 320 × 240 frame), each one surface at depth 0.
void draw_at(std::vector<Surface>& surfaces, std::array<float, 2> position, float scale, const Vec3& tint);

// The player's indicator where the HUD shows it, large while the item
// panel's cursor is on the bandage slot.
void draw(std::vector<Surface>& surfaces, const morvek_core::game::Game& game);

}  // namespace morvek_pc::render_effects::bandage
