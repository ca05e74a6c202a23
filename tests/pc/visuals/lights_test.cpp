// Light rules: their strict JSON and binary forms, validation, matching,
// selection from the last rule and the built-in table; lamp detection from
// the bright texels of drawn faces, and the emitters of a stage with their
// light sources.
#include "pc/visuals/lights.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "assets/codec.h"
#include "assets/codec_json.h"
#include "core/game/game.h"
#include "pc/visuals/pack/pack.h"
#include "tests/support/json_checks.h"
#include "tests/support/mission_kit.h"
#include "tests/support/model_files.h"
#include "tests/support/python_json.h"
#include "tests/support/test_paths.h"
#include "tests/support/texture_files.h"

namespace lights_test {

namespace codec = morvek_assets::codec;
namespace catalog = morvek_pc::visuals::catalog;
namespace lights = morvek_pc::visuals::lights;
using lights::Rule;
using morvek_assets::model::Geometry;

// Sets the two-bit colour mode at bits 7 and 8 of a PlayStation texture page word to 2, direct
// 15-bit colour: 2 << 7 = 0x100. Texels are then colours themselves with no palette lookup, and
// the low bits stay free for the page number that is or-ed in.
constexpr uint16_t kDirectPage = 2 << 7;
constexpr char kHex[] = "0123456789abcdef0123456789abcdef";

TEST(LightRules, TheBuiltInTable) {
    const auto rules = lights::defaults();
    ASSERT_EQ(rules.size(), 21u);
    EXPECT_EQ(rules[0], Rule{.name_contains = "AKARI"});
    // TOROKKO contains TORO, the word of an earlier rule, so this switched-off rule has to stand
    // after that one to win.
    EXPECT_EQ(rules[12], (Rule{.name_contains = "TOROKKO", .enabled = false}));
    EXPECT_EQ(rules[16], (Rule{.texture = "e03831dc7c397ebd553ca915a1853b79", .label = "Red paper lantern",
                               .threshold = 0.18f}));
    EXPECT_EQ(rules[20].label, "Stone lantern");
    for (const auto& r : rules) EXPECT_TRUE(r.validate().ok());
    // With the pack switch on the pack's list replaces the table, even empty.
    const std::vector<Rule> own{{.name_contains = "BONFIRE"}};
    // The pack's list counts only when it is present and the switch is on. A present but empty
    // list differs from std::nullopt: the first gives no rules, the second falls back to the
    // table.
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
    // An unknown or duplicate key is refused at its closing quote, so "name" after the brace ends
    // at column 7. The validation error comes at the closing brace, column 2 for the empty object
    // and 18 for the short texture, since a rule is checked once all its keys are in.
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
    // One entry per field, the same twelve the unknown-field message lists. Unset optionals are
    // written as null instead of being left out, and the reader takes null back as unset.
    EXPECT_EQ(written.size(), 12u);
    EXPECT_TRUE(written.at("model").is_null());
    EXPECT_TRUE(written.at("color").is_null());
    // The binary form round-trips.
    const Rule full{"a", "b", kHex, "d", false, 0.5f, 2, true, false, 3, std::array<float, 3>{1, 2, 3}, {4, 5, 6}};
    // The rule above moves its fields off their defaults, so a field dropped in either direction
    // would come back changed and fail the comparison.
    EXPECT_EQ(codec::decode<Rule>(codec::encode(full)).value(), full);
}

TEST(LightRules, ValidateEachBound) {
    // NaN fails every ordered comparison, so a check written as "below the minimum or above the
    // maximum" would let it pass; the NaN case below rules that form out.
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    const Rule base{.name_contains = "LAMP"};
    // Starts from a rule that is valid as it stands and changes one field, so a refusal can only
    // come from that field.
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
    // The label does contain TORO, but once a model key is given it alone decides, and this key
    // differs.
    EXPECT_FALSE((Rule{.name_contains = "TORO", .model = "stages/ST03/objects/9"}).matches(lamp, vram, regions));
    // A texture rule needs a drawn face showing it, compared exactly.
    EXPECT_TRUE((Rule{.texture = shown}).matches(lamp, vram, regions));
    EXPECT_FALSE((Rule{.texture = std::string(32, '0')}).matches(lamp, vram, regions));
    std::string upper = shown;
    for (char& c : upper) c = char(std::toupper(c));
    // An identity made of digits alone has no upper-case form, and the altered rule would then
    // rightly match, so the check runs only when the text changed.
    if (upper != shown) {
        EXPECT_FALSE((Rule{.texture = upper}).matches(lamp, vram, regions));
    }
    EXPECT_FALSE((Rule{.texture = shown}).matches(lamp, vram, {}));

    // "TOROKKO" is switched off after "TORO" selected it; the texture rule
    // after a label rule decides.
    const auto table = lights::defaults();
    // The result points into the table passed in, which lets the test compare addresses and
    // obliges a caller to keep the table alive while using it.
    EXPECT_EQ(lights::select(table, lamp, vram, regions), &table[1]);
    // The last matching rule decides even when it is disabled: the result is no rule at all, not a
    // fall back to the enabled TORO rule before it.
    EXPECT_EQ(lights::select(table, cart, vram, regions), nullptr);
    const std::vector<Rule> own{{.name_contains = "STONE"}, {.texture = shown, .label = "Lamp light"}};
    EXPECT_EQ(lights::select(own, lamp, vram, regions), &own[1]);
    const std::vector<Rule> off{{.name_contains = "STONE"}, {.name_contains = "stone", .enabled = false}};
    EXPECT_EQ(lights::select(off, lamp, vram, regions), nullptr);
}

// --- Detection ----------------------------------------------------------------------------

constexpr uint16_t rgb(int r, int g, int b) { return uint16_t(r | g << 5 | b << 10); }

// 16 × 16 pictures of one colour each, one per 15-bit page.
enum Picture : uint16_t { kBright = 1, kDark, kRed, kMasked, kYellow, kWhite, kBrightCopy, kClear };
// Indexed by Picture, so entry 0 only fills the gap before kBright. Each word holds five bits per
// channel with red lowest: rgb(31, 28, 20) = 31 + 28 × 32 + 20 × 1024 = 21407. kBrightCopy repeats
// that colour on another page, which gives two regions with one identity.
constexpr uint16_t kColours[] = {0, rgb(31, 28, 20), rgb(4, 4, 4), rgb(31, 0, 0), 0x8000, rgb(31, 31, 0),
                                 rgb(31, 31, 31), rgb(31, 28, 20), 0};

catalog::Vram pictures() {
    std::vector<morvek_test::TimBlock> blocks;
    // Picture p goes to x = 64 × p, the start of texture page p, so the enum value serves as both
    // colour index and page number. The last, kClear, lands at x = 512.
    for (uint16_t p = kBright; p <= kClear; ++p)
        blocks.push_back({.x = uint16_t(64 * p), .y = 0, .width = 16, .height = 16,
                          .words = std::vector<uint16_t>(256, kColours[p])});
    return morvek_test::vram_with(blocks);
}

using Point = morvek_assets::model::Short3;

// A textured face over new vertices of `g`, its corners' texture
// coordinates spread over the picture.
void add_face(Geometry& g, Picture picture, std::vector<Point> corners) {
    // Gives the face its own vertices, even where positions repeat, and numbers them from the
    // current end of the list, so faces added earlier keep their indices.
    std::vector<uint16_t> indices;
    for (const Point& c : corners) {
        indices.push_back(uint16_t(g.vertices.size()));
        g.vertices.push_back(c);
    }
    // Four corners make a quad, three a triangle. A quad's corners come in strip order, split into
    // triangles (0, 1, 2) and (1, 3, 2), so listing them around the edge would fold the face.
    auto face = morvek_test::polygon_face(corners.size() == 4 ? 2 : 0, indices);
    face.texture = morvek_assets::model::Texture{uint16_t(picture | kDirectPage), 0};
    const std::array<std::array<uint8_t, 2>, 4> uv{{{0, 0}, {15, 0}, {0, 15}, {15, 15}}};
    // A triangle takes the first three entries. The coordinates stop at 15, the last texel of a
    // 16-wide picture, so the face stays inside its own block.
    for (size_t i = 0; i < face.corners.size(); ++i) face.corners[i].uv = uv[i];
    g.faces.push_back(std::move(face));
}

// A standing square 100 wide facing -z at depth z.
void add_side(Geometry& g, Picture picture, int16_t z = 0) {
    // y grows downwards, so the square stands from y = 0 up to y = -100, and its centre, where an
    // evenly lit lamp ends up, is (50, -50, z).
    add_face(g, picture, {{0, -100, z}, {100, -100, z}, {0, 0, z}, {100, 0, z}});
}

// Owns what a ModelSource describes. Emitters find a lamp by the geometry list itself and not by
// equal contents, so keep a Model alive and in place while its source, or emitters built from it,
// are in use.
struct Model {
    std::string key = "stages/ST03/objects/1";
    std::string label = "lantern";
    std::vector<Geometry> geometry;

