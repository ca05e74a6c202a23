// A land mine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "assets/fields.h"
#include "assets/morvek2/collision.h"
#include "assets/result.h"
#include "core/math/math.h"
#include "core/morvek2/items/context.h"
#include "core/morvek2/terrain.h"
#include "core/random.h"
#include "core/morvek2/world/item_effects.h"

namespace morvek_core::morvek2::items::mine {

struct Mine {
    static constexpr std::string_view variant_name = "Mine";
    uint64_t owner = 0;
    math::Matrix transform;
    int32_t floor = 0;
    int32_t age = 0;  // 0 while armed, 1 to 4 while exploding

    MORVEK_FIELDS(owner, transform, floor, age)
    bool operator==(const Mine&) const = default;

    // A mine 512 ahead of `point` (moved there) on the ground found from
    // 1000 above; none on water or without ground, with sound 6 at the point
    // left in `effect` for the thrower's side to report.
    static morvek_assets::Result<std::optional<Mine>> place(
        uint64_t owner, int16_t yaw, math::Vector3<int32_t>& point,
        const morvek_assets::morvek2::collision::Collision& terrain, morvek2::terrain::Cursor& cursor,
        const math::Math& math, std::optional<world::items::ItemEffect>& effect);
    // One update: following its ground (gone once on water), touched by a
    // body or a striking fire or blade it explodes, then its collider grows
    // 1000 an update for four updates.
    morvek_assets::Result<bool> advance(size_t model, ItemContext& context, world::items::ItemEffects& effects,
                                        random::Random& random);
};

}  // namespace morvek_core::morvek2::items::mine
