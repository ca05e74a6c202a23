// Short-lived lights of the main game: explosions, embers, burning bodies
// and the flame weapon, merged so that one blast gives one light.
#pragma once

#include <string_view>
#include <vector>

#include "pc/lighting/light.h"
#include "pc/lighting/select.h"

namespace morvek_core::game {
struct Game;
}

namespace morvek_pc::lighting::transients {

// Emitters closer than 2000 units share one light.
inline constexpr float kClusterReach2 = 4'000'000.0f;

// The accumulator: one source per cluster, in the order clusters opened,
// each the strongest emitter seen near its position.
struct Clusters {
    std::vector<Source> sources;
    float range = 0;  // the lighting range, scaled per kind of emitter

    // An emitter of `intensity` (above 0.01 to count) coloured fire orange;
    // it replaces the first source within reach whose red is weaker, or
    // opens a cluster when none is within reach.
    void add(std::string_view label, const Point& position, float intensity, float radius_factor, float flame_size,
             bool flame);
};

namespace dravel {

// The label of the flame weapon's light.
inline constexpr std::string_view kFlameWeapon = "Flame weapon";

// The game's transient sources, one per cluster; `range` is the lighting
// radius setting × 1000.
std::vector<Source> sources(const morvek_core::game::Game& game, float range);

}  // namespace dravel

}  // namespace morvek_pc::lighting::transients
