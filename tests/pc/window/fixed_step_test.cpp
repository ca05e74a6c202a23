// The main window's fixed step on the kit's mission: elapsed time into
// updates with the catch-up limits and cinematic pacing, the pad mask from
// held keys, the death hold and the progress auto-save.
#include "pc/host/fixed_step.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

#include "assets/format.h"
#include "core/progress/save.h"
#include "pc/walking/walking.h"
#include "pc/window/application.h"
#include "pc/audio/audio.h"
#include "tests/support/application_builder.h"
#include "tests/support/files.h"
#include "tests/support/gpu_device.h"
#include "tests/support/actor_world.h"
#include "tests/support/mission_kit.h"
#include "assets/trial/mission.h"
#include "core/game/trial/state.h"

namespace morvek_pc::window {
namespace {

using controls::bindings::Key;
using morvek_test::ApplicationBuilder;
using morvek_test::count;
using morvek_test::Heard;
using namespace morvek_test::command;
using namespace std::chrono_literals;
namespace fstep = fixed_step;

// A little over one update: 1/30 s as a double is 33,333,333 ns, a few
// units short of one.
constexpr double kFrame = 0.0333334;
constexpr unsigned __int128 kMax = ~(unsigned __int128)0;

uint64_t updates(Application& app, double seconds) {
    const uint64_t before = app.campaign.game.tick;
    app.advance_simulation(seconds);
    return app.campaign.game.tick - before;
}

TEST(FixedStep, ElapsedTimeIntoUpdates) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    EXPECT_EQ(updates(*app, 1.0), 30u);
    EXPECT_EQ(app->step_accumulator, 0u);
    // Fractions carry over without drift.
    uint64_t total = 0;
    for (int i = 0; i < 40; ++i) total += updates(*app, 0.025);
    EXPECT_EQ(total, 30u);
    EXPECT_EQ(app->step_accumulator, 0u);
    // Frames slower than an update keep time: 20 s of 50 ms frames run
    // 600 updates, one or two a frame.
    total = 0;
    for (int i = 0; i < 400; ++i) {
        const uint64_t n = updates(*app, 0.05);
        EXPECT_TRUE(n == 1 || n == 2) << i;
        total += n;
    }
    EXPECT_EQ(total, 600u);
    EXPECT_EQ(app->step_accumulator, 0u);
    // Speed 50 in double: one update per two frames.
    app->debug.simulation_speed_percent = 50;
    EXPECT_EQ(updates(*app, kFrame) + updates(*app, kFrame), 1u);
}

TEST(FixedStep, TheDeadlineIsCheckedAfterEachUpdateAndTheRestCarriesOver) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    b.clock.advance_per_read(1ms);
    EXPECT_EQ(updates(*app, 1.0), 8u);
    EXPECT_EQ(app->step_accumulator, 22 * fstep::kUpdateUnits);
    uint64_t later = 0;
    for (int frame = 0; frame < 10; ++frame) later += updates(*app, 0.0);
    EXPECT_EQ(later, 22u);
    EXPECT_EQ(app->step_accumulator, 0u);

    // A clock far past the deadline still runs the one due update.
    b.clock.advance_per_read(1s);
    EXPECT_EQ(updates(*app, kFrame), 1u);
}

// A frame counts at most a second, and no more than a second of scaled time
// carries over: a long wait is not worked off afterwards in fast-forward.
TEST(FixedStep, SpeedZeroRunsBackToBack) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    app->debug.simulation_speed_percent = 0;
    app->step_accumulator = 5 * fstep::kUpdateUnits;
    EXPECT_EQ(updates(*app, 0.0), fstep::kMaxUpdates);
    EXPECT_EQ(app->step_accumulator, 0u);
    b.clock.advance_per_read(1ms);
    EXPECT_EQ(updates(*app, 10.0), 8u);
    EXPECT_EQ(app->step_accumulator, 0u);
}

