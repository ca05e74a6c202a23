// The game view's rebuilds: model sets, bodies, the appearance library and
// artwork packs, a new mission, and the settings applied with exactly the
// rebuilds they need.
#include <SDL.h>

#include <iostream>
#include <system_error>
#include <thread>

#include "assets/codec_json.h"
#include "assets/format.h"
#include "assets/game/game_assets.h"
#include "core/game/game.h"
#include "pc/settings/settings.h"
#include "pc/visuals/mesh/stage.h"
#include "pc/visuals/models/options.h"
#include "pc/visuals/pack/location.h"
#include "pc/window/view/view.h"

namespace morvek_pc::window::view {

namespace {

constexpr std::string_view kBodyPrefix = "pack:";

// Strength 0 turns motion off whatever the three switches say, and so does having all three off.
bool motion_on(const settings::motion::Motion& m) { return m.strength != 0 && (m.hair || m.cloth || m.equipment); }

// The full chain: the mission's set, the scenery and the player. It reads
// only what it is given, so that it runs beside the window as well.
Result<visuals::models::Models> build_chain(const morvek_assets::stage::MissionAssets& assets,
                                            const settings::Graphics& g, const visuals::pack::Pack& with_pack,
                                            const visuals::pack::Pack& with_bodies,
                                            const visuals::appearance::library::Library* library,
                                            std::span<const visuals::models::Scenery> scenery, const std::string& key) {
    using visuals::models::Models;
    // Each step takes over the set of the one before, and an error ends the chain with the partial
    // set discarded.
    Models set = MORVEK_TRY(Models::build(assets, with_pack, g));
    set = MORVEK_TRY(Models::with_scenery(std::move(set), assets, scenery, g));
    return Models::with_player(std::move(set), assets, key, with_pack, with_bodies, g, library);
}

}  // namespace

// Picks the key a set is built for. A forced key wins unchecked; the chosen model counts only if
// the library or the choices still offer it, and otherwise the key is empty. A stale setting thus
// falls back instead of failing the build.
std::string effective_model_key(const std::optional<std::string>& forced, const std::string& player_model,
                                const visuals::appearance::library::Library* library, const Choices& choices) {
    if (forced) return *forced;
    if (library && library->get(player_model)) return player_model;
    for (const auto& [key, label] : choices)
        if (key == player_model) return player_model;
    return {};
}

bool incompatible_bodies(const std::filesystem::path& folder, const Choices& choices) {
    // No folder means no bodies were asked for, which is not a mismatch.
    if (folder.empty()) return false;
    for (const auto& [key, label] : choices)
        if (key.starts_with(kBodyPrefix)) return false;
    return true;
}

std::string artwork_text(const std::optional<std::string>& pack_error, size_t textures, size_t models,
                         const std::optional<std::filesystem::path>& main_pack,
                         const std::optional<std::filesystem::path>& morvek2_pack) {
    using morvek_assets::format;
    std::string text = pack_error ? format("Asset pack failed to load: {}", *pack_error)
                                  : format("Dravel artwork loaded: {} textures, {} models. Imported terrain and "
                                           "characters load artwork separately.",
                                           textures, models);
    struct Game {
        const char* label;
        const char* file;
        const std::optional<std::filesystem::path>& path;
    };
    // The entries hold references to the two path parameters, which outlive the loop. A missing
    // path turns that pack's line into the install hint.
    for (const Game& game : {Game{"Kelvash Dravel", "morvek-hd.tar.zst", main_pack},
                             Game{"Morvek 2", "morvek2-hd.tar.zst", morvek2_pack}}) {
        text += '\n';
        text += game.path ? format("{} pack: {}", game.label, game.path->string())
                          : format("{} pack not installed. Put {} beside the game and restart.", game.label, game.file);
    }
    text += "\nReplacement artwork toggles both packs. Missing textures use the corresponding disc's originals.";
    return text;
}

// --- Model sets --------------------------------------------------------------------------

std::string View::effective_model(const settings::Settings& settings) const {
    return effective_model_key(forced_model, settings.player_model, library ? &*library : nullptr, choices);
}

// The pack, bodies and key are passed in while the library and scenery come from the view, so
// load_pack and load_bodies can try new artwork before replacing what is in force.
Result<visuals::models::Models> View::build_set(const morvek_core::game::Game& game, const settings::Graphics& g,
                                                const visuals::pack::Pack& with_pack,
                                                const visuals::pack::Pack& with_bodies, const std::string& key) const {
    return build_chain(game.assets, g, with_pack, with_bodies, library.get(), scenery_materials, key);
}

Result<visuals::models::Models> View::build_models(const morvek_core::game::Game& game,
                                                   const settings::Settings& settings) const {
    const settings::RenderingView rendering = settings.rendering();
    return build_set(game, rendering->graphics, *pack, *bodies, effective_model(settings));
}

// Does not fail the caller: a pack that cannot be read leaves its message in pack_error and an
// empty pack, so pack stays non-null for the code that dereferences it.
void View::load_configured_pack(const morvek_core::game::Game& game) {
    pack_error.reset();
    if (auto loaded = visuals::pack::Pack::configured(visuals::pack::Selection::mission(game.assets))) {
        pack = std::make_shared<visuals::pack::Pack>(std::move(loaded).value());
    } else {
        std::cerr << morvek_assets::format("Asset pack: {}; using original assets", loaded.error()) << '\n';
        pack_error = loaded.error();
        pack = std::make_shared<visuals::pack::Pack>();
    }
}

visuals::pack::Pack& View::own_pack() {
    // Copy on write. A build on another thread shares the pack, so with a use count of 2 the view
    // moves to its own copy and the build goes on reading the old one unchanged. References to the
    // old pack taken earlier do not see later edits.
    if (pack.use_count() > 1) pack = std::make_shared<visuals::pack::Pack>(*pack);
    return *pack;
}

void View::install(visuals::models::Models set) {
    // The renderer has to read the set before the move on the next line empties it.
    renderer.bind_models(set);
    models = std::move(set);
}

void View::rebuild_emitters(const morvek_core::game::Game& game, bool with_pack) {
    // Reads the member pack, so a new pack must already be stored when this is called.
    emitters = visuals::lights::Emitters::build(game, *pack, with_pack);
    renderer.set_emitters(emitters);
}

// The set in force is reusable only if both the options that shape models and the player's key
// match; a change to other graphics settings needs no rebuild.
bool View::models_current(const settings::Settings& r, const std::string& key) const {
    return model_options == visuals::models::options::Options::from(r.graphics) && key == model_key;
}

// Starts building a set beside the window; install_built picks up the result on a later call. The
// key is settled now from the current library and choices, so a change to either needs
// restart_model_build.
void View::start_model_build(const morvek_core::game::Game& game, const settings::Settings& r,
                             const std::string& player_model) {
    drop_model_build();
    ModelBuild b{r,  player_model, visuals::models::options::Options::from(r.graphics),
                 effective_model_key(forced_model, player_model, library.get(), choices),
                 std::make_shared<ModelBuild::Outcome>(), {}};
    // The game changes every frame: the build reads a copy of its assets,
    // whose shared tables keep the geometry (and so the parts' identities)
    // the game draws.
    auto assets = std::make_shared<const morvek_assets::stage::MissionAssets>(game.assets);
    std::shared_ptr<const visuals::pack::Pack> with_pack = pack;
    // Captures shared pointers and copies, never the view itself, so the view may replace its
    // pack, bodies or library, or move the ModelBuild, while the work runs.
    auto work = [assets, with_pack, with_bodies = bodies, with_library = library, scenery = scenery_materials,
                 graphics = r.graphics, key = b.key, outcome = b.outcome] {
        outcome->set = build_chain(*assets, graphics, *with_pack, *with_bodies, with_library.get(), scenery, key);
        // Stored after the set with release order, so a reader that sees done with acquire order
        // also sees the finished set.
        outcome->done.store(true, std::memory_order_release);
    };
    // Without a thread to spare the set is built here.
    try {
        // The thread gets a copy of the work, which leaves the original callable if no thread can
        // be created.
        b.worker = std::jthread(work);
    } catch (const std::system_error&) {
        work();
    }
    model_build = std::move(b);
}

void View::drop_model_build() {
    // Finished builds are freed here; their threads have nothing left to do, so joining them takes
    // no noticeable time.
    std::erase_if(dropped_builds, [](const ModelBuild& b) { return b.outcome->done.load(std::memory_order_acquire); });
    if (!model_build) return;
    // Destroying a running jthread would join it and stall the window, so a superseded build is
    // parked here until it is done. Its result is never installed.
    dropped_builds.push_back(std::move(*model_build));
    model_build.reset();
}

void View::restart_model_build(const morvek_core::game::Game& game) {
    if (!model_build) return;
    // Copied, because start_model_build first moves model_build away and references into it would
    // not survive that.
    const settings::Settings rendering = model_build->rendering;
    const std::string player_model = model_build->player_model;
    start_model_build(game, rendering, player_model);
}

// Meant to be called repeatedly: with no build, or one still running, it returns success and
// changes nothing.
Status View::install_built(const morvek_core::game::Game& game) {
    std::erase_if(dropped_builds, [](const ModelBuild& b) { return b.outcome->done.load(std::memory_order_acquire); });
    if (!model_build || !model_build->outcome->done.load(std::memory_order_acquire)) return {};
    ModelBuild b = std::move(*model_build);
    // Taken out before the result is looked at, so a failed build is reported once and the models
    // in force stay.
    model_build.reset();
    // Not joinable if the set was built without a thread or wait_for_models has already joined it.
    if (b.worker.joinable()) b.worker.join();
    Result<visuals::models::Models> built = std::move(*b.outcome->set);
    if (!built) return morvek_assets::fail(built.error());
    install(std::move(built).value());
    // The stage is made from the installed models, so this has to follow install.
    reset_stage(game);
    keep_model_settings(b.rendering);
    model_key = b.key;
    reset_interpolation(game);
    rebuild_emitters(game, b.rendering.graphics.asset_pack);
    return {};
}

void View::wait_for_models() {
    // Only waits: the set still goes in through install_built, which finds the build done.
    if (model_build && model_build->worker.joinable()) model_build->worker.join();
}

// Drops what was derived from the old stage and makes the stage mesh, water spray and canopies
// anew from models. The surfaces are left empty for their next user to build.
void View::reset_stage(const morvek_core::game::Game& game) {
    shadow_stage_mesh.reset();
    surfaces.reset();
    blood = {};
    weather.clear_particles();
    motion.clear();
    // Without water the spray is an empty one, which saves building the shadow stage for it.
    spray = models.has_water() ? visuals::water::Spray::create(render_mesh::shadow_stage(game, game.math, &models))
                               : visuals::water::Spray{};
    stage_mesh = renderer.upload(render_mesh::stage(game, game.math, &models));
    contact.canopies = models.canopies(game, game.math);
}

// For changed game assets on an unchanged stage: the set is rebuilt at once, but the stage mesh
// and surfaces are kept.
Status View::refresh_actor_assets(const morvek_core::game::Game& game, const settings::Settings& settings) {
    const std::string key = effective_model(settings);
    install(MORVEK_TRY(build_models(game, settings)));
    // Set once the build has succeeded, so the key keeps naming the set in force after a failure.
    model_key = key;
    reset_interpolation(game);
    // A build under way works from a copy of the assets made before the change, so it begins
    // again.
    restart_model_build(game);
    return {};
}

Status View::load_model_library(const morvek_assets::game::GameAssets& disc, const morvek_core::game::Game& game,
                                const settings::Settings& settings) {
    auto loaded = MORVEK_TRY(visuals::appearance::library::Library::load(disc));
    // The choices need the loaded library, which the next line moves from.
    choices = visuals::appearance::choices(game, *bodies, &loaded);
    library = std::make_shared<const visuals::appearance::library::Library>(std::move(loaded));
    picker.clear();
    restart_model_build(game);
    // With no model chosen the library changes nothing on screen, so the rebuild is skipped.
    if (settings.player_model.empty()) return {};
    const std::string key = effective_model(settings);
    install(MORVEK_TRY(build_models(game, settings)));
    model_key = key;
    reset_stage(game);
    return {};
}

Status View::load_bodies(const std::filesystem::path& folder, const morvek_core::game::Game& game,
                         const settings::Settings& settings) {
    // The steps that can fail work on locals down to the finished set. A bad folder, one that
    // offers no fitting body or a failed build leaves the bodies, choices and models as they were.
    std::shared_ptr<const visuals::pack::Pack> read = MORVEK_TRY(visuals::pack::Pack::bodies(folder));
    Choices offered = visuals::appearance::choices(game, *read, library ? &*library : nullptr);
    if (incompatible_bodies(folder, offered)) return morvek_assets::fail(kIncompatibleBodies);
    // The scenery is built in as every other set is, so that a studio
    // map keeps its placed objects.
    const std::string key =
        effective_model_key(forced_model, settings.player_model, library ? &*library : nullptr, offered);
    const settings::RenderingView rendering = settings.rendering();
    visuals::models::Models set = MORVEK_TRY(build_set(game, rendering->graphics, *pack, *read, key));
    picker.clear();
    bodies = std::move(read);
    choices = std::move(offered);
    model_key = key;
    install(std::move(set));
    reset_stage(game);
    reset_interpolation(game);
    // A build under way holds the old bodies and perhaps an outdated key.
    restart_model_build(game);
    return {};
}

Status View::load_pack(visuals::pack::Pack new_pack, const morvek_core::game::Game& game,
                       const settings::Settings& settings) {
    const settings::RenderingView rendering = settings.rendering();
    const settings::Graphics& g = rendering->graphics;
    // On failure the new pack goes with this call.
    const std::string key = effective_model(settings);
    // Built before the renderer is touched, so a failure keeps the old artwork whole.
    visuals::models::Models set = MORVEK_TRY(build_set(game, g, new_pack, *bodies, key));
    (void)renderer.set_decals({});
    (void)renderer.set_projected_decals({});
    // Has to come before new_pack is moved into the member below.
    renderer.set_asset_pack(new_pack.textures, new_pack.surfaces);
    install(std::move(set));
    model_key = key;
    reset_stage(game);
    // Stored ahead of the emitters, which are built from the member pack. Builds still sharing the
    // old pack keep it alive.
    pack = std::make_shared<visuals::pack::Pack>(std::move(new_pack));
    pack_error.reset();
    rebuild_emitters(game, g.asset_pack);
    restart_model_build(game);
    return {};
}

// Takes over a new mission. It carries on past a failure so that the view is left consistent and
// drawable, and returns the first error at the end: if both the VRAM image and the model build
// fail, the VRAM error is the one reported.
Status View::reload(const morvek_core::game::Game& game, const settings::Settings& settings) {
    const settings::RenderingView rendering = settings.rendering();
    const settings::Settings& r = *rendering;
    std::optional<std::string> first_error;
    // The set being built is the old mission's.
    drop_model_build();
    deaths.reset();
    picker.clear();
    sky_clock.reset();
    weather = {};
    footprints = {};
    contact = {};
    reset_interpolation(game);
    // An image the renderer cannot take whole (the wrong size) keeps the
    // old one and is reported after the reload.
    if (const Status written = renderer.reset_vram(game.assets.vram); !written.ok()) first_error = written.error();
    // Recorded even if the image was refused.
    vram_revision = game.assets.vram.revision;
    load_configured_pack(game);
    (void)renderer.set_decals({});
    (void)renderer.set_projected_decals({});
    renderer.set_asset_pack(pack->textures, pack->surfaces);
    // Found before the build, since the player's key is checked against them.
    choices = visuals::appearance::choices(game, *bodies, library ? &*library : nullptr);
    auto built = build_models(game, settings);
    if (!built) {
        if (!first_error) first_error = built.error();
        // Falls back in steps: first the mission's own set without scenery or player, then an
        // empty set, so there is something to install in each case.
        built = visuals::models::Models::build(game.assets, *pack, r.graphics);
        if (!built) built = visuals::models::Models{};
    }
    install(std::move(built).value());
    reset_stage(game);
    model_key = effective_model(settings);
    keep_model_settings(r);
    rebuild_emitters(game, r.graphics.asset_pack);
    if (first_error) return morvek_assets::fail(std::move(*first_error));
    return {};
}

std::string View::artwork_status() const {
    return artwork_text(pack_error, pack->textures.size(), pack->models.size(), visuals::pack::location::configured(false),
                        visuals::pack::location::configured(true));
}

// --- Settings ----------------------------------------------------------------------------

Status View::settings(const settings::Settings& settings, const morvek_core::game::Game& game,
                      ModelRebuild rebuild) {
    const settings::RenderingView rendering = settings.rendering();
    const settings::Settings& r = *rendering;
    const settings::Graphics& g = r.graphics;
    const settings::Graphics& given = settings.graphics;
    // Compares with the values held from the last call, so this must precede their update below.
    // Going from strength 5 to 8 with hair on keeps the motion state; going from 5 to 0 flips the
    // active state and clears it.
    const bool held_active = motion_strength != 0 && (hair || cloth || equipment);
    if (g.motion.hair != hair || g.motion.cloth != cloth || g.motion.equipment != equipment ||
        motion_on(g.motion) != held_active) {
        motion.clear();
        models.poses.clear();
    }
    motion_strength = g.motion.strength;
    motion_response = g.motion.response;
    motion_wind = g.motion.wind;
    hair = g.motion.hair;
    cloth = g.motion.cloth;
    equipment = g.motion.equipment;
    if (g.interpolation != interpolation) {
        interpolation = g.interpolation;
        reset_interpolation(game);
    }
    const std::string key = effective_model(settings);
    // Tested against the set in force, not the one being built.
    const bool current = models_current(r, key);
    // A change to another set, or back to the one in force, supersedes the
    // one being built.
    if (model_build && (current || rebuild == ModelRebuild::Now || !(model_build->inputs == visuals::models::options::Options::from(g)) ||
                        model_build->key != key))
        drop_model_build();
    if (!current && rebuild == ModelRebuild::Beside) {
        // A build that got past the check above has the same options and key, so it goes on, and
        // just the settings to be kept with its result are refreshed.
        if (model_build)
            model_build->rendering = r;
        else
            start_model_build(game, r, settings.player_model);
    } else if (!current) {
        // A failed build returns from here with the old set in force and the settings further down
        // not yet applied.
        install(MORVEK_TRY(build_models(game, settings)));
        reset_stage(game);
        keep_model_settings(r);
        model_key = key;
        reset_interpolation(game);
        rebuild_emitters(game, g.asset_pack);
    }
    const settings::effects::Effects& effects = given.effects;
    // The contact effects share one store, so it is emptied only when all four kinds are off;
    // turning off one leaves the others' particles.
    if (!effects.sparks && !effects.splashes && !effects.scatter && !effects.leaves) contact.clear();
    weapon_effects = g.blood.weapons || g.weapon_reflections != 0;
    blood.configure(given.blood);
    const bool original = given.weather.mode == settings::weather::WeatherMode::Original;
    if (original) weather = {};
    // Original weather keeps footprints only with baked snow; otherwise they go, as they do when
    // footprints are turned off.
    if (!given.weather.footprints || (original && !given.weather.baked_snow)) footprints.clear();
    // The renderer holds its own size and prepares the change beside
    // the window. Until its scene set is made the rebuild waits with it.
    if (renderer.ready()) {
        later_graphics.reset();
        renderer.configure_beside(g);
    } else {
        // Each call overwrites the last, so just the newest graphics wait for the renderer.
        later_graphics = g;
    }
    presentation_settings(r);
    return {};
}

void View::presentation_settings(const settings::Settings& settings) {
    // Borderless on the display the window is on.
    if (shared_window) {
        SDL_Window* window = shared_window->sdl();
        // The desktop flag includes the plain fullscreen bit, so either kind of fullscreen gives a
        // non-zero result.
        const bool fullscreen = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        if (settings.fullscreen != fullscreen)
            (void)SDL_SetWindowFullscreen(window, settings.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    }
    // A driver that refuses the swap interval keeps the stored mode.
    const gpu::PresentMode mode = settings.vsync ? gpu::PresentMode::Fifo : gpu::PresentMode::Immediate;
    // The surface is reconfigured only on a real change. Without a surface the mode is still kept
    // in config.
    if (mode != config.present_mode) {
        config.present_mode = mode;
        if (surface) surface->configure(renderer.device, config);
    }
}

nlohmann::ordered_json View::recording_settings() const {
    // An ordered object writes its keys in the order they are added.
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["graphics"] = morvek_assets::codec::to_json(graphics());
    out["model_interpolation"] = interpolation;
    return out;
}

}  // namespace morvek_pc::window::view
