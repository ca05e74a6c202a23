// A coloured-rice marker.
#pragma once

#include <cstdint>
#include <string_view>
#include <optional>

#include "assets/fields.h"
#include "core/math/vector.h"

namespace morvek_core::morvek2::items::marker {

using morvek_core::math::Vector3;

struct Marker {
    static constexpr std::string_view variant_name = "Marker";
    uint64_t owner = 0;
    uint8_t color = 0;  // 0 to 4: also its slot in the table's markers
    Vector3<int32_t> position{};
    std::optional<int32_t> floor;  // once it stands on ground

    MORVEK_FIELDS(owner, color, position, floor)
    bool operator==(const Marker&) const = default;
};

}  // namespace morvek_core::morvek2::items::marker