TEST(FixedStep, CinematicPacing) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    auto& game = app->campaign.game;
    // A cinematic that keeps playing: the flag is what the step paces by.
    const auto keep_playing = [&] { game.cinematic.active = true; };

    app->settings.cutscene_speed = 4;
    keep_playing();
    const uint64_t before = game.tick;
    app->advance_simulation(kFrame);
    const uint64_t ran = game.tick - before;
    if (game.cinematic.active) {
        EXPECT_EQ(ran, 4u);
    } else {
        // The kit's game ends a cinematic without a script at once: the loop stopped there.
        EXPECT_EQ(ran, 1u);
        EXPECT_EQ(app->step_accumulator, 0u);
    }

    // Backspace held: back to back, the accumulator unused.
    app->settings.cutscene_speed = 1;
    app->controls.key(Key::Backspace, true);
    keep_playing();
    app->step_accumulator = 3 * fstep::kUpdateUnits;
    const uint64_t skip_before = game.tick;
    app->advance_simulation(0.0);
    EXPECT_GE(game.tick - skip_before, 1u);
    EXPECT_EQ(app->step_accumulator, 0u);
    app->controls.key(Key::Backspace, false);

    // Outside a cinematic Backspace changes nothing.
    game.cinematic.active = false;
    app->controls.key(Key::Backspace, true);
    EXPECT_EQ(updates(*app, 2 * kFrame), 2u);
}

TEST(FixedStep, TheShellsBitsNeverReachTheGame) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    auto& game = app->campaign.game;
    game.walking = morvek_core::game::walking::State{};
    app->controls.key(Key::AltLeft, true);  // walk
    app->controls.key(Key::KeyH, true);     // sheathe
    app->controls.key(Key::KeyJ, true);     // attack
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(updates(*app, kFrame), 1u);
        EXPECT_EQ(game.input & 0x0600, 0) << i;
        EXPECT_EQ(game.player_actor().pad.held & 0x0600, 0) << i;
        EXPECT_NE(game.input, 0) << i;
        EXPECT_TRUE(game.walking->held);
    }
}

TEST(FixedStep, NoInputUnfocusedOrWithTheSettingsOpen) {
    const std::pair<const char*, void (*)(Application&)> cases[] = {
        {"unfocused", [](Application& a) { a.focused = false; }},
        {"settings open", [](Application& a) { a.menu.open = true; }},
        {"free camera", [](Application& a) { a.debug.free_camera = debug::camera::Camera{}; }},
    };
    for (const auto& [name, set] : cases) {
        SCOPED_TRACE(name);
        ApplicationBuilder b;
        auto app = b.playing();
        ASSERT_TRUE(app);
        auto& game = app->campaign.game;
        game.walking = morvek_core::game::walking::State{0, true};
        app->controls.key(Key::KeyJ, true);
        app->controls.key(Key::AltLeft, true);
        set(*app);
        EXPECT_EQ(app->play.update_pad(), 0);
        EXPECT_FALSE(game.walking->held);
    }
}

TEST(FixedStep, TheSingleStep) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    auto& game = app->campaign.game;
    app->controls.key(Key::KeyJ, true);
    app->debug.steps_requested = 1;
    app->step_accumulator = 5 * fstep::kUpdateUnits;
    EXPECT_EQ(updates(*app, 2.0), 1u);
    EXPECT_EQ(game.input, 0);
    EXPECT_EQ(app->debug.steps_requested, 0u);
    EXPECT_EQ(app->step_accumulator, 5 * fstep::kUpdateUnits);

    const std::pair<const char*, void (*)(Application&)> refused[] = {
        {"unfocused", [](Application& a) { a.focused = false; }},
        {"halted", [](Application& a) { a.halted = true; }},
        {"launcher", [](Application& a) { a.campaign.screen = campaign::screen::Launcher{}; }},
    };
    for (const auto& [name, set] : refused) {
        ApplicationBuilder rb;
        auto other = rb.playing();
        ASSERT_TRUE(other);
        set(*other);
        other->debug.steps_requested = 1;
        EXPECT_EQ(updates(*other, 2.0), 0u) << name;
        EXPECT_EQ(other->debug.steps_requested, 0u) << name;
    }
}

