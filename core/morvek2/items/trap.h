// A spear shot by a stage trap.
#pragma once

#include <cstdint>
#include <string_view>

#include "assets/fields.h"
#include "core/math/math.h"
#include "assets/result.h"
#include "core/morvek2/items/context.h"
#include "core/morvek2/items/flight.h"
#include "core/random.h"

namespace morvek_core::morvek2::world::items {
struct ItemEffects;
}

namespace morvek_core::morvek2::items::trap {

struct Spear {
    static constexpr std::string_view variant_name = "Spear";
    flight::Flight flight;
    math::Matrix transform;
    int32_t age = 0;

    MORVEK_FIELDS(flight, transform, age)
    bool operator==(const Spear&) const = default;

    // A spear thrust from `origin` along `direction` at 400 a step, pointing
    // back along its flight.
    static Spear launch(const math::Vector3<int32_t>& origin, const math::Vector3<int32_t>& direction,
                        const math::Math& math);
    // One update of the thrust on scene model `model`: out for 5 updates,
    // a wait, back for 4, gone after 40; a body it strikes is struck once.
    // Whether it stays.
    morvek_assets::Result<bool> advance(size_t model, ItemContext& context, world::items::ItemEffects& effects,
                                        random::Random& random);
};

}  // namespace morvek_core::morvek2::items::trap
