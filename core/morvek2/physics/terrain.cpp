/*
 * Runs the actor's probe at one point; if that fails, the error is passed on and the previous mask
 * is already lost.
 */
#include "core/morvek2/physics/terrain.h"

namespace morvek_core::morvek2::physics {

morvek_assets::Result<uint16_t> Terrain::sample(const math::Vector3<int32_t>& point, int16_t distance) {
    probe.material = 0;
    probe.blocked = 0;
    MORVEK_TRY(probe.sample(collision, cursor, rules, point, distance, options.avoid_water, options.ignore_steps));
    return probe.blocked;
}

}  // namespace morvek_core::morvek2::physics
