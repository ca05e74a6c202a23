// A thrown grenade.
#pragma once

#include <cstdint>
#include <string_view>

#include "assets/fields.h"
#include "core/math/math.h"
#include "core/morvek2/items/flight.h"
#include "core/morvek2/items/projectile.h"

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
};

}  // namespace morvek_core::morvek2::items::grenade
