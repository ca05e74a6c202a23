// The main window's fixed 30 Hz step: the pad mask each update sees, the
// shell's side of one update in its order, and the progress auto-save after
// the frame's updates.
#include "pc/host/fixed_step.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "assets/format.h"
#include "pc/audio/audio.h"
#include "pc/campaign/sound.h"
#include "pc/numeric/saturate.h"
#include "pc/window/application.h"
#include "pc/startup/select.h"
#include "pc/visuals/death/blood.h"

namespace morvek_pc::window {


namespace {

using Key = controls::bindings::Key;

}  // namespace

bool Application::simulating() const {
    if (campaign::on<campaign::screen::Playing>(campaign)) return true;
    return campaign::on<campaign::screen::DeathHold>(campaign) && settings.wait_after_death && settings.live_death_scene &&
           campaign.game.death_wait_ticks() == 1;
}

void Application::advance_simulation(double seconds) {
    using namespace fixed_step;
    // 1. A diagnostic report waiting for its file owns the frame.
    if (report_save) {
        debug.step_requested = false;
        return;
    }
    // 2. Rewind playback.
    if (rewind.playback.playing) {
        if ((!focused && settings.pause_on_defocus) || (menu.open && settings.pause_in_menu)) return;
        const uint64_t n = rewind_updates(rewind.playback.accumulator, settings.rewind_speed, seconds);
        if (n == 0) return;
        const uint64_t target = rewind_target(campaign.game.tick, n, rewind.playback.backward);
        const size_t position = rewind.history.at_or_below(target).value_or(0);
        const bool end = rewind.playback.backward ? position == 0 : position + 1 >= rewind.history.entries.size();
        if (const Status shown = rewind.show(rewind_session, position); !shown.ok()) {
            rewind.stop(rewind_session);
            state_notice(morvek_assets::format("Rewind stopped: {}", shown.error()));
            return;
        }
        if (end) {
            rewind.stop(rewind_session);
            state_notice("End of timeline playback \u00b7 F3: resume");
        }
        return;
    }
    // 3. The single step.
    if (std::exchange(debug.step_requested, false)) {
        if (!focused || !simulating() || halted) return;
        game_tick(0);
        save();
        return;
    }
    // 4. Pacing.
    const bool cinematic = campaign.game.cinematic.active;
    const uint16_t speed = debug.simulation_speed_percent;
    bool back_to_back = false;
    bool cinematic_fast = false;  // fast-forward engaged by a cinematic case
    bool fast = false;
    uint16_t factor = 1;
    if (cinematic && controls.held(Key::Backspace)) {
        cinematic_fast = fast = back_to_back = true;
    } else if (cinematic && settings.cutscene_speed != 1) {
        cinematic_fast = fast = true;
        factor = settings.cutscene_speed;
        back_to_back = factor == 0;
    } else if (speed == 0) {
        fast = back_to_back = true;
    }
    if (audio) audio->fast_forward(fast && !is_suspended());
    if (is_suspended() || !simulating()) return;
    // 5. Accumulate.
    if (back_to_back)
        step_accumulator = 0;
    else
        step_accumulator = accumulate_frame(step_accumulator, seconds, speed, factor);
    // 6, 7. The catch-up loop.
    const Instant deadline = clock() + std::chrono::nanoseconds(kDeadlineNanoseconds);
    uint32_t count = 0;
    do {
        if (!back_to_back) {
            if (step_accumulator < kUpdateUnits) break;
            step_accumulator -= kUpdateUnits;
        }
        const uint16_t pad = update_pad();
        ++count;
        if (!game_tick(pad)) break;
        if (campaign.game.cinematic.active != cinematic && speed != 0) {
            if (settings.cutscene_speed != 1 || cinematic_fast) {
                if (back_to_back || fast) step_accumulator = 0;
                break;
            }
            if (controls.held(Key::Backspace)) {
                if (back_to_back) step_accumulator = 0;
                break;
            }
        }
    } while (clock() < deadline && count < kMaxUpdates);
    // 8. A fast cinematic that ended gives the music back at once.
    if (cinematic_fast && speed != 0 && !campaign.game.cinematic.active && audio) audio->fast_forward(false);
    // 9. The rest of the accumulator carries over, up to the frame limit.
    step_accumulator = carried(step_accumulator, speed, factor);
    // 10. Progress auto-save.
    save();
}

uint16_t Application::update_pad() {
    using namespace fixed_step;
    morvek_core::game::Game& game = campaign.game;
    morvek_core::actor::Actor& player = game.player_actor();
    const bool playing = campaign::on<campaign::screen::Playing>(campaign);
    const bool accepted = playing && focused && !menu.open && !debug.free_camera;
    const bool relative = settings.navigation.camera_relative && playing && !showcase.player && !benchmarks.running();

    uint16_t pad = 0;
    if (!accepted) {
        // 1. No input: running, no bandage or sheathe press carried on.
        if (game.walking) game.walking->latch(false, false);
        if (player.bleeding) player.bleeding->latch(false, false);
        if (player.sheathing) player.sheathing->latch(false, false);
    } else {
        // 2. The bandage edge.
        if (player.bleeding) player.bleeding->latch(true, controls.bandage());
        // 3. The buttons and the analogue magnitude.
        uint32_t mask = 0;
        float magnitude = 1.0f;
        if (relative) {
            mask = controls.relative_buttons();
            if (!(mask & kDirectionBits)) {
                const auto left = controls.sticks()[0];
                magnitude = stick_magnitude(std::hypot(left[0], left[1]), settings.navigation.deadzone);
            }
        } else if (settings.walking.enabled) {
            const controls::Walking walking = controls.walking_buttons(settings.navigation.deadzone);
            mask = walking.mask;
            magnitude = walking.magnitude;
        } else {
            mask = controls.buttons();
        }
        pad = uint16_t(mask);
        // 4. Walking, 5. sheathing.
        if (game.walking)
            game.walking->latch(true,
                                walking::requested(pad, magnitude, settings.walking.threshold, game.walking->held));
        if (player.sheathing) player.sheathing->latch(true, pad & kSheatheBit);
    }
    // 6. The shell's own bits never reach the game.
    pad &= kGameBits;
    // 7. The control-scheme remap waits for the front end's table.
    // 8. The navigation input of this update only.
    game.navigation = {};
    // 9. Camera-relative navigation.
    if (relative && !game.cinematic.active && !debug.free_camera) {
        recording.stop_for_edit(menu.notice);
        observe_orbit();
        std::array<float, 2> steer{};
        if (focused && !menu.open && !randomizer.editor.open) {
            const auto sticks = controls.sticks();
            steer = sticks[0];
            if ((pad & kL1) || player.aiming) steer = {sticks[0][0] + sticks[1][0], sticks[0][1] + sticks[1][1]};
        }
        if (controls.held(Key::ControlLeft)) pad |= kR1;
        const navigation::Movement movement =
            orbit.movement(game, pad, steer[0], steer[1], settings.navigation);
        pad = movement.pad;
        std::optional<morvek_core::game::navigation::Viewpoint> view_point;
        if (!(pad & kL1) && !debug.camera_actor)
            if (const auto camera = navigation_camera(1.0f)) view_point = navigation::dravel::viewpoint(*camera);
        std::optional<int16_t> aim;
        if (settings.navigation.align_aim) aim = orbit.aim_pitch();
        game.navigation = {movement.heading, view_point, aim};
    }
    return pad;
}

void Application::observe_orbit() {
    const morvek_core::game::Game& game = campaign.game;
    if (debug.camera_actor)
        if (const morvek_core::actor::Actor* followed = debug.followed_actor(game)) {
            orbit.observe(game.tick, *followed);
            return;
        }
    orbit.observe(game.tick, game.player_actor());
}

Status Application::mirror_export_sound(morvek_assets::Result<std::vector<morvek_core::audio::SourcedSound>> sounds,
                                        const morvek_audio::ambience::Levels& ambience,
                                        const std::optional<morvek_audio::thunder::ThunderCue>& thunder) {
    video::sound::Sound& sound = *video_export->sound;
    // The mixer's voice slots are taken in rotation, as on the live output.
    const std::vector<morvek_core::audio::SourcedSound> played = MORVEK_TRY(std::move(sounds));
    for (const morvek_core::audio::SourcedSound& s : played) {
        if (s.voice)
            sound.mixer.play_from(s.voice->bank, s.sound.number, s.sound.volume, s.sound.pan);
        else
            sound.mixer.play(s.sound.number, s.sound.volume, s.sound.pan);
    }
    for (const std::optional<int16_t>& event : campaign.game.stream_requests) {
        std::optional<audio::Track> track;
        if (event && sound.catalog) track = sound.catalog->event(*event);
        MORVEK_TRY(sound.music(assets.disc, std::move(track)));
    }
    sound.mixer.ambience(ambience);
    sound.mixer.thunder_cue(thunder);
    return {};
}

bool Application::game_tick(uint16_t pad) {
    morvek_core::game::Game& game = campaign.game;
    // 1. Playing on from a shown rewind frame.
    if (rewind.playback.playing || rewind.playback.preview) {
        if (const Status resumed = rewind.resume(rewind_session); !resumed.ok()) {
            pause_error(resumed.error());
            return false;
        }
    }
    // 2. Whether the update starts in the death hold.
    const bool held_death = campaign::on<campaign::screen::DeathHold>(campaign);
    // 3. What the rewind frame keeps of the update's input.
    std::optional<morvek_pc::rewind::recording::Input> input;
    if (settings.rewind_seconds != 0) {
        const morvek_core::actor::Actor& player = game.player_actor();
        input = morvek_pc::rewind::recording::Input{
            pad,           player.bleeding && player.bleeding->requested,
            held_death,    game.navigation,
            game.walking,  player.sheathing,
            debug.free_camera, debug.camera_actor,
            debug.light,   false,
            std::nullopt};
    }
    // 4. Advance.
    Status advanced;
    if (!held_death) {
        recent_inputs.record(campaign.game, pad);
        recording.push(pad);
        advanced = campaign.tick(pad);
    } else {
        if (!simulating()) return false;
        advanced = campaign.game.observe_death();
    }
    if (!advanced.ok()) {
        pause_error(advanced.error());
        step_accumulator = 0;
        return false;
    }
    // 5. The death hold keeps the seed the retry starts from.
    if (settings.wait_after_death && !showcase.player) {
        const bool dying = campaign::on<campaign::screen::Playing>(campaign) && game.death_wait_ticks() == 1;
        if (dying || campaign::on<campaign::screen::GameOver>(campaign))
            campaign.screen = campaign::screen::DeathHold{game.random.seed};
    }
    // 6. The update's interpolation snapshot; 7. the view's cosmetic systems.
    if (view) {
        if (settings.graphics.interpolation) view->history.record(visuals::interpolation::Snapshot::create(game));
        view->cosmetic_tick(game, settings, debug);
    }
    // 8. The debug tools' mirrors.
    (void)debug.update(game);
    // 9. The orbit follows.
    const bool playing = campaign::on<campaign::screen::Playing>(campaign);
    const bool scene = !showcase.player && !benchmarks.running();
    if (settings.navigation.camera_relative) {
        if (playing && scene) observe_orbit();
    } else if (debug.camera_actor && scene && (playing || campaign::on<campaign::screen::DeathHold>(campaign))) {
        if (const morvek_core::actor::Actor* followed = debug.followed_actor(game)) orbit.observe(game.tick, *followed);
    }
    // 10. Rumble.
    controls.feedback(game, settings.frontend.rumble && focused && playing && !showcase.player, settings.vibration);
    // 11. Thunder and ambience: the view's weather while simulating,
    // silence otherwise.
    const bool now_simulating = simulating();
    // The view is kept for the step: with `retro` it owns the settings read.
    const settings::RenderingView rendering = settings.rendering();
    const settings::weather::Weather& weather_settings = rendering->graphics.weather;
    const settings::weather::WeatherMode weather = weather_settings.mode;
    const bool thunder_allowed = now_simulating && (weather == settings::weather::WeatherMode::Rainstorm ||
                                                    weather == settings::weather::WeatherMode::Snowstorm);
    const morvek_audio::ambience::Levels ambience =
        view && now_simulating ? visuals::weather::levels(view->ambience(weather_settings))
                               : morvek_audio::ambience::Levels{};
    const std::optional<morvek_audio::thunder::ThunderCue> thunder =
        view ? view->weather.storm.cue : std::nullopt;
    // The game's requests with a replayed death's blood in place of the
    // game's own on that body, then the cosmetic blood's.
    const auto update_sounds = [&] {
        const bool cosmetic = view && !settings.retro;
        const visuals::interpolation::Frame* replay = cosmetic && view->deaths.frame ? &*view->deaths.frame : nullptr;
        std::vector<morvek_core::effects::Sound> extra;
        for (const morvek_core::effects::Sound* sound : visuals::death::blood::sounds(game.effects, replay))
            extra.push_back(*sound);
        if (cosmetic)
            for (const visuals::blood::SoundRequest& request : view->blood.sounds(game.tick)) extra.push_back(request);
        return game.audio(std::nullopt, extra, settings.burning_sound);
    };
    // 12. Sound and music.
    if (audio) {
        if (!audio->fast_forwarding) {
            const auto sounds = update_sounds();
            if (!sounds.ok()) {
                startup::print_line(stderr, morvek_assets::format("Audio: {}", sounds.error()));
            } else {
                for (const morvek_core::audio::SourcedSound& s : sounds.value())
                    audio->output.send(audio::output::Play{s.voice ? s.voice->bank : nullptr, s.sound.number,
                                                           s.sound.volume, s.sound.pan});
            }
        }
        // The theme's track while the mission runs; once its result begins
        // the result's own music request (below) is not replaced by it.
        if (game.trial && std::holds_alternative<morvek_core::game::trial::phase::Running>(game.trial->phase))
            if (const std::optional<uint8_t> number = campaign::tile_mission_track(campaign))
                fixed_step::tile_music(*audio, number);
        for (const std::optional<int16_t>& event : game.stream_requests) {
            std::optional<audio::Track> track;
            if (event) track = audio->catalog.event(*event);
            if (audio->trace)
                startup::print_line(stderr, morvek_assets::format("{} Music event {}", game.tick,
                                                                   event ? std::to_string(*event) : "none"));
            // The mission's track, which the death hold keeps playing.
            audio->stage = track;
            audio->track(std::move(track));
        }
        audio->screen(campaign::screen_number(campaign));
        audio->output.send(audio::output::SetAmbience{audio->fast_forwarding ? morvek_audio::ambience::Levels{}
                                                                             : ambience});
        audio->output.send(audio::output::StartThunder{
            thunder_allowed && !audio->fast_forwarding ? thunder : std::nullopt, std::nullopt});
    }
    // 13. The offline export's sound track hears what the speakers would.
    if (video_export && video_export->sound) {
        const Status mirrored =
            mirror_export_sound(update_sounds(), ambience, thunder_allowed ? thunder : std::nullopt);
        if (!mirrored.ok()) {
            pause_error(mirrored.error());
            return false;
        }
    }
    // 14. The level studio's rules.
    if (const Status studied = studio.tick(studio_session); !studied.ok()) {
        pause_error(studied.error());
        return false;
    }
    // 15. An open level-studio editor stops the updates.
    if (studio.editor.active) {
        step_accumulator = 0;
        return false;
    }
    // 16. A tile mission ends once its result sequence has (its end state
    // set), not when the result begins; a run that stops qualifying for
    // records loses them for good.
    if (game.trial && !studio.open()) {
        if (!trial::records_eligible(settings, debug, campaign.game)) tiles.editor.records_allowed = false;
        if (trial::playtest_result(game).end != 0) tiles.act(tiles_session, trial::Action::Return);
    }
    // 17. The rewind capture.
    rewind.record(rewind_session, input);
    // 18. Leaving play.
    if (held_death || campaign::on<campaign::screen::Playing>(campaign)) return true;
    recording.finish();
    controls.clear();
    step_accumulator = 0;
    return false;
}

void Application::save() {
    if (showcase.player || campaign.randomized || campaign.game.trial) return;
    if (!campaign.pending) return;
    morvek_core::progress::save::Save record = std::move(*campaign.pending);
    campaign.pending.reset();
    if (!settings.frontend.auto_save) return;
    if (const Status written = storage.write(record); !written.ok()) {
        // Kept for the next save point rather than lost with the failed write.
        if (!campaign.pending) campaign.pending = std::move(record);
        pause_error(written.error());
        return;
    }
    campaign.saved = std::move(record);
}

}  // namespace morvek_pc::window
