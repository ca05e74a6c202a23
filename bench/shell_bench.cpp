// The application shell: the start-up of a play run on the kit's disc, from
// the opened assets to the event loop's first about_to_wait or first frame
// (SDL's offscreen driver), the window layer's translation of one SDL
// event, the fixed step's updates beside the campaign's alone, the
// suspension test the frame runs several times, and the audio front's idle
// poll and state capture.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "pc/audio/audio.h"
#include "pc/diagnostics/game.h"
#include "core/game/bleeding.h"
#include "pc/visuals/appearance/library.h"
#include "pc/window/application.h"
#include "pc/window/view_refresh.h"
#include "pc/window/overlay.h"
#include "pc/host/platform.h"
#include "tests/support/application_builder.h"
#include "tests/support/test_paths.h"
#include "tests/support/rewind_frames.h"

namespace {

namespace platform = morvek_pc::host::platform;

// Forwards to the application and ends the loop at its first about_to_wait,
// or with `until_frame` after its first frame (the redraw that wait asks
// for).
struct FirstWait : platform::Handler {
    platform::Handler& app;
    bool until_frame = false;
    FirstWait(platform::Handler& a, bool frame) : app(a), until_frame(frame) {}
    void resumed(platform::ActiveEventLoop& l) override { app.resumed(l); }
    void window_event(platform::ActiveEventLoop& l, platform::WindowId w, const platform::WindowEvent& e) override {
        app.window_event(l, w, e);
        if (until_frame && std::holds_alternative<platform::event::RedrawRequested>(e.kind)) l.exit();
    }
    void device_event(platform::ActiveEventLoop& l, platform::DeviceId d, const platform::DeviceEvent& e) override {
        app.device_event(l, d, e);
    }
    void about_to_wait(platform::ActiveEventLoop& l) override {
        app.about_to_wait(l);
        if (!until_frame) l.exit();
    }
    void exiting(platform::ActiveEventLoop& l) override { app.exiting(l); }
};

// From the opened assets to the end `handler` chooses, the view set up on
// the offscreen driver's EGL window; `quick` starts on the launcher, else
// on the front end's opening.
void start_up(benchmark::State& state, bool quick, bool until_frame) {
    morvek_test::ScopedEnv offscreen{{{"SDL_VIDEODRIVER", "offscreen"}}};
    morvek_test::ApplicationBuilder b;
    b.startup.quick = quick;
    // Standard error would get the audio line on every iteration.
    std::FILE* quiet = std::freopen("/dev/null", "w", stderr);
    for (auto _ : state) {
        state.PauseTiming();
        auto assets = b.kit.game_assets().value();
        state.ResumeTiming();
        auto app = morvek_pc::window::Application::create(std::move(assets), b.options, b.disc_path, b.record_path,
                                                          b.showcase, b.startup, b.clock.clock())
                       .value();
        auto loop = platform::EventLoop::create().value();
        FirstWait handler(*app, until_frame);
        benchmark::DoNotOptimize(loop.run(handler).ok());
    }
    (void)quiet;
}

void BM_StartUpToFirstWait(benchmark::State& state) { start_up(state, true, false); }
BENCHMARK(BM_StartUpToFirstWait)->Unit(benchmark::kMillisecond);

// To the first frame shown: 0 the front end's opening, 1 the quick
// launcher. Mesa's shader cache decides most of it (MESA_SHADER_CACHE_DISABLE
// for a first launch).
void BM_StartUpToFirstFrame(benchmark::State& state) { start_up(state, state.range(0) != 0, true); }
BENCHMARK(BM_StartUpToFirstFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Runs `body` inside a running loop, with the loop, then ends it.
struct Inside : platform::Handler {
    std::function<void(platform::ActiveEventLoop&)> body;
    void resumed(platform::ActiveEventLoop& l) override {
        body(l);
        l.exit();
    }
    void window_event(platform::ActiveEventLoop&, platform::WindowId, const platform::WindowEvent&) override {}
    void device_event(platform::ActiveEventLoop&, platform::DeviceId, const platform::DeviceEvent&) override {}
    void about_to_wait(platform::ActiveEventLoop&) override {}
    void exiting(platform::ActiveEventLoop&) override {}
};

// The shell's own share of a frame on the kit's mission without a view: a
// redraw 1/60 s after the last, no update due.
void BM_ShellFrame(benchmark::State& state) {
    morvek_test::ScopedEnv offscreen{{{"SDL_VIDEODRIVER", "offscreen"}}};
    morvek_test::ApplicationBuilder b;
    std::FILE* quiet = std::freopen("/dev/null", "w", stderr);
    auto app = b.build().value();
    auto loop = platform::EventLoop::create().value();
    Inside inside;
    inside.body = [&](platform::ActiveEventLoop& l) {
        const platform::WindowEvent redraw{platform::event::RedrawRequested{}, nullptr};
        for (auto _ : state) {
            b.clock.advance(std::chrono::microseconds(16667));
            app->window_event(l, 0, redraw);
        }
    };
    benchmark::DoNotOptimize(loop.run(inside).ok());
    (void)quiet;
}
BENCHMARK(BM_ShellFrame);

// One key through the routing: F9 down to the screenshot request.
void BM_RouteKey(benchmark::State& state) {
    morvek_test::ScopedEnv offscreen{{{"SDL_VIDEODRIVER", "offscreen"}}};
    morvek_test::ApplicationBuilder b;
    std::FILE* quiet = std::freopen("/dev/null", "w", stderr);
    auto app = b.build().value();
    auto loop = platform::EventLoop::create().value();
    Inside inside;
    inside.body = [&](platform::ActiveEventLoop& l) {
        const platform::WindowEvent key{
            platform::event::KeyboardInput{morvek_pc::controls::bindings::Key::F9, true, false, false}, nullptr};
        for (auto _ : state) {
            app->window_event(l, 0, key);
            app->screenshot_requested = false;
        }
    };
    benchmark::DoNotOptimize(loop.run(inside).ok());
    (void)quiet;
}
BENCHMARK(BM_RouteKey);

void BM_TranslateKey(benchmark::State& state) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_W;
    uint32_t last = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(e);
        benchmark::DoNotOptimize(platform::translate(e, 1.0, {1280, 720}, KMOD_LSHIFT, last));
    }
}
BENCHMARK(BM_TranslateKey);

