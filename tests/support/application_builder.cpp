/*
 * Builds a complete application over the kit's assets in a temporary home folder and drives it
 * with made-up SDL events through a real event loop. The builder's fields are read when build()
 * runs, so settings, options and paths go in first; built() and playing() wrap it and turn an
 * error into a test failure and a null pointer. deliver() makes a new loop on each call, which
 * pushes its events on resume and stops at the first wait, so one application can go through
 * several deliveries. Audio tests swap in a manual device and read its command log piece by piece.
 */
#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include "tests/support/application_builder.h"

#include <gtest/gtest.h>

#include "pc/audio/audio.h"
#include "pc/storage/storage.h"
#include "tests/support/dravel_disc.h"
#include "tests/support/driver_allocations.h"
#include "tests/support/files.h"
#include "tests/support/morvek2_kit.h"

namespace morvek_test {

// Members initialise in declaration order: home exists before env reads its path, and env is in
// place before the kit is made. Destruction runs the other way, so the folder goes last.
ApplicationBuilder::ApplicationBuilder(bool full_cast)
    : env({{"HOME", home.path().string()},
           {"XDG_CONFIG_HOME", (home / "config").string()},
           {"XDG_DATA_HOME", (home / "data").string()},
           {"APPDATA", std::nullopt},
           {"LOCALAPPDATA", std::nullopt},
           {"MORVEK_MODEL_DIR", std::nullopt}}),
      kit(full_cast) {
    for (const auto& file : morvek_pc::storage::UserFile::all()) env.set(std::string(file.variable()), std::nullopt);
    options.mission = MissionKit::kMission;
}

void ApplicationBuilder::write_settings(std::string_view text) const {
    std::filesystem::create_directories(config());
    write_text(settings_file(), std::string(text));
}

morvek_assets::Result<std::unique_ptr<morvek_pc::window::Application>> ApplicationBuilder::build() {
    auto assets = MORVEK_TRY(kit.game_assets());
    // Only the assets are moved; the builder keeps its other fields, so it can build again.
    auto app = MORVEK_TRY(morvek_pc::window::Application::create(std::move(assets), options, disc_path, record_path,
                                                                 showcase, startup, clock.clock()));
    // Taking the first-run mark uses it up before any view is made, so a later view does not pick
    // a preset.
    if (!renderer_choice) (void)app->store.take_first_run();
    // The rewind check: key frames with every position between them
    // replayed and compared with the whole capture of its update.
    static const bool check = std::getenv("REWIND_REPLAY_CHECK") != nullptr;
    // The variable is read once per process, at the first build, and any value turns the check on,
    // even 0.
    if (check) {
        app->rewind.check = true;
        app->rewind_session.keys = true;
    }
    return app;
}

std::unique_ptr<morvek_pc::window::Application> ApplicationBuilder::built() {
    // GoogleTest allows one stderr capture at a time, so a test must not hold its own around this
    // call.
    testing::internal::CaptureStderr();  // the audio line
    auto app = build();
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(app.ok()) << app.error();
    return app.ok() ? std::move(app).value() : nullptr;
}

std::unique_ptr<morvek_pc::window::Application> ApplicationBuilder::playing() {
    auto app = built();
    if (!app) return nullptr;
    const morvek_assets::Status started = start_playing(*app);
    EXPECT_TRUE(started.ok()) << started.error();
    return started.ok() ? std::move(app) : nullptr;
}

morvek_assets::Status start_playing(morvek_pc::window::Application& app) {
    namespace campaign = morvek_pc::campaign;
    // Screen and cursor are set directly, so the start does not depend on where the application
    // was.
    app.campaign.screen = campaign::screen::Launcher{};
    app.campaign.cursor = campaign::kStartRow;
    // The second Confirm is sent only if the first has not reached Playing, so no spare one lands
    // in the mission.
    for (int i = 0; i < 2 && !std::holds_alternative<campaign::screen::Playing>(app.campaign.screen); ++i)
        MORVEK_TRY(app.campaign.action(campaign::Command::Confirm, app.assets));
    if (!std::holds_alternative<campaign::screen::Playing>(app.campaign.screen))
        return morvek_assets::fail("The kit mission does not start from the launcher");
    app.campaign.pending.reset();
    return {};
}

morvek_assets::Result<ManualDevice*> attach_audio(ApplicationBuilder& b, morvek_pc::window::Application& app,
                                                  const std::filesystem::path& folder) {
    namespace audio = morvek_pc::audio;
    DravelDisc dravel = b.kit.dravel();
    const DravelDisc::Files files = dravel.files();
    const WrittenDisc disc = dravel.write(folder, files, SectorFormat::Mode2);
    auto owned = std::make_unique<ManualDevice>(
        audio::output::DeviceConfig{48000, 2, audio::output::SampleFormat::F32, "F32", {}});
    // Taken before the move; the pointer is good only while the application keeps this audio.
    ManualDevice* device = owned.get();
    auto out = MORVEK_TRY(audio::output::Output::make(std::move(owned), &device->log));
    auto load = MORVEK_TRY(audio::loader::Loader::create(disc.cue));
    // The new audio is complete before emplace runs, so an error at any step leaves the
    // application's previous audio in place.
    app.audio.emplace(MORVEK_TRY(audio::Audio::create(std::move(out), std::move(load), app.assets, app.campaign)));
    return device;
}

SDL_Event key_down(SDL_Scancode scancode, bool repeat) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.repeat = repeat ? 1 : 0;
    // Only the scancode names the key; no keycode is filled in, and deliver() writes the
    // modifiers.
    e.key.keysym.scancode = scancode;
    return e;
}

