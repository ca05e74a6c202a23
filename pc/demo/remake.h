// The remake family of showcase clips: each compares the retail look of
// one thing with its remade form.
#pragma once

#include <cstdint>

#include "assets/fields.h"

namespace morvek_pc::demo::remake {

// The sub-feature a remake clip plays; its JSON form is its name, and the
// order is its number.
enum class Feature : uint8_t {
    ModernPresets,
    Retro,
    GameplayProfiles,
    SnowDrift,
    SnowTracks,
    ClearWeather,
    SightBounds,
    DaylightLamps,
    AreaLamps,
    ShadowCoverage,
    Botanical,
    TreeVariation,
    BranchWind,
    SeasonalFall,
    Grapple,
    WaterContact,
    SnowScatter,
    PuddleScatter,
};
MORVEK_ENUM_NAMES(Feature, "modern-presets", "retro", "gameplay-profiles", "snow-drift", "snow-tracks",
                  "clear-weather", "sight-bounds", "daylight-lamps", "area-lamps", "shadow-coverage", "botanical",
                  "tree-variation", "branch-wind", "seasonal-fall", "grapple", "water-contact", "snow-scatter",
                  "puddle-scatter")

// The pad mask the scripted player of a remake clip holds at a game update
// of a clip of `seconds`; 0 when none.
uint16_t buttons(Feature feature, uint64_t update, uint16_t seconds);

}  // namespace morvek_pc::demo::remake
