// One caltrop of the four thrown together.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <optional>

#include "assets/fields.h"
#include "assets/result.h"
#include "core/math/math.h"
#include "core/morvek2/actor.h"
#include "core/morvek2/items/context.h"
#include "core/morvek2/items/flight.h"
#include "core/random.h"

namespace morvek_core::morvek2::world::items {
struct ItemEffects;
}

namespace morvek_core::morvek2::items::caltrop {

struct Caltrop {
    static constexpr std::string_view variant_name = "Caltrop";
    std::optional<uint64_t> owner;  // cleared when it lands
    flight::Flight flight;
    bool settled = false;

    MORVEK_FIELDS(owner, flight, settled)
    bool operator==(const Caltrop&) const = default;

    // Four caltrops from four draws, each at 52 to 307: fanned over 67.5
    // degrees behind the thrower, or, thrown against a wall (actions 0x310
    // and 0x311), turning away from the aim from the point mirrored off the
    // thrower.
    static std::array<Caltrop, 4> scatter(uint64_t owner, const Vector3<int32_t>& point, const actor::Actor& thrower,
                                          const Vector3<int32_t>& aim, const math::Math& math,
                                          random::Random& random);
    // One update: flying until it lands (sound 53, ownerless from then on),
    // shown upright; a body's touch takes it, any collider that items do not
    // pass stops it.
    morvek_assets::Result<bool> advance(size_t model, ItemContext& context, world::items::ItemEffects& effects,
                                        random::Random& random);
};

}  // namespace morvek_core::morvek2::items::caltrop
