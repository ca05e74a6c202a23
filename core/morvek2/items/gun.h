// A gun shot: its end point and how far it reached.
#pragma once

#include <cstdint>
#include <string_view>

#include "assets/fields.h"
#include "core/math/vector.h"

namespace morvek_core::morvek2::items::gun {

using morvek_core::math::Vector3;

struct Gunshot {
    static constexpr std::string_view variant_name = "Gunshot";
    uint64_t owner = 0;
    Vector3<int32_t> position{};   // the wall it met or the end of its reach
    Vector3<int32_t> direction{};  // 4.12 unit
    int32_t distance = 0;          // 0 when a wall stopped it
    int32_t age = 0;

    MORVEK_FIELDS(owner, position, direction, distance, age)
    bool operator==(const Gunshot&) const = default;
};

}  // namespace morvek_core::morvek2::items::gun
