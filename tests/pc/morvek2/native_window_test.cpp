// The second game's native window: the built program on the kit's disc
// under Xvfb, its start-up failures, and the application's resume in
// process.
#include "pc/morvek2/native/window/application.h"

#include "pc/settings/presets.h"
#include "pc/settings/settings.h"
#include "pc/settings/store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "pc/morvek2/native/campaign/playback.h"
#include "pc/morvek2/native/gallery.h"
#include "pc/morvek2/native/models.h"
#include "pc/morvek2/native/session.h"
#include "tests/support/body_builder.h"
#include "tests/support/driver_allocations.h"
#include "tests/support/env.h"
#include "tests/support/files.h"
#include "tests/support/morvek2_kit.h"
#include "tests/support/morvek2_world.h"
#include "tests/support/process.h"
#include "tests/support/profiled_program.h"
#include "tests/support/test_paths.h"
#include "tests/support/x11_close.h"
#include "tests/support/view_loop.h"
#include "tests/support/x11_script.h"

namespace {

namespace fs = std::filesystem;
namespace native = morvek_pc::morvek2::native;
namespace platform = morvek_pc::host::platform;

// The program in a fresh home, SDL choosing its video driver, no sound.
std::map<std::string, std::optional<std::string>> child_env(const morvek_test::TempDir& home) {
    return {{"ASAN_OPTIONS", "detect_leaks=0"},
            {"HOME", home.path().string()},
            {"XDG_CONFIG_HOME", (home / "config").string()},
            {"XDG_DATA_HOME", (home / "data").string()},
            {"MORVEK_DISC_CACHE", (home / "cache").string()},
            {"MORVEK_SETTINGS", std::nullopt},
            {"MORVEK_PRESETS", std::nullopt},
            {"SDL_VIDEODRIVER", std::nullopt},
            {"SDL_AUDIODRIVER", "none"},
            {"WAYLAND_DISPLAY", std::nullopt}};
}

// Starts play-m2-jp, waits for its window, prints its name and geometry,
// then closes it and passes on the status: the first argument "wm" sends the
// window manager's close request, "destroy" has xdotool destroy the window.
const std::string kOpenAndClose = std::string(morvek_test::kX11CloseWindow) +
    "import signal, subprocess, sys, time\n"
    "way = sys.argv[1]\n"
    "p = subprocess.Popen([sys.argv[2], 'play-m2-jp', *sys.argv[3:]],\n"
    "                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)\n"
    "def tool(*args):\n"
    "    return subprocess.run(['xdotool', *args], capture_output=True, text=True).stdout\n"
    "found = []\n"
    "for attempt in range(360):\n"
    "    found = tool('search', '--name', 'Morvek 2 JP').split()\n"
    "    if found or p.poll() is not None: break\n"
    "    time.sleep(0.5)\n"
    "time.sleep(1)\n"
    "# The title names the tick from the first frame drawn.\n"
    "for attempt in range(240):\n"
    "    if not found or p.poll() is not None or ' tick ' in tool('getwindowname', found[0]): break\n"
    "    time.sleep(0.5)\n"
    "lines = ['window: ' + tool('getwindowname', w) for w in found]\n"
    "if found:\n"
    "    lines += [l.strip() + '\\n' for l in tool('getwindowgeometry', found[0]).splitlines() if 'Geometry' in l]\n"
    "if found and way == 'destroy':\n"
    "    tool('windowclose', found[0])\n"
    "elif found:\n"
    "    window = found[0]\n"
    "    close()\n"
    "else:\n"
    "    p.send_signal(signal.SIGINT)\n"
    "try:\n"
    "    out, err = p.communicate(timeout=120)\n"
    "except subprocess.TimeoutExpired:\n"
    "    p.kill()\n"
    "    out, err = p.communicate()\n"
    "    err += 'still running 120 s after the close request\\n'\n"
    "sys.stdout.write(''.join(lines) + out)\n"
    "sys.stderr.write(err)\n"
    "sys.exit(p.returncode if p.returncode >= 0 else 100 - p.returncode)\n";

bool have_x11_tools() {
    for (const char* tool : {"Xvfb", "python3", "xdotool"})
        if (!morvek_test::have_tool(tool)) return false;
    return true;
}

// The open-and-close script's output: the window's name (the sequence and
// the tick it plays follow it once it draws) and size, then the program's
// own line: with no settings file on the software renderer Xvfb's GL draws
// with, the first run takes the retail look and says why.
void expect_window_lines(const std::string& out, std::string_view sequence) {
    const std::regex window("window: Morvek 2 JP \u2014 native integration preview \u00b7 sequence " +
                            std::string(sequence) +
                            " \u00b7 tick [0-9]+\nGeometry: 1280x720\nGraphics preset Original: llvmpipe.*");
    EXPECT_TRUE(std::regex_match(out.substr(0, out.find(" (")), window)) << out;
    EXPECT_TRUE(out.ends_with(" is a software renderer, which draws the modern presets too slowly\n")) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 3) << out;
}

