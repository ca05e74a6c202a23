// Snow footprints: the feet of a model, when prints are laid, how they fill,
// fade and retire, their geometry and their saved and captured forms.
#include "pc/visuals/footprints.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "assets/codec.h"
#include "pc/settings/weather.h"
#include "pc/visuals/surfaces/surfaces.h"
#include "tests/support/capture.h"
#include "tests/support/vertex_builder.h"

namespace {

namespace rm = morvek_pc::render_mesh;
namespace fp = morvek_pc::visuals::footprints;
namespace model = morvek_assets::model;
using morvek_pc::settings::weather::Weather;
using morvek_pc::settings::weather::WeatherMode;
using morvek_pc::visuals::interpolation::part::Actor;
using morvek_pc::visuals::surfaces::Surfaces;
using morvek_test::VertexBuilder;

// A part hanging from `parent` with one geometry holding `vertices`.
model::Part part(int16_t number, int16_t parent, int16_t offset_y, std::vector<model::Short3> vertices) {
    model::Part p;
    p.number = number;
    p.parent = parent;
    p.offset = {0, offset_y, 0};
    if (!vertices.empty()) {
        p.geometry.emplace_back();
        p.geometry[0].vertices = std::move(vertices);
    }
    return p;
}

// A body of 15 parts: a pelvis (0) with two legs of two parts each (1–2
// and 3–4, the shins lowest), the rest leaves hanging 10 below the pelvis.
std::vector<model::Part> humanoid() {
    std::vector<model::Part> parts;
    parts.push_back(part(100, -1, 0, {{0, 0, 0}}));
    parts.push_back(part(101, 100, 50, {{0, 10, 0}}));
    parts.push_back(part(102, 101, 200, {{-3, 40, -8}, {4, 60, 8}}));  // foot point (0, 60, 0)
    parts.push_back(part(103, 100, 50, {{0, 10, 0}}));
    parts.push_back(part(104, 103, 200, {{-10, 55, 0}, {20, 30, 6}}));  // (5, 55, 3)
    for (int16_t i = 5; i < 15; ++i) parts.push_back(part(int16_t(100 + i), 100, 10, {{0, 0, 0}}));
    return parts;
}

TEST(FootprintFeet, TheTwoLowestLeavesOfAFifteenPartModel) {
    const auto body = humanoid();
    const auto found = fp::feet(body);
    ASSERT_EQ(found.size(), 2u);
    // Part 2: 50 + 200 + 60; part 4: 50 + 200 + 55. X −3 and 4 give 0.
    EXPECT_EQ(found[0], (fp::Foot{2, {0, 60, 0}}));
    EXPECT_EQ(found[1], (fp::Foot{4, {5, 55, 3}}));

    std::vector<model::Part> fourteen(body.begin(), body.begin() + 14);
    std::vector<model::Part> sixteen = body;
    sixteen.push_back(part(200, 100, 1000, {{0, 0, 0}}));
    EXPECT_TRUE(fp::feet(fourteen).empty());
    EXPECT_TRUE(fp::feet(sixteen).empty());

    // Equal keys keep part order; a part without vertices is skipped.
    auto level = body;
    level[4].geometry[0].vertices = {{0, 60, 0}};
    level[2].geometry.clear();
    const auto equal = fp::feet(level);
    ASSERT_EQ(equal.size(), 2u);
    EXPECT_EQ(equal[0].part, 4u);
    EXPECT_EQ(equal[1].part, 5u);  // the first 10-below leaf
}

TEST(FootprintFeet, ACycleOfParentLinksStopsAfterFifteen) {
    // Parts 0 and 1 hang from each other; 2 hangs from 1 and is the only
    // leaf below: its height is its own 1 plus 15 links of 100.
    std::vector<model::Part> parts;
    parts.push_back(part(0, 1, 100, {{0, 0, 0}}));
    parts.push_back(part(1, 0, 100, {{0, 0, 0}}));
    parts.push_back(part(2, 1, 1, {{0, 7, 0}}));
    for (int16_t i = 3; i < 15; ++i) parts.push_back(part(i, 0, 1, {}));
    const auto found = fp::feet(parts);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], (fp::Foot{2, {0, 7, 0}}));
}

constexpr float kHalf = 100000;

std::vector<rm::Vertex> floor(uint32_t flags, float y = 0) {
    return VertexBuilder()
        .flags(flags)
        .triangle({-kHalf, y, -kHalf}, {3 * kHalf, y, -kHalf}, {-kHalf, y, 3 * kHalf})
        .build();
}