TEST(FixedStep, AlignAimIsTheOrbitPitchWhateverTheYaw) {
    for (const float yaw : {0.0f, 1.0f, 3.0f, 6.2f}) {
        SCOPED_TRACE(yaw);
        ApplicationBuilder b;
        auto app = b.playing();
        ASSERT_TRUE(app);
        app->settings.navigation.camera_relative = true;
        app->settings.navigation.align_aim = true;
        app->orbit.yaw = yaw;
        app->orbit.pitch = -0.22f;
        (void)app->play.update_pad();
        // The orbit observed the player; its pitch is the aim request.
        EXPECT_EQ(app->campaign.game.navigation.orbit, std::optional<int16_t>(143));
        app->settings.navigation.align_aim = false;
        (void)app->play.update_pad();
        EXPECT_EQ(app->campaign.game.navigation.orbit, std::nullopt);
    }
}

morvek_core::progress::save::Save checkpoint(uint8_t mission) {
    morvek_core::progress::save::Save s;
    s.mission = mission;
    s.rng = 0x1234u + mission;
    return s;
}

TEST(FixedStepSave, AutoSaveOffConsumesTheCheckpoint) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    app->settings.frontend.auto_save = false;
    const auto saved = app->campaign.saved;
    app->campaign.pending = checkpoint(2);
    app->advance_simulation(kFrame);
    EXPECT_FALSE(app->campaign.pending);
    EXPECT_EQ(app->campaign.saved, saved);
    EXPECT_FALSE(std::filesystem::exists(app->storage.path));
}

TEST(FixedStepSave, AWriteStoresTheRecordAndAFailedOneKeepsItPending) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    app->campaign.pending = checkpoint(2);
    testing::internal::CaptureStdout();
    app->advance_simulation(kFrame);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(morvek_assets::format("Saved {}", app->storage.path.string())), std::string::npos) << out;
    EXPECT_EQ(app->campaign.saved, checkpoint(2));
    EXPECT_FALSE(app->campaign.pending);
    EXPECT_FALSE(app->halted);

    // The progress path a folder: the write fails.
    std::filesystem::remove(app->storage.path);
    std::filesystem::create_directories(app->storage.path);
    app->campaign.pending = checkpoint(3);
    testing::internal::CaptureStderr();
    app->advance_simulation(kFrame);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(app->halted);
    ASSERT_TRUE(app->pause_diagnostic);
    EXPECT_NE(err.find(morvek_assets::format("Tick {}: {}. Press F5 to retry.", app->campaign.game.tick,
                                             *app->pause_diagnostic)),
              std::string::npos)
        << err;
    EXPECT_EQ(app->campaign.pending, checkpoint(3));  // kept for the next save point
    EXPECT_EQ(app->campaign.saved, checkpoint(2));

    // Once the path can be written, the next save point stores it.
    std::filesystem::remove(app->storage.path);
    testing::internal::CaptureStdout();
    app->play.save();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(app->campaign.saved, checkpoint(3));
    EXPECT_FALSE(app->campaign.pending);
}

TEST(FixedStepSave, NothingDuringARandomizerRunOrATileMission) {
    const std::pair<const char*, void (*)(Application&)> cases[] = {
        {"randomizer", [](Application& a) { a.campaign.randomized = campaign::Randomized{}; }},
        {"tile mission", [](Application& a) { a.campaign.game.trial = morvek_core::game::trial::State{}; }},
    };
    for (const auto& [name, set] : cases) {
        ApplicationBuilder b;
        auto app = b.playing();
        ASSERT_TRUE(app);
        app->campaign.pending = checkpoint(2);
        set(*app);
        app->play.save();
        EXPECT_EQ(app->campaign.pending, checkpoint(2)) << name;
        EXPECT_FALSE(std::filesystem::exists(app->storage.path)) << name;
    }
}

