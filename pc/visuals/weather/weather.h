// The weather simulation: rain, snow, splashes, bolts and the storm, with
// wetness and snow cover. Not in this build: a state holds nothing.
#pragma once

#include <array>
#include <cstdint>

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
    float snow = 0;   // snow level
    float time = 0;   // animation time
    float flash = 0;  // lightning flash level
    bool operator==(const Sample&) const = default;
};

struct Weather {
    bool operator==(const Weather&) const = default;

    // Empties the four particle lists; the storm and the cover stay.
    void clear_particles() {}

    // Advances one update at game update `tick` around the eye.
    void tick(uint64_t /*tick*/, const std::array<float, 3>& /*eye*/, const surfaces::Surfaces&,
              const settings::weather::Weather&) {}
    // The weather `factor` of the way from the previous update to the last.
    Sample sample(const settings::weather::Weather&, float /*factor*/) const { return {}; }
};

}  // namespace morvek_pc::visuals::weather
