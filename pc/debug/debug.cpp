#include "pc/debug/debug.h"

#include "core/game/game.h"
#include "pc/settings/menu.h"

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
// The tools' own state for a new game comes with them.
morvek_assets::Status Debug::reload(const morvek_core::game::Game&) { return {}; }
void Debug::toggle_camera(const morvek_core::game::Game&) {}
const morvek_core::actor::Actor* Debug::followed_actor(const morvek_core::game::Game& game) const {
    if (!camera_actor) return nullptr;
    const morvek_core::actor::Actor* actor = game.roster.get(camera_actor->index);
    return actor && uint64_t(actor->id) == camera_actor->serial ? actor : nullptr;
}
// Body-box picking comes with the debug tools' actor boxes; until then no
// actor is hit.
bool Debug::pick_actor(const morvek_core::game::Game&, const camera::Point&, const camera::Point&) { return false; }
// The tools come later; the two that play keys reach say so meanwhile.
morvek_assets::Result<bool> Debug::change_tool(const settings::menu::Item& item, int32_t, morvek_core::game::Game&) {
    using Kind = settings::menu::Item::Kind;
    if (item.kind() == Kind::FreeCamera) return morvek_assets::fail("The free camera is not available in this build");
    if (item.kind() == Kind::CleanPhotoView)
        return morvek_assets::fail("The clean photo view is not available in this build");
    return false;
}
morvek_assets::Result<bool> Debug::reset_tool(const settings::menu::Item&, morvek_core::game::Game&) { return false; }

}  // namespace morvek_pc::debug
