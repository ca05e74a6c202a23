// A spear shot by a stage trap.
#pragma once

#include <cstdint>
#include <string_view>

#include "assets/fields.h"
#include "core/math/math.h"
#include "core/morvek2/items/flight.h"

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
};

}  // namespace morvek_core::morvek2::items::trap
