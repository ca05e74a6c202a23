// Snow footprints: the feet of a model, when prints are laid, how they fill,
// fade and retire, their geometry and their saved and captured forms.
#include "pc/visuals/footprints.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <variant>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "assets/codec.h"
#include "core/game/game.h"
#include "pc/renderer/renderer.h"
#include "pc/settings/weather.h"
#include "pc/visuals/contact/rope.h"
#include "pc/visuals/surfaces/surfaces.h"
#include "tests/support/capture.h"
#include "tests/support/gpu_device.h"
#include "tests/support/lit_frame.h"
#include "tests/support/mission_kit.h"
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
    // With no vertices the part gets no geometry at all, not an empty one, which is how the tests
    // below make parts that cannot be feet.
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
    // Parents are named by part number, while a found foot is named by its index in the list:
    // number 102 is foot 2. Y grows downwards, so the lowest part is the one with the greatest
    // summed y.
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
    // The foot point is the middle of the vertices in x and z and their greatest y: (−10 + 20) / 2
    // = 5, the larger of 55 and 30, and (0 + 6) / 2 = 3.
    EXPECT_EQ(found[1], (fp::Foot{4, {5, 55, 3}}));

    // Only a body of exactly 15 parts has feet. The sixteenth part hangs at 1000, far below the
    // shins, and still yields nothing.
    std::vector<model::Part> fourteen(body.begin(), body.begin() + 14);
    std::vector<model::Part> sixteen = body;
    sixteen.push_back(part(200, 100, 1000, {{0, 0, 0}}));
    EXPECT_TRUE(fp::feet(fourteen).empty());
    EXPECT_TRUE(fp::feet(sixteen).empty());

    // Equal keys keep part order; a part without vertices is skipped.
    auto level = body;
    // Part 4 now reaches 50 + 200 + 60 = 310 and comes first. With part 2 out, the ten leaves at
    // height 10 tie for the second place and the lowest index wins.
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
    // The walk up from part 2 goes 1, 0, 1, 0 and so on; without a limit on the links it would not
    // end.
    parts.push_back(part(0, 1, 100, {{0, 0, 0}}));
    parts.push_back(part(1, 0, 100, {{0, 0, 0}}));
    parts.push_back(part(2, 1, 1, {{0, 7, 0}}));
    for (int16_t i = 3; i < 15; ++i) parts.push_back(part(i, 0, 1, {}));
    const auto found = fp::feet(parts);
    // Parts 3 to 14 have no vertices, so the list holds one foot instead of two. The point stays
    // in the part's own space: 7 is the vertex's y, with no parent offset added.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], (fp::Foot{2, {0, 7, 0}}));
}

constexpr float kHalf = 100000;

// One right triangle with its corner at (−kHalf, −kHalf) and legs of 4 × kHalf. Its long side is
// the line x + z = 200,000, so the whole square within ±kHalf lies on it.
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

// The foot is 2 above a floor at y = 0, as up is negative y. The key depends on the owner alone
// here, so two calls with the same owner are one foot that has moved.
fp::Contact foot(size_t owner, float x, float z = 0) {
    return {Actor{owner, 1, 5, false}, {x, -2, z}, {0, 0, 1}};
}

// An aggregate: the tests give the surfaces, the first member, and the rest keep their defaults.
// The cover of 0.02 is enough for prints on plain ground, where 0.005 is not.
struct Stage {
    Surfaces surfaces;
    Weather weather = snowing();
    float cover = 0.02f;
    fp::Footprints f;

