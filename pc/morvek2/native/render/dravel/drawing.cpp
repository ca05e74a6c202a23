/*
 * Prepares what is needed to draw a main-game stage during a native session. The models are built
 * from the mission and then extended in turn with the player's appearance, equipment and the
 * cinematic cast. After that the renderer is switched to this stage's textures, video memory and
 * models, and the stage mesh and two sprite sets are made from them. The order matters: the mesh
 * needs the finished models, and the sprites use the renderer's materials.
 */
#include "pc/morvek2/native/render/dravel/drawing.h"

#include <utility>
#include <vector>

#include "assets/stage/mission_assets.h"
#include "pc/morvek2/native/render/dravel/cast.h"
#include "pc/morvek2/native/render/dravel/player.h"
#include "pc/morvek2/native/session.h"
#include "pc/renderer/renderer.h"
#include "pc/visuals/mesh/stage.h"
#include "pc/visuals/pack/pack.h"

namespace morvek_pc::morvek2::native::render::dravel {

namespace {

using morvek_assets::texture::Image;

bool has_size(const Image& image) { return image.width != 0 && image.height != 0; }

}  // namespace

morvek_assets::Result<Drawing> Drawing::create(const morvek_assets::stage::MissionAssets& mission,
                                               const visuals::pack::Pack* pack, const Session& session,
                                               const settings::Graphics& graphics, renderer::Renderer& renderer) {
    // An empty pack stands in when none is given, so the calls below can take a reference in both
    // cases.
    const visuals::pack::Pack none;
    const visuals::pack::Pack& chosen = pack ? *pack : none;
    visuals::models::Models models = MORVEK_TRY(visuals::models::Models::build(mission, chosen, graphics));
    // Without an appearance for the player the models stay as built.
    if (auto appearance = MORVEK_TRY(player::appearance(session, graphics)))
        models = visuals::models::Models::with_appearance(std::move(models), std::move(*appearance));
    models = MORVEK_TRY(
        visuals::models::Models::with_equipment(std::move(models), MORVEK_TRY(player::equipment(session)), graphics));
    models = MORVEK_TRY(
        visuals::models::Models::with_cast(std::move(models), MORVEK_TRY(cast::prepare(session, graphics)), graphics));
    renderer.set_decals({});
    renderer.projected_sources.clear();
    renderer.set_asset_pack(chosen.textures, chosen.surfaces);
    MORVEK_TRY(renderer.update_vram(mission.vram));
    renderer.bind_models(models);
    // The director is dereferenced without a test here because cast::prepare above has already
    // returned an error if the session has none; this line must stay after it.
    const auto& game = session.director->director.game;
    renderer::Mesh stage = renderer.upload(render_mesh::stage(game, game.math, &models));
    const auto& records = session.assets.sprites;
    std::vector<Image> own;
    for (const auto* list : {&records.effects, &records.objects, &records.items})
        own.insert(own.end(), list->begin(), list->end());
    std::vector<Image> scene;
    // Images with a zero side are left out, so later ones move up and an index into scene need not
    // match one into mission.images.
    for (const Image& image : mission.images)
        if (has_size(image)) scene.push_back(image);
    // The two sets stay separate because their images belong to different video memories: the
    // session's sprite records and the mission.
    sprites::Sprites effect_sprites = sprites::Sprites::create(own, records.vram, renderer.materials);
    sprites::Sprites model_sprites = sprites::Sprites::create(scene, mission.vram, renderer.materials);
    // The models are moved only now, after the renderer and the stage mesh have used them.
    return Drawing{std::move(models), std::move(stage), std::move(effect_sprites), std::move(model_sprites),
                   std::nullopt};
}

}  // namespace morvek_pc::morvek2::native::render::dravel
