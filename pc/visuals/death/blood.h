// The presented state of a replayed death's own blood: the effect table and
// the body as they stood after the replay's last update. Made once per
// update and never changed afterwards, it is shared by reference count
// between the death system, the interpolation snapshots and the frames.
#pragma once

#include <cstdint>
#include <memory>

#include "assets/fields.h"
#include "core/effects/effects.h"
#include "core/math/vector.h"

namespace morvek_pc::visuals::death::blood {

struct Presented {
    uint64_t coordinate = 0;  // scene coordinate of the replayed actor
    morvek_core::effects::Effects effects;
    bool resting = false;  // the body has come to rest
    morvek_core::math::vector::Vector3<int32_t> position{};

    MORVEK_FIELDS(coordinate, effects, resting, position)
    bool operator==(const Presented&) const = default;
};

using SharedPresented = std::shared_ptr<const Presented>;

}  // namespace morvek_pc::visuals::death::blood