TEST(Morvek2NativeWindow, OpensOneTitledWindowWithoutSoundAndClosesCleanly) {
    if (!have_x11_tools()) GTEST_SKIP() << "Xvfb, python3 and xdotool are needed";
    morvek_test::TempDir home;
    const morvek_test::Morvek2KitFiles kit = morvek_test::write_morvek2_kit(home / "kit");
    morvek_test::ProfiledProgram program(morvek_test::source_profile_json(), kit.profile_json);
    morvek_test::RunOptions o;
    o.env = child_env(home);
    o.timeout_seconds = 300;
    const morvek_test::RunResult r =
        morvek_test::run(morvek_test::under_xvfb({"python3", "-c", kOpenAndClose, "wm",
                          program.path().string(), kit.cue.string(), "--sequence", "9"}),
                         o);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    expect_window_lines(r.out, "9");
    EXPECT_NE(r.err.find("Audio unavailable: "), std::string::npos) << r.err;
}

// Xlib's own handler ends the process with status 1 at the first request
// on a window another client destroyed; the run closes instead.
TEST(Morvek2NativeWindow, AWindowAnotherClientDestroysEndsTheRunCleanly) {
    if (!have_x11_tools()) GTEST_SKIP() << "Xvfb, python3 and xdotool are needed";
    morvek_test::TempDir home;
    const morvek_test::Morvek2KitFiles kit = morvek_test::write_morvek2_kit(home / "kit");
    morvek_test::ProfiledProgram program(morvek_test::source_profile_json(), kit.profile_json);
    morvek_test::RunOptions o;
    o.env = child_env(home);
    o.timeout_seconds = 300;
    const morvek_test::RunResult r =
        morvek_test::run(morvek_test::under_xvfb({"python3", "-c", kOpenAndClose,
                          "destroy", program.path().string(), kit.cue.string(), "--sequence", "28"}),
                         o);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    expect_window_lines(r.out, "28");
    EXPECT_EQ(r.err.find("BadWindow"), std::string::npos) << r.err;
}

