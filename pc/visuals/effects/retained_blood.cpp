/*
 * Rebuilds each kept blood billboard as a world quad through world::billboard(), drops those for
 * which it returns none, and batches the rest in their given order, starting from an empty
 * Geometry.
 */
#include "pc/visuals/effects/retained_blood.h"

#include "core/game/game.h"
#include "pc/visuals/effects/world.h"

namespace morvek_pc::render_effects {

Geometry retained_blood(const morvek_core::game::Game& game, const morvek_core::math::Matrix& view,
                        const style::Style& style, std::span<const morvek_core::effects::Billboard> billboards) {
    std::vector<Surface> surfaces;
    surfaces.reserve(billboards.size());
    for (const auto& b : billboards)
        if (auto s = world::billboard(b, game.assets.images, view, style)) surfaces.push_back(std::move(*s));
    return surface_geometry_into(std::move(surfaces), {});
}

}  // namespace morvek_pc::render_effects
