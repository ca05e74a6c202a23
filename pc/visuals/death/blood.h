// The presented state of a replayed death's own blood: the effect table and
// the body as they stood after the replay's last update. Made once per
// update and never changed afterwards, it is shared by reference count
// between the death system, the interpolation snapshots and the frames.
//
// The merging functions give the renderers the game's effect lists with the
// replay's blood in place of the game's own blood on the dead player's body.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "assets/fields.h"
#include "core/effects/effects.h"
#include "core/math/vector.h"

namespace morvek_pc::visuals::interpolation {
struct Frame;
}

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

// Combined slot indices: 0 to 199 the game's slots, 200 to 399 the
// presentation's slots 0 to 199.
inline constexpr size_t kWatched = morvek_core::effects::Effects::kLive;

// The frame's presentation; null without a frame or without blood in it.
const Presented* presented(const interpolation::Frame* frame);

// The game's billboards, without those on the presentation's coordinate
// when there is one, then the presentation's; pointers into both tables.
std::vector<const morvek_core::effects::Billboard*> billboards(const morvek_core::effects::Effects& effects,
                                                               const interpolation::Frame* frame);
// The same for the drawings.
std::vector<const morvek_core::effects::Drawing*> drawings(const morvek_core::effects::Effects& effects,
                                                           const interpolation::Frame* frame);
// One entry per combined slot, null for none: the game's first 200 slots
// (a slot on the presentation's coordinate reads as none), then, with a
// presentation, its first 200. A table shorter than that (a restored state
// is outside input) reads as none past its end, so indices keep their
// meaning.
std::vector<const morvek_core::effects::Effect*> slots(const morvek_core::effects::Effects& effects,
                                                       const interpolation::Frame* frame);

}  // namespace morvek_pc::visuals::death::blood
