// The game view: the main window, its GPU surface and renderer, the
// render-ready model set of the mission with the artwork it was built from,
// the cosmetic visual systems and the GUI host. It exists from the
// application's first resume until the loop ends.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "assets/frontend/movie.h"
#include "assets/result.h"
#include "pc/campaign/campaign.h"
#include "pc/debug/overlay.h"
#include "pc/fonts/text.h"
#include "pc/gpu/surface.h"
#include "pc/host/surface.h"
#include "pc/lighting/light.h"
#include "pc/renderer/renderer.h"
#include "pc/settings_window/picker.h"
#include "pc/visuals/appearance/library.h"
#include "pc/visuals/blood/blood.h"
#include "pc/visuals/contact/contact.h"
#include "pc/visuals/death/death.h"
#include "pc/visuals/footprints.h"
#include "pc/visuals/interpolation/interpolation.h"
#include "pc/visuals/lights.h"
#include "pc/visuals/mesh/indexed.h"
#include "pc/visuals/models/models.h"
#include "pc/visuals/models/options.h"
#include "pc/visuals/motion.h"
#include "pc/visuals/pack/pack.h"
#include "pc/visuals/sky.h"
#include "pc/visuals/surfaces/surfaces.h"
#include "pc/visuals/water.h"
#include "pc/visuals/weather/weather.h"
#include "pc/window/host.h"
#include "pc/window/overlay.h"

namespace morvek_assets::game {
class GameAssets;
}
namespace morvek_core::game {
struct Game;
}
namespace morvek_pc::settings {
struct Settings;
struct Graphics;
}
namespace morvek_pc::settings::blood {
struct Blood;
}
namespace morvek_pc::settings::weather {
struct Weather;
}
namespace morvek_pc::debug {
struct Debug;
}

namespace morvek_pc::window::view {

namespace state {
struct State;
}

using morvek_assets::Result;
using morvek_assets::Status;

inline constexpr const char* kTitle = "Morvek — gameplay preview";
// Said in the title and on standard output while the programs compile.
inline constexpr const char* kPreparing = renderer::kPreparing;
inline constexpr const char* kPreparingTitle = "Morvek — gameplay preview · Preparing shaders…";
inline constexpr gpu::Color kPreparingBackground{0.0, 0.0, 0.0, 1.0};
inline constexpr uint32_t kWidth = 1280;  // logical pixels
inline constexpr uint32_t kHeight = 720;
inline constexpr const char* kNoAdapter =
    "No graphics adapter available. Enable hardware acceleration in your browser or graphics driver.";
inline constexpr const char* kNoConfiguration = "No surface configuration";
// What a device must allow for the characters to be posed on the GPU.
inline constexpr uint32_t kPosingStorageBuffers = 4;
inline constexpr uint32_t kPosingInvocations = 128;

// One frame's durations in milliseconds: (render, surface) for a presented
// frame, (render, wait) for a benchmark frame.
using Times = std::pair<float, float>;

using ::morvek_pc::host::surface::default_configuration;
using ::morvek_pc::host::surface::notify_before_present;
using ::morvek_pc::host::surface::surface_format;
// The characters' GPU posing frame the device's limits allow: none below
// the storage-buffer or invocation counts above.
std::optional<visuals::posing::Frame> posing_frame(const gpu::Limits& limits);
// Whether the screen is drawn by the GUI alone, so the scene under it is
// not drawn: the launcher and the item shop.
bool gui_covers_scene(const campaign::Screen& screen);
// A duration in milliseconds; one that went backwards counts as 0.
float milliseconds(std::chrono::steady_clock::duration duration);

// Which cosmetic systems advance with the game under the graphics settings.
struct Cosmetics {
    bool blood = false;
    bool weather = false;
    bool footprints = false;
    bool contact = false;
    bool any() const { return blood || weather || footprints || contact; }
    bool operator==(const Cosmetics&) const = default;
};
Cosmetics active_cosmetics(const settings::Graphics& graphics);
// Where weather and contact effects are centred: the free camera, else the
// debug orbit camera, else the game camera's eye point.
std::array<float, 3> cosmetic_eye(const debug::Debug& debug, const morvek_core::math::Matrix& game_view);

using Choices = std::vector<std::pair<std::string, std::string>>;  // (key, label)
inline constexpr const char* kIncompatibleBodies =
    "This folder contains no compatible player_models; export assets to create a template";
// The player-model key a model set is built with: the forced model, else
// the setting when the library or one of the choices knows it, else empty
// (the game's own model).
std::string effective_model_key(const std::optional<std::string>& forced, const std::string& player_model,
                                const visuals::appearance::library::Library* library, const Choices& choices);
// Whether a model folder's choices refuse it: a folder was named but no
// choice came from it.
bool incompatible_bodies(const std::filesystem::path& folder, const Choices& choices);
// The artwork section's text: the pack's line, each game's pack location
// and the note on replacement artwork, one to a line.
std::string artwork_text(const std::optional<std::string>& pack_error, size_t textures, size_t models,
                         const std::optional<std::filesystem::path>& main_pack,
                         const std::optional<std::filesystem::path>& morvek2_pack);

// How a settings change that needs a new model set makes it: now, on the
// calling thread, or beside the window, the old set drawing until
// `install_built` puts the new one in.
enum class ModelRebuild { Now, Beside };

class View {
public:
    // Draws the content of a hosted second game into the target.
    using Drawing = std::function<Status(const gpu::TextureView& target, renderer::Renderer& renderer)>;

