// The built program's main window on a real X server.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/files.h"
#include "tests/support/kit_replay.h"
#include "tests/support/process.h"
#include "tests/support/profiled_program.h"
#include "tests/support/test_paths.h"

namespace {

namespace fs = std::filesystem;

// `play --quick` on the kit's disc prints the help text, runs its loop and
// takes SIGINT, which SDL turns into a quit event, as the close request.
TEST(PlayWindow, RunsItsLoopUntilInterruptedAndEndsWithSuccess) {
    for (const char* tool : {"xvfb-run", "python3", "xdotool"})
        if (!morvek_test::have_tool(tool)) GTEST_SKIP() << tool << " is needed";
    morvek_test::TempDir home;
    const morvek_test::KitReplayFiles kit = morvek_test::write_kit_replay(home / "kit");
    morvek_test::ProfiledProgram program(kit.profile_json);
    const std::string script =
        "import signal, subprocess, sys, time\n"
        "p = subprocess.Popen([sys.argv[1], 'play', sys.argv[2], '--quick', '--mission', '3'],\n"
        "                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)\n"
        "lines = [p.stdout.readline() for _ in range(5)]\n"
        "time.sleep(2)\n"
        "def tool(*args):\n"
        "    return subprocess.run(['xdotool', *args], capture_output=True, text=True).stdout\n"
        "found = tool('search', '--name', 'Morvek').split()\n"
        "lines += ['window: ' + tool('getwindowname', w) for w in found]\n"
        "if found:\n"
        "    lines += [l.strip() + '\\n' for l in tool('getwindowgeometry', found[0]).splitlines() if 'Geometry' in l]\n"
        "p.send_signal(signal.SIGINT)\n"
        "try:\n"
        "    out, err = p.communicate(timeout=30)\n"
        "except subprocess.TimeoutExpired:\n"
        "    p.kill()\n"
        "    out, err = p.communicate()\n"
        "    err += 'still running 30 s after SIGINT\\n'\n"
        "sys.stdout.write(''.join(lines) + out)\n"
        "sys.stderr.write(err)\n"
        "sys.exit(p.returncode if p.returncode >= 0 else 100 - p.returncode)\n";
    // The GL driver that GLX loads is unloaded before the leak check runs,
    // so what it keeps cannot be told from the program's own leaks: the
    // child runs without the check, which the in-process view tests keep.
    morvek_test::RunOptions o;
    o.env = {{"ASAN_OPTIONS", "detect_leaks=0"},
             {"HOME", home.path().string()},
             {"XDG_CONFIG_HOME", (home / "config").string()},
             {"XDG_DATA_HOME", (home / "data").string()},
             {"MORVEK_DISC_CACHE", (home / "cache").string()},
             {"SDL_VIDEODRIVER", std::nullopt},
             {"SDL_AUDIODRIVER", "none"},
             {"WAYLAND_DISPLAY", std::nullopt}};
    const morvek_test::RunResult r =
        morvek_test::run({"xvfb-run", "-a", "-s", "-screen 0 1280x800x24", "python3", "-c", script,
                          program.path().string(), kit.cue.string()},
                         o);
    EXPECT_EQ(r.status, 0) << r.err;
    // The help text, the renderer line, one 1280 x 720 window titled by the
    // frame's refresh (the quick launcher: no update yet), drawn into until
    // the interrupt.
    const std::string help =
              "Default keyboard: WASD/arrows move, Space jump, Shift crouch, J attack, E item, Q look, Z/C item "
              "selection, M/Tab map. P pause, F5 retry, Esc inventory.\n"
              "Default controller: D-pad/left stick move, south jump, west attack, east/R1 crouch, north item, L1 "
              "look, L2/R2 items, Select map, Start pause. Menus: south confirm, east back, west retry.\n"
              "Remap keyboard/controller inputs in F1 > General > Controls. Saved bindings override these "
              "defaults.\n"
              "Gameplay is still in development; an unsupported action pauses with a diagnostic.\n";
    EXPECT_TRUE(r.out.starts_with(help + "Renderer: ")) << r.out;
    EXPECT_TRUE(r.out.ends_with(" (Gl)\nwindow: Morvek — gameplay preview | tick 0 | HP 100 | motion 0501\n"
                                    "Geometry: 1280x720\n"))
        << r.out;
    EXPECT_EQ(r.err, "Audio unavailable: Audio target 'none' not available\n");
    // Nothing was saved: no settings change and no progress.
    EXPECT_FALSE(fs::exists(home / "config" / "morvek-kelvash-dravel-pc" / "settings.json"));
}

}  // namespace
