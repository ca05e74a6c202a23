// Confusion powder lying on the floor ahead of the actor who scattered it.
#pragma once

#include <cstdint>
#include <string_view>

#include "assets/fields.h"
#include "assets/morvek2/collision.h"
#include "assets/result.h"
#include "core/math/math.h"
#include "core/math/vector.h"
#include "core/morvek2/terrain.h"

namespace morvek_core::morvek2::items::powder {

using morvek_core::math::Vector3;

struct Powder {
    static constexpr std::string_view variant_name = "Powder";
    uint64_t owner = 0;
    Vector3<int32_t> position{};
    int32_t floor = 0;  // INT32_MIN when no floor was found
    int32_t age = 0;

    MORVEK_FIELDS(owner, position, floor, age)
    bool operator==(const Powder&) const = default;

    // Powder blown 512 ahead of the thrower at `position` along `yaw`, at
    // the height of the floor under the thrower (the smallest 32-bit value
    // without one): the fire breath's probe and placement.
    static morvek_assets::Result<Powder> blow(uint64_t owner, const Vector3<int32_t>& position, int16_t yaw,
                                              const morvek_assets::morvek2::collision::Collision& terrain,
                                              morvek2::terrain::Cursor& cursor, const math::Math& math);
};

}  // namespace morvek_core::morvek2::items::powder