TEST(Morvek2NativeWindow, AnUnresolvablePresetsFileEndsTheRunBeforeAnyWindow) {
    morvek_test::TempDir home;
    const morvek_test::Morvek2KitFiles kit = morvek_test::write_morvek2_kit(home / "kit");
    morvek_test::ProfiledProgram program(morvek_test::source_profile_json(), kit.profile_json);
    morvek_test::RunOptions o;
    o.env = child_env(home);
    // The settings have a path of their own; the presets have no base.
    o.env["MORVEK_SETTINGS"] = (home / "settings.json").string();
    // The disc registry, written before the window starts, has one too.
    o.env["MORVEK_M2_CONFIG"] = (home / "morvek2-disc.json").string();
    o.env["HOME"] = std::nullopt;
    o.env["XDG_CONFIG_HOME"] = std::nullopt;
    o.env["SDL_VIDEODRIVER"] = "offscreen";
    o.timeout_seconds = 240;
    const morvek_test::RunResult r =
        morvek_test::run({program.path().string(), "play-m2-jp", kit.cue.string(), "--sequence", "9"}, o);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("Set HOME, XDG_CONFIG_HOME or MORVEK_PRESETS"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Native JP sequence"), std::string::npos) << r.err;
}

TEST(Morvek2NativeWindow, ASecondResumeMakesNoSecondWindow) {
    morvek_test::ScopedEnv offscreen{{{"SDL_VIDEODRIVER", "offscreen"}}};
    auto playback = native::campaign::Playback::create(morvek_test::CampaignDisc::shared().input(), false, 0, 2, 7,
                                                       std::nullopt, std::nullopt);
    ASSERT_TRUE(playback.ok()) << playback.error();
    playback->content.value = native::campaign::content::MissionFailed{};
    morvek_pc::settings::Settings settings;
    settings.check_for_updates = false;
    auto application = native::window::Application::assemble(std::move(playback).value(), settings, {});
    ASSERT_TRUE(application.ok()) << application.error();
    // Resumed twice on the loop's first resume; the view goes, with its GUI
    // context and its GL objects, while the loop's window system is still up.
    const morvek_assets::Status ran = morvek_test::with_loop([&](platform::ActiveEventLoop& loop) {
        morvek_test::DriverAllocations driver;
        native::window::Application& app = **application;
        app.resumed(loop);
        ASSERT_TRUE(app.view.has_value()) << app.failure.value_or("");
        const platform::Window* first = app.view->window.get();
        app.resumed(loop);
        ASSERT_TRUE(app.view.has_value()) << app.failure.value_or("");
        EXPECT_EQ(app.view->window.get(), first);
        EXPECT_FALSE(app.failure) << *app.failure;
        EXPECT_EQ(app.view->configuration.width, native::window::kWidth);
        EXPECT_EQ(app.view->configuration.height, native::window::kHeight);
        EXPECT_EQ(app.view->drawing.drawing.index(), 9u);  // Blank for a failed mission
        app.view.reset();
    });
    ASSERT_TRUE(ran.ok()) << ran.error();
}

// The second game's window on the software rasterizer the tests draw on:
// a new installation starts at the retail look and says why on the settings
// window's message line; settings from a file keep their look.
TEST(Morvek2NativeWindow, TheFirstRunOnASoftwareRendererPlaysTheRetailLook) {
    morvek_test::ScopedEnv offscreen{{{"SDL_VIDEODRIVER", "offscreen"}}};
    for (const bool first_run : {true, false}) {
        SCOPED_TRACE(first_run ? "a first run" : "a settings file");
        auto playback = native::campaign::Playback::create(morvek_test::CampaignDisc::shared().input(), false, 0, 2, 7,
                                                           std::nullopt, std::nullopt);
        ASSERT_TRUE(playback.ok()) << playback.error();
        playback->content.value = native::campaign::content::MissionFailed{};
        morvek_pc::settings::Settings settings = morvek_pc::settings::store::first_run();
        settings.check_for_updates = false;
        auto application = native::window::Application::assemble(std::move(playback).value(), settings, {});
        ASSERT_TRUE(application.ok()) << application.error();
        native::window::Application& app = **application;
        app.first_run = first_run;
        std::string renderer;
        morvek_pc::settings::Graphics built;
        const morvek_assets::Status ran = morvek_test::with_loop([&](platform::ActiveEventLoop& loop) {
            morvek_test::DriverAllocations driver;
            app.resumed(loop);
            ASSERT_TRUE(app.view.has_value()) << app.failure.value_or("");
            renderer = app.view->adapter.name;
            built = app.view->built.graphics;
            app.view.reset();
        });
        ASSERT_TRUE(ran.ok()) << ran.error();
        ASSERT_NE(renderer.find("llvmpipe"), std::string::npos) << renderer;
        const uint16_t preset = first_run ? 0 : 11;
        EXPECT_EQ(app.settings.graphics, morvek_pc::settings::presets::preset(preset));
        EXPECT_EQ(built, native::preferences::graphics(app.settings)) << "the view is built with the chosen look";
        EXPECT_EQ(app.menu.message(), first_run ? "Graphics preset Original: " + renderer +
                                                      " is a software renderer, which draws the modern presets too slowly"
                                                : "");
        EXPECT_FALSE(app.first_run) << "the choice is made once";
    }
}

// The window's per-frame model step puts the chosen body on the player and
// starts the blend afresh once; the next frame finds it current.
TEST(Morvek2NativeWindow, TheModelStepAppliesABodyAndResetsTheBlendOnce) {
    morvek_test::ScopedEnv offscreen{{{"SDL_VIDEODRIVER", "offscreen"}}};
    auto loaded = native::Session::load(morvek_test::SessionDisc::shared().input(), morvek_test::kSessionSequences[0],
                                        7);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    native::Session session = std::move(loaded).value();
    ASSERT_TRUE(morvek_test::wearable_player(session).ok());
    ASSERT_TRUE(session.interpolate(true).ok());
    ASSERT_TRUE(session.step(0).ok());
    ASSERT_TRUE(session.step(0).ok());
    ASSERT_TRUE(session.interpolation->previous);
    morvek_pc::settings::Settings settings;
    settings.check_for_updates = false;
    settings.player_model = "disc:RUNNER";
    auto application = native::window::Application::assemble(
        morvek_test::session_playback(morvek_test::SessionDisc::shared().input(), std::move(session)), settings, {});
    ASSERT_TRUE(application.ok()) << application.error();
    native::window::Application& app = **application;
    native::models::Gallery gallery;
    gallery.library.index["disc:RUNNER"] = 0;
    gallery.library.bodies.push_back(morvek_test::library_body("disc:RUNNER", 15));
    app.gallery = std::move(gallery);

    auto& played = std::get<native::campaign::content::Gameplay>(app.playback.content.value).session;
    EXPECT_TRUE(app.sync_models());
    EXPECT_EQ(played.player_model.selection.body, "disc:RUNNER");
    EXPECT_EQ(played.assets.resources.registry.actor(-1)->model, "override-player");
    EXPECT_FALSE(played.interpolation->previous);
    // A body the library lacks is the menu's notice and changes nothing.
    app.settings.player_model = "disc:NONE";
    EXPECT_FALSE(app.sync_models());
    EXPECT_EQ(app.menu.message(), "Selected model is unavailable");
    EXPECT_EQ(played.player_model.selection.body, "disc:RUNNER");
    // Back to the worn body: current, so the blend goes on.
    app.settings.player_model = "disc:RUNNER";
    ASSERT_TRUE(played.step(0).ok());
    ASSERT_TRUE(played.interpolation->previous);
    EXPECT_FALSE(app.sync_models());
    EXPECT_TRUE(played.interpolation->previous);
}

}  // namespace
