/*
 * Checks how flying sparks become light sources, from two inputs: Bleed records in the game's
 * effect slots and the contact particles of a SparkView. Two helpers build these inputs, and each
 * test passes them to sparks::clusters, which takes particles alone, or to sparks::sources, which
 * merges both kinds. The expected numbers follow from colour, remaining life and the fraction
 * between two updates, so changing a scale, merge distance or limit in the lighting code breaks
 * these tests.
 */
#include "pc/visuals/contact/sparks.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "core/effects/effects.h"
#include "core/game/game.h"

namespace {

namespace fx = morvek_core::effects;
namespace sparks = morvek_pc::lighting::sparks;
using morvek_core::game::Game;
using morvek_pc::lighting::Source;
using morvek_pc::visuals::contact::Particle;
using morvek_pc::visuals::contact::ParticleKind;
using morvek_pc::visuals::contact::SparkView;

void spark(Game& game, size_t slot, const morvek_core::math::Vector3<int32_t>& at, fx::Colour colour, uint8_t life,
           std::array<int16_t, 3> velocity = {}) {
    game.effects.slots[slot].emplace(std::in_place_type<fx::blood::Bleed>,
                                     fx::blood::Bleed{at, velocity, colour, life, 0});
}

// The previous position equals the current one, so the view's fraction does not move the particle
// unless a test changes previous itself.
Particle particle(std::array<float, 3> at, std::array<float, 3> colour, float age = 0, float life = 0.5f) {
    Particle p;
    p.kind = ParticleKind::Spark;
    p.position = at;
    p.previous = at;
    p.colour = colour;
    p.age = age;
    p.life = life;
    return p;
}

TEST(SparkLights, TheGamesBlueAndYellowSparksByDensity) {
    struct Case {
        uint16_t density;
        float strength;  // of a spark with life 5 at alpha 0
    };
    // Strength is density / 100, held at 3: 50 gives 0.5, while 300 and 500 both give 3. Density 0
    // yields an empty list, not a black light.
    for (const Case c : {Case{0, 0}, Case{100, 1}, Case{50, 0.5f}, Case{300, 3}, Case{500, 3}}) {
        SCOPED_TRACE(c.density);
        Game game;
        spark(game, 3, {0, 0, 0}, {255, 255, 0}, 5);
        const auto out = sparks::sources(game, 0, c.density, {});
        if (c.strength == 0) {
            EXPECT_TRUE(out.empty());
            continue;
        }
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].label, "Flying sparks");
        EXPECT_FLOAT_EQ(out[0].light.color[0], 0.12f * c.strength);
        EXPECT_FLOAT_EQ(out[0].light.color[1], 0.12f * c.strength * 0.48f);
        EXPECT_EQ(out[0].light.radius, 2400.0f);
    }

    // Between updates a spark stands back along its velocity and dims with
    // its life; other colours and sparks with a gun effect give none.
    Game game;
    // At fraction 0.25 the spark stands 0.75 of an update back: x = 1000 - 0.75 * 100 = 925 and y
    // = 0 + 0.75 * 10 = 7.5. Its strength is (life + 1 - fraction) / 6, here 0.75 / 6, so a spark
    // with life 0 still glows until the update ends.
    spark(game, 0, {1000, 0, 0}, {0, 127, 255}, 0, {100, -10, 0});
    spark(game, 1, {90000, 0, 0}, {255, 0, 0}, 5);
    spark(game, 2, {-90000, 0, 0}, {255, 255, 0}, 5);
    game.effects.gun_effects[2] = fx::GunEffect{};
    const auto blue = sparks::sources(game, 0.25f, 100, {});
    ASSERT_EQ(blue.size(), 1u);
    EXPECT_EQ(blue[0].light.position, (std::array<float, 3>{925, 7.5f, 0}));
    const float s = 0.75f / 6;
    EXPECT_FLOAT_EQ(blue[0].light.color[0], 0.12f * s * 0.4f);
    EXPECT_FLOAT_EQ(blue[0].light.color[2], 0.12f * s);
}

