#include "pc/debug/debug.h"

#include "core/game/game.h"

namespace morvek_pc::debug {

morvek_assets::Result<Debug> Debug::create(const morvek_core::game::Game& game) {
    Debug out;
    out.selected_actor = game.player;
    if (const auto* player = game.roster.get(game.player))
        out.target = {player->position.x, player->position.y, player->position.z};
    out.sight_percent = game.intelligence.sight_percent;
    out.trail_tick = game.tick;
    return out;
}

void Debug::update(const morvek_core::game::Game&) {}

}  // namespace morvek_pc::debug
