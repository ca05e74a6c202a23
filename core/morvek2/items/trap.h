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
};

}  // namespace morvek_core::morvek2::items::trap
