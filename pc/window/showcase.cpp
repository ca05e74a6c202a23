// The main game as the showcase's session: a clip started from its own game,
// settings, scene and sound, then driven tick by tick with its scripts.
#include "pc/window/showcase.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/matrix.hpp>

#include "assets/audio/bank.h"
#include "assets/format.h"
#include "core/actor/actor.h"
#include "core/ai/programs.h"
#include "core/game/game.h"
#include "core/game/sheathing.h"
#include "core/game/walking.h"
#include "pc/campaign/sound.h"
#include "pc/demo/overlay.h"
#include "pc/demo/scripts.h"
#include "pc/renderer/camera.h"
#include "pc/settings/presets.h"
#include "pc/sheathing/sheathing.h"
#include "pc/startup/dialogs.h"
#include "pc/startup/select.h"
#include "pc/visuals/pack/location.h"
#include "pc/walking/walking.h"
#include "pc/window/application.h"

namespace morvek_pc::window {

namespace {

using morvek_assets::fail;
using morvek_assets::format;
using Name = demo::catalog::Feature::Name;
using Item = settings::menu::Item;

// The sound effects a studio clip's cue event may play.
constexpr size_t kShortestEffect = 2205, kLongestEffect = 44100;
// Samples from -256 to 256 count as silence in sound_effect; one value beyond that makes the
// sample audible.
constexpr int16_t kSilence = 256;
constexpr uint32_t kCueDelay = 30;
constexpr uint8_t kCueVolume = 100, kCueCentre = 64;
constexpr uint16_t kPreviewWeatherSeconds = 120;

// The gameplay settings written into the game at a clip's start and at every
// clip tick; the sight follows the debug tools' percentage.
void gameplay_into_game(morvek_core::game::Game& game, const settings::Settings& s, const debug::Debug& debug) {
    game.roster.keep_all_active = s.keep_enemies_active;
    // A limit of 0 becomes an empty optional, meaning no limit, while 12 becomes a limit of 12.
    // Passing 0 straight through would give the roster a limit of zero.
    game.roster.reinforcement_limit =
        s.reinforcement_limit == 0 ? std::nullopt : std::optional<size_t>(s.reinforcement_limit);
    game.roster.reinforcement_call = s.reinforcement_call;
    auto& ai = game.intelligence;
    ai.sight_percent = debug.sight_percent;
    ai.independent_attacks = s.independent_attacks;
    ai.quick_shuriken_dodge = s.quick_shuriken_dodge;
    ai.strict_corpse_sight = s.strict_corpse_sight;
    ai.guard_controls = s.guard_controls;
    ai.guard_draw = s.guard_draw;
    ai.circle_action = s.circle_action;
}

}  // namespace
// Called at a clip's start and again at each clip tick, so it has to bear repetition with
// unchanged values. The bleeding settings are validated on a copy, which leaves the stored
// settings untouched even where validation adjusts a value.
void showcase::combat_into_game(morvek_core::game::Game& game, const settings::Settings& s) {
    auto bleeding = s.bleeding;
    bleeding.validate();
    game.set_bleeding(bleeding);
    game.combat.dismemberment = s.dismemberment;
    // The game restarts the encounters' escalation when it switches on or
    // off, and clamps the values.
    game.set_damage_escalation(s.damage_escalation.increment, s.damage_escalation.maximum);
    game.combat.multi_target_attacks = s.multi_target_attacks;
    game.combat.attack_assist = s.attack_assist;
    game.set_behavior_profiles(s.behavior_profiles);
}

// Scans programs and their tones in order and returns the first fitting one, or nothing if the
// bank has none. Missing programs, sample number 0 and numbers past the sample table are skipped;
// looping samples are refused because a cue should end by itself.
std::optional<uint16_t> showcase::sound_effect(const morvek_assets::audio::bank::Bank& bank) {
    for (size_t p = 0; p < bank.programs.size(); ++p) {
        if (!bank.programs[p]) continue;
        const auto& tones = bank.programs[p]->tones;
        for (size_t t = 0; t < tones.size(); ++t) {
            const size_t number = tones[t].sample;
            if (number == 0 || number >= bank.samples.size()) continue;
            const auto& sample = bank.samples[number];
            const size_t length = sample.samples.size();
            if (sample.loop_start || length < kShortestEffect || length > kLongestEffect) continue;
            const bool audible = std::any_of(sample.samples.begin(), sample.samples.end(),
                                             [](int16_t v) { return v > kSilence || v < -kSilence; });
            // The id packs program and tone with sixteen tones to a program: program 3, tone 2
            // gives 3 * 16 + 2 = 50. An id that does not fit in 16 bits is passed over rather than
            // cut short.
            const size_t id = p * 16 + t;
            if (audible && id <= std::numeric_limits<uint16_t>::max()) return uint16_t(id);
        }
    }
    return std::nullopt;
}

// Builds an event with one sound cue from each game, hands the workspace to the editor's showcase
// preparation, then starts the clip's clock. studio_frame later plays these cues by index from the
// last event, so the order in which the games are visited here decides which is heard first.
Status ShowcaseSession::start_studio_clip(demo::Player& player, const demo::catalog::Clip& clip) {
    using level_editor::Command;
    namespace project = level_editor::project;
    const demo::studio::Feature feature = clip.feature.studio;
    // Later studio clips find the studio open.
    MORVEK_TRY(app_.studio_session.open_for_showcase());
    std::vector<project::Cue> cues;
    for (const project::Game game : {project::Game::Morvek, project::Game::Morvek2}) {
        // The bank is loaded into the studio before it is asked for, and sound_effect then picks
        // the cue's id from it.
        MORVEK_TRY(app_.studio.apply(app_.studio_session, Command{Command::LoadBank{uint8_t(game), 0}}));
        const auto bank = MORVEK_TRY(app_.studio.bank(app_.studio_session, game, 0));
        const std::optional<uint16_t> id = showcase::sound_effect(*bank);
        if (!id) return fail("Showcase needs a short non-looping sound effect");
        cues.push_back({kCueDelay, project::actions::Sound{game, 0, *id, kCueVolume, kCueCentre}});
    }
    project::Event event;
    event.name = "M1 then M2 sound cues";
    event.cues = std::move(cues);
    // The event must be in the project before prepare_showcase and Refresh run, so that both work
    // on a project that already holds it.
    app_.studio.editor.project.events.push_back(std::move(event));
    app_.studio.editor.prepare_showcase(feature);
    MORVEK_TRY(app_.studio.apply(app_.studio_session, Command{Command::Refresh{}}));
    // Keeps a clip running when the window loses focus.
    app_.settings.pause_on_defocus = false;
    if (app_.video_export && app_.video_export->sound) {
        // The exported sound track is kept apart from app_.audio: studio music is detached first,
        // then the track is reloaded with no music chosen.
        app_.video_export->sound->studio_music(nullptr);
        MORVEK_TRY(app_.video_export->sound->reload(app_.assets.disc, app_.assets, app_.campaign, false, 0));
    }
    if (feature == demo::studio::Feature::Playtest) MORVEK_TRY(app_.studio.apply(app_.studio_session, Command{Command::Playtest{}}));
    app_.paused = false;
    app_.halted = false;
    app_.pause_diagnostic.reset();
    app_.controls.clear();
    startup::print_line(stdout, format("Studio {}/{}: {} \u2014 {}", player.position + 1, player.order.size(),
                                       clip.id, clip.title));
    // Stamped after the loading above, so the time spent on it is not taken for part of the first
    // frame.
    app_.last_frame = app_.clock();
    app_.update_view();
    return {};
}

// Replaces the running game with the clip's own and brings the settings, tools, view, campaign and
// sound into line with it. The order matters: the scene is staged on the installed game, the
// settings are animated after staging, and only then are they written into the game and view. A
// failed step returns its error at once.
Status ShowcaseSession::start_clip(demo::Player& player, const demo::catalog::Clip& clip) {
    if (!app_.view) return fail("Demo window is not ready");
    // Randomized and gunfire clips need the model library, which is loaded once and then kept by
    // the view. Other clips accept its absence, and load_game then receives a null pointer.
    if ((clip.randomizer || clip.feature.name == Name::Gunfire) && !app_.view->library)
        MORVEK_TRY(app_.view->load_model_library(app_.assets, app_.campaign.game, app_.settings));
    const visuals::appearance::library::Library* library = app_.view->library ? &*app_.view->library : nullptr;
    auto [game, options] = MORVEK_TRY(player.load_game(app_.assets, app_.campaign.options.language, library));
    {
        // The clip starts from default settings so that the player's choices do not leak into it.
        // Only the model directory and volume are carried over here, with the weather mode added
        // for presets 8 to 12.
        const settings::Settings previous = app_.settings;
        settings::Settings fresh;
        fresh.model_directory = previous.model_directory;
        fresh.volume = previous.volume;
        fresh.show_hud = clip.hud;
        fresh.sharp_text = clip.sharp_text;
        fresh.subtitle_language.reset();
        fresh.graphics = settings::presets::preset(clip.preset);
        fresh.graphics.asset_pack = visuals::pack::location::configured(false).has_value();
        if (clip.preset >= 8 && clip.preset <= 12) fresh.graphics.weather.mode = previous.graphics.weather.mode;
        // A benchmark run brings a complete set of settings, which replaces everything assembled
        // above, carried-over values included.
        if (app_.benchmarks.running()) fresh = app_.benchmarks.state.run->settings;
        app_.settings = std::move(fresh);
    }
    // The staging works on the running game, so the clip's game takes
    // its place here; its options and screen follow at 17.
    app_.campaign.game = std::move(game);
    morvek_core::game::Game& g = app_.campaign.game;
    // The tools are created from the clip's game, so this has to follow the assignment of the
    // game.
    app_.debug = MORVEK_TRY(debug::Debug::create(g));
    if (clip.randomizer) {
        // A randomized game arrives with its own values for these two. They are copied out into
        // the settings and tools because gameplay_into_game writes in the other direction, and
        // would otherwise overwrite them at the start and on each tick.
        app_.settings.keep_enemies_active = g.roster.keep_all_active;
        app_.debug.sight_percent = g.intelligence.sight_percent;
    }
    // Set before the view reloads. Without randomization the optional is empty; with it the
    // optional always holds a string, even when the plan names no player model, so the two cases
    // stay distinct.
    app_.view->forced_model = player.randomized
                                  ? std::optional<std::string>(player.randomized->plan.player_model.value_or(""))
                                  : std::nullopt;
    MORVEK_TRY(app_.view->reload(g, app_.settings));
    MORVEK_TRY(showcase::stage(app_, clip));
    if (!app_.benchmarks.running())
        demo::presentation::animate(player, app_.settings, &app_.debug);
    else
        app_.settings = app_.benchmarks.state.run->settings;
    // Computed after staging and animation, since both the scene and the interpolation setting
    // feed the camera.
    app_.debug.free_camera = demo::presentation::camera(player, g, app_.settings.graphics.interpolation);
    gameplay_into_game(g, app_.settings, app_.debug);
    MORVEK_TRY(walking::configure(g, app_.assets, app_.settings.walking.enabled));
    MORVEK_TRY(sheathing::configure(g, app_.assets, app_.settings.sheathing));
    showcase::combat_into_game(g, app_.settings);
    // A showcase never writes the progress file.
    app_.campaign.options = std::move(options);
    app_.campaign.screen = campaign::screen::Playing{};
    app_.campaign.pending.reset();
    // Staged after the screen is set to Playing, so the frontend has the last word on what the
    // campaign shows.
    if (clip.frontend) {
        if (!app_.frontend) return fail("Demo frontend is not loaded");
        MORVEK_TRY(app_.frontend->stage_showcase(*clip.frontend, app_.assets, app_.campaign));
    }
    // Clears whatever the last clip or the viewer left behind: an open menu, a pause or halt with
    // its diagnostic, held controls and the frame-rate figures.
    app_.menu.open = false;
    app_.paused = false;
    app_.halted = false;
    app_.pause_diagnostic.reset();
    app_.controls.clear();
    app_.fps = 0;
    app_.fps_seconds = 0;
    app_.fps_frames = 0;
    app_.performance.clear();
    MORVEK_TRY(app_.view->settings(app_.settings, g));
    app_.view->prewarm_weather(g, app_.settings, app_.debug, clip.weather_warmup);
    // Comes after the weather has been warmed up, so that the first frame is not blended with
    // positions from the previous game.
    app_.view->reset_interpolation(g);
    if (app_.benchmarks.running()) app_.benchmarks.state.run->artwork = app_.view->artwork_status();
    // The reload comes first because volume, screen and music are set on the newly loaded sound. A
    // muted player forces volume 0 without altering the stored setting, and the final call lifts
    // the pause left by silence().
    if (app_.audio) {
        MORVEK_TRY(app_.audio->reload(app_.assets, app_.campaign));
        app_.audio->master_volume(player.muted ? 0 : app_.settings.volume);
        app_.audio->screen(campaign::screen_number(app_.campaign));
        if (clip.music) app_.audio->music(*clip.music);
        app_.audio->pause(false);
    }
    if (app_.video_export && app_.video_export->sound)
        MORVEK_TRY(app_.video_export->sound->reload(app_.assets.disc, app_.assets, app_.campaign,
                                                    clip.music.has_value(), clip.music.value_or(0)));
    startup::print_line(stdout, format("Demo {}/{}: {} \u2014 {}", player.position + 1, player.order.size(),
                                       clip.id, clip.title));
    app_.last_frame = app_.clock();
    app_.update_view();
    return {};
}

namespace {

// The per-update scripts of update `t` of the clip.
void update_script(Application& app, const demo::catalog::Clip& clip, uint64_t t) {
    morvek_core::game::Game& game = app.campaign.game;
    switch (clip.feature.name) {
        case Name::Bleeding:
            // From update 150 on the player is ignored by enemies; the game's flag and the tool's
            // flag are set together so that they agree.
            if (t == 150) {
                game.intelligence.ignore_player = true;
                app.debug.stealth = true;
            }
            break;
        case Name::Sheathing:
        case Name::UnarmedAttacks:
            if (auto& sheathing = game.player_actor().sheathing) {
                // A press lasts one update. At 10 held is false, so requested becomes true; at 11
                // both are cleared, which lets the press at 300 count as a new one in the unarmed
                // clip. Leaving held set would swallow that second press.
                const bool press = t == 10 || (clip.feature.name == Name::UnarmedAttacks && t == 300);
                if (press) {
                    sheathing->requested = !sheathing->held;
                    sheathing->held = true;
                } else {
                    sheathing->requested = false;
                    sheathing->held = false;
                }
            }
            break;
        case Name::AnalogWalking:
            // Walking is held during updates 0 to 89 and 120 to 209, with 30 updates of release
            // between them.
            if (game.walking) game.walking->held = t < 90 || (t >= 120 && t < 210);
            break;
        default:
            break;
    }
}

// The projected click of the experiment clip: true when it moved the player.
bool experiment_click(Application& app, const std::array<int32_t, 3>& target) {
    const morvek_core::game::Game& game = app.campaign.game;
    const std::array<uint32_t, 2> size = app.view->size;
    // A window of zero height would divide by zero, so it is treated as square.
    const float aspect = size[1] == 0 ? 1.0f : float(size[0]) / float(size[1]);
    const glm::mat4 matrix = app.debug.free_camera ? app.debug.free_camera->matrix(aspect)
                                                   : renderer::game_camera(game.view, aspect);
    const glm::vec4 clip = matrix * glm::vec4(float(target[0]), float(target[1]), float(target[2]), 1.0f);
    const float x = clip.x / clip.w, y = clip.y / clip.w;
    // Clip coordinates run from -1 to 1 with y upwards, window coordinates from the top left with
    // y downwards. In a 1280 by 720 window, (0, 0) lands on (640, 360) and y = 1 on the top edge.
    app.cursor = {(x + 1) * 0.5 * size[0], (1 - y) * 0.5 * size[1]};
    const auto before = game.player_actor().position;
    app.play.pick_debug_target();
    return !(app.campaign.game.player_actor().position == before);
}

// The per-frame scripts; false ends the frame (the application paused).
bool frame_script(Application& app, const demo::catalog::Clip& clip) {
    demo::Player& player = *app.showcase.player;
    morvek_core::game::Game& game = app.campaign.game;
    const uint64_t ticks = player.ticks;
    const uint64_t s = clip.seconds;
    const float p = player.progress();
    switch (clip.feature.name) {
        case Name::Remake:
            switch (clip.feature.remake) {
                case demo::remake::Feature::GameplayProfiles: {
                    // Splits the clip into five equal parts, numbered 0 to 4. Progress 0.5 gives
                    // floor(2.5) = 2; progress 1 would give 5 and is held at 4, and a NaN is
                    // caught before the integer conversion, which would be undefined for it.
                    const uint64_t k = std::isnan(p) ? 4 : std::min<uint64_t>(uint64_t(std::floor(5 * p)), 4);
                    // The preset is applied on the first tick and at each fifth: with s = 10 that
                    // is every 120 of 600 ticks. The s != 0 test keeps the modulus from dividing
                    // by zero.
                    if (ticks == 1 || (s != 0 && ticks % (s * 12) == 0)) {
                        if (const Status set = app.play.set_gameplay_preset(k); !set.ok()) {
                            app.pause_error(set.error());
                            return false;
                        }
                    }
                    app.menu.open = true;
                    app.menu.page = settings::menu::Page::General;
                    app.menu.selected = 0;
                    break;
                }
                case demo::remake::Feature::ClearWeather:
                    if (ticks == s * 30 && app.view) app.view->clear_weather();
                    break;
                case demo::remake::Feature::Grapple:
                case demo::remake::Feature::WaterContact:
                    // Starts the showcase again halfway through. This can replace the player, so
                    // the local references must not be used afterwards; clip_tick fetches the
                    // player anew for the same reason.
                    if (ticks == s * 30)
                        if (const Status started = app.showcase.start(app.showcase_session); !started.ok())
                            app.pause_error(started.error());
                    break;
                default:
                    break;
            }
            break;
        case Name::Experiment: {
            // Marks at an eighth, a quarter, three eighths and five eighths of the clip. With s =
            // 20 they fall on ticks 150, 300, 450 and 750 of 1200, and the menu closes at 450.
            const uint64_t t8 = uint64_t(double(s) * 7.5), t4 = s * 15, t38 = uint64_t(double(s) * 22.5),
                           t58 = uint64_t(double(s) * 37.5);
            app.menu.page = settings::menu::Page::Experiment;
            app.menu.open = ticks < t38;
            app.menu.selected = ticks < t8 ? 3 : ticks < t4 ? 0 : 2;
            if (ticks == t8) {
                // Each edit runs only if the one before was accepted, so the first refusal is the
                // one shown.
                std::optional<std::string> refused =
                    host::mode::notice_text(app.apply_item(Item::Kind::GiveAllEquipment, 1));
                if (!refused) refused = host::mode::notice_text(app.play.set_inventory(4, 255));
                if (!refused) refused = host::mode::notice_text(app.play.set_god_mode(true));
                if (refused) {
                    app.pause_error(*refused);
                    return false;
                }
            }
            if (ticks == t4) {
                const bool playing = campaign::on<campaign::screen::Playing>(app.campaign);
                // Checked before any flag changes: the click later in the clip needs a living
                // player in normal play, and stopping here gives a clear reason instead of a
                // failed teleport.
                if (!playing || game.cinematic.active || game.player_actor().health <= 0) {
                    app.pause_error("Experiment controls require a living player outside a cutscene");
                    return false;
                }
                app.recording.stop_for_edit(app.menu.notice);
                game.intelligence.ignore_player = true;
                game.intelligence.alert = 0;
                (void)app.debug.update(game);
                if (auto refused = host::mode::notice_text(app.apply_item(Item::Kind::ClickToTeleport, 1))) {
                    app.pause_error(*refused);
                    return false;
                }
            }
            const auto& o = player.scene.origin;
            // The target is set before the click below uses it. With s = 20 the click at tick 600
            // uses the offset 2500, and the one at 900, past the mark at 750, uses 5000. Both are
            // measured from the scene's origin, not from the player's present place.
            if (ticks >= t58)
                app.debug.target = {morvek_assets::wrap::add32(o.x, 5000), o.y, o.z};
            else if (ticks >= t38)
                app.debug.target = {morvek_assets::wrap::add32(o.x, 2500), o.y, o.z};
            if ((ticks == s * 30 || ticks == s * 45) && app.view) {
                if (!experiment_click(app, app.debug.target)) {
                    app.pause_error(format("Experiment demo could not teleport: {}", app.menu.notice));
                    return false;
                }
                // A teleport is a jump, so the view must not draw the player sliding between the
                // old and new positions.
                app.view->reset_interpolation(game);
            }
            break;
        }
        case Name::GuardControls:
            // The scene may have no partner, and the roster may no longer know its id; either way
            // the step is passed over.
            if (ticks == 360 && player.scene.partner) {
                if (auto* partner = game.roster.get_mut(*player.scene.partner)) {
                    auto decoded = morvek_core::ai::programs::Programs::decode(0);
                    if (!decoded.ok()) {
                        app.pause_error(decoded.error());
                        return false;
                    }
                    partner->think = decoded.value();
                    // Clears the sight bit alone and keeps the other attributes. The cast is
                    // needed because ~ works on a promoted int.
                    partner->attribute &= uint16_t(~morvek_core::actor::kSightOn);
                }
            }
            break;
        case Name::Teleport:
            // At one third of the clip the player moves 1500 along x from the origin, and at two
            // thirds returns to the origin itself. With s = 15 these are ticks 300 and 600 of 900.
            if (ticks == s * 20 || ticks == s * 40) {
                morvek_core::math::Vector3<int32_t> to = player.scene.origin;
                if (ticks == s * 20) to.x = morvek_assets::wrap::add32(to.x, 1500);
                if (const Status moved = game.teleport_player(to, true); !moved.ok()) {
                    app.pause_error(moved.error());
                    return false;
                }
                if (app.view) app.view->reset_interpolation(game);
            }
            break;
        case Name::Photo:
            app.menu.page = settings::menu::Page::General;
            app.menu.open = p >= 0.6666667f;
            break;
        default:
            break;
    }
    return true;
}

// One tick of a studio clip: the workspace's script, the clip's cues, the
// playtest and the preview; false ends the frame (the application paused).
bool studio_frame(Application& app, const demo::catalog::Clip& clip, uint16_t n) {
    using level_editor::Command;
    using Feature = demo::studio::Feature;
    const uint64_t ticks = app.showcase.player->ticks;
    const uint64_t s = clip.seconds;
    const Feature feature = clip.feature.studio;
    // Returns true on failure, after pausing with the error, so callers can write one test and
    // return false.
    const auto refused = [&](const Status& status) {
        if (status.ok()) return false;
        app.pause_error(status.error());
        return true;
    };
    if (refused(app.studio.editor.showcase_frame(feature, ticks, s * 60))) return false;
    // A cue the viewer took out of the event is not played.
    if (feature == Feature::Sounds && (ticks == s * 15 || ticks == s * 30)) {
        const auto& events = app.studio.editor.project.events;
        const size_t index = ticks == s * 15 ? 0 : 1;
        // Index 0 is the first game's cue and 1 the second's, in the order start_studio_clip added
        // them. The viewer can edit the project while the clip runs, so both the event list and
        // the cue count are checked.
        if (!events.empty() && index < events.back().cues.size()) {
            // Copied out of the event, so the command does not depend on the project's list while
            // apply runs.
            const auto action = events.back().cues[index].action;
            if (refused(app.studio.apply(app.studio_session, Command{Command::Cue{action}}))) return false;
        }
    }
    if (feature == Feature::Weather && (ticks == s * 15 || ticks == s * 39))
        if (refused(app.studio.apply(app.studio_session, Command{Command::SeekWeather{kPreviewWeatherSeconds}}))) return false;
    if (app.studio.editor.testing) {
        // The playtest runs up to n game updates with no buttons pressed, and stops at the first
        // that does not run.
        for (uint16_t k = 0; k < n; ++k)
            if (!app.play.game_tick(0)) break;
        // The playtest ends at six sevenths of the clip: with s = 14 that is tick 720 of 840. The
        // integer division rounds down, so there is an exact tick to match for any s.
        if (ticks == s * 360 / 7 && refused(app.studio.apply(app.studio_session, Command{Command::Return{}}))) return false;
    }
    if (app.studio.editor.active) {
        // A video frame of a sixtieth of a second.
        app.studio.advance_preview(app.studio_session, 1.0 / 60.0);
        if (refused(app.studio.refresh(app.studio_session))) return false;
        // Set after the refresh so that the preview starts the next frame unpaused.
        app.paused = false;
    }
    return true;
}

}  // namespace

void ShowcaseSession::drop_history() { app_.rewind.clear(app_.rewind_session); }

// Leaving a studio that is not open is a success, so callers need not check first.
Status ShowcaseSession::leave_studio() {
    if (!app_.studio.open()) return {};
    return app_.studio.apply(app_.studio_session, level_editor::Command{level_editor::Command::Exit{}});
}

// Runs one frame of a game clip: animates the settings, writes them into the game, performs up to
// n updates, then runs the frame script and moves the camera. False means that the frame was cut
// short and the rest of it must be skipped.
bool ShowcaseSession::clip_tick(demo::Player& player, const demo::catalog::Clip& clip, uint16_t n) {
    Application& app = app_;
    morvek_core::game::Game& game = app.campaign.game;
    // The player's count already includes this frame's n updates, so the first of them is updates
    // - n. With updates at 40 and n at 4, the buttons are read for 36 to 39.
    const uint64_t u = player.updates - n;
    std::vector<uint16_t> pads;
    // A frontend clip leaves the list empty, so no game update runs and the correction of the
    // update count below subtracts nothing.
    if (!clip.frontend)
        for (uint16_t k = 0; k < n; ++k) pads.push_back(player.buttons(u + k));
    // Kept for the comparison at the end: the view is given the settings again only if the
    // animation or a script changed them.
    const settings::Settings before = app.settings;
    if (!app.benchmarks.running()) demo::presentation::animate(player, app.settings, &app.debug);
    if (clip.frontend && app.frontend) {
        if (const Status s = app.frontend->advance(1.0 / 60.0, false, app.campaign, app.assets); !s.ok()) {
            app.pause_error(s.error());
            return false;
        }
        // The frontend's events are dropped, so what happens on its screens is not acted on
        // outside it.
        app.frontend->events.clear();
    }
    gameplay_into_game(game, app.settings, app.debug);
    showcase::combat_into_game(game, app.settings);
    if (app.audio) {
        // A cinematics clip is treated as fast only while a cutscene runs; other clips whenever
        // the speed is not 100.
        const bool fast = clip.feature.name == Name::Cinematics ? game.cinematic.active : player.speed != 100;
        app.audio->fast_forward(fast);
    }
    size_t ran = 0;
    for (const uint16_t pad : pads) {
        update_script(app, clip, u + ran);
        // The old position is kept before the update overwrites it, leaving the last two positions
        // available in the scene.
        player.scene.previous = player.scene.current;
        const bool was_cinematic = game.cinematic.active;
        const bool updated = app.play.game_tick(pad);
        const auto& at = game.player_actor().position;
        player.scene.current = {float(at.x), float(at.y), float(at.z)};
        if (!updated) break;
        ++ran;
        // Stops at the update that ends a cutscene. That update has been counted already, so it is
        // not run again.
        if (clip.feature.name == Name::Cinematics && was_cinematic && !game.cinematic.active) break;
    }
    // Gives back the updates that did not run. If n is 4 and the loop stops after 2, the count
    // drops by 2 and the next frame resumes at the first skipped update, keeping button script and
    // game in step.
    player.updates -= pads.size() - ran;
    if (app.halted) return false;
    if (!frame_script(app, clip)) return false;
    // The script may have ended or restarted the showcase, so the player is looked up again
    // instead of using the reference passed in.
    if (app.halted || !app.showcase.player) return false;
    demo::Player& shown = *app.showcase.player;
    shown.cinematic = game.cinematic.active;
    follow(shown);
    if (!(app.settings == before) && app.view) {
        if (const Status applied = app.view->settings(app.settings, game); !applied.ok()) {
            app.pause_error(applied.error());
            return false;
        }
    }
    return true;
}

bool ShowcaseSession::studio_tick(demo::Player&, const demo::catalog::Clip& clip, uint16_t n) {
    return studio_frame(app_, clip, n);
}

// Called after the updates as well as at the start, because the camera depends on the scene
// positions and the game state that they change.
void ShowcaseSession::follow(demo::Player& player) {
    app_.debug.free_camera =
        demo::presentation::camera(player, app_.campaign.game, app_.settings.graphics.interpolation);
}

// Wider than halted(): a suspended application also holds the showcase.
bool ShowcaseSession::held() const { return app_.is_suspended() || app_.halted; }

bool ShowcaseSession::halted() const { return app_.halted; }

bool ShowcaseSession::cinematic() const { return app_.campaign.game.cinematic.active; }

bool ShowcaseSession::benchmarking() const { return app_.benchmarks.running(); }

bool ShowcaseSession::menu_open() const { return app_.menu.open; }

void ShowcaseSession::close_menu() { app_.menu.open = false; }

void ShowcaseSession::toggle_pause() { app_.set_paused(!app_.paused); }

void ShowcaseSession::exit() { app_.exit_requested = true; }

// Pauses the sound without unloading it; start_clip lifts the pause once it has loaded the next
// clip's sound.
void ShowcaseSession::silence() {
    if (app_.audio) app_.audio->pause(true);
}

}  // namespace morvek_pc::window
