/*
 * Pins the values of the built-in graphics presets and the rules for naming, recognising and
 * applying them. Two tables hold the expected values as JSON text keyed by JSON pointer; the first
 * test writes each preset to a JSON tree, checks that the tree has exactly the listed leaves and
 * compares their values. The later tests work on Graphics itself: preset() turns a group of values
 * back into a number, set_preset() writes a preset over a group, and validate() must leave a
 * preset unchanged.
 */
#include "pc/settings/presets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "assets/codec_json.h"

namespace morvek_pc::settings {
namespace {

namespace codec = morvek_assets::codec;
using codec::Json;

// One table row. The pointer starts at the root of the written tree, as in /sky/speed. The json
// text is parsed when compared, so a string value carries its own quotes inside the raw literal,
// while a bare true or 100 stays a boolean or a number.
struct Path {
    const char* pointer;
    const char* json;
};

// The preset tables, transcribed as paths into the written value tree:
// values every preset shares, and one value per preset 0-12.
const Path kShared[] = {
        {"/blood/gush_style", R"("modern")"},
        {"/blood/severed_style", R"("modern")"},
        {"/blood/retain_original", R"(false)"},
        {"/blood/conform_retained", R"(true)"},
        {"/blood/weapon_metal_only", R"(false)"},
        {"/blood/amount", R"(100)"},
        {"/blood/death_size", R"(100)"},
        {"/blood/seconds", R"(3)"},
        {"/blood/death_gush", R"(0)"},
        {"/blood/gush_seconds", R"(6)"},
        {"/blood/severed_seconds", R"(3)"},
        {"/sky/speed", R"(0)"},
        {"/sky/sun", R"(100)"},
        {"/sky/day_ambient", R"(65)"},
        {"/sky/heading", R"(0)"},
        {"/sky/relighting", R"(90)"},
        {"/weather/mode", R"("Original")"},
        {"/weather/amount", R"(70)"},
        {"/weather/wind", R"(25)"},
        {"/weather/heading", R"(45)"},
        {"/weather/distance", R"(160)"},
        {"/weather/wetness", R"(70)"},
        {"/weather/reflections", R"(100)"},
        {"/weather/puddles", R"(55)"},
        {"/weather/pooling", R"(100)"},
        {"/weather/haze", R"(25)"},
        {"/weather/streaks", R"(100)"},
        {"/weather/snow", R"(60)"},
        {"/weather/snow_drift", R"(65)"},
        {"/weather/runoff", R"(true)"},
        {"/weather/runoff_amount", R"(70)"},
        {"/weather/footprints", R"(true)"},
        {"/weather/footprint_seconds", R"(60)"},
        {"/weather/lightning", R"(40)"},
        {"/weather/storm_bolts", R"(true)"},
        {"/weather/lightning_interval", R"(25)"},
        {"/weather/thunder", R"(60)"},
        {"/weather/wind_volume", R"(70)"},
        {"/water/reflective", R"(false)"},
        {"/water/ripples", R"(60)"},
        {"/water/flow", R"(100)"},
        {"/motion/response", R"(50)"},
        {"/fog_distance", R"(100)"},
        {"/distant_doors", R"(true)"},
        {"/textures", R"(true)"},
        {"/shading", R"(true)"},
        {"/asset_pack", R"(true)"},
        {"/upscale", R"(1)"},
        {"/lighting/shadows", R"(true)"},
        {"/lighting/fires", R"(true)"},
        {"/lighting/lamps", R"(true)"},
        {"/lighting/markers", R"(false)"},
        {"/lighting/source_size", R"(100)"},
        {"/lighting/directional/color", R"(1)"},
        {"/lighting/directional/azimuth", R"(315)"},
        {"/post/bloom_threshold", R"(100)"},
        {"/post/occlusion_radius", R"(8)"},
        {"/post/filmic", R"(true)"},
        {"/post/contrast", R"(100)"},
        {"/post/fog_tint", R"(1)"},
};

// Column n belongs to preset n, so a row needs thirteen entries in number order: for /blood/marks,
// preset 9 reads 16384 and preset 11 reads 2048. Presets 3 and 4 differ in a single row,
// /magnification, with 1 and 2.
const Path kPerPreset[] = {
        {"/blood/hit", R"(["original","original","original","original","original","original","original","original","modern","modern","modern","modern","modern"])"},
        {"/blood/drips", R"(["off","off","off","off","off","off","off","off","modern","modern","modern","modern","modern"])"},
        {"/blood/death", R"(["original","original","original","original","original","original","original","original","modern","modern","modern","modern","modern"])"},
        {"/blood/ground", R"(["original","original","original","original","original","original","original","original","modern","modern","modern","modern","modern"])"},
        {"/blood/player_death", R"([false,false,false,false,false,false,false,false,true,true,true,true,true])"},
        {"/blood/model_stains", R"([false,false,false,false,false,false,false,false,true,true,true,true,true])"},
        {"/blood/weapons", R"([false,false,false,false,false,false,false,false,true,true,true,true,true])"},
        {"/blood/weapon_coverage", R"([100,100,100,100,100,100,100,100,140,140,140,140,140])"},
        {"/blood/weapon_flow", R"([0,0,0,0,0,0,0,0,100,100,100,100,100])"},
        {"/blood/runoff", R"([false,false,false,false,false,false,false,false,true,true,true,true,true])"},
        {"/blood/spurts", R"([0,0,0,0,0,0,0,0,60,100,100,60,60])"},
        {"/blood/severed", R"([0,0,0,0,0,0,0,0,100,100,100,100,100])"},
        {"/blood/marks", R"([8192,8192,8192,8192,8192,8192,8192,8192,8192,16384,16384,2048,4096])"},
        {"/weapon_reflections", R"([0,0,0,0,0,0,0,0,65,100,100,65,65])"},
        {"/shop_lighting", R"([false,false,false,false,false,false,false,false,true,true,true,true,true])"},
        {"/sky/enabled", R"([false,false,false,false,false,false,false,false,true,true,true,true,true])"},
        {"/sky/time", R"([720,720,720,720,720,720,720,720,1320,1320,1320,1320,1320])"},
        {"/sky/moon", R"([25,25,25,25,25,25,25,25,35,35,65,35,35])"},
        {"/sky/night_ambient", R"([30,30,30,30,30,30,30,30,50,50,65,50,50])"},
        {"/weather/quality", R"([1,1,1,1,1,1,1,1,1,2,2,0,1])"},
        {"/weather/baked_snow", R"([false,false,false,false,false,false,false,false,true,true,true,true,true])"},
        {"/weather/thunder_style", R"(["simple","simple","simple","simple","simple","simple","simple","simple","natural","natural","natural","natural","natural"])"},
        {"/weather/rain_volume", R"([0,0,0,0,0,0,0,0,70,70,70,70,70])"},
        {"/water/enabled", R"([false,false,false,false,false,false,false,false,true,true,true,true,true])"},
        {"/water/reflections", R"([50,50,50,50,50,50,50,50,50,50,75,50,50])"},
        {"/water/foam", R"([50,50,50,50,50,50,50,50,50,50,65,50,50])"},
        {"/water/spray", R"([60,60,60,60,60,60,60,60,60,60,80,25,50])"},
        {"/water/detail", R"([1,1,1,1,1,1,1,1,1,2,2,0,0])"},
        {"/models/heroes", R"([false,false,false,false,false,false,false,false,true,true,true,true,true])"},
        {"/models/characters", R"([0,0,0,0,0,0,0,0,1,2,2,0,1])"},
        {"/models/foliage", R"([0,0,0,0,0,0,0,0,3,4,4,0,1])"},
        {"/models/variation", R"([false,false,false,false,false,false,false,false,true,true,true,true,true])"},
        {"/models/grapple", R"([false,false,false,false,false,false,false,false,true,true,true,true,true])"},
        {"/motion/hair", R"([false,false,false,false,false,false,false,false,true,true,true,true,true])"},
        {"/motion/cloth", R"([false,false,false,false,false,false,false,false,true,true,true,true,true])"},
        {"/motion/equipment", R"([false,false,false,false,false,false,false,false,true,true,true,true,true])"},
        {"/motion/strength", R"([100,100,100,100,100,100,100,100,80,80,100,80,80])"},
        {"/motion/wind", R"([0,0,0,0,0,0,0,0,20,20,20,20,20])"},
        {"/effects/sparks", R"([false,false,false,false,false,false,false,false,true,true,true,true,true])"},
        {"/effects/lightning", R"([false,false,false,false,false,false,false,false,true,true,true,true,true])"},
        {"/effects/gunfire", R"([false,false,false,false,false,false,false,false,true,true,true,true,true])"},
        {"/effects/spark_density", R"([100,100,100,100,100,100,100,100,100,100,200,100,100])"},
        {"/effects/splashes", R"([false,false,false,false,false,false,false,false,true,true,true,true,true])"},
        {"/effects/scatter", R"([false,false,false,false,false,false,false,false,true,true,true,false,true])"},
        {"/effects/leaves", R"([false,false,false,false,false,false,false,false,true,true,true,false,true])"},
        {"/effects/leaf_density", R"([70,70,70,70,70,70,70,70,70,100,100,40,40])"},
        {"/interpolation", R"([false,true,true,true,true,true,true,true,true,true,true,true,true])"},
        {"/fog", R"([true,true,true,true,true,true,true,true,false,false,false,false,false])"},
        {"/exposure", R"([100,150,150,100,100,125,135,150,125,125,135,125,125])"},
        {"/bilinear", R"([false,true,true,true,true,true,true,true,true,true,true,true,true])"},
        {"/mipmaps", R"([false,true,true,true,true,true,true,true,true,true,true,true,true])"},
        {"/anisotropy", R"([1,8,16,16,16,8,8,8,8,16,16,2,4])"},
        {"/magnification", R"([0,1,2,1,2,1,1,2,1,1,1,1,1])"},
        {"/surface_detail", R"([0,0,0,0,0,0,0,2,1,2,2,0,1])"},
        {"/surface_strength", R"([50,50,50,50,50,50,50,60,40,40,60,40,40])"},
        {"/smooth_models", R"([false,true,true,false,false,true,true,true,true,true,true,true,true])"},
        {"/model_detail", R"([0,1,1,0,0,1,1,1,1,1,1,0,0])"},
        {"/samples", R"([1,4,4,4,4,4,4,4,2,4,4,1,1])"},
        {"/lighting/enabled", R"([false,true,true,false,false,true,true,true,true,true,true,true,true])"},
        {"/lighting/radius", R"([12,10,10,12,12,10,10,10,18,18,18,18,18])"},
        {"/lighting/intensity", R"([150,220,220,150,150,180,180,220,120,120,180,120,120])"},
        {"/lighting/ambient", R"([60,45,45,60,60,25,35,45,50,50,50,50,50])"},
        {"/lighting/resolution", R"([512,512,1024,512,512,1024,1024,512,1024,2048,2048,512,512])"},
        {"/lighting/count", R"([2,4,4,2,2,4,4,4,8,8,16,2,4])"},
        {"/lighting/shadow_count", R"([2,4,4,2,2,4,4,4,6,8,8,1,2])"},
        {"/lighting/softness", R"([0,2,3,0,0,3,2,2,3,3,3,2,2])"},
        {"/lighting/flame_motion", R"([0,0,0,0,0,0,0,0,35,50,50,0,0])"},
        {"/lighting/heat_shimmer", R"([0,0,0,0,0,0,0,0,25,40,40,0,0])"},
        {"/lighting/sky_tint", R"([0,15,25,0,0,15,55,15,0,0,0,0,0])"},
        {"/lighting/directional/intensity", R"([0,70,70,0,0,25,100,70,0,0,0,0,0])"},
        {"/lighting/directional/elevation", R"([45,75,75,45,45,75,75,40,45,45,45,45,45])"},
        {"/lighting/directional/radius", R"([30,25,25,30,30,25,25,25,45,45,45,45,45])"},
        {"/lighting/directional/resolution", R"([2048,2048,2048,2048,2048,2048,2048,2048,2048,4096,4096,512,1024])"},
        {"/blob_shadows", R"([true,false,false,true,true,false,false,false,false,false,false,false,false])"},
        {"/post/enabled", R"([false,true,true,false,false,true,true,true,true,true,true,false,true])"},
        {"/post/bloom", R"([15,15,25,15,15,10,10,15,12,12,18,12,12])"},
        {"/post/occlusion", R"([35,35,50,35,35,40,35,35,25,25,35,0,0])"},
        {"/post/saturation", R"([100,100,100,100,100,100,90,100,100,100,100,100,100])"},
        {"/post/temperature", R"([0,0,0,0,0,8,-8,0,0,0,0,0,0])"},
        {"/post/gamma", R"([100,105,105,100,100,105,105,105,100,100,100,100,100])"},
        {"/post/vignette", R"([0,0,10,0,0,0,0,0,0,0,0,0,0])"},
        {"/post/sharpen", R"([0,0,0,0,0,0,0,0,10,10,10,10,10])"},
        {"/post/haze", R"([0,10,20,0,0,5,15,10,0,0,0,0,0])"},
};

// Every leaf of a value tree, by its path.
void leaves(const Json& j, const std::string& at, std::vector<std::string>& out) {
    // Anything but an object ends a path, so an array would count as one leaf and an empty object
    // adds nothing. Keys are joined as they stand; one holding / or ~ would need escaping before
    // json_pointer could follow it.
    if (!j.is_object()) {
        out.push_back(at);
        return;
    }
    // Each level adds one key: {"sky": {"speed": 0}} is visited with at as "", then "/sky", then
    // "/sky/speed", the form the tables use.
    for (const auto& [key, value] : j.items()) leaves(value, at + "/" + key, out);
}

// Works in both directions: the path lists catch a setting that is added, dropped or renamed, and
// the value loops catch one that changes. A new setting therefore needs a table row as well as a
// higher count below.
TEST(Presets, EveryValueAsTheTablesSay) {
    // The counts hold the tables themselves still: 60 + 83 makes 143 leaves in a preset. As
    // ASSERTs they stop the test before the longer comparisons.
    ASSERT_EQ(std::size(kShared), 60u);
    ASSERT_EQ(std::size(kPerPreset), 83u);
    std::vector<std::string> listed;
    for (const Path& p : kShared) listed.push_back(p.pointer);
    for (const Path& p : kPerPreset) listed.push_back(p.pointer);
    // Sorted on both sides, because the tree is in writing order and the expected paths are split
    // over two tables. Duplicates survive sorting, so a path listed twice makes the lists differ.
    std::sort(listed.begin(), listed.end());
    for (uint16_t n = 0; n < presets::kBuiltins; ++n) {
        SCOPED_TRACE(presets::builtin_names[n]);
        const Json tree = codec::to_json(presets::preset(n));
        std::vector<std::string> paths;
        leaves(tree, "", paths);
        std::sort(paths.begin(), paths.end());
        // An EXPECT, so the values are still compared after a mismatch. A listed path that the
        // tree lacks then makes at() throw, which gtest reports as a failure.
        EXPECT_EQ(paths, listed);
        for (const Path& p : kShared)
            EXPECT_EQ(tree.at(Json::json_pointer(p.pointer)), Json::parse(p.json)) << p.pointer;
        // Parses the whole row and picks this preset's column: for /post/temperature that is 8 at
        // n = 5 and -8 at n = 6. Past the thirteenth entry at(n) would throw, so more presets need
        // longer rows.
        for (const Path& p : kPerPreset)
            EXPECT_EQ(tree.at(Json::json_pointer(p.pointer)), Json::parse(p.json).at(n)) << p.pointer;
    }
}

// Ties the member defaults of Graphics to column 0 of the tables. If the two drifted apart, a
// settings document without graphics keys would no longer mean preset 0.
TEST(Presets, OriginalIsTheDefaultGroup) { EXPECT_EQ(presets::preset(0), Graphics{}); }

// There is one more name than there are presets: index 13 labels values that match none of them.
TEST(Presets, NamesAndNumbersOutsideTheTable) {
    EXPECT_EQ(presets::builtin_names.size(), 14u);
    EXPECT_EQ(presets::builtin_names[0], "Original");
    EXPECT_EQ(presets::builtin_names[10], "Showcase");
    EXPECT_EQ(presets::builtin_names[13], "Custom");
    // A number without a preset gives preset 1, not preset 0, both just past the table and at
    // 65535, the largest uint16_t.
    EXPECT_EQ(presets::preset(13), presets::preset(1));
    EXPECT_EQ(presets::preset(65535), presets::preset(1));
    EXPECT_EQ(presets::modern(false), presets::preset(8));
    EXPECT_EQ(presets::modern(true), presets::preset(9));
    // The sample takes both sides of each edge: 7 and 13 must be false, 8 and 12 true.
    for (uint16_t n : {0, 1, 7, 8, 9, 10, 11, 12, 13, 14, 255, 65535})
        EXPECT_EQ(presets::sharp_text(n), n >= 8 && n <= 12) << n;
}

// preset() has to invert preset(n), which can only work while no two presets hold the same values.
TEST(Presets, RecognisedByNumber) {
    for (uint16_t n = 0; n < presets::kBuiltins; ++n) {
        EXPECT_EQ(presets::preset(n).preset(), n) << n;
        // validate() changes the group in place, so it runs on a copy. If a preset lay outside a
        // range, validating settings that use it would alter them, and they could stop being
        // recognised.
        Graphics validated = presets::preset(n);
        validated.validate();
        EXPECT_EQ(validated, presets::preset(n)) << "preset " << n << " is within every range";
    }
    EXPECT_EQ(Graphics{}.preset(), 0);
}

// Shows which values count when a group is matched to a preset. The artwork pack is ignored in the
// preset 0 row; the weather mode is ignored for presets 8 and 11 but counts for 0 and 1.
TEST(Presets, Recognition) {
    struct Case {
        const char* name;
        uint16_t from;
        std::function<void(Graphics&)> change;
        uint16_t want;
    };
    using weather::WeatherMode;
    // Values count even while their feature is off: sky.time goes from 720 to 721 for preset 0,
    // whose sky is disabled, and the directional colour from 1 to 2 for preset 9, where that light
    // has intensity 0. Both lose the match. Preset 3 with magnification 2 lands on preset 4
    // instead of custom, because that is the one value in which the two differ.
    const Case cases[] = {
        {"Original without the artwork pack", 0, [](Graphics& g) { g.asset_pack = false; }, 0},
        {"Modern High in snow", 8, [](Graphics& g) { g.weather.mode = WeatherMode::Snow; }, 8},
        {"Modern Low in a blizzard", 11, [](Graphics& g) { g.weather.mode = WeatherMode::Blizzard; }, 11},
        {"Enhanced in snow", 1, [](Graphics& g) { g.weather.mode = WeatherMode::Snow; }, presets::kCustom},
        {"Original in clear weather", 0, [](Graphics& g) { g.weather.mode = WeatherMode::Clear; }, presets::kCustom},
        {"Original a minute later", 0, [](Graphics& g) { g.sky.time += 1; }, presets::kCustom},
        {"Showcase a minute later", 10, [](Graphics& g) { g.sky.time += 1; }, presets::kCustom},
        {"Crisp classic with cubic close-ups", 3, [](Graphics& g) { g.magnification = 2; }, 4},
        {"Modern Ultra with a warm sky light", 9, [](Graphics& g) { g.lighting.directional.color = 2; },
         presets::kCustom},
    };
    for (const Case& c : cases) {
        Graphics g = presets::preset(c.from);
        c.change(g);
        EXPECT_EQ(g.preset(), c.want) << c.name;
    }
    // Repeats the one-minute step for each preset: 720 becomes 721 and 1320 becomes 1321, and no
    // column of /sky/time holds either.
    for (uint16_t n = 0; n < presets::kBuiltins; ++n) {
        Graphics g = presets::preset(n);
        g.sky.time += 1;
        EXPECT_EQ(g.preset(), presets::kCustom) << n;
    }
}

// set_preset() overwrites the group except for two choices: the artwork pack, kept for each number
// tried here, and the weather mode, kept for 11 and 12. The steps share one g, so each starts from
// what the one before left.
TEST(Presets, Application) {
    Graphics g;
    g.asset_pack = false;
    g.weather.mode = weather::WeatherMode::Rain;
    g.set_preset(11);
    Graphics want = presets::preset(11);
    want.asset_pack = false;
    want.weather.mode = weather::WeatherMode::Rain;
    EXPECT_EQ(g, want);
    EXPECT_EQ(g.preset(), 11);

    // Preset 6 does not keep the weather: Rain goes back to Original, the mode in the table, while
    // the pack stays off.
    g.set_preset(6);
    want = presets::preset(6);
    want.asset_pack = false;
    EXPECT_EQ(g, want);
    EXPECT_EQ(g.weather.mode, weather::WeatherMode::Original);

    // 500 is no preset and falls back to 1, which resets the weather too, so Snow is absent from
    // the expected group.
    g.weather.mode = weather::WeatherMode::Snow;
    g.set_preset(500);
    want = presets::preset(1);
    want.asset_pack = false;
    EXPECT_EQ(g, want);

    // g holds the values of preset 1 here, so keeping Snowstorm shows that the preset being
    // applied decides about the weather, not the one being replaced.
    g.asset_pack = true;
    g.weather.mode = weather::WeatherMode::Snowstorm;
    g.set_preset(12);
    EXPECT_TRUE(g.asset_pack);
    EXPECT_EQ(g.weather.mode, weather::WeatherMode::Snowstorm);
    EXPECT_EQ(g.preset(), 12);
}

}  // namespace
}  // namespace morvek_pc::settings
