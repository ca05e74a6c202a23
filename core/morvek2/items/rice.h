// Thrown poisoned rice, which draws a nearby actor to it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <optional>

#include "assets/fields.h"
#include "core/math/math.h"
#include "core/morvek2/items/flight.h"

namespace morvek_core::morvek2::items::rice {

struct Rice {
    static constexpr std::string_view variant_name = "Rice";
    uint64_t owner = 0;
    std::optional<uint64_t> target;  // the actor drawn to it
    flight::Flight flight;
    math::Matrix transform;
    std::array<int16_t, 3> rotation{};
    // The floor was found at launch: a recycled model's floor does not
    // replace it.
    bool floor_initialized = false;

    MORVEK_FIELDS(owner, target, flight, transform, rotation, floor_initialized)
    bool operator==(const Rice&) const = default;
};

}  // namespace morvek_core::morvek2::items::rice
