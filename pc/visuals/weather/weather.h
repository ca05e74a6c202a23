// The weather simulation: rain, snow, splashes, bolts and the storm, with
// wetness and snow cover. Not in this build: a state holds nothing.
#pragma once

namespace morvek_pc::visuals::weather {

struct Weather {
    bool operator==(const Weather&) const = default;
};

}  // namespace morvek_pc::visuals::weather