    // Begins `tick` and, when it lays prints, steps the feet.
    bool step(uint64_t tick, const std::vector<fp::Contact>& feet) {
        bool laid = false;
        // The feet are handed over as a callback, so `laid` tells whether they were asked for, not
        // whether a print was made from them.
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
    // The print lies on the ground at y = 0, not at the foot's own height of −2.
    EXPECT_EQ(s.f.marks[0].position, (std::array<float, 3>{0, 0, 0}));
    for (const rm::Vertex& v : print) {
        EXPECT_EQ(v.flags & (rm::FOOTPRINT | rm::STAIN | rm::SNOW), rm::FOOTPRINT);
        EXPECT_EQ(v.normal, (std::array<float, 3>{0, -1, 0}));
    }
    EXPECT_EQ(s.f.previous.at(foot(1, 0).key), foot(1, 0).position);
    // The same update again changes nothing and asks for no feet.
    const fp::Footprints before = s.f;
    // The foot is 5,000 away and would print in a new update, so equality shows that the repeated
    // tick is ignored as a whole.
    EXPECT_FALSE(s.step(10, {foot(1, 5000)}));
    EXPECT_EQ(s.f, before);
    // The next keeps and ages; a jump starts afresh.
    EXPECT_TRUE(s.step(11, {foot(1, 0)}));
    ASSERT_EQ(s.f.marks.size(), 1u);
    // One update ages a print by a thirtieth of a second.
    EXPECT_FLOAT_EQ(s.f.marks[0].age, 1.0f / 30.0f);
    // From 11 to 13 an update is missing, which counts as a jump. The feet are still asked for,
    // but the old prints and the remembered feet are gone, and `begun` takes the new tick.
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
    // Distance is measured from the foot's last print, not from where it stood one update ago: 399
    // lays nothing, and 400 prints although the foot moved by only 1. In the last row foot 1 is
    // 300 and foot 2 is 200 from its print, so neither adds one.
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
        // Ticks must follow each other without a gap, or the jump rule would drop the earlier
        // prints and spoil the running count. The message prints tick - 1 because the increment
        // has already happened.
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
    // In Original mode only baked snow on a snowy floor takes prints, whatever the cover. In the
    // other rows a cover of 0.02 is enough on any floor, in Rain too, while 0.005 needs the baked
    // snowy floor. With the footprints switched off none are laid.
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
        // At z = 0 the snowy triangle ends at x = 200,000 and the plain one runs from there to
        // 500,000, so a foot at 250,000 has only plain ground under it.
        s.step(1, {foot(1, c.snowy_floor ? 0 : 250000)});
        EXPECT_EQ(s.f.marks.size(), c.marks);
        if (!s.f.marks.empty()) {
            // A print takes over the SNOW flag from the ground only where that ground is baked
            // snow; one laid on fallen cover goes without it.
            for (const rm::Vertex& v : *s.f.marks[0].vertices)
                EXPECT_EQ(bool(v.flags & rm::SNOW), c.baked && c.snowy_floor);
        }
        // Prints made, then the footprints stop: every one goes.
        s.f.marks.emplace_back();
        // The mark just added gives the cases that laid nothing something to clear. The step must
        // return false: with the switch off the feet are not even asked for, though the tick is
        // new.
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
    // The slope passes through the origin, 2 below the foot and well inside the triangle, so
    // ground is found; it is the tilt of 60 degrees from level that refuses the print.
    s.step(1, {foot(1, 0)});
    EXPECT_TRUE(s.f.marks.empty());
}

// A mark of `n` vertices.
fp::Mark mark(size_t n) {
    // The vertices are default ones, since the limits weigh only their number. Copies of the mark
    // share this one list.
    fp::Mark m;
    m.vertices = std::make_shared<const std::vector<rm::Vertex>>(n);
    return m;
}

TEST(Footprints, TheOldestLivePrintsFadeOverTheBudget) {
    struct Case {
        size_t marks, vertices, faded_before;
        size_t faded;  // the oldest ones after retirement
    };
    // The budget is 384 live prints and 49,152 vertices. In the fourth row 390 − 5 leaves 385
    // live, one too many, so a sixth fades. In the last, 300 × 200 = 60,000 is 10,848 over, which
    // takes 55 prints of 200 to bring down.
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
        // A fade that is set marks a print as on its way out. A newly retired one starts at 1.0,
        // so it does not drop in strength at once, and the marks stay in the list.
        for (size_t i = 0; i < c.marks; ++i) EXPECT_EQ(bool(f.marks[i].fade), i < c.faded) << i;
        if (c.faded > c.faded_before) { EXPECT_EQ(f.marks[c.faded - 1].fade, 1.0f); }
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
    // The new print counts towards both limits: 511 + 1 reaches 512 marks and is allowed, and a
    // total of exactly 65,536 vertices still fits. Marks over the fading budget count as well
    // until they are removed.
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
        // The foot has not moved since its first print, so it must be forgotten to be due for
        // another.
        s.f.previous.clear();
        s.step(tick++, {foot(1, 0)});
        EXPECT_EQ(s.f.marks.size(), c.marks + c.laid);
        // A refused foot is not remembered, so it remains due and can print once there is room.
        EXPECT_EQ(s.f.previous.size(), size_t(c.laid));
    }
}

