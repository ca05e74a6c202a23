// A lure a guard follows instead of its idle program.
#pragma once

#include <cstdint>

#include "assets/fields.h"
#include "core/math/vector.h"

namespace morvek_core::morvek2::ai::bait {

struct Bait {
    uint64_t model = 0;  // scene model of the lure item
    morvek_core::math::Vector3<int32_t> position{};  // where it lies

    MORVEK_FIELDS(model, position)
    bool operator==(const Bait&) const = default;
};

}  // namespace morvek_core::morvek2::ai::bait