    catalog::ModelSource source() const { return {std::nullopt, key, label, geometry, catalog::kObject}; }
};

// Sets the sides 500 apart in depth, the first at z = 0 and the second at z = 500, so a lamp's z
// tells which sides were sampled. They share one Geometry in the order given, which makes a side's
// position its face index.
Model model_of(std::string label, std::initializer_list<Picture> sides) {
    Model m;
    m.label = std::move(label);
    Geometry g;
    int16_t z = 0;
    for (const Picture p : sides) {
        add_side(g, p, z);
        z = int16_t(z + 500);
    }
    m.geometry = {g};
    return m;
}

// Finds the region the face draws from, then looks up that region in the model's own map. The face
// must be textured and belong to the first geometry.
std::string identity(const catalog::Vram& vram, const Model& m, size_t face) {
    const auto region = catalog::face_region(vram, m.geometry[0].faces[face]);
    return catalog::model_regions(vram, std::vector{m.source()}).at(*region);
}

// Selection then detection, as the emitters build each model.
std::optional<lights::Emitter> lamp_of(const Model& m, std::span<const Rule> rules, const catalog::Vram& vram,
                                       lights::RegionEmission& emission) {
    const auto source = m.source();
    const auto regions = catalog::model_regions(vram, std::vector{source});
    // Points into the caller's rules, so it stays valid through the detect call. When nothing is
    // selected the function returns before detection and leaves emission as it was.
    const Rule* rule = lights::select(rules, source, vram, regions);
    if (!rule) return std::nullopt;
    return lights::detect(source, *rule, vram, regions, emission);
}

TEST(LampDetection, RulesDecideWhichFacesAreSampled) {
    const auto vram = pictures();
    const Model lantern = model_of("lantern", {kBright});
    const std::string bright = identity(vram, lantern, 0);
    const Model red = model_of("Red LANTERN", {kRed});
    const std::string red_id = identity(vram, red, 0);
    const Model masked = model_of("LANTERN", {kMasked});
    const Model carts = model_of("OLD TOROKKO", {kBright});
    std::string upper = bright;
    for (char& c : upper) c = char(std::toupper(c));
    // Makes sure the identity holds a letter; with digits alone the upper-case case below would
    // name the same texture and find a lamp.
    ASSERT_NE(upper, bright);

    // Unless a case says otherwise it expects a threshold of 0.65 and a lamp at depth 0. The first
    // case has its bright side at z = 500: had the white side been sampled too, the centre would
    // lie well in front of that. Pure red has a luminance of 0.2126, short of 0.65 but above 0.18,
    // so the texture rule lights the red paper and the plain label rule does not.
    const struct {
        const char* name;
        Model model;
        std::vector<Rule> rules;
        std::optional<std::string> label;  // none: no lamp
        float threshold = 0.65f;
        float z = 0;  // of the lamp: the sampled faces' depth
    } cases[] = {
        {"a texture rule matches any label, sampling its faces only", model_of("ROCK", {kWhite, kBright}),
         {{.texture = bright}}, "ROCK", 0.65f, 500},
        {"lower-case words match upper-case labels", model_of("STONE LANTERN", {kBright}),
         {{.name_contains = "lantern"}}, "STONE LANTERN"},
        {"the built-in table switches off carts", carts, lights::defaults(), std::nullopt},
        {"a texture rule decides over a label rule", red,
         {{.name_contains = "LANTERN"}, {.texture = red_id, .label = "Red paper lantern", .threshold = 0.18f}},
         "Red paper lantern", 0.18f},
        {"the red paper is too dark for the label rule", red, {{.name_contains = "LANTERN"}}, std::nullopt},
        {"a model rule compares the identity only", lantern, {{.name_contains = "NOTHING", .model = lantern.key}},
         "lantern"},
        {"a model rule ignores the label", lantern, {{.name_contains = "LANTERN", .model = "stages/ST03/objects/9"}},
         std::nullopt},
        {"a pack's empty list lights nothing", lantern, lights::rules(std::vector<Rule>{}, true), std::nullopt},
        {"with packs off the built-in table", lantern, lights::rules(std::vector<Rule>{}, false), "lantern"},
        {"0x8000 is black, not transparent", masked, {{.name_contains = "LANTERN", .threshold = 0.05f}},
         std::nullopt},
        {"upper-case hexadecimal matches nothing", lantern, {{.texture = upper}}, std::nullopt},
        {"a dark model gives no lamp", model_of("LANTERN", {kDark, kClear}), {{.name_contains = "LANTERN"}},
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Rule& r : c.rules) ASSERT_TRUE(r.validate().ok());
        // A new map for each case, so an empty one afterwards shows that a model without a lamp
        // records no emission.
        lights::RegionEmission emission;
        const auto lamp = lamp_of(c.model, c.rules, vram, emission);
        ASSERT_EQ(lamp.has_value(), c.label.has_value());
        if (!lamp) {
            EXPECT_TRUE(emission.empty());
            continue;
        }
        EXPECT_EQ(lamp->label, *c.label);
        EXPECT_NEAR(lamp->position[2], c.z, 1e-3);
        for (const auto& [region, parameters] : emission)
            EXPECT_EQ(parameters, (lights::Emission{1, 1, 1, c.threshold}));
    }
}

TEST(LampDetection, CapsAreSkippedUnlessTheRuleEmitsThem) {
    const auto vram = pictures();
    // A quad whose first triangle (0, 1, 2) stands and whose second
    // (1, 3, 2) leans back past 45 degrees.
    Model m;
    m.label = "LANTERN";
    Geometry g;
    // Caps are judged per triangle and not per face, so one half of this quad can be sampled while
    // the other is left out.
    add_face(g, kBright, {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}, {100, 100, 1000}});
    m.geometry = {g};
    const std::vector<Rule> sides{{.name_contains = "LANTERN"}};
    lights::RegionEmission emission;
    const auto lamp = lamp_of(m, sides, vram, emission);
    ASSERT_TRUE(lamp);
    EXPECT_FLOAT_EQ(lamp->position[2], 0) << "the second triangle is not sampled";
    EXPECT_EQ(emission.size(), 1u);

