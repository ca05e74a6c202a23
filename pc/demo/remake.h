// The remake family of showcase clips: each compares the retail look of
// one thing with its remade form.
#pragma once

#include <cstdint>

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

}  // namespace morvek_pc::demo::remake
