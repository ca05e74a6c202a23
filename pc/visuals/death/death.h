// The death-motion player: the falls the disc's death motions give a
// defeated actor. Not in this build: loading gives a player that plays
// nothing.
#pragma once

#include "assets/result.h"

namespace morvek_assets::game {
class GameAssets;
}

namespace morvek_pc::visuals::death {

struct Deaths {
    // The motions from the disc; their absence is the error.
    static morvek_assets::Result<Deaths> load(const morvek_assets::game::GameAssets&) { return Deaths{}; }
    // Stops every playing motion.
    void reset() {}
    bool operator==(const Deaths&) const = default;
};

}  // namespace morvek_pc::visuals::death
