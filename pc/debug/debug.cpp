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
void Debug::focus(const morvek_core::game::Game&) {}
morvek_assets::Status Debug::focus_light(const lighting::Source&, const morvek_core::game::Game&) { return {}; }
void Debug::toggle_camera(const morvek_core::game::Game&) {}
const morvek_core::actor::Actor* Debug::followed_actor(const morvek_core::game::Game&) const { return nullptr; }
morvek_assets::Result<bool> Debug::change_tool(const settings::menu::Item&, int32_t, morvek_core::game::Game&) {
    return false;
}
morvek_assets::Result<bool> Debug::reset_tool(const settings::menu::Item&, morvek_core::game::Game&) { return false; }

}  // namespace morvek_pc::debug
