// A falling snowflake of the effect table.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "assets/fields.h"
#include "core/math/vector.h"

namespace morvek_core::effects::snow {

struct Snow {
    static constexpr std::string_view variant_name = "Snow";
    math::Vector3<int32_t> position{};
    std::array<int16_t, 3> velocity{};  // positive y falls
    int32_t ground = 0;   // the terrain height under the flake; it dies below it
    int32_t ceiling = 0;  // the height the terrain is probed from: the spawn height - 8000
    int32_t scale = 0;    // 4096 = 1.0

    MORVEK_FIELDS(position, velocity, ground, ceiling, scale)
    bool operator==(const Snow&) const = default;
};

}  // namespace morvek_core::effects::snow
