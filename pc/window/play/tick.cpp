// The main game's side of the window's fixed 30 Hz step: the pad mask each
// update sees, one update in its order, and the progress auto-save after the
// frame's updates.
#include "pc/host/fixed_step.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "assets/format.h"
#include "pc/audio/audio.h"
#include "pc/campaign/sound.h"
#include "pc/numeric/saturate.h"
#include "pc/window/application.h"
#include "pc/window/replay.h"
#include "pc/startup/select.h"
#include "pc/visuals/death/blood.h"

namespace morvek_pc::window {

namespace {

using Key = controls::bindings::Key;

constexpr std::string_view kSaveFailureKeys = "F5: retry the save \u00b7 Esc: go on without saving \u00b7 F6: quick launcher";
constexpr std::string_view kSaveSkipped = "Progress not saved; the next save point tries again";

}  // namespace

bool play::Controller::simulating() const {
    if (campaign::on<campaign::screen::Playing>(campaign)) return true;
    const settings::Settings& s = app_.settings;
    return campaign::on<campaign::screen::DeathHold>(campaign) && s.wait_after_death && s.live_death_scene &&
           campaign.game.death_wait_ticks() == 1;
}

uint16_t play::Controller::update_pad() {
    using namespace fixed_step;
    morvek_core::game::Game& game = campaign.game;
    morvek_core::actor::Actor& player = game.player_actor();
    const bool playing = campaign::on<campaign::screen::Playing>(campaign);
    const bool accepted = playing && app_.focused && !app_.menu.open && !app_.debug.free_camera;
    const bool relative = app_.settings.navigation.camera_relative && playing && !app_.showcase.player && !app_.benchmarks.running();

    uint16_t pad = 0;
    if (!accepted) {
        // No input: running, no bandage or sheathe press carried on.
        if (game.walking) game.walking->latch(false, false);
        if (player.bleeding) player.bleeding->latch(false, false);
        if (player.sheathing) player.sheathing->latch(false, false);
    } else {
        // The bandage edge.
        if (player.bleeding) player.bleeding->latch(true, app_.controls.bandage());
        // The buttons and the analogue magnitude.
        uint32_t mask = 0;
        float magnitude = 1.0f;
        if (relative) {
            mask = app_.controls.relative_buttons();
            if (!(mask & kDirectionBits)) {
                const auto left = app_.controls.sticks()[0];
                magnitude = stick_magnitude(std::hypot(left[0], left[1]), app_.settings.navigation.deadzone);
            }
        } else if (app_.settings.walking.enabled) {
            const controls::Walking walking = app_.controls.walking_buttons(app_.settings.navigation.deadzone);
            mask = walking.mask;
            magnitude = walking.magnitude;
        } else {
            mask = app_.controls.buttons();
        }
        pad = uint16_t(mask);
        // Walking, 5. sheathing.
        if (game.walking)
            game.walking->latch(true,
                                walking::requested(pad, magnitude, app_.settings.walking.threshold, game.walking->held));
        if (player.sheathing) player.sheathing->latch(true, pad & kSheatheBit);
    }
    // The shell's own bits never reach the game.
    pad &= kGameBits;
    // The control-scheme remap waits for the front end's table.
    // The navigation input of this update only.
    game.navigation = {};
    // Camera-relative navigation.
    if (relative && !game.cinematic.active && !app_.debug.free_camera) {
        app_.recording.stop_for_edit(app_.menu.notice);
        observe_orbit();
        std::array<float, 2> steer{};
        if (app_.focused && !app_.menu.open && !app_.randomizer.editor.open) {
            const auto sticks = app_.controls.sticks();
            steer = sticks[0];
            if ((pad & kL1) || player.aiming) steer = {sticks[0][0] + sticks[1][0], sticks[0][1] + sticks[1][1]};
        }
        if (app_.controls.held(Key::ControlLeft)) pad |= kR1;
        const navigation::Movement movement =
            orbit.movement(game, pad, steer[0], steer[1], app_.settings.navigation);
        pad = movement.pad;
        std::optional<morvek_core::game::navigation::Viewpoint> view_point;
        if (!(pad & kL1) && !app_.debug.camera_actor)
            if (const auto camera = navigation_camera(1.0f)) view_point = navigation::dravel::viewpoint(*camera);
        std::optional<int16_t> aim;
        if (app_.settings.navigation.align_aim) aim = orbit.aim_pitch();
        game.navigation = {movement.heading, view_point, aim};
    }
    return pad;
}

void play::Controller::observe_orbit() {
    const morvek_core::game::Game& game = campaign.game;
    if (app_.debug.camera_actor)
        if (const morvek_core::actor::Actor* followed = app_.debug.followed_actor(game)) {
            orbit.observe(game.tick, *followed);
            return;
        }
    orbit.observe(game.tick, game.player_actor());
}

bool play::Controller::game_tick(uint16_t pad) {
    morvek_core::game::Game& game = campaign.game;
    // Playing on from a shown rewind frame.
    if (app_.rewind.playback.playing || app_.rewind.playback.preview) {
        if (const Status resumed = app_.rewind.resume(app_.rewind_session); !resumed.ok()) {
            app_.pause_error(resumed.error());
            return false;
        }
    }
    // Whether the update starts in the death hold.
    const bool held_death = campaign::on<campaign::screen::DeathHold>(campaign);
    // What the rewind frame keeps of the update's input.
    std::optional<morvek_pc::rewind::recording::Input> input;
    if (app_.settings.rewind_seconds != 0) {
        input = played_input(game, pad);
        input->state_flag = held_death;
        input->camera = app_.debug.free_camera;
        input->subject = app_.debug.camera_actor;
        input->light = app_.debug.light;
    }
    // Advance.
    Status advanced;
    if (!held_death) {
        app_.recent_inputs.record(campaign.game, pad);
        app_.recording.push(pad);
        advanced = campaign.tick(pad);
    } else {
        if (!simulating()) return false;
        advanced = campaign.game.observe_death();
    }
    if (!advanced.ok()) {
        app_.pause_error(advanced.error());
        app_.step_accumulator = 0;
        return false;
    }
    // The death hold keeps the seed the retry starts from.
    if (app_.settings.wait_after_death && !app_.showcase.player) {
        const bool dying = campaign::on<campaign::screen::Playing>(campaign) && game.death_wait_ticks() == 1;
        if (dying || campaign::on<campaign::screen::GameOver>(campaign))
            campaign.screen = campaign::screen::DeathHold{game.random.seed};
    }
    // The update's interpolation snapshot; 7. the view's cosmetic systems.
    if (app_.view) {
        if (app_.settings.graphics.interpolation) app_.view->history.record(visuals::interpolation::Snapshot::create(game));
        app_.view->cosmetic_tick(game, app_.settings, app_.debug);
    }
    // The debug tools' mirrors.
    (void)app_.debug.update(game);
    // The orbit follows.
    const bool playing = campaign::on<campaign::screen::Playing>(campaign);
    const bool scene = !app_.showcase.player && !app_.benchmarks.running();
    if (app_.settings.navigation.camera_relative) {
        if (playing && scene) observe_orbit();
    } else if (app_.debug.camera_actor && scene && (playing || campaign::on<campaign::screen::DeathHold>(campaign))) {
        if (const morvek_core::actor::Actor* followed = app_.debug.followed_actor(game)) orbit.observe(game.tick, *followed);
    }
    // Rumble.
    app_.controls.feedback(game, app_.settings.frontend.rumble && app_.focused && playing && !app_.showcase.player, app_.settings.vibration);
    // Thunder and ambience: the view's weather while simulating,
    // silence otherwise.
    const bool now_simulating = simulating();
    // The view is kept for the step: with `retro` it owns the settings read.
    const settings::RenderingView rendering = app_.settings.rendering();
    const settings::weather::Weather& weather_settings = rendering->graphics.weather;
    const settings::weather::WeatherMode weather = weather_settings.mode;
    const bool thunder_allowed = now_simulating && (weather == settings::weather::WeatherMode::Rainstorm ||
                                                    weather == settings::weather::WeatherMode::Snowstorm);
    const morvek_audio::ambience::Levels ambience =
        app_.view && now_simulating ? visuals::weather::levels(app_.view->ambience(weather_settings))
                               : morvek_audio::ambience::Levels{};
    const std::optional<morvek_audio::thunder::ThunderCue> thunder =
        app_.view ? app_.view->weather.storm.cue : std::nullopt;
    // The game's requests with a replayed death's blood in place of the
    // game's own on that body, then the cosmetic blood's.
    const auto update_sounds = [&] {
        const bool cosmetic = app_.view && !app_.settings.retro;
        const visuals::interpolation::Frame* replay = cosmetic && app_.view->deaths.frame ? &*app_.view->deaths.frame : nullptr;
        std::vector<morvek_core::effects::Sound> extra;
        for (const morvek_core::effects::Sound* sound : visuals::death::blood::sounds(game.effects, replay))
            extra.push_back(*sound);
        if (cosmetic)
            for (const visuals::blood::SoundRequest& request : app_.view->blood.sounds(game.tick)) extra.push_back(request);
        return game.audio(std::nullopt, extra, app_.settings.burning_sound);
    };
    // Sound and music.
    if (app_.audio) {
        if (!app_.audio->fast_forwarding) {
            const auto sounds = update_sounds();
            if (!sounds.ok()) {
                startup::print_line(stderr, morvek_assets::format("Audio: {}", sounds.error()));
            } else {
                for (const morvek_core::audio::SourcedSound& s : sounds.value())
                    app_.audio->output.send(audio::output::Play{s.voice ? s.voice->bank : nullptr, s.sound.number,
                                                           s.sound.volume, s.sound.pan});
            }
        }
        // The theme's track while the mission runs; once its result begins
        // the result's own music request (below) is not replaced by it.
        if (game.trial && std::holds_alternative<morvek_core::game::trial::phase::Running>(game.trial->phase))
            if (const std::optional<uint8_t> number = campaign::tile_mission_track(campaign))
                fixed_step::tile_music(*app_.audio, number);
        for (const std::optional<int16_t>& event : game.stream_requests) {
            std::optional<audio::Track> track;
            if (event) track = app_.audio->catalog.event(*event);
            if (app_.audio->trace)
                startup::print_line(stderr, morvek_assets::format("{} Music event {}", game.tick,
                                                                   event ? std::to_string(*event) : "none"));
            // The mission's track, which the death hold keeps playing.
            app_.audio->stage = track;
            app_.audio->track(std::move(track));
        }
        app_.audio->screen(campaign::screen_number(campaign));
        app_.audio->output.send(audio::output::SetAmbience{app_.audio->fast_forwarding ? morvek_audio::ambience::Levels{}
                                                                             : ambience});
        app_.audio->output.send(audio::output::StartThunder{
            thunder_allowed && !app_.audio->fast_forwarding ? thunder : std::nullopt, std::nullopt});
    }
    // The offline export's sound track hears what the speakers would.
    if (app_.video_export && app_.video_export->sound) {
        const Status mirrored =
            app_.exporter.mirror_sound(update_sounds(), ambience, thunder_allowed ? thunder : std::nullopt);
        if (!mirrored.ok()) {
            app_.pause_error(mirrored.error());
            return false;
        }
    }
    // The level studio's rules.
    if (const Status studied = app_.studio.tick(app_.studio_session); !studied.ok()) {
        app_.pause_error(studied.error());
        return false;
    }
    // An open level-studio editor stops the updates.
    if (app_.studio.editor.active) {
        app_.step_accumulator = 0;
        return false;
    }
    // A tile mission ends once its result sequence has (its end state
    // set), not when the result begins; a run that stops qualifying for
    // records loses them for good.
    if (game.trial && !app_.studio.open()) {
        if (!trial::records_eligible(app_.settings, app_.debug, campaign.game)) app_.tiles.editor.records_allowed = false;
        if (trial::playtest_result(game).end != 0) app_.tiles.act(app_.tiles_session, trial::Action::Return);
    }
    // The rewind capture.
    app_.rewind.record(app_.rewind_session, input);
    // Leaving play.
    if (held_death || campaign::on<campaign::screen::Playing>(campaign)) return true;
    app_.recording.finish();
    app_.controls.clear();
    app_.step_accumulator = 0;
    return false;
}

void play::Controller::save() {
    if (app_.showcase.player || campaign.randomized || campaign.game.trial) return;
    if (!campaign.pending) return;
    if (!app_.settings.frontend.auto_save) {
        campaign.pending.reset();
        return;
    }
    if (const Status written = write_pending(); !written.ok()) halt_save(written.error());
}

Status play::Controller::write_pending() {
    morvek_core::progress::save::Save record = std::move(*campaign.pending);
    campaign.pending.reset();
    if (Status written = app_.storage.write(record); !written.ok()) {
        // Kept for the retry, or the next save point, rather than lost with
        // the failed write.
        if (!campaign.pending) campaign.pending = std::move(record);
        return written;
    }
    campaign.saved = std::move(record);
    return {};
}

void play::Controller::halt_save(std::string error) {
    app_.pause_error(error);
    app_.save_failure = std::move(error);
    // A front-end page keeps running under the message: held, it would
    // stop on its fade, often a black one.
    if (save_failed()) {
        app_.paused = false;
        app_.sync_pause();
    }
    show_save_failure();
    app_.update_view();
}

bool play::Controller::save_failed() const {
    return app_.halted && app_.save_failure && (frontend_screen() || campaign::on<campaign::screen::Launcher>(campaign));
}

void play::Controller::show_save_failure() const {
    if (save_failed()) menu_notice(morvek_assets::format("{} \u2014 {}", *app_.save_failure, kSaveFailureKeys));
}

void play::Controller::menu_notice(std::string text) const {
    if (campaign::on<campaign::screen::Launcher>(campaign))
        app_.launcher.menu.notice = std::move(text);
    else if (app_.frontend)
        app_.frontend->notice = std::move(text);
}

void play::Controller::resume_after_save(std::string said) {
    app_.save_failure.reset();
    app_.halted = false;
    app_.paused = false;
    app_.pause_diagnostic.reset();
    menu_notice(std::move(said));
    app_.sync_pause();
    app_.update_view();
}

void play::Controller::retry_save() {
    if (!save_failed()) return;
    if (campaign.pending)
        if (const Status written = write_pending(); !written.ok()) {
            halt_save(written.error());
            return;
        }
    resume_after_save(morvek_assets::format("Progress saved to {}", app_.storage.path.string()));
}

void play::Controller::skip_save() {
    if (!save_failed()) return;
    // The terminal heard of the failure; it hears the way on too.
    startup::print_line(stderr, kSaveSkipped);
    resume_after_save(std::string(kSaveSkipped));
}

}  // namespace morvek_pc::window
