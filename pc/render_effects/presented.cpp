#include "pc/render_effects/presented.h"

namespace morvek_pc::render_effects {

// The effect painters are not in this build: a frame has no effect
// geometry.
Geometry build_presented(Geometry out, const morvek_core::game::Game&, bool,
                         const std::optional<morvek_core::math::Matrix>&, bool, const visuals::models::Models*,
                         const visuals::interpolation::Frame*, const style::Style&) {
    out.vertices.clear();
    out.batches.clear();
    return out;
}

}  // namespace morvek_pc::render_effects
