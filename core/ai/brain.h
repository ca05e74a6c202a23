// The enemy controller's memory of one actor. Changing the actor's behaviour
// profile zeroes it together with the actor's pad.
#pragma once

#include <array>
#include <cstdint>

#include "assets/fields.h"

namespace morvek_core::ai {

struct Brain {
    std::array<int32_t, 2> chase{};
    uint8_t mode = 0;
    uint8_t flag = 0;
    uint8_t count = 0;
    uint8_t timer = 0;

    MORVEK_FIELDS(chase, mode, flag, count, timer)
    bool operator==(const Brain&) const = default;
};

}  // namespace morvek_core::ai