// Seconds from a print laid until it is removed, and its opacity at 5 s.
std::pair<float, float> lifetime(Stage& s) {
    s.step(1, {foot(1, 0)});
    EXPECT_EQ(s.f.marks.size(), 1u);
    float at5 = -1;
    // The print is laid at tick 1 with age 0, so at tick t its age is (t − 1) / 30: tick 151 is 5
    // s. The loop covers 700 s, longer than the 597 s expected of a sheltered print; a print that
    // outlasts it gives −1.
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
    // The factor 0.25 equals (1 − 5/10)², with 10 the footprint_seconds, on top of the slow ageing
    // over 600 s. At 9.3 s that square is 0.07² = 0.0049, and ageing alone leaves 1 − 597/600 =
    // 0.005 at 597 s, so both prints go at about the same faintness.
    EXPECT_NEAR(open_at5, (1 - 5.0f / 600) * 0.25f, 1e-4f);
    EXPECT_NEAR(open_gone, 9.3f, 0.05f);

    auto roofed = floor(0);
    // A second floor 300 above the first keeps the falling snow off the print.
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
    // The value is planted by hand against what the open floor gives. That it stays false shows
    // that the shelter is remembered, not worked out at each update.
    s.f.marks[0].exposed = false;
    s.step(2, {});
    EXPECT_FALSE(s.f.marks[0].exposed);  // the same direction: kept
    s.weather.heading = 200;
    s.step(3, {});
    EXPECT_TRUE(s.f.marks[0].exposed);
    // `snowfall` holds the direction the remembered shelter belongs to, so it has to move along
    // with it.
    EXPECT_EQ(s.f.snowfall, s.weather.direction());
}

