// The catalogs the program carries: they parse, in the order and with the
// values the program promises, and their texts are written the way a user
// would write one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/demo/catalog.h"
#include "tests/support/process.h"
#include "tests/support/test_paths.h"

namespace demo_builtin_test {
namespace {

namespace catalog = morvek_pc::demo::catalog;
using catalog::Builtin;
using catalog::Clip;
using catalog::Feature;
using catalog::Shot;
using Name = Feature::Name;
using Point = std::array<float, 3>;

// A refused catalog is noted as a non-fatal failure, with the parser's error in the message, and
// comes back as an empty list. The calling test therefore goes on, and has to check the size
// itself before it indexes the result.
std::vector<Clip> parsed(Builtin which) {
    auto clips = catalog::builtin(which);
    EXPECT_TRUE(clips.ok()) << clips.error();
    return clips.ok() ? *clips : std::vector<Clip>{};
}

// The returned reference points into the caller's list, so the list has to be a named variable
// that outlives it; the tests below keep showcase and benchmark for that reason. An id that is not
// found records a failure and gives the static empty clip, because a reference must still refer to
// something after the function returns.
const Clip& by_id(const std::vector<Clip>& clips, const std::string& id) {
    for (const Clip& c : clips)
        if (c.id == id) return c;
    ADD_FAILURE() << "no clip " << id;
    static const Clip none;
    return none;
}

// Comparing ids alone checks count and order in one step, and a mismatch prints names instead of
// whole clips.
std::vector<std::string> ids(const std::vector<Clip>& clips) {
    std::vector<std::string> out;
    for (const Clip& c : clips) out.push_back(c.id);
    return out;
}

TEST(DemoBuiltin, EachCatalogParsesInItsOrder) {
    const std::vector<Clip> showcase = parsed(Builtin::Showcase);
    // Fatal on purpose: the table below reads up to index 111, the last of 112, and a shorter list
    // would be read past its end.
    ASSERT_EQ(showcase.size(), 112u);
    // Called without an argument, builtin has to give the showcase.
    const auto builtin = catalog::builtin();
    ASSERT_TRUE(builtin.ok());
    EXPECT_EQ(*builtin, showcase);
    // Spot positions through the whole table.
    const std::vector<std::pair<size_t, std::string>> at = {
        {0, "presets"},        {12, "textures"},  {38, "day-cycle"},   {53, "breeze"},
        {66, "briefing-lettering-before"},         {83, "remake-modern-presets"},
        {99, "remake-grapple"}, {103, "rainstorm"}, {111, "behavior-watchman"}};
    for (const auto& [index, id] : at) EXPECT_EQ(showcase[index].id, id) << index;

    EXPECT_EQ(ids(parsed(Builtin::Studio)),
              (std::vector<std::string>{"studio-workspace", "studio-terrain", "studio-stamps", "studio-scenery",
                                        "studio-characters", "studio-patrols", "studio-lighting", "studio-weather",
                                        "studio-regions", "studio-sounds", "studio-playtest", "studio-projects",
                                        "studio-views", "studio-mixed"}));
    EXPECT_EQ(ids(parsed(Builtin::Benchmark)),
              (std::vector<std::string>{"village-lights", "snow-courtyard", "garden-water", "checkpoint-guards",
                                        "waterfall"}));
    // An empty list would pass this loop without one check, but the id comparison above has failed
    // by then. The same holds for the benchmark loop.
    for (const Clip& c : parsed(Builtin::Studio)) {
        EXPECT_EQ(c.feature.name, Name::Studio) << c.id;
        EXPECT_EQ(c.shot, Shot::Wide) << c.id;
        EXPECT_EQ(c.preset, 8) << c.id;
    }
    for (const Clip& c : parsed(Builtin::Benchmark)) {
        EXPECT_EQ(c.feature.name, Name::Performance) << c.id;
        EXPECT_EQ(c.seconds, 8) << c.id;
        EXPECT_TRUE(c.hud) << c.id;
    }
}

TEST(DemoBuiltin, SpotRowsCarryEveryKeyTheyShould) {
    const std::vector<Clip> showcase = parsed(Builtin::Showcase);

    // Fields not set here keep Clip's defaults, and the clip is compared as a whole, unlike the
    // rows after it, which are checked field by field.
    Clip presets;
    presets.id = "presets";
    presets.title = "Seven looks, one game";
    presets.description =
        "Original, classic filtering, warm lanterns and a moonlit night. Presets change presentation; the original "
        "game rules stay intact.";
    presets.seconds = 21;
    presets.mission = 5;
    presets.feature = Feature{.name = Name::Presets};
    presets.shot = Shot::Lamp;
    EXPECT_EQ(by_id(showcase, "presets"), presets);

    const Clip& alternate = by_id(showcase, "hero-quira-alternate");
    EXPECT_EQ(alternate.title, "High-detail Quira Alternate");
    EXPECT_EQ(alternate.seconds, 12);
    EXPECT_EQ(alternate.mission, 1u);
    EXPECT_EQ(alternate.character, 1);
    EXPECT_EQ(alternate.preset, 8);
    EXPECT_EQ(alternate.feature.name, Name::HeroModels);
    EXPECT_TRUE(alternate.alternate_outfit);
    EXPECT_TRUE(alternate.sharp_text);
    // For the camera this asks whether one is present at all, whatever it holds.
    EXPECT_FALSE(alternate.fog || alternate.camera || alternate.artwork);

    const Clip& briefing = by_id(showcase, "briefing-lettering-after");
    EXPECT_EQ(briefing.title, "Briefing lettering · sharp");
    EXPECT_EQ(briefing.seconds, 6);
    EXPECT_EQ(briefing.preset, 11);
    EXPECT_EQ(briefing.feature.name, Name::Artwork);
    EXPECT_EQ(briefing.artwork, true);
    EXPECT_TRUE(briefing.sharp_text);
    // The two reads through the arrow need a scene to be there, so a missing one ends the test
    // here.
    ASSERT_TRUE(briefing.frontend);
    EXPECT_EQ(briefing.frontend->page, morvek_pc::frontend::showcase::Menu::Briefing);
    EXPECT_EQ(briefing.frontend->language_code, "ja");
    // Its "previous" twin says the sharp text is off in so many words.
    const Clip& before = by_id(showcase, "briefing-lettering-before");
    EXPECT_FALSE(before.sharp_text);

    const Clip& garden = by_id(showcase, "remake-botanical-garden");
    EXPECT_EQ(garden.feature.name, Name::Remake);
    EXPECT_EQ(garden.feature.remake, morvek_pc::demo::remake::Feature::Botanical);
    EXPECT_EQ(garden.fog, false);
    EXPECT_EQ(garden.weather_warmup, 0);
    ASSERT_TRUE(garden.camera);
    // These comparisons are exact. Whole numbers of this size fit a float without rounding, so no
    // tolerance is needed.
    EXPECT_EQ(garden.camera->eye, (Point{-30665, -3255, -29817}));
    EXPECT_EQ(garden.camera->target, (Point{-35803, -2400, -24678}));
    // Without end points the path does not move: every moment of the clip samples the same eye and
    // target.
    EXPECT_FALSE(garden.camera->end_eye || garden.camera->end_target);
    // The path reader also fills in 55 when the text has no fov, so this holds whether or not the
    // key is written.
    EXPECT_EQ(garden.camera->fov, 55.0f);

    const Clip& assisted = by_id(showcase, "tracking-assisted");
    // Comparing the whole feature ties the name to its data: the right name with assist left off
    // would fail.
    EXPECT_EQ(assisted.feature, (Feature{.name = Name::AttackAssist, .assist = true}));
    EXPECT_EQ(by_id(showcase, "behavior-flanker").feature.behavior, morvek_core::ai::profiles::Combat::Flanker);
    EXPECT_EQ(by_id(showcase, "roof-drips").camera->fov, 48.0f);
    EXPECT_EQ(by_id(showcase, "roof-drips").weather_warmup, 12);

    const std::vector<Clip> benchmark = parsed(Builtin::Benchmark);
    const Clip& water = by_id(benchmark, "garden-water");
    ASSERT_TRUE(water.camera);
    EXPECT_EQ(water.camera->eye, (Point{-40000, -1800, -16500}));
    EXPECT_EQ(water.camera->end_eye, (Point{-39500, -2600, -14000}));
    EXPECT_EQ(water.camera->end_target, (Point{-31000, -1000, -15000}));
    const Clip& fall = by_id(benchmark, "waterfall");
    // Floats near 21961 lie about 0.002 apart, so -21961.4 is stored rounded. The check passes
    // when reading the catalog's decimal gives the very float that the literal here gives.
    EXPECT_EQ(fall.camera->eye, (Point{-21961.4f, -12031.1f, 33448.1f}));
}

TEST(DemoBuiltin, TextsArePrettyPrintedWithTheKeysInTheirOrder) {
    // Python's own JSON writer: two-space indentation and the keys as the
    // texts hold them; the first nine keys in the catalog's order.
    const std::string script =
        "import json, sys\n"
        "for path in sys.argv[1:]:\n"
        "    text = open(path, encoding='utf-8').read()\n"
        "    clips = json.loads(text)\n"
        "    assert json.dumps(clips, indent=2, ensure_ascii=False) + '\\n' == text, path\n"
        "    head = ['id', 'title', 'description', 'seconds', 'mission', 'character', 'preset', 'feature', 'shot']\n"
        "    for c in clips:\n"
        "        assert list(c)[:9] == head, c['id']\n"
        "        sentences = c['description'].count('. ') + 1\n"
        "        assert 1 <= sentences <= 4 and c['description'].endswith('.'), c['id']\n"
        "print('ok')\n";
    // The files are read from the source tree because layout and key order are lost once a catalog
    // has become clips. Python hands the three paths to the script as sys.argv[1:].
    const auto folder = morvek_test::source_dir() / "pc" / "demo" / "catalogs";
    const auto r = morvek_test::run({"python3", "-c", script, (folder / "showcase.json").string(),
                                     (folder / "studio.json").string(), (folder / "benchmark.json").string()});
    // A failed assert ends Python with a non-zero status and puts the path or clip id on stderr,
    // which is shown here. The "ok" is printed after the loop, so it also proves that the script
    // reached its end.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "ok\n");
}

}  // namespace
}  // namespace demo_builtin_test
