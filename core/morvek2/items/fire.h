// Fire breath and the fire blasts it leaves.
#pragma once

#include <cstdint>
#include <string_view>

#include "assets/fields.h"
#include "core/math/vector.h"

namespace morvek_core::morvek2::items::fire {

using morvek_core::math::Vector3;

struct Breath {
    static constexpr std::string_view variant_name = "FireBreath";
    uint64_t owner = 0;
    Vector3<int32_t> position{};
    int32_t floor = 0;
    int32_t age = 0;

    MORVEK_FIELDS(owner, position, floor, age)
    bool operator==(const Breath&) const = default;
};

struct Blast {
    static constexpr std::string_view variant_name = "FireBlast";
    uint64_t owner = 0;
    Vector3<int32_t> position{};
    int32_t age = 0;

    MORVEK_FIELDS(owner, position, age)
    bool operator==(const Blast&) const = default;
};

}  // namespace morvek_core::morvek2::items::fire