TEST(FixedStep, TheDeathHoldKeepsTheSeed) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    app->settings.wait_after_death = true;
    auto& game = app->campaign.game;
    auto& hero = game.player_actor();
    hero.health = 0;
    hero.status = morvek_core::actor::state::State::Dead;
    hero.motion.loops = -1;
    hero.velocity = {0, 0, 0};
    game.events.slots = {};
    game.events.pending.reset();
    game.events.dying = false;
    game.events.time = -2;
    // The update counts the wait down to 1; the hold leaves play.
    EXPECT_FALSE(app->play.game_tick(0));
    ASSERT_EQ(game.death_wait_ticks(), std::optional<int32_t>(1));
    ASSERT_TRUE(std::holds_alternative<campaign::screen::DeathHold>(app->campaign.screen));
    EXPECT_EQ(std::get<campaign::screen::DeathHold>(app->campaign.screen).seed, game.random.seed);

    // Held: no updates without the live scene, observe_death with it.
    EXPECT_FALSE(app->play.simulating());
    EXPECT_EQ(updates(*app, 1.0), 0u);
    app->settings.live_death_scene = true;
    EXPECT_TRUE(app->play.simulating());
    const auto inputs = app->recent_inputs.recent.inputs;
    EXPECT_EQ(updates(*app, 3 * kFrame), 3u);
    EXPECT_EQ(app->recent_inputs.recent.inputs, inputs);  // not through the campaign
    EXPECT_TRUE(std::holds_alternative<campaign::screen::DeathHold>(app->campaign.screen));
}

TEST(FixedStep, LeavingPlayStopsTheLoop) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    app->controls.key(Key::KeyJ, true);
    app->campaign.game.events.outcome = morvek_core::game::events::Outcome::GameOver;
    app->step_accumulator = 0;
    testing::internal::CaptureStdout();  // the checkpoint's "Saved" line
    const uint64_t ran = updates(*app, 2.0);
    testing::internal::GetCapturedStdout();
    EXPECT_GE(ran, 1u);
    EXPECT_LT(ran, 60u);
    EXPECT_FALSE(std::holds_alternative<campaign::screen::Playing>(app->campaign.screen));
    EXPECT_EQ(app->step_accumulator, 0u);
    EXPECT_FALSE(app->controls.held(Key::KeyJ));
}

// A scripted key sequence through the fixed step, with the masks the game
// received.
struct ScriptedRun {
    morvek_core::game::Game game;
    std::vector<uint16_t> received;
    std::vector<uint16_t> scripted;
};

ScriptedRun scripted_run() {
    ApplicationBuilder b;
    auto app = b.playing();
    if (!app) return {};
    // The kit's guards would end the mission before the run does.
    app->campaign.game.player_actor().invulnerable = true;
    const Key keys[] = {Key::KeyW, Key::KeyD, Key::KeyJ, Key::AltLeft, Key::KeyH, Key::KeyA, Key::Space};
    ScriptedRun run;
    uint32_t state = 12345;
    for (int i = 0; i < 2000; ++i) {
        state = state * 1103515245u + 12345u;
        if ((state >> 16) % 4 == 0) {
            const Key key = keys[(state >> 20) % std::size(keys)];
            app->controls.key(key, !app->controls.held(key));
        }
        uint16_t bits = 0;
        for (const Key key : app->controls.held_keys) bits |= uint16_t(app->controls.bindings.key(key));
        run.scripted.push_back(bits & fstep::kGameBits);
        if (updates(*app, kFrame) != 1) break;
        run.received.push_back(app->campaign.game.input);
    }
    run.game = app->campaign.game;
    return run;
}

