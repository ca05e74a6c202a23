// Snow footprints' helpers: the textures whose surfaces count as snow, so
// that the stages' own snowy ground takes footprints without modern snow.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include <glm/mat4x4.hpp>

#include "assets/fields.h"
#include "assets/result.h"
#include "pc/render_effects/geometry.h"
#include "pc/visuals/call_log.h"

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

// One foot on the ground at an update.
struct Contact {
    uint8_t kind = 0;       // 1 a foot
    uint16_t model = 0;     // the actor's model code
    size_t identity = 0;    // the actor instance's
    size_t part = 0;        // the foot's part
    std::array<float, 3> sole{};    // world units, negative Y up
    std::array<float, 3> facing{};  // the foot's forward axis
    bool operator==(const Contact&) const = default;
};

// The snow footprints: the marks left, oldest first, and where each
// tracked foot was at the last update. Not in this build: nothing is
// tracked, so both stay empty.
struct Footprints {
    std::deque<int> marks;
    std::map<size_t, int> positions;
    std::optional<uint64_t> begun;  // the update last begun
    CallLog log;

    // No mark is tracked in this build, so only the update is written.
    MORVEK_FIELDS(begun)
    bool operator==(const Footprints&) const = default;

    // Into a rewind frame: its binary form, the retained marks shared.
    morvek_assets::Status capture(morvek_assets::checkpoint::Capture& capture) const;

    void clear() {
        marks.clear();
        positions.clear();
    }
    // Starts update `tick` at the snow cover: whether footprints are laid
    // this update (the setting on and cover above 0.01, or baked snow). No
    // for an update already begun; the marks are cleared when `tick` does not
    // follow the last one begun.
    bool begin(uint64_t tick, const surfaces::Surfaces&, const settings::weather::Weather&, float snow);
    // Lays the marks of the update's feet.
    void contacts(std::span<const Contact> contacts, const surfaces::Surfaces&, const settings::weather::Weather&,
                  float snow);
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
