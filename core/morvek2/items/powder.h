// Confusion powder lying on the floor ahead of the actor who scattered it.
#pragma once

#include <cstdint>
#include <string_view>

#include "assets/fields.h"
#include "core/math/vector.h"

namespace morvek_core::morvek2::items::powder {

using morvek_core::math::Vector3;

struct Powder {
    static constexpr std::string_view variant_name = "Powder";
    uint64_t owner = 0;
    Vector3<int32_t> position{};
    int32_t floor = 0;  // INT32_MIN when no floor was found
    int32_t age = 0;

    MORVEK_FIELDS(owner, position, floor, age)
    bool operator==(const Powder&) const = default;
};

}  // namespace morvek_core::morvek2::items::powder
