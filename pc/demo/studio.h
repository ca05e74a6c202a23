// The level-studio family of showcase clips: each shows one part of the
// studio's workspace.
#pragma once

#include <cstdint>
#include <string_view>

#include "assets/fields.h"

namespace morvek_pc::demo::studio {

// The part a studio clip shows; its JSON form is its name, and the order is
// its number.
enum class Feature : uint8_t {
    Workspace,
    Terrain,
    Stamps,
    Scenery,
    Characters,
    Patrols,
    Lighting,
    Weather,
    Regions,
    Sounds,
    Playtest,
    Projects,
    Views,
    Mixed,
};
MORVEK_ENUM_NAMES(Feature, "workspace", "terrain", "stamps", "scenery", "characters", "patrols", "lighting",
                  "weather", "regions", "sounds", "playtest", "projects", "views", "mixed")

// The caption line of a studio clip.
std::string_view readout(Feature feature);

}  // namespace morvek_pc::demo::studio
