// The benchmark driver on the kit: its refusals, scenes of one 1/60-s step
// per frame with the warm-up left out, the end of a run putting the
// player's game back, cancellations, and a tuning run adopting its result
// only when interactive.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "pc/window/application.h"
#include "tests/support/application_builder.h"
#include "tests/support/benchmark_timer.h"
#include "tests/support/driver_allocations.h"
#include "tests/support/files.h"
#include "tests/support/rewind_frames.h"

namespace morvek_pc::window {
namespace {

using morvek_test::ApplicationBuilder;
namespace codec = morvek_assets::codec;

// Builds a CPU sample with a chosen frame interval. The four 2.0 values add up to the 8.00 ms of
// CPU work that the printed summary later shows; the 0.5 and the 0.0 have no part in that sum.
performance::CpuFrame cpu(float interval) { return {2.0f, 0.5f, interval, 2.0f, 0.0f, 2.0f, 2.0f}; }

// Runs `body` with the application's view made under the test's display;
// false when there is none.
bool with_benchmark_view(Application& app, const std::function<void(platform::ActiveEventLoop&)>& body) {
    return morvek_test::with_app_view(app, body);
}

// Starts a run of `clips` scenes, each the first benchmark scene: the
// builder's kit holds only its stage.
Status start(Application& app, benchmark::Options options, size_t clips) {
    // Start is run under a capture so that whatever it prints stays out of the test log. Each
    // capture must be closed before the next one opens, because gtest allows only one on standard
    // output at a time.
    testing::internal::CaptureStdout();
    const Status started = app.benchmarks.start(app.benchmarks_session, std::move(options));
    testing::internal::GetCapturedStdout();
    // The order is rewritten only after a successful start. A refused start must leave the
    // showcase as it was, since a player found there may belong to a run that is still going.
    if (started.ok() && app.showcase.player && !app.showcase.player->order.empty())
        app.showcase.player->order.assign(clips, app.showcase.player->order.front());
    return started;
}

struct Driven {
    size_t frames = 0;    // benchmark frames called
    std::string printed;  // standard output meanwhile
};

// What a presented frame left: its CPU times and the renderer's timer.
struct Drawn {
    performance::CpuFrame cpu;
    // Empty means the frame was presented without GPU timing; drive then hands the run a null
    // timer, which is not the same as a timer reading zero.
    std::optional<renderer::timing::Timer> timer;
};

// The shell's part of a run: one driver frame a redraw, then the frame's
// timings recorded when it was presented.
Driven drive(Application& app, const std::function<std::optional<Drawn>(const benchmark::Run&)>& frame) {
    Driven out;
    uint64_t sequence = 0;
    testing::internal::CaptureStdout();
    // The cap of 100000 frames makes a run that fails to end show up as a wrong frame count
    // instead of a hang. The longest run driven here takes 601 calls.
    while (app.benchmarks.running() && out.frames < 100000) {
        const Status s = app.benchmarks.frame(app.benchmarks_session);
        ++out.frames;
        EXPECT_TRUE(s.ok()) << s.error();
        // The frame call itself can finish the run, so the state is checked again before the run
        // is dereferenced. That last call still counts in the frame total but records nothing.
        if (!app.benchmarks.running()) break;
        benchmark::Run& run = *app.benchmarks.state.run;
        if (const std::optional<Drawn> drawn = frame(run)) {
            std::optional<renderer::timing::Timer> t = drawn->timer;
            // Result and counter get the same rising number, so each timed frame looks like a new
            // GPU sample that resolved at once. With the scripted zeros left in place, the run
            // would have no new sequence number to count.
            if (t) t->result_frame = t->frame_counter = ++sequence;
            // A frame for which the callback returned nothing never gets here. That is how the
            // tests imitate a window that is not presenting: the driver goes on stepping while the
            // run gathers no timings.
            run.record(drawn->cpu, t ? &*t : nullptr);
        }
    }
    out.printed = testing::internal::GetCapturedStdout();
    return out;
}

std::optional<Drawn> presented(const benchmark::Run&) {
    // Four GPU passes of 1 ms add up to the 4.00 ms in the summary, and a 16 ms interval gives
    // 1000 / 16 = 62.5 FPS.
    return Drawn{cpu(16.0f), morvek_test::scripted_timer(0, 0, {1, 1, 1, 1})};
}

TEST(BenchmarkDriver, StartsAreRefusedInOrder) {
    ApplicationBuilder b;
    auto app = b.built();
    ASSERT_TRUE(app);
    // Tries one start with default options and returns the refusal text. An unexpected success
    // returns an empty string, so the comparison at the call fails, and the trace names the
    // blocker that was set up.
    const auto refused = [&](const char* what) {
        SCOPED_TRACE(what);
        const Status s = app->benchmarks.start(app->benchmarks_session, {});
        EXPECT_FALSE(app->benchmarks.running());
        return s.ok() ? std::string() : std::string(s.error());
    };
    // A Level Studio session refuses before the history is cleared.
    morvek_test::push_frames(app->rewind.history, {1, 2});
    // Each blocker is set alone and removed before the next, so a message can come only from its
    // own check. The two history frames pushed before this show which side of the clearing step a
    // refusal falls on.
    app->studio.opened.emplace();
    EXPECT_EQ(refused("studio"), "Return from Level Studio before starting a benchmark");
    EXPECT_FALSE(app->rewind.history.entries.empty());
    app->studio.opened.reset();
    // The later refusals come after it.
    app->campaign.randomized.emplace();
    EXPECT_EQ(refused("randomizer"), "End the randomizer run before starting a benchmark");
    // The randomizer refusal still empties the rewind history, so a refused start is not free of
    // side effects. Moving this check ahead of the clearing, or the studio check behind it, would
    // fail here.
    EXPECT_TRUE(app->rewind.history.entries.empty());
    app->campaign.randomized.reset();
    app->showcase.player = demo::Player::create({});
    EXPECT_EQ(refused("showcase"), "Finish the current demo first");
    app->showcase.player.reset();
    // Without the view nothing is exchanged.
    const auto before = codec::encode(app->campaign.game);
    const uint64_t row = app->campaign.cursor;
    // This test never enters with_benchmark_view, so every blocker is gone except the missing
    // view. Game bytes, cursor and showcase player are compared because a start swaps them only
    // once nothing can refuse it.
    EXPECT_EQ(refused("no view"), "Window is not ready");
    EXPECT_EQ(codec::encode(app->campaign.game), before);
    EXPECT_EQ(app->campaign.cursor, row);
    EXPECT_FALSE(app->showcase.player);
    // Finishing without a run changes nothing.
    EXPECT_TRUE(app->benchmarks.finish(app->benchmarks_session, morvek_assets::fail("Cancelled by user")).ok());
    // Finishing with no run active returns ok and leaves no report, so a caller may send a cancel
    // without first asking whether a run exists.
    EXPECT_FALSE(app->benchmarks.state.report);
}

// A second start while a run holds the game is refused before anything is
// exchanged again, so the run's end still gives the player's game back.
TEST(BenchmarkDriver, ASecondStartIsRefusedAndTheRunStillGivesThePlayersGameBack) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    const bool ran = with_benchmark_view(*app, [&](platform::ActiveEventLoop&) {
        ASSERT_TRUE(app->campaign.game.step(0).ok());
        // The encoded bytes stand for the whole game state. Taken before the start, they are what
        // the end of the run must bring back, whatever the benchmark's own campaign did in
        // between.
        const auto game = codec::encode(app->campaign.game);
        benchmark::Options options;
        options.seconds = 2;
        ASSERT_TRUE(start(*app, options, 1).ok());
        const auto held = codec::encode(app->campaign.game);
        const Status again = start(*app, options, 1);
        ASSERT_FALSE(again.ok());
        // The run owns a showcase player, so a second start meets the same check, with the same
        // wording, as a start during an ordinary demo.
        EXPECT_EQ(again.error(), "Finish the current demo first");
        EXPECT_TRUE(app->benchmarks.running());
        EXPECT_EQ(app->active(), host::mode::Kind::Benchmark);
        // The bytes are compared with the run's own campaign and not the player's. If the second
        // start had exchanged games again, the benchmark's campaign would have been saved as the
        // player's, and the final comparison would fail.
        EXPECT_EQ(codec::encode(app->campaign.game), held);
        testing::internal::CaptureStdout();
        // The failure passed in is the reason the run ended. The returned status tells only
        // whether the ending itself worked, so cancelling gives ok here.
        const Status ended = app->benchmarks.finish(app->benchmarks_session, morvek_assets::fail("Cancelled by user"));
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(ended.ok()) << ended.error();
        EXPECT_FALSE(app->benchmarks.running());
        EXPECT_EQ(codec::encode(app->campaign.game), game);
    });
    if (!ran) GTEST_SKIP() << "No view";
}

TEST(BenchmarkDriver, ScenesStepOnceAFrameAndThePlayersGameComesBack) {
    ApplicationBuilder b;
    const std::string user = "{\n  \"volume\": 40\n}\n";
    b.write_settings(user);
    auto app = b.playing();
    ASSERT_TRUE(app);
    struct Case {
        uint16_t seconds;
        size_t clips;
        uint64_t recorded;
    };
    const bool ran = with_benchmark_view(*app, [&](platform::ActiveEventLoop&) {
        // The first 60 frames of a scene are warm-up. Eight seconds give 480 frames with 480 - 60
        // = 420 recorded, and five seconds give 300 with 240 recorded. The second case has two
        // scenes, so it also covers the change from one to the next.
        for (const Case& c : {Case{8, 1, 420}, Case{5, 2, 240}}) {
            SCOPED_TRACE(c.seconds);
            ASSERT_TRUE(app->campaign.game.step(0).ok());
            // Pause, menu, diagnostic and halt are all set to values that a run would not leave by
            // chance. With defaults here, a run that reset them and one that restored them would
            // look the same at the end.
            app->paused = true;
            app->menu.open = true;
            app->pause_diagnostic = "an earlier fault";
            app->halted = true;
            const auto game = codec::encode(app->campaign.game);
            const settings::Settings settings = app->settings;
            benchmark::Options options;
            options.seconds = c.seconds;
            ASSERT_TRUE(start(*app, options, c.clips).ok());
            // The run holds a fresh campaign and no fault.
            EXPECT_NE(codec::encode(app->campaign.game), game);
            EXPECT_FALSE(app->pause_diagnostic);
            // The ids are copied now because the end of the run removes the showcase player. With
            // two clips both ids are equal, since start repeats the first scene.
            const std::vector<std::string> ids = [&] {
                std::vector<std::string> out;
                for (const size_t i : app->showcase.player->order) out.push_back(app->showcase.player->clips[i].id);
                return out;
            }();
            const Driven driven = drive(*app, presented);
            // Each scene's frames plus the one that closes it.
            EXPECT_EQ(driven.frames, c.clips * (uint64_t(c.seconds) * 60 + 1) - (c.clips - 1));
            ASSERT_TRUE(app->benchmarks.state.report);
            const benchmark::Report& report = *app->benchmarks.state.report;
            EXPECT_FALSE(report.cancelled);
            ASSERT_EQ(report.scenes.size(), c.clips);
            for (size_t i = 0; i < c.clips; ++i) {
                EXPECT_EQ(report.scenes[i].id, ids[i]);
                EXPECT_EQ(report.scenes[i].frame.samples, c.recorded);
                EXPECT_EQ(report.scenes[i].quality, "Current graphics");
                EXPECT_EQ(report.scenes[i].gpu.samples, c.recorded);
                // The line is matched whole, so it also fixes the difference between frames timed
                // and frames drawn: 420 of 480 in the first case. GPU samples equal the timed
                // frames because drive numbers each one afresh.
                EXPECT_NE(driven.printed.find("Benchmark Current graphics / " + ids[i] +
                                              ": 62.5 FPS, frame p95 16.00 ms, CPU p95 8.00 ms, GPU p95 4.00 ms (" +
                                              std::to_string(c.recorded) + " frames timed of " +
                                              std::to_string(uint64_t(c.seconds) * 60) + " drawn, " +
                                              std::to_string(c.recorded) + " GPU samples)\n"),
                          std::string::npos)
                    << driven.printed;
            }
            // The report gives the frames drawn in a scene, warm-up included, and so differs from
            // the sample counts above.
            EXPECT_EQ(report.frames_per_scene, uint64_t(c.seconds) * 60);
            // The player's game, settings, pause, menu and fault are back.
            EXPECT_FALSE(app->showcase.player);
            EXPECT_TRUE(app->benchmarks.state.open);
            EXPECT_EQ(codec::encode(app->campaign.game), game);
            EXPECT_EQ(app->settings, settings);
            EXPECT_TRUE(app->menu.open);
            EXPECT_TRUE(app->paused);
            EXPECT_TRUE(app->halted);
            EXPECT_EQ(app->pause_diagnostic, "an earlier fault");
            // Without close_when_done a finished run hands control back to the player, so neither
            // an exit nor an exit error may be left behind.
            EXPECT_FALSE(app->exit_requested);
            EXPECT_FALSE(app->exit_error);
            // The restored fault, halt and menu are cleared by hand, because the same application
            // serves the next case and has to step its game again.
            app->pause_diagnostic.reset();
            app->halted = false;
            app->menu.open = false;
        }
    });
    if (!ran) GTEST_SKIP() << "No view";
    // The file is compared byte for byte after both cases. The run draws with settings of its own,
    // such as a volume of 0, and none of them may reach the player's file.
    EXPECT_EQ(morvek_test::read_text(b.settings_file()), user);
}

TEST(BenchmarkDriver, AnUnseenSceneOrACancelEndsTheRunWithItsReason) {
    ApplicationBuilder b;
    auto app = b.built();
    ASSERT_TRUE(app);
    const bool ran = with_benchmark_view(*app, [&](platform::ActiveEventLoop&) {
        // The second scene presents nothing: the first stays in the report.
        benchmark::Options options;
        options.seconds = 2;
        ASSERT_TRUE(start(*app, options, 2).ok());
        drive(*app, [](const benchmark::Run& run) {
            // Scene 0 gets timings for its frames and scene 1 gets none. The run cannot summarise
            // a scene without samples, so closing scene 1 ends the run with a reason instead of a
            // row of zeros.
            return run.scene_index == 0 ? presented(run) : std::nullopt;
        });
        ASSERT_TRUE(app->benchmarks.state.report);
        EXPECT_EQ(app->benchmarks.state.report->cancelled, "No frames were measured; keep the game visible");
        EXPECT_EQ(app->benchmarks.state.report->scenes.size(), 1u);
        EXPECT_FALSE(app->exit_requested);

        // A command-line run that is cancelled exits with the reason.
        options.close_when_done = true;
        ASSERT_TRUE(start(*app, options, 2).ok());
        // Ten calls stay well inside the 60 warm-up frames, and no timings are recorded either.
        // The cancel therefore finds no finished scene, which is why the report ends up empty.
        for (int i = 0; i < 10; ++i) ASSERT_TRUE(app->benchmarks.frame(app->benchmarks_session).ok());
        testing::internal::CaptureStdout();
        EXPECT_TRUE(app->benchmarks.finish(app->benchmarks_session, morvek_assets::fail("Cancelled by user")).ok());
        testing::internal::GetCapturedStdout();
        EXPECT_FALSE(app->benchmarks.running());
        // With close_when_done the reason goes to two places: the report, and the exit error that
        // the process ends with. The interactive run above was cut short too but asked for no
        // exit.
        EXPECT_TRUE(app->exit_requested);
        EXPECT_EQ(app->exit_error, "Cancelled by user");
        EXPECT_EQ(app->benchmarks.state.report->cancelled, "Cancelled by user");
        EXPECT_TRUE(app->benchmarks.state.report->scenes.empty());
    });
    if (!ran) GTEST_SKIP() << "No view";
}

TEST(BenchmarkDriver, OnlyAnInteractiveTuningRunAdoptsItsResult) {
    for (const bool command_line : {false, true}) {
        SCOPED_TRACE(command_line);
        // A new builder for each pass gives it its own configuration folder, so the presets file
        // written by the interactive pass cannot be found by the command-line pass.
        ApplicationBuilder b;
        const std::string user = "{\n  \"retro\": true\n}\n";
        b.write_settings(user);
        auto app = b.built();
        ASSERT_TRUE(app);
        const bool ran = with_benchmark_view(*app, [&](platform::ActiveEventLoop&) {
            ASSERT_TRUE(app->settings.retro);
            benchmark::Options options;
            options.seconds = 2;
            options.automatic = true;
            // At 30 FPS a frame may take 33.3 ms, so intervals of 16 ms with 8 ms of CPU and 4 ms
            // of GPU work meet the target in the first pass, and no setting is lowered.
            options.target_fps = 30;
            options.close_when_done = command_line;
            ASSERT_TRUE(start(*app, options, 1).ok());
            const Driven driven = drive(*app, presented);
            // One pass, fast enough at once.
            EXPECT_EQ(driven.printed.find("\rAuto tuning: Modern Ultra \u2014 "), 0u) << driven.printed;
            ASSERT_TRUE(app->benchmarks.state.report);
            ASSERT_TRUE(app->benchmarks.state.report->recommendation);
            EXPECT_EQ(app->benchmarks.state.report->recommendation->quality, "Modern Ultra");
            EXPECT_EQ(app->benchmarks.state.report->scenes.at(0).quality, "Modern Ultra");
            EXPECT_EQ(app->exit_requested, command_line);
            EXPECT_FALSE(app->exit_error);
            // Both kinds of run produce the same recommendation; they differ in what happens to
            // it. The command line only reports it, while the interactive run puts it into the
            // live settings and stores it as the automatic preset.
            if (command_line) {
                EXPECT_TRUE(app->settings.retro);
                EXPECT_FALSE(app->presets.library.automatic);
            } else {
                EXPECT_FALSE(app->settings.retro);
                EXPECT_EQ(app->settings.graphics, app->benchmarks.state.report->recommendation->visual.graphics);
                EXPECT_EQ(app->presets.library.automatic, app->benchmarks.state.report->recommendation);
            }
        });
        if (!ran) GTEST_SKIP() << "No view";
        // The files must agree with the state in memory: the interactive run writes the presets
        // file and changes the settings file, the command-line run does neither.
        EXPECT_EQ(std::filesystem::exists(b.config() / "presets.json"), !command_line);
        EXPECT_EQ(morvek_test::read_text(b.settings_file()) == user, command_line);
    }
}

TEST(BenchmarkDriver, ATuningRunPassesOverTheScenesAgainUntilTheTunerIsDone) {
    ApplicationBuilder b;
    auto app = b.built();
    ASSERT_TRUE(app);
    const bool ran = with_benchmark_view(*app, [&](platform::ActiveEventLoop&) {
        benchmark::Options options;
        options.seconds = 2;
        options.automatic = true;
        options.target_fps = 60;
        options.close_when_done = true;
        // GPU-bound under the first configuration: the second pass is
        // accepted and meets the target.
        ASSERT_TRUE(start(*app, options, 2).ok());
        // The starting graphics are read from the run and not from the preset table, because the
        // run adapts the preset to the player's weather and asset pack and to the sample counts of
        // the renderer.
        const settings::Graphics ultra = app->benchmarks.state.run->settings.graphics;
        const Driven two = drive(*app, [&](const benchmark::Run& run) {
            // Four passes of 6 ms make 24 ms of GPU time, above the work limit of about 14.2 ms
            // for 60 FPS. Once any setting has changed they make 4 ms, so the first change tried
            // is enough.
            const float pass = run.settings.graphics == ultra ? 6.0f : 1.0f;
            return Drawn{cpu(16.0f), morvek_test::scripted_timer(0, 0, {pass, pass, pass, pass})};
        });
        ASSERT_TRUE(app->benchmarks.state.report);
        const benchmark::Report& report = *app->benchmarks.state.report;
        // Two passes over two clips give four scenes in one flat list. A trial finds its own by
        // index, so the second trial begins at scene 2.
        ASSERT_EQ(report.scenes.size(), 4u);
        ASSERT_EQ(report.trials.size(), 2u);
        EXPECT_EQ(report.scenes[1].quality, "Modern Ultra");
        EXPECT_EQ(report.scenes[2].quality, "Trial 2 \u00b7 " + report.trials[1].change);
        EXPECT_EQ(report.trials[1].first_scene, 2u);
        EXPECT_EQ(report.selected_trial, 1u);
        ASSERT_TRUE(report.recommendation);
        EXPECT_EQ(report.recommendation->quality, "Selectively tuned Ultra");
        EXPECT_EQ(report.recommendation->visual.graphics, report.scenes[3].graphics);
        // One progress line a pass.
        size_t lines = 0;
        for (size_t at = two.printed.find("\rAuto tuning: "); at != std::string::npos;
             at = two.printed.find("\rAuto tuning: ", at + 1))
            ++lines;
        EXPECT_EQ(lines, 2u);

        // Cancelled in the second pass: the first trial stays, nothing is
        // recommended.
        app->exit_requested = false;
        ASSERT_TRUE(start(*app, options, 1).ok());
        drive(*app, [&](const benchmark::Run& run) -> std::optional<Drawn> {
            // One finished trial means that the second pass has begun. Presenting nothing from
            // then on leaves its scene without samples, which cancels the run before the tuner can
            // judge that pass.
            if (run.tuner->trials.size() == 1) return std::nullopt;
            return Drawn{cpu(16.0f), morvek_test::scripted_timer(0, 0, {6, 6, 6, 6})};
        });
        ASSERT_TRUE(app->benchmarks.state.report);
        EXPECT_TRUE(app->benchmarks.state.report->cancelled);
        EXPECT_EQ(app->benchmarks.state.report->trials.size(), 1u);
        EXPECT_FALSE(app->benchmarks.state.report->recommendation);
        EXPECT_EQ(app->exit_error, app->benchmarks.state.report->cancelled);
    });
    if (!ran) GTEST_SKIP() << "No view";
}

TEST(BenchmarkDriver, AResizeAfterTheSecondFrameOrALostFocusOnScreenCancels) {
    ApplicationBuilder b;
    auto app = b.built();
    ASSERT_TRUE(app);
    const bool ran = with_benchmark_view(*app, [&](platform::ActiveEventLoop& loop) {
        const auto event = [&](platform::WindowEventKind kind) {
            testing::internal::CaptureStdout();
            // The event goes through the application's own handler, so the test covers the path
            // from window to driver. The capture is needed because an event may end the run, and
            // ending it can print.
            app->window_event(loop, 0, platform::WindowEvent{std::move(kind), nullptr});
            testing::internal::GetCapturedStdout();
        };
        benchmark::Options options;
        options.seconds = 2;
        ASSERT_TRUE(start(*app, options, 1).ok());
        // The scene's first frame may still take the run's own size.
        ASSERT_TRUE(app->benchmarks.frame(app->benchmarks_session).ok());
        EXPECT_EQ(app->benchmarks.state.run->frames, 1u);
        // One frame has been drawn, so this resize is taken as the window settling and the run
        // goes on. After the second frame a different size would mix two resolutions in one
        // measurement.
        event(platform::event::Resized{640, 400});
        ASSERT_TRUE(app->benchmarks.running());
        ASSERT_TRUE(app->benchmarks.frame(app->benchmarks_session).ok());
        event(platform::event::Resized{640, 400});  // the same size changes nothing
        ASSERT_TRUE(app->benchmarks.running());
        event(platform::event::Resized{660, 420});
        EXPECT_FALSE(app->benchmarks.running());
        EXPECT_EQ(app->benchmarks.state.report->cancelled, "Cancelled: window size changed");

        // Losing focus cancels a run on screen, not one drawn offscreen.
        options.offscreen = true;
        ASSERT_TRUE(start(*app, options, 1).ok());
        event(platform::event::Focused{false});
        EXPECT_TRUE(app->benchmarks.running());
        // Focus is given back before the next start, so that the later loss is a real change of
        // state and the on-screen run does not begin unfocused.
        event(platform::event::Focused{true});
        testing::internal::CaptureStdout();
        // An ok status ends the run without a reason for cancelling, which frees the driver for
        // the on-screen run below.
        ASSERT_TRUE(app->benchmarks.finish(app->benchmarks_session, {}).ok());
        testing::internal::GetCapturedStdout();
        options.offscreen = false;
        ASSERT_TRUE(start(*app, options, 1).ok());
        event(platform::event::Focused{false});
        EXPECT_FALSE(app->benchmarks.running());
        EXPECT_EQ(app->benchmarks.state.report->cancelled, "Cancelled: window lost focus");
    });
    if (!ran) GTEST_SKIP() << "No view";
}

}  // namespace
}  // namespace morvek_pc::window
