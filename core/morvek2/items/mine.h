// A land mine.
#pragma once

#include <cstdint>
#include <string_view>

#include "assets/fields.h"
#include "core/math/math.h"

namespace morvek_core::morvek2::items::mine {

struct Mine {
    static constexpr std::string_view variant_name = "Mine";
    uint64_t owner = 0;
    math::Matrix transform;
    int32_t floor = 0;
    int32_t age = 0;  // 0 while armed, 1 to 4 while exploding

    MORVEK_FIELDS(owner, transform, floor, age)
    bool operator==(const Mine&) const = default;
};

}  // namespace morvek_core::morvek2::items::mine
