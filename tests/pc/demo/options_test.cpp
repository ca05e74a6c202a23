// The `demo` options: what each builds, what each misuse answers, and the
// listing and benchmark players over the built-in catalogs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pc/demo/player.h"
#include "pc/settings/store.h"
#include "tests/support/demo_clip.h"
#include "tests/support/files.h"
#include "tests/support/kit_replay.h"
#include "tests/support/video_frames.h"
#include "tests/support/profiled_program.h"
#include "tests/support/process.h"
#include "tests/support/test_paths.h"
#include "tests/support/x11_script.h"

namespace demo_options_test {
namespace {

using morvek_pc::demo::Player;
namespace catalog = morvek_pc::demo::catalog;
using Args = std::vector<std::string>;

morvek_assets::Result<Player> parse(const Args& args) { return Player::parse(args); }

size_t index_of(const Player& p, const std::string& id) {
    for (size_t i = 0; i < p.clips.size(); ++i)
        if (p.clips[i].id == id) return i;
    ADD_FAILURE() << "no clip " << id;
    return 0;
}

TEST(DemoOptions, MisusesAnswerTheirMessage) {
    const struct {
        Args args;
        std::string message;
    } cases[] = {
        {{"--clips"}, "--clips needs comma-separated clip IDs"},
        {{"--clips", "moon\xff"}, "Invalid clip IDs"},
        {{"--clips", "moon,"}, "Unknown demo clip ''; use demo --list"},
        {{"--clips", "moon, nowhere "}, "Unknown demo clip 'nowhere'; use demo --list"},
        // Resolved against the final catalog.
        {{"--clips", "moon", "--studio"}, "Unknown demo clip 'moon'; use demo --list"},
        {{"--duration", "1"}, "--duration needs 2–120 seconds per clip"},
        {{"--duration", "121"}, "--duration needs 2–120 seconds per clip"},
        {{"--duration", "ten"}, "--duration needs 2–120 seconds per clip"},
        {{"--duration", "-5"}, "--duration needs 2–120 seconds per clip"},
        {{"--duration", "99999"}, "--duration needs 2–120 seconds per clip"},
        {{"--duration"}, "--duration needs 2–120 seconds per clip"},
        {{"--loop", "--exit"}, "Choose --loop or --exit, not both"},
        // The loop/exit conflict is told before the video's.
        {{"--video", "o.mp4", "--exit", "--loop"}, "Choose --loop or --exit, not both"},
        {{"--video", "o.mp4", "--loop"}, "Video exports play the selected clips once; omit --loop"},
        {{"--sound"}, "--sound needs --video and cannot be combined with --mute"},
        {{"--video", "o.mp4", "--sound", "--mute"}, "--sound needs --video and cannot be combined with --mute"},
        {{"--video"}, "--video needs OUTPUT.mp4"},
        {{"--video", "a.mp4", "--video", "b.mp4"}, "Choose one --video OUTPUT.mp4"},
        {{"--catalog"}, "--catalog needs a JSON filename"},
        {{"moon"}, "Unknown demo option moon"},
        {{"--loop", "--fast"}, "Unknown demo option --fast"},
        {{"\xc3("}, "Invalid demo option"},
    };
    for (const auto& c : cases) {
        const auto p = parse(c.args);
        ASSERT_FALSE(p.ok()) << c.message;
        EXPECT_EQ(p.error(), c.message);
    }
}

TEST(DemoOptions, TheDefaultRunPlaysTheShowcaseInOrder) {
    const auto p = parse({});
    ASSERT_TRUE(p.ok()) << p.error();
    ASSERT_EQ(p->clips.size(), 112u);
    EXPECT_EQ(p->order.size(), 112u);
    EXPECT_EQ(p->order[111], 111u);
    EXPECT_EQ(p->checked, std::vector<bool>(112, true));
    EXPECT_TRUE(p->captions && p->transport);
    EXPECT_FALSE(p->loop || p->exit || p->muted || p->sound || p->video);
    EXPECT_EQ(p->clips[0].seconds, 21);
}

TEST(DemoOptions, ClipsDurationAndFlagsApplyAfterTheLastArgument) {
    const auto p = parse({"--clips", " moon ,shadows,moon", "--duration", "+30", "--clean", "--loop"});
    ASSERT_TRUE(p.ok()) << p.error();
    const size_t moon = index_of(*p, "moon"), shadows = index_of(*p, "shadows");
    EXPECT_EQ(p->order, (std::vector<size_t>{moon, shadows, moon}));
    std::vector<bool> checked(112, false);
    checked[moon] = checked[shadows] = true;
    EXPECT_EQ(p->checked, checked);
    EXPECT_EQ(p->clip()->id, "moon");
    for (const catalog::Clip& c : p->clips) EXPECT_EQ(c.seconds, 30) << c.id;
    EXPECT_FALSE(p->captions || p->transport);
    EXPECT_TRUE(p->loop);

    // A later --clips replaces an earlier one; --duration reaches a catalog chosen after it.
    const auto studio = parse({"--clips", "moon", "--duration", "2", "--studio", "--clips", "studio-views", "--exit"});
    ASSERT_TRUE(studio.ok()) << studio.error();
    ASSERT_EQ(studio->clips.size(), 14u);
    EXPECT_EQ(studio->order, (std::vector<size_t>{12}));
    for (const catalog::Clip& c : studio->clips) EXPECT_EQ(c.seconds, 2) << c.id;
    EXPECT_TRUE(studio->exit);

    const auto video = parse({"--video", "out/clips.mp4", "--sound"});
    ASSERT_TRUE(video.ok()) << video.error();
    EXPECT_EQ(video->video, std::filesystem::path("out/clips.mp4"));
    EXPECT_TRUE(video->muted && video->sound && video->captions);
    EXPECT_FALSE(video->transport);
    const auto quiet = parse({"--mute"});
    ASSERT_TRUE(quiet.ok());
    EXPECT_TRUE(quiet->muted && quiet->transport);
}

TEST(DemoOptions, AUserCatalogIsReadWithItsRecordingsBesideIt) {
    morvek_test::TempDir dir;
    catalog::Clip take = morvek_test::demo_clip("take", "Take", 12, {.name = catalog::Feature::Name::Artwork});
    take.description = "A recorded run.";
    take.mission = 3;
    take.shot = catalog::Shot::Gameplay;
    take.recording = catalog::Recording{"runs/take.txt", 90};
    catalog::Clip lamp = morvek_test::demo_clip("lamp", "Lamp", 9, {.name = catalog::Feature::Name::Lanterns});
    lamp.description = "A lamp.";
    ASSERT_TRUE(morvek_test::write_text(dir / "mine.json", morvek_test::demo_catalog_text({take, lamp})));

    const auto p = parse({"--duration", "20", "--catalog", (dir / "mine.json").string(), "--clips", "lamp,take"});
    ASSERT_TRUE(p.ok()) << p.error();
    ASSERT_EQ(p->clips.size(), 2u);
    EXPECT_EQ(p->clips[0].recording->path, dir.path() / "runs/take.txt");
    EXPECT_EQ(p->clips[0].recording->start_tick, 90u);
    EXPECT_EQ(p->clips[1].seconds, 20);
    EXPECT_EQ(p->order, (std::vector<size_t>{1, 0}));

    // The catalog's own faults and the file's.
    ASSERT_TRUE(morvek_test::write_text(dir / "empty.json", "[]"));
    EXPECT_EQ(parse({"--catalog", (dir / "empty.json").string()}).error(), "Demo catalog needs 1–128 clips");
    const auto missing = parse({"--catalog", (dir / "none.json").string()});
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "Demo catalog: No such file or directory");
    EXPECT_EQ(parse({"--catalog", dir.path().string()}).error().rfind("Demo catalog: ", 0), 0u);
}

TEST(DemoOptions, TheBenchmarkPlayerIsQuietAndTimedByItsCaller) {
    const auto p = Player::benchmark(0);
    ASSERT_TRUE(p.ok()) << p.error();
    ASSERT_EQ(p->clips.size(), 5u);
    for (const catalog::Clip& c : p->clips) EXPECT_EQ(c.seconds, 0) << c.id;
    EXPECT_FALSE(p->captions || p->transport);
    EXPECT_TRUE(p->muted);
    EXPECT_EQ(p->order, (std::vector<size_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(Player::benchmark(300)->clips[2].seconds, 300);
}

// The built program: the listing's columns, checked by Python, and the run
// that parses its options and then says what it cannot do yet.
TEST(DemoProgram, ListsTheCatalogsAndAnswersItsOptions) {
    const std::string columns =
        "import re, sys\n"
        "lines = sys.stdin.read().split('\\n')\n"
        "assert lines[-1] == ''\n"
        "lines = lines[:-1]\n"
        "for head, text in zip(lines[0::2], lines[1::2]):\n"
        "    m = re.fullmatch(r'(\\S+) +(\\d+)s  Mission +(\\d+)  (.+)', head)\n"
        "    assert m, head\n"
        "    id, s, mission, title = m.groups()\n"
        "    assert head == f'{id:<18} {int(s):>2}s  Mission {int(mission):>2}  {title}', head\n"
        "    assert text.startswith('    ') and text[4] != ' ', text\n"
        "print(len(lines))\n";
    const auto list = morvek_test::run({morvek_test::program().string(), "demo", "--list"});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.out.rfind("presets            21s  Mission  5  Seven looks, one game\n    Original, classic", 0),
              0u);
    EXPECT_NE(list.out.find("\nbriefing-lettering-before  6s  Mission  5  Briefing lettering · previous\n"),
              std::string::npos);
    const auto checked = morvek_test::run({"python3", "-c", columns}, {.input = list.out});
    EXPECT_EQ(checked.status, 0) << checked.err;
    EXPECT_EQ(checked.out, "224\n");

    const auto studio = morvek_test::run({morvek_test::program().string(), "demo", "--list", "--studio"});
    EXPECT_EQ(studio.status, 0) << studio.err;
    EXPECT_EQ(studio.out.rfind("studio-workspace    4s  Mission  0  A modern workspace\n", 0), 0u);
    EXPECT_EQ(morvek_test::run({"python3", "-c", columns}, {.input = studio.out}).out, "28\n");

    const auto bad = morvek_test::run({morvek_test::program().string(), "demo", "disc.cue", "--loop", "--exit"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(bad.err, "Choose --loop or --exit, not both\n");
}

// A `demo` child in a home of its own on the software rasterizer, without
// a window on screen or a sound device.
morvek_test::RunOptions child_options(const morvek_test::TempDir& home) {
    morvek_test::RunOptions o;
    // The GL driver keeps allocations past the leak check, so the child
    // runs without it.
    o.env = {{"ASAN_OPTIONS", "detect_leaks=0"},
             {"HOME", home.path().string()},
             {"XDG_CONFIG_HOME", (home / "config").string()},
             {"XDG_DATA_HOME", (home / "data").string()},
             {"MORVEK_DISC_CACHE", (home / "cache").string()},
             {"MORVEK_SETTINGS", std::nullopt},
             {"LIBGL_ALWAYS_SOFTWARE", "1"},
             {"SDL_AUDIODRIVER", "dummy"},
             {"SDL_VIDEODRIVER", "offscreen"}};
    o.timeout_seconds = 240;
    return o;
}

// The built program plays two clips of the kit's mission in its window and
// ends with the order. Two clips in the plain look: a lit one spends most of
// the test compiling and shading on the software rasterizer.
TEST(DemoProgram, PlaysTheClipsAndExits) {
    morvek_test::TempDir dir;
    const morvek_test::KitReplayFiles files = morvek_test::write_kit_replay(dir.path());
    const morvek_test::ProfiledProgram program{files.profile_json};
    morvek_test::TempDir home;
    const morvek_test::RunOptions o = child_options(home);
    const auto played = morvek_test::run({program.path().string(), "demo", files.cue.string(), "--clips",
                                          "speed,step", "--duration", "2", "--exit"},
                                         o);
    EXPECT_EQ(played.status, 0) << played.err;
    EXPECT_NE(played.out.find("\nDemo 1/2: speed \u2014 Control simulation pacing"), std::string::npos) << played.out;
    EXPECT_NE(played.out.find("\nDemo 2/2: step \u2014 Inspect one game tick at a time\n"), std::string::npos)
        << played.out;
    // Nothing is written to the user's settings.
    EXPECT_FALSE(std::filesystem::exists(home / "config" / "morvek-kelvash-dravel-pc" / "settings.json"));
}


namespace fs = std::filesystem;

// An exporting child: the default graphics for the view's first set-up
// (the showcase graphics at 4K cost the rasterizer seconds a frame) and
// the encoder on the search path.
morvek_test::RunOptions export_options(const morvek_test::TempDir& home) {
    const fs::path plain = home / "plain-settings.json";
    EXPECT_TRUE(morvek_pc::settings::store::Store(plain).write(morvek_pc::settings::Settings{}).ok());
    morvek_test::RunOptions o = child_options(home);
    o.env["MORVEK_SETTINGS"] = plain.string();
    o.env["MORVEK_FFMPEG"] = std::nullopt;
    o.timeout_seconds = 600;
    return o;
}

// What an export leaves beside its destination besides what it placed.
std::vector<std::string> leftovers(const fs::path& folder) {
    std::vector<std::string> out;
    for (const fs::directory_entry& e : fs::directory_iterator(folder))
        if (e.path().filename().string().starts_with(".morvek-video-")) out.push_back(e.path().filename().string());
    return out;
}

// The built program renders one two-second clip off screen into a 4K,
// 60 fps video with its chapter and its sound; the decoded picture shows
// the stage. A clip whose feature leaves the plain look alone: a lit one
// costs the software rasterizer seconds a frame at this size.
TEST(DemoProgram, ExportsTheRunToAVideo) {
    for (const char* tool : {"ffmpeg", "ffprobe"})
        if (!morvek_test::have_tool(tool)) GTEST_SKIP() << tool << " not installed";
    morvek_test::TempDir dir;
    const morvek_test::KitReplayFiles files = morvek_test::write_kit_replay(dir.path());
    const morvek_test::ProfiledProgram program{files.profile_json};
    morvek_test::TempDir home;
    const morvek_test::RunOptions o = export_options(home);
    catalog::Clip clip = morvek_test::demo_clip("lamp", "By the lamp", 2,
                                                catalog::Feature{.name = catalog::Feature::Name::Artwork});
    clip.description = "The kit's lamp.";
    clip.mission = 1;
    clip.preset = 0;
    clip.shot = catalog::Shot::Lamp;
    clip.music = 1;  // one second of XA on the kit, which the export's sound plays
    ASSERT_TRUE(morvek_test::write_text(dir / "clips.json", morvek_test::demo_catalog_text({clip})));
    const fs::path video = dir / "out.mp4";
    const auto ran = morvek_test::run({program.path().string(), "demo", files.cue.string(), "--catalog",
                                       (dir / "clips.json").string(), "--video", video.string(), "--sound"},
                                      o);
    ASSERT_EQ(ran.status, 0) << ran.out << ran.err;
    EXPECT_NE(ran.out.find("Offline 4K/60 export. Every frame is rendered; host speed only affects completion "
                           "time. Esc cancels.\n"),
              std::string::npos)
        << ran.out;
    EXPECT_NE(ran.out.find("Demo 1/1: lamp \u2014 By the lamp\n"), std::string::npos) << ran.out;
    EXPECT_NE(ran.err.find("Exporting 120 frames at 3840\u00d72160 / 60 fps to " + video.string() + "\n"),
              std::string::npos)
        << ran.err;
    EXPECT_NE(ran.err.find("Saved " + video.string() + " (120 frames, 2s)\n"), std::string::npos) << ran.err;
    EXPECT_EQ(morvek_test::read_text(dir / "out.chapters.txt"), "00:00 By the lamp\n");
    EXPECT_EQ(leftovers(dir.path()), std::vector<std::string>{});

    const auto probed = morvek_test::run({"ffprobe", "-v", "error", "-of", "flat", "-count_frames", "-show_streams",
                                          "-show_chapters", video.string()});
    ASSERT_EQ(probed.status, 0) << probed.err;
    for (const char* line :
         {"streams.stream.0.codec_type=\"video\"", "streams.stream.0.width=3840", "streams.stream.0.height=2160",
          "streams.stream.0.r_frame_rate=\"60/1\"", "streams.stream.0.nb_read_frames=\"120\"",
          "streams.stream.1.codec_type=\"audio\"", "streams.stream.1.sample_rate=\"48000\"",
          "chapters.chapter.0.tags.title=\"By the lamp\""})
        EXPECT_NE(probed.out.find(line), std::string::npos) << line << "\n" << probed.out;

    // A decoded frame from the clip's middle shows the lit stage: many
    // colours, not a cleared target.
    const auto picture = morvek_test::decoded_frame(video, 60, morvek_test::output_dir() / "demo_export_frame.png");
    ASSERT_TRUE(picture);
    EXPECT_GT(morvek_test::sampled_colours(*picture), 20u);

    // The clip's music starts with it: the decoded sound track of its first
    // second is heard, not digital silence (-91 dB).
    const auto measured = morvek_test::run({"ffmpeg", "-v", "info", "-nostats", "-t", "1", "-i", video.string(), "-map",
                                            "0:a", "-af", "volumedetect", "-f", "null", "-"});
    ASSERT_EQ(measured.status, 0) << measured.err;
    const size_t at = measured.err.find("max_volume: ");
    ASSERT_NE(at, std::string::npos) << measured.err;
    EXPECT_GT(std::stod(measured.err.substr(at + 12)), -40.0) << measured.err;
}

// Escape in the export's window under a real X server ends the run with
// its message, and nothing is left at the destination or beside it.
TEST(DemoProgram, EscapeCancelsTheExport) {
    for (const char* tool : {"ffmpeg", "Xvfb", "python3", "xdotool"})
        if (!morvek_test::have_tool(tool)) GTEST_SKIP() << tool << " not installed";
    morvek_test::TempDir dir;
    const morvek_test::KitReplayFiles files = morvek_test::write_kit_replay(dir.path());
    const morvek_test::ProfiledProgram program{files.profile_json};
    morvek_test::TempDir home;
    const fs::path video = dir / "out.mp4";
    // The key goes in once the export has written its first frames, and
    // again while the program runs (a loaded machine maps the window late).
    const std::string script =
        "import subprocess, sys, threading, time\n"
        "p = subprocess.Popen(sys.argv[1:], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)\n"
        "err = []\n"
        "def read():\n"
        "    for line in p.stderr:\n"
        "        err.append(line)\n"
        "reader = threading.Thread(target=read)\n"
        "reader.start()\n"
        "def tool(*args):\n"
        "    return subprocess.run(['xdotool', *args], capture_output=True, text=True).stdout\n"
        "end = time.time() + 240\n"
        "while time.time() < end and p.poll() is None and not any(l.startswith('Exporting ') for l in err):\n"
        "    time.sleep(0.1)\n"
        "while time.time() < end and p.poll() is None:\n"
        "    for w in tool('search', '--name', 'Morvek').split():\n"
        "        tool('windowfocus', '--sync', w)\n"
        "        tool('key', '--clearmodifiers', 'Escape')\n"
        "    time.sleep(1)\n"
        "if p.poll() is None:\n"
        "    p.kill()\n"
        "out = p.stdout.read()\n"
        "p.wait()\n"
        "reader.join()\n"
        "sys.stdout.write(out)\n"
        "sys.stderr.write(''.join(err))\n"
        "sys.exit(p.returncode if p.returncode >= 0 else 100 - p.returncode)\n";
    morvek_test::RunOptions o = export_options(home);
    o.env["SDL_VIDEODRIVER"] = std::nullopt;  // X11, where the key comes from
    const auto ran = morvek_test::run(morvek_test::under_xvfb({"python3", "-c", script,
                                       program.path().string(), "demo", files.cue.string(), "--clips", "lanterns",
                                       "--duration", "2", "--video", video.string()}),
                                      o);
    EXPECT_EQ(ran.status, 1) << ran.out << ran.err;
    EXPECT_TRUE(ran.err.ends_with("Video export cancelled\n")) << ran.err;
    EXPECT_EQ(ran.err.find("Saved "), std::string::npos) << ran.err;
    EXPECT_FALSE(fs::exists(video));
    EXPECT_FALSE(fs::exists(dir / "out.chapters.txt"));
    EXPECT_EQ(leftovers(dir.path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace demo_options_test
