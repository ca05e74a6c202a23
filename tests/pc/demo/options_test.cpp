// The `demo` options: what each builds, what each misuse answers, and the
// listing and benchmark players over the built-in catalogs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/demo/player.h"
#include "tests/support/demo_clip.h"
#include "tests/support/files.h"
#include "tests/support/kit_replay.h"
#include "tests/support/profiled_program.h"
#include "tests/support/process.h"
#include "tests/support/test_paths.h"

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

// The built program plays two clips of the kit's mission in its window and
// ends with the order.
TEST(DemoProgram, PlaysTheClipsAndExits) {
    morvek_test::TempDir dir;
    const morvek_test::KitReplayFiles files = morvek_test::write_kit_replay(dir.path());
    const morvek_test::ProfiledProgram program{files.profile_json};
    morvek_test::TempDir home;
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
    const auto played = morvek_test::run({program.path().string(), "demo", files.cue.string(), "--clips",
                                          "lanterns,guard-controls", "--duration", "2", "--exit"},
                                         o);
    EXPECT_EQ(played.status, 0) << played.err;
    EXPECT_NE(played.out.find("\nDemo 1/2: lanterns \u2014 Light from the world"), std::string::npos) << played.out;
    EXPECT_NE(played.out.find("\nDemo 2/2: guard-controls \u2014 Guard, dash and roll\n"), std::string::npos) << played.out;
    // Nothing is written to the user's settings.
    EXPECT_FALSE(std::filesystem::exists(home / "config" / "morvek-kelvash-dravel-pc" / "settings.json"));
}

}  // namespace
}  // namespace demo_options_test