TEST(FixedStep, DeterministicThroughTheStep) {
    const ScriptedRun first = scripted_run();
    const ScriptedRun second = scripted_run();
    ASSERT_EQ(first.received.size(), 2000u);
    EXPECT_TRUE(first.game == second.game);
    EXPECT_EQ(first.received, second.received);
    EXPECT_EQ(first.received, first.scripted);
}


// Each update sends its voices first, then the music, the screen's, and
// ends with the ambience and the thunder command.
TEST(FixedStepAudio, TheOrderOfAnUpdatesSounds) {
    ApplicationBuilder b(true);
    auto app = b.playing();
    ASSERT_TRUE(app);
    Heard heard;
    ASSERT_TRUE(heard.attach(b, *app));
    auto& game = app->campaign.game;

    // The mission's start event asks for its track first; the screen
    // applied afresh then stops the music; ambience and thunder close the
    // update.
    app->audio->applied_screen.reset();
    ASSERT_TRUE(app->play.game_tick(0));
    EXPECT_EQ(heard.kinds(), (std::vector<size_t>{kSetMusic, kClearEffects, kSetMusic, kAmbience, kThunder}));

    // Updates with voices: every voice comes before the update's other commands.
    size_t voiced = 0;
    for (int i = 0; i < 300 && voiced < 3; ++i) {
        const uint16_t pad = (i / 10) % 2 ? 0x0040 : 0x0020;
        ASSERT_TRUE(app->play.game_tick(pad));
        const std::vector<size_t> kinds = heard.kinds();
        ASSERT_GE(kinds.size(), 2u);
        EXPECT_EQ(kinds[kinds.size() - 2], kAmbience);
        EXPECT_EQ(kinds.back(), kThunder);
        const size_t voices = count(kinds, kPlay);
        EXPECT_EQ(voices + 2, kinds.size());
        if (voices) ++voiced;
    }
    EXPECT_EQ(voiced, 3u) << "the kit's mission sounded no voice";

    // A cinematic's closing tail ending in the update: its music event (none: stop) after the voices.
    game.cinematic.active = true;
    game.cinematic.tail = 1;
    ASSERT_TRUE(app->play.game_tick(0));
    ASSERT_FALSE(game.stream_requests.empty());
    std::vector<size_t> kinds = heard.kinds();
    kinds.erase(std::remove(kinds.begin(), kinds.end(), kPlay), kinds.end());
    EXPECT_EQ(kinds, (std::vector<size_t>{kSetMusic, kAmbience, kThunder}));
    EXPECT_FALSE(app->audio->stage);  // the event's track is the mission's

    // Fast-forwarding: no voices and no music, the ambience silenced and no thunder still sent.
    app->audio->fast_forward(true);
    heard.kinds();
    for (int i = 0; i < 30; ++i) {
        game.cinematic.active = i % 2 == 0;
        ASSERT_TRUE(app->play.game_tick(0x0020));
        EXPECT_EQ(heard.kinds(), (std::vector<size_t>{kAmbience, kThunder}));
    }
}

// The retro look reads its weather from settings of its own, which the step
// keeps while it reads them (the sanitizer build sees a read after they went).
TEST(FixedStepAudio, TheRetroLookKeepsItsSettingsForTheAmbience) {
    ApplicationBuilder b(true);
    auto app = b.playing();
    ASSERT_TRUE(app);
    Heard heard;
    ASSERT_TRUE(heard.attach(b, *app));
    app->settings.retro = true;
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(app->play.game_tick(0));
        const std::vector<size_t> kinds = heard.kinds();
        ASSERT_GE(kinds.size(), 2u);
        EXPECT_EQ(kinds[kinds.size() - 2], kAmbience);
        EXPECT_EQ(kinds.back(), kThunder);
    }
}