    // Creates the window on the loop and runs the set-up. `disc` is the
    // main game's disc.
    static Result<View> create(platform::ActiveEventLoop& loop, const morvek_assets::game::GameAssets& disc,
                               const morvek_core::game::Game& game, const settings::Settings& settings);
    // The set-up for a window that exists.
    static Result<View> from_window(std::shared_ptr<platform::Window> window,
                                    const morvek_assets::game::GameAssets& disc, const morvek_core::game::Game& game,
                                    const settings::Settings& settings);

    View(View&&) noexcept;
    View& operator=(View&&) = delete;
    // Releases in the order of the fields.
    ~View();

    // Applies the settings, rebuilding only what they change; the error is
    // a failed model rebuild's, after which nothing later was applied. A
    // set built beside reads a copy of the game's assets taken now; a later
    // change supersedes it, and so does one back to the set in force.
    Status settings(const settings::Settings& settings, const morvek_core::game::Game& game,
                    ModelRebuild rebuild = ModelRebuild::Now);
    // Between frames, before the update: puts in the set built beside once
    // it is done, with the stage and lamps made for it; its build's error
    // leaves the old set and copies in force.
    Status install_built(const morvek_core::game::Game& game);
    // Waits until the set being built beside is done.
    void wait_for_models();
    bool building_models() const { return model_build.has_value(); }
    // Fullscreen and vertical sync alone.
    void presentation_settings(const settings::Settings& settings);
    // The settings in force for a recording's metadata: "graphics" and
    // "model_interpolation".
    nlohmann::ordered_json recording_settings() const;
    // Physical pixels; a zero side only stores the size.
    Status resize(uint32_t width, uint32_t height);
    // Whether the GPU offers this multisample count.
    bool supports_samples(uint32_t samples) const;
    // The window it draws into.
    platform::Window* window() const { return shared_window.get(); }
    // Waits until the GPU has finished all submitted work.
    Status finish();