SDL_Event key_up(SDL_Scancode scancode) {
    SDL_Event e = key_down(scancode);
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    return e;
}

SDL_Event window_event(SDL_WindowEventID id) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = uint8_t(id);
    return e;
}

SDL_Event mouse_button(uint8_t button, bool pressed) {
    SDL_Event e{};
    e.type = pressed ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.state = pressed ? SDL_PRESSED : SDL_RELEASED;
    return e;
}

// Position and relative motion are independent: (100, 50, 3, 0) reports a move of 3 to the right
// whatever position came before.
SDL_Event mouse_motion(int32_t x, int32_t y, int32_t dx, int32_t dy) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    return e;
}

namespace {

namespace platform = morvek_pc::host::platform;

// Holds references only, so the application, events and callback must outlive the loop's run;
// deliver() keeps them in scope.
struct Forward : platform::Handler {
    morvek_pc::window::Application& app;
    const std::vector<SDL_Event>& events;
    const std::function<void(platform::ActiveEventLoop&)>& before;
    bool resume;
    bool view;

    Forward(morvek_pc::window::Application& a, const std::vector<SDL_Event>& e,
            const std::function<void(platform::ActiveEventLoop&)>& b, bool r, bool v)
        : app(a), events(e), before(b), resume(r), view(v) {}

    void resumed(platform::ActiveEventLoop& loop) override {
        // An application that already has a view takes the full resume even when no view was asked
        // for.
        if (resume && (view || app.view)) {
            DriverAllocations driver;  // the view's GL driver
            app.resumed(loop);
        } else if (resume) {
            // The frame clock restarts, as every resume does.
            app.last_frame = app.clock();
            // Unspent step time is dropped too. The clock reading above moves a ManualClock on by
            // its per-read step, if one is set.
            app.step_accumulator = 0;
        }
        if (before) before(loop);
        // Copied because SDL_PushEvent takes a non-const pointer; SDL keeps its own copy in the
        // queue.
        for (SDL_Event e : events) SDL_PushEvent(&e);
    }
    void window_event(platform::ActiveEventLoop& l, platform::WindowId w, const platform::WindowEvent& e) override {
        app.window_event(l, w, e);
    }
    void device_event(platform::ActiveEventLoop& l, platform::DeviceId d, const platform::DeviceEvent& e) override {
        app.device_event(l, d, e);
    }
    void about_to_wait(platform::ActiveEventLoop& loop) override {
        // The view's GL context ends with the loop.
        if (view) app.view.reset();
        loop.exit();
    }
    void exiting(platform::ActiveEventLoop&) override {}
};

}  // namespace

