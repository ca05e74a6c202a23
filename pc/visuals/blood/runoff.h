// A trail of blood running down a wall or a steep slope, one step an update,
// on the stage or on a moving object that takes blood (then in its space, so
// the trail follows the object).
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "assets/fields.h"
#include "pc/visuals/interpolation/interpolation.h"
#include "pc/visuals/surfaces/surfaces.h"

namespace morvek_pc::visuals::blood::runoff {

struct Runoff {
    std::optional<interpolation::Part> part;  // the receiver it runs on; none for the stage
    std::array<float, 3> position{};          // in the receiver's space, else the world's
    std::array<float, 3> normal{};            // the surface's there, in the same space
    float size = 0;                           // of the marks it leaves
    uint16_t life = 0;                        // steps left
    uint32_t seed = 0;                        // handed to every mark of the trail

    MORVEK_FIELDS(part, position, normal, size, life, seed)
    bool operator==(const Runoff&) const = default;
};

// The next point of a trail at `point` on a surface of `normal`, `step` down
// the slope: a wall met on the way, else the surface under the target,
// never water; none on level or overhanging ground, or when the point would
// climb more than half a unit, jump too far or face down.
std::optional<surfaces::Surfaces::Hit> downhill(const surfaces::Surfaces& surfaces, const std::array<float, 3>& point,
                                                const std::array<float, 3>& normal, float step);

}  // namespace morvek_pc::visuals::blood::runoff
