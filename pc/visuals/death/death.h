// The death-motion player: the falls the disc's death motions give a
// defeated actor. Not in this build: loading gives a player that plays
// nothing.
#pragma once

#include <cstdint>
#include <optional>

#include "assets/fields.h"
#include "assets/result.h"
#include "pc/visuals/death/blood.h"
#include "pc/visuals/interpolation.h"

namespace morvek_assets::game {
class GameAssets;
}
namespace morvek_core::game {
struct Game;
}

namespace morvek_pc::visuals::death {

struct Deaths {
    // The falls' poses drawn over the live state; none while nothing plays.
    std::optional<interpolation::Frame> present;

    MORVEK_FIELDS(present)

    // The motions from the disc; their absence is the error.
    static morvek_assets::Result<Deaths> load(const morvek_assets::game::GameAssets&) { return Deaths{}; }
    // Stops every playing motion.
    void reset() {}
    // Plays the death motions one update; the error names a motion that
    // cannot be played.
    morvek_assets::Status tick(const morvek_core::game::Game&, uint16_t /*alternate_death_chance*/) { return {}; }
    bool operator==(const Deaths&) const = default;
};

}  // namespace morvek_pc::visuals::death