void BM_TranslateMouseMotion(benchmark::State& state) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 640;
    e.motion.y = 360;
    e.motion.xrel = 3;
    e.motion.yrel = -2;
    uint32_t last = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(e);
        benchmark::DoNotOptimize(platform::translate(e, 2.0, {2560, 1440}, 0, last));
    }
}
BENCHMARK(BM_TranslateMouseMotion);

// The kit's full-cast mission playing in a built application; none, with the
// benchmark skipped, when it cannot start.
std::unique_ptr<morvek_pc::window::Application> playing_application(benchmark::State& state,
                                                                    morvek_test::ApplicationBuilder& b) {
    auto built = b.build();
    if (!built.ok()) {
        state.SkipWithError(built.error().c_str());
        return nullptr;
    }
    auto app = std::move(built).value();
    if (const auto started = morvek_test::start_playing(*app); !started.ok()) {
        state.SkipWithError(started.error().c_str());
        return nullptr;
    }
    return app;
}

// The kit's full-cast mission through the fixed step at speed 0 (mask
// building with a key held, the recent inputs, the order of `game_tick`
// without view and audio), per update; put back whenever it leaves play.
void BM_FixedStepUpdate(benchmark::State& state) {
    morvek_test::ApplicationBuilder b(true);
    auto app = playing_application(state, b);
    if (!app) return;
    std::FILE* quiet = std::freopen("/dev/null", "w", stderr);
    const morvek_pc::campaign::Campaign start = app->campaign;
    app->debug.simulation_speed_percent = 0;
    app->controls.key(morvek_pc::controls::bindings::Key::KeyW, true);
    uint64_t total = 0;
    for (auto _ : state) {
        if (!std::holds_alternative<morvek_pc::campaign::screen::Playing>(app->campaign.screen)) {
            state.PauseTiming();
            app->campaign = start;
            state.ResumeTiming();
        }
        const uint64_t before = app->campaign.game.tick;
        app->advance_simulation(0.0);
        total += app->campaign.game.tick - before;
    }
    state.SetItemsProcessed(int64_t(total));
    (void)quiet;
}
BENCHMARK(BM_FixedStepUpdate)->Unit(benchmark::kMillisecond);