    // Frames: the scene with the GUI over it on the window, a hosted
    // second game's content with the GUI, the common pass into any target
    // of the surface format, a measured benchmark frame and a screenshot.
    Result<std::optional<Times>> draw(const morvek_core::game::Game& game, const campaign::Screen& screen,
                                      const debug::Debug& debug);
    Result<std::optional<Times>> present(const Drawing& drawing);
    Status render(const gpu::TextureView& target, const morvek_core::game::Game& game,
                  const campaign::Screen& screen, const debug::Debug& debug);
    Result<Times> benchmark_draw(const gpu::TextureView& target, const morvek_core::game::Game& game,
                                 const campaign::Screen& screen, const debug::Debug& debug);
    Status capture(const morvek_core::game::Game& game, const campaign::Screen& screen, const debug::Debug& debug,
                   const std::filesystem::path& path);
    // The frame shown while the programs compile: the window cleared and
    // the preparing line at its centre, painted by the GUI alone.
    Result<std::optional<Times>> show_preparing();

    // The programs made after the first frame: the scene's pipeline set and
    // then the graphics settings' rebuild, which the renderer prepares
    // beside the window where it can. A screen the GUI covers draws
    // without them; one that shows the scene first makes what remains,
    // showing the preparing line while it does.
    bool ready() const;
    // Whether this screen's next frame waits for them.
    bool waits(const campaign::Screen& screen) const;
    // One piece of them, between frames; nothing once ready.
    void prepare_later();
    // All of what remains, now.
    void complete();
    // The graphics settings the view draws with, once ready.
    const settings::Graphics& graphics() const;

    // The renderer's shadow casters: the shadow stage (else the stage), the
    // shadow models (else the characters), and the characters again when
    // the shadow models were built with them.
    std::vector<renderer::Mesh*> casters();

    // The GUI host: the window event as the GUI toolkit sees it, whether the
    // pointer is over one of its areas, whether it wants keyboard input, and
    // a request to close an open popup (whether one was closed).
    void event(const platform::WindowEvent& event);
    bool pointer_over_ui() const;
    bool editing() const;
    bool close_popup();
    void hand_over_keys();

    // Advances the cosmetic systems and the sky clock by one game update;
    // the shell calls it after every update, after recording the update's
    // snapshot.
    void cosmetic_tick(const morvek_core::game::Game& game, const settings::Settings& settings,
                       const debug::Debug& debug);
    // Leaves everything the next draw needs: the texture memory, the
    // presented frame, sky, weather and motion samples, the characters,
    // lights, shadow casters, effects, decals, texts, labels and the window
    // title of the campaign's game and screen; `results` the message that
    // stopped the game, if any.
    void update(const campaign::Campaign& state, const settings::Settings& settings, debug::Debug& debug,
                const std::optional<std::string>& results, bool paused, bool menu_open, float fps, float alpha,
                bool fixed_step);

    // Model sets, bodies and packs. Each either completes or leaves the
    // view as it was, except where said. A new set is always bound before
    // it replaces the old one.
    // The set the view would draw now; changes nothing.
    Result<visuals::models::Models> build_models(const morvek_core::game::Game& game,
                                                 const settings::Settings& settings) const;
    // The effective player-model key against the view's choices.
    std::string effective_model(const settings::Settings& settings) const;
    // A new mission: everything reloaded even when the error (the first
    // model build's) is returned.
    Status reload(const morvek_core::game::Game& game, const settings::Settings& settings);
    // Drops what is bound to the stage and builds its meshes again.
    void reset_stage(const morvek_core::game::Game& game);
    Status refresh_actor_assets(const morvek_core::game::Game& game, const settings::Settings& settings);
    // A failed rebuild leaves the library and choices replaced.
    Status load_model_library(const morvek_assets::game::GameAssets& disc, const morvek_core::game::Game& game,
                              const settings::Settings& settings);
    // An empty path clears the custom bodies.
    Status load_bodies(const std::filesystem::path& folder, const morvek_core::game::Game& game,
                       const settings::Settings& settings);
    Status load_pack(visuals::pack::Pack pack, const morvek_core::game::Game& game, const settings::Settings& settings);
    std::string artwork_status() const;
    // The interpolation; weather, lamps and the studio's terrain.
    void reset_interpolation(const morvek_core::game::Game& game);
    void clear_weather();
    // Runs the weather and leaves `seconds` ahead so a scene starts settled.
    void prewarm_weather(const morvek_core::game::Game& game, const settings::Settings& settings,
                         const debug::Debug& debug, uint16_t seconds);
    // Restarts the weather as if `seconds` had passed, ending at `tick`.
    void seek_weather(uint16_t seconds, uint64_t tick, const morvek_core::game::Game& game,
                      const settings::Settings& settings, const debug::Debug& debug);
    // One update of a level-studio preview's sky and weather; the game
    // itself does not run.
    void studio_preview_tick(uint64_t tick, const morvek_core::game::Game& game, const settings::Settings& settings,
                             const debug::Debug& debug);
    // Cosmetic state: a copy of every cosmetic system (the view unchanged),
    // and putting one back once the view was reloaded for `game`; the next
    // update samples a new presented frame.
    state::State capture_state() const;
    void restore_state(state::State state, const morvek_core::game::Game& game);
    // The view's section of a diagnostic report.
    nlohmann::json diagnostic_snapshot() const;