    const std::vector<Rule> caps{{.name_contains = "LANTERN", .emit_caps = true}};
    const auto both = lamp_of(m, caps, vram, emission);
    ASSERT_TRUE(both);
    // The sloping triangle has an area of about 70,900 against 5,000 for the upright one, and its
    // mean depth is about 333, so the weighted centre moves to about z = 311.
    EXPECT_GT(both->position[2], 100);

    // A floor alone: nothing without caps.
    Model floor;
    floor.label = "LANTERN";
    Geometry f;
    add_face(f, kBright, {{0, 0, 0}, {100, 0, 0}, {0, 0, 100}, {100, 0, 100}});
    floor.geometry = {f};
    lights::RegionEmission none;
    // Has to run before the caps variant, which uses the same map and finds a lamp to record in
    // it.
    EXPECT_FALSE(lamp_of(floor, sides, vram, none));
    EXPECT_TRUE(none.empty());
    EXPECT_TRUE(lamp_of(floor, caps, vram, none));
}

TEST(LampDetection, TheCentreAndColourWeighBrightnessAndArea) {
    const auto vram = pictures();
    // A white triangle of area 5,000 and a yellow one of 20,000 behind it.
    Model m;
    m.label = "LANTERN";
    Geometry g;
    add_face(g, kWhite, {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}});
    add_face(g, kYellow, {{0, 0, 300}, {200, 0, 300}, {0, 200, 300}});
    m.geometry = {g};
    const std::vector<Rule> rules{{.name_contains = "LANTERN", .offset = {1, -2, 3}}};
    lights::RegionEmission emission;
    const auto lamp = lamp_of(m, rules, vram, emission);
    ASSERT_TRUE(lamp);
    // Every sample of a face weighs the same; the 36 samples average to
    // s = t = (84 + 36 × 0.333) / 288 of corners A and B, the rest of C.
    const double white = 1.0 * 5000, yellow = (0.2126 + 0.7152) * 20000, total = white + yellow;
    // The samples lie on a grid of eighths with i + j at most 7, which makes 36 of them whose i
    // values sum to 84. Each is shifted by 0.333, so the mean share is (84 + 11.988) / 288 =
    // 0.3333, and C gets what remains.
    const double t = (84 + 36 * 0.333) / 288, w = 1 - 2 * t;
    // Yellow weighs 0.9278 × 20,000 = 18,556, and the total is 23,556. So x = (500,000 +
    // 3,711,200) × 0.33329 / 23,556 + 1 = 60.58, and z = 18,556 × 300 / 23,556 + 3 = 239.32. The
    // rule's offset is added after averaging.
    EXPECT_NEAR(lamp->position[0], (white * 100 + yellow * 200) * t / total + 1, 0.01);
    EXPECT_NEAR(lamp->position[1], (white * 100 + yellow * 200) * w / total - 2, 0.01);
    EXPECT_NEAR(lamp->position[2], yellow * 300 / total + 3, 0.01);
    EXPECT_FLOAT_EQ(lamp->color[0], 1);
    EXPECT_FLOAT_EQ(lamp->color[1], 1);
    // Only the white face adds blue, so its share is 5,000 / 23,556 = 0.212, while both faces have
    // full red and green.
    EXPECT_NEAR(lamp->color[2], white / total, 1e-5);
    EXPECT_EQ(emission.size(), 2u);
    EXPECT_TRUE(lamp->flame);
    EXPECT_EQ(lamp->radius_scale, 1);

    // A fixed colour replaces the measured one.
    const std::vector<Rule> fixed{
        {.name_contains = "LANTERN", .flame = false, .radius_scale = 2, .color = std::array<float, 3>{0, 0.5f, 4}}};
    const auto coloured = lamp_of(m, fixed, vram, emission);
    ASSERT_TRUE(coloured);
    EXPECT_EQ(coloured->color, (std::array<float, 3>{0, 0.5f, 4}));
    EXPECT_FALSE(coloured->flame);
    EXPECT_EQ(coloured->radius_scale, 2);
}

