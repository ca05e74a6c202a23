// Roof runoff's record: an edge where water left a roof and keeps dripping.
// The runoff step itself is the weather's (`Weather::update_runoff`).
#pragma once

#include <array>
#include <cstdint>

#include "assets/fields.h"

namespace morvek_pc::visuals::weather::runoff {

struct Eave {
    std::array<float, 3> position{};  // where the water left the roof
    std::array<float, 3> velocity{};  // given to each drip before fall and wind
    uint16_t timer = 0;               // updates to the next drip

    MORVEK_FIELDS(position, velocity, timer)
    bool operator==(const Eave&) const = default;
};

}  // namespace morvek_pc::visuals::weather::runoff
