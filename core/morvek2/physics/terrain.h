// The per-actor view of the stage the world update and the move control
// sample each frame: the grid and rules with the actor's own cursor, probe
// and probe options, borrowed for one call.
#pragma once

#include <cstdint>

#include "assets/morvek2/collision.h"
#include "assets/result.h"
#include "core/math/vector.h"
#include "core/morvek2/terrain/probe.h"
#include "core/morvek2/terrain/terrain.h"

namespace morvek_core::morvek2::physics {

struct Terrain {
    const morvek_assets::morvek2::collision::Collision& collision;
    const morvek_assets::morvek2::collision::Rules& rules;
    terrain::Cursor& cursor;
    terrain::probe::Probe& probe;
    const terrain::probe::Options& options;

    // The probe's new `blocked` mask. The material is cleared first, so the
    // centre's transition is judged from kind 0.
    morvek_assets::Result<uint16_t> sample(const math::Vector3<int32_t>& point, int16_t distance);
};

}  // namespace morvek_core::morvek2::physics
