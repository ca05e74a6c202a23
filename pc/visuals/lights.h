// The lamps of one loaded stage: the emission of light-emitting textures,
// by texture-memory region and by texture identity (colour multiplier and
// threshold), and the lamp light sources of the frame.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "pc/lighting/light.h"
#include "pc/visuals/catalog.h"

namespace morvek_core::game {
struct Game;
}
namespace morvek_pc::visuals::pack {
struct Pack;
}

namespace morvek_pc::visuals::lights {

struct Emitters {
    std::map<catalog::Region, std::array<float, 4>> regions;
    std::map<std::string, std::array<float, 4>> identities;

    // The stage's lamps from its model sources and the light rules: the
    // pack's when `asset_pack` is on and it has them, else the built-in.
    static Emitters build(const morvek_core::game::Game& game, const pack::Pack& pack, bool asset_pack);
    // The light sources of every lamp for the current poses.
    std::vector<lighting::Source> sources(const morvek_core::game::Game& game) const;
};

}  // namespace morvek_pc::visuals::lights
