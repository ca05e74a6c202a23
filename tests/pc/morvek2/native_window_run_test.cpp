// The built program's second-game window on a real X server: the kit's
// disc opened with play-m2-jp, keys moving the player, the frames showing
// the map and the close button ending the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "pc/debug/debug.h"
#include "pc/settings/menu.h"
#include "pc/settings/presets.h"
#include "pc/settings/store.h"
#include "pc/settings_rows/rows.h"
#include "tests/support/files.h"
#include "tests/support/morvek2_kit.h"
#include "tests/support/png_reader.h"
#include "tests/support/png_writer.h"
#include "tests/support/process.h"
#include "tests/support/x11_script.h"
#include "tests/support/profiled_program.h"
#include "tests/support/screenshot_names.h"
#include "tests/support/test_paths.h"
#include "tests/support/x11_grab.h"

namespace morvek2_window_run {
namespace {

namespace fs = std::filesystem;

// The program's environment in a fresh home, without the leak check (the
// GL driver GLX loads keeps what it keeps) and without audio.
std::map<std::string, std::optional<std::string>> child_env(const morvek_test::TempDir& home) {
    return {{"ASAN_OPTIONS", "detect_leaks=0"},
            {"HOME", home.path().string()},
            {"XDG_CONFIG_HOME", (home / "config").string()},
            {"XDG_DATA_HOME", (home / "data").string()},
            {"MORVEK_DISC_CACHE", (home / "cache").string()},
            {"MORVEK_SETTINGS", std::nullopt},
            {"MORVEK_PRESETS", std::nullopt},
            {"MORVEK_SCREENSHOTS", (home / "shots").string()},
            {"SDL_AUDIODRIVER", "none"},
            {"SDL_VIDEODRIVER", std::nullopt},
            {"WAYLAND_DISPLAY", std::nullopt}};
}

// The script's start: the program (its arguments from play-m2-jp on) runs
// on the kit's disc until its window shows; `shot` presses F9 and waits for
// the new picture, `shot_at` takes pictures until the simulation reached a
// tick, `finish` sends the close request and passes on the exit.
const char* const kPreludeStart =
    "shots = os.environ['MORVEK_SCREENSHOTS']\n"
    "for attempt in range(480):\n"
    "    if p.poll() is not None: break\n"
    "    window = next((w for w in tool('search', '--name', 'Morvek 2 JP').split()\n"
    "                   if tool('getwindowname', w).startswith('Morvek 2 JP \\u2014 native integration preview')), None)\n"
    "    if window: break\n"
    "    time.sleep(0.5)\n"
    "def pictures():\n"
    "    # A picture being written is a temporary file renamed when whole: it\n"
    "    # may be gone between the listing and its look.\n"
    "    if not os.path.isdir(shots): return set()\n"
    "    seen = set()\n"
    "    for n in os.listdir(shots):\n"
    "        try: seen.add((n, os.stat(os.path.join(shots, n)).st_mtime_ns))\n"
    "        except FileNotFoundError: pass\n"
    "    return seen\n"
    "def shot(seconds=120):\n"
    "    # F9, then the new picture's name and the tick it holds.\n"
    "    before = pictures()\n"
    "    tool('key', 'F9')\n"
    "    end = time.time() + seconds\n"
    "    while time.time() < end and p.poll() is None:\n"
    "        for name, _ in pictures() - before:\n"
    "            # morvek2-{sequence}-{tick}-{time}.png\n"
    "            parts = name[:-len('.png')].split('-')\n"
    "            if name.endswith('.png') and len(parts) == 4 and all(x.isdigit() for x in parts[1:]):\n"
    "                return name, int(parts[2])\n"
    "        time.sleep(0.1)\n"
    "    lines.append('no screenshot\\n')\n"
    "    return None\n"
    "def shot_at(least, keep=True, seconds=600):\n"
    "    # Pictures until one holds tick `least` or later (the simulation's pace\n"
    "    # is the machine's); the earlier ones are removed, and that one too\n"
    "    # unless kept. Its tick, or None.\n"
    "    end = time.time() + seconds\n"
    "    while time.time() < end:\n"
    "        taken = shot()\n"
    "        if taken is None: return None\n"
    "        name, tick = taken\n"
    "        if tick >= least:\n"
    "            if not keep: os.remove(os.path.join(shots, name))\n"
    "            return tick\n"
    "        os.remove(os.path.join(shots, name))\n"
    "        time.sleep(0.5)\n"
    "    lines.append('tick %d not reached\\n' % least)\n"
    "    return None\n";
const std::string kPrelude = morvek_test::kX11ProgramStart + std::string(kPreludeStart) + morvek_test::kX11Finish;

struct Shot {
    uint64_t tick = 0;
    morvek_test::Picture picture;
};

// "morvek2-9-{tick}-{time}.png" in the order of their ticks.
std::vector<Shot> shots_in(const fs::path& folder) {
    std::vector<Shot> out;
    if (!fs::is_directory(folder)) return out;
    for (const auto& e : fs::directory_iterator(folder)) {
        const auto numbers = morvek_test::screenshot_numbers(e.path().filename().string(), "morvek2-9-");
        if (!numbers || numbers->size() != 2) continue;
        Shot s;
        s.tick = (*numbers)[0];
        auto picture = morvek_test::read_png(e.path());
        if (!picture) continue;
        s.picture = std::move(*picture);
        out.push_back(std::move(s));
    }
    std::sort(out.begin(), out.end(), [](const Shot& a, const Shot& b) { return a.tick < b.tick; });
    return out;
}

std::array<int, 3> pixel(const morvek_test::Picture& p, uint32_t x, uint32_t y) {
    const size_t i = (size_t(y) * p.width + x) * 4;
    return {p.rgba[i], p.rgba[i + 1], p.rgba[i + 2]};
}

// How far along the floor's ramp a colour lies: 0 at the near colour, 1 at
// the far one.
float along_ramp(const std::array<int, 3>& c) {
    const auto& n = morvek_test::kKitNearColour;
    const auto& f = morvek_test::kKitFarColour;
    float dot = 0, length = 0;
    for (size_t i = 0; i < 3; ++i) {
        const float d = float(f[i]) - float(n[i]);
        dot += (float(c[i]) - float(n[i])) * d;
        length += d * d;
    }
    return dot / length;
}

// A floor colour: the ramp's green to red under the checker, never as much
// blue as the grey bodies, the HUD's gauges and its digits have.
bool shows_floor(const std::array<int, 3>& c) { return c[2] + 40 < std::max(c[0], c[1]); }

// The floor region: the lower half of the screen. The player stands in its
// middle third.
bool in_silhouette_band(uint32_t x, uint32_t width) { return x >= width / 3 && x < 2 * width / 3; }
// Where the player's idle turns its body: the middle half.
bool in_swaying_band(uint32_t x, uint32_t width) { return x >= width / 4 && x < 3 * width / 4; }
// The HUD's rows (its gauges fill and its item pictures, whose colours lie on
// the floor's ramp, change while the map stands still).
bool in_hud_band(uint32_t y, uint32_t height) { return y >= height * 361 / 480 && y < height * 460 / 480; }

// The script waits on the simulation's ticks, which it reads from the
// pictures' names, never on the clock: a slow machine only takes longer.
// A is taken once the area has run a second of updates, B a second of
// updates later with no key, C after the forward key was held for a second
// of updates.
TEST(Morvek2NativeWindowRun, KeysMoveThePlayerOnTheKitMapAndTheCloseButtonEndsTheRun) {
    if (!morvek_test::have_x11_tools()) GTEST_SKIP() << "Xvfb, python3 and xdotool are needed";
    const morvek_test::TempDir home;
    const morvek_test::Morvek2KitFiles kit = morvek_test::write_morvek2_kit(home / "kit");
    morvek_test::ProfiledProgram program(morvek_test::source_profile_json(), kit.profile_json);
    const std::string body =
        "if window:\n"
        "    tool('mousemove', '--window', window, '640', '360')\n"
        "    a = shot_at(30)\n"
        "    b = a is not None and shot_at(a + 30)\n"
        "    if b:\n"
        "        tool('keydown', 'Up')\n"
        "        held = shot_at(b + 30, keep=False)\n"
        "        tool('keyup', 'Up')\n"
        "        if held is not None: shot_at(held + 1)\n"
        "finish()\n";
    morvek_test::RunOptions o;
    o.env = child_env(home);
    o.timeout_seconds = 1500;
    const morvek_test::RunResult r =
        morvek_test::run(morvek_test::x11_script(kPrelude + body, {program.path().string(), "play-m2-jp",
                                                                   kit.cue.string(), "--sequence", "9"}),
                         o);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // Standard error: the audio line, and the screenshots' own lines.
    std::string err;
    for (size_t start = 0; start < r.err.size();) {
        const size_t end = r.err.find('\n', start);
        const std::string line = r.err.substr(start, end == std::string::npos ? std::string::npos : end - start + 1);
        if (!line.starts_with("Saved ")) err += line;
        start = end == std::string::npos ? r.err.size() : end + 1;
    }
    EXPECT_EQ(err, "Audio unavailable: Audio target 'none' not available\n") << r.err;
    EXPECT_EQ(r.err.find("Native JP sequence"), std::string::npos);

    const std::vector<Shot> shots = shots_in(home / "shots");
    ASSERT_EQ(shots.size(), 3u) << r.out << r.err;
    for (const Shot& s : shots) {
        EXPECT_EQ(s.picture.width, 1280u);
        EXPECT_EQ(s.picture.height, 720u);
    }
    const Shot& a = shots[0];
    const Shot& b = shots[1];
    const Shot& c = shots[2];
    // For a look at them.
    for (size_t i = 0; i < shots.size(); ++i)
        (void)morvek_test::write_png(morvek_test::output_dir() / ("morvek2_window_run_" + std::string(1, char('a' + i)) + ".png"),
                                     shots[i].picture.width, shots[i].picture.height, shots[i].picture.rgba);
    EXPECT_GE(a.tick, 30u);
    EXPECT_GE(b.tick, a.tick + 30);
    EXPECT_GT(c.tick, b.tick + 30);
    const uint32_t w = a.picture.width, h = a.picture.height;
    if (w != 1280 || h != 720) return;

    // A shows the map: the ramp's colours fill the floor region, the sky the
    // top rows.
    std::set<std::array<int, 3>> colours;
    size_t black = 0;
    for (uint32_t y = h / 2; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const auto p = pixel(a.picture, x, y);
            colours.insert(p);
            // The HUD's digits cast black shadows.
            if (!in_silhouette_band(x, w) && !in_hud_band(y, h) && p == std::array<int, 3>{0, 0, 0}) ++black;
        }
    EXPECT_GT(colours.size(), 20u);
    EXPECT_EQ(black, 0u);
    size_t sky = 0;
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < w; ++x)
            if (pixel(a.picture, x, y) != std::array<int, 3>{0, 0, 0}) ++sky;
    EXPECT_EQ(sky, size_t(8) * w) << "the sky layer fills the top rows";