// A frame that runs several updates spaces them by an update's time in the
// output (each update closes with its ambience), so that their sounds start
// as far apart as the updates are, not all at the frame's end; at half speed
// an update lasts twice as long.
TEST(FixedStepAudio, AFramesUpdatesSoundAnUpdateApart) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    Heard heard;
    ASSERT_TRUE(heard.attach(b, *app));
    for (const uint16_t speed : {uint16_t(100), uint16_t(50)}) {
        SCOPED_TRACE(speed);
        app->debug.simulation_speed_percent = speed;
        app->advance_simulation(kFrame * 100.0 / speed);
        heard.device->render(8000);
        heard.entries();
        const uint64_t before = app->campaign.game.tick;
        app->advance_simulation(3 * kFrame * 100.0 / speed);
        ASSERT_EQ(app->campaign.game.tick - before, 3u);
        heard.device->render(8000);
        std::vector<uint64_t> at;
        for (const auto& e : heard.entries())
            if (e.kind == kAmbience) at.push_back(e.frame);
        ASSERT_EQ(at.size(), 3u);
        const uint64_t gap = 48000 / 30 * 100 / speed;
        EXPECT_EQ(at[1] - at[0], gap);
        EXPECT_EQ(at[2] - at[1], gap);
    }
}

TEST(FixedStepAudio, PacingSwitchesFastForward) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    Heard heard;
    ASSERT_TRUE(heard.attach(b, *app));
    auto& game = app->campaign.game;

    app->debug.simulation_speed_percent = 0;
    app->advance_simulation(kFrame);
    EXPECT_TRUE(app->audio->fast_forwarding);
    // Suspended: off, and no update runs.
    app->paused = true;
    const uint64_t before = game.tick;
    app->advance_simulation(kFrame);
    EXPECT_FALSE(app->audio->fast_forwarding);
    EXPECT_EQ(game.tick, before);
    app->paused = false;
    app->debug.simulation_speed_percent = 100;
    app->advance_simulation(kFrame);
    EXPECT_FALSE(app->audio->fast_forwarding);

    // A sped-up cinematic: on while it plays, off after the loop in which it ended.
    app->settings.cutscene_speed = 4;
    game.cinematic.active = true;
    app->advance_simulation(kFrame);
    if (game.cinematic.active) {
        EXPECT_TRUE(app->audio->fast_forwarding);
        game.cinematic.active = false;
    } else {
        EXPECT_FALSE(app->audio->fast_forwarding);
    }
    app->advance_simulation(kFrame);
    EXPECT_FALSE(app->audio->fast_forwarding);
}

// A tile mission's track is handed on when it changes, not every update:
// each hand-over restarts it at 0 s.
TEST(FixedStepAudio, ATileMissionsTrackIsRequestedOnce) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    Heard heard;
    ASSERT_TRUE(heard.attach(b, *app));
    audio::Audio& audio = *app->audio;
    ASSERT_GT(audio.catalog.music().size(), 15u);

    std::vector<size_t> kinds;
    const auto run = [&](std::optional<uint8_t> number, int times) {
        for (int i = 0; i < times; ++i) fstep::tile_music(audio, number);
        kinds = heard.kinds();
    };
    run(15, 30);
    EXPECT_EQ(count(kinds, kSetMusic), 1u);
    EXPECT_EQ(audio.requested, audio.catalog.music(15));
    run(12, 30);
    EXPECT_EQ(count(kinds, kSetMusic), 1u);
    EXPECT_EQ(audio.requested, audio.catalog.music(12));
    run(std::nullopt, 30);
    EXPECT_EQ(count(kinds, kSetMusic), 1u);
    EXPECT_FALSE(audio.requested);
}