    // The stage-surface tree, built on first use.
    const visuals::surfaces::Surfaces& navigation_surfaces(const morvek_core::game::Game& game);
    // The weather's ambient sound levels; silence before the stage
    // surfaces exist.
    visuals::weather::WeatherAmbience ambience(const settings::weather::Weather& weather) const;
    // The lamp nearest to the point, the earlier of equally near ones.
    std::optional<lighting::Source> nearest_lamp(const morvek_core::game::Game& game,
                                                 const std::array<float, 3>& point) const;
    // The stage's lamps with those carried by characters and hinged parts,
    // placed as the presented frame draws them.
    std::vector<lighting::Source> lamp_sources(const morvek_core::game::Game& game) const;
    // A level-studio terrain edit in place: true when done, false when the
    // view must be rebuilt in full (nothing changed then). `game` takes the
    // previous game's shared tables.
    Result<bool> refresh_studio_terrain(const morvek_core::game::Game& previous, morvek_core::game::Game& game,
                                        const settings::Settings& settings);

    // Fields, in the order they are released.
    gpu::AdapterInfo adapter;
    renderer::Mesh stage_mesh;
    renderer::Mesh character_mesh;
    std::optional<renderer::Mesh> shadow_stage_mesh;
    std::optional<renderer::Mesh> shadow_model_mesh;
    render_mesh::Indexed characters;
    std::vector<render_mesh::Vertex> shadow_models;
    std::vector<lighting::Light> lights;
    renderer::EffectMesh effects;
    std::vector<render_mesh::Vertex> blood_geometry;
    std::vector<debug::overlay::Label> labels;
    std::vector<fonts::Text> texts;
    // Always present on a view that was set up; optional so that it can be
    // released before the renderer.
    std::optional<overlay::Overlay> overlay;
    renderer::Renderer renderer;
    std::optional<gpu::Surface> surface;
    std::shared_ptr<platform::Window> shared_window;  // also held by the surface's context
    gpu::SurfaceConfiguration config;
    // Shared with a set being built beside; copied before it is changed
    // while that holds it.
    std::shared_ptr<visuals::pack::Pack> pack = std::make_shared<visuals::pack::Pack>();
    std::optional<std::string> pack_error;
    visuals::models::Models models;
    std::vector<visuals::models::Scenery> scenery_materials;
    std::shared_ptr<const visuals::pack::Pack> bodies;
    std::shared_ptr<const visuals::appearance::library::Library> library;
    visuals::appearance::picker::Picker picker;
    std::vector<std::pair<std::string, std::string>> choices;
    std::string model_key;
    std::optional<std::string> forced_model;
    visuals::lights::Emitters emitters;
    std::optional<visuals::surfaces::Surfaces> surfaces;
    visuals::blood::Blood blood;
    visuals::weather::Weather weather;
    visuals::footprints::Footprints footprints;
    visuals::water::Spray spray;
    visuals::contact::Contact contact;
    visuals::motion::Motion motion;
    visuals::death::Deaths deaths;
    visuals::interpolation::History history;
    std::optional<visuals::interpolation::Frame> frame;

