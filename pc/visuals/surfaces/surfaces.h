// The stage-surface tree: the stage's triangles sorted for the ray casts of
// shelter, hits and projection. Not in this build: a tree holds nothing.
#pragma once

namespace morvek_core::game {
struct Game;
}
namespace morvek_core::math {
class Math;
}
namespace morvek_pc::visuals::models {
class Models;
}

namespace morvek_pc::visuals::surfaces {

struct Surfaces {
    bool operator==(const Surfaces&) const = default;

    // The tree of the game's stage, its scenery from the model set.
    static Surfaces stage(const morvek_core::game::Game&, const morvek_core::math::Math&, const models::Models*) {
        return {};
    }
};

}  // namespace morvek_pc::visuals::surfaces