    // Without a key the map stands still: every pixel of the lower half
    // outside the middle half of its width (where the player's idle sways
    // it) and outside the HUD's rows that shows the floor in both A and B is
    // the same. With the forward key held the player walks and the camera
    // follows.
    size_t floor_ab = 0, same_ab = 0, differ_bc = 0, floor = 0, compared_rows = 0;
    uint32_t left = w, right = 0, top = h, bottom = 0;
    for (uint32_t y = h / 2; y < h; ++y) {
        if (!in_hud_band(y, h)) ++compared_rows;
        for (uint32_t x = 0; x < w; ++x) {
            const auto pa = pixel(a.picture, x, y), pb = pixel(b.picture, x, y);
            if (!in_swaying_band(x, w) && !in_hud_band(y, h) && shows_floor(pa) && shows_floor(pb)) {
                ++floor_ab;
                if (pa == pb) {
                    ++same_ab;
                } else {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
            }
            if (in_silhouette_band(x, w)) continue;
            ++floor;
            if (pb != pixel(c.picture, x, y)) ++differ_bc;
        }
    }
    EXPECT_GT(floor_ab, size_t(w / 2) * compared_rows * 3 / 4) << "the floor fills most of the lower half";
    EXPECT_EQ(same_ab, floor_ab) << "differing at " << left << ".." << right << " x " << top << ".." << bottom;
    EXPECT_GT(differ_bc, floor / 10);
    const float before = along_ramp(pixel(b.picture, w / 2, h - 4));
    const float after = along_ramp(pixel(c.picture, w / 2, h - 4));
    EXPECT_GT(after, before + 0.02f) << before << " then " << after;
}

// The window's picture, straight from the X server, into `path`.
const char* const kGrab =
    "def grab(path):\n"
    "    geometry = tool('getwindowgeometry', window)\n"
    "    if 'Position: ' not in geometry: return\n"
    "    x, y = geometry.split('Position: ')[1].split()[0].split(',')\n"
    "    subprocess.run(['ffmpeg', '-hide_banner', '-loglevel', 'error', '-y', '-f', 'x11grab', '-draw_mouse',\n"
    "                    '0', '-grab_x', x, '-grab_y', y, '-video_size', '1280x720', '-i', os.environ['DISPLAY'],\n"
    "                    '-frames:v', '1', '-update', '1', path])\n"
    // A loaded machine's llvmpipe may draw one frame a second: each step
    // waits until a grab shows what it needs (the settings window's title
    // bar there or gone, a row selected, a control drawn hovered), never a
    // set time, so a fast machine goes on at once.
    "def region(left, top, width, height):\n"
    "    return window_pixels(window, left, top, width, height)\n"
    "def until(condition, seconds=90):\n"
    "    end = time.time() + seconds\n"
    "    while time.time() < end and p.poll() is None:\n"
    "        if condition(): return True\n"
    "        time.sleep(0.2)\n"
    "    return condition()\n"
    "def title_pixels():\n"
    "    # A window already gone has no geometry: nothing shown, and the script\n"
    "    # goes on to finish(), which prints how the program ended.\n"
    "    raw = region(24, 24, 610, 20)\n"
    "    return sum(raw[i:i + 3] == b'\\x29\\x4a\\x7a' for i in range(0, len(raw), 3))\n"
    "def wait_for_title(shown, seconds=90):\n"
    "    return until(lambda: (title_pixels() > 5000) == shown, seconds)\n"
    "def selected_row():\n"
    "    # The middle of the rows whose label is drawn in the selected row's\n"
    "    # colour, or None while no row is.\n"
    "    raw = region(168, 44, 192, 652)\n"
    "    def lit(row):\n"
    "        at = row.find(b'\\xea\\xc6\\x85')\n"
    "        while at >= 0 and at % 3: at = row.find(b'\\xea\\xc6\\x85', at + 1)\n"
    "        return at >= 0\n"
    "    rows = [y for y in range(652) if raw and lit(raw[y * 576:(y + 1) * 576])]\n"
    "    return (rows[0] + rows[-1]) // 2 + 44 if rows else None\n"
    "def saved(name):\n"
    "    # A setting's value in the settings file, or None.\n"
    "    import json\n"
    "    try: return json.load(open(os.environ['SETTINGS_FILE'])).get(name)\n"
    "    except (OSError, ValueError): return None\n";

// A picture the settings script grabs: the variable naming its path, and
// its name in the test output folder.
struct Grabbed {
    const char* variable;
    fs::path path;
    const char* output;
};

// Runs the settings script's body on the kit's disc under a virtual X server, each
// picture's path in its variable, then keeps the pictures taken.
morvek_test::RunResult run_settings_script(const morvek_test::TempDir& home,
                                           const morvek_test::ProfiledProgram& program, const fs::path& cue,
                                           const std::string& body, const std::vector<Grabbed>& pictures) {
    morvek_test::RunOptions o;
    o.env = child_env(home);
    for (const Grabbed& g : pictures) o.env[g.variable] = g.path.string();
    o.env["SETTINGS_FILE"] = (home / "config" / "morvek-kelvash-dravel-pc" / "settings.json").string();
    o.timeout_seconds = 1500;
    const std::string script = kPrelude + morvek_test::kX11WindowPixels + kGrab + body;
    morvek_test::RunResult r = morvek_test::run(
        morvek_test::x11_script(script, {program.path().string(), "play-m2-jp", cue.string(), "--sequence", "9"}), o);
    for (const Grabbed& g : pictures)
        if (fs::exists(g.path))
            fs::copy_file(g.path, morvek_test::output_dir() / g.output, fs::copy_options::overwrite_existing);
    return r;
}

// F1 in the second game's window shows the shared "Settings & tools"
// window, its native line under the header; Down and Right switch "Circle
// confirms in menus" on, Escape closes the window and the settings file
// holds the change.
TEST(Morvek2NativeWindowRun, F1OpensTheSettingsWindowAndARowChangedThereIsSaved) {
    if (!morvek_test::have_x11_tools() || !morvek_test::have_tool("ffmpeg"))
        GTEST_SKIP() << "Xvfb, python3, xdotool and ffmpeg are needed";
    using morvek_pc::settings::menu::Item;
    const std::vector<morvek_pc::settings::menu::Row> rows = morvek_pc::settings::menu::rows(
        morvek_pc::settings::menu::Page::General, {}, morvek_pc::debug::Debug::defaults(), false);
    ASSERT_GT(rows.size(), 1u);
    ASSERT_EQ(rows[1].item, Item(Item::Kind::CircleConfirms));
    const morvek_test::TempDir home;
    const morvek_test::Morvek2KitFiles kit = morvek_test::write_morvek2_kit(home / "kit");
    morvek_test::ProfiledProgram program(morvek_test::source_profile_json(), kit.profile_json);
    const std::string body =
        "if window:\n"
        "    tool('mousemove', '--window', window, '1200', '700')\n"
        "    tool('windowfocus', '--sync', window)\n"
        "    shot_at(30, keep=False)\n"
        "    # The window reads a key as held in a frame: a slow frame (a loaded\n"
        "    # machine, the sanitizer build: seconds with the whole suite running)\n"
        "    # takes a press and its release together and misses it, so each key\n"
        "    # is held until a frame has drawn (or saved) what it did.\n"
        "    def press(key, done, what):\n"
        "        tool('keydown', key)\n"
        "        if not until(done): lines.append(what + ': NO\\n')\n"
        "        tool('keyup', key)\n"
        "    press('F1', lambda: title_pixels() > 5000, 'F1 shows the window')\n"
        "    # The window's first frames lay it out before a key moves in it: its\n"
        "    # first row drawn selected.\n"
        "    first = selected_row() if until(lambda: selected_row() is not None) else None\n"
        "    grab(os.environ['OPEN_PICTURE'])\n"
        "    press('Down', lambda: selected_row() not in (None, first), 'Down selects the next row')\n"
        "    press('Right', lambda: saved('circle_confirm') is True, 'Right switches it on')\n"
        "    grab(os.environ['STEPPED_PICTURE'])\n"
        "    press('Escape', lambda: title_pixels() <= 5000, 'Escape closes the window')\n"
        "    grab(os.environ['CLOSED_PICTURE'])\n"
        "finish()\n";
    const fs::path open = home / "open.png", stepped = home / "stepped.png", closed = home / "closed.png";
    const morvek_test::RunResult r = run_settings_script(home, program, kit.cue, body,
                                                         {{"OPEN_PICTURE", open, "morvek2_settings_open.png"},
                                                          {"STEPPED_PICTURE", stepped, "morvek2_settings_stepped.png"},
                                                          {"CLOSED_PICTURE", closed, "morvek2_settings_closed.png"}});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find(": NO\n"), std::string::npos) << "a step's effect never showed: " << r.out;
    // The focused title bar of ImGui's dark style along the window's top,
    // (24, 24) to (634, 44): there while open, gone once closed.
    const auto title = [](const fs::path& path) {
        const auto picture = morvek_test::read_png(path);
        if (!picture || picture->width != 1280) return size_t(0);
        size_t n = 0;
        for (uint32_t y = 24; y < 44; ++y)
            for (uint32_t x = 24; x < 634; ++x) n += pixel(*picture, x, y) == std::array<int, 3>{41, 74, 122};
        return n;
    };
    EXPECT_GT(title(open), 5000u) << r.out << r.err;
    EXPECT_GT(title(stepped), 5000u);
    EXPECT_LT(title(closed), 100u);
    const auto saved =
        morvek_pc::settings::store::Store(home / "config" / "morvek-kelvash-dravel-pc" / "settings.json").load();
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_TRUE(saved.value().circle_confirm);
    // The run began without a settings file on llvmpipe: the window chose
    // the retail look, which the saved document keeps.
    EXPECT_EQ(saved.value().graphics, morvek_pc::settings::presets::preset(0));
    EXPECT_NE(r.out.find(" is a software renderer, which draws the modern presets too slowly\n"), std::string::npos)
        << r.out;
}

// The same window worked with taps and the pointer: F1, Down and Right as
// quick taps (a tap begins and ends between two frames of the sanitizer
// build) switch "Circle confirms in menus" on; a click on the "FPS and tick
// counter" box ticks it, and with the game paused under the window and no
// input after the click the picture shows the tick; a click on the close
// button closes the window. The settings file holds both changes.
TEST(Morvek2NativeWindowRun, TapsAndThePointerWorkTheSettingsWindow) {
    if (!morvek_test::have_x11_tools() || !morvek_test::have_tool("ffmpeg"))
        GTEST_SKIP() << "Xvfb, python3, xdotool and ffmpeg are needed";
    using morvek_pc::settings::menu::Item;
    const std::vector<morvek_pc::settings::menu::Row> rows = morvek_pc::settings::menu::rows(
        morvek_pc::settings::menu::Page::General, {}, morvek_pc::debug::Debug::defaults(), false);
    ASSERT_GT(rows.size(), 1u);
    ASSERT_EQ(rows[1].item, Item(Item::Kind::CircleConfirms));
    const morvek_test::TempDir home;
    const morvek_test::Morvek2KitFiles kit = morvek_test::write_morvek2_kit(home / "kit");
    morvek_test::ProfiledProgram program(morvek_test::source_profile_json(), kit.profile_json);
    // The box and the close button where the window's default layout at
    // 1280 x 720 puts them (the pictures show them there).
    const std::string body =
        // The pointer rests on a control until a frame draws it hovered,
        // and its button is held until a frame draws it held (a frame of the
        // sanitizer build can take seconds with the whole suite running);
        // Dear ImGui sees a button by its state in a frame. Each tap waits
        // for what the one before did: two presses that one frame takes are
        // one step (the later wins).
        "def click(x, y, what):\n"
        "    def control(): return region(x - 10, y - 10, 20, 20)\n"
        "    resting = control()\n"
        "    tool('mousemove', '--window', window, str(x), str(y))\n"
        "    if not until(lambda: control() != resting): lines.append(what + ' drawn hovered: NO\\n')\n"
        "    hovered = control()\n"
        "    tool('mousedown', '1')\n"
        "    if not until(lambda: control() != hovered): lines.append(what + ' drawn held: NO\\n')\n"
        "    tool('mouseup', '1')\n"
        "def ticked():\n"
        "    # The check mark's blue inside the box.\n"
        "    raw = region(386, 494, 22, 22)\n"
        "    return sum(all(abs(a - b) <= 24 for a, b in zip(raw[i:i + 3], (66, 150, 250)))\n"
        "               for i in range(0, len(raw), 3)) > 20\n"
        "def step(key, done, what):\n"
        "    tool('key', key)\n"
        "    if not until(done): lines.append(what + ': NO\\n')\n"
        "if window:\n"
        "    tool('mousemove', '--window', window, '1200', '700')\n"
        "    tool('windowfocus', '--sync', window)\n"
        "    shot_at(30, keep=False)\n"
        "    step('F1', lambda: title_pixels() > 5000, 'F1 shows the window')\n"
        "    # Laid out: its first row drawn selected.\n"
        "    first = selected_row() if until(lambda: selected_row() is not None) else None\n"
        "    grab(os.environ['OPEN_PICTURE'])\n"
        "    step('Down', lambda: selected_row() not in (None, first), 'Down selects the next row')\n"
        "    step('Right', lambda: saved('circle_confirm') is True, 'Right switches it on')\n"
        "    click(397, 505, 'the box')\n"
        "    # No input from here until the picture: the tick shows by itself.\n"
        "    if not until(ticked): lines.append('the box drawn ticked: NO\\n')\n"
        "    grab(os.environ['CLICKED_PICTURE'])\n"
        "    click(622, 35, 'the close button')\n"
        "    wait_for_title(False)\n"
        "    grab(os.environ['CLOSED_PICTURE'])\n"
        "finish()\n";
    const fs::path open = home / "open.png", clicked = home / "clicked.png", closed = home / "closed.png";
    const morvek_test::RunResult r =
        run_settings_script(home, program, kit.cue, body,
                            {{"OPEN_PICTURE", open, "morvek2_settings_pointer_open.png"},
                             {"CLICKED_PICTURE", clicked, "morvek2_settings_pointer_clicked.png"},
                             {"CLOSED_PICTURE", closed, "morvek2_settings_pointer_closed.png"}});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find(": NO\n"), std::string::npos) << "a step's effect never showed: " << r.out;
    const auto count = [](const fs::path& path, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1,
                          std::array<int, 3> colour, int tolerance) {
        const auto picture = morvek_test::read_png(path);
        if (!picture || picture->width != 1280) return size_t(0);
        size_t n = 0;
        for (uint32_t y = y0; y < y1; ++y)
            for (uint32_t x = x0; x < x1; ++x) {
                const auto p = pixel(*picture, x, y);
                bool near = true;
                for (size_t c = 0; c < 3; ++c) near = near && std::abs(p[c] - colour[c]) <= tolerance;
                n += near;
            }
        return n;
    };
    // The focused title bar of ImGui's dark style; the check mark's blue
    // inside the box.
    const std::array<int, 3> title_bar{41, 74, 122}, check{66, 150, 250};
    EXPECT_GT(count(open, 24, 24, 634, 44, title_bar, 0), 5000u) << r.out << r.err;
    EXPECT_EQ(count(open, 386, 494, 408, 516, check, 24), 0u) << "unticked before the click";
    EXPECT_GT(count(clicked, 24, 24, 634, 44, title_bar, 0), 5000u);
    EXPECT_GT(count(clicked, 386, 494, 408, 516, check, 24), 20u) << "the click's tick shown without further input";
    EXPECT_LT(count(closed, 24, 24, 634, 44, title_bar, 0), 100u) << "the close button closed the window";
    const auto saved =
        morvek_pc::settings::store::Store(home / "config" / "morvek-kelvash-dravel-pc" / "settings.json").load();
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_TRUE(saved.value().circle_confirm) << "the taps";
    EXPECT_TRUE(saved.value().show_fps) << "the click";
}

}  // namespace
}  // namespace morvek2_window_run
