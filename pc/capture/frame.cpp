/*
 * Renders one game state off screen and saves it as an image. `render` loads a mission, steps it
 * and passes it to `frame`, which reads the settings, builds packs, models, lights and meshes,
 * draws them into a texture, lays the text over it and reads the texture back into the output
 * file. `frame` takes the game as const, so a capture does not advance it. The first step that
 * fails ends the capture with its error.
 */
#include "pc/capture/frame.h"

#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

#include "assets/format.h"
#include "assets/game/game_assets.h"
#include "assets/utf8.h"
#include "core/game/game.h"
#include "pc/capture/readback.h"
#include "pc/fonts/capture.h"
#include "pc/fonts/game_text.h"
#include "pc/gpu/context.h"
#include "pc/lighting/dravel.h"
#include "pc/renderer/camera.h"
#include "pc/renderer/renderer.h"
#include "pc/session/options.h"
#include "pc/settings/settings.h"
#include "pc/settings/store.h"
#include "pc/storage/storage.h"
#include "pc/visuals/appearance/library.h"
#include "pc/visuals/effects/presented.h"
#include "pc/visuals/lights.h"
#include "pc/visuals/mesh/characters.h"
#include "pc/visuals/mesh/stage.h"
#include "pc/visuals/models/models.h"
#include "pc/visuals/pack/pack.h"

