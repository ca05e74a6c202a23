/*
 * Pins how graphics settings are read from JSON, written back, brought into range and compared,
 * and how a filtering level and an animation flag are worked out from them. Reading starts from
 * the defaults and overwrites what the text names, taking an object or an array whose values
 * follow the order of the written keys. A number that fits its integer type is kept by the reader
 * even if the setting's range is narrower; validate() is the separate step that clamps, wraps or
 * resets it. Expected values are mostly a default Graphics plus a small change.
 */
#include "pc/settings/graphics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/codec_json.h"
#include "assets/json_read.h"
#include "tests/support/json_checks.h"

namespace morvek_pc::settings {
namespace {

namespace codec = morvek_assets::codec;
using morvek_test::expect_json_reads;
using morvek_test::expect_json_refused;

// Applies one change to a default T. The type cannot be deduced from a lambda, so callers write
// with<Graphics>(...); and since the parameter is a plain function pointer, the lambda cannot
// capture anything.
template <class T>
T with(void (*change)(T&)) {
    T value;
    change(value);
    return value;
}

// Keeps the order in which the Json object yields its keys, so the write tests compare order as
// well as presence. A nested group needs its own call.
std::vector<std::string> keys(const codec::Json& object) {
    std::vector<std::string> out;
    for (const auto& [key, value] : object.items()) out.push_back(key);
    return out;
}

TEST(GraphicsRead, DefaultsTheRetailLook) {
    const Graphics g;
    EXPECT_EQ(g.weapon_reflections, 0);
    EXPECT_FALSE(g.shop_lighting);
    EXPECT_FALSE(g.interpolation);
    EXPECT_TRUE(g.fog);
    EXPECT_EQ(g.fog_distance, 100);
    EXPECT_TRUE(g.distant_doors && g.textures && g.shading && g.asset_pack && g.blob_shadows);
    EXPECT_EQ(g.exposure, 100);
    EXPECT_FALSE(g.bilinear || g.mipmaps || g.smooth_models);
    EXPECT_EQ(g.anisotropy, 1);
    EXPECT_EQ(g.magnification, 0);
    EXPECT_EQ(g.surface_detail, 0);
    EXPECT_EQ(g.surface_strength, 50);
    EXPECT_EQ(g.upscale, 1);
    EXPECT_EQ(g.model_detail, 0);
    EXPECT_EQ(g.samples, 1u);
    // Each nested group as its reader gives it for an empty object.
    EXPECT_EQ(g.blood, *codec::read_json<blood::Blood>(std::string_view("{}")));
    EXPECT_EQ(g.sky, *codec::read_json<sky::Sky>(std::string_view("{}")));
    EXPECT_EQ(g.weather, *codec::read_json<weather::Weather>(std::string_view("{}")));
    EXPECT_EQ(g.post, *codec::read_json<post::Post>(std::string_view("{}")));

    const Lighting l;
    // The positional list follows the field order: three flags, radius 12, intensity 150, ambient
    // 60, resolution 512, and so on. Reordering the struct changes what this line means.
    EXPECT_EQ(l, (Lighting{false, true, true, 12, 150, 60, 512, 2, 2, true, false, 0, 100, 0, 0, 0, {}}));
    EXPECT_EQ(l.directional, (Directional{0, 1, 315, 45, 30, 2048}));
}

TEST(GraphicsRead, ObjectAndArrayForms) {
    const std::string deep = std::string(40, '[') + R"({"a": [null, {"b": {}}]})" + std::string(40, ']');
    // Keys match exactly: "Fog", "fog " and "fogs" are unknown and skipped, so the number given
    // for "fogs" raises no type error. Values such as 65535 arrive unchanged, since ranges are not
    // the reader's concern. In "[{}, 25]" the first place is blood and the second
    // weapon_reflections, which is why 25 lands there.
    expect_json_reads<Graphics>({
        {"{}", Graphics{}},
        {"[]", Graphics{}},
        {R"({"x": 1, "Fog": false, "fog ": false, "fogs": 0})", Graphics{}},
        {R"({"fog": false})", with<Graphics>([](Graphics& g) { g.fog = false; })},
        {R"({"fog": false, "samples": 8})", with<Graphics>([](Graphics& g) {
             g.fog = false;
             g.samples = 8;
         })},
        {R"({"fog_distance": 65535, "samples": 4294967295})", with<Graphics>([](Graphics& g) {
             g.fog_distance = 65535;
             g.samples = 4294967295u;
         })},
        {"[{}, 25]", with<Graphics>([](Graphics& g) { g.weapon_reflections = 25; })},
        {R"({"sky": {"time": 5}, "blood": {"marks": 7}})", with<Graphics>([](Graphics& g) {
             g.sky.time = 5;
             g.blood.marks = 7;
         })},
        {R"({"lighting": {"radius": 20, "directional": {"radius": 40}}})", with<Graphics>([](Graphics& g) {
             g.lighting.radius = 20;
             g.lighting.directional.radius = 40;
         })},
        {R"({"lighting": {"intensity": 3, "resolution": 4096, "directional": [80]}})", with<Graphics>([](Graphics& g) {
             g.lighting.intensity = 3;
             g.lighting.resolution = 4096;
             g.lighting.directional.intensity = 80;
         })},
        {R"({"lighting": {"Directional": {"intensity": 9}, "directional": []}})", Graphics{}},
    });
    const std::string unknown = R"({"unknown": )" + deep + R"(, "fog": false})";
    const auto read = codec::read_json<Graphics>(std::string_view(unknown));
    ASSERT_TRUE(read.ok()) << read.error();
    // fog stands behind the deeply nested unknown value, so finding it false proves that the
    // reader stepped over the whole nest and resumed at the right place.
    EXPECT_EQ(*read, with<Graphics>([](Graphics& g) { g.fog = false; }));
}

TEST(GraphicsRead, LightingArrays) {
    // Sixteen values leave the sky light at its default; 18 are too many.
    const std::string sixteen = "[true, false, false, 2, 3, 4, 256, 5, 6, false, true, 7, 8, 9, 10, 11]";
    expect_json_reads<Lighting>({
        {"[]", Lighting{}},
        {sixteen.c_str(), Lighting{true, false, false, 2, 3, 4, 256, 5, 6, false, true, 7, 8, 9, 10, 11, {}}},
    });
    // The seventeenth and last place is the directional group, here []. Column 76 is where the
    // eighteenth value, the 1, stands, so the refusal comes at the extra value and not at the
    // closing bracket.
    expect_json_refused<Lighting>({
        {"[true, false, false, 2, 3, 4, 256, 5, 6, false, true, 7, 8, 9, 10, 11, [], 1]",
         "trailing characters at line 1 column 76"},
    });
    expect_json_reads<Directional>({
        {"[80]", Directional{80, 1, 315, 45, 30, 2048}},
        {"[1, 2, 3, 4, 5, 4294967295]", Directional{1, 2, 3, 4, 5, 4294967295u}},
    });
}

// Turns a written object into its array form by dropping the top-level keys, then reads it back.
// This works only while to_json writes the keys in the same order in which the reader takes array
// places, so a field added at different places on the two sides fails here.
TEST(GraphicsRead, WholeArrayAndOneMore) {
    Graphics g;
    g.samples = 16;
    g.lighting.directional.azimuth = 7;
    const codec::Json tree = codec::to_json(g);
    codec::Json values = codec::Json::array();
    for (const auto& [key, value] : tree.items()) values.push_back(value);
    ASSERT_EQ(values.size(), 30u);
    const auto all = codec::read_json<Graphics>(std::string_view(codec::compact(values)));
    ASSERT_TRUE(all.ok()) << all.error();
    EXPECT_EQ(*all, g);
    // A thirty-first value has no field to go to. Only the start of the message is compared,
    // because the position in it depends on the length of the written text.
    values.push_back(true);
    const std::string text = codec::compact(values);
    const auto more = codec::read_json<Graphics>(std::string_view(text));
    ASSERT_FALSE(more.ok());
    EXPECT_TRUE(more.error().starts_with("trailing characters")) << more.error();
}

TEST(GraphicsRead, Refusals) {
    // The column is where reading stopped, counted from 1. For a bad number that is its last
    // digit: in {"fog_distance": 65536} the digits fill columns 18 to 22. For a repeated key it is
    // the closing quote of the second key, column 19 in the fog case, so the wrongly typed 7
    // behind it is never reached. A key is still remembered after a nested group, as the second
    // lighting radius at column 54 shows. 1e2 counts as floating point and is reported as 100.0,
    // although its value is whole.
    expect_json_refused<Graphics>({
        {R"("graphics")", "invalid type: string \"graphics\", expected struct Graphics at line 1 column 10"},
        {"null", "invalid type: null, expected struct Graphics at line 1 column 4"},
        {R"({"fog": true, "fog": 7})", "duplicate field `fog` at line 1 column 19"},
        {R"({"fog_distance": 100.0})", "invalid type: floating point `100.0`, expected u16 at line 1 column 22"},
        {R"({"fog_distance": 1e2})", "invalid type: floating point `100.0`, expected u16 at line 1 column 20"},
        {R"({"fog_distance": 65536})", "invalid value: integer `65536`, expected u16 at line 1 column 22"},
        {R"({"fog_distance": -1})", "invalid value: integer `-1`, expected u16 at line 1 column 19"},
        {R"({"exposure": 70000})", "invalid value: integer `70000`, expected u16 at line 1 column 18"},
        {R"({"samples": 4294967296})", "invalid value: integer `4294967296`, expected u32 at line 1 column 22"},
        {R"({"fog": 1})", "invalid type: integer `1`, expected a boolean at line 1 column 9"},
        {R"({"fog": "true"})", "invalid type: string \"true\", expected a boolean at line 1 column 14"},
        {R"({"fog": null})", "invalid type: null, expected a boolean at line 1 column 12"},
        {R"({"sky": null})", "invalid type: null, expected struct Sky at line 1 column 12"},
        {R"([null])", "invalid type: null, expected struct SavedBlood at line 1 column 5"},
        {R"({"lighting": 3})", "invalid type: integer `3`, expected struct Lighting at line 1 column 14"},
        {R"({"lighting": {"enabled": 1}})", "invalid type: integer `1`, expected a boolean at line 1 column 26"},
        {R"({"lighting": {"resolution": 4294967296}})",
         "invalid value: integer `4294967296`, expected u32 at line 1 column 38"},
        {R"({"lighting": {"directional": null}})",
         "invalid type: null, expected struct Directional at line 1 column 33"},
        {R"({"lighting": {"directional": {"radius": 1, "radius": 2}}})",
         "duplicate field `radius` at line 1 column 51"},
        {R"({"lighting": {"radius": 1, "directional": {}, "radius": 2}})",
         "duplicate field `radius` at line 1 column 54"},
    });
}

TEST(GraphicsWrite, EveryKeyInOrder) {
    // The order is part of the format, because an array is read by position. A key appended at the
    // end leaves existing arrays valid, since missing places take their defaults; one inserted in
    // the middle shifts the meaning of the values after it.
    const codec::Json j = codec::to_json(Graphics{});
    EXPECT_EQ(keys(j), (std::vector<std::string>{
                           "blood",          "weapon_reflections", "shop_lighting", "sky",          "weather",
                           "water",          "models",             "motion",        "effects",      "interpolation",
                           "fog",            "fog_distance",       "distant_doors", "textures",     "shading",
                           "exposure",       "bilinear",           "mipmaps",       "anisotropy",   "magnification",
                           "surface_detail", "surface_strength",   "asset_pack",    "upscale",      "smooth_models",
                           "model_detail",   "samples",            "lighting",      "blob_shadows", "post",
                       }));
    EXPECT_EQ(keys(j["lighting"]),
              (std::vector<std::string>{"enabled", "shadows", "fires", "radius", "intensity", "ambient", "resolution",
                                        "count", "shadow_count", "lamps", "markers", "softness", "source_size",
                                        "flame_motion", "heat_shimmer", "sky_tint", "directional"}));
    EXPECT_EQ(keys(j["lighting"]["directional"]),
              (std::vector<std::string>{"intensity", "color", "azimuth", "elevation", "radius", "resolution"}));
}

// Serves as both the change and the expectation of one case below, which states that validate()
// leaves these fields as they were set. The flags are flipped from their defaults, so a reset
// would be seen.
void set_flags_and_modes(Graphics& g) {
    g.fog = false;
    g.asset_pack = false;
    g.lighting.enabled = true;
    g.lighting.markers = true;
    g.weather.mode = weather::WeatherMode::Blizzard;
    g.blood.hit = blood::Style::Off;
}

TEST(GraphicsValidate, RangesSetsAndWraps) {
    // in is applied before validate(), want to a second default Graphics that is never validated.
    // An empty want therefore says that the value falls back to its default.
    struct Case {
        const char* name;
        void (*in)(Graphics&);
        void (*want)(Graphics&);
    };
    // Three kinds of repair are told apart. Values from a fixed set fall back to the default when
    // they are not in it: anisotropy 3 becomes 1, not the nearby 2. Ranges clamp to the nearer
    // end: fog_distance 10 becomes 25 and 1000 becomes 400. Azimuth wraps: 725 - 2 * 360 = 5, and
    // 65535 - 182 * 360 = 15. The two resolutions have different sets, so 4096 is reset for
    // lighting but kept for directional, and 256 the other way round.
    const Case cases[] = {
        {"samples 3", [](Graphics& g) { g.samples = 3; }, [](Graphics& g) { g.samples = 1; }},
        {"samples 16", [](Graphics& g) { g.samples = 16; }, [](Graphics& g) { g.samples = 16; }},
        {"anisotropy 0", [](Graphics& g) { g.anisotropy = 0; }, [](Graphics&) {}},
        {"anisotropy 32", [](Graphics& g) { g.anisotropy = 32; }, [](Graphics&) {}},
        {"anisotropy 3", [](Graphics& g) { g.anisotropy = 3; }, [](Graphics&) {}},
        {"anisotropy 16", [](Graphics& g) { g.anisotropy = 16; }, [](Graphics& g) { g.anisotropy = 16; }},
        {"upscale 3", [](Graphics& g) { g.upscale = 3; }, [](Graphics&) {}},
        {"upscale 4", [](Graphics& g) { g.upscale = 4; }, [](Graphics& g) { g.upscale = 4; }},
        {"lighting resolution 4096", [](Graphics& g) { g.lighting.resolution = 4096; }, [](Graphics&) {}},
        {"lighting resolution 256", [](Graphics& g) { g.lighting.resolution = 256; },
         [](Graphics& g) { g.lighting.resolution = 256; }},
        {"directional resolution 256", [](Graphics& g) { g.lighting.directional.resolution = 256; },
         [](Graphics&) {}},
        {"directional resolution 4096", [](Graphics& g) { g.lighting.directional.resolution = 4096; },
         [](Graphics& g) { g.lighting.directional.resolution = 4096; }},
        {"fog_distance 10", [](Graphics& g) { g.fog_distance = 10; }, [](Graphics& g) { g.fog_distance = 25; }},
        {"fog_distance 1000", [](Graphics& g) { g.fog_distance = 1000; }, [](Graphics& g) { g.fog_distance = 400; }},
        {"exposure 0", [](Graphics& g) { g.exposure = 0; }, [](Graphics& g) { g.exposure = 25; }},
        {"exposure 65535", [](Graphics& g) { g.exposure = 65535; }, [](Graphics& g) { g.exposure = 300; }},
        {"lighting radius 0", [](Graphics& g) { g.lighting.radius = 0; }, [](Graphics& g) { g.lighting.radius = 2; }},
        {"elevation 5", [](Graphics& g) { g.lighting.directional.elevation = 5; },
         [](Graphics& g) { g.lighting.directional.elevation = 10; }},
        {"elevation 90", [](Graphics& g) { g.lighting.directional.elevation = 90; },
         [](Graphics& g) { g.lighting.directional.elevation = 85; }},
        {"azimuth 360", [](Graphics& g) { g.lighting.directional.azimuth = 360; },
         [](Graphics& g) { g.lighting.directional.azimuth = 0; }},
        {"azimuth 725", [](Graphics& g) { g.lighting.directional.azimuth = 725; },
         [](Graphics& g) { g.lighting.directional.azimuth = 5; }},
        {"azimuth 65535", [](Graphics& g) { g.lighting.directional.azimuth = 65535; },
         [](Graphics& g) { g.lighting.directional.azimuth = 15; }},
        {"uppers",
         [](Graphics& g) {
             g.weapon_reflections = g.magnification = g.surface_detail = g.surface_strength = g.model_detail = 65535;
             Lighting& l = g.lighting;
             l.intensity = l.ambient = l.count = l.shadow_count = l.softness = l.source_size = 65535;
             l.flame_motion = l.heat_shimmer = l.sky_tint = l.radius = 65535;
             l.directional.intensity = l.directional.color = l.directional.radius = 65535;
         },
         [](Graphics& g) {
             g.weapon_reflections = 200;
             g.magnification = 3;
             g.surface_detail = 2;
             g.surface_strength = 100;
             g.model_detail = 2;
             Lighting& l = g.lighting;
             l.radius = 50;
             l.intensity = 400;
             l.ambient = 100;
             l.count = 16;
             l.shadow_count = 8;
             l.softness = 8;
             l.source_size = 400;
             l.flame_motion = l.heat_shimmer = l.sky_tint = 100;
             l.directional.intensity = 200;
             l.directional.color = 2;
             l.directional.radius = 60;
         }},
        {"directional radius 0", [](Graphics& g) { g.lighting.directional.radius = 0; },
         [](Graphics& g) { g.lighting.directional.radius = 10; }},
        {"nested groups",
         [](Graphics& g) {
             // One field per nested group shows that validate() passes down into it. A heading of
             // 400 wraps to 40, and a time of 1500 becomes 60, the remainder after 1440. The zeros
             // in marks and gamma are raised and the other values lowered.
             g.blood.marks = 0;
             g.sky.time = 1500;
             g.weather.heading = 400;
             g.water.detail = 9;
             g.models.foliage = 9;
             g.motion.wind = 101;
             g.effects.leaf_density = 900;
             g.post.gamma = 0;
         },
         [](Graphics& g) {
             g.blood.marks = 32;
             g.sky.time = 60;
             g.weather.heading = 40;
             g.water.detail = 2;
             g.models.foliage = 4;
             g.motion.wind = 100;
             g.effects.leaf_density = 200;
             g.post.gamma = 50;
         }},
        {"flags and modes stay", set_flags_and_modes, set_flags_and_modes},
    };
    for (const Case& c : cases) {
        Graphics g;
        c.in(g);
        g.validate();
        Graphics want;
        c.want(want);
        EXPECT_EQ(g, want) << c.name;
    }
}

TEST(GraphicsFiltering, LevelTableBothWays) {
    struct Level {
        uint16_t level;
        bool bilinear, mipmaps;
        uint16_t anisotropy;
    };
    // From level 2 upwards mipmaps stay on and only anisotropy grows, doubling each time: 1 at
    // level 2, 2 at level 3, up to 16 at level 6.
    const Level table[] = {{0, false, false, 1}, {1, true, false, 1}, {2, true, true, 1}, {3, true, true, 2},
                           {4, true, true, 4},   {5, true, true, 8},   {6, true, true, 16}};
    for (const Level& l : table) {
        Graphics g;
        // No level gives 99, so levels 0 to 2 pass only if set_filtering() writes anisotropy back
        // to 1 and does not just leave it alone.
        g.anisotropy = 99;
        g.set_filtering(l.level);
        EXPECT_EQ(g.bilinear, l.bilinear) << l.level;
        EXPECT_EQ(g.mipmaps, l.mipmaps) << l.level;
        EXPECT_EQ(g.anisotropy, l.anisotropy) << l.level;
        EXPECT_EQ(g.filtering(), l.level);
    }
    for (const uint16_t level : {uint16_t{7}, uint16_t{9}, uint16_t{65535}}) {
        Graphics g;
        g.set_filtering(level);
        EXPECT_TRUE(g.bilinear && g.mipmaps) << level;
        EXPECT_EQ(g.anisotropy, 16) << level;
    }
}

TEST(GraphicsFiltering, WhatIsNotConsulted) {
    // With mipmaps off, as they are by default, filtering() answers from bilinear alone: 1 or 0,
    // whatever anisotropy holds.
    for (const uint16_t anisotropy : {uint16_t{0}, uint16_t{1}, uint16_t{16}, uint16_t{65535}}) {
        Graphics g;
        g.bilinear = true;
        g.anisotropy = anisotropy;
        EXPECT_EQ(g.filtering(), 1) << anisotropy;
        g.bilinear = false;
        EXPECT_EQ(g.filtering(), 0) << anisotropy;
    }
    // Once mipmaps are on, bilinear no longer counts and the answer comes from anisotropy, even
    // for values that validate() would have reset: 0 gives the plain mipmap level 2, and 3 is
    // rounded down to level 3, whose own anisotropy is 2.
    Graphics unvalidated;
    unvalidated.mipmaps = true;
    unvalidated.bilinear = false;
    unvalidated.anisotropy = 0;
    EXPECT_EQ(unvalidated.filtering(), 2);
    unvalidated.anisotropy = 3;
    EXPECT_EQ(unvalidated.filtering(), 3);
}

TEST(GraphicsAnimatedPresentation, EachConditionAlone) {
    EXPECT_FALSE(Graphics{}.animated_presentation());
    struct Case {
        const char* name;
        void (*change)(Graphics&);
        bool animated;
    };
    // Several conditions need two fields. The cases for rain, flowing water and hair change a
    // single field and still expect true, so they rely on the default amount, flow and strength
    // not being zero; their partners with 0 show the other half. Wind counts without hair, cloth
    // or equipment, and gunfire alone does not count.
    const Case cases[] = {
        {"interpolation", [](Graphics& g) { g.interpolation = true; }, true},
        {"sky moving", [](Graphics& g) { g.sky.enabled = true, g.sky.speed = 1; }, true},
        {"sky still", [](Graphics& g) { g.sky.enabled = true, g.sky.speed = 0; }, false},
        {"sky off", [](Graphics& g) { g.sky.speed = 60; }, false},
        {"rain", [](Graphics& g) { g.weather.mode = weather::WeatherMode::Rain; }, true},
        {"blizzard", [](Graphics& g) { g.weather.mode = weather::WeatherMode::Blizzard; }, true},
        {"rain of nothing", [](Graphics& g) { g.weather.mode = weather::WeatherMode::Rain, g.weather.amount = 0; },
         false},
        {"clear", [](Graphics& g) { g.weather.mode = weather::WeatherMode::Clear; }, false},
        {"water flowing", [](Graphics& g) { g.water.enabled = true; }, true},
        {"water still", [](Graphics& g) { g.water.enabled = true, g.water.flow = 0; }, false},
        {"hair", [](Graphics& g) { g.motion.hair = true; }, true},
        {"cloth", [](Graphics& g) { g.motion.cloth = true; }, true},
        {"equipment", [](Graphics& g) { g.motion.equipment = true; }, true},
        {"hair without strength", [](Graphics& g) { g.motion.hair = true, g.motion.strength = 0; }, false},
        {"wind", [](Graphics& g) { g.motion.wind = 1; }, true},
        {"sparks", [](Graphics& g) { g.effects.sparks = true; }, true},
        {"splashes", [](Graphics& g) { g.effects.splashes = true; }, true},
        {"scatter", [](Graphics& g) { g.effects.scatter = true; }, true},
        {"leaves", [](Graphics& g) { g.effects.leaves = true; }, true},
        {"gunfire", [](Graphics& g) { g.effects.gunfire = true; }, false},
    };
    for (const Case& c : cases) {
        Graphics g;
        c.change(g);
        EXPECT_EQ(g.animated_presentation(), c.animated) << c.name;
    }
}

TEST(GraphicsEquality, EveryKeyNestedIncluded) {
    Graphics a;
    Graphics b;
    b.lighting.directional.color = 2;
    EXPECT_NE(a, b);
    EXPECT_NE(a.lighting, b.lighting);
    // Copying a back into b before the next change leaves one differing field at a time; otherwise
    // the colour from the first step would hide a field that the comparison misses.
    b = a;
    b.post.haze = 1;
    EXPECT_NE(a, b);
    b = a;
    b.blood.marks = 1;
    EXPECT_NE(a, b);
    b = a;
    EXPECT_EQ(a, b);
}

TEST(GraphicsRead, BytesAndTextAgree) {
    // The sample mixes a flag, a nested group in array form and a mode given by name, so both
    // kinds of input are compared on all three.
    morvek_test::expect_bytes_read_as_text<Graphics>(
        R"({"fog": false, "lighting": {"directional": [5, 2]}, "weather": {"mode": "Snow"}})");
}

}  // namespace
}  // namespace morvek_pc::settings
