// Snow footprints' helpers: the textures whose surfaces count as snow, so
// that the stages' own snowy ground takes footprints without modern snow.
#pragma once

#include <deque>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include <glm/mat4x4.hpp>

#include "assets/fields.h"
#include "assets/result.h"
#include "pc/render_effects/geometry.h"

namespace morvek_pc::visuals::pack {
struct Pack;
}

namespace morvek_assets::checkpoint {
class Capture;
}
namespace morvek_core::game {
struct Game;
}
namespace morvek_pc::settings::weather {
struct Weather;
}
namespace morvek_pc::visuals::models {
class Models;
}
namespace morvek_pc::visuals::surfaces {
struct Surfaces;
}

namespace morvek_pc::visuals::footprints {

// The built-in snow textures; with `use_pack`, each pack surface whose
// `snow` is given adds (true) or removes (false) its texture.
std::set<std::string> snow_materials(const pack::Pack& pack, bool use_pack);

// The built-in list's text: a sorted array of texture identities.
extern const std::string_view kSnowMaterials;

// The snow footprints: the marks left, oldest first, and where each
// tracked foot was at the last update. Not in this build: nothing is
// tracked, so both stay empty.
struct Footprints {
    std::deque<int> marks;
    std::map<size_t, int> positions;

    // Nothing is tracked in this build, so nothing is written.
    MORVEK_NO_FIELDS()
    bool operator==(const Footprints&) const = default;

    // Into a rewind frame: its binary form, the retained marks shared.
    morvek_assets::Status capture(morvek_assets::checkpoint::Capture& capture) const;

    void clear() {
        marks.clear();
        positions.clear();
    }
    // Follows the actors' feet one update at the given snow level.
    void tick(const morvek_core::game::Game&, const models::Models&, const surfaces::Surfaces&,
              const settings::weather::Weather&, float /*snow*/) {}
    // The marks seen by the camera, bent by `wind` (0 to 1).
    render_effects::Geometry geometry(const settings::weather::Weather&, const glm::mat4& /*camera*/,
                                      float /*wind*/) const {
        return {};
    }
};

}  // namespace morvek_pc::visuals::footprints
