// A bleeding wound on a body part, in the part's own space.
#pragma once

#include <array>
#include <cstdint>

#include "assets/fields.h"
#include "pc/visuals/interpolation/interpolation.h"

namespace morvek_pc::visuals::blood::wounds {

struct Wound {
    interpolation::Part part;
    std::array<float, 3> offset{};
    std::array<float, 3> normal{};
    uint16_t age = 0;  // updates since it was made, saturating

    MORVEK_FIELDS(part, offset, normal, age)
    bool operator==(const Wound&) const = default;
};

}  // namespace morvek_pc::visuals::blood::wounds