// --- Emitters -----------------------------------------------------------------------------

using morvek_core::math::Matrix;

void expect_near(const std::array<float, 3>& got, const std::array<float, 3>& expected, float tolerance = 0.01f) {
    for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(got[k], expected[k], tolerance) << "component " << k;
}

// Rotation entries are fixed point with 4096 as one. Any turn other than 0 gives the same quarter
// turn, whose rows yield x' = z, y' = y and z' = -x. With 0 the matrix keeps its default rotation,
// which leaves the axes as they are.
Matrix at(std::array<int32_t, 3> t, int16_t turn = 0) {
    Matrix m;
    if (turn) m.rotation = {{{0, 0, 4096}, {0, 4096, 0}, {-4096, 0, 0}}};  // a quarter turn about y
    m.translation = {t[0], t[1], t[2]};
    return m;
}

TEST(LampEmitters, PlacementsOfALampModel) {
    const auto vram = pictures();
    const Model lantern = model_of("LANTERN", {kBright});
    const Model rock = model_of("ROCK", {kBright});
    const std::vector<catalog::ModelSource> sources{lantern.source(), rock.source()};
    const std::vector<Rule> rules{{.name_contains = "LANTERN", .radius_scale = 2}};
    const auto emitters = lights::Emitters::create(vram, sources, rules);
    ASSERT_EQ(emitters.by_geometry.size(), 1u);
    EXPECT_TRUE(emitters.stage_sources.empty());
    const auto& lamp = emitters.by_geometry.begin()->second;
    EXPECT_NEAR(lamp.position[0], 50, 0.01);
    EXPECT_NEAR(lamp.position[1], -50, 0.01);

    const auto first = emitters.source(lantern.geometry, at({1000, 0, 0}));
    // The lamp's centre (50, -50, 0) turns to (0, -50, -50), and the translation then makes it (0,
    // -60, 4950).
    const auto second = emitters.source(lantern.geometry, at({0, -10, 5000}, 1));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->label, "LANTERN");
    EXPECT_EQ(second->label, "LANTERN");
    EXPECT_EQ(first->light.color, second->light.color);
    // The base radius of 12,000 times the rule's radius_scale of 2.
    EXPECT_EQ(first->light.radius, 24000);
    EXPECT_EQ(first->light.flame_size, 0);
    EXPECT_TRUE(first->light.flame);
    expect_near(first->light.position, {1050, -50, 0});
    // Turned a quarter: x takes the lamp's z, z its -x.
    expect_near(second->light.position, {0, -60, 4950});
    // Another model's list, an empty list or a copy of the lamp's faces.
    EXPECT_FALSE(emitters.source(rock.geometry, {}));
    EXPECT_FALSE(emitters.source({}, {}));
    const std::vector<Geometry> copy = lantern.geometry;
    EXPECT_FALSE(emitters.source(copy, {}));

    // The presented pose's matrix for the part, else the visitor's.
    namespace part = morvek_pc::visuals::interpolation::part;
    const morvek_pc::visuals::interpolation::Part key{part::StageObject{4}};
    morvek_pc::visuals::interpolation::Frame frame;
    frame.parts[key] = at({7, 8, 9});
    // The frame's matrix replaces the given one and is not added to it: (50 + 7, -50 + 8, 0 + 9),
    // with no trace of the 1000.
    expect_near(emitters.source(key, lantern.geometry, at({1000, 0, 0}), &frame)->light.position, {57, -42, 9});
    EXPECT_EQ(emitters.source(key, lantern.geometry, at({1000, 0, 0}), nullptr)->light.position,
              first->light.position);
    const morvek_pc::visuals::interpolation::Part other{part::StageObject{5}};
    EXPECT_EQ(emitters.source(other, lantern.geometry, at({1000, 0, 0}), &frame)->light.position,
              first->light.position);
    // A matrix for the key is not enough; the geometry must still belong to a lamp.
    EXPECT_FALSE(emitters.source(key, rock.geometry, {}, &frame));
}

