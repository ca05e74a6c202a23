/*
 * Selects pack artwork when packs are on, builds the set from the weapon's single source, then
 * runs the texture passes; a failure in selection or build returns before any pass starts.
 */
#include "pc/visuals/models/weapon_meshes.h"

#include "assets/weapon/weapons.h"
#include "pc/settings/graphics.h"
#include "pc/visuals/pack/pack.h"

namespace morvek_pc::visuals::models {

Result<Meshes> weapon_meshes(const morvek_assets::weapon::ImportedModel& weapon,
                             std::span<const morvek_assets::model::Geometry> geometry,
                             const settings::Graphics& graphics) {
    std::vector<catalog::ModelSource> sources{{.player_part = std::nullopt,
                                               .key = weapon.key,
                                               .label = weapon.name,
                                               .geometry = geometry,
                                               .kind = catalog::kOther}};
    if (!weapon.vram) return morvek_assets::fail(weapon.key + " has no texture memory");
    const catalog::Vram& vram = *weapon.vram;
    pack::Pack pack;
    if (graphics.asset_pack)
        pack = MORVEK_TRY(pack::Pack::model_selection(pack::Selection::from_models(vram, sources), sources));
    // The sources are moved away here, so the pack selection has to read them first.
    Meshes meshes = MORVEK_TRY(Meshes::build(vram, pack, graphics, std::move(sources), true));
    // This pass needs the materials' regions, which detach_textures drops. Pack images go in last
    // and overwrite whatever the earlier passes left.
    meshes.inherit_palette_blending(vram);
    meshes.detach_textures();
    if (graphics.asset_pack) meshes.replace_textures(pack);
    return meshes;
}

}  // namespace morvek_pc::visuals::models
