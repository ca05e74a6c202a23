// The cast's working state for one part visit: each cast actor's pose,
// computed on first use of the actor and kept for the rest of the visit
// (its equipment is drawn from it after every body part), and the actor
// whose body the shared skin poses were last set for.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "core/game/game.h"
#include "core/math/math.h"
#include "pc/visuals/appearance/cast.h"
#include "pc/visuals/appearance/presentation.h"
#include "pc/visuals/appearance/visit.h"
#include "pc/visuals/interpolation/interpolation.h"
#include "pc/visuals/mesh/visitors.h"

namespace morvek_pc::visuals::appearance::cast {

struct Pose {
    RenderedActor actor;  // body-part nodes, weapon-drawn flag, identity
    std::vector<morvek_core::math::Matrix> matrices;  // one per body part of the appearance
};

class CastFrame {
public:
    // `frame` may be null.
    CastFrame(const Cast& cast, const morvek_core::game::Game& game, const interpolation::Frame* frame,
              bool presented);

    // True when the part is a cast actor's and has been dealt with: a body
    // part visited in the cast body (when the filter takes it), a held
    // object or stowed weapon left out; false for the caller to handle.
    bool visit(const interpolation::Part& key, const Filter& filter, const render_mesh::PartCallback& visitor);

    // The poses computed so far, by actor identity.
    const std::map<uint64_t, Pose>& poses() const { return poses_; }

private:
    // The actor's pose, computed once per visit; none when the game holds
    // no such actor or cannot pose it.
    const Pose* pose(uint64_t identity, const Appearance& appearance);

    std::optional<uint64_t> skinned_;
    const Cast& cast_;
    const morvek_core::game::Game& game_;
    const interpolation::Frame* frame_;
    std::map<uint64_t, Pose> poses_;
    bool presented_;
};

}  // namespace morvek_pc::visuals::appearance::cast
