// What one pass over the item table remembers across its slots. Everything
// here is derived from the terrain map and the sine tables, which no item
// routine changes (the stage swaps its map only around an actor's update),
// so it holds for the whole pass; a pass keeps one and drops it after. It is
// never saved and changes no result.
#pragma once

#include <array>
#include <cstdint>

#include "core/math/math.h"
#include "core/math/vector.h"
#include "core/scene.h"
#include "core/terrain_cache.h"

namespace morvek_core::items {

struct PassMemo {
    // Floors under nearby points, result and cursor exactly as
    // terrain::level leaves them: a breath's blobs ask about one stretch of
    // floor.
    terrain::LevelCache floors;

    // Math::rotate_yxz of `angles`, built once for a run of equal angles.
    const math::Rotation& rotate_yxz(const math::Math& math, const math::Vector3<int16_t>& angles) {
        if (math_ != &math || !(angles == angles_)) {
            rotation_ = math.rotate_yxz(angles);
            math_ = &math;
            angles_ = angles;
        }
        return rotation_;
    }

private:
    const math::Math* math_ = nullptr;  // none: nothing built yet
    math::Vector3<int16_t> angles_{};
    math::Rotation rotation_{};
};

// The item orientation written into the slot's model: its rotation rebuilt
// from the slot's angles, through the pass's memo when there is one.
inline void orient(scene::Model& model, const std::array<int16_t, 3>& rotation, const math::Math& math,
                   PassMemo* memo) {
    const math::Vector3<int16_t> angles{rotation[0], rotation[1], rotation[2]};
    // set_local() with the translation kept, written in place: a whole frame
    // built beside it and copied in is read back before its pieces land.
    model.local.rotation = memo ? memo->rotate_yxz(math, angles) : math.rotate_yxz(angles);
    model.tick = 0;
}

}  // namespace morvek_core::items
