// The game view's per-frame update: everything the next draw needs, rebuilt
// from the game, the settings, the debug tools and the cosmetic state.
#include "pc/window/view/update.h"

#include <algorithm>
#include <cmath>

#include <glm/matrix.hpp>

#include "assets/format.h"
#include "core/clock.h"
#include "core/game/game.h"
#include "pc/debug/debug.h"
#include "pc/debug/dravel/overlay.h"
#include "pc/fonts/game_text.h"
#include "pc/lighting/dravel.h"
#include "pc/render_effects/style.h"
#include "pc/render_mesh/culling.h"
#include "pc/renderer/camera.h"
#include "pc/settings/settings.h"
#include "pc/ui/ui.h"
#include "pc/visuals/contact/rope.h"
#include "pc/visuals/contact/sparks.h"
#include "pc/visuals/effects/presented.h"
#include "pc/visuals/mesh/characters.h"
#include "pc/visuals/mesh/stage.h"
#include "pc/window/view/view.h"

namespace morvek_pc::window::view {

namespace {

using settings::weather::WeatherMode;
using SteadyClock = std::chrono::steady_clock;

// Bits handed to `remove_flag` in `update`: the first drops the HUD for the clean view, the other
// two drop the game's own weather and splashes when the view draws its replacements.
constexpr uint32_t kHudFlag = 0x100;
constexpr uint32_t kWeatherReplaced = 0x8000;
constexpr uint32_t kSplashReplaced = 0x400000;

// The hold after a death still counts as the mission, so the world stays in view behind its
// continue line.
bool in_mission_mode(const campaign::Screen& screen) {
    return std::holds_alternative<campaign::screen::Playing>(screen) ||
           std::holds_alternative<campaign::screen::DeathHold>(screen);
}

}  // namespace

bool debug_camera_in_use(const debug::Debug& debug) {
    return debug.free_camera.has_value() || debug.orbit_camera.has_value();
}

bool hides_effects(const debug::Debug& debug) { return debug.collision_only; }
bool clean_view(const debug::Debug& debug) { return debug.photo_mode; }

// `update` reads this twice: a pause with a tool active keeps the game in view instead of the
// pause screen, and it is what puts up the paused label.
bool debug_tool_active(const debug::Debug& d) {
    // The tools' own pause (F3, F4, a loaded state) keeps the game in view.
    return d.pause_view || d.free_camera || d.camera_actor || hides_effects(d) || clean_view(d) || d.hitboxes || d.sight ||
           d.collision || d.patrols || d.events || d.sound_triggers || d.labels || d.xray || d.show_trail ||
           d.inspect_actor || d.click_teleport || d.click_kill || d.teleport_armed || d.place_actor;
}

// The free camera wins when both are set. `cosmetic_eye` and `View::render` choose in the same
// order and must keep doing so, or the effects would be built for another camera than the one the
// scene is drawn with.
glm::mat4 current_camera(const debug::Debug& debug, const morvek_core::math::Matrix& game_view, float aspect) {
    if (debug.free_camera) return debug.free_camera->matrix(aspect);
    if (debug.orbit_camera) return debug.orbit_camera->matrix(aspect);
    return renderer::game_camera(game_view, aspect);
}

float presentation_time(std::optional<float> preview, uint64_t tick, float alpha) {
    if (preview) return *preview;
    // Tick 120 at alpha 0.5 stands at 119.5 updates; tick 0 at alpha 0.25 would be -0.75 and is
    // held at 0. The sum is made in double and narrowed last, so that the blend is not lost at
    // high ticks.
    return float(std::max(double(tick) + double(alpha) - 1.0, 0.0) / double(morvek_core::clock::kUpdatesPerSecond));
}

// With 3 lightning lights, 10 sparks, 5 flashes, 250 gunfire lights and 60 selected ones, the list
// takes 3 + 10 + 2 + 200 = 215 before the selected set, and the cut to 256 leaves room for 41 of
// those 60.
std::vector<lighting::Source> cut_sources(FrameSources s) {
    std::vector<lighting::Source> out = std::move(s.lightning);
    out.insert(out.end(), s.sparks.begin(), s.sparks.end());
    // The smaller of the size and the limit keeps the end iterator inside a list shorter than its
    // limit.
    out.insert(out.end(), s.flashes.begin(), s.flashes.begin() + std::min(s.flashes.size(), kContactFlashes));
    out.insert(out.end(), s.gunfire.begin(), s.gunfire.begin() + std::min(s.gunfire.size(), kGunfireSlots));
    out.insert(out.end(), s.selected.begin(), s.selected.end());
    if (out.size() > kFrameSources) out.resize(kFrameSources);
    return out;
}

// Any weather mode but the original needs the casters whatever the lighting says. Otherwise
// shadows must be switched on and something must cast them: with a shadow count of 4, no lights,
// no directional light and no sky the answer is false, and one light makes it true.
bool shadows_needed(const settings::Graphics& g, size_t lights) {
    if (g.weather.mode != WeatherMode::Original) return true;
    if (!(g.lighting.enabled || g.sky.enabled) || !g.lighting.shadows) return false;
    return (g.lighting.shadow_count != 0 && lights != 0) || g.lighting.directional.intensity != 0 || g.sky.enabled;
}

std::string fps_text(float fps, bool fixed_step, uint64_t tick) {
    return morvek_assets::format("{:.0f} {}  ·  tick {}", double(fps), fixed_step ? "capture FPS" : "FPS", tick);
}

std::string continue_text(bool circle_confirm) {
    return morvek_assets::format("Enter / {} / Start: continue", circle_confirm ? "East" : "South");
}

namespace {

std::string_view movie_name(morvek_assets::frontend::Movie movie) {
    using morvek_assets::frontend::Movie;
    switch (movie) {
        case Movie::Opening: return "opening movie";
        case Movie::Training: return "training movie";
        case Movie::FirstHeroEnding: return "Vendaryo epilogue";
        case Movie::SecondHeroEnding: return "Quira epilogue";
        case Movie::ThirdEnding: return "credits";
    }
    // Reached only by a value outside the named enumerators.
    return "movie";
}

}  // namespace

// The first case that applies decides: the studio preview, then a covering mode, then the caption
// of the screen, and last the gameplay line with its numbers.
std::string window_title(std::optional<float> preview, std::string_view mode, const campaign::Screen& screen,
                         std::optional<morvek_assets::frontend::Movie> movie, uint64_t tick, int16_t health,
                         int16_t motion) {
    if (preview) return kStudioTitle;
    if (!mode.empty()) return morvek_assets::format("{} | {}", kTitle, mode);
    // Empty in a mission, where the game is what is shown.
    struct Caption {
        // There is one overload for each screen type and no catch-all, so a screen added to the
        // variant does not compile until it is given a caption here.
        std::optional<morvek_assets::frontend::Movie> movie;
        std::string_view operator()(const campaign::screen::Frontend&) const {
            return movie ? movie_name(*movie) : "menus";
        }
        std::string_view operator()(const campaign::screen::Ending&) const {
            return movie ? movie_name(*movie) : "ending";
        }
        std::string_view operator()(const campaign::screen::Launcher&) const { return "quick launcher"; }
        std::string_view operator()(const campaign::screen::Inventory&) const { return "item shop"; }
        std::string_view operator()(const campaign::screen::Playing&) const { return {}; }
        std::string_view operator()(const campaign::screen::DeathHold&) const { return {}; }
        std::string_view operator()(const campaign::screen::Results&) const { return "results"; }
        std::string_view operator()(const campaign::screen::GameOver&) const { return "mission failed"; }
        std::string_view operator()(const campaign::screen::Complete&) const { return "campaign complete"; }
    };
    if (const std::string_view shown = std::visit(Caption{movie}, screen); !shown.empty())
        return morvek_assets::format("{} | {}", kTitle, shown);
    // The cast to unsigned prints a negative motion number as its bit pattern: -1 reads ffff
    // instead of carrying a minus sign.
    return morvek_assets::format("{} | tick {} | HP {} | motion {:04x}", kTitle, tick, health, uint16_t(motion));
}

debug::overlay::Label label(std::string text, uint32_t anchor, std::array<float, 2> position) {
    return {std::move(text), anchor, position, kLabelColour};
}

// Reads the presented frame, so `update` has to set `frame` before it calls this; without one the
// emitters get a null pointer.
std::vector<lighting::Source> View::lamp_sources(const morvek_core::game::Game& game) const {
    return emitters.sources_presented(game, frame ? &*frame : nullptr);
}

// The order matters throughout. The presented frame is chosen first because the camera, meshes and
// effects follow it; the lights are settled before the shadow decision that counts them; and the
// effect geometry is gathered piece by piece and uploaded once near the end.
void View::update(const campaign::Campaign& state, const settings::Settings& settings, debug::Debug& debug,
                  const std::optional<std::string>& results, bool paused, bool menu_open, float fps, float alpha,
                  bool fixed_step) {
    const morvek_core::game::Game& game = state.game;
    const campaign::Screen& screen = state.screen;
    const settings::RenderingView rendering = settings.rendering();
    const settings::Settings& r = *rendering;
    const settings::Graphics& g = r.graphics;
    // A minimised window has a stored size of 0 by 0; the ratio then falls back to 1 instead of
    // dividing by zero.
    const float aspect = size[1] == 0 ? 1.0f : float(size[0]) / float(size[1]);
    const bool debug_camera = debug_camera_in_use(debug);
    const bool clean = clean_view(debug);
    const bool hidden = hides_effects(debug);
    const bool mission_mode = in_mission_mode(screen);
    const bool in_mission = !results && mission_mode && !hidden;
    const bool tool_active = debug_tool_active(debug);
    // Only a plain pause shows the text screens: an open menu or an active debug tool leaves the
    // game's picture in place.
    const bool screens_shown = paused && !menu_open && !tool_active;
    // The revision changes with the contents, so the video memory is uploaded only when it differs
    // from the copy last sent.
    if (game.assets.vram.revision != vram_revision) {
        (void)renderer.update_vram(game.assets.vram);
        vram_revision = game.assets.vram.revision;
    }
    std::optional<visuals::interpolation::Frame> sampled;
    if (interpolation) sampled = history.sample(game.tick, alpha);
    // With no sample from the history, the death animation still has to be seen, so its own frame
    // is presented, except in retro mode.
    if (!sampled && !settings.retro && deaths.frame) sampled = deaths.frame;
    frame = std::move(sampled);
    // Points into the `frame` member, so it is taken after the assignment and holds only until
    // `frame` is next written.
    const visuals::interpolation::Frame* presented = frame ? &*frame : nullptr;
    const morvek_core::math::Matrix& game_view = frame ? frame->view : game.view;
    const glm::mat4 camera = current_camera(debug, game_view, aspect);
    const std::optional<morvek_core::math::Matrix> debug_view =
        debug.free_camera     ? std::optional(debug.free_camera->source_view())
        : debug.orbit_camera ? std::optional(debug.orbit_camera->source_view())
                             : std::nullopt;
    // Cleared first, so that switching the sky off leaves no daylight from an earlier frame.
    renderer.daylight.reset();
    if (g.sky.enabled) {
        visuals::sky::Clock stopped;
        renderer.daylight = (sky_clock ? *sky_clock : stopped).sample(g.sky, alpha);
    }
    if (visuals::motion::active(g.motion))
        models.poses = motion.sample(alpha);
    else
        models.poses.clear();
    renderer.weather = renderer::Weather::of(weather.sample(g.weather, alpha));
    const float time = presentation_time(preview_time, game.tick, alpha);
    renderer.clock = time;
    const bool visible = debug_camera || game.roster.keep_all_active;
    render_mesh::update_indexed_characters(characters, game, &models, visible, presented);
    renderer.update_indexed_mesh(character_mesh, characters);
    // Stays empty when neither the free camera nor a followed actor is set, and also when the
    // followed index no longer finds an actor.
    std::optional<lighting::dravel::Point> focus;
    if (debug.free_camera) {
        focus = debug.free_camera->position;
    } else if (debug.camera_actor) {
        if (const morvek_core::actor::Actor* actor = game.roster.get(debug.camera_actor->index))
            focus = lighting::dravel::Point{float(actor->position.x), float(actor->position.y),
                                            float(actor->position.z)};
    }
    std::optional<lighting::dravel::Point> movable = debug.light;
    if (movable && debug.light_follow) movable = cosmetic_eye(debug, game.view);
    std::vector<lighting::Source> lamps;
    if (g.lighting.enabled && g.lighting.lamps) lamps = lamp_sources(game);
    std::vector<lighting::Source> selected =
        lighting::dravel::sources(game, g.lighting, focus, movable, std::move(lamps));
    // The short-lived lights join only here. With lighting off or a light count of 0, the selected
    // set goes on as it is, without the cut.
    if (g.lighting.enabled && g.lighting.count != 0) {
        FrameSources s;
        if (g.effects.lightning) s.lightning = lighting::dravel::lightning(game);
        if (g.effects.sparks) {
            const float blend = std::clamp(alpha, 0.0f, 1.0f);
            s.sparks = lighting::sparks::sources(game, blend, g.effects.spark_density, contact.spark_lights(blend));
            s.flashes = contact.lights();
        }
        if (g.effects.gunfire) s.gunfire = lighting::dravel::gunfire(game, alpha);
        s.selected = std::move(selected);
        selected = cut_sources(std::move(s));
    }
    // Only the lights are copied out. `selected` is kept whole because the debug markers below are
    // drawn from it, after the cut.
    lights.clear();
    for (const lighting::Source& source : selected) lights.push_back(source.light);
    const SteadyClock::time_point now = SteadyClock::now();
    // At the fixed step each frame advances by 1/60 second however long it really took. `start`
    // moves on in both cases, so leaving the fixed step does not produce one huge delta.
    renderer.frame_delta = fixed_step ? 1.0f / 60.0f : milliseconds(now - start) / 1000.0f;
    start = now;
    if (shadows_needed(g, lights.size())) {
        // The stage's casters are uploaded once and kept, also while no shadows are needed; the
        // models' casters are refreshed on each frame that needs them.
        if (!shadow_stage_mesh)
            shadow_stage_mesh =
                renderer.upload(renderer::culling::spatial(render_mesh::shadow_stage(game, game.math, &models)));
        shadow_models_present = visible;
        render_mesh::update_shadow_models(shadow_models, game, &models, presented, visible);
        if (!shadow_model_mesh) shadow_model_mesh = renderer.upload({});
        renderer.update_mesh(*shadow_model_mesh, shadow_models);
    } else {
        // Without this mesh `casters` falls back to the character mesh. The flag is cleared with
        // it, or that mesh would be listed twice.
        shadow_model_mesh.reset();
        shadow_models_present = false;
    }
    texts.clear();
    render_effects::Geometry geometry;
    const render_effects::HudLayout hud_layout =
        render_effects::HudLayout::framed(renderer.size.width, renderer.size.height);
    if (!mission_mode || results || screens_shown) {
        std::optional<std::string_view> stop;
        if (results) stop = *results;
        ui::build(geometry, state, paused, r.circle_confirm, stop, r.sharp_text ? &texts : nullptr, hud_layout);
    } else if (!hidden) {
        if (!clean)
            texts = fonts::game_text(game, r.show_hud, r.show_trial_timer, r.sharp_text, r.subtitle_language,
                                     hud_layout);
        render_effects::style::Style style =
            render_effects::style::from_settings(r, interpolation ? std::optional(alpha) : std::nullopt);
        style.hud_layout = hud_layout;
        geometry = render_effects::build_presented(std::move(geometry), game, r.show_hud && !clean, debug_view,
                                                   g.blob_shadows, &models, presented, style);
    }
    // The game's own weather and splashes are taken out before the view's are appended below, so
    // the removal touches only what has been built so far.
    if (in_mission) {
        if (g.weather.mode != WeatherMode::Original) geometry.remove_flag(kWeatherReplaced);
        if (g.effects.splashes) geometry.remove_flag(kSplashReplaced);
    }
    // Without interpolation the blood is drawn fully at the latest tick. The wind is a percentage:
    // a setting of 50 becomes 0.5.
    const float blend = interpolation ? alpha : 1.0f;
    const float wind = float(g.motion.wind) / 100.0f;
    // An empty set has to be handed over explicitly, or the decals of the last mission frame would
    // stay on the renderer.
    if (!in_mission || screens_shown || !visuals::blood::active(g.blood)) {
        (void)renderer.set_decals({});
    } else {
        (void)renderer.set_projected_decals(blood.projected_pages());
        geometry.append(blood.animated_geometry(game, models, presented, {camera, debug_view, blend, wind},
                                                std::move(blood_geometry)));
    }
    // 17 to 20.
    if (in_mission) {
        // Baked snow takes footprints even under the original weather. This is the same condition
        // under which `cosmetic_tick` keeps the footprints going.
        if (g.weather.mode != WeatherMode::Original || g.weather.baked_snow) {
            geometry.append(footprints.geometry(g.weather, camera, float(g.model_detail) / 100.0f));
            geometry.append(weather.geometry(camera, alpha, g.weather));
        }
        if (g.water.enabled) geometry.append(spray.geometry(time, camera, g.water));
        if (g.models.grapple) geometry.append(visuals::contact::rope::dravel::geometry(game));
        if (g.effects.sparks || g.effects.splashes || g.effects.scatter || g.effects.leaves)
            geometry.append(contact.geometry(camera, alpha, g.effects));
    }
    const bool world_shown = !results && mission_mode;
    if (world_shown && clean) {
        geometry.remove_flag(kHudFlag);
        texts.clear();
    }
    labels.clear();
    if (world_shown && !clean) {
        auto add = [&](debug::overlay::Drawn drawn) {
            geometry.append(std::move(drawn.geometry));
            labels.insert(labels.end(), drawn.labels.begin(), drawn.labels.end());
        };
        if (g.lighting.markers)
            add(debug::overlay::light_markers(camera, aspect, selected,
                                              g.lighting.shadows ? g.lighting.shadow_count : 0));
        add(debug::dravel::overlay::build(debug, game, aspect));
        // A text screen (the pause screen) draws no HUD and reaches down to
        // where the lines above the HUD sit: they keep to the bottom edge.
        if (screens_shown)
            for (debug::overlay::Label& l : labels)
                if (l.anchor == debug::overlay::kAboveHud) l.anchor = debug::overlay::kBottomLeft;
        // Only for the tools' pause; with `screens_shown` the pause screen itself says so.
        if (paused && tool_active) labels.push_back(label(kPausedLabel, debug::overlay::kTopLeft, {10, 132}));
    }
    if (std::holds_alternative<campaign::screen::DeathHold>(screen) && !clean)
        labels.push_back(label(continue_text(r.circle_confirm), debug::overlay::kBottomLeft, {12, 20}));
    if (r.show_fps && !clean)
        labels.push_back(label(fps_text(fps, fixed_step, game.tick), debug::overlay::kTopLeft, {10, 10}));
    // The renderer hands geometry back, and it is kept for the next frame's blood to build into,
    // so its storage can be used again.
    blood_geometry = renderer.update_effects(effects, std::move(geometry));
    const morvek_core::actor::Actor& player = game.player_actor();
    if (shared_window)
        shared_window->set_title(window_title(preview_time, mode_shown, screen, movie, game.tick, player.health, player.motion.action));
}

}  // namespace morvek_pc::window::view
