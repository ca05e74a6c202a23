// The napalm's own state; some kinds keep a thrown vector in `velocity`.
#pragma once

#include <array>
#include <cstdint>

#include "assets/fields.h"

namespace morvek_core::items::napalm {

struct Napalm {
    std::array<int16_t, 3> velocity{};
    uint8_t count = 0;

    MORVEK_FIELDS(velocity, count)
    bool operator==(const Napalm&) const = default;
};

}  // namespace morvek_core::items::napalm