Weather snowing(WeatherMode mode = WeatherMode::Snow, bool baked = false) {
    Weather w;
    w.mode = mode;
    w.footprints = true;
    w.baked_snow = baked;
    w.amount = 100;
    w.footprint_seconds = 10;
    return w;
}

fp::Contact foot(size_t owner, float x, float z = 0) {
    return {Actor{owner, 1, 5, false}, {x, -2, z}, {0, 0, 1}};
}

struct Stage {
    Surfaces surfaces;
    Weather weather = snowing();
    float cover = 0.02f;
    fp::Footprints f;

    // Begins `tick` and, when it lays prints, steps the feet.
    bool step(uint64_t tick, const std::vector<fp::Contact>& feet) {
        bool laid = false;
        f.tick_contacts(
            tick,
            [&] {
                laid = true;
                return feet;
            },
            surfaces, weather, cover);
        return laid;
    }
};

TEST(Footprints, EachUpdateOnceAndAJumpForgetsThePrintsAndTheFeet) {
    Stage s{Surfaces::make(floor(0))};
    EXPECT_TRUE(s.step(10, {foot(1, 0)}));
    ASSERT_EQ(s.f.marks.size(), 1u);
    const auto& print = *s.f.marks[0].vertices;
    ASSERT_FALSE(print.empty());
    EXPECT_EQ(s.f.marks[0].position, (std::array<float, 3>{0, 0, 0}));
    for (const rm::Vertex& v : print) {
        EXPECT_EQ(v.flags & (rm::FOOTPRINT | rm::STAIN | rm::SNOW), rm::FOOTPRINT);
        EXPECT_EQ(v.normal, (std::array<float, 3>{0, -1, 0}));
    }
    EXPECT_EQ(s.f.previous.at(foot(1, 0).key), foot(1, 0).position);
    // The same update again changes nothing and asks for no feet.
    const fp::Footprints before = s.f;
    EXPECT_FALSE(s.step(10, {foot(1, 5000)}));
    EXPECT_EQ(s.f, before);
    // The next keeps and ages; a jump starts afresh.
    EXPECT_TRUE(s.step(11, {foot(1, 0)}));
    ASSERT_EQ(s.f.marks.size(), 1u);
    EXPECT_FLOAT_EQ(s.f.marks[0].age, 1.0f / 30.0f);
    EXPECT_TRUE(s.step(13, {}));
    EXPECT_TRUE(s.f.marks.empty());
    EXPECT_TRUE(s.f.previous.empty());
    EXPECT_EQ(s.f.begun, 13u);
}

TEST(Footprints, AFootPrintsAgainAfterFourHundredUnitsOrWhenItComesBack) {
    Stage s{Surfaces::make(floor(0))};
    struct Step {
        std::vector<fp::Contact> feet;
        size_t marks;
    };
    const Step steps[] = {
        {{foot(1, 0)}, 1},
        {{foot(1, 399)}, 1},
        {{foot(1, 400)}, 2},          // 400 from the last print
        {{foot(2, 400)}, 3},          // another foot prints at once
        {{foot(1, 400)}, 4},          // foot 1 left the list: prints again
        {{foot(1, 400), foot(2, 500)}, 5},  // foot 2 too, having left
        {{foot(1, 700), foot(2, 700)}, 5},
    };
    uint64_t tick = 1;
    for (const Step& step : steps) {
        s.step(tick++, step.feet);
        EXPECT_EQ(s.f.marks.size(), step.marks) << tick - 1;
    }
}

TEST(Footprints, WhichGroundTakesPrintsInEachMode) {
    struct Case {
        WeatherMode mode;
        bool baked, switched;
        float cover;
        bool snowy_floor;
        size_t marks;
    };
    const Case cases[] = {
        {WeatherMode::Original, true, true, 0.0f, true, 1},
        {WeatherMode::Original, true, true, 0.5f, false, 0},
        {WeatherMode::Original, false, true, 0.5f, true, 0},
        {WeatherMode::Snow, true, true, 0.005f, true, 1},
        {WeatherMode::Snow, true, true, 0.005f, false, 0},
        {WeatherMode::Snow, true, true, 0.02f, false, 1},
        {WeatherMode::Snow, false, true, 0.005f, true, 0},
        {WeatherMode::Snow, false, true, 0.02f, false, 1},
        {WeatherMode::Snow, true, false, 0.02f, true, 0},
        {WeatherMode::Rain, false, true, 0.02f, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.mode) << c.baked << c.switched << c.cover << c.snowy_floor);
        // A snowy patch under x < 50 000 in each case; the foot stands on
        // it or on plain ground.
        std::vector<rm::Vertex> ground = floor(rm::SNOW, 0);
        const auto plain = VertexBuilder()
                               .triangle({200000, -1, -kHalf}, {600000, -1, -kHalf}, {200000, -1, 3 * kHalf})
                               .build();
        ground.insert(ground.end(), plain.begin(), plain.end());
        Stage s{Surfaces::make(ground)};
        s.weather = snowing(c.mode, c.baked);
        s.weather.footprints = c.switched;
        s.cover = c.cover;
        s.step(1, {foot(1, c.snowy_floor ? 0 : 250000)});
        EXPECT_EQ(s.f.marks.size(), c.marks);
        if (!s.f.marks.empty())
            for (const rm::Vertex& v : *s.f.marks[0].vertices)
                EXPECT_EQ(bool(v.flags & rm::SNOW), c.baked && c.snowy_floor);
        // Prints made, then the footprints stop: every one goes.
        s.f.marks.emplace_back();
        s.weather.footprints = false;
        EXPECT_FALSE(s.step(2, {}));
        EXPECT_TRUE(s.f.marks.empty());
    }
}

