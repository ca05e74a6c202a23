/*
 * Pins down what combat::lightning::draw paints for bolts and for blood effects in the spark
 * colour, down to exact colours, axes and seeds. paint draws an effect table into an empty surface
 * list with the camera looking along z and converts the result to patches, which count then picks
 * out by colour. A strip is two patches, the outer one and then its core, and bolts come out in
 * table order; the tests index patches on that basis.
 */
#include "pc/render_effects/combat/lightning.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/effects/effects.h"
#include "pc/render_effects/combat/hash.h"
#include "tests/support/actor_world.h"
#include "tests/support/combat_patches.h"

namespace combat_lightning_test {
namespace {

namespace fx = morvek_pc::render_effects;
namespace combat = morvek_pc::render_effects::combat;
namespace effects = morvek_core::effects;
using combat::operator+;
using combat::operator-;
using combat::operator*;
using morvek_test::Patch;

// Colours are compared exactly, so these must be the very floats the draw produces. kForkOuter is
// 0.65 × kOuter and kSplinterOuter 0.8 × kOuter, which is how the tests tell the kinds of strip
// apart.
constexpr fx::Vec3 kOuter{0.13f, 0.3f, 1.0f};
constexpr fx::Vec3 kForkOuter{0.0845f, 0.195f, 0.65f};
constexpr fx::Vec3 kSplinterOuter{0.104f, 0.24f, 0.8f};
constexpr fx::Vec3 kGlow{0.25f, 0.6f, 1.6f};

std::vector<Patch> paint(const effects::Effects& table, uint64_t update = 9, float fraction = 1.0f) {
    std::vector<fx::Surface> surfaces;
    combat::Painter painter{surfaces, combat::Camera::of(morvek_test::kViewAlongZ)};
    combat::lightning::draw(painter, table, update, fraction);
    return morvek_test::patches_of(surfaces);
}

size_t count(const std::vector<Patch>& patches, const fx::Vec3& colour) {
    size_t n = 0;
    for (const auto& p : patches) n += p.colour == colour ? 1 : 0;
    return n;
}

// A zigzag across the screen at depth 4000 with `points` corners (the first
// the start).
effects::lightning::Bolt zigzag(size_t points, int32_t x = 0) {
    effects::lightning::Bolt bolt;
    bolt.from = {x, 0, 4000};
    // The first point repeats `from`, so n points give n segments: for 2 they run (0, 0) to (40,
    // 30) to (80, 0).
    for (size_t i = 0; i < points; ++i) bolt.points.push_back({x + int32_t(i) * 40, int32_t(i % 2) * 30, 4000});
    // With no points the max still puts the end 40 to the right of the start, so the single
    // segment has a length.
    bolt.to = {x + int32_t(std::max<size_t>(points, 1)) * 40, 0, 4000};
    return bolt;
}

TEST(CombatLightning, SegmentsForksGlowAndSplintersPerBolt) {
    struct Case {
        size_t points;
        size_t segments;
        size_t forks;
    };
    // The counts fit a fork at segments 2, 6, 10 and so on: 3 segments reach one, 7 reach two and
    // 512 reach 128. The 600-point bolt shows the limit of 512 segments.
    for (const Case& c : {Case{0, 1, 0}, Case{1, 1, 0}, Case{2, 2, 0}, Case{3, 3, 1}, Case{7, 7, 2}, Case{600, 512, 128}}) {
        effects::Effects table;
        table.bolts = {zigzag(c.points)};
        const auto patches = paint(table);
        EXPECT_EQ(count(patches, kOuter), c.segments) << c.points;
        EXPECT_EQ(count(patches, kForkOuter), c.forks) << c.points;
        EXPECT_EQ(count(patches, kGlow), 1u);
        EXPECT_EQ(count(patches, kSplinterOuter), 7u);
        // Two patches per strip and one for the glow: 3 points give 2 * (3 + 1 + 7) + 1 = 23.
        EXPECT_EQ(patches.size(), 2 * (c.segments + c.forks + 7) + 1) << c.points;
    }
}

TEST(CombatLightning, StripValuesAndEndGlow) {
    effects::Effects table;
    table.bolts = {zigzag(1)};  // one segment (0, 0, 4000) to (40, 0, 4000)
    const auto patches = paint(table);
    ASSERT_GE(patches.size(), 3u);
    const Patch& outer = patches[0];
    const Patch& core = patches[1];
    EXPECT_EQ(outer.centre, (fx::Vec3{20, 0, 4000}));
    EXPECT_EQ(outer.axes[0], (fx::Vec3{0, -48, 0}));  // across: unit(E x row 2)
    // E is the segment (40, 0, 0). Axes are half extents, so 0.55 makes the strip 44 long and lets
    // it overrun each end by 2.
    EXPECT_EQ(outer.axes[1], (fx::Vec3{22, 0, 0}));   // 0.55 E
    EXPECT_FALSE(outer.radial);
    EXPECT_EQ(outer.flags, 1);
    EXPECT_EQ(outer.opacity, 1.0f);
    EXPECT_EQ(core.axes[0], (fx::Vec3{0, -12, 0}));
    EXPECT_EQ(core.colour, (fx::Vec3{1.8f, 2.1f, 2.5f}));
    const Patch& glow = patches[2];
    EXPECT_EQ(glow.centre, (fx::Vec3{40, 0, 4000}));
    EXPECT_EQ(glow.axes[0], (fx::Vec3{140, 0, 0}));
    EXPECT_TRUE(glow.radial);
}

TEST(CombatLightning, ForkAndSplinterSeeds) {
    // A bolt whose first segment runs along the view: skipped, and the fork
    // of segment 2 still uses the seed advanced by three steps.
    effects::lightning::Bolt bolt;
    bolt.from = {0, 0, 4000};
    bolt.points = {bolt.from, {0, 0, 4500}, {100, 0, 4500}};
    bolt.to = {200, 50, 4500};
    effects::Effects table;
    table.bolts = {zigzag(2, 5000), bolt};  // the second bolt is b = 1
    const uint64_t update = (uint64_t(1) << 32) + 6;  // only the low 32 bits count
    const auto patches = paint(table, update);
    const auto low = paint(table, 6);
    ASSERT_EQ(patches.size(), low.size());
    for (size_t i = 0; i < patches.size(); ++i) EXPECT_EQ(patches[i], low[i]);

    // The seed mixes update, bolt index and segment index in wrapping 32-bit arithmetic. Skipped
    // segments count towards the index; counting only drawn ones would give 1 here and a different
    // fork.
    const uint32_t q = 6u * 0x87564825u + 1u * 0x35F7295Du + 2u * combat::kHashC;
    const fx::Vec3 w{200, 50, 4500};
    const fx::Vec3 f = w + 550.0f * fx::Vec3{combat::random(q) - 0.5f, combat::random(q + combat::kHashC) - 0.5f,
                                             combat::random(q + 2 * combat::kHashC) - 0.5f};
    std::vector<Patch> forks;
    for (const auto& p : patches) if (p.colour == kForkOuter) forks.push_back(p);
    // The first bolt has two segments and so no fork, which leaves this one to the second bolt. It
    // starts at w, the end of segment 2.
    ASSERT_EQ(forks.size(), 1u);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(forks[0].centre[i], (w[i] + f[i]) / 2, 1e-2f) << i;
    EXPECT_EQ(count(patches, kOuter), 2u + 2u);  // the first bolt's two, this bolt's two of three

    // Splinter k of bolt 1 from its seed advanced k times.
    uint32_t s = 6u * 0xBBB9BEE9u + 1u * 0xA779555Bu;
    std::vector<Patch> splinters;
    for (const auto& p : patches) if (p.colour == kSplinterOuter) splinters.push_back(p);
    // Seven from each bolt, so those of the second start at index 7.
    ASSERT_EQ(splinters.size(), 14u);
    for (size_t k = 0; k < 7; ++k) {
        fx::Vec3 e{combat::random(s) - 0.5f, combat::random(s + combat::kHashC) - 0.5f,
                   combat::random(s + 2 * combat::kHashC) - 0.5f};
        e = (1.0f / combat::length(e)) * e;
        const float l = 80.0f + 250.0f * combat::random(s + 0xD18DDB1u);
        // The strip is 0.8 l long and centred at 0.6 l, so it covers 0.2 l to l: for l = 100, from
        // 20 to 100 units away from the bolt's end.
        const fx::Vec3 mid = w + (0.6f * l) * e;
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(splinters[7 + k].centre[i], mid[i], 1e-2f) << k;
        EXPECT_NEAR(combat::length(splinters[7 + k].axes[1]), 0.55f * 0.8f * l, 1e-2f);
        s += 0x3005D789u;
    }
}

TEST(CombatLightning, OnlyTheFirst32Bolts) {
    effects::Effects table;
    for (int b = 0; b < 40; ++b) table.bolts.push_back(zigzag(2, b * 1000));
    const auto patches = paint(table);
    EXPECT_EQ(count(patches, kGlow), 32u);
    EXPECT_EQ(count(patches, kOuter), 64u);
}

TEST(CombatLightning, SparksDimWithLife) {
    const auto spark = [](uint8_t life, const effects::Colour& colour) {
        effects::blood::Bleed b;
        b.position = {0, 0, 3000};
        b.velocity = {50, 0, 0};
        b.colour = colour;
        b.life = life;
        return effects::Effect(b);
    };
    // Brightness is life / 10 up to 1: life 5 gives 0.5, lives 10 and 30 give 1. The fourth effect
    // differs from the third only in its blue of 0 and paints nothing, hence 6 patches.
    const auto table = morvek_test::effects_with({{0, spark(5, {255, 255, 120})},
                                                  {1, spark(10, {255, 255, 120})},
                                                  {2, spark(30, {255, 255, 120})},
                                                  {3, spark(30, {255, 255, 0})}});
    const auto patches = paint(table, 0, 0.5f);
    ASSERT_EQ(patches.size(), 6u);
    EXPECT_EQ(patches[0].colour, 0.5f * kOuter);
    EXPECT_EQ(patches[1].colour, (0.5f * fx::Vec3{1.8f, 2.1f, 2.5f}));
    EXPECT_EQ(patches[2].colour, kOuter);
    EXPECT_EQ(patches[4].colour, kOuter);
    // From p - 0.8 v to p, p half an update back.
    EXPECT_EQ(patches[0].centre, (fx::Vec3{-45, 0, 3000}));
    // At fraction 0.5, p is 0 - 0.5 * 50 = -25 and the tail -25 - 0.8 * 50 = -65, so the middle is
    // -45 and the half length 0.55 * 40 = 22.
    EXPECT_EQ(patches[0].axes[1], (fx::Vec3{22, 0, 0}));
    EXPECT_EQ(patches[0].axes[0], (fx::Vec3{0, -28, 0}));
    EXPECT_EQ(patches[1].axes[0], (fx::Vec3{0, -7, 0}));
}

}  // namespace
}  // namespace combat_lightning_test
