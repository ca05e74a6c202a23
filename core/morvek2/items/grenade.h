// A thrown grenade.
#pragma once

#include <cstdint>
#include <string_view>

#include "assets/fields.h"
#include "assets/result.h"
#include "core/math/math.h"
#include "core/morvek2/collision.h"
#include "core/morvek2/items/flight.h"
#include "core/morvek2/items/projectile.h"
#include "core/morvek2/world/item_effects.h"

namespace morvek_core::morvek2::items::grenade {

struct Grenade {
    static constexpr std::string_view variant_name = "Grenade";
    uint64_t owner = 0;
    flight::Flight flight;
    math::Matrix transform;
    projectile::Phase phase = projectile::Phase::Flying;
    int32_t age = 0;  // 256 once it explodes
    bool visible = false;

    MORVEK_FIELDS(owner, flight, transform, phase, age, visible)
    bool operator==(const Grenade&) const = default;

    // The blast of the grenade on scene model `model`: its collider burns,
    // its age jumps to 256, and the reduced explosion of kind 1 to emit.
    // "Missing Morvek 2 grenade collider" without a live collider, changing
    // nothing.
    morvek_assets::Result<world::items::effect::Explosion> explode(size_t model, collision::Collision& collision);
    // The same from a grenade set off by a blow: its collider strikes and
    // it flies again first.
    morvek_assets::Result<world::items::effect::Explosion> ignite(size_t model, collision::Collision& collision);
};

}  // namespace morvek_core::morvek2::items::grenade