TEST(Footprints, TheGeometryIsOneBatchOfThePrintsOldestFirst) {
    fp::Footprints none;
    const auto empty = none.geometry(snowing(), std::nullopt, 0);
    EXPECT_TRUE(empty.vertices.empty());
    // Even without prints there is one batch, with an empty range.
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
    // The fade multiplies the opacity stored in the print's vertices at drawing time. The second
    // print has no fade and is drawn at its full stored opacity.
    EXPECT_FLOAT_EQ(drawn.vertices[0].opacity, (*s.f.marks[0].vertices)[0].opacity * 0.5f);
    EXPECT_FLOAT_EQ(drawn.vertices[first].opacity, (*s.f.marks[1].vertices)[0].opacity);
    // A camera looking away from both sees none; the box is kept.
    const glm::mat4 away = glm::perspective(1.0f, 1.0f, 10.0f, 1000.0f) *
                           glm::lookAt(glm::vec3(0, -100, -10000), glm::vec3(0, -100, -20000), glm::vec3(0, -1, 0));
    // The camera stands at z = −10,000 and looks further that way, so both prints, at z = 0, lie
    // behind it and are left out.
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

// ---------------------------------------------------------------------------
// The main game's actors

using morvek_core::game::Game;

// The prints of each actor after one update of the kit's full cast, by the
// owner of the foot.
std::map<size_t, std::vector<const fp::Mark*>> prints_by_owner(const fp::Footprints& f) {
    // The pointers lead into f.marks, so the result is good only while that list is left
    // unchanged.
    std::map<size_t, std::vector<const fp::Mark*>> out;
    for (const auto& [key, at] : f.previous) {
        const auto* foot = std::get_if<Actor>(&key);
        if (!foot) continue;
        // Makes the entry even when no print matches, so that a remembered foot without a print
        // still shows its owner.
        out[foot->owner];
        // Each print's foot is the one whose last position lies above it.
        for (const fp::Mark& mark : f.marks)
            if (std::abs(mark.position[0] - at[0]) < 1 && std::abs(mark.position[2] - at[2]) < 1)
                out[foot->owner].push_back(&mark);
    }
    return out;
}

constexpr uint16_t kLeftOut = 0x80;  // an actor the drawing passes over

TEST(FootprintsDravel, TheLivingStandingActorsFeetPrintUnderTheirDrawnParts) {
    const Game& kit = morvek_test::MissionKit::shared(true);
    // A living guard of the cast.
    std::optional<size_t> found;
    // Takes the first living actor in the live list other than the player, so the hero can serve
    // as the unchanged actor in each case.
    for (const size_t index : kit.roster.live)
        if (index != kit.player && kit.roster.get(index)->health > 0 && !found) found = index;
    ASSERT_TRUE(found);
    const size_t guard = *found;
    struct Case {
        const char* name;
        void (*change)(morvek_core::actor::Actor&);
        size_t prints;  // of the changed actor
    };
    const Case cases[] = {
        {"as the kit has it", [](morvek_core::actor::Actor&) {}, 2},
        {"dead", [](morvek_core::actor::Actor& a) { a.health = 0; }, 0},
        {"160 above the ground stands", [](morvek_core::actor::Actor& a) { a.map.height = -160; }, 2},
        {"161 above it is off the ground", [](morvek_core::actor::Actor& a) { a.map.height = 161; }, 0},
        {"a model the mission lacks", [](morvek_core::actor::Actor& a) { a.mesh_kind = a.drawn_mesh_kind = 999; }, 0},
        {"fewer part keys than its feet", [](morvek_core::actor::Actor& a) { a.models.resize(1); }, 0},
        {"left out of the drawing", [](morvek_core::actor::Actor& a) { a.attribute |= kLeftOut; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case works on its own copy, as the kit is shared and must stay as it is.
        Game game = kit;
        morvek_core::actor::Actor& changed = *game.roster.get_mut(guard);
        changed.attribute &= uint16_t(~kLeftOut);  // drawn, as once the hero comes near
        c.change(changed);
        const Surfaces surfaces = Surfaces::stage(game, game.math, nullptr);
        fp::Footprints f;
        f.tick(game, nullptr, surfaces, snowing(), 0.5f);

        const auto owners = prints_by_owner(f);
        const auto mine = owners.find(changed.id);
        // An owner without remembered feet has no entry, which counts as 0 prints.
        EXPECT_EQ(mine == owners.end() ? 0u : mine->second.size(), c.prints);
        // The change is made to the guard only, so the hero must keep both feet and both prints in
        // every case.
        const morvek_core::actor::Actor& hero = *game.roster.get(game.player);
        ASSERT_TRUE(owners.contains(hero.id));
        EXPECT_EQ(owners.at(hero.id).size(), 2u) << "both of the hero's feet";
        EXPECT_TRUE(f.model_feet.contains(hero.mesh_kind));
        EXPECT_EQ(f.model_feet.at(hero.mesh_kind).size(), 2u);
        // A model that the mission lacks must leave no entry in the remembered feet, not even an
        // empty one.
        EXPECT_FALSE(f.model_feet.contains(999));
        for (const auto& [key, at] : f.previous) {
            const auto* foot = std::get_if<Actor>(&key);
            ASSERT_NE(foot, nullptr);
            EXPECT_FALSE(foot->rendered) << "the key's flag is cleared";
            // The foot is under its actor, on the floor.
            const morvek_core::actor::Actor* owner = nullptr;
            // The key names its owner by actor id, not by roster index, so the actor has to be
            // searched for.
            for (const size_t index : game.roster.live)
                if (game.roster.get(index)->id == foot->owner) owner = game.roster.get(index);
            ASSERT_NE(owner, nullptr);
            EXPECT_LT(std::hypot(at[0] - float(owner->position.x), at[2] - float(owner->position.z)), 400.0f);
            EXPECT_NEAR(at[1], 0.0f, 160.0f);
        }
        for (const fp::Mark& mark : f.marks) {
            EXPECT_NEAR(mark.position[1], 0.0f, 1e-3) << "on the kit's floor";
            EXPECT_FALSE(mark.vertices->empty());
        }
    }
}

// The kit mission in falling snow, the hero walking its scripted path.
struct SnowRun {
    // The surfaces are built from the game, so `game` must stay declared before `surfaces`:
    // members are initialised in the order of declaration.
    Game game = morvek_test::MissionKit::shared(true);
    Surfaces surfaces = Surfaces::stage(game, game.math, nullptr);
    Weather weather = snowing();
    fp::Footprints f;

    // `from` is the index into the scripted input, so play(0, 150) followed by play(150, 150)
    // feeds the same pads as play(0, 300). A failed assertion leaves only this function; the
    // calling test goes on.
    void play(size_t from, size_t updates) {
        for (size_t i = from; i < from + updates; ++i) {
            ASSERT_TRUE(game.step(morvek_test::scripted_pad(i)).ok()) << "update " << i;
            f.tick(game, nullptr, surfaces, weather, 0.5f);
        }
    }
};

TEST(FootprintsDravel, AKitMissionInSnowRepeatsAndARestoreContinuesIt) {
    using morvek_assets::codec::encode;
    SnowRun a, b;
    a.play(0, 300);
    const morvek_core::actor::Actor& hero = *a.game.roster.get(a.game.player);
    size_t heros = 0;
    // std::get throws for a key of another kind, so this also requires every remembered foot to
    // belong to an actor.
    for (const auto& [key, at] : a.f.previous) heros += std::get<Actor>(key).owner == hero.id;
    EXPECT_EQ(heros, 2u);
    EXPECT_GT(a.f.marks.size(), 6u) << "the walk leaves a trail";
    EXPECT_EQ(a.f.begun, a.game.tick);

    b.play(0, 150);
    auto restored = morvek_assets::codec::decode<fp::Footprints>(encode(b.f));
    ASSERT_TRUE(restored) << restored.error();
    // Only the prints go through the saved form; game, surfaces and weather of `b` carry on. Equal
    // bytes after 300 updates mean that nothing outside the saved form steers later prints.
    b.f = std::move(*restored);
    b.play(150, 150);
    EXPECT_EQ(encode(b.f), encode(a.f)) << "a restore continues the unbroken run";

    // A third run from the start with the same input must give the same bytes, so the outcome may
    // not depend on addresses or on anything left by the earlier runs.
    SnowRun again;
    again.play(0, 300);
    EXPECT_EQ(encode(again.f), encode(a.f));
}

// ---------------------------------------------------------------------------
// Drawn

class GlFootprintFrame : public morvek_test::GlTest {};

TEST_F(GlFootprintFrame, TheHerosPrintsDarkenTheSnowAndTheThrownRopeIsBrown) {
    using morvek_test::Pixels;
    constexpr morvek_pc::renderer::Size kFrame{640, 480};
    SnowRun run;
    run.weather.footprint_seconds = 60;  // the trail still dark when drawn
    run.play(0, 120);
    ASSERT_FALSE(run.f.marks.empty());
    // The game's camera drawn back 2,500 along its view, so that the trail
    // behind the hero shows.
    Game game = run.game;
    game.view.translation.z += 2500;
    const glm::mat4 view = morvek_test::game_view_projection(game, kFrame);

    // The rope thrown from the hero's hand 3,000 aside, fully flown.
    Game thrown = game;
    const auto& hero = *thrown.roster.get(thrown.player);
    // The hand is part 14, so at least 15 matrices are needed before it is read.
    ASSERT_GE(hero.part_matrices.size(), 15u);
    morvek_core::effects::wire::FlyWire rope;
    rope.from = hero.part_matrices[14].translation;
    rope.to = {rope.from.x + 3000, rope.from.y - 800, rope.from.z};
    // The middle is halfway between the ends, and the control point sits 300 above it, up being
    // negative y.
    rope.middle = {(rope.from.x + rope.to.x) / 2, (rope.from.y + rope.to.y) / 2, (rope.from.z + rope.to.z) / 2};
    rope.control = {rope.middle.x, rope.middle.y - 300, rope.middle.z};
    rope.progress = 4096;
    rope.duration = 10;
    // The rope is put into `thrown` only, which serves to build its geometry. Both frames are
    // drawn from `game`, so they differ by nothing but the prints and the cord in `g`.
    thrown.effects.slots[0] = rope;
    const morvek_pc::render_effects::Geometry cord = morvek_pc::visuals::contact::rope::dravel::geometry(thrown);
    ASSERT_FALSE(cord.vertices.empty());

    morvek_pc::render_effects::Geometry g = run.f.geometry(run.weather, view, 0);
    // Taken before the cord is appended, so that it counts vertices of prints alone.
    const size_t prints = g.vertices.size();
    ASSERT_GT(prints, 0u) << "the camera sees prints";
    g.append(cord);
    const Pixels drawn = morvek_test::game_frame(adapter(), kFrame, game, &g);
    const Pixels plain = morvek_test::game_frame(adapter(), kFrame, game);
    drawn.write_png("footprints_and_rope");
    plain.write_png("footprints_and_rope_without");

    // Gives the pixel that a world point falls on, or nothing when it is behind the camera or
    // outside the frame. Y is turned over because clip space grows upwards and pixel rows
    // downwards; a point in the middle of the view lands on (320, 240).
    const auto project = [&](const std::array<float, 3>& p) -> std::optional<std::pair<uint32_t, uint32_t>> {
        const glm::vec4 clip = view * glm::vec4(p[0], p[1], p[2], 1);
        if (clip.w <= 0) return std::nullopt;
        const float x = (clip.x / clip.w * 0.5f + 0.5f) * float(kFrame.width);
        const float y = (0.5f - clip.y / clip.w * 0.5f) * float(kFrame.height);
        if (x < 0 || y < 0 || x >= float(kFrame.width) || y >= float(kFrame.height)) return std::nullopt;
        return std::pair{uint32_t(x), uint32_t(y)};
    };
    const auto brightness = [](const Pixels& p, std::pair<uint32_t, uint32_t> at) {
        const auto c = p.rgba(at.first, at.second);
        return int(c[0]) + c[1] + c[2];
    };
    // The prints in view, away from the legs that hide them, darker than
    // the ground without them.
    const auto under_an_actor = [&](const std::array<float, 3>& p) {
        for (const size_t index : game.roster.live) {
            const auto& a = *game.roster.get(index);
            if (std::hypot(p[0] - float(a.position.x), p[2] - float(a.position.z)) < 500) return true;
        }
        return false;
    };
    size_t seen = 0, darker = 0;
    for (const fp::Mark& mark : run.f.marks) {
        const auto at = project(mark.position);
        if (!at || under_an_actor(mark.position)) continue;
        ++seen;
        darker += brightness(drawn, *at) < brightness(plain, *at);
    }
    // At least three prints have to be seen, or the share tested next would say little. It is
    // three quarters in whole numbers: of 8 seen, 6 must be darker.
    ASSERT_GT(seen, 2u);
    EXPECT_GE(darker * 4, seen * 3) << darker << " of " << seen;
    // Along the rope's centre line brown pixels, red over green over blue.
    size_t along = 0, brown = 0;
    // Each run of 48 vertices is averaged to one point on the centre line. Writing the limit as v
    // + 48 <= size drops a shorter rest and does not underflow for a small list.
    for (size_t v = 0; v + 48 <= cord.vertices.size(); v += 48) {
        std::array<float, 3> centre{};
        for (size_t k = 0; k < 48; ++k)
            for (int a = 0; a < 3; ++a) centre[a] += cord.vertices[v + k].position[a] / 48.0f;
        const auto at = project(centre);
        if (!at) continue;
        ++along;
        const auto c = drawn.rgba(at->first, at->second);
        // The pixel must also differ from the frame without the rope, so ground that is brown by
        // itself does not count.
        brown += c[0] > c[1] && c[1] > c[2] && drawn.rgba(at->first, at->second) != plain.rgba(at->first, at->second);
    }
    ASSERT_GT(along, 2u);
    EXPECT_GE(brown * 4, along * 3) << brown << " of " << along;
}

}  // namespace