    // Plain values.
    std::array<uint32_t, 2> size{};  // physical pixels
    std::chrono::steady_clock::time_point start{};
    uint64_t vram_revision = 0;
    bool shadow_models_present = false;
    std::optional<visuals::sky::Clock> sky_clock;
    // Set by the application while it drives a level-studio preview or
    // showcase frames: the presentation time in seconds.
    std::optional<float> preview_time;
    // Set by the application with each GUI pass: the front end's page
    // covers the window.
    bool front_end_shown = false;
    // Set with each GUI pass, for the title: the front end's movie on show,
    // and the name of a mode covering the window (empty when none).
    std::optional<morvek_assets::frontend::Movie> movie;
    std::string_view mode_shown;
    // The settings' renderer rebuild, kept until the scene's set is made.
    std::optional<settings::Graphics> later_graphics;
    bool weapon_effects = false;
    bool interpolation = false;
    // The model-affecting settings in force.
    visuals::models::options::Options model_options;
    uint16_t motion_strength = 0;
    uint16_t motion_response = 0;
    uint16_t motion_wind = 0;
    bool hair = false;
    bool cloth = false;
    bool equipment = false;

private:
    // A model set being built beside the window, and what it is for.
    struct ModelBuild {
        struct Outcome {
            std::atomic<bool> done{false};
            std::optional<Result<visuals::models::Models>> set;
        };
        settings::Settings rendering;  // the latest settings it serves, as they render
        std::string player_model;      // as given, which a retro rendering clears
        visuals::models::options::Options inputs;
        std::string key;
        std::shared_ptr<Outcome> outcome;
        std::jthread worker;
    };
    // The set being built, and superseded builds finishing unseen (each is
    // joined once done, the rest when the view is released).
    std::optional<ModelBuild> model_build;
    std::vector<ModelBuild> dropped_builds;

    View() = default;
    // The mission steps of the set-up: pack, model set, bodies, choices,
    // the player's appearance, materials and lamps, bindings, the meshes,
    // the first effects and the canopies.
    Status load_mission(const morvek_core::game::Game& game, const settings::Settings& rendering);
    // Copies the model-affecting settings.
    void keep_model_settings(const settings::Settings& rendering);
    // Whether the copies and the key match the rendering settings.
    bool models_current(const settings::Settings& rendering, const std::string& key) const;
    // Starts the set for the rendering settings beside the window, in
    // place of any being built.
    void start_model_build(const morvek_core::game::Game& game, const settings::Settings& rendering,
                           const std::string& player_model);
    // Drops the set being built; its work finishes unseen.
    void drop_model_build();
    // After the mission's assets, the pack, the bodies or the library
    // changed: a set being built starts again from them.
    void restart_model_build(const morvek_core::game::Game& game);
    // The pack, copied first when a set being built shares it.
    visuals::pack::Pack& own_pack();
    // The full chain: the mission's set, the scenery and the player.
    Result<visuals::models::Models> build_set(const morvek_core::game::Game& game, const settings::Graphics& graphics,
                                              const visuals::pack::Pack& with_pack, const visuals::pack::Pack& with_bodies,
                                              const std::string& key) const;
    // The configured pack for the mission, else none and its error kept.
    void load_configured_pack(const morvek_core::game::Game& game);
    // Binds the set's meshes, then replaces `models`.
    void install(visuals::models::Models set);
    // The lamps for the stage, handed to the renderer.
    void rebuild_emitters(const morvek_core::game::Game& game, bool asset_pack);
    // Times one surface frame whose target `draw_into` fills.
    Result<std::optional<Times>> surface_frame(const std::function<Status(const gpu::TextureView&)>& draw_into);
    // Whether the scene is drawn under the GUI on this screen.
    bool scene_shown(const campaign::Screen& screen) const;
};

}  // namespace morvek_pc::window::view