TEST(Footprints, ASteepSlopeTakesNoPrint) {
    // Normal (±0.866, −0.5, 0): y = 1.732 x through the origin.
    const float rise = 1000 * std::sqrt(3.0f);
    Stage s{Surfaces::make(
        VertexBuilder().triangle({-1000, -rise, -1000}, {1000, rise, -1000}, {0, 0, 2000}).build())};
    s.step(1, {foot(1, 0)});
    EXPECT_TRUE(s.f.marks.empty());
}

// A mark of `n` vertices.
fp::Mark mark(size_t n) {
    fp::Mark m;
    m.vertices = std::make_shared<const std::vector<rm::Vertex>>(n);
    return m;
}

TEST(Footprints, TheOldestLivePrintsFadeOverTheBudget) {
    struct Case {
        size_t marks, vertices, faded_before;
        size_t faded;  // the oldest ones after retirement
    };
    const Case cases[] = {
        {384, 3, 0, 0},
        {385, 3, 0, 1},     // the 385th live print fades the oldest
        {389, 3, 5, 5},     // already faded ones do not count
        {390, 3, 5, 6},
        {300, 200, 0, 55},  // 245 × 200 is within 49,152 vertices
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.marks << " " << c.vertices << " " << c.faded_before);
        fp::Footprints f;
        for (size_t i = 0; i < c.marks; ++i) f.marks.push_back(mark(c.vertices));
        for (size_t i = 0; i < c.faded_before; ++i) f.marks[i].fade = 0.5f;
        f.retire_to_budget();
        for (size_t i = 0; i < c.marks; ++i) EXPECT_EQ(bool(f.marks[i].fade), i < c.faded) << i;
        if (c.faded > c.faded_before) EXPECT_EQ(f.marks[c.faded - 1].fade, 1.0f);
    }
}

TEST(Footprints, TheHardLimitsRefuseAPrint) {
    Stage s{Surfaces::make(floor(0))};
    s.step(1, {foot(1, 0)});
    ASSERT_EQ(s.f.marks.size(), 1u);
    const size_t print = s.f.marks[0].vertices->size();
    struct Case {
        size_t marks, vertices;
        bool laid;
    };
    const Case cases[] = {
        {511, 3, true},
        {512, 3, false},
        {1, 65536 - print, true},
        {1, 65536 - print + 1, false},
    };
    uint64_t tick = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.marks << " " << c.vertices);
        s.f.marks.assign(c.marks, mark(c.vertices));
        s.f.previous.clear();
        s.step(tick++, {foot(1, 0)});
        EXPECT_EQ(s.f.marks.size(), c.marks + c.laid);
        EXPECT_EQ(s.f.previous.size(), size_t(c.laid));
    }
}

// Seconds from a print laid until it is removed, and its opacity at 5 s.
std::pair<float, float> lifetime(Stage& s) {
    s.step(1, {foot(1, 0)});
    EXPECT_EQ(s.f.marks.size(), 1u);
    float at5 = -1;
    for (uint64_t t = 2; t < 30 * 700; ++t) {
        s.step(t, {});
        if (t == 151) at5 = s.f.marks.at(0).opacity(s.weather.footprint_seconds);
        if (s.f.marks.empty()) return {float(t - 1) / 30.0f, at5};
    }
    return {-1, at5};
}

