// The cosmetic blood state: drops, pools, wounds and weapon coatings that
// follow the game's blood effects. Not in this build: nothing is kept.
#pragma once

#include <utility>
#include <vector>

#include <glm/mat4x4.hpp>

#include "assets/fields.h"
#include "assets/result.h"
#include "core/math/math.h"
#include "pc/render_effects/geometry.h"
#include "pc/renderer/decals.h"


namespace morvek_assets::checkpoint {
class Capture;
}
namespace morvek_core::game {
struct Game;
}
namespace morvek_pc::settings::blood {
struct Blood;
}
namespace morvek_pc::visuals::models {
class Models;
}
namespace morvek_pc::visuals::surfaces {
struct Surfaces;
}
namespace morvek_pc::visuals::interpolation {
struct Frame;
}

namespace morvek_pc::visuals::blood {

struct Blood {
    MORVEK_NO_FIELDS()
    bool operator==(const Blood&) const = default;

    // Into a rewind frame: its binary form, the stored marks shared.
    morvek_assets::Status capture(morvek_assets::checkpoint::Capture& capture) const;

    // Restyles, drops or trims the stored marks and clears weapon coatings
    // as the options require.
    void configure(const settings::blood::Blood&) {}
    // Removes every mark, drop and coating; nothing is stored yet.
    void clear() {}

    // Follows the game's blood effects one update.
    void tick(const morvek_core::game::Game&, const models::Models&, const surfaces::Surfaces&,
              const settings::blood::Blood&, const interpolation::Frame* /*frame*/) {}
    // The stored ground and wall marks, oldest first.
    std::vector<renderer::decals::Page> marks() const { return {}; }
    // The drops, streams and wounds of this frame, built into `buffer`
    // (emptied first, its capacity kept).
    render_effects::Geometry animated_geometry(const morvek_core::game::Game&, const models::Models&,
                                                       const interpolation::Frame* /*frame*/,
                                                       const glm::mat4& /*camera*/,
                                                       const std::optional<morvek_core::math::Matrix>& /*debug_view*/,
                                                       float /*blend*/, float /*wind*/,
                                                       std::vector<render_mesh::Vertex> buffer) const {
        buffer.clear();
        return {std::move(buffer), {}};
    }
};

}  // namespace morvek_pc::visuals::blood
