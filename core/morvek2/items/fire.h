// Fire breath and the fire blasts it leaves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "assets/fields.h"
#include "assets/morvek2/collision.h"
#include "assets/result.h"
#include "core/math/math.h"
#include "core/math/vector.h"
#include "core/morvek2/collision.h"
#include "core/morvek2/terrain.h"
#include "core/random.h"

namespace morvek_core::morvek2::world::items {
struct ItemEffects;
}

namespace morvek_core::morvek2::items::fire {

using morvek_core::math::Vector3;

struct Breath {
    static constexpr std::string_view variant_name = "FireBreath";
    uint64_t owner = 0;
    Vector3<int32_t> position{};
    int32_t floor = 0;  // INT32_MIN when no floor was found
    int32_t age = 0;

    MORVEK_FIELDS(owner, position, floor, age)
    bool operator==(const Breath&) const = default;

    // Breath 512 ahead of the thrower at `position`, at the height of the
    // floor under the thrower (the smallest 32-bit value without one): the
    // powder's probe and placement.
    static morvek_assets::Result<Breath> begin(uint64_t owner, const Vector3<int32_t>& position, int16_t yaw,
                                               const morvek_assets::morvek2::collision::Collision& terrain,
                                               morvek2::terrain::Cursor& cursor, const math::Math& math);
    // One update along the thrower's `yaw`: on ages 3, 7, 11 and 15 three
    // blasts 2048 ahead (straight, then 60 degrees to either side), each
    // burst 1024 higher, the first with sound 51; over after age 16.
    morvek_assets::Result<bool> advance(int16_t yaw, const math::Math& math, world::items::ItemEffects& effects,
                                        random::Random& random);
};

struct Blast {
    static constexpr std::string_view variant_name = "FireBlast";
    uint64_t owner = 0;
    Vector3<int32_t> position{};
    int32_t age = 0;

    MORVEK_FIELDS(owner, position, age)
    bool operator==(const Blast&) const = default;

    // Grows its collider by 512 on every axis per update, for four updates.
    morvek_assets::Result<bool> advance(size_t model, collision::Collision& collision);
};

}  // namespace morvek_core::morvek2::items::fire