TEST(Footprints, AnOpenPrintFillsWithSnowAndAShelteredOneOnlyAges) {
    Stage open{Surfaces::make(floor(0))};
    const auto [open_gone, open_at5] = lifetime(open);
    EXPECT_NEAR(open_at5, (1 - 5.0f / 600) * 0.25f, 1e-4f);
    EXPECT_NEAR(open_gone, 9.3f, 0.05f);

    auto roofed = floor(0);
    const auto roof = floor(0, -300);
    roofed.insert(roofed.end(), roof.begin(), roof.end());
    Stage sheltered{Surfaces::make(roofed)};
    const auto [sheltered_gone, sheltered_at5] = lifetime(sheltered);
    EXPECT_NEAR(sheltered_at5, 1 - 5.0f / 600, 1e-4f);
    EXPECT_NEAR(sheltered_gone, 597.0f, 0.1f);
}

TEST(Footprints, ANewFallDirectionWorksOutTheShelterAgain) {
    Stage s{Surfaces::make(floor(0))};
    s.step(1, {foot(1, 0)});
    ASSERT_TRUE(s.f.marks.at(0).exposed);
    s.f.marks[0].exposed = false;
    s.step(2, {});
    EXPECT_FALSE(s.f.marks[0].exposed);  // the same direction: kept
    s.weather.heading = 200;
    s.step(3, {});
    EXPECT_TRUE(s.f.marks[0].exposed);
    EXPECT_EQ(s.f.snowfall, s.weather.direction());
}

TEST(Footprints, TheGeometryIsOneBatchOfThePrintsOldestFirst) {
    fp::Footprints none;
    const auto empty = none.geometry(snowing(), std::nullopt, 0);
    EXPECT_TRUE(empty.vertices.empty());
    ASSERT_EQ(empty.batches.size(), 1u);
    EXPECT_EQ(empty.batches[0].range, (morvek_pc::render_effects::Batch::Range{0, 0}));
    EXPECT_EQ(empty.batches[0].blend, 5);

    Stage s{Surfaces::make(floor(0))};
    s.step(1, {foot(1, 0), foot(2, 5000)});
    ASSERT_EQ(s.f.marks.size(), 2u);
    s.f.marks[0].fade = 0.5f;
    const auto drawn = s.f.geometry(s.weather, std::nullopt, 0);
    const size_t first = s.f.marks[0].vertices->size();
    ASSERT_EQ(drawn.vertices.size(), first + s.f.marks[1].vertices->size());
    ASSERT_EQ(drawn.batches.size(), 1u);
    EXPECT_EQ(drawn.batches[0].range.end, drawn.vertices.size());
    EXPECT_FLOAT_EQ(drawn.vertices[0].opacity, (*s.f.marks[0].vertices)[0].opacity * 0.5f);
    EXPECT_FLOAT_EQ(drawn.vertices[first].opacity, (*s.f.marks[1].vertices)[0].opacity);
    // A camera looking away from both sees none; the box is kept.
    const glm::mat4 away = glm::perspective(1.0f, 1.0f, 10.0f, 1000.0f) *
                           glm::lookAt(glm::vec3(0, -100, -10000), glm::vec3(0, -100, -20000), glm::vec3(0, -1, 0));
    EXPECT_TRUE(s.f.geometry(s.weather, away, 0).vertices.empty());
    EXPECT_TRUE(s.f.marks[0].bounds);
    const fp::Mark copy = s.f.marks[0];
    EXPECT_EQ(copy.bounds, s.f.marks[0].bounds);
}

TEST(Footprints, TheSavedFormReadsBackAndFramesShareEachPrint) {
    Stage s{Surfaces::make(floor(0))};
    s.step(1, {foot(1, 0), foot(2, 5000)});
    s.f.marks[1].fade = 0.25f;
    s.f.model_feet[7] = {{2, {0, 60, 0}}};
    (void)s.f.geometry(s.weather, glm::mat4(1.0f), 0);
    const auto bytes = morvek_assets::codec::encode(s.f);
    const auto read = morvek_assets::codec::decode<fp::Footprints>(bytes);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, s.f);
    EXPECT_FALSE(read->marks[0].bounds);  // worked out again on use

    // The flat capture is the tuple, the count and per mark its list and
    // its tuple; a second frame refers to the first's lists.
    morvek_test::FlatCapture flat;
    ASSERT_TRUE(s.f.capture(flat));
    EXPECT_EQ(flat.log(), (std::vector<std::string>{"value", "value", "shared_arc", "value", "shared_arc", "value"}));
    morvek_test::FrameCapture frames;
    ASSERT_TRUE(s.f.capture(frames));
    frames.next_frame();
    ASSERT_TRUE(s.f.capture(frames));
    EXPECT_EQ(frames.log(), (std::vector<std::string>{"value", "value", "reference", "value", "reference", "value"}));
}

}  // namespace
