/*
 * Builds the game view on a window, keeps it in step with the game and the settings, and draws it.
 * Set-up opens the GPU and the interface first, so that a waiting line can be shown, then compiles
 * the programs and loads the mission's models and meshes. Each simulation tick advances the
 * cosmetic systems, while each frame goes through one path that acquires the surface, runs a
 * drawing callback and presents. Programs or settings that are not made yet are prepared in steps,
 * and a scene that needs them waits for them. The members depend on one another, so the destructor
 * releases them in a fixed order.
 */
#include "pc/window/view/view.h"

#include <SDL.h>

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <iostream>

#include <glm/matrix.hpp>

#include "assets/format.h"
#include "assets/game/game_assets.h"
#include "core/game/game.h"
#include "pc/capture/readback.h"
#include "pc/debug/debug.h"
#include "pc/gpu/context.h"
#include "pc/renderer/camera.h"
#include "pc/settings/settings.h"
#include "pc/visuals/effects/presented.h"
#include "pc/visuals/mesh/characters.h"
#include "pc/visuals/mesh/stage.h"

namespace morvek_pc::window::view {

using morvek_assets::fail;
using Clock = std::chrono::steady_clock;

namespace {

// The style of the first effect geometry; the per-frame update builds each
// frame's own.
render_effects::style::Style first_style(const settings::Settings& settings) {
    const settings::Graphics& g = settings.graphics;
    render_effects::style::Style style;
    style.sparks = g.effects.sparks;
    style.spark_density = g.effects.spark_density;
    style.blood = g.blood;
    style.show_trial_timer = settings.show_trial_timer;
    style.sharp_text = settings.sharp_text;
    style.asset_pack = g.asset_pack;
    style.lightning = g.effects.lightning;
    style.gunfire = g.effects.gunfire;
    // Distant doors need a view that reaches them: with fog on, a distance of 100 turns them off
    // and 101 leaves the setting in force. Without fog the setting alone decides.
    style.distant_doors = g.distant_doors && (!g.fog || g.fog_distance > 100);
    style.subtitle_language = settings.subtitle_language;
    return style;
}

void warn(std::string_view line) { std::cerr << line << '\n'; }

// Moves the value out and destroys it here, in the caller's order.
template <class T>
void release(T& value) {
    // The local takes over the resource and frees it at the closing brace; the member keeps only
    // its moved-from shell, which the view's implicit destruction handles later.
    T gone = std::move(value);
}

}  // namespace

// Empty when the device offers too few storage buffers or too small a workgroup. The view is then
// set up without a posing frame, so this is not an error.
std::optional<visuals::posing::Frame> posing_frame(const gpu::Limits& limits) {
    if (limits.max_storage_buffers_per_shader_stage < kPosingStorageBuffers ||
        limits.max_compute_invocations_per_workgroup < kPosingInvocations)
        return std::nullopt;
    return visuals::posing::Frame::create(limits.max_storage_buffer_binding_size,
                                          limits.max_compute_workgroups_per_dimension);
}

bool gui_covers_scene(const campaign::Screen& screen) {
    return std::holds_alternative<campaign::screen::Launcher>(screen) ||
           std::holds_alternative<campaign::screen::Inventory>(screen);
}

// A duration below zero counts as 0. A span of 1,500,000 nanoseconds gives 1.5.
float milliseconds(Clock::duration duration) {
    if (duration < Clock::duration::zero()) return 0.0f;
    return float(std::chrono::duration<double, std::milli>(duration).count());
}

// --- Set-up ------------------------------------------------------------------------------

Result<View> View::create(platform::ActiveEventLoop& loop, const morvek_assets::game::GameAssets& disc,
                          const morvek_core::game::Game& game, const settings::Settings& settings) {
    // 1, 2. The loop's window carries the GPU layer's attributes.
    auto made = loop.create_window(kTitle, kWidth, kHeight);
    if (!made) return fail(made.error());
    return from_window(std::shared_ptr<platform::Window>(std::move(made).value()), disc, game, settings);
}

// Each step needs the one before: the instance needs the window, the surface the instance, and the
// renderer the adapter and the format chosen for the surface. Every failure returns at once, and
// what was made so far is released by its owners.
Result<View> View::from_window(std::shared_ptr<platform::Window> window, const morvek_assets::game::GameAssets& disc,
                               const morvek_core::game::Game& game, const settings::Settings& settings) {
    const settings::RenderingView rendering = settings.rendering();
    const settings::Settings& r = *rendering;
    // 2, 3. One OpenGL context serves the window: the instance and its
    // surface.
    auto instance = gpu::Instance::window(window->sdl());
    if (!instance) return fail(instance.error());
    auto surface = gpu::Surface::create(*instance);
    if (!surface) return fail(surface.error());
    const gpu::Adapter& adapter = instance->adapter();
    if (!adapter) return fail(kNoAdapter);
    // The default configuration: the first offered format at the
    // window's size.
    const auto capabilities = surface->capabilities();
    // Taken once, so that the configuration and the view's own size agree even if the window
    // changes meanwhile.
    const std::array<uint32_t, 2> size = window->size();
    auto configured = default_configuration(size, capabilities);
    if (!configured) return fail(kNoConfiguration);
    gpu::SurfaceConfiguration config = *configured;
    config.format = surface_format(capabilities.formats, config.format);
    config.present_mode = gpu::PresentMode::Fifo;
    // The programs compile from here on; the device, the surface and
    // the GUI come first so that the window says so meanwhile.
    window->set_title(kPreparingTitle);
    // `endl` flushes, so the line is readable before the long compile begins and not after it.
    std::cout << kPreparing << std::endl;
    View view;
    view.renderer = MORVEK_TRY(
        renderer::Renderer::open(adapter, {config.width, config.height}, config.format, game.assets.vram));
    view.surface = std::move(surface).value();
    view.shared_window = std::move(window);
    view.config = config;
    view.size = size;
    // The surface has to be configured before the waiting line below can acquire a picture from
    // it.
    view.surface->configure(view.renderer.device, config);
    view.overlay.emplace(MORVEK_TRY(overlay::Overlay::create(view.shared_window->sdl(), view.renderer, config.format)));
    MORVEK_TRY(view.show_preparing());
    view.renderer.compile(game.assets.vram);
    // The line goes with the programs: no later frame paints it again.
    view.overlay->primitives = {};
    // The overlay keeps what it was last given, so both the primitives and the shapes are emptied
    // or the line would be painted over the game.
    view.overlay->shapes.clear();
    // 9 to 20, 23.
    view.characters.pose = posing_frame(view.renderer.device.limits());
    MORVEK_TRY(view.load_mission(game, r));
    // The programs are ready.
    view.shared_window->set_title(kTitle);
    std::cout << morvek_assets::format("Renderer: {} ({})", adapter.info().name,
                                       gpu::backend_name(adapter.info().backend))
              << std::endl;
    view.adapter = adapter.info();
    view.start = Clock::now();
    view.deaths = MORVEK_TRY(visuals::death::Deaths::load(disc));
    view.vram_revision = game.assets.vram.revision;
    view.model_key = r.player_model;
    // Records what the models were just built with, before the settings are applied below.
    view.keep_model_settings(r);
    view.interpolation = r.graphics.interpolation;
    view.weapon_effects = r.graphics.blood.weapons || r.graphics.weapon_reflections != 0;
    // Takes the settings as given, not the rendering view `r` that the set-up above reads from.
    MORVEK_TRY(view.settings(settings, game));
    return view;
}

// Works down a ladder of fallbacks: a broken asset pack gives way to an empty one, unreadable
// bodies to none, and a player model that fails to the models without it. Only a set that fails
// without these extras returns an error. The meshes, lights and effects come afterwards because
// they read the finished models.
Status View::load_mission(const morvek_core::game::Game& game, const settings::Settings& r) {
    const settings::Graphics& g = r.graphics;
    load_configured_pack(game);
    // A set that cannot be built even without the pack ends the set-up.
    auto built = visuals::models::Models::build(game.assets, *pack, g);
    if (!built) {
        warn(morvek_assets::format("Asset pack: {}; using original assets", built.error()));
        // Kept besides the printed warning, so the reason outlives the set-up. The empty pack put
        // in place next is also what every later step here reads.
        pack_error = built.error();
        pack = std::make_shared<visuals::pack::Pack>();
        built = MORVEK_TRY(visuals::models::Models::build(game.assets, *pack, g));
    }
    if (auto read = visuals::pack::Pack::bodies(r.model_directory)) {
        bodies = std::move(read).value();
    } else {
        warn(morvek_assets::format("Player models: {}; using disc bodies", read.error()));
        bodies = std::make_shared<const visuals::pack::Pack>();
    }
    // The list depends on the bodies just read, so it follows them. `refresh_studio_terrain` later
    // looks up the chosen model in it.
    choices = visuals::appearance::choices(game, *bodies, nullptr);
    // As in step 10, a set that cannot be built without the appearance
    // ends the set-up.
    if (auto chosen = visuals::models::Models::with_player(std::move(built).value(), game.assets, r.player_model, *pack,
                                                           *bodies, g, nullptr)) {
        models = std::move(chosen).value();
    } else {
        warn(morvek_assets::format("Player model: {}; using Original", chosen.error()));
        // The first set was moved into `with_player` and is gone when that fails, so the models
        // are built again from the assets.
        models = MORVEK_TRY(visuals::models::Models::build(game.assets, *pack, g));
    }
    (void)renderer.set_decals({});
    (void)renderer.set_projected_decals({});
    renderer.set_asset_pack(pack->textures, pack->surfaces);
    emitters = visuals::lights::Emitters::build(game, *pack, g.asset_pack);
    renderer.set_emitters(emitters);
    renderer.bind_models(models);
    if (surface) surface->configure(renderer.device, config);
    stage_mesh = renderer.upload(render_mesh::stage(game, game.math, &models));
    // A mission without water gets an empty spray, which spares building the stage's shadow
    // geometry a second time.
    spray = models.has_water() ? visuals::water::Spray::create(render_mesh::shadow_stage(game, game.math, &models))
                               : visuals::water::Spray{};
    // The posing frame, when the device allows one, was made with the
    // view.
    character_mesh = renderer.upload({});
    // The mesh starts empty and is filled through the same two calls that `update` makes each
    // frame, here with no presented frame.
    render_mesh::update_indexed_characters(characters, game, &models, false, nullptr);
    renderer.update_indexed_mesh(character_mesh, characters);
    effects = renderer.upload_effects(render_effects::build_presented(
        {}, game, r.show_hud, std::nullopt, g.blob_shadows, &models, nullptr, first_style(r)));
    // The canopies come from this stage's models. `restore_state` therefore carries them over a
    // restore instead of taking those in the saved state.
    contact.canopies = models.canopies(game, game.math);
    return {};
}

// Must follow each build of the models with the same settings: `refresh_studio_terrain` compares
// `model_options` with the current settings to tell whether the models still fit.
void View::keep_model_settings(const settings::Settings& r) {
    const settings::Graphics& g = r.graphics;
    model_options = visuals::models::options::Options::from(g);
    motion_strength = g.motion.strength;
    motion_response = g.motion.response;
    motion_wind = g.motion.wind;
    hair = g.motion.hair;
    cloth = g.motion.cloth;
    equipment = g.motion.equipment;
}

View::View(View&&) noexcept = default;

// Also runs on a view that has been moved from, as the local in `from_window` is when it is
// returned, so each release has to work on emptied members.
View::~View() {
    // The field order: GPU meshes and the GUI before the renderer, the
    // renderer before the surface, the surface before the window.
    release(stage_mesh);
    release(character_mesh);
    shadow_stage_mesh.reset();
    shadow_model_mesh.reset();
    release(characters);
    release(effects);
    overlay.reset();
    release(renderer);
    surface.reset();
    shared_window.reset();
}

// --- Frames ------------------------------------------------------------------------------

Result<std::optional<Times>> View::surface_frame(const std::function<Status(const gpu::TextureView&)>& draw_into) {
    // A window with no area has nothing to show. The empty result tells the caller that no frame
    // was made, which is not an error.
    if (size[0] == 0 || size[1] == 0 || !surface) return std::optional<Times>();
    // 2, 3. The window's surface can time out, go out of date or be lost on
    // no platform this layer runs on: every failure is an error.
    const Clock::time_point started = Clock::now();
    auto texture = surface->acquire();
    if (!texture) return fail(texture.error());
    const float acquisition = milliseconds(Clock::now() - started);
    const Clock::time_point recording = Clock::now();
    // An error in the callback leaves before the present call, so a half-drawn picture is not
    // shown.
    MORVEK_TRY(draw_into(texture->create_view()));
    const float render_time = milliseconds(Clock::now() - recording);
    // The window library has no notice of a frame about to be shown.
    const Clock::time_point presenting = Clock::now();
    const bool focused = shared_window && (SDL_GetWindowFlags(shared_window->sdl()) & SDL_WINDOW_INPUT_FOCUS) != 0;
    (void)notify_before_present(config.present_mode, focused);
    surface->present();
    // The second figure adds the waits at both ends and leaves the drawing out: 2 ms to acquire
    // and 5 ms to present give 7, whatever the drawing took.
    return std::optional<Times>(Times{render_time, acquisition + milliseconds(Clock::now() - presenting)});
}

Result<std::optional<Times>> View::show_preparing() {
    if (!overlay) return std::optional<Times>();
    // Only builds the text; it reaches the screen in the `draw` call further down. The position is
    // rounded down to whole pixels: a text 301 wide on a display 1280 wide starts at 489 instead
    // of 489.5.
    overlay->custom(shared_window->sdl(), renderer, [](ImGuiContext&) {
        const ImVec2 display = ImGui::GetIO().DisplaySize;
        const ImVec2 extent = ImGui::CalcTextSize(kPreparing);
        ImGui::GetForegroundDrawList()->AddText(
            {std::floor((display.x - extent.x) / 2), std::floor((display.y - extent.y) / 2)}, overlay::kTextColor,
            kPreparing);
    });
    return surface_frame([&](const gpu::TextureView& target) -> Status {
        // The clearing pass is submitted before the overlay draws, or it would wipe the line out.
        auto encoder = renderer.device.create_command_encoder("Preparing");
        encoder.begin_render_pass(
            {"Preparing", {{target, std::nullopt, gpu::LoadOp::Clear, kPreparingBackground}}, std::nullopt});
        renderer.queue.submit(encoder.finish());
        overlay->draw(renderer, target);
        return {};
    });
}

// Two things can be outstanding: the renderer's programs, and graphics settings held back until
// those programs exist.
bool View::ready() const { return renderer.ready() && !later_graphics; }

bool View::scene_shown(const campaign::Screen& screen) const {
    return !gui_covers_scene(screen) && !front_end_shown;
}

bool View::waits(const campaign::Screen& screen) const { return scene_shown(screen) && !ready(); }

// Does one step per call, so that a caller can keep the window alive in between. The held-back
// settings wait until the renderer is ready and are handed over by a later call.
void View::prepare_later() {
    if (!renderer.ready()) {
        renderer.prepare();
        return;
    }
    if (!later_graphics) return;
    // Moved out and cleared before the hand-over, so from then on `ready` no longer counts them
    // and `graphics` answers from the renderer's target.
    const settings::Graphics graphics = std::move(*later_graphics);
    later_graphics.reset();
    // Made at once it would hold the window for seconds on a software
    // driver: the old look draws until the new one is installed.
    renderer.configure_beside(graphics);
}

// Blocks until nothing is outstanding. The loop ends when the programs and the held-back settings
// are through; the call after it finishes a change still being prepared beside the old look.
void View::complete() {
    while (!ready()) prepare_later();
    renderer.settle();
}

// Gives the settings last asked for, which may be ahead of the look being drawn.
const settings::Graphics& View::graphics() const {
    return later_graphics ? *later_graphics : renderer.target_graphics();
}

Result<std::optional<Times>> View::draw(const morvek_core::game::Game& game, const campaign::Screen& screen,
                                        const debug::Debug& debug) {
    // This call shows the waiting line and does the remaining work before it returns; the scene
    // itself appears with the next call.
    if (waits(screen)) {
        // The scene's first frame: the line while the rest is made, then the
        // line goes as after the set-up.
        auto shown = show_preparing();
        complete();
        if (overlay) {
            overlay->primitives = {};
            overlay->shapes.clear();
        }
        // Returned only after the work is done, so a failure to show the line does not leave the
        // programs unmade.
        return shown;
    }
    // A settings change prepared beside goes in between frames.
    renderer.advance();
    return surface_frame([&](const gpu::TextureView& target) { return render(target, game, screen, debug); });
}

Result<std::optional<Times>> View::present(const Drawing& drawing) {
    return surface_frame([&](const gpu::TextureView& target) -> Status {
        MORVEK_TRY(drawing(target, renderer));
        if (overlay) overlay->draw(renderer, target);
        return {};
    });
}

// Falls back to the drawn meshes when no shadow meshes were built. The pointers lead to the view's
// own members, so the list is good for one draw and must not be kept across an `update`.
std::vector<renderer::Mesh*> View::casters() {
    std::vector<renderer::Mesh*> list{shadow_stage_mesh ? &*shadow_stage_mesh : &stage_mesh,
                                      shadow_model_mesh ? &*shadow_model_mesh : &character_mesh};
    // `update` sets this flag only when the shadow model mesh exists, so the character mesh is not
    // in the list twice.
    if (shadow_models_present) list.push_back(&character_mesh);
    return list;
}

Status View::render(const gpu::TextureView& target, const morvek_core::game::Game& game,
                    const campaign::Screen& screen, const debug::Debug& debug) {
    const std::vector<renderer::Mesh*> shadow_casters = casters();
    // Until the programs are made the front end's page covers the
    // scene as the launcher's and the shop's do.
    if (!gui_covers_scene(screen) && (ready() || !front_end_shown)) {
        // The scene's set is made; a change prepared beside is not waited
        // for: the old look draws until `draw` installs it.
        while (!ready()) prepare_later();
        // Uses the configured size, which `resize` never sets to zero, whereas the view's own size
        // can be 0 by 0 for a minimised window.
        const float aspect = float(config.width) / float(config.height);
        glm::mat4 camera;
        if (debug.free_camera)
            camera = debug.free_camera->matrix(aspect);
        else if (debug.orbit_camera)
            camera = debug.orbit_camera->matrix(aspect);
        else
            camera = renderer::game_camera(frame ? frame->view : game.view, aspect);
        renderer::SceneMeshes scene;
        // The collision view leaves the scene's meshes out; the effects, which hold the debug
        // lines, are still drawn.
        if (!debug.collision_only) scene = {{&stage_mesh}, {&character_mesh}, {}};
        MORVEK_TRY(renderer.draw_lit(target, camera, scene, &effects, lights, shadow_casters));
    } else {
        // No scene under the interface: a cleared picture, so that a window
        // that closed leaves nothing of itself behind.
        auto encoder = renderer.device.create_command_encoder("Behind the interface");
        encoder.begin_render_pass(
            {"Behind the interface", {{target, std::nullopt, gpu::LoadOp::Clear, kPreparingBackground}}, std::nullopt});
        renderer.queue.submit(encoder.finish());
    }
    // Drawn last in both cases, so the interface lies over the scene or the cleared picture.
    if (overlay) overlay->draw(renderer, target);
    return {};
}

Result<Times> View::benchmark_draw(const gpu::TextureView& target, const morvek_core::game::Game& game,
                                   const campaign::Screen& screen, const debug::Debug& debug) {
    const Clock::time_point recording = Clock::now();
    MORVEK_TRY(render(target, game, screen, debug));
    const float render_time = milliseconds(Clock::now() - recording);
    const Clock::time_point waiting = Clock::now();
    // Waits for the GPU to finish, so the second figure is the time the submitted work still
    // needed after recording.
    renderer.device.poll(gpu::PollMode::Wait);
    return Times{render_time, milliseconds(Clock::now() - waiting)};
}

Status View::capture(const morvek_core::game::Game& game, const campaign::Screen& screen, const debug::Debug& debug,
                     const std::filesystem::path& path) {
    // The picture takes the surface's size and format, so the renderer draws into it as it does
    // into the window. The copy usage is what lets it be read back afterwards.
    gpu::TextureDescriptor descriptor;
    descriptor.label = "Window screenshot";
    descriptor.size = {config.width, config.height, 1};
    descriptor.format = config.format;
    descriptor.usage = gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc;
    const gpu::Texture texture = renderer.device.create_texture(descriptor);
    // A picture asked for shows the settings asked for.
    renderer.settle();
    MORVEK_TRY(render(texture.create_view(), game, screen, debug));
    return capture::read_texture(renderer, texture, path);
}

// The size is tested before anything is stored, so a refused one leaves the view as it was. Going
// from 1280 by 720 to 0 by 0 stores only the zero size: frames are skipped, while the
// configuration keeps 1280 by 720.
Status View::resize(uint32_t width, uint32_t height) {
    if (width != 0 && height != 0) MORVEK_TRY(gpu::Surface::fits(renderer.device, width, height));
    size = {width, height};
    if (width == 0 || height == 0) return {};
    config.width = width;
    config.height = height;
    if (surface) surface->configure(renderer.device, config);
    renderer.resize({width, height});
    return {};
}

// --- The rest ----------------------------------------------------------------------------

Cosmetics active_cosmetics(const settings::Graphics& g) {
    Cosmetics active;
    active.blood = visuals::blood::active(g.blood);
    active.weather = g.weather.mode != settings::weather::WeatherMode::Original;
    // Baked snow needs footprints without any weather of the view's own, so this is wider than the
    // weather flag.
    active.footprints = active.weather || g.weather.baked_snow;
    active.contact = g.effects.sparks || g.effects.splashes || g.effects.scatter || g.effects.leaves;
    return active;
}

std::array<float, 3> cosmetic_eye(const debug::Debug& debug, const morvek_core::math::Matrix& game_view) {
    if (debug.free_camera) return debug.free_camera->position;
    if (debug.orbit_camera) return debug.orbit_camera->position;
    // The fourth column of the inverted view matrix is the camera's position: an unrotated view
    // that shifts the world by (0, 0, -10) has its eye at (0, 0, 10).
    const glm::mat4 eye = glm::inverse(renderer::view_matrix(game_view));
    return {eye[3][0], eye[3][1], eye[3][2]};
}

// The deaths go first, because their frame decides what the motion and blood systems see this
// tick. The weather goes before the footprints and contact effects, which sample it.
void View::cosmetic_tick(const morvek_core::game::Game& game, const settings::Settings& settings,
                         const debug::Debug& debug) {
    const settings::Graphics& g = settings.graphics;
    if (const Status played = deaths.tick(game, settings.alternate_death_chance); !played.ok()) {
        std::cerr << "Player death animation: " << played.error() << "\n";
        // A failed animation is reported and its frame dropped, so the tick goes on with the
        // game's own pose.
        deaths.frame.reset();
    }
    const bool presenting = deaths.frame && !settings.retro;
    if (presenting) history.present(game.tick, *deaths.frame);
    const visuals::interpolation::Frame* present = presenting ? &*deaths.frame : nullptr;
    if (!sky_clock) sky_clock.emplace();
    sky_clock->tick(game.tick, g.sky);
    motion.tick(game, models, present, g.motion);
    const Cosmetics active = active_cosmetics(g);
    if (active.any()) {
        const std::array<float, 3> eye = cosmetic_eye(debug, game.view);
        // Built at the first tick on which a system needs it and then kept until something clears
        // it.
        if (!surfaces) surfaces = visuals::surfaces::Surfaces::stage(game, game.math, &models);
        if (active.blood)
            if (const Status followed = blood.tick(game, models, *surfaces, g.blood, present); !followed.ok()) {
                std::cerr << "Cosmetic blood: " << followed.error() << "\n";
                // Forgets the tick it had reached, so the next one does not count as following on
                // from the failed one.
                blood.last_tick.reset();
            }
        if (active.weather) weather.tick(game.tick, eye, *surfaces, g.weather);
        if (active.footprints)
            footprints.tick(game, &models, *surfaces, g.weather, weather.sample(g.weather, 1.0f).snow);
        if (active.contact) contact.tick(game, *surfaces, g, weather.sample(g.weather, 1.0f), eye);
    }
    // Systems that are switched off are emptied each tick, so switching one on again starts clean
    // instead of bringing back old marks.
    if (!active.blood) blood = {};
    if (!active.weather) weather = {};
    if (!active.footprints) footprints.clear();
}

bool View::supports_samples(uint32_t samples) const {
    return std::find(renderer.sample_counts.begin(), renderer.sample_counts.end(), samples) !=
           renderer.sample_counts.end();
}

Status View::finish() {
    // Waits for submitted work to end; a renderer without a device has none to wait for.
    if (renderer.device) renderer.device.poll(gpu::PollMode::Wait);
    return {};
}

void View::event(const platform::WindowEvent& event) {
    if (overlay && shared_window) (void)overlay->event(shared_window->sdl(), event);
}
// Without an overlay this and the two below answer false, so input goes on to the game.
bool View::pointer_over_ui() const { return overlay && overlay->pointer_over_ui(); }
bool View::editing() const { return overlay && overlay->editing(); }
bool View::close_popup() { return overlay && overlay->close_popup(); }
void View::hand_over_keys() {
    if (overlay) overlay->hand_over_keys();
}

// For jumps in time or a changed stage, where blending with the earlier snapshots would smear the
// picture between two unrelated states.
void View::reset_interpolation(const morvek_core::game::Game& game) {
    frame.reset();
    if (!interpolation) {
        history = {};
        return;
    }
    history.reset_to(visuals::interpolation::Snapshot::create(game));
    // The history was just started anew from the game alone, so a running death animation has to
    // be entered again for this tick.
    if (deaths.frame) history.present(game.tick, *deaths.frame);
}

void View::clear_weather() {
    weather = {};
    footprints.clear();
    // Clears only the part that came with the weather; the other contact effects stay, which is
    // why the whole is not reset like the line above.
    contact.clear_weather();
}

}  // namespace morvek_pc::window::view
