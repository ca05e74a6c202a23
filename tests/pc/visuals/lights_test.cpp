// Light rules: their strict JSON and binary forms, validation, matching,
// selection from the last rule and the built-in table.
#include "pc/visuals/lights.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "assets/codec.h"
#include "assets/codec_json.h"
#include "tests/support/json_checks.h"
#include "tests/support/model_files.h"
#include "tests/support/python_json.h"
#include "tests/support/test_paths.h"
#include "tests/support/texture_files.h"

namespace {

namespace codec = morvek_assets::codec;
namespace catalog = morvek_pc::visuals::catalog;
namespace lights = morvek_pc::visuals::lights;
using lights::Rule;
using morvek_assets::model::Geometry;

constexpr uint16_t kDirectPage = 2 << 7;
constexpr char kHex[] = "0123456789abcdef0123456789abcdef";

TEST(LightRules, TheBuiltInTable) {
    const auto rules = lights::defaults();
    ASSERT_EQ(rules.size(), 21u);
    EXPECT_EQ(rules[0], Rule{.name_contains = "AKARI"});
    EXPECT_EQ(rules[12], (Rule{.name_contains = "TOROKKO", .enabled = false}));
    EXPECT_EQ(rules[16], (Rule{.texture = "e03831dc7c397ebd553ca915a1853b79", .label = "Red paper lantern",
                               .threshold = 0.18f}));
    EXPECT_EQ(rules[20].label, "Stone lantern");
    for (const auto& r : rules) EXPECT_TRUE(r.validate().ok());
    // With the pack switch on the pack's list replaces the table, even empty.
    const std::vector<Rule> own{{.name_contains = "BONFIRE"}};
    EXPECT_EQ(lights::rules(own, true), own);
    EXPECT_TRUE(lights::rules(std::vector<Rule>{}, true).empty());
    EXPECT_EQ(lights::rules(own, false), rules);
    EXPECT_EQ(lights::rules(std::nullopt, true), rules);
}

TEST(LightRules, PythonReadsTheTableAsTheReaderDoes) {
    if (!morvek_test::have_tool("python3")) GTEST_SKIP() << "python3 not installed";
    const auto again = codec::read_json<std::vector<Rule>>(morvek_test::python_json_dump(lights::kDefaults, true));
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_EQ(*again, lights::defaults());
}

TEST(LightRules, JsonIsStrictAndWritesEveryKey) {
    morvek_test::expect_json_reads<Rule>({
        {R"({"model": null, "color": null, "name_contains": "x"})", Rule{.name_contains = "x"}},
        {R"({"model": "actors/0094/0", "color": [1, 0.5, 0], "offset": [0, -10, 0], "flame": false})",
         Rule{.model = "actors/0094/0", .flame = false, .color = std::array<float, 3>{1, 0.5f, 0},
              .offset = {0, -10, 0}}},
    });
    morvek_test::expect_json_refused<Rule>({
        {R"({"name": "x"})",
         "unknown field `name`, expected one of `name_contains`, `model`, `texture`, `label`, `enabled`, "
         "`threshold`, `emission`, `emit_caps`, `flame`, `radius_scale`, `color`, `offset` at line 1 column 7"},
        {R"({"label": "a", "label": "b"})", "duplicate field `label` at line 1 column 22"},
        {"{}", "Invalid light rule selector, brightness, radius, color or offset at line 1 column 2"},
        {R"({"texture": "abc"})",
         "Invalid light rule selector, brightness, radius, color or offset at line 1 column 18"},
    });
    const auto written = codec::to_json(Rule{.name_contains = "LAMP"});
    EXPECT_EQ(written.size(), 12u);
    EXPECT_TRUE(written.at("model").is_null());
    EXPECT_TRUE(written.at("color").is_null());
    // The binary form round-trips.
    const Rule full{"a", "b", kHex, "d", false, 0.5f, 2, true, false, 3, std::array<float, 3>{1, 2, 3}, {4, 5, 6}};
    EXPECT_EQ(codec::decode<Rule>(codec::encode(full)).value(), full);
}

TEST(LightRules, ValidateEachBound) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    const Rule base{.name_contains = "LAMP"};
    const auto with = [&](auto change) {
        Rule r = base;
        change(r);
        return r;
    };
    const struct {
        const char* name;
        Rule rule;
        bool valid;
    } cases[] = {
        {"a label word", base, true},
        {"no selector", Rule{}, false},
        {"an empty model still selects", Rule{.model = ""}, true},
        {"a texture selects", Rule{.texture = kHex}, true},
        {"upper-case hexadecimal", Rule{.texture = "0123456789ABCDEF0123456789ABCDEF"}, true},
        {"a short texture", Rule{.texture = "0123"}, false},
        {"a texture of other letters", Rule{.texture = "0123456789abcdeg0123456789abcdef"}, false},
        {"threshold 0.05", with([](Rule& r) { r.threshold = 0.05f; }), true},
        {"threshold 0.04", with([](Rule& r) { r.threshold = 0.04f; }), false},
        {"threshold 1", with([](Rule& r) { r.threshold = 1; }), true},
        {"threshold NaN", with([](Rule& r) { r.threshold = kNaN; }), false},
        {"emission 0 and 10", with([](Rule& r) { r.emission = 10; }), true},
        {"emission 10.5", with([](Rule& r) { r.emission = 10.5f; }), false},
        {"emission -1", with([](Rule& r) { r.emission = -1; }), false},
        {"radius 0.1", with([](Rule& r) { r.radius_scale = 0.1f; }), true},
        {"radius 4.5", with([](Rule& r) { r.radius_scale = 4.5f; }), false},
        {"offset 100000", with([](Rule& r) { r.offset = {100000, -100000, 0}; }), true},
        {"offset 100001", with([](Rule& r) { r.offset = {0, 100001, 0}; }), false},
        {"colour 4", with([](Rule& r) { r.color = std::array<float, 3>{4, 0, 0}; }), true},
        {"colour -0.1", with([](Rule& r) { r.color = std::array<float, 3>{0, -0.1f, 0}; }), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto status = c.rule.validate();
        if (c.valid)
            EXPECT_TRUE(status.ok()) << status.error();
        else
            EXPECT_EQ(status.error(), "Invalid light rule selector, brightness, radius, color or offset");
    }
}

TEST(LightRules, MatchingAndSelectionFromTheLast) {
    const auto vram = morvek_test::vram_with({{.x = 64, .y = 0, .width = 32, .height = 32}});
    Geometry g;
    g.vertices = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
    auto face = morvek_test::polygon_face(1, {0, 1, 2});
    face.texture = morvek_assets::model::Texture{1 | kDirectPage, 0};
    face.corners[1].uv = {4, 0};
    face.corners[2].uv = {0, 4};
    g.faces = {face};
    const std::vector<Geometry> geometry{g};
    const catalog::ModelSource lamp{{}, "stages/ST03/objects/2", "Stone toro", geometry, catalog::kObject};
    const catalog::ModelSource cart{{}, "stages/ST03/objects/3", "TOROKKO", geometry, catalog::kObject};
    const auto regions = catalog::model_regions(vram, std::vector{lamp});
    ASSERT_EQ(regions.size(), 1u);
    const std::string shown = regions.begin()->second;

    EXPECT_TRUE((Rule{.name_contains = "TORO"}).matches(lamp, vram, regions));
    EXPECT_FALSE((Rule{.name_contains = "AKARI"}).matches(lamp, vram, regions));
    // The identity replaces the label test.
    EXPECT_TRUE((Rule{.name_contains = "AKARI", .model = lamp.key}).matches(lamp, vram, regions));
    EXPECT_FALSE((Rule{.name_contains = "TORO", .model = "stages/ST03/objects/9"}).matches(lamp, vram, regions));
    // A texture rule needs a drawn face showing it, compared exactly.
    EXPECT_TRUE((Rule{.texture = shown}).matches(lamp, vram, regions));
    EXPECT_FALSE((Rule{.texture = std::string(32, '0')}).matches(lamp, vram, regions));
    std::string upper = shown;
    for (char& c : upper) c = char(std::toupper(c));
    if (upper != shown) {
        EXPECT_FALSE((Rule{.texture = upper}).matches(lamp, vram, regions));
    }
    EXPECT_FALSE((Rule{.texture = shown}).matches(lamp, vram, {}));

    // "TOROKKO" is switched off after "TORO" selected it; the texture rule
    // after a label rule decides.
    const auto table = lights::defaults();
    EXPECT_EQ(lights::select(table, lamp, vram, regions), &table[1]);
    EXPECT_EQ(lights::select(table, cart, vram, regions), nullptr);
    const std::vector<Rule> own{{.name_contains = "STONE"}, {.texture = shown, .label = "Lamp light"}};
    EXPECT_EQ(lights::select(own, lamp, vram, regions), &own[1]);
    const std::vector<Rule> off{{.name_contains = "STONE"}, {.name_contains = "stone", .enabled = false}};
    EXPECT_EQ(lights::select(off, lamp, vram, regions), nullptr);
}

}  // namespace
