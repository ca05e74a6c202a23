#include "pc/demo/sparring.h"

#include "assets/wrap.h"
#include "core/ai/difficulty.h"

namespace morvek_pc::demo {

morvek_assets::Status sparring(morvek_core::game::Game& game, size_t partner) {
    MORVEK_TRY(game.editable_actor(partner));
    const auto at = game.roster.get(partner)->position;
    const auto player = game.player_actor().position;
    // An actor faces a target when its heading is the angle of its own
    // position less the target's.
    const int16_t heading = MORVEK_TRY(game.math.atan2(morvek_assets::wrap::sub32(at.x, player.x), morvek_assets::wrap::sub32(at.z, player.z)));
    MORVEK_TRY(game.move_actor(partner, at, heading, true));
    morvek_core::actor::Actor& guard = *game.roster.get_mut(partner);
    guard.health = 9999;
    guard.max_health = 9999;
    guard.invulnerable = true;
    game.player_actor().invulnerable = true;
    game.intelligence.difficulty = morvek_core::ai::Difficulty::Hard;
    for (int update = 0; update < 90; ++update) MORVEK_TRY(game.step(0));
    return {};
}

}  // namespace morvek_pc::demo
