// The draw / sheathe edit of the player: the disc's motions, attacks and
// sounds it needs, installed into a game, and where a sheathed weapon is
// carried on the body.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/executable.h"
#include "assets/executable_tables.h"
#include "assets/motion/clip.h"
#include "assets/result.h"
#include "core/game/sheathing.h"
#include "core/math/math.h"

namespace morvek_assets::game {
class GameAssets;
}
namespace morvek_core::game {
struct Game;
}
namespace morvek_core::actor {
struct Actor;
}

namespace morvek_pc::sheathing {

// The motion file of the ninja characters, which the walking edit reads too.
inline constexpr std::string_view kNinjaMotions = "HUMAN/MOTION/STAGE2.AMD";

// The disc readers both edits use: a character of the main executable's
// table by model number (`missing` when there is none), a motion file's
// clips, and the first clip of an id.
morvek_assets::Result<morvek_assets::executable::Character> character(
    const morvek_assets::executable::Executable& main, int16_t model, std::string_view missing);
morvek_assets::Result<std::vector<morvek_assets::motion::Clip>> motions(const morvek_assets::game::GameAssets& assets,
                                                                        std::string_view name);
const morvek_assets::motion::Clip* clip_of(const std::vector<morvek_assets::motion::Clip>& clips, int16_t id);

// The boss Murreth's unarmed attacks: (action code, clip) in the order of
// the character's registrations.
morvek_assets::Result<std::vector<std::pair<int16_t, morvek_assets::motion::Clip>>> murreth_attacks(
    const morvek_assets::game::GameAssets& assets);

// Installs or updates everything the settings ask for on the current
// player; what is already installed is not read again.
morvek_assets::Status configure(morvek_core::game::Game& game, const morvek_assets::game::GameAssets& assets,
                                const morvek_core::game::sheathing::Settings& settings);

// Reads both motion files once, so that a recording of the disc's reads
// holds them.
morvek_assets::Status preload(const morvek_assets::game::GameAssets& assets);

// Where a sheathed weapon in a weapon slot is carried.
struct Mount {
    size_t part = 0;  // the actor's part the matrix is composed with
    morvek_core::math::Matrix matrix;

    bool operator==(const Mount&) const = default;
};
std::optional<Mount> stowed_mount(const morvek_core::actor::Actor& actor, size_t slot);

}  // namespace morvek_pc::sheathing
