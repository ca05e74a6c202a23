// Alternate player deaths: when the hero dies an ordinary death, the view may
// show the body falling with another of the disc's hero and ninja death
// motions, posed, slid along the ground with the clip's own movement and
// bleeding. The game is never changed; only what is drawn differs, and every
// choice is a pure function of the game's state, so rewinds, save states and
// recorded input replay the same fall.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "assets/fields.h"
#include "assets/motion/clip.h"
#include "assets/result.h"
#include "core/math/matrix.h"
#include "core/motion/motion.h"
#include "pc/visuals/death/blood.h"
#include "pc/visuals/interpolation/interpolation.h"

namespace morvek_assets::game {
class GameAssets;
}
namespace morvek_core::game {
struct Game;
}

namespace morvek_pc::visuals::death {

// The motion files the death clips come from, in pool order.
inline constexpr std::string_view kNinjaDeathMotions = "HUMAN/MOTION/STAGE2.AMD";
inline constexpr std::string_view kHeroDeathMotions = "HUMAN/MOTION/VENDARYO.AMD";

// One death of the player, decided once. Without `motion` it is a marker:
// shown as the game plays it, or a replay that stopped.
struct Death {
    uint64_t started = 0;    // update the replayed clip is taken to have started (back-dated)
    uint64_t last_tick = 0;  // update this death last followed
    uint64_t root = 0;       // the player's root scene coordinate: identifies the body
    uint64_t clip = 0;       // the mission clip the player's own motion played
    std::optional<morvek_core::motion::Motion> motion;  // selects an entry of `Deaths::clips`
    std::optional<morvek_core::math::Matrix> rest;      // the placement frozen at rest
    morvek_core::math::Matrix matrix;                   // the body's root transform
    std::optional<blood::Blood> blood;                  // present exactly when a replay was chosen

    MORVEK_FIELDS(started, last_tick, root, clip, motion, rest, matrix, blood)
    bool operator==(const Death&) const = default;
};

struct Deaths {
    std::vector<morvek_assets::motion::Clip> clips;  // the disc's death clips; fixed after loading
    std::optional<Death> death;                      // none while the player lives
    // The replayed body's poses of the last update; none when no replay shows.
    std::optional<interpolation::Frame> frame;

    MORVEK_FIELDS(clips, death, frame)
    bool operator==(const Deaths&) const = default;
    // Read from save states: a replay selects one of `clips`.
    morvek_assets::Status validate() const;

    // The death clips of the hero and ninja rows of the main executable's
    // character table; every disc error is passed on unchanged.
    static morvek_assets::Result<Deaths> load(const morvek_assets::game::GameAssets& assets);
    // Forgets the death and its frame; the clips stay.
    void reset();
    // Follows the game one update. An error leaves `death` as it was, so
    // the next update tries again; the caller drops `frame`.
    morvek_assets::Status tick(const morvek_core::game::Game& game, uint16_t alternate_death_chance);
};

}  // namespace morvek_pc::visuals::death