// Through the fixed step: a running tile mission of theme 4 hands its
// track 9 on once over many updates; once its result begins, the result's
// music request is what plays and the theme's track does not come back.
TEST(FixedStepAudio, ATileMissionsTrackPlaysOnceThenTheResultsMusic) {
    namespace mission = morvek_assets::trial::mission;
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    Heard heard;
    ASSERT_TRUE(heard.attach(b, *app));
    audio::Audio& audio = *app->audio;
    auto setup = morvek_test::MissionKit::tile_setup(
        mission::Objective::EliminateEnemies, {mission::Placement{morvek_test::kGuardKind, {30, 30}, {}}});
    setup.mission.theme = 4;
    auto tile = morvek_test::MissionKit().tile_game(std::move(setup));
    ASSERT_TRUE(tile.ok()) << tile.error();
    app->campaign.game = std::move(tile).value();
    for (int i = 0; i < 20; ++i) app->advance_simulation(kFrame);
    ASSERT_TRUE(app->campaign.game.trial);
    ASSERT_TRUE(std::holds_alternative<morvek_core::game::trial::phase::Running>(app->campaign.game.trial->phase));
    EXPECT_EQ(count(heard.kinds(), kSetMusic), 1u);
    EXPECT_EQ(audio.requested, audio.catalog.music(9));

    // The result begins and its music is requested (event 2, as the game's
    // stream request hands it over).
    app->campaign.game.trial->phase = morvek_core::game::trial::phase::Cleared{};
    audio.track(audio.catalog.event(2));
    const auto result = audio.requested;
    ASSERT_NE(result, audio.catalog.music(9));
    for (int i = 0; i < 10; ++i) app->advance_simulation(kFrame);
    EXPECT_EQ(audio.requested, result) << "the theme's track came back over the result's music";
}

// With the game view: every update's snapshot goes into the view's
// history while interpolation is on, and the cosmetic tick follows it.
TEST(FixedStepView, EachUpdateRecordsItsSnapshotThenTicksTheCosmetics) {
    morvek_test::pin_software_driver();
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    app->settings.graphics.sky.enabled = true;
    app->settings.graphics.sky.time = 600;
    bool ran = false;
    testing::internal::CaptureStdout();  // the renderer line
    morvek_test::deliver(
        *app, {},
        [&](platform::ActiveEventLoop&) {
            if (!app->view) return;
            ran = true;
            view::View& v = *app->view;
            const morvek_core::game::Game& game = app->campaign.game;
            EXPECT_FALSE(v.history.current);
            app->settings.graphics.interpolation = true;
            for (int i = 0; i < 2; ++i) ASSERT_TRUE(app->play.game_tick(0));
            ASSERT_TRUE(v.history.current && v.history.previous);
            EXPECT_TRUE(*v.history.current == visuals::interpolation::Snapshot::create(game));
            EXPECT_EQ(v.history.current->tick, game.tick);
            EXPECT_EQ(v.history.previous->tick, game.tick - 1);
            ASSERT_TRUE(v.sky_clock);
            EXPECT_EQ(v.sky_clock->last_tick, game.tick);

            // Interpolation off: nothing recorded, the cosmetics still tick.
            app->settings.graphics.interpolation = false;
            v.history = {};
            ASSERT_TRUE(app->play.game_tick(0));
            EXPECT_FALSE(v.history.current);
            EXPECT_EQ(v.sky_clock->last_tick, game.tick);

            // Through the catch-up loop: one snapshot per update.
            app->settings.graphics.interpolation = true;
            app->advance_simulation(3 * kFrame);
            ASSERT_TRUE(v.history.current && v.history.previous);
            EXPECT_EQ(v.history.current->tick, game.tick);
            EXPECT_EQ(v.history.previous->tick, game.tick - 1);
            EXPECT_EQ(v.sky_clock->last_tick, game.tick);
            app->view.reset();
        },
        KMOD_NONE, true, true);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(ran) << "no view";
}

