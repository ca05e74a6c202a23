/*
 * Runs story commands through dispatch and checks the entries they leave in the effect pool, then
 * covers ignition, the sprite models that follow actors, and saving. Several tests compare the
 * result with the pool's own spawners run from an equal random seed, so both the entries and the
 * random draws behind them are fixed. The sprite tests build a one-actor scene and call
 * animate_sprites with a chosen tick, because brightness depends on the tick and, for some models,
 * on the value left by the call before.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "assets/codec.h"
#include "core/morvek2/story/effects.h"
#include "tests/support/math_tables.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::story::effects {
namespace {

namespace commands = morvek_assets::morvek2::story::commands;
namespace resources = morvek_assets::morvek2::story::resources;
using morvek_test::kStoryEffectsAt;

const math::Math& math_() { return morvek_test::synthetic_math(); }

// Every command built here sits at kStoryEffectsAt, so expected entries can be made from the same
// point.
commands::Effect effect(uint8_t kind, int32_t parameter = 0, int16_t angle = 0) {
    return commands::Effect{kind, kStoryEffectsAt.x, kStoryEffectsAt.y, kStoryEffectsAt.z, parameter, angle};
}

// Length 4096 stands for one, the scale that normalized_components returns in the spark test.
constexpr Vector3<int32_t> kForward{0, 0, 4096};

TEST(Morvek2StoryEffects, EveryKindsDrawsAndEntries) {
    const auto rules = morvek_test::story_rules();
    const auto stage = morvek_test::story_stage();
    struct Case {
        uint8_t kind;
        uint64_t draws;
        size_t entries;
    };
    // Sprays draw four per call, leaves 72 each, a water spray and a splash
    const Case cases[] = {{0, 0, 1},    {1, 23, 4},   {2, 0, 1},   {3, 20, 5},   {4, 240, 4},
                          {5, 16, 1},   {6, 144, 2},  {7, 24, 1},  {8, 30, 2},   {9, 0, 1},
                          {10, 240, 10}, {11, 16, 4}, {12, 20, 5}, {13, 23, 4},  {14, 8, 2}};
    // A new pool and generator for each kind make both counts start from zero. The number of draws
    // matters as much as the entries, since one draw more or less shifts the random values that
    // follow. Kind 3 makes five sprays of four draws, 20 in all; kind 6 makes two entries of
    // leaves, 2 times 72 or 144.
    for (const Case& c : cases) {
        Effects e;
        random::Random random(5);
        ASSERT_TRUE(e.dispatch(effect(c.kind, 0, 700), math_(), rules, stage, random, kForward).ok()) << int(c.kind);
        EXPECT_EQ(random.calls, c.draws) << int(c.kind);
        EXPECT_EQ(e.pool.effects.size(), c.entries) << int(c.kind);
    }
    // Other commands are not effects.
    Effects e;
    // A command of another type must succeed and leave the pool empty, not return an error.
    random::Random random(5);
    ASSERT_TRUE(e.dispatch(commands::Fade{3, false, true}, math_(), rules, stage, random, kForward).ok());
    EXPECT_TRUE(e.pool.effects.empty());
}

TEST(Morvek2StoryEffects, SpraysAreTheDirectionalSpawnerWithTheTableDirections) {
    const auto rules = morvek_test::story_rules();
    const auto stage = morvek_test::story_stage();
    // Heading 700: sine and cosine from the table, shifted arithmetically.
    const auto [s, c] = math_().pair(700);
    // The sign is changed before the shift, and the shift rounds down: -5 >> 2 is -2, while -5 / 4
    // is -1. Swapping the steps or dividing would move some directions by one.
    const Vector3<int32_t> away{(-s) >> 2, 0, (-c) >> 2};
    struct Case {
        uint8_t kind;
        uint32_t colour;
        std::vector<Vector3<int32_t>> directions;
    };
    // Kinds 3 and 12 spray five times away from the heading. Kinds 11 and 14 get the same heading
    // of 700 but use fixed directions, the last one of kind 11 being zero.
    const Case cases[] = {
        {3, 0x80, {away, away, away, away, away}},
        {12, 0x6000, {away, away, away, away, away}},
        {11, 0x80, {{256, 0, 0}, {-256, 0, 0}, {0, 0, 256}, {0, 0, 0}}},
        {14, 0x707080, {{256, 0, 0}, {-256, 0, 0}}},
    };
    for (const Case& k : cases) {
        Effects e;
        random::Random random(9);
        ASSERT_TRUE(e.dispatch(effect(k.kind, 0, 700), math_(), rules, stage, random, kForward).ok());
        ::morvek_core::morvek2::effects::Effects direct;
        // Both generators start from the same seed, and the direct calls must follow the table's
        // order because each call draws from it. Comparing the generators afterwards shows that
        // dispatch made no extra draws.
        random::Random same(9);
        for (const auto& d : k.directions)
            ASSERT_TRUE(direct.directional_blood(kStoryEffectsAt, d, k.colour, 6, rules, same).ok());
        EXPECT_EQ(e.pool, direct) << int(k.kind);
        EXPECT_EQ(random, same) << int(k.kind);
    }
}

TEST(Morvek2StoryEffects, BloodTakesTheCommandsFloor) {
    // The command's operand D is the floor, operand F the heading.
    Effects e;
    random::Random random(3);
    ASSERT_TRUE(e.dispatch(effect(13, -400, 1024), math_(), morvek_test::story_rules(), morvek_test::story_stage(),
                           random, kForward)
                    .ok());
    const auto& blood = std::get<pool::blood::Blood>(e.pool.effects.back());
    EXPECT_EQ(blood.gravity, 6);
    // Drops the spurt does not use start at the lifetime and keep their floor.
    size_t floored = 0;
    // An age below the lifetime marks a drop in use, and these carry the command's floor of -400.
    // The count checked after the loop makes sure that at least one such drop was seen.
    for (const auto& drop : blood.drops) {
        EXPECT_EQ(drop.floor, drop.age < blood.lifetime ? -400 : 0);
        floored += drop.age < blood.lifetime;
    }
    EXPECT_GE(floored, 1u);
    // The spurt itself is the spawner's, heading included.
    pool::Effects direct;
    random::Random same(3);
    ASSERT_TRUE(direct.blood({kStoryEffectsAt, 36, 1024, 6}, math_(), morvek_test::story_rules(), same).ok());
    ASSERT_EQ(direct.effects.size(), e.pool.effects.size());
    // Only the first entry is compared whole. The last one carries the command's floor in the
    // dispatched pool, so there the gravity is checked instead.
    EXPECT_EQ(direct.effects[0], e.pool.effects[0]);
    EXPECT_EQ(std::get<pool::blood::Blood>(direct.effects.back()).gravity, 6);
}

TEST(Morvek2StoryEffects, DeathPoolsLiveTo3000AndTwoStartsFullSize) {
    // Parameter 2 starts the pool at age 60, and the pool ages by one per update, so it lasts 3000
    // - 60 = 2940 updates against 3000 from age 0. The call that returns false is not counted.
    struct Case {
        int32_t parameter;
        int16_t age;
        size_t updates;
    };
    // At age 60 the pool draws at its full half size of 600 from its first update.
    for (const Case c : {Case{2, 60, 2940}, Case{0, 0, 3000}}) {
        Effects e;
        random::Random random(3);
        ASSERT_TRUE(e.dispatch(effect(2, c.parameter), math_(), morvek_test::story_rules(), morvek_test::story_stage(),
                               random, kForward)
                        .ok());
        // This is a copy, so the updates below age it without changing the entry in the pool.
        auto pool = std::get<pool::blood::Pool>(e.pool.effects.back());
        EXPECT_EQ(pool.lifetime, 3000);
        EXPECT_EQ(pool.age, c.age);
        EXPECT_EQ(pool.position.y, 0);  // on the floor below the command's y - 1000
        std::vector<pool::surface::Quad> quads;
        size_t updates = 0;
        while (pool.update(quads).value()) ++updates;
        EXPECT_EQ(updates, c.updates) << c.parameter;
    }
}

TEST(Morvek2StoryEffects, SparksFaceTheCamera) {
    const auto rules = morvek_test::story_rules();
    Effects e;
    random::Random random(3);
    ASSERT_TRUE(e.dispatch(effect(0), math_(), rules, morvek_test::story_stage(), random, kForward).ok());
    const auto& sparks = std::get<pool::points::Points>(e.pool.effects.back());
    // Backwards along z: a = 0, b = -4096, so P = -16, Q = -8, R = -8, S = 16.
    ASSERT_EQ(math_().normalized_components({0, 0, -4096}).z, -4096);
    // Only the particles are taken from this burst; the members that dispatch sets for a spark are
    // checked one by one below.
    const auto built = pool::points::Points::burst(kStoryEffectsAt, {{{-16, -10, -8}, {16, -20, -8}, {-16, 20, -8},
                                                                      {16, 10, -8}}},
                                                   0, rules);
    EXPECT_EQ(sparks.particles, built.particles);
    EXPECT_EQ(sparks.contact, pool::ContactKind::Spark);
    EXPECT_EQ(sparks.colour, (std::array<uint8_t, 3>{128, 128, 64}));
    EXPECT_EQ(sparks.lifetime, 24);
    EXPECT_FALSE(sparks.blood);
    EXPECT_FALSE(sparks.node);
    EXPECT_EQ(sparks.gravity, 0);
}

TEST(Morvek2StoryEffects, TheRisingPuff) {
    Effects e;
    random::Random random(3);
    ASSERT_TRUE(e.dispatch(effect(9), math_(), morvek_test::story_rules(), morvek_test::story_stage(), random, kForward)
                    .ok());
    const auto& puff = std::get<pool::sprites::Sprites>(e.pool.effects.back());
    EXPECT_EQ(puff.frames[0].sprite, 25);
    EXPECT_EQ(puff.lifetime, 8);
    EXPECT_EQ(puff.particles.size(), 1u);
    // Y grows downwards, as in the death pool test, where the floor at 0 lies below a command at
    // -1000, so -60 moves the puff up.
    EXPECT_EQ(puff.velocity, (Vector3<int16_t>{0, -60, 0}));
    EXPECT_EQ(puff.size, (std::array<std::array<int16_t, 2>, 2>{{{512, 512}, {1024, 1024}}}));
    EXPECT_EQ(puff.fade, (Vector3<int16_t>{-16, -16, -16}));
}

TEST(Morvek2StoryEffects, IgnitionPutsAFlameOnEveryNodeAndEvictsTheOldest) {
    Effects e;
    // Each filler carries its own index as its sprite number, which shows later which entries are
    // left.
    for (int k = 0; k < 62; ++k) ASSERT_TRUE(e.pool.insert(pool::sprites::Sprites::create(uint8_t(k), {}, 1, 5)).ok());
    std::vector<size_t> nodes;
    for (size_t n = 1; n <= 12; ++n) nodes.push_back(n);
    ASSERT_TRUE(e.ignite(nodes).ok());
    // Twelve flames go into a pool of 62 whose size does not change, so the twelve oldest entries
    // leave. Filler 12 moves to the front, and the flames take places 50 to 61 in the order of
    // their nodes.
    ASSERT_EQ(e.pool.effects.size(), 62u);
    EXPECT_EQ(std::get<pool::sprites::Sprites>(e.pool.effects[0]).frames[0].sprite, 12);  // the first twelve went
    for (size_t k = 0; k < 12; ++k) {
        const auto& flame = std::get<pool::sprites::Sprites>(e.pool.effects[50 + k]);
        EXPECT_EQ(flame.node, nodes[k]);
        EXPECT_EQ(flame.emission, pool::Emission::Flame);
        EXPECT_EQ(flame.lifetime, 120);
        EXPECT_EQ(flame.depth_bias, -16);
        EXPECT_EQ(flame.size, (std::array<std::array<int16_t, 2>, 2>{{{1024, 1024}, {1024, 1024}}}));
        EXPECT_EQ(flame.frames, pool::sprites::frame_range(12, 15));
    }
    Effects ribbons;
    // Ribbons are not replaceable, so a pool full of them makes ignite fail with an error instead
    // of evicting one.
    for (int k = 0; k < 62; ++k) ASSERT_TRUE(ribbons.pool.insert(pool::ribbon::Ribbon{}).ok());
    const auto full = ribbons.ignite(nodes);
    ASSERT_FALSE(full.ok());
    EXPECT_EQ(full.error(), "Morvek 2 effect pool has no replaceable entry");
}

// A scene of one sprite-model actor of `model` at `position`.
struct SpriteScene {
    resources::Resources resources;
    std::vector<Motion> actors;

    // The script actor and its Motion are both at index 0 of their lists, and the sprite is stored
    // under the actor's model number. The angle is the y rotation of the first joint, which the
    // brightness can follow.
    SpriteScene(int16_t model, Vector3<int32_t> position, int16_t angle) {
        resources.script.actors.push_back(morvek_test::story_animation(model, {}, 1, {}, {{}}));
        resources.sprites[model] = resources::Sprite{"glow", std::nullopt, 64};
        Motion m;
        m.position = position;
        m.rotation = {{0, angle, 0}};
        actors.push_back(m);
    }
};

TEST(Morvek2StoryEffects, ASpriteModelStraightAheadIsScaledByItsDepth) {
    // Depth is the distance divided by 16, so z = 300 * 16 gives 300. Joint angle 0 gives the
    // plain brightness of 128, which shows up as the colour.
    SpriteScene s(morvek_test::kStoryGlow, {0, 0, 300 * 16}, 0);
    Effects e;
    e.tick = 2;  // no pulse
    e.animate_sprites(s.resources, s.actors, morvek_test::effects_view(), true, true);
    ASSERT_EQ(e.sprites.size(), 1u);
    const auto& d = e.sprites[0].drawing;
    EXPECT_EQ(e.sprites[0].model, morvek_test::kStoryGlow);
    EXPECT_EQ(d.screen, (std::array<int16_t, 2>{4096, 4096}));
    EXPECT_EQ(d.size, (std::array<int16_t, 2>{64, 64}));
    EXPECT_EQ(d.depth, 300);
    EXPECT_EQ(d.sprite, 15);
    EXPECT_EQ(d.blend, pool::surface::Blend::Mode2);
    EXPECT_EQ(d.colour, (std::array<uint8_t, 3>{128, 128, 128}));

    // Behind the eye, or past the far distance plus 4,800: kept, not drawn.
    for (const Vector3<int32_t> away : {Vector3<int32_t>{0, 0, -300}, Vector3<int32_t>{0, 0, 20000 + 4800 + 16}}) {
        // The far case lies 16 units, one step of depth, past the limit. Brightness is still
        // stored for a sprite that is not drawn.
        SpriteScene hidden(morvek_test::kStoryGlow, away, 0);
        Effects h;
        h.tick = 2;
        h.animate_sprites(hidden.resources, hidden.actors, morvek_test::effects_view(20000), true, true);
        EXPECT_TRUE(h.sprites.empty());
        EXPECT_EQ(h.brightness.at(morvek_test::kStoryGlow), 128);
    }
}

TEST(Morvek2StoryEffects, BrightnessFollowsTheFirstJointWhilePlayingAndPulses) {
    // The pulse adds 16, 0, -16 and 0 on ticks 1 to 4 and then repeats. While playing, the plain
    // model starts each tick from the joint's 192, giving 208, 192, 176. While exiting it starts
    // from the value stored last, at first 128, so the pulses add up: 144, 144, 128, 128, 144.
    // Model 287 pulses around 112 in both states, and 286 stays at 128.
    struct Case {
        const char* name;
        int16_t model;
        bool playing;
        std::vector<uint8_t> brightness;  // ticks 1 to 5
    };
    // Joint angle 1024: 1024 >> 4 + 128 = 192 while playing.
    const Case cases[] = {
        {"plain, playing", morvek_test::kStoryGlow, true, {208, 192, 176, 192, 208}},
        {"plain, exiting", morvek_test::kStoryGlow, false, {144, 144, 128, 128, 144}},
        {"steady", 286, true, {128, 128, 128, 128, 128}},
        {"flicker", 287, true, {128, 112, 96, 112, 128}},
        {"flicker, exiting", 287, false, {128, 112, 96, 112, 128}},
    };
    for (const Case& c : cases) {
        SpriteScene s(c.model, {0, 0, 4800}, 1024);
        // One Effects serves all five ticks, since the exiting case needs the brightness stored by
        // the tick before.
        Effects e;
        std::vector<uint8_t> seen;
        for (int k = 0; k < 5; ++k) {
            ++e.tick;
            e.animate_sprites(s.resources, s.actors, morvek_test::effects_view(), c.playing, true);
            seen.push_back(e.brightness.at(c.model));
            // The list must be rebuilt on each call; if sprites were only appended, its size would
            // grow past one.
            ASSERT_EQ(e.sprites.size(), 1u) << c.name;
            EXPECT_EQ(e.sprites[0].drawing.colour[1], seen.back()) << c.name;
        }
        EXPECT_EQ(seen, c.brightness) << c.name;
    }
}

TEST(Morvek2StoryEffects, WithoutAnimationOnlyTheBrightnessIsKept) {
    SpriteScene s(morvek_test::kStoryGlow, {0, 0, 4800}, 1024);
    Effects e;
    e.tick = 1;
    e.sprites.push_back(SpriteModel{1, {}});
    e.animate_sprites(s.resources, s.actors, morvek_test::effects_view(), true, false);
    // With animation on, tick 1 would add 16 and give 208, as in the test above.
    EXPECT_EQ(e.brightness.at(morvek_test::kStoryGlow), 192);  // no pulse
    EXPECT_EQ(e.sprites.size(), 1u);                            // not rebuilt

    // No sprite in the entry, or no joint to follow.
    SpriteScene empty(288, {0, 0, 4800}, 1024);
    // The model keeps its key but has no sprite behind it, and such an actor gets neither a
    // brightness nor a drawing.
    empty.resources.sprites[288] = std::nullopt;
    Effects none;
    none.tick = 2;
    none.animate_sprites(empty.resources, empty.actors, morvek_test::effects_view(), true, true);
    EXPECT_TRUE(none.brightness.empty());
    EXPECT_TRUE(none.sprites.empty());
    SpriteScene stiff(morvek_test::kStoryGlow, {0, 0, 4800}, 0);
    // Without any joint there is no angle to read, so the brightness stays at 128.
    stiff.actors[0].rotation.clear();
    Effects kept;
    kept.tick = 2;
    kept.animate_sprites(stiff.resources, stiff.actors, morvek_test::effects_view(), true, true);
    EXPECT_EQ(kept.brightness.at(morvek_test::kStoryGlow), 128);
}

TEST(Morvek2StoryEffects, RoundTrip) {
    Effects e;
    random::Random random(3);
    // These kinds fill the pool with several entry types, among them a death pool that starts at
    // age 60 because of parameter 2.
    for (uint8_t kind : {0, 1, 2, 6}) {
        ASSERT_TRUE(e.dispatch(effect(kind, 2), math_(), morvek_test::story_rules(), morvek_test::story_stage(), random,
                               kForward)
                        .ok());
    }
    // The tick is too large for 32 bits, so a narrower field in the encoding would lose it. The
    // brightness map likewise holds a negative model number and both ends of the byte range, 0 and
    // 255.
    e.tick = 1ull << 40;
    e.frame = morvek_test::busy_effects_frame();
    e.sprites.push_back(SpriteModel{-4, {std::nullopt, std::nullopt, 15, {1, 2, 3}, {4, 4}, {9, 9}, {1, 2, 3}, 0, 7,
                                         pool::surface::Blend::Mode2}});
    e.brightness = {{-4, 0}, {287, 255}};
    EXPECT_EQ(morvek_assets::codec::decode<Effects>(morvek_assets::codec::encode(e)).value(), e);
}

}  // namespace
}  // namespace morvek_core::morvek2::story::effects