TEST(LampEmitters, NoLampsGiveEmptyMaps) {
    const auto vram = pictures();
    const Model rock = model_of("ROCK", {kBright});
    const Model dark = model_of("LANTERN", {kDark});
    // The two models drop out at different steps: no rule selects the rock, while the dark one is
    // selected but its 4 / 31 = 0.13 lies below the threshold. Neither may leave an emission entry
    // behind.
    const auto emitters = lights::Emitters::create(vram, std::vector{rock.source(), dark.source()}, lights::defaults());
    EXPECT_TRUE(emitters.by_geometry.empty());
    EXPECT_TRUE(emitters.region_emission.empty());
    EXPECT_TRUE(emitters.texture_emission.empty());
    EXPECT_FALSE(emitters.source(rock.geometry, {}));
}

TEST(LampEmitters, LaterModelsAndGreaterRegionsWin) {
    const auto vram = pictures();
    // Two labels over one geometry list: the later source's lamp.
    const Model lantern = model_of("LANTERN", {kBright});
    catalog::ModelSource again = lantern.source();
    again.label = "LAMP";
    // The same picture at two places: one identity, two regions, decided
    // by rules of different emission.
    const Model first = model_of("LANTERN", {kBright});
    const Model second = model_of("LAMP", {kBrightCopy});
    // The rest depends on this: with two identities there would be no conflict in texture_emission
    // to settle.
    ASSERT_EQ(identity(vram, first, 0), identity(vram, second, 0));
    const std::vector<Rule> rules{{.name_contains = "LANTERN"}, {.name_contains = "LAMP", .emission = 3}};

    const auto shared = lights::Emitters::create(vram, std::vector{lantern.source(), again}, rules);
    ASSERT_EQ(shared.by_geometry.size(), 1u);
    EXPECT_EQ(shared.by_geometry.begin()->second.label, "LAMP");

    // Run in both orders to show that the region decides and not the source's place in the list.
    // The copy on page 7 is the greater region, so its emission of 3 wins for the shared identity
    // even when its model comes first.
    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "greater region first" : "greater region last");
        std::vector sources{first.source(), second.source()};
        if (reversed) std::swap(sources[0], sources[1]);
        const auto emitters = lights::Emitters::create(vram, sources, rules);
        EXPECT_EQ(emitters.by_geometry.size(), 2u);
        ASSERT_EQ(emitters.region_emission.size(), 2u);
        EXPECT_EQ(emitters.region_emission.begin()->second, (lights::Emission{1, 1, 1, 0.65f}));
        ASSERT_EQ(emitters.texture_emission.size(), 1u);
        EXPECT_EQ(emitters.texture_emission.at(identity(vram, first, 0)), (lights::Emission{3, 3, 3, 0.65f}));
    }
}