// The window's frame measures its own time and hands it to the step: over
// 20 s of frames slower than an update (a busy software rasterizer, a
// screenshot's read-back every second) the mission still runs 600 updates,
// several in one frame where they are due.
TEST(FixedStepFrame, SlowFramesStillRunThirtyUpdatesASecond) {
    struct Case {
        const char* name;
        std::vector<std::chrono::milliseconds> frames;  // repeated over 20 s
        uint64_t most;                                  // the most updates in one frame
    };
    const Case cases[] = {
        {"an update a frame", {40ms}, 2},
        {"62.5 ms frames", {62ms, 63ms}, 2},
        {"5 frames a second", {200ms}, 6},
        {"a stall each second", {100ms, 100ms, 100ms, 100ms, 100ms, 500ms}, 15},
        {"a second a frame", {1000ms}, 30},
    };
    for (const Case& c : cases) {
        ApplicationBuilder b;
        auto app = b.playing();
        ASSERT_TRUE(app) << c.name;
        const uint64_t start = app->campaign.game.tick;
        uint64_t most = 0;
        morvek_test::deliver(
            *app, {},
            [&](platform::ActiveEventLoop& loop) {
                app->last_frame = b.clock.now();
                std::chrono::nanoseconds elapsed{0};
                for (size_t i = 0; elapsed < 20s; ++i) {
                    const auto frame = c.frames[i % c.frames.size()];
                    b.clock.advance(frame);
                    elapsed += frame;
                    const uint64_t before = app->campaign.game.tick;
                    app->window_event(loop, 0, platform::WindowEvent{platform::event::RedrawRequested{}, nullptr});
                    most = std::max(most, app->campaign.game.tick - before);
                }
            },
            KMOD_NONE, false);
        EXPECT_EQ(app->campaign.game.tick - start, 600u) << c.name;
        EXPECT_EQ(most, c.most) << c.name;
    }
}

// A long wait inside the frame loop (a load, a shader build, a dialog, a
// machine suspended) followed by ordinary frames: the frame after it runs
// no more than a second's updates, and every second after holds 30: the
// mission does not open in fast-forward.
TEST(FixedStepFrame, ALongWaitIsNotWorkedOffInFastForward) {
    struct Case {
        const char* name;
        std::chrono::milliseconds wait;
        uint64_t most;  // the most updates in the frame after the wait
    };
    const Case cases[] = {
        {"a 5 s load", 5000ms, 30},
        {"a 10 minute suspend", 600'000ms, 30},
        {"a short stall keeps its time", 400ms, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ApplicationBuilder b;
        auto app = b.playing();
        ASSERT_TRUE(app);
        std::vector<uint64_t> per_second;
        uint64_t after_wait = 0;
        morvek_test::deliver(
            *app, {},
            [&](platform::ActiveEventLoop& loop) {
                const auto frame = [&] {
                    const uint64_t before = app->campaign.game.tick;
                    app->window_event(loop, 0, platform::WindowEvent{platform::event::RedrawRequested{}, nullptr});
                    return app->campaign.game.tick - before;
                };
                app->last_frame = b.clock.now();
                // A second of 30 frames a second, then the wait.
                for (int i = 0; i < 30; ++i) {
                    b.clock.advance(std::chrono::nanoseconds(33'333'334));
                    frame();
                }
                b.clock.advance(c.wait);
                after_wait = frame();
                // Five seconds of frames, counted a second (30 frames) at a time.
                for (int second = 0; second < 5; ++second) {
                    uint64_t n = 0;
                    for (int i = 0; i < 30; ++i) {
                        b.clock.advance(std::chrono::nanoseconds(33'333'334));
                        n += frame();
                    }
                    per_second.push_back(n);
                }
            },
            KMOD_NONE, false);
        EXPECT_EQ(after_wait, c.most);
        ASSERT_EQ(per_second.size(), 5u);
        for (size_t s = 0; s < per_second.size(); ++s) EXPECT_EQ(per_second[s], 30u) << "second " << s;
    }
}

}  // namespace
}  // namespace morvek_pc::window
