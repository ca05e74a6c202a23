// What the per-frame item step hands every item kind for one frame: the
// stage, the items' terrain cursor, the math tables, the scene's models, the
// collision table and the player's actor. Built on the stack, owning nothing.
#pragma once

#include <cstddef>
#include <vector>

#include "assets/morvek2/collision.h"
#include "core/math/math.h"
#include "core/morvek2/collision.h"
#include "core/morvek2/terrain.h"
#include "core/scene.h"

namespace morvek_core::morvek2::items {

struct ItemContext {
    const morvek_assets::morvek2::collision::Collision& terrain;
    morvek2::terrain::Cursor& cursor;
    const math::Math& math;
    scene::Models& models;
    collision::Collision& collision;
    size_t player_id = 0;
};

}  // namespace morvek_core::morvek2::items