// The kit's lantern by the built-in rules; on a posed game, lamps on a
// moving placement and a door leaf follow their parts.
TEST(LampEmitters, TheKitStageLanternAndHingedLamps) {
    const auto& game = morvek_test::MissionKit::shared();
    const morvek_pc::visuals::pack::Pack pack;
    const auto emitters = lights::Emitters::build(game, pack, false);
    ASSERT_EQ(emitters.by_geometry.size(), 1u);
    ASSERT_EQ(emitters.stage_sources.size(), 1u);
    const auto& lamp = emitters.stage_sources[0];
    EXPECT_EQ(lamp.label, "LANTERN");
    expect_near(lamp.light.position,
                {float(morvek_test::kKitLantern[0]), -600, float(morvek_test::kKitLantern[2])}, 20);
    // The paper's warm white, the brightest channel red.
    EXPECT_FLOAT_EQ(lamp.light.color[0], 1);
    // Channels are divided by the brightest one, a red of 31, so green is 27 / 31 = 0.87 and blue
    // 16 / 31 = 0.52.
    EXPECT_NEAR(lamp.light.color[1], 27.0f / 31, 0.01);
    EXPECT_NEAR(lamp.light.color[2], 16.0f / 31, 0.01);
    EXPECT_EQ(lamp.light.radius, 12000);
    ASSERT_EQ(emitters.texture_emission.size(), 1u);
    EXPECT_EQ(emitters.texture_emission.begin()->second, (lights::Emission{1, 1, 1, 0.65f}));
    // Nothing in the kit moves or swings a lamp, so the live list equals the fixed stage_sources
    // worked out by build.
    EXPECT_EQ(emitters.sources(game), emitters.stage_sources);
    // A pack's empty rule list switches the lamps off while packs are on.
    morvek_pc::visuals::pack::Pack dark;
    dark.lights = std::vector<Rule>{};
    EXPECT_TRUE(lights::Emitters::build(game, dark, true).stage_sources.empty());
    EXPECT_EQ(lights::Emitters::build(game, dark, false).stage_sources.size(), 1u);

    // The posed game's object 1 becomes the kit's lantern: placement 1
    // (moved by the tile mission) and the door's second leaf draw it.
    auto posed = morvek_test::posed_game();
    // The parts sit behind a pointer to const, so they are copied, edited and put back as a new
    // list. This has to come before build, which ties its lamps to the geometry lists it finds in
    // the game.
    auto objects = *posed.assets.objects;
    objects[1].geometry = game.assets.object_parts()[1].geometry;
    posed.assets.objects = std::make_shared<const morvek_assets::stage::Parts>(objects);
    posed.assets.object_names = {"DOOR", "LANTERN"};
    const auto hinged = lights::Emitters::build(posed, pack, false);
    EXPECT_TRUE(hinged.stage_sources.empty()) << "no static placement shows it";
    // One source for the moving placement and one for the leaf, in that order, which the indexes
    // below rely on.
    const auto live = hinged.sources(posed);
    ASSERT_EQ(live.size(), 2u);
    namespace part = morvek_pc::visuals::interpolation::part;
    morvek_pc::visuals::interpolation::Frame frame;
    frame.parts[morvek_pc::visuals::interpolation::Part{part::Hinged{0, 1, 1}}] = at({100, 200, 300});
    const auto presented = hinged.sources_presented(posed, &frame);
    ASSERT_EQ(presented.size(), 2u);
    EXPECT_EQ(presented[0], live[0]) << "the moving placement has no presented matrix";
    // The lamp sits 600 above its part's origin and y points down, so 200 becomes -400.
    expect_near(presented[1].light.position, {100, 200 - 600, 300}, 20);
    EXPECT_NE(presented[1].light.position, live[1].light.position);
}

}  // namespace lights_test
