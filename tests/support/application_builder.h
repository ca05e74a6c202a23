// A built application over the mission kit for the shell's tests: the kit's
// disc, a fresh per-user folder (HOME and the XDG folders inside it, every
// MORVEK_* file variable cleared) and a manual clock.
//
//     ApplicationBuilder b;                      // the kit's mission, title front end
//     b.write_settings("{ not json");            // files go in before the build
//     b.startup.quick = true;
//     auto app = b.build();                      // Result<std::unique_ptr<Application>>
//     auto playing = b.playing();                // or null, the failure reported
//     b.clock.advance(std::chrono::milliseconds(500));
//     deliver(*app.value(), {key_down(SDL_SCANCODE_F9)});  // through the real loop
#pragma once

#include <chrono>
#include <functional>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <SDL.h>

#include "pc/window/application.h"
#include "tests/support/audio_capture.h"
#include "tests/support/env.h"
#include "tests/support/mission_kit.h"
#include "tests/support/morvek2_kit.h"
#include "tests/support/test_paths.h"

namespace morvek_test {

// Starts at an arbitrary fixed instant and moves only when told, or by a
// step at every reading (the fixed step reads it once per update).
class ManualClock {
public:
    using Instant = std::chrono::steady_clock::time_point;
    void advance(std::chrono::nanoseconds by) { state_->now += by; }
    void advance_per_read(std::chrono::nanoseconds step) { state_->step = step; }
    Instant now() const { return state_->now; }
    morvek_pc::window::Clock clock() const {
        return [state = state_] { return state->now += state->step; };
    }

private:
    struct State {
        Instant now{std::chrono::hours(1000)};
        std::chrono::nanoseconds step{0};
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

class ApplicationBuilder {
public:
    // `full_cast`: the kit's mission with every guard slot filled.
    explicit ApplicationBuilder(bool full_cast = false);

    TempDir home;
    ScopedEnv env;  // set or clear more variables through env.set
    ManualClock clock;
    MissionKit kit;
    morvek_pc::session::Options options;  // the kit's mission
    std::filesystem::path disc_path = "/kit/dravel.cue";
    std::optional<std::filesystem::path> record_path;
    std::optional<morvek_pc::demo::Player> showcase;
    morvek_pc::window::Startup startup;
    // Whether a new installation's view picks its preset from the renderer
    // as a player's does; off, the software rasterizer the tests draw on
    // keeps the first run's preset the tests are written against.
    bool renderer_choice = false;

    // The per-user files of this home.
    std::filesystem::path config() const { return home / "config" / "morvek-kelvash-dravel-pc"; }
    std::filesystem::path data() const { return home / "data" / "morvek-kelvash-dravel-pc"; }
    std::filesystem::path settings_file() const { return config() / "settings.json"; }
    void write_settings(std::string_view text) const;

    // The kit's assets, opened afresh for each build.
    morvek_assets::Result<std::unique_ptr<morvek_pc::window::Application>> build();
    // The build with its audio line kept off standard error; a failure
    // fails the test and gives none.
    std::unique_ptr<morvek_pc::window::Application> built();
    // The same, then the kit's mission started as `start_playing` does.
    std::unique_ptr<morvek_pc::window::Application> playing();
};

// The second game's kit campaign at `sequence` (difficulty 2, no progress
// file), and a hosted state over it in the application's place.
morvek_assets::Result<morvek_pc::morvek2::native::campaign::Playback> kit_campaign(uint32_t seed,
                                                                                   size_t sequence = kKitSequence);
morvek_pc::window::morvek2::native::Native& host_kit(morvek_pc::window::Application& app, uint32_t seed = 1,
                                                     size_t sequence = kKitSequence);

// The kit's mission started from the launcher's start row through the
// campaign's own commands, its shop checkpoint taken.
morvek_assets::Status start_playing(morvek_pc::window::Application& app);

// The application's audio replaced by one over a manual device (whose log
// reads back every command applied), with the kit's disc written to
// `folder` for the music loader.
morvek_assets::Result<ManualDevice*> attach_audio(ApplicationBuilder& b, morvek_pc::window::Application& app,
                                                  const std::filesystem::path& folder);

// The application's audio over a manual device (attach_audio); the commands
// applied are read back in order, each reading from where the last stopped
// and rendering on until no delay holds any back.
struct Heard {
    TempDir temp;
    ManualDevice* device = nullptr;
    size_t seen = 0;

    // False (and a failed expectation) when the audio cannot be attached.
    bool attach(ApplicationBuilder& b, morvek_pc::window::Application& app);
    std::vector<CommandLog::Entry> entries();
    // The kinds of the commands applied since the last reading.
    std::vector<size_t> kinds();
    size_t count(size_t kind);
};

std::vector<size_t> kinds(const std::vector<CommandLog::Entry>& entries);
size_t count(const std::vector<size_t>& kinds, size_t kind);

// SDL events as the window system sends them.
SDL_Event key_down(SDL_Scancode scancode, bool repeat = false);
SDL_Event key_up(SDL_Scancode scancode);
SDL_Event window_event(SDL_WindowEventID id);
SDL_Event mouse_button(uint8_t button, bool pressed);
SDL_Event mouse_motion(int32_t x, int32_t y, int32_t dx, int32_t dy);

// Runs a real event loop on SDL's offscreen driver with the application's
// handlers: `before` runs first (after `resumed` unless `resume` is off),
// then the events are pushed and each goes through the window layer's
// translation to the application; the loop stops at the first wait, and
// the application does not see `exiting`. Every key event carries the
// modifiers `mods`, while SDL's own modifier state stays clear. Unless `view` is on, the resume leaves
// the game view out, as a resume whose view cannot be made does (a view
// costs seconds of shader builds on the software rasterizer); with `view`
// the view is released at the first wait, while its GL context lives.
void deliver(morvek_pc::window::Application& app, const std::vector<SDL_Event>& events,
             const std::function<void(morvek_pc::host::platform::ActiveEventLoop&)>& before = {},
             uint16_t mods = KMOD_NONE, bool resume = true, bool view = false);

// Runs `body` once with the application's game view made on SDL's
// off-screen driver, the view released while its window lives; false when
// no view could be made.
bool with_app_view(morvek_pc::window::Application& app,
                   const std::function<void(morvek_pc::host::platform::ActiveEventLoop&)>& body);

}  // namespace morvek_test