// The same mission's `Campaign::tick` alone, per update.
void BM_CampaignTickAlone(benchmark::State& state) {
    morvek_test::ApplicationBuilder b(true);
    auto app = playing_application(state, b);
    if (!app) return;
    std::FILE* quiet = std::freopen("/dev/null", "w", stderr);
    const morvek_pc::campaign::Campaign start = app->campaign;
    const uint16_t pad = uint16_t(app->controls.bindings.key(morvek_pc::controls::bindings::Key::KeyW));
    for (auto _ : state) {
        if (!std::holds_alternative<morvek_pc::campaign::screen::Playing>(app->campaign.screen)) {
            state.PauseTiming();
            app->campaign = start;
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(app->campaign.tick(pad).ok());
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    (void)quiet;
}
BENCHMARK(BM_CampaignTickAlone);

// One hosted tick of the second game's kit campaign (`Hosted::step`),
// beside the transport's own pass: the tools' input, the gameplay settings,
// the transport's update and the audio marker.
void BM_HostedTick(benchmark::State& state) {
    morvek_test::ApplicationBuilder b;
    auto app = b.built();
    if (!app) {
        state.SkipWithError("no application");
        return;
    }
    morvek_test::host_kit(*app);
    for (auto _ : state) {
        const auto stepped = app->hosted.step();
        if (!stepped.ok()) {
            state.SkipWithError(stepped.error().c_str());
            break;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_HostedTick)->Unit(benchmark::kMicrosecond);

// `is_suspended` on a playing application with nothing open: every
// condition is tested before the answer.
void BM_IsSuspended(benchmark::State& state) {
    morvek_test::ApplicationBuilder b;
    auto app = playing_application(state, b);
    if (!app) return;
    for (auto _ : state) benchmark::DoNotOptimize(app->is_suspended());
}
BENCHMARK(BM_IsSuspended);

// The audio front of a playing mission over a manual device, music stopped.
struct PlayingAudio {
    morvek_test::ApplicationBuilder b;
    morvek_test::TempDir disc;
    std::unique_ptr<morvek_pc::window::Application> app;
    explicit PlayingAudio(benchmark::State& state) : app(playing_application(state, b)) {
        if (!app) return;
        if (auto attached = morvek_test::attach_audio(b, *app, disc.path()); !attached.ok()) {
            state.SkipWithError(attached.error().c_str());
            app.reset();
        }
    }
};

// Audio::poll once per frame with nothing loading.
void BM_AudioPollIdle(benchmark::State& state) {
    PlayingAudio p(state);
    if (!p.app) return;
    for (auto _ : state) p.app->audio->poll();
}
BENCHMARK(BM_AudioPollIdle);

// Audio::capture_state with the stage track requested and counting.
void BM_AudioCaptureState(benchmark::State& state) {
    PlayingAudio p(state);
    if (!p.app) return;
    morvek_pc::audio::Audio& audio = *p.app->audio;
    audio.stage = audio.catalog.music(15);
    audio.track(audio.stage);
    for (auto _ : state) benchmark::DoNotOptimize(audio.capture_state());
}
BENCHMARK(BM_AudioCaptureState);

// One settings command that changed nothing: every group compared once.
void BM_ApplySettingsUnchanged(benchmark::State& state) {
    morvek_test::ApplicationBuilder b(true);
    auto app = playing_application(state, b);
    if (!app) return;
    const morvek_pc::settings::Settings previous = app->settings;
    for (auto _ : state) app->apply_settings(previous);
}
BENCHMARK(BM_ApplySettingsUnchanged);

// The title front end with audio over a manual device, its creation's
// events drained.
struct TitleWithAudio {
    morvek_test::ApplicationBuilder b;
    morvek_test::TempDir disc;
    std::unique_ptr<morvek_pc::window::Application> app;
    morvek_test::ManualDevice* device = nullptr;
    explicit TitleWithAudio(benchmark::State& state) {
        auto built = b.build();
        if (!built.ok()) {
            state.SkipWithError(built.error().c_str());
            return;
        }
        app = std::move(built).value();
        auto attached = morvek_test::attach_audio(b, *app, disc.path());
        if (!attached.ok()) {
            state.SkipWithError(attached.error().c_str());
            app.reset();
            return;
        }
        device = attached.value();
        app->play.frontend_events();
    }
};

// One drain of 20 events a busy menu frame could queue: effects, cues, music
// numbers, the menu bank, the end of the ending and quit.
void BM_FrontendDrain20(benchmark::State& state) {
    TitleWithAudio t(state);
    if (!t.app) return;
    using Event = morvek_pc::frontend::Event;
    auto bank = std::make_shared<const morvek_assets::audio::bank::Bank>();
    std::vector<Event> events;
    for (int16_t n = 0; n < 8; ++n) events.push_back(Event{Event::Effect{n}});
    for (int16_t n = 0; n < 4; ++n) events.push_back(Event{Event::Cue{n}});
    for (const uint32_t n : {61u, 99u, 70u}) events.push_back(Event{Event::Music{n}});
    events.push_back(Event{Event::Music{std::nullopt}});
    events.push_back(Event{Event::Bank{bank}});
    events.push_back(Event{Event::EndingFinished{}});
    events.push_back(Event{Event::Effect{18}});
    events.push_back(Event{Event::Quit{}});
    for (auto _ : state) {
        state.PauseTiming();
        t.device->render(64);  // the output's queue emptied between drains
        t.app->frontend->events = events;
        state.ResumeTiming();
        t.app->play.frontend_events();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(events.size()));
}
BENCHMARK(BM_FrontendDrain20);

// One menu command on the options page through the shell's steps, then the
// drain its caller runs.
void BM_FrontendMenuAction(benchmark::State& state) {
    TitleWithAudio t(state);
    if (!t.app) return;
    t.app->frontend->set_page(morvek_pc::frontend::Page{morvek_pc::frontend::Page::Tag::Options});
    t.app->frontend->page_ticks = 100;
    for (auto _ : state) {
        t.app->play.frontend_action(morvek_pc::campaign::Command::Down);
        t.app->play.frontend_events();
    }
}
BENCHMARK(BM_FrontendMenuAction);

// The round trip's own part of a frame: the preparation with the choice
// lists filled and an empty response.
void BM_OverlayRoundTripOwnPart(benchmark::State& state) {
    morvek_test::ApplicationBuilder b(true);
    auto app = playing_application(state, b);
    if (!app) return;
    app->menu.movesets = {{"", "Selected player body"}, {"disc:1", "One"}, {"disc:2", "Two"}};
    app->menu.equipment_sets = {{"", "Follow moveset"}, {"disc:1", "One"}};
    app->menu.voices = {{"", "Follow moveset"}, {"disc:1", "One"}};
    const morvek_pc::window::overlay::Outcome empty;
    for (auto _ : state) app->apply_overlay(app->prepare_overlay(), empty);
}
BENCHMARK(BM_OverlayRoundTripOwnPart);

// The same with the kit's view (software GL): the view's part of the
// preparation (the library present, the lists filled once, the bodies and
// the artwork line copied every frame), without the GUI pass.
void BM_OverlayRoundTripOwnPartWithView(benchmark::State& state) {
    morvek_test::ScopedEnv offscreen{{{"SDL_VIDEODRIVER", "offscreen"}}};
    morvek_test::ApplicationBuilder b;
    auto app = playing_application(state, b);
    if (!app) return;
    bool ran = false;
    morvek_test::deliver(*app, {}, [&](platform::ActiveEventLoop&) {
        if (!app->view) return;
        ran = true;
        morvek_pc::visuals::appearance::library::Library library;
        for (int n = 0; n < 40; ++n) {
            morvek_pc::visuals::appearance::library::Body body;
            body.key = "disc:" + std::to_string(n);
            body.label = "Body " + std::to_string(n);
            body.model_path = "HUMAN/B" + std::to_string(n) + ".MAD";
            if (n % 2 == 0) body.character.emplace();
            library.bodies.push_back(std::move(body));
        }
        app->view->library = std::make_shared<const morvek_pc::visuals::appearance::library::Library>(std::move(library));
        app->view->choices = {{"", "Original"}, {"disc:1", "Body 1"}, {"disc:2", "Body 2"}};
        const morvek_pc::window::overlay::Outcome empty;
        for (auto _ : state) {
            const auto before = app->prepare_overlay();
            app->prepare_choices();
            app->apply_overlay(before, empty);
        }
        app->view.reset();
    }, KMOD_NONE, true, true);
    if (!ran) state.SkipWithError("No view");
}
BENCHMARK(BM_OverlayRoundTripOwnPartWithView);


// The view refresh's own work on a playing application without a view: the
// timeline copy, the blend and the orbit copy; then the shell's lines.
void BM_UpdateViewOwnWork(benchmark::State& state) {
    morvek_test::ScopedEnv offscreen{{{"SDL_VIDEODRIVER", "offscreen"}}};
    morvek_test::ApplicationBuilder b;
    std::FILE* quiet = std::freopen("/dev/null", "w", stderr);
    auto app = b.build().value();
    benchmark::DoNotOptimize(morvek_test::start_playing(*app).ok());
    for (uint64_t tick = 100; tick < 400; ++tick)
        benchmark::DoNotOptimize(app->rewind.history.push(tick, 30, morvek_test::synthetic_frame(64, uint32_t(tick)),
                                                  std::nullopt).ok());
    app->rewind.playback.range = {50, 500};
    morvek_core::game::bleeding::State bleeding;
    bleeding.active = true;
    bleeding.remaining = 95;
    for (auto _ : state) {
        app->update_view();
        auto line = morvek_pc::window::refresh::bleeding_label(bleeding, "B");
        auto playback = morvek_pc::window::refresh::playback_text(true, 150);
        benchmark::DoNotOptimize(line);
        benchmark::DoNotOptimize(playback);
    }
    (void)quiet;
}
BENCHMARK(BM_UpdateViewOwnWork);

// A mission start's reload of the kit's mission: the user's gameplay
// options copied into the game, the debug tools, the clock; without a view
// and with the kit's view (software GL), whose reload dominates.
void BM_ReloadGameWithPreview(benchmark::State& state) {
    morvek_test::ApplicationBuilder b;
    auto app = playing_application(state, b);
    if (!app) return;
    app->settings.sight_percent = 75;
    app->settings.bleeding.enabled = true;
    for (auto _ : state) {
        const auto reloaded = app->play.reload_game_with_preview(nullptr, false);
        if (!reloaded.ok()) {
            state.SkipWithError(reloaded.error().c_str());
            break;
        }
    }
}
BENCHMARK(BM_ReloadGameWithPreview)->Unit(benchmark::kMicrosecond);

void BM_ReloadGameWithPreviewWithView(benchmark::State& state) {
    morvek_test::ScopedEnv offscreen{{{"SDL_VIDEODRIVER", "offscreen"}}};
    morvek_test::ApplicationBuilder b;
    auto app = playing_application(state, b);
    if (!app) return;
    bool ran = false;
    morvek_test::deliver(*app, {}, [&](platform::ActiveEventLoop&) {
        if (!app->view) return;
        ran = true;
        for (auto _ : state) {
            const auto reloaded = app->play.reload_game_with_preview(nullptr, false);
            if (!reloaded.ok()) {
                state.SkipWithError(reloaded.error().c_str());
                break;
            }
        }
        app->view.reset();
    }, KMOD_NONE, true, true);
    if (!ran) state.SkipWithError("No view");
}
BENCHMARK(BM_ReloadGameWithPreviewWithView)->Unit(benchmark::kMillisecond);

// The frame's navigation work in camera-relative play: the orbit observed,
// the stick look and the easing call, then the camera of the view refresh
// (no view, so no surface tree is built and the camera stops after the
// observe).
void BM_AdvanceNavigation(benchmark::State& state) {
    morvek_test::ApplicationBuilder b;
    auto app = playing_application(state, b);
    if (!app) return;
    app->settings.navigation.camera_relative = true;
    for (auto _ : state) {
        app->play.advance_navigation(1.0 / 60.0);
        benchmark::DoNotOptimize(app->play.navigation_camera(0.5f, 0.0f));
    }
}
BENCHMARK(BM_AdvanceNavigation);

}  // namespace

namespace {

// Building, redacting and encoding the diagnostic report of the kit's
// full-cast mission: what the key press does on the frame (the dialog and
// the write run later, off it).
void BM_DiagnosticReport(benchmark::State& state) {
    morvek_test::ApplicationBuilder b(true);
    auto app = playing_application(state, b);
    if (!app) return;
    for (int i = 0; i < 600; ++i) app->play.game_tick(0x1000);  // a full recent-input ring
    size_t size = 0;
    for (auto _ : state) {
        auto bytes = app->play.diagnostic_report();
        size = bytes.ok() ? bytes->size() : 0;
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["report_bytes"] = double(size);
}
BENCHMARK(BM_DiagnosticReport)->Unit(benchmark::kMillisecond);

// The report's simulation snapshot alone of the same full-cast mission.
void BM_DiagnosticGameSnapshot(benchmark::State& state) {
    morvek_test::ApplicationBuilder b(true);
    auto app = playing_application(state, b);
    if (!app) return;
    for (int i = 0; i < 600; ++i) app->play.game_tick(0x1000);
    size_t actors = 0;
    for (auto _ : state) {
        const nlohmann::json snapshot = morvek_pc::diagnostics::game(app->campaign.game);
        actors = snapshot["actors"].size();
        benchmark::DoNotOptimize(snapshot);
    }
    state.counters["actors"] = double(actors);
}
BENCHMARK(BM_DiagnosticGameSnapshot)->Unit(benchmark::kMillisecond);

// The rewind record beside the update it follows on the kit's full-cast
// mission (40 actors), rewind 30 s: the update (capture off) and the frame
// timed apart, the frame as the benchmark's time.
void BM_ShellRecordRewind(benchmark::State& state) {
    morvek_test::ApplicationBuilder b(true);
    auto app = playing_application(state, b);
    if (!app) return;
    std::FILE* quiet = std::freopen("/dev/null", "w", stderr);
    const uint16_t pad = uint16_t(app->controls.bindings.key(morvek_pc::controls::bindings::Key::KeyW));
    using Clock = std::chrono::steady_clock;
    double update_seconds = 0;
    for (auto _ : state) {
        app->settings.rewind_seconds = 0;
        const Clock::time_point before = Clock::now();
        if (!app->play.game_tick(pad)) {
            state.SkipWithError("the update failed");
            break;
        }
        const Clock::time_point updated = Clock::now();
        app->settings.rewind_seconds = 30;
        app->rewind.record(app->rewind_session, std::nullopt);
        const Clock::time_point recorded = Clock::now();
        update_seconds += std::chrono::duration<double>(updated - before).count();
        state.SetIterationTime(std::chrono::duration<double>(recorded - updated).count());
    }
    state.counters["update_us"] = 1e6 * update_seconds / double(std::max<int64_t>(1, int64_t(state.iterations())));
    state.counters["frames"] = double(app->rewind.history.entries.size());
    state.counters["used_MiB"] = double(app->rewind.history.used) / double(1 << 20);
    (void)quiet;
}
BENCHMARK(BM_ShellRecordRewind)->Iterations(900)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Showing a rewind frame on the same mission's 900 recorded updates: a jump of 450
// positions, alternately back and forth, each a whole restore of the game.
void BM_ShellRewindTo(benchmark::State& state) {
    morvek_test::ApplicationBuilder b(true);
    auto app = playing_application(state, b);
    if (!app) return;
    std::FILE* quiet = std::freopen("/dev/null", "w", stderr);
    const uint16_t pad = uint16_t(app->controls.bindings.key(morvek_pc::controls::bindings::Key::KeyW));
    app->settings.rewind_seconds = 30;
    for (int i = 0; i < 900; ++i)
        if (!app->play.game_tick(pad)) {
            state.SkipWithError("the update failed");
            return;
        }
    size_t position = 0;
    for (auto _ : state) {
        position = position == 0 ? 450 : 0;
        if (const auto shown = app->rewind.show(app->rewind_session, position); !shown.ok()) {
            state.SkipWithError(shown.error().c_str());
            break;
        }
    }
    (void)quiet;
}
BENCHMARK(BM_ShellRewindTo)->Unit(benchmark::kMillisecond);

}  // namespace