void deliver(morvek_pc::window::Application& app, const std::vector<SDL_Event>& events,
             const std::function<void(platform::ActiveEventLoop&)>& before, uint16_t mods, bool resume,
             bool view) {
    // SDL reads this variable when its video subsystem starts, so it must be set before the loop
    // is created.
    ScopedEnv offscreen{{{"SDL_VIDEODRIVER", "offscreen"}}};
    auto loop = [] {
        DriverAllocations driver;
        return platform::EventLoop::create();
    }();
    // A fatal assertion returns from deliver() only; the calling test goes on, with no event sent.
    ASSERT_TRUE(loop.ok()) << loop.error();
    // SDL's queue is shared by the whole process, so leftovers are cleared here and again after
    // the run, before its result is checked.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    // The modifiers ride on the key events; SDL's own state stays clear, as
    // it is once a quick chord has been released.
    SDL_SetModState(KMOD_NONE);
    std::vector<SDL_Event> sent = events;
    for (SDL_Event& e : sent)
        if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) e.key.keysym.mod = mods;
    Forward handler(app, sent, before, resume, view);
    const auto ran = loop.value().run(handler);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    ASSERT_TRUE(ran.ok()) << ran.error();
}

bool Heard::attach(ApplicationBuilder& b, morvek_pc::window::Application& app) {
    auto attached = attach_audio(b, app, temp.path());
    EXPECT_TRUE(attached.ok()) << attached.error();
    if (!attached.ok()) return false;
    device = attached.value();
    // Reads and drops what attaching itself logged, so the test's first reading starts after it.
    entries();
    return true;
}

// attach() must have succeeded first, as device is null until then.
std::vector<CommandLog::Entry> Heard::entries() {
    device->render(64);
    // On past every delay still running, so that what waits behind one (the
    // later updates of a frame) is read too.
    for (;;) {
        // Worked out again on each pass, since a command released by one delay may be another
        // delay.
        uint64_t until = 0;
        for (const auto& e : device->log.entries())
            if (e.kind == command::kDelay) until = std::max(until, e.frame + uint64_t(e.value));
        // With 64 frames rendered and a delay of 800 logged at frame 0, until is 800, so 737 more
        // are rendered; at 801 the loop ends. Without delays until stays 0 and the first pass ends
        // it.
        if (until < device->log.frames()) break;
        // One frame more, in which what waited is applied.
        device->render(size_t(until - device->log.frames()) + 1);
    }
    const auto all = device->log.entries();
    // With seen at 12 and 15 entries logged, the last three are returned and seen becomes 15.
    std::vector<CommandLog::Entry> fresh(all.begin() + std::ptrdiff_t(seen), all.end());
    seen = all.size();
    return fresh;
}

std::vector<size_t> Heard::kinds() { return morvek_test::kinds(entries()); }

// Each call uses up the commands it reads, so counting a second kind this way misses them. To
// check several kinds, call kinds() once and pass the result to the free count().
size_t Heard::count(size_t kind) { return morvek_test::count(kinds(), kind); }

std::vector<size_t> kinds(const std::vector<CommandLog::Entry>& entries) {
    std::vector<size_t> out;
    for (const auto& e : entries) out.push_back(e.kind);
    return out;
}

size_t count(const std::vector<size_t>& kinds, size_t kind) { return size_t(std::count(kinds.begin(), kinds.end(), kind)); }

bool with_app_view(morvek_pc::window::Application& app,
                   const std::function<void(platform::ActiveEventLoop&)>& body) {
    bool ran = false;
    // Forward calls this after app.resumed(), when the view has been made if it can be.
    deliver(
        app, {},
        [&](platform::ActiveEventLoop& loop) {
            if (!app.view) return;
            ran = true;
            DriverAllocations driver;
            body(loop);
            app.view.reset();
        },
        KMOD_NONE, true, true);
    // Also false when the loop could not be created, as the callback is then not reached.
    return ran;
}

morvek_assets::Result<morvek_pc::morvek2::native::campaign::Playback> kit_campaign(uint32_t seed, size_t sequence) {
    return morvek_pc::morvek2::native::campaign::Playback::load(Morvek2Kit::shared().input(), sequence, 2, seed,
                                                                std::nullopt, std::nullopt);
}

morvek_pc::window::morvek2::native::Native& host_kit(morvek_pc::window::Application& app, uint32_t seed, size_t sequence) {
    auto playback = kit_campaign(seed, sequence);
    // A kit that does not load ends the test with its message.
    if (!playback.ok()) throw std::runtime_error("The second game's kit campaign: " + playback.error());
    // emplace alone would drop the old state only after create() had made the new one. References
    // from an earlier host_kit() call on this application end here.
    app.native.reset();
    app.native.emplace(morvek_pc::window::morvek2::native::Native::create(std::move(playback).value(), app.settings));
    return *app.native;
}

}  // namespace morvek_test