TEST(SparkLights, ContactSparksMergeWithin800UnitsAndTheTwoBrightestLight) {
    // Brightness is a tenth of the sum of the three components. The first two merge at (0 * 0.3 +
    // 500 * 0.6) / 0.9 = 333.3 with colour 0.1 + 0.2 = 0.3. That cluster's 0.9 ranks second to the
    // 1.2 at 9000, and the weaker ones are dropped.
    const std::vector<Particle> list = {
        particle({0, 0, 0}, {1, 1, 1}),          // 0.3
        particle({500, 0, 0}, {2, 2, 2}),        // 0.6: joins the first
        particle({5000, 0, 0}, {1, 0, 0}),       // 0.1
        particle({9000, 0, 0}, {4, 4, 4}),       // 1.2
        particle({20000, 0, 0}, {1, 1, 1}, 0.375f),  // three quarters of its life: half
        particle({30000, 0, 0}, {1, 1, 1}, 0.5f),    // spent
    };
    // The leaf shares the place of the brightest spark, so counting it would change the 0.4
    // expected there.
    Particle leaf = particle({9000, 0, 0}, {50, 50, 50});
    leaf.kind = ParticleKind::Leaf;
    std::vector<Particle> with_leaf = list;
    with_leaf.push_back(leaf);
    const auto out = sparks::clusters(SparkView{with_leaf, 1});
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].light.position, (std::array<float, 3>{9000, 0, 0}));
    EXPECT_FLOAT_EQ(out[0].light.color[0], 0.4f);
    EXPECT_FLOAT_EQ(out[1].light.position[0], 1000.0f / 3) << "weighted by brightness";
    EXPECT_FLOAT_EQ(out[1].light.color[0], 0.3f);

    // Full for the first half of the life, then dimming to nothing.
    for (const auto& [age, fade] : {std::pair{0.2f, 1.0f}, std::pair{0.375f, 0.5f}, std::pair{0.45f, 0.2f}}) {
        const std::vector<Particle> one = {particle({0, 0, 0}, {1, 2, 3}, age, 0.5f)};
        const auto lit = sparks::clusters(SparkView{one, 1});
        ASSERT_EQ(lit.size(), 1u);
        EXPECT_FLOAT_EQ(lit[0].light.color[2], 0.3f * fade) << age;
    }

    // 900 apart they stay two; the fraction moves them from where they were.
    std::vector<Particle> apart = {particle({0, 0, 0}, {1, 1, 1}), particle({900, 0, 0}, {2, 2, 2})};
    // Halfway from -400 to 0 the dimmer spark stands at -200.
    apart[0].previous = {-400, 0, 0};
    const auto two = sparks::clusters(SparkView{apart, 0.5f});
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].light.position[0], 900.0f) << "the brighter first";
    EXPECT_EQ(two[1].light.position[0], -200.0f);
}

TEST(SparkLights, BrightClustersAreNormalisedToTheirLargestComponent) {
    struct Case {
        std::array<float, 3> colour;  // of the merged cluster
        std::array<float, 3> expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Colours are scaled by 0.1 first, then divided by the largest component if it exceeds 1. {16,
    // 9, 2} becomes {1.6, 0.9, 0.2} and then {1, 0.5625, 0.125}, which keeps the hue. {5, 2, 1}
    // peaks at 0.5 and is left undivided.
    const Case cases[] = {{{16, 9, 2}, {1.0f, 0.5625f, 0.125f}},
                          {{30, 15, 6}, {1, 0.5f, 0.2f}},
                          {{5, 2, 1}, {0.5f, 0.2f, 0.1f}}};
    for (const Case& c : cases) {
        const std::vector<Particle> list = {particle({0, 0, 0}, c.colour)};
        const auto out = sparks::clusters(SparkView{list, 1});
        ASSERT_EQ(out.size(), 1u);
        for (size_t a = 0; a < 3; ++a) EXPECT_FLOAT_EQ(out[0].light.color[a], c.expected[a]);
    }
    // A spark that never lived has no brightness to give.
    const std::vector<Particle> unborn = {particle({0, 0, 0}, {1, 1, 1}, 0, 0), particle({0, 0, 0}, {nan, 0, 0})};
    EXPECT_TRUE(sparks::clusters(SparkView{unborn, 1}).empty());
}

TEST(SparkLights, TheGamesSparksComeBeforeTheContactSparks) {
    Game game;
    spark(game, 0, {0, 0, 0}, {255, 255, 0}, 5);  // 0.12 × (1, 0.48, 0.1)
    const std::vector<Particle> list = {particle({100, 0, 0}, {0.6f, 0.6f, 0.6f}), particle({50000, 0, 0}, {9, 9, 9})};
    // Fraction 1 leaves the game's spark 5 / 6 of its strength, so its red is 0.12 * 5 / 6 = 0.1.
    // The contact spark adds 0.06, which makes the 0.16 below. The lights are still ordered by
    // brightness, so the contact spark at 50000 comes first.
    const auto out = sparks::sources(game, 1, 100, SparkView{list, 1});
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].light.position[0], 50000.0f);
    // The contact spark joined the game's: brightness 0.158 at 0, 0.18 at 100.
    EXPECT_NEAR(out[1].light.position[0], 100 * 0.18f / (0.18f + 0.158f), 1e-3);
    EXPECT_FLOAT_EQ(out[1].light.color[0], 0.16f);
}

}  // namespace
