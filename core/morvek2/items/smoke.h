// A smoke bomb: thrown, then a spreading cloud.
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
#include "core/morvek2/items/flight.h"
#include "core/morvek2/terrain.h"
#include "core/random.h"

namespace morvek_core::morvek2::world::items {
struct ItemEffects;
}

namespace morvek_core::morvek2::items::smoke {

struct Smoke {
    static constexpr std::string_view variant_name = "Smoke";
    uint64_t owner = 0;
    flight::Flight flight;
    math::Matrix transform;
    int32_t age = 0;  // 0 while thrown, 1 from the update it bursts

    MORVEK_FIELDS(owner, flight, transform, age)
    bool operator==(const Smoke&) const = default;

    // Smoke bursting on the ground 1536 ahead of `point`, or on the ground
    // at `point` itself when there is none ahead; none without either.
    static morvek_assets::Result<std::optional<Smoke>> place(
        uint64_t owner, int16_t yaw, const Vector3<int32_t>& point,
        const morvek_assets::morvek2::collision::Collision& terrain, morvek2::terrain::Cursor& cursor,
        const math::Math& math);
    // One update of the smoke; whether it stays.
    morvek_assets::Result<bool> advance(size_t model, ItemContext& context, world::items::ItemEffects& effects,
                                        random::Random& random);
};

}  // namespace morvek_core::morvek2::items::smoke
