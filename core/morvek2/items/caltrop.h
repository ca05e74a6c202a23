// One caltrop of the four thrown together.
#pragma once

#include <cstdint>
#include <string_view>
#include <optional>

#include "assets/fields.h"
#include "core/morvek2/items/flight.h"

namespace morvek_core::morvek2::items::caltrop {

struct Caltrop {
    static constexpr std::string_view variant_name = "Caltrop";
    std::optional<uint64_t> owner;  // cleared when it lands
    flight::Flight flight;
    bool settled = false;

    MORVEK_FIELDS(owner, flight, settled)
    bool operator==(const Caltrop&) const = default;
};

}  // namespace morvek_core::morvek2::items::caltrop
