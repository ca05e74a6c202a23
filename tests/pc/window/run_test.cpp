// The built program's main window on a real X server.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <vector>
#include <iterator>
#include <string>

#include "core/progress/save.h"
#include "pc/debug/debug.h"
#include "pc/settings/menu.h"
#include "pc/settings/store.h"
#include "pc/settings_rows/rows.h"
#include "tests/support/files.h"
#include "tests/support/kit_replay.h"
#include "tests/support/png_reader.h"
#include "tests/support/process.h"
#include "tests/support/profiled_program.h"
#include "tests/support/test_paths.h"
#include "tests/support/x11_script.h"
#include "tests/support/x11_grab.h"

namespace {

namespace fs = std::filesystem;

// The program's environment in a fresh home: its per-user folders inside
// it, SDL choosing its video driver itself, no Wayland. The GL driver that
// GLX loads is unloaded before the leak check runs, so what it keeps cannot
// be told from the program's own leaks: the child runs without the check,
// which the in-process view tests keep.
std::map<std::string, std::optional<std::string>> child_env(const morvek_test::TempDir& home) {
    return {{"ASAN_OPTIONS", "detect_leaks=0"},
            {"HOME", home.path().string()},
            {"XDG_CONFIG_HOME", (home / "config").string()},
            {"XDG_DATA_HOME", (home / "data").string()},
            {"MORVEK_DISC_CACHE", (home / "cache").string()},
            {"SDL_VIDEODRIVER", std::nullopt},
            {"WAYLAND_DISPLAY", std::nullopt}};
}

// `play --quick` on the kit's disc prints the help text, runs its loop and
// takes SIGINT, which SDL turns into a quit event, as the close request.
TEST(PlayWindow, RunsItsLoopUntilInterruptedAndEndsWithSuccess) {
    if (!morvek_test::have_x11_tools()) GTEST_SKIP() << "Xvfb, python3 and xdotool are needed";
    morvek_test::TempDir home;
    const morvek_test::KitReplayFiles kit = morvek_test::write_kit_replay(home / "kit");
    morvek_test::ProfiledProgram program(kit.profile_json);
    const std::string script =
        "import signal, subprocess, sys, time\n"
        "p = subprocess.Popen([sys.argv[1], 'play', sys.argv[2], '--quick', '--mission', '3'],\n"
        "                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)\n"
        "lines = [p.stdout.readline() for _ in range(6)]\n"
        "def tool(*args):\n"
        "    return subprocess.run(['xdotool', *args], capture_output=True, text=True).stdout\n"
        "# A loaded machine maps the window and titles it by its first refresh late.\n"
        "for attempt in range(120):\n"
        "    found = tool('search', '--name', 'Morvek').split()\n"
        "    if found and ' | ' in tool('getwindowname', found[0]): break\n"
        "    time.sleep(0.5)\n"
        "time.sleep(1)\n"
        "lines += ['window: ' + tool('getwindowname', w) for w in found]\n"
        "if found:\n"
        "    lines += [l.strip() + '\\n' for l in tool('getwindowgeometry', found[0]).splitlines() if 'Geometry' in l]\n"
        "p.send_signal(signal.SIGINT)\n"
        "try:\n"
        "    out, err = p.communicate(timeout=120)\n"
        "except subprocess.TimeoutExpired:\n"
        "    p.kill()\n"
        "    out, err = p.communicate()\n"
        "    err += 'still running 120 s after SIGINT\\n'\n"
        "sys.stdout.write(''.join(lines) + out)\n"
        "sys.stderr.write(err)\n"
        "sys.exit(p.returncode if p.returncode >= 0 else 100 - p.returncode)\n";
    morvek_test::RunOptions o;
    o.env = child_env(home);
    o.env["SDL_AUDIODRIVER"] = "none";
    o.timeout_seconds = 240;
    const morvek_test::RunResult r =
        morvek_test::run(morvek_test::x11_script(script, {program.path().string(), kit.cue.string()}), o);
    EXPECT_EQ(r.status, 0) << r.err;
    // The help text, the line said while the programs compile, the
    // renderer line, one 1280 x 720 window titled by the frame's refresh
    // with the screen it shows (the quick launcher), drawn into until the
    // interrupt.
    const std::string help =
              "Default keyboard: WASD/arrows move, Space jump, Shift crouch, J attack, E item, Q look, Z/C item "
              "selection, M/Tab map. P pause, F5 retry, Esc inventory.\n"
              "Default controller: D-pad/left stick move, south jump, west attack, east/R1 crouch, north item, L1 "
              "look, L2/R2 items, Select map, Start pause. Menus: south confirm, east back, west retry.\n"
              "Remap keyboard/controller inputs in F1 > General > Controls. Saved bindings override these "
              "defaults.\n"
              "Gameplay is still in development; an unsupported action pauses with a diagnostic.\n";
    EXPECT_TRUE(r.out.starts_with(help + "Preparing shaders\u2026\nRenderer: ")) << r.out;
    // A first run on the software renderer the test draws on takes the
    // retail look, and says why.
    EXPECT_NE(r.out.find(" (Gl)\nwindow: Morvek — gameplay preview | quick launcher\n"
                         "Geometry: 1280x720\nGraphics preset Original: "),
              std::string::npos)
        << r.out;
    EXPECT_TRUE(r.out.ends_with(" is a software renderer, which draws the modern presets too slowly\n")) << r.out;
    EXPECT_EQ(r.err, "Audio unavailable: Audio target 'none' not available\n");
    // Nothing was saved: no settings change and no progress.
    EXPECT_FALSE(fs::exists(home / "config" / "morvek-kelvash-dravel-pc" / "settings.json"));
}

// The script's start: the program (its arguments from `play` on) runs on
// the kit's disc until it has printed the renderer line; then `window` is
// the game window's identifier. What follows is the caller's; it ends with
// `finish(how)`, which waits for the exit and passes on the status and
// output.
const char* const kPlayPreludeStart =
    "def wait_for(prefix, seconds=120):\n"
    "    end = time.time() + seconds\n"
    "    while time.time() < end and p.poll() is None:\n"
    "        if any(l.startswith(prefix) for l in lines): return True\n"
    "        time.sleep(0.1)\n"
    "    return any(l.startswith(prefix) for l in lines)\n"
    "# The first refresh may already have added its ' | tick …' to the title.\n"
    "if wait_for('Renderer: '):\n"
    "    window = next((w for w in tool('search', '--name', 'Morvek').split()\n"
    "                   if tool('getwindowname', w).strip().startswith('Morvek \u2014 gameplay preview')), None)\n"
    "def grab_command():\n"
    "    # ffmpeg reading one frame of the window, as another X client sees it.\n"
    "    import os\n"
    "    geometry = tool('getwindowgeometry', window)\n"
    "    x, y = geometry.split('Position: ')[1].split()[0].split(',')\n"
    "    return ['ffmpeg', '-hide_banner', '-loglevel', 'error', '-y', '-f', 'x11grab', '-draw_mouse', '0',\n"
    "            '-grab_x', x, '-grab_y', y, '-video_size', '1280x720', '-i', os.environ['DISPLAY'], '-frames:v', '1']\n"
    "def wait_for_scene(attempts=20):\n"
    "    # A loaded machine may still be loading the mission under the shop's\n"
    "    # last frame (black with the tools strip): wait (a while at most)\n"
    "    # until the window shows a scene of many colours.\n"
    "    for attempt in range(attempts):\n"
    "        raw = window_pixels(window, 0, 0, 1280, 720)\n"
    "        if len(set(raw[i:i + 3] for i in range(0, len(raw) - 2, 3 * 997))) > 20: return True\n"
    "        time.sleep(0.5)\n"
    "    return False\n"
    "def changed_share(a, b, step):\n"
    "    # Of every `step`th pixel of two looks, the share whose three channels\n"
    "    # differ by more than 24 in sum; None for looks of other sizes or none.\n"
    "    if len(a) != len(b) or not a: return None\n"
    "    picked = range(0, len(a) - 2, 3 * step)\n"
    "    n = sum(abs(a[i] - b[i]) + abs(a[i + 1] - b[i + 1]) + abs(a[i + 2] - b[i + 2]) > 24 for i in picked)\n"
    "    return n / len(picked)\n"
    "def mission_settled(seconds=60):\n"
    "    # A loaded machine may hold the mission's first frame, unlike the next\n"
    "    # ones, for seconds: until the tick moves and two looks a second apart\n"
    "    # differ in under a twentieth of the sampled pixels.\n"
    "    look, at = window_pixels(window, 0, 0, 1280, 720), tick()\n"
    "    end = time.time() + seconds\n"
    "    while time.time() < end:\n"
    "        time.sleep(1)\n"
    "        now, now_at = window_pixels(window, 0, 0, 1280, 720), tick()\n"
    "        share = changed_share(look, now, 101)\n"
    "        if now_at > at and share is not None and share < 1 / 20: return True\n"
    "        look, at = now, now_at\n"
    "    lines.append('the mission did not settle\\n')\n"
    "    return False\n"
    "def playing():\n"
    "    # The title's tick stays 0 while the run is held in the launcher or the shop.\n"
    "    title = tool('getwindowname', window)\n"
    "    return ' | tick ' in title and ' | tick 0 |' not in title\n"
    "def tick():\n"
    "    # The title's tick, or -1 where the title shows none.\n"
    "    title = tool('getwindowname', window)\n"
    "    return int(title.split(' | tick ')[1].split()[0]) if ' | tick ' in title else -1\n"
    "def enter_mission(seconds=150):\n"
    "    # The keyboard road from the quick launcher into the mission: Return\n"
    "    # opens the front end's shop through the mission preparation, which\n"
    "    # saves the checkpoint; Return takes an item; Space proceeds. A loaded\n"
    "    # machine may drop a key sent before a screen is up, so each step is\n"
    "    # sent again until its effect shows.\n"
    "    end = time.time() + seconds\n"
    "    while time.time() < end:\n"
    "        tool('key', 'Return')\n"
    "        if wait_for('Saved ', 5): break\n"
    "    if not any(l.startswith('Saved ') for l in lines): lines.append('no checkpoint saved\\n')\n"
    "    while time.time() < end and not playing():\n"
    "        time.sleep(1)\n"
    "        tool('key', 'Return')\n"
    "        time.sleep(1)\n"
    "        tool('key', 'space')\n"
    "        for wait in range(10):\n"
    "            if playing(): break\n"
    "            time.sleep(0.5)\n"
    "def loudest(path, start=0):\n"
    "    # The largest magnitude among the 32-bit float samples the disk driver\n"
    "    # has written to `path` from byte `start` on, and how many bytes it has.\n"
    "    import array, os\n"
    "    try:\n"
    "        with open(path, 'rb') as f:\n"
    "            f.seek(start)\n"
    "            data = f.read()\n"
    "    except OSError:\n"
    "        return 0.0, 0\n"
    "    samples = array.array('f', data[:len(data) // 4 * 4])\n"
    "    return max(map(abs, samples), default=0.0), start + len(data)\n"
    "def until(condition, seconds=120):\n"
    "    end = time.time() + seconds\n"
    "    while time.time() < end and p.poll() is None:\n"
    "        if condition(): return True\n"
    "        time.sleep(0.2)\n"
    "    return condition()\n";
const std::string kPlayPrelude = morvek_test::kX11ProgramStart + std::string(kPlayPreludeStart) + morvek_test::kX11Finish;

// The script's checks that failed, one line each: a failure names them
// first, where a shortened log still shows them.
std::string failed_checks(const std::string& out) {
    std::string failed;
    std::size_t at = 0;
    while (at < out.size()) {
        const std::size_t end = std::min(out.find('\n', at), out.size());
        const std::string_view line(out.data() + at, end - at);
        if (line.ends_with(": NO")) failed.append(line).push_back('\n');
        at = end + 1;
    }
    return failed;
}

// The run's pictures that were taken, copied into the tests' output folder
// under their names there.
void keep_pictures(std::initializer_list<std::pair<fs::path, const char*>> pictures) {
    for (const auto& [from, to] : pictures)
        if (fs::exists(from)) fs::copy_file(from, morvek_test::output_dir() / to, fs::copy_options::overwrite_existing);
}

struct Played {
    morvek_test::RunResult result;
    fs::path data;  // the per-user data folder
};

// Runs the script's body after the prelude under a virtual X server, the program in
// a fresh home with `env` added.
Played play_under_xvfb(const morvek_test::TempDir& home, const std::string& body, const std::vector<std::string>& args,
                       const std::map<std::string, std::optional<std::string>>& env,
                       std::optional<fs::path> cwd = std::nullopt) {
    const morvek_test::KitReplayFiles kit = morvek_test::write_kit_replay(home / "kit");
    morvek_test::ProfiledProgram program(kit.profile_json);
    morvek_test::RunOptions o;
    o.env = child_env(home);
    for (const auto& [name, value] : env) o.env[name] = value;
    if (cwd) o.cwd = cwd->string();
    o.timeout_seconds = 240;
    std::vector<std::string> arguments = {program.path().string(), "play", kit.cue.string()};
    arguments.insert(arguments.end(), args.begin(), args.end());
    return {morvek_test::run(morvek_test::x11_script(kPlayPrelude + morvek_test::kX11WindowPixels + body, arguments), o),
            home / "data" / "morvek-kelvash-dravel-pc"};
}

// A silent run on mission 3 from the quick launcher, checked to end with
// success and with every note of the script holding.
Played noted_run(const morvek_test::TempDir& home, const std::string& body,
                 std::map<std::string, std::optional<std::string>> env) {
    env.emplace("SDL_AUDIODRIVER", "none");
    Played played = play_under_xvfb(home, body, {"--quick", "--mission", "3"}, env);
    EXPECT_EQ(played.result.status, 0) << played.result.out << played.result.err;
    EXPECT_EQ(failed_checks(played.result.out), "") << played.result.out << played.result.err;
    return played;
}

// The first milestone as a new user types it: Return opens the front end's
// shop through the mission preparation and saves the checkpoint, Return
// takes an item, Space proceeds into the mission, W walks, and the window's
// close button ends the run with success. The window's title tells whether
// the mission ran: its tick stays 0 while the run is held in the shop.
TEST(PlayWindow, TheKeyboardStartsTheKitMissionAndTheCloseButtonEndsTheRun) {
    if (!morvek_test::have_x11_tools() || !morvek_test::have_tool("ffmpeg"))
        GTEST_SKIP() << "Xvfb, python3, xdotool and ffmpeg are needed";
    const morvek_test::TempDir home;
    const std::string body =
        "if window:\n"
        "    tool('mousemove', '--window', window, '200', '200')\n"
        "    tool('windowfocus', '--sync', window)\n"
        "    time.sleep(3)\n"  // the first frames put the quick launcher up
        "    enter_mission()\n"
        "    # W held across a second of the mission's updates.\n"
        "    held = tick()\n"
        "    tool('keydown', 'w')\n"
        "    until(lambda: tick() >= held + 30, 60)\n"
        "    tool('keyup', 'w')\n"
        "    import os\n"
        "    wait_for_scene()\n"
        "    subprocess.run(grab_command() + ['-update', '1', os.environ['PLAYING_PICTURE']])\n"
        "    lines.append('title: ' + tool('getwindowname', window))\n"
        "finish(close)\n";
    const fs::path picture = home / "playing.png";
    const Played played = play_under_xvfb(home, body, {"--quick", "--mission", "3"},
                                          {{"SDL_AUDIODRIVER", "none"}, {"PLAYING_PICTURE", picture.string()}});
    const morvek_test::RunResult& r = played.result;
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const fs::path progress = played.data / "progress.sav";
    EXPECT_NE(r.out.find("Saved " + progress.string() + "\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.err.find("Press F5 to retry"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("no game window"), std::string::npos) << r.out;
    std::ifstream in(progress, std::ios::binary);
    const morvek_assets::Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto save = morvek_core::progress::save::Save::decode(bytes);
    ASSERT_TRUE(save.ok()) << save.error();
    EXPECT_EQ(save.value().mission, 3);

    // The mission is drawn: the kit's stage fills the window, where the
    // launcher showed no scene.
    EXPECT_EQ(r.out.find("title: Morvek \u2014 gameplay preview | tick 0 |"), std::string::npos)
        << "the mission did not run: " << r.out;
    const auto shown = morvek_test::read_png(picture);
    ASSERT_TRUE(shown) << "no picture of the window";
    ASSERT_EQ(shown->width, 1280u);
    ASSERT_EQ(shown->height, 720u);
    std::set<uint32_t> colours;
    size_t black = 0;
    for (size_t i = 0; i + 3 < shown->rgba.size(); i += 4) {
        const uint32_t rgb = uint32_t(shown->rgba[i]) << 16 | uint32_t(shown->rgba[i + 1]) << 8 | shown->rgba[i + 2];
        colours.insert(rgb);
        black += rgb == 0;
    }
    EXPECT_GT(colours.size(), 100u);
    EXPECT_LT(black, shown->rgba.size() / 4 / 2) << "mostly black" << r.out << r.err;
    fs::copy_file(picture, morvek_test::output_dir() / "xvfb_playing.png", fs::copy_options::overwrite_existing);
}

// The launcher's music, chosen by the shell's screen call, reaches SDL's
// disk audio driver: the file it writes is not silent.
TEST(PlayWindow, TheLaunchersMusicIsHeardThroughTheDiskDriver) {
    if (!morvek_test::have_x11_tools() || !morvek_test::have_tool("sox")) GTEST_SKIP() << "Xvfb, python3, xdotool and sox are needed";
    const morvek_test::TempDir home;
    const fs::path sound = home / "out.raw";
    const Played played = play_under_xvfb(home,
                                          // Until the driver has written a sound (or a while at most).
                                          "import os\n"
                                          "until(lambda: loudest(os.environ['SDL_DISKAUDIOFILE'])[0] > 0.01)\n"
                                          "finish(close)\n", {"--quick", "--mission", "3"},
                                          {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", sound.string()}});
    const morvek_test::RunResult& r = played.result;
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(r.out.starts_with("Audio output: ")) << r.out;
    ASSERT_TRUE(fs::exists(sound));
    const morvek_test::RunResult stat = morvek_test::run(
        {"sox", "-t", "raw", "-r", "48000", "-e", "floating-point", "-b", "32", "-c", "2", sound.string(), "-n", "stat"});
    ASSERT_EQ(stat.status, 0) << stat.err;
    // sox prints its figures on standard error: "Maximum amplitude:     0.25".
    const size_t at = stat.err.find("Maximum amplitude:");
    ASSERT_NE(at, std::string::npos) << stat.err;
    const double peak = std::stod(stat.err.substr(at + 18));
    EXPECT_GT(peak, 0.01) << stat.err;
}

// A mission is not silent either: what the disk driver writes from the
// moment the mission runs (the music its start event streams, its sounds)
// has a peak. Mission 2 is a copy of the kit's stage with a track of its own.
TEST(PlayWindow, AMissionIsHeardThroughTheDiskDriver) {
    if (!morvek_test::have_x11_tools() || !morvek_test::have_tool("sox") || !morvek_test::have_tool("ffmpeg"))
        GTEST_SKIP() << "Xvfb, python3, xdotool, sox and ffmpeg are needed";
    const morvek_test::TempDir home;
    const fs::path sound = home / "out.raw";
    const std::string body =
        "import os\n"
        "if window:\n"
        "    tool('windowfocus', '--sync', window)\n"
        "    enter_mission()\n"
        // The first mission frames may still be making the scene's shaders,
        // and the music starts on the first frame after its track is
        // decoded: listen once the mission has run a second of updates
        // after its first scene drawn.
        "    if playing() and wait_for_scene(120):\n"
        "        first = tick()\n"
        "        end = time.time() + 120\n"
        "        while time.time() < end and tick() < first + 30:\n"
        "            time.sleep(0.5)\n"
        "        if tick() < first + 30:\n"
        "            lines.append('the mission stood at tick %d\\n' % tick())\n"
        "        sound = os.environ['SDL_DISKAUDIOFILE']\n"
        "        start = os.path.getsize(sound)\n"
        "        lines.append('mission sound from %d\\n' % start)\n"
        "        # Until two seconds of it are written and it has a peak.\n"
        "        until(lambda: (lambda peak, size: peak > 0.01 and size > start + 2 * 48000 * 8)(\n"
        "            *loudest(sound, start // 8 * 8)))\n"
        "finish(close)\n";
    // The audio trace says on a failure which music the mission asked for.
    const Played played = play_under_xvfb(home, body, {"--quick", "--mission", "2"},
                                          {{"SDL_AUDIODRIVER", "disk"},
                                           {"SDL_DISKAUDIOFILE", sound.string()},
                                           {"MORVEK_AUDIO_TRACE", "1"}});
    const morvek_test::RunResult& r = played.result;
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const size_t line = r.out.find("mission sound from ");
    ASSERT_NE(line, std::string::npos) << "the mission did not run: " << r.out << r.err;
    EXPECT_EQ(r.out.find("the mission stood at tick"), std::string::npos) << r.out;
    // Whole stereo frames of 32-bit floats from there on.
    const size_t from = std::stoul(r.out.substr(line + 19)) / 8 * 8;
    std::ifstream in(sound, std::ios::binary);
    const std::string written{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_GT(written.size(), from + 48000 * 8) << "less than a second of the mission's sound";
    const fs::path mission = home / "mission.raw";
    morvek_test::write_text(mission, written.substr(from));
    const morvek_test::RunResult stat = morvek_test::run({"sox", "-t", "raw", "-r", "48000", "-e", "floating-point",
                                                          "-b", "32", "-c", "2", mission.string(), "-n", "stat"});
    ASSERT_EQ(stat.status, 0) << stat.err;
    const size_t at = stat.err.find("Maximum amplitude:");
    ASSERT_NE(at, std::string::npos) << stat.err;
    EXPECT_GT(std::stod(stat.err.substr(at + 18)), 0.01) << stat.err << r.err;
}

// Camera-relative play on a real window: dragging with the right button
// held turns the orbit camera around the player, and the window shows the
// stage from the new side.
TEST(PlayWindow, ARightDragTurnsTheOrbitCamera) {
    if (!morvek_test::have_x11_tools() || !morvek_test::have_tool("ffmpeg"))
        GTEST_SKIP() << "Xvfb, python3, xdotool and ffmpeg are needed";
    const morvek_test::TempDir home;
    morvek_pc::settings::Settings chosen;
    chosen.navigation.camera_relative = true;
    ASSERT_TRUE(morvek_pc::settings::store::Store(home / "config" / "morvek-kelvash-dravel-pc" / "settings.json")
                    .write(chosen)
                    .ok());
    const std::string body =
        "import os\n"
        "def grab(path):\n"
        "    subprocess.run(grab_command() + ['-update', '1', path])\n"
        "if window:\n"
        "    tool('mousemove', '--window', window, '640', '360')\n"
        "    tool('windowfocus', '--sync', window)\n"
        "    time.sleep(3)\n"
        "    enter_mission()\n"
        "    if not wait_for_scene(): lines.append('no scene before the drag\\n')\n"
        "    mission_settled()\n"  // else the camera's opening could pass for the turn
        "    grab(os.environ['BEFORE_PICTURE'])\n"
        "    tool('mousedown', '3')\n"
        "    time.sleep(2)\n"  // a loaded machine takes the pointer late; moves before that are lost
        "    for step in range(30):\n"
        "        tool('mousemove_relative', '--', '20', '0')\n"
        "        time.sleep(0.03)\n"
        "    time.sleep(0.3)\n"
        "    tool('mouseup', '3')\n"
        "    # Until a frame shows the turn: a quarter of every seventh pixel\n"
        "    # changed from the picture before (the check asks a fifth of all).\n"
        "    def rgb(path):\n"
        "        return subprocess.run(['ffmpeg', '-hide_banner', '-loglevel', 'error', '-i', path, '-f', 'rawvideo',\n"
        "                              '-pix_fmt', 'rgb24', '-'], capture_output=True).stdout\n"
        "    def raw():\n"
        "        return window_pixels(window, 0, 0, 1280, 720)\n"
        "    def turned(a, b):\n"
        "        share = changed_share(a, b, 7)\n"
        "        return share is not None and share > 1 / 4\n"
        "    first = rgb(os.environ['BEFORE_PICTURE'])\n"
        "    until(lambda: turned(first, raw()), 30)\n"
        "    grab(os.environ['AFTER_PICTURE'])\n"
        "finish(close)\n";
    const fs::path before = home / "before.png", after = home / "after.png";
    const Played played = play_under_xvfb(home, body, {"--quick", "--mission", "3"},
                                          {{"SDL_AUDIODRIVER", "none"},
                                           {"BEFORE_PICTURE", before.string()},
                                           {"AFTER_PICTURE", after.string()}});
    const morvek_test::RunResult& r = played.result;
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err.find("Press F5 to retry"), std::string::npos) << r.err;
    const auto a = morvek_test::read_png(before);
    const auto b = morvek_test::read_png(after);
    ASSERT_TRUE(a && b) << "no pictures of the window" << r.out << r.err;
    ASSERT_EQ(a->rgba.size(), b->rgba.size());
    size_t changed = 0, black = 0;
    for (size_t i = 0; i + 3 < a->rgba.size(); i += 4) {
        int diff = 0;
        for (size_t c = 0; c < 3; ++c) diff += std::abs(int(a->rgba[i + c]) - int(b->rgba[i + c]));
        changed += diff > 24;
        black += a->rgba[i] == 0 && a->rgba[i + 1] == 0 && a->rgba[i + 2] == 0;
    }
    const size_t pixels = a->rgba.size() / 4;
    EXPECT_LT(black, pixels / 2) << "mostly black before the drag" << r.out << r.err;
    EXPECT_GT(changed, pixels / 5) << "the view did not turn";
    fs::copy_file(before, morvek_test::output_dir() / "xvfb_orbit_before.png", fs::copy_options::overwrite_existing);
    fs::copy_file(after, morvek_test::output_dir() / "xvfb_orbit_after.png", fs::copy_options::overwrite_existing);
}

// The script's helpers for pictures: `middle()` is the window's middle
// third, where the stand-in windows sit; `changes(key, before)` presses the
// key once and waits until the middle is no longer `before`.
const char* const kPictureHelpers =
    "def raw():\n"
    "    r = window_pixels(window, 0, 0, 1280, 720)\n"
    "    return r if len(r) == 1280 * 720 * 3 else bytes(1280 * 720 * 3)\n"
    "def middle():\n"
    "    r = raw()\n"
    "    return b''.join(r[(y * 1280 + 320) * 3:(y * 1280 + 960) * 3] for y in range(180, 540))\n"
    "def settle(seconds=1.0):\n"
    "    # The middle once two grabs agree (a key's effect drawn).\n"
    "    last = middle()\n"
    "    end = time.time() + 30\n"
    "    while time.time() < end:\n"
    "        time.sleep(seconds)\n"
    "        now = middle()\n"
    "        if now == last: return now\n"
    "        last = now\n"
    "    return last\n"
    "def title_shown(r):\n"
    "    # The front end's title: its GUI buttons below the key help (right of\n"
    "    # the folded tools button every front-end page has at the bottom left).\n"
    "    return sum(1 for y in range(660, 720, 2) for x in range(160, 1280, 2)\n"
    "               if all(abs(a - b) < 16 for a, b in zip(r[(y * 1280 + x) * 3:(y * 1280 + x) * 3 + 3], (26, 60, 100)))) > 100\n"
    "def changes(key, before, seconds=30, shown=None):\n"
    "    # A screen that never holds still (the title's artwork moves) is\n"
    "    # taken once `shown` sees what the next step needs instead.\n"
    "    tool('key', key)\n"
    "    end = time.time() + seconds\n"
    "    while time.time() < end:\n"
    "        time.sleep(0.5)\n"
    "        if middle() != before:\n"
    "            if shown is None: return settle()\n"
    "            end = time.time() + 30\n"
    "            while time.time() < end and not shown(raw()): time.sleep(0.5)\n"
    "            return middle()\n"
    "    return None\n"
    "def note(what, ok):\n"
    "    lines.append(what + (': yes' if ok else ': NO') + '\\n')\n";

// Every key and button that reaches a window not built yet answers, and
// none leaves the menus dead: on the quick launcher the arrows move its
// cursor before and after F6; F1 opens and closes the settings window and
// F7 the randomizer's stand-in;
// the tools panel's "Level Studio" opens the studio and its "Exit studio"
// leaves it; in the item shop
// the folded panel's "Tools…" opens it and its "Quick launcher" leads to
// the quick launcher, whose Escape
// reaches the title, where Space still answers.
TEST(PlayWindow, NoKeyOrButtonLeavesADeadScreen) {
    if (!morvek_test::have_x11_tools() || !morvek_test::have_tool("ffmpeg"))
        GTEST_SKIP() << "Xvfb, python3, xdotool and ffmpeg are needed";
    const morvek_test::TempDir home;
    const std::string body = std::string(kPictureHelpers) +
        "import os\n"
        "if window:\n"
        "    tool('mousemove', '--window', window, '640', '700')\n"
        "    tool('windowfocus', '--sync', window)\n"
        "    def colours(picture): return len(set(picture[i:i + 3] for i in range(0, len(picture) - 2, 3 * 61)))\n"
        "    # A loaded machine may still be preparing shaders behind a blank window.\n"
        "    end = time.time() + 90\n"
        "    while time.time() < end and colours(middle()) <= 4: time.sleep(0.5)\n"
        "    launcher = settle()\n"
        "    note('the launcher is drawn', colours(launcher) > 4)\n"
        "    subprocess.run(grab_command() + ['-update', '1', os.environ['LAUNCHER_PICTURE']])\n"
        "    moved = changes('Down', launcher)\n"
        "    note('Down moves the cursor', moved is not None)\n"
        "    back = changes('F6', moved or launcher)\n"
        "    note('F6 puts it back on Start', back == launcher)\n"
        "    note('Down after F6', changes('Down', launcher) is not None)\n"
        "    note('Up after F6', changes('Up', moved or launcher) == launcher)\n"
        "    opened = changes('F1', launcher)\n"
        "    note('F1 shows the settings window', opened is not None)\n"
        "    subprocess.run(grab_command() + ['-update', '1', os.environ['SETTINGS_PICTURE']])\n"
        "    note('F1 closes it', changes('F1', opened or launcher) == launcher)\n"
        "    opened = changes('F7', launcher)\n"
        "    note('F7 shows the randomizer stand-in', opened is not None)\n"
        "    note('Escape closes it', changes('Escape', opened or launcher) == launcher)\n"
        "    x, y = os.environ['STUDIO_BUTTON'].split(',')\n"
        "    tool('mousemove', '--window', window, x, y)\n"
        "    time.sleep(0.5)\n"
        "    tool('click', '1')\n"
        "    end = time.time() + 60\n"
        "    while time.time() < end and middle() == launcher: time.sleep(0.5)\n"
        "    studio = settle()\n"
        "    note('the panel\\'s Level Studio opens the studio', studio != launcher)\n"
        "    x, y = os.environ['EXIT_STUDIO_BUTTON'].split(',')\n"
        "    tool('mousemove', '--window', window, x, y)\n"
        "    time.sleep(0.5)\n"
        "    tool('click', '1')\n"
        "    end = time.time() + 60\n"
        "    while time.time() < end and middle() == studio: time.sleep(0.5)\n"
        "    note('Exit studio leaves it', settle() != studio)\n"
        "    tool('mousemove', '--window', window, '640', '700')\n"
        "    # Into the item shop: Return on Start prepares the mission.\n"
        "    end = time.time() + 120\n"
        "    while time.time() < end:\n"
        "        tool('key', 'Return')\n"
        "        if wait_for('Saved ', 5): break\n"
        "    time.sleep(3)\n"
        "    shop = settle()\n"
        "    subprocess.run(grab_command() + ['-update', '1', os.environ['SHOP_PICTURE']])\n"
        "    # Below the shop's picture the panel is folded: its button opens it.\n"
        "    for button in ('TOOLS_BUTTON', 'LAUNCHER_BUTTON'):\n"
        "        x, y = os.environ[button].split(',')\n"
        "        tool('mousemove', '--window', window, x, y)\n"
        "        time.sleep(0.5)\n"
        "        tool('click', '1')\n"
        "        time.sleep(3)\n"
        "    end = time.time() + 30\n"
        "    while time.time() < end and middle() == shop: time.sleep(0.5)\n"
        "    again = settle()\n"
        "    note('the panel button leads to the launcher', again != shop)\n"
        "    tool('mousemove', '--window', window, '640', '700')\n"
        "    title = changes('Escape', again, shown=title_shown)\n"
        "    note('Escape after the panel button', title is not None)\n"
        "    # The last step: its first change is the answer.\n"
        "    note('Space on the title', changes('space', title or again, shown=lambda r: True) is not None)\n"
        "finish(close)\n";
    const fs::path launcher = home / "launcher.png", settings = home / "settings.png", shop = home / "shop.png";
    // The panel at (14, 14): its heading, then the Randomizer, Level Studio
    // and Quick launcher buttons, 42 points high, 50 apart. Below the shop's
    // picture it is folded into "Tools…" at the bottom left, and opens
    // above it.
    const Played played = play_under_xvfb(home, body, {"--quick", "--mission", "3"},
                                          {{"SDL_AUDIODRIVER", "none"},
                                           {"LAUNCHER_PICTURE", launcher.string()},
                                           {"SETTINGS_PICTURE", settings.string()},
                                           {"SHOP_PICTURE", shop.string()},
                                           {"STUDIO_BUTTON", "120,122"},
                                           {"EXIT_STUDIO_BUTTON", "826,24"},
                                           {"TOOLS_BUTTON", "45,687"},
                                           {"LAUNCHER_BUTTON", "150,644"}});
    const morvek_test::RunResult& r = played.result;
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(failed_checks(r.out), "") << r.out << r.err;
    EXPECT_NE(r.out.find("Escape after the panel button: yes"), std::string::npos) << r.out << r.err;
    keep_pictures({{launcher, "xvfb_launcher.png"}, {settings, "xvfb_settings.png"}, {shop, "xvfb_shop.png"}});
}

// The checkpoint that Return on the quick launcher's Start saves fails on
// a folder made where the progress file goes: the item shop stays drawn,
// keys other than F5 wait, F5 fails again while the folder is there, and
// once it is gone F5 writes the file whole and the shop is still drawn.
TEST(PlayWindow, AFailedProgressSaveKeepsTheShopDrawnAndF5RetriesIt) {
    if (!morvek_test::have_x11_tools() || !morvek_test::have_tool("ffmpeg"))
        GTEST_SKIP() << "Xvfb, python3, xdotool and ffmpeg are needed";
    const morvek_test::TempDir home;
    const fs::path progress = home / "data" / "morvek-kelvash-dravel-pc" / "progress.sav";
    const std::string body = std::string(kPictureHelpers) +
        "import os\n"
        "progress = os.environ['PROGRESS']\n"
        "def colours(picture): return len(set(picture[i:i + 3] for i in range(0, len(picture) - 2, 3 * 61)))\n"
        "def lit(picture):\n"
        "    # The share of every 61st pixel that is not (nearly) black.\n"
        "    picked = range(0, len(picture) - 2, 3 * 61)\n"
        "    return sum(picture[i] + picture[i + 1] + picture[i + 2] > 45 for i in picked) / len(picked)\n"
        "def shop_drawn(seconds=60):\n"
        "    end = time.time() + seconds\n"
        "    while time.time() < end:\n"
        "        if lit(middle()) > 0.5: return True\n"
        "        time.sleep(0.5)\n"
        "    return False\n"
        "if window:\n"
        "    tool('mousemove', '--window', window, '640', '700')\n"
        "    tool('windowfocus', '--sync', window)\n"
        "    end = time.time() + 90\n"
        "    while time.time() < end and colours(middle()) <= 4: time.sleep(0.5)\n"
        "    os.makedirs(progress)\n"
        "    # Return on Start prepares the mission and its save fails; the\n"
        "    # Returns after it (for a key a loaded machine dropped) are ignored.\n"
        "    for press in range(4):\n"
        "        tool('key', 'Return')\n"
        "        time.sleep(2)\n"
        "    note('the shop is drawn under the failure', shop_drawn())\n"
        "    subprocess.run(grab_command() + ['-update', '1', os.environ['FAILED_PICTURE']])\n"
        "    note('nothing saved yet', not any(l.startswith('Saved ') for l in lines))\n"
        "    tool('key', 'F5')\n"
        "    time.sleep(2)\n"
        "    note('F5 on the folder saves nothing', not any(l.startswith('Saved ') for l in lines))\n"
        "    note('the shop is drawn after the failed retry', shop_drawn())\n"
        "    os.rmdir(progress)\n"
        "    tool('key', 'F5')\n"
        "    note('F5 saves', wait_for('Saved ', 30))\n"
        "    note('the shop is drawn after the save', shop_drawn())\n"
        "    subprocess.run(grab_command() + ['-update', '1', os.environ['SAVED_PICTURE']])\n"
        "finish(close)\n";
    const fs::path failed = home / "failed.png", saved = home / "saved.png";
    const Played played = noted_run(
        home, body,
        {{"PROGRESS", progress.string()}, {"FAILED_PICTURE", failed.string()}, {"SAVED_PICTURE", saved.string()}});
    const morvek_test::RunResult& r = played.result;
    EXPECT_NE(r.out.find("F5 saves: yes"), std::string::npos) << r.out << r.err;
    // The save and its retry each named the file; the second one wrote it.
    const std::string line = ": Save " + progress.string() + ": ";
    size_t failures = 0;
    for (size_t at = r.err.find(line); at != std::string::npos; at = r.err.find(line, at + 1)) ++failures;
    EXPECT_EQ(failures, 2u) << r.err;
    EXPECT_NE(r.err.find(". Press F5 to retry.\n"), std::string::npos) << r.err;
    std::ifstream in(progress, std::ios::binary);
    const morvek_assets::Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto save = morvek_core::progress::save::Save::decode(bytes);
    ASSERT_TRUE(save.ok()) << save.error();
    EXPECT_EQ(save.value().mission, 3);
    keep_pictures({{failed, "xvfb_failed_save.png"}, {saved, "xvfb_retried_save.png"}});
}

// F11 and F12 in the kit mission: "Saved state …" and "Loaded state …" are
// printed once and drawn over the game at the bottom left. The run's
// XDG_CONFIG_HOME is relative, which no part of the program (no library
// either) may write under: the run's current folder stays empty.
TEST(PlayWindow, SaveAndLoadStateNoticesAreSeen) {
    if (!morvek_test::have_x11_tools() || !morvek_test::have_tool("ffmpeg"))
        GTEST_SKIP() << "Xvfb, python3, xdotool and ffmpeg are needed";
    const morvek_test::TempDir home;
    const fs::path folder = home / "cwd";
    fs::create_directories(folder);
    const std::string body = std::string(kPictureHelpers) +
        "import os\n"
        "def band():\n"
        "    # Around where the notice sits (6 to 606 points in, 72 up from the\n"
        "    # lower sixth the HUD keeps), with room for a grab some rows off.\n"
        "    r = raw()\n"
        "    return [r[(y * 1280 + x) * 3:(y * 1280 + x) * 3 + 3] for y in range(480, 600) for x in range(6, 606)]\n"
        "def dark(pixels):\n"
        "    return sum(1 for p in pixels if max(p) < 48)\n"
        "def bright(pixels):\n"
        "    return sum(1 for p in pixels if min(p) > 200)\n"
        "if window:\n"
        "    tool('mousemove', '--window', window, '640', '360')\n"
        "    tool('windowfocus', '--sync', window)\n"
        "    time.sleep(3)\n"
        "    enter_mission()\n"
        "    wait_for_scene(120)\n"  // the first mission frame may still be making shaders
        "    time.sleep(6)\n"  // the shop's notices, if any, are gone
        "    mission_settled()\n"  // the first frame is dark in the band
        "    before = band()\n"
        "    tool('key', 'F11')\n"
        "    note('F11 prints its notice', wait_for('Saved state ', 20))\n"
        "    def drawn(shown):\n"
        "        return dark(shown) > dark(before) + 200 and bright(shown) > bright(before) + 20\n"
        "    # A loaded machine may present the frame with the notice a while\n"
        "    # after the terminal line: look again until it shows (or time runs out).\n"
        "    end = time.time() + 20\n"
        "    while True:\n"
        "        time.sleep(1)\n"
        "        shown = band()\n"
        "        if drawn(shown) or time.time() > end: break\n"
        "    subprocess.run(grab_command() + ['-update', '1', os.environ['SAVED_PICTURE']])\n"
        "    note('the saved notice is drawn (band dark %d -> %d, bright %d -> %d)'\n"
        "         % (dark(before), dark(shown), bright(before), bright(shown)), drawn(shown))\n"
        "    tool('key', 'F12')\n"
        "    note('F12 prints its notice', wait_for('Loaded state ', 20))\n"
        "finish(close)\n";
    const fs::path saved = home / "saved.png";
    const Played played = play_under_xvfb(home, body, {"--quick", "--mission", "3"},
                                          {{"SAVED_PICTURE", saved.string()},
                                           {"SDL_AUDIODRIVER", std::nullopt},
                                           {"XDG_CONFIG_HOME", "rel"},
                                           {"XDG_CACHE_HOME", "rel-cache"}},
                                          folder);
    const morvek_test::RunResult& r = played.result;
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(failed_checks(r.out), "") << r.out << r.err;
    EXPECT_NE(r.out.find("\nSaved state 1 \u00b7 M3 \u00b7 tick "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nLoaded state 1 \u00b7 F3 to resume\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Saved state "), r.out.rfind("Saved state ")) << "printed once: " << r.out;
    const std::vector<std::string> left = morvek_test::folder_names(folder);
    EXPECT_TRUE(left.empty()) << "left in the current folder: " << (left.empty() ? "" : left.front());
    if (fs::exists(saved))
        fs::copy_file(saved, morvek_test::output_dir() / "xvfb_saved_state.png", fs::copy_options::overwrite_existing);
}

// Without a display `play` ends at once with status 1: no help text, no
// renderer line, and the message names the drivers SDL tried and the two
// variables that name a display.
TEST(PlayWindow, WithoutADisplayPlayEndsAtOnce) {
    const morvek_test::TempDir home;
    const morvek_test::KitReplayFiles kit = morvek_test::write_kit_replay(home / "kit");
    morvek_test::ProfiledProgram program(kit.profile_json);
    morvek_test::RunOptions o;
    o.env = child_env(home);
    o.env["SDL_AUDIODRIVER"] = "none";
    o.env["DISPLAY"] = std::nullopt;
    o.timeout_seconds = 120;
    const morvek_test::RunResult r = morvek_test::run({program.path().string(), "play", kit.cue.string()}, o);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    // Wayland's client library may say why it found none first.
    EXPECT_NE(r.err.find("No display found: SDL's video drivers ("), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("DISPLAY is unset and WAYLAND_DISPLAY is unset"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("offscreen"), std::string::npos) << r.err;
}

}  // namespace

// Without --quick the program opens on the front end: the opening movie,
// skipped with Return, gives way to the kit's title, shown at 4:3 above its
// caption, key help and the title's two buttons; Return twice reaches the
// character page and Escape comes back to the title.
TEST(PlayWindow, TheFrontEndsTitleIsShownAndTheKeysMoveThroughItsPages) {
    if (!morvek_test::have_x11_tools() || !morvek_test::have_tool("ffmpeg"))
        GTEST_SKIP() << "Xvfb, python3, xdotool and ffmpeg are needed";
    const morvek_test::TempDir home;
    // A settings file of the defaults: not a first run, whose preset would
    // follow the software renderer the test draws on.
    ASSERT_TRUE(morvek_pc::settings::store::Store(home / "config" / "morvek-kelvash-dravel-pc" / "settings.json")
                    .write(morvek_pc::settings::Settings{})
                    .ok());
    const std::string body =
        "import os\n"
        "def grab():\n"
        "    geometry = tool('getwindowgeometry', window)\n"
        "    x, y = geometry.split('Position: ')[1].split()[0].split(',')\n"
        "    return ['ffmpeg', '-hide_banner', '-loglevel', 'error', '-f', 'x11grab', '-draw_mouse', '0',\n"
        "            '-grab_x', x, '-grab_y', y, '-video_size', '1280x720', '-i', os.environ['DISPLAY'],\n"
        "            '-frames:v', '1']\n"
        "def raw():\n"
        "    r = window_pixels(window, 0, 0, 1280, 720)\n"
        "    return r if len(r) == 1280 * 720 * 3 else bytes(1280 * 720 * 3)\n"
        "def at(r, x, y):\n"
        "    i = (y * 1280 + x) * 3\n"
        "    return r[i], r[i + 1], r[i + 2]\n"
        "def buttons(r):\n"
        "    # The title's button row: GUI buttons below the key help (right of\n"
        "    # the folded tools button every front-end page has at the bottom left).\n"
        "    n = sum(1 for y in range(660, 720, 2) for x in range(160, 1280, 2)\n"
        "            if all(abs(a - b) < 16 for a, b in zip(at(r, x, y), (26, 60, 100))))\n"
        "    return n > 100\n"
        "def wait_page(title, key=None, seconds=150):\n"
        "    # Until the page has the title's buttons or not, pressing `key` to\n"
        "    # get there (Return skips the opening movie, Escape leaves the\n"
        "    # character page); again only when a slow machine has not moved\n"
        "    # 30 s after the last press, since a page ignores commands for its\n"
        "    # first ticks and a second Return on the title would open its menu.\n"
        "    end = time.time() + seconds\n"
        "    pressed = 0\n"
        "    while time.time() < end and p.poll() is None:\n"
        "        if buttons(raw()) == title: return True\n"
        "        if key and time.time() - pressed > 30:\n"
        "            tool('key', key)\n"
        "            pressed = time.time()\n"
        "        time.sleep(0.3)\n"
        "    return False\n"
        "if window:\n"
        "    tool('mousemove', '--window', window, '640', '300')\n"
        "    tool('windowfocus', '--sync', window)\n"
        "    if not wait_page(True, 'Return'): lines.append('no title\\n')\n"
        "    time.sleep(0.5)\n"
        "    subprocess.run(grab() + ['-update', '1', os.environ['TITLE_PICTURE']])\n"
        "    tool('key', 'Return')\n"
        "    time.sleep(1)\n"
        "    tool('key', 'Return')\n"
        "    if not wait_page(False): lines.append('no character page\\n')\n"
        "    time.sleep(0.5)\n"
        "    subprocess.run(grab() + ['-update', '1', os.environ['CHARACTER_PICTURE']])\n"
        "    if not wait_page(True, 'Escape'): lines.append('no title after Escape\\n')\n"
        "finish(close if p.poll() is None else lambda: lines.append('ended early\\n'))\n";
    const fs::path title = home / "title.png";
    const fs::path characters = home / "characters.png";
    const Played played = play_under_xvfb(
        home, body, {},
        {{"SDL_AUDIODRIVER", "none"}, {"TITLE_PICTURE", title.string()}, {"CHARACTER_PICTURE", characters.string()}});
    const morvek_test::RunResult& r = played.result;
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    for (const char* missing :
         {"no game window", "no title", "no character page", "no title after Escape", "ended early"})
        EXPECT_EQ(r.out.find(missing), std::string::npos) << r.out << r.err;

    const auto shown = morvek_test::read_png(title);
    ASSERT_TRUE(shown) << "no picture of the window";
    ASSERT_EQ(shown->width, 1280u);
    ASSERT_EQ(shown->height, 720u);
    fs::copy_file(title, morvek_test::output_dir() / "xvfb_title.png", fs::copy_options::overwrite_existing);
    if (fs::exists(characters))
        fs::copy_file(characters, morvek_test::output_dir() / "xvfb_characters.png",
                      fs::copy_options::overwrite_existing);
    const auto lit = [&](size_t x, size_t y) {
        const size_t i = (y * shown->width + x) * 4;
        return shown->rgba[i] + shown->rgba[i + 1] + shown->rgba[i + 2] > 30;
    };
    // The picture: a 4:3 box as high as the window less the title's strip
    // of 100, centred across, on black.
    size_t left = 0, right = 0, bottom = 0;
    for (size_t x = 0; x < shown->width; ++x)
        if (lit(x, 300)) {
            if (right == 0) left = x;
            right = x + 1;
        }
    for (size_t y = 0; y < 646; ++y)  // down to the key help, left of the caption
        if (lit(400, y)) bottom = y + 1;
    EXPECT_NEAR(double(bottom), 620.0, 1.5);
    EXPECT_NEAR(double(right - left), 620.0 * 4 / 3, 2.5);
    EXPECT_NEAR(double(left + right) / 2, 640.0, 1.5);
    // Painted from the disc's title artwork: more than one colour inside.
    std::set<uint32_t> colours;
    for (size_t y = 0; y < 620; y += 3)
        for (size_t x = left; x < right; x += 3) {
            const size_t i = (y * shown->width + x) * 4;
            colours.insert(uint32_t(shown->rgba[i]) << 16 | uint32_t(shown->rgba[i + 1]) << 8 | shown->rgba[i + 2]);
        }
    EXPECT_GT(colours.size(), 3u);
    // The caption and the key help: light text on the two lines below it.
    const auto text_in = [&](size_t top, size_t end) {
        size_t n = 0;
        for (size_t y = top; y < end; ++y)
            for (size_t x = 0; x < shown->width; ++x) {
                const size_t i = (y * shown->width + x) * 4;
                n += shown->rgba[i] > 150 && shown->rgba[i + 1] > 150 && shown->rgba[i + 2] > 150;
            }
        return n;
    };
    EXPECT_GT(text_in(624, 646), 50u) << "no caption";
    EXPECT_GT(text_in(648, 672), 200u) << "no key help";
}

// F1 over the quick launcher with an unreadable settings.json: the
// "Settings & tools" window with the start's refusal on its status line;
// Tab and Shift+Tab step the pages there and back; the arrows step "Master
// volume" down to 95; a Ctrl+click on its slider, "35" typed and Return
// keep 35; F1 closes it.
TEST(PlayWindow, F1OpensTheSettingsWindowAndItsKeysAndTypedTextChangeASetting) {
    if (!morvek_test::have_x11_tools() || !morvek_test::have_tool("ffmpeg"))
        GTEST_SKIP() << "Xvfb, python3, xdotool and ffmpeg are needed";
    const morvek_test::TempDir home;
    const fs::path config = home / "config" / "morvek-kelvash-dravel-pc";
    fs::create_directories(config);
    ASSERT_TRUE(morvek_test::write_text(config / "settings.json", "{ not json"));
    const std::vector<morvek_pc::settings::menu::Row> rows = morvek_pc::settings::menu::rows(
        morvek_pc::settings::menu::Page::General, {}, morvek_pc::debug::Debug::defaults(), false);
    size_t volume = 0;
    while (volume < rows.size() && rows[volume].item.kind() != morvek_pc::settings::menu::Item::Kind::MasterVolume)
        ++volume;
    ASSERT_LT(volume, rows.size());
    const std::string body = std::string(kPictureHelpers) +
        "import os\n"
        "if window:\n"
        "    tool('mousemove', '--window', window, '1200', '700')\n"
        "    tool('windowfocus', '--sync', window)\n"
        "    # At once: the notice stays five seconds while the window is closed.\n"
        "    start = middle()\n"
        "    opened = changes('F1', start)\n"
        "    note('F1 opens the window', opened is not None)\n"
        "    time.sleep(1)\n"
        "    opened = settle()\n"
        "    subprocess.run(grab_command() + ['-update', '1', os.environ['SETTINGS_PICTURE']])\n"
        "    paged = changes('Tab', opened)\n"
        "    note('Tab shows the next page', paged is not None)\n"
        "    # Back on General (the update line under its check box may have moved on).\n"
        "    back = changes('shift+Tab', paged or opened)\n"
        "    note('Shift+Tab shows another page again', back is not None and back != paged)\n"
        "    for i in range(int(os.environ['VOLUME_ROW'])):\n"
        "        tool('key', 'Down')\n"
        "        time.sleep(0.2)\n"
        "    import json\n"
        "    def volume():\n"
        "        try: return json.load(open(os.environ['SETTINGS_FILE'])).get('volume')\n"
        "        except (OSError, ValueError): return None\n"
        "    tool('key', 'Left')\n"
        "    # Until the step is saved (or a while at most), and drawn.\n"
        "    until(lambda: volume() not in (None, 100), 30)\n"
        "    settle()\n"
        "    subprocess.run(grab_command() + ['-update', '1', os.environ['VOLUME_PICTURE']])\n"
        "    lines.append('volume after Left: %s\\n' % volume())\n"
        "    # The selected row's label is drawn in its own colour: a Ctrl+click\n"
        "    # on its slider starts typing, and the typed text is its value.\n"
        "    r = raw()\n"
        "    rows = [y for y in range(44, 696) if any(r[(y * 1280 + x) * 3:(y * 1280 + x) * 3 + 3] == bytes([234, 198, 133])\n"
        "                                            for x in range(168, 360))]\n"
        "    note('the selected row is seen', bool(rows))\n"
        "    if rows:\n"
        "        y = str((rows[0] + rows[-1]) // 2)\n"
        "        tool('mousemove', '--window', window, '490', y)\n"
        "        time.sleep(0.5)\n"
        "        # Held until the slider has turned into a text field: the GUI\n"
        "        # reads Ctrl once per frame, and frames may be seconds apart.\n"
        "        before = middle()\n"
        "        tool('keydown', 'ctrl')\n"
        "        time.sleep(1.5)\n"
        "        tool('mousedown', '1')\n"
        "        end = time.time() + 30\n"
        "        while time.time() < end and middle() == before: time.sleep(0.5)\n"
        "        tool('mouseup', '1')\n"
        "        settle()\n"
        "        tool('keyup', 'ctrl')\n"
        "        settle()\n"
        "        tool('type', '--delay', '300', '35')\n"
        "        settle()\n"
        "        # A press the GUI must see down in a frame: held until the typed\n"
        "        # value is kept (or a while at most).\n"
        "        tool('keydown', 'Return')\n"
        "        until(lambda: volume() == 35, 30)\n"
        "        tool('keyup', 'Return')\n"
        "    note('the typed volume is kept', volume() == 35)\n"
        "    tool('mousemove', '--window', window, '1200', '700')\n"
        "    tool('key', 'F1')\n"
        "    time.sleep(1)\n"
        "    closed = settle()\n"
        "    note('F1 closes it', closed != opened)\n"
        "finish(close)\n";
    const fs::path shown = home / "settings.png", stepped = home / "volume.png";
    const Played played = noted_run(home, body,
                                    {{"SETTINGS_PICTURE", shown.string()},
                                     {"VOLUME_PICTURE", stepped.string()},
                                     {"VOLUME_ROW", std::to_string(volume)},
                                     {"SETTINGS_FILE", (config / "settings.json").string()}});
    const morvek_test::RunResult& r = played.result;
    keep_pictures({{shown, "xvfb_settings_window.png"}, {stepped, "xvfb_settings_volume.png"}});
    const auto picture = morvek_test::read_png(shown);
    ASSERT_TRUE(picture) << "no picture of the window";
    ASSERT_EQ(picture->width, 1280u);
    // Pixels near `rgb` inside the window's default rectangle, (24, 24) to
    // (634, 696), between rows `top` and `bottom`.
    const auto near = [&](uint32_t rgb, uint32_t top, uint32_t bottom) {
        size_t n = 0;
        for (uint32_t y = top; y < bottom; ++y)
            for (uint32_t x = 24; x < 634; ++x) {
                const uint8_t* p = &picture->rgba[(size_t(y) * picture->width + x) * 4];
                const auto close = [](int a, int b) { return a - b <= 4 && b - a <= 4; };
                n += close(p[0], int(rgb >> 16)) && close(p[1], int((rgb >> 8) & 0xFF)) && close(p[2], int(rgb & 0xFF));
            }
        return n;
    };
    // The focused title bar, ImGui's dark style, along the top.
    EXPECT_GT(near(0x294A7A, 24, 44), 5000u) << "no title bar";
    // The status line's glyphs in their colour, under the page body.
    EXPECT_GT(near(0xE7B368, 44, 696), 60u) << "no status line";
    const auto saved = morvek_pc::settings::store::Store(config / "settings.json").load();
    ASSERT_TRUE(saved.ok()) << saved.error();
    // One step down from the default, then the typed value.
    EXPECT_NE(r.out.find("volume after Left: 95\n"), std::string::npos) << r.out;
    EXPECT_EQ(saved.value().volume, 35);
}

