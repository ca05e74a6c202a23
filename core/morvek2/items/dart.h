// A poison dart.
#pragma once

#include <cstdint>
#include <string_view>

#include "assets/fields.h"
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
};

}  // namespace morvek_core::morvek2::items::dart
