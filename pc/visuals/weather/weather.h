// The weather simulation: rain, snow, splashes, bolts and the storm, with
// wetness and snow cover. Not in this build: a state holds nothing.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include <glm/mat4x4.hpp>

#include "assets/fields.h"
#include "audio/thunder.h"
#include "pc/render_effects/geometry.h"
#include "pc/visuals/call_log.h"

namespace morvek_pc::settings::weather {
struct Weather;
}
namespace morvek_pc::visuals::surfaces {
struct Surfaces;
}

namespace morvek_pc::visuals::weather {

// The weather at a moment, all zero with the mission's own weather.
struct Sample {
    float wind = 0;
    float wetness = 0;  // 0 to about 1
    float puddles = 0;  // puddle level, 0 to about 1
    float snow = 0;     // snow cover
    float time = 0;   // animation time
    float flash = 0;  // lightning flash level
    bool operator==(const Sample&) const = default;
};

namespace storm {
// The storm's gusts and lightning timing. Not in this build: nothing kept.
struct Storm {
    MORVEK_NO_FIELDS()
    bool operator==(const Storm&) const = default;
};
}  // namespace storm

struct Weather {
    std::optional<uint64_t> last_tick;  // the game update last advanced to
    storm::Storm storm;
    std::optional<std::array<float, 3>> eye;                 // the camera point of the last update
    std::optional<morvek_audio::thunder::ThunderCue> thunder;  // raised by the storm, not yet heard
    CallLog log;

    MORVEK_FIELDS(last_tick, storm, eye, thunder)
    bool operator==(const Weather&) const = default;

    // Empties the four particle lists; the storm and the cover stay.
    void clear_particles() {}

    // Advances one update at game update `tick` around the eye.
    void tick(uint64_t tick, const std::array<float, 3>& eye, const surfaces::Surfaces&,
              const settings::weather::Weather&) {
        last_tick = tick;
        this->eye = eye;
        log.add("tick", tick);
    }
    // The weather `factor` of the way from the previous update to the last.
    Sample sample(const settings::weather::Weather&, float /*factor*/) const { return {}; }
    // Rain, snow, splashes and bolts seen by the camera, `blend` of the way
    // into the last update.
    render_effects::Geometry geometry(const glm::mat4& /*camera*/, float /*blend*/,
                                      const settings::weather::Weather&) const {
        return {};
    }
    // Starts over as if `seconds` (at most an hour) had passed, ending at
    // game update `tick`.
    void seek(uint16_t /*seconds*/, uint64_t tick, const std::array<float, 3>& /*eye*/, const surfaces::Surfaces&,
              const settings::weather::Weather&) {
        CallLog kept = std::move(log);
        *this = {};
        last_tick = tick;
        log = std::move(kept);
        log.add("seek", tick);
    }
    // The ambient rain, wind and thunder sound levels.
    std::array<float, 3> ambience(const surfaces::Surfaces&, const settings::weather::Weather&) const { return {}; }
};

}  // namespace morvek_pc::visuals::weather
