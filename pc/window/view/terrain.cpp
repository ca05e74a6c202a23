// A level-studio terrain edit applied to the game view in place, when
// everything but the terrain stayed as the view was built.
#include <algorithm>

#include "core/game/game.h"
#include "pc/settings/settings.h"
#include "pc/window/view/view.h"

namespace morvek_pc::window::view {

namespace {

using morvek_assets::stage::MissionAssets;

// The same shared object, or equal content.
template <class T>
bool same_table(const std::shared_ptr<const T>& a, const std::shared_ptr<const T>& b) {
    // Also true for two null pointers, and it spares the comparison of whole tables when both
    // games share one object.
    if (a == b) return true;
    // One null pointer against a set one is a difference; neither is dereferenced unless both are
    // set.
    return a && b && *a == *b;
}

// Compares presence first, so that once the flags agree, testing `a` alone is enough before both
// optionals are read.
bool same_second_image(const MissionAssets& a, const MissionAssets& b) {
    if (a.sandbox_vram.has_value() != b.sandbox_vram.has_value()) return false;
    return !a.sandbox_vram || same_table(*a.sandbox_vram, *b.sandbox_vram);
}

}  // namespace

// Returns false when something besides the terrain differs. Each of those tests comes before the
// first write, so on false neither the view nor the new game has been changed. An error can only
// come from the rebuilding steps after them.
Result<bool> View::refresh_studio_terrain(const morvek_core::game::Game& previous, morvek_core::game::Game& game,
                                          const settings::Settings& settings) {
    const MissionAssets& old_assets = previous.assets;
    MissionAssets& new_assets = game.assets;
    // The scenery models at the end of both model lists.
    const size_t b = scenery_materials.size();
    const auto& old_parts = *old_assets.objects;
    const auto& new_parts = *new_assets.objects;
    // Both lists must hold at least `b` parts, or `end() - b` would point before their start. With
    // no scenery, b = 0, both spans are empty and compare equal.
    if (old_parts.size() < b || new_parts.size() < b) return false;
    const std::span<const morvek_assets::model::Part> old_scenery(old_parts.end() - ptrdiff_t(b), old_parts.end());
    const std::span<const morvek_assets::model::Part> new_scenery(new_parts.end() - ptrdiff_t(b), new_parts.end());
    if (!std::equal(old_scenery.begin(), old_scenery.end(), new_scenery.begin(), new_scenery.end())) return false;
    // The model-affecting settings.
    const settings::RenderingView rendering = settings.rendering();
    const settings::Settings& r = *rendering;
    const settings::Graphics& g = r.graphics;
    if (!(model_options == visuals::models::options::Options::from(g))) return false;
    // The player's body.
    std::string key;
    // A forced model wins over the setting, and the setting counts only when it is among the
    // choices on offer. The resulting key must be the one the view's models were built with, since
    // a different body needs a full rebuild.
    if (forced_model) {
        key = *forced_model;
    } else if (std::any_of(choices.begin(), choices.end(),
                           [&](const auto& choice) { return choice.first == r.player_model; })) {
        key = r.player_model;
    }
    if (key != model_key) return false;
    // Everything but the terrain is the game's as before.
    if (old_assets.stage_con != new_assets.stage_con || old_assets.layout_bytes != new_assets.layout_bytes ||
        !(old_assets.vram == new_assets.vram) || !same_second_image(old_assets, new_assets) ||
        !same_table(old_assets.models, new_assets.models) ||
        !same_table(old_assets.imported_models, new_assets.imported_models) ||
        !same_table(old_assets.voice_sets, new_assets.voice_sets) ||
        !same_table(old_assets.item_models, new_assets.item_models))
        return false;
    // The tables are equal in content by now, so the new game shares the old objects. A later
    // `same_table` on them then ends at its pointer test.
    new_assets.models = old_assets.models;
    new_assets.imported_models = old_assets.imported_models;
    new_assets.voice_sets = old_assets.voice_sets;
    new_assets.item_models = old_assets.item_models;
    // The terrain rebuilt in place.
    if (MORVEK_TRY(visuals::pack::Pack::extend_mission(own_pack(), game.assets)))
        renderer.set_asset_pack(pack->textures, pack->surfaces);
    MORVEK_TRY(models.refresh_terrain(new_assets, *pack, g, [this](const visuals::models::Material& material) {
        return renderer.materials.bind_style(material, 0);
    }));
    // The two spans were found equal part for part above, so old and new entries pair up by index.
    models.rekey_scenery(old_scenery, new_scenery);
    reset_stage(game);
    reset_interpolation(game);
    // Built from the pack, so this has to follow the extension of the pack with the new mission's
    // assets.
    emitters = visuals::lights::Emitters::build(game, *pack, g.asset_pack);
    renderer.set_emitters(emitters);
    restart_model_build(game);
    return true;
}

}  // namespace morvek_pc::window::view
