// A poison dart.
#pragma once

#include <cstdint>
#include <string_view>

#include "assets/fields.h"
#include "core/math/math.h"
#include "core/morvek2/items/flight.h"

namespace morvek_core::morvek2::items::dart {

struct Dart {
    static constexpr std::string_view variant_name = "Dart";
    uint64_t owner = 0;
    flight::Flight flight;
    int32_t distance = 0;  // flown so far
    bool trail = false;

    MORVEK_FIELDS(owner, flight, distance, trail)
    bool operator==(const Dart&) const = default;

    // A dart blown from `origin` along `direction` at 700 per update.
    static Dart launch(uint64_t owner, const math::Vector3<int32_t>& origin, const math::Vector3<int16_t>& direction,
                       const math::Math& math);
};

}  // namespace morvek_core::morvek2::items::dart
