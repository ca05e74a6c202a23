// A sleeping-gas bomb: thrown, then a spreading cloud.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "assets/fields.h"
#include "assets/result.h"
#include "core/math/math.h"
#include "core/morvek2/items/context.h"
#include "core/morvek2/items/flight.h"
#include "core/random.h"

namespace morvek_core::morvek2::world::items {
struct ItemEffects;
}

namespace morvek_core::morvek2::items::sleep_bomb {

struct SleepBomb {
    static constexpr std::string_view variant_name = "SleepBomb";
    uint64_t owner = 0;
    flight::Flight flight;
    math::Matrix transform;
    int32_t age = 0;  // 0 while thrown, 1 from the update it bursts

    MORVEK_FIELDS(owner, flight, transform, age)
    bool operator==(const SleepBomb&) const = default;

    // One update of the bomb; whether it stays.
    morvek_assets::Result<bool> advance(size_t model, ItemContext& context, world::items::ItemEffects& effects,
                                        random::Random& random);
};

}  // namespace morvek_core::morvek2::items::sleep_bomb