namespace morvek_pc::capture {

using morvek_assets::fail;
using morvek_assets::Result;
using morvek_assets::Status;

// An unset or empty variable returns the defaults before any path is looked up, so the storage
// lookup runs only when a settings file was named.
Result<settings::Settings> capture_settings() {
    const char* chosen = std::getenv("MORVEK_SETTINGS");
    if (!chosen || !*chosen) return settings::Settings{};
    const auto path = MORVEK_TRY(storage::UserFile::path(storage::UserFile::Settings));
    return settings::store::Store(path).load();
}

namespace {

// MORVEK_MODEL_DIR when set and valid text, else the setting; empty for
// no model pack.
std::string model_folder(const settings::Settings& settings) {
    // A value that is not valid UTF-8 is passed over without an error and the setting is used
    // instead.
    const char* chosen = std::getenv("MORVEK_MODEL_DIR");
    if (chosen && morvek_assets::utf8::valid(chosen)) return chosen;
    return settings.model_directory;
}

}  // namespace

bool lightning_first(const settings::Graphics& graphics) {
    return graphics.lighting.enabled && graphics.lighting.count != 0 && graphics.effects.lightning;
}

// Takes both lists by value and moves them along, so callers should move theirs in. With lightning
// first, 10 flash sources and 250 others make 260, and the last 4 of the others are dropped.
// Without it the list is not cut at all.
std::vector<lighting::Light> frame_lights(const settings::Graphics& graphics, std::vector<lighting::Source> lightning,
                                          std::vector<lighting::Source> sources) {
    std::vector<lighting::Source> list;
    if (lightning_first(graphics)) {
        // The flash goes in front because the cut takes from the end: a crowded scene loses
        // ordinary lights before it loses the flash.
        list = std::move(lightning);
        list.insert(list.end(), std::make_move_iterator(sources.begin()), std::make_move_iterator(sources.end()));
        if (list.size() > kFrameLights) list.resize(kFrameLights);
    } else {
        list = std::move(sources);
    }
    std::vector<lighting::Light> lights;
    lights.reserve(list.size());
    for (const auto& source : list) lights.push_back(source.light);
    return lights;
}

// Starts from the shared capture style and overrides one field, so that ground blood is not
// retained.
render_effects::style::Style effect_style(const settings::Settings& settings) {
    render_effects::style::Style style = render_effects::style::for_capture(settings);
    style.blood.retain_original = false;
    return style;
}

Status frame(const morvek_core::game::Game& game, const std::filesystem::path& output,
             const morvek_assets::game::GameAssets& assets, renderer::Size size) {
    const settings::Settings settings = MORVEK_TRY(capture_settings());
    const settings::Graphics& graphics = settings.graphics;
    auto instance = gpu::Instance::headless();
    if (!instance) return fail("No graphics adapter");
    const gpu::Adapter& adapter = instance->adapter();
    std::cerr << morvek_assets::format("Renderer: {} ({})", adapter.info().name,
                                       gpu::backend_name(adapter.info().backend))
              << '\n';
    renderer::Renderer renderer =
        MORVEK_TRY(renderer::Renderer::create(adapter, size, gpu::TextureFormat::Rgba8Unorm, game.assets.vram));
    const visuals::pack::Pack pack =
        MORVEK_TRY(visuals::pack::Pack::configured(visuals::pack::Selection::mission(game.assets)));
    // Stays an empty pack when no folder is named. A folder that is named but cannot be loaded
    // fails the capture rather than falling back to the plain models.
    visuals::pack::Pack model_pack;
    if (const std::string folder = model_folder(settings); !folder.empty())
        model_pack = MORVEK_TRY(visuals::pack::Pack::load_selected(folder, std::nullopt));
    // Loaded only when the settings name a player model; otherwise `with_player` gets a null
    // library. It is kept in a local because `with_player` receives a pointer to it.
    std::optional<visuals::appearance::library::Library> library;
    if (!settings.player_model.empty()) library = MORVEK_TRY(visuals::appearance::library::Library::load(assets));
    // `built` is moved into `with_player` just below and must not be used after that.
    auto built = MORVEK_TRY(visuals::models::Models::build(game.assets, pack, graphics));
    visuals::models::Models models =
        MORVEK_TRY(visuals::models::Models::with_player(std::move(built), game.assets, settings.player_model, pack, model_pack,
                                                        graphics, library ? &*library : nullptr));
    const auto emitters = visuals::lights::Emitters::build(game, pack, graphics.asset_pack);
    auto sources = lighting::dravel::sources(game, graphics.lighting, std::nullopt, std::nullopt,
                                             emitters.sources(game));
    // The flash sources are worked out only under the same test that `frame_lights` makes, since
    // it would ignore them otherwise.
    const std::vector<lighting::Light> lights = frame_lights(
        graphics, lightning_first(graphics) ? lighting::dravel::lightning(game) : std::vector<lighting::Source>{},
        std::move(sources));
    renderer.configure(graphics);
    renderer.set_asset_pack(pack.textures, pack.surfaces);
    renderer.set_emitters(emitters);
    renderer.bind_models(models);
    // Stage and characters are joined into one vertex list and uploaded as a single mesh. Both are
    // built with the same `models` that were bound to the renderer above, and the two must stay
    // the same set.
    std::vector<render_mesh::Vertex> vertices = render_mesh::stage(game, game.math, &models);
    const std::vector<render_mesh::Vertex> characters = render_mesh::characters(game, &models);
    vertices.insert(vertices.end(), characters.begin(), characters.end());
    renderer::Mesh scene = renderer.upload(vertices);
    gpu::TextureDescriptor descriptor;
    descriptor.label = "Capture";
    descriptor.size = {size.width, size.height, 1};
    // The same format the renderer was created with; change both together.
    descriptor.format = gpu::TextureFormat::Rgba8Unorm;
    // The texture is drawn into and then copied out by the readback, so it needs both usages.
    descriptor.usage = gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc;
    const gpu::Texture target = renderer.device.create_texture(descriptor);
    std::optional<renderer::Mesh> shadow;
    // Shadow casters have their own geometry, built apart from the visible mesh. With lighting or
    // shadows off nothing is built, and the draw below gets an empty list of casters.
    if (graphics.lighting.enabled && graphics.lighting.shadows) {
        std::vector<render_mesh::Vertex> casters = render_mesh::shadow_stage(game, game.math, &models);
        const std::vector<render_mesh::Vertex> moving = render_mesh::shadow_models(game, &models);
        casters.insert(casters.end(), moving.begin(), moving.end());
        shadow = renderer.upload_shadow(casters);
    }
    render_effects::style::Style style = effect_style(settings);
    // The layout follows the image size and is used again for the text below, so the HUD and its
    // text are placed by the same frame.
    style.hud_layout = render_effects::HudLayout::framed(size.width, size.height);
    renderer::EffectMesh effects = renderer.upload_effects(render_effects::build_presented(
        {}, game, settings.show_hud, std::nullopt, graphics.blob_shadows, &models, nullptr, style));
    // The sizes are converted before dividing: 1280 by 720 gives about 1.78, where a whole-number
    // division would give 1.
    const glm::mat4 camera = renderer::game_camera(game.view, float(size.width) / float(size.height));
    {
        // The span passed to the draw points at this variable, so it has to outlive the call.
        renderer::Mesh* caster = shadow ? &*shadow : nullptr;
        const gpu::TextureView view = target.create_view();
        MORVEK_TRY(renderer.draw_lit(view, camera, {{&scene}, {}, {}}, &effects, lights,
                                     caster ? std::span<renderer::Mesh* const>(&caster, 1)
                                            : std::span<renderer::Mesh* const>()));
    }
    // Text goes onto the finished picture, so this must stay after `draw_lit` and before the
    // readback. Sharp text or a subtitle language is enough on its own to need this pass.
    if (settings.sharp_text || settings.subtitle_language) {
        const auto texts = fonts::game_text(game, settings.show_hud, settings.show_trial_timer, settings.sharp_text,
                                            settings.subtitle_language, style.hud_layout);
        MORVEK_TRY(fonts::capture(renderer, target, texts));
    }
    return read_texture(renderer, target, output);
}

Status render(const morvek_assets::game::GameAssets& assets, const std::filesystem::path& output,
              const session::Options& options) {
    morvek_core::game::Game game = MORVEK_TRY(options.load(assets));
    // Steps with no input, and an update that fails ends the capture before anything is drawn.
    for (uint32_t update = 0; update < kRenderUpdates; ++update) MORVEK_TRY(game.step(0));
    return frame(game, output, assets);
}

}  // namespace morvek_pc::capture
