/*
 * Tests the springs that make hair, cloth and equipment swing: Motion keeps one for each pair of
 * part and rule slot. Rules become world-space inputs, update moves the springs one tick at a
 * time, and sample blends each spring's last two displacements into poses. The order of ticks
 * matters throughout, because a repeated tick, a skipped tick, a far jump and a new identity each
 * take their own path. The binary tests save and restore the springs, and the last tests drive it
 * all through a posed game and a fake model set.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "assets/codec.h"
#include "core/game/game.h"
#include "pc/visuals/appearance/visit.h"
#include "pc/visuals/motion.h"
#include "tests/support/codec_checks.h"
#include "tests/support/mission_kit.h"
#include "tests/support/model_set_fake.h"

namespace morvek_pc::visuals::motion {
namespace {

namespace codec = morvek_assets::codec;
using interpolation::Part;
using morvek_core::math::Matrix;
using Vec = std::array<float, 3>;

Part actor_part(size_t node) { return Part{interpolation::part::Actor{7, node, 900, false}}; }

// Wind defaults to 0, which leaves a new spring at rest. A test that needs a displacement without
// moving the anchor must pass some wind.
settings::motion::Motion all_on(uint16_t wind = 0, uint16_t strength = 100) {
    return {.hair = true, .cloth = true, .equipment = true, .strength = strength, .response = 50, .wind = wind};
}

Input input(size_t node, Vec anchor, float limit = 8, models::Identity identity = 1, size_t slot = 0) {
    return Input{actor_part(node), slot, identity, anchor, limit};
}

float length(const Vec& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// Returns a reference into the motion's own map, and at() throws for a missing spring. To compare
// a spring across an update, copy it first.
const Spring& spring_of(const Motion& m, size_t node, size_t slot = 0) { return m.springs.at({actor_part(node), slot}); }

Rule rule_of(Kind kind, Vec anchor = {0, 0, 0}, float limit = 8) {
    return Rule{.kind = kind, .axis = {0, 1, 0}, .start = 0, .end = 100, .anchor = anchor, .limit = limit, .materials = {}};
}

TEST(MotionInput, TheFirstFourRulesOfEnabledKindsInWorldSpace) {
    // A quarter turn about y, then a move.
    Matrix m;
    // Matrix entries are fixed point with 4096 as one. The anchor {1, 2, 3} turns into {3, 2, -1},
    // and adding the translation gives {103, -18, 4}.
    m.rotation = {{{0, 0, 4096}, {0, 4096, 0}, {-4096, 0, 0}}};
    m.translation = {100, -20, 5};
    std::vector<BoundRule> rules;
    for (const Kind kind : {Kind::Hair, Kind::Cloth, Kind::Equipment, Kind::Hair, Kind::Hair})
        rules.push_back({rule_of(kind, {1, 2, 3}, 8), std::nullopt});
    // Strength is a percentage of the rule's limit: 150 turns 8 into 12.
    auto s = all_on(0, 150);
    s.cloth = false;
    std::vector<Input> inputs;
    Input::append(inputs, actor_part(1), 42, m, rules, s);
    // Slot 1 (cloth) is off; the fifth rule never counts.
    ASSERT_EQ(inputs.size(), 3u);
    EXPECT_EQ(inputs[0].slot, 0u);
    // The slot is the rule's index in the full list, so switching cloth off leaves a hole and
    // doesn't renumber the slots after it.
    EXPECT_EQ(inputs[1].slot, 2u);
    EXPECT_EQ(inputs[2].slot, 3u);
    for (const Input& i : inputs) {
        EXPECT_EQ(i.part, actor_part(1));
        EXPECT_EQ(i.identity, 42u);
        EXPECT_EQ(i.anchor, (Vec{103, -18, 4}));
        EXPECT_EQ(i.limit, 12.0f);
    }
}

TEST(MotionUpdate, ASecondUpdateOfOneTickOnlyRecordsSettingsAndRemovesSprings) {
    Motion m;
    const std::vector<Input> both{input(1, {0, 0, 0}), input(2, {10, 0, 0})};
    m.update(5, both, all_on(50));
    const Spring kept = spring_of(m, 1);
    ASSERT_NE(kept.current, (Vec{}));
    // Part 2 is gone and part 1 has moved by 500 units. On a repeated tick the first change takes
    // effect and the second doesn't.
    const std::vector<Input> one{input(1, {500, 0, 0})};
    m.update(5, one, all_on(20));
    ASSERT_EQ(m.springs.size(), 1u);
    EXPECT_EQ(spring_of(m, 1), kept);  // nothing moved, not even the anchor
    EXPECT_EQ(m.settings, all_on(20));
    EXPECT_EQ(m.last_tick, 5u);
    // current() needs both the tick and the settings to match the last update, so one changed
    // setting is enough to make it false.
    EXPECT_TRUE(m.current(5, all_on(20)));
    EXPECT_FALSE(m.current(5, all_on(50)));
    EXPECT_FALSE(m.current(6, all_on(20)));
}

TEST(MotionUpdate, AGapInTheTicksRestartsEverySpring) {
    const std::vector<Input> in{input(1, {0, 0, 0}), input(2, {10, 0, 0})};
    Motion m;
    for (uint64_t t = 8; t <= 10; ++t) m.update(t, in, all_on(50));
    m.update(12, in, all_on(50));
    Motion fresh;
    fresh.update(12, in, all_on(50));
    EXPECT_EQ(m.springs, fresh.springs);
    EXPECT_EQ(m.last_tick, 12u);
}

TEST(MotionUpdate, ANewSpringIntegratesAtOnce) {
    const std::vector<Input> in{input(1, {30, 40, 50})};
    Motion still;
    still.update(3, in, all_on(0));
    EXPECT_EQ(spring_of(still, 1).current, (Vec{}));
    EXPECT_EQ(spring_of(still, 1).anchor, (Vec{30, 40, 50}));
    Motion windy;
    // Wind moves a new spring within the very update that creates it. Its previous displacement
    // stays zero, so sampling blends from rest into the first step.
    windy.update(3, in, all_on(50));
    const Spring& s = spring_of(windy, 1);
    EXPECT_GT(length(s.current), 0.0f);
    EXPECT_EQ(s.current[1], 0.0f);  // the wind is horizontal
    EXPECT_EQ(s.previous, (Vec{}));
    EXPECT_EQ(s.identity, 1u);
}

TEST(MotionUpdate, AnAnchorJumpBeyondTwoThousandUnitsResets) {
    struct Case {
        float x;
        bool reset;
    };
    for (const Case c : {Case{2001, true}, Case{2000, false}}) {
        SCOPED_TRACE(c.x);
        Motion m;
        // Two windy ticks give the spring a displacement first, so that zeros after the jump can
        // only come from the reset.
        m.update(1, std::vector<Input>{input(1, {0, 0, 0})}, all_on(50));
        m.update(2, std::vector<Input>{input(1, {0, 0, 0})}, all_on(50));
        ASSERT_NE(spring_of(m, 1).current, (Vec{}));
        m.update(3, std::vector<Input>{input(1, {c.x, 0, 0})}, all_on(50));
        const Spring& s = spring_of(m, 1);
        EXPECT_EQ(s.anchor, (Vec{c.x, 0, 0}));
        if (c.reset) {
            // Zero in spite of the wind: a spring that is reset in place doesn't move in that
            // update, unlike a newly created one.
            EXPECT_EQ(s.current, (Vec{}));
            EXPECT_EQ(s.previous, (Vec{}));
            EXPECT_EQ(s.velocity, (Vec{}));
            EXPECT_EQ(s.anchor_velocity, (Vec{}));
        } else {
            // The 2000 units moved in one tick are multiplied by 30, so this velocity is not a
            // distance per tick.
            EXPECT_EQ(s.anchor_velocity, (Vec{60000, 0, 0}));
            EXPECT_NE(s.previous, (Vec{}));
            // Thrown back against the motion.
            EXPECT_LT(s.current[0], -1.0f);
        }
    }
}

TEST(MotionUpdate, ANewIdentityResetsTheSpring) {
    Motion m;
    m.update(1, std::vector<Input>{input(1, {0, 0, 0}, 8, 1)}, all_on(50));
    m.update(2, std::vector<Input>{input(1, {0, 0, 0}, 8, 2)}, all_on(50));
    EXPECT_EQ(spring_of(m, 1).current, (Vec{}));
    EXPECT_EQ(spring_of(m, 1).identity, 2u);
}

TEST(MotionUpdate, OnlyTheFirst256InputsGetSprings) {
    std::vector<Input> in;
    // Inputs are taken in list order, so nodes 0 to 255 fill the 256 places and the other 44 are
    // dropped without an error.
    for (size_t i = 0; i < 300; ++i) in.push_back(input(i, {float(i), 0, 0}));
    Motion m;
    m.update(1, in, all_on(10));
    EXPECT_EQ(m.springs.size(), 256u);
    EXPECT_TRUE(m.springs.contains({actor_part(255), 0}));
    EXPECT_FALSE(m.springs.contains({actor_part(256), 0}));
}

// An anchor swinging back and forth by 60 units on x and 30 on z.
Vec shaking(uint64_t t) { return {60.0f * float((t / 3) % 2), 0, 30.0f * float((t / 5) % 2)}; }

TEST(MotionUpdate, DisplacementsStayWithinTheirLimit) {
    Motion m;
    float largest = 0;
    // The anchor flips every 3 ticks on x and every 5 on z, so its pattern repeats after 30 and
    // runs ten times here. Adding 7 puts the second part out of step with the first.
    for (uint64_t t = 1; t <= 300; ++t) {
        m.update(t, std::vector<Input>{input(1, shaking(t), 8), input(2, shaking(t + 7), 3)}, all_on(100));
        EXPECT_LE(length(spring_of(m, 1).current), 8.0f * (1 + 1e-6f)) << t;
        EXPECT_LE(length(spring_of(m, 2).current), 3.0f * (1 + 1e-6f)) << t;
        largest = std::max(largest, length(spring_of(m, 2).current));
    }
    EXPECT_GT(largest, 2.999f);  // the limit is reached, not just respected
}

TEST(MotionUpdate, ALowerLimitScalesTheDisplacementBeforeItBecomesPrevious) {
    Motion m;
    for (uint64_t t = 1; t <= 20; ++t) m.update(t, std::vector<Input>{input(1, shaking(t), 20)}, all_on(100));
    const Vec before = spring_of(m, 1).current;
    ASSERT_GT(length(before), 5.0f);
    // Strength 25 doesn't shrink the limit again: update takes the input's 5 as it is, the scaling
    // being done in Input::append. The old displacement is cut to length 5 in its own direction
    // before it is stored as previous, so a blend between ticks stays inside the new limit too.
    m.update(21, std::vector<Input>{input(1, shaking(21), 5)}, all_on(100, 25));
    const Vec previous = spring_of(m, 1).previous;
    EXPECT_NEAR(length(previous), 5.0f, 1e-5f);
    for (size_t c = 0; c < 3; ++c) EXPECT_NEAR(previous[c], before[c] * 5.0f / length(before), 1e-5f);
}

TEST(MotionSample, BlendsPreviousAndCurrentByPart) {
    Motion m;
    // Fields run identity, anchor, anchor velocity, velocity, previous, current. Halfway from {2,
    // 4, 6} to {4, 8, 10} is {3, 6, 8}.
    m.springs[{actor_part(1), 0}] = Spring{11, {}, {}, {}, {2, 4, 6}, {4, 8, 10}};
    m.springs[{actor_part(1), 3}] = Spring{12, {}, {}, {}, {0, 0, 0}, {1, 1, 1}};
    m.springs[{actor_part(2), 1}] = Spring{13, {}, {}, {}, {1, 0, 0}, {3, 0, 0}};
    const Poses half = m.sample(0.5f);
    ASSERT_EQ(half.size(), 2u);
    const Pose& one = half.at(actor_part(1));
    EXPECT_EQ(one.identity, 11u);  // the part's first spring
    EXPECT_EQ(one.offsets[0], (Vec{3, 6, 8}));
    EXPECT_EQ(one.offsets[1], (Vec{}));
    EXPECT_EQ(one.offsets[3], (Vec{0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(half.at(actor_part(2)).offsets[1], (Vec{2, 0, 0}));
    EXPECT_EQ(half.at(actor_part(2)).identity, 13u);

    // The blend factor is clamped to the range 0 to 1, and NaN counts as 1, which gives the newest
    // displacement.
    EXPECT_EQ(m.sample(1.5f), m.sample(1.0f));
    EXPECT_EQ(m.sample(-1.0f), m.sample(0.0f));
    EXPECT_EQ(m.sample(std::numeric_limits<float>::quiet_NaN()), m.sample(1.0f));
    EXPECT_EQ(m.sample(1.0f).at(actor_part(1)).offsets[0], (Vec{4, 8, 10}));
    EXPECT_EQ(m.sample(0.0f).at(actor_part(1)).offsets[0], (Vec{2, 4, 6}));
    EXPECT_TRUE(Motion{}.sample(0.5f).empty());
}

TEST(MotionUpdate, TheSameInputsGiveTheSameBytes) {
    auto run = [] {
        Motion m;
        for (uint64_t t = 1; t <= 120; ++t)
            m.update(t, std::vector<Input>{input(1, shaking(t), 8), input(2, shaking(t + 3), 20, 1, 2)},
                     all_on(uint16_t(t % 100)));
        return codec::encode(m);
    };
    EXPECT_EQ(run(), run());
}

TEST(MotionBinary, TickOptionThenSpringsByPartAndSlot) {
    Motion m;
    m.last_tick = 300;
    m.springs[{Part{interpolation::part::StageObject{2}}, 1}] =
        Spring{99, {1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}, {13, 14, 15}};
    m.settings = all_on();
    const auto bytes = codec::encode(m);
    // The first 1 marks the tick as present. 300 is then written in base 128, as 0x2C plus 2 times
    // 128. The identity 99 and the settings get no bytes.
    std::vector<uint8_t> expected{1, 0xAC, 0x02, 1, 0, 2, 1};  // tick 300; one entry: StageObject 2, slot 1
    // The values 1 to 15 follow the order of the fields, each float least significant byte first,
    // so two swapped vectors would show up.
    for (int i = 1; i <= 15; ++i) {
        const auto word = std::bit_cast<uint32_t>(float(i));
        for (int b = 0; b < 4; ++b) expected.push_back(uint8_t(word >> (8 * b)));
    }
    EXPECT_EQ(bytes, expected);
    const auto back = codec::decode<Motion>(bytes);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(back->last_tick, 300u);
    EXPECT_EQ(back->springs.at({Part{interpolation::part::StageObject{2}}, 1}).identity, 0u);
    EXPECT_FALSE(back->settings);
    // Saving loses the identity and the settings, so the original has to drop both before the two
    // can compare equal.
    Motion unbound = m;
    unbound.settings.reset();
    unbound.springs.begin()->second.identity = 0;
    EXPECT_EQ(*back, unbound);
    morvek_test::expect_truncations_end_early<Motion>(bytes);
}

TEST(MotionBinary, RoundTripsSpringsOfSeveralParts) {
    Motion m;
    for (uint64_t t = 1; t <= 30; ++t)
        m.update(t,
                 std::vector<Input>{input(1, shaking(t)), input(1, shaking(t), 4, 1, 3), input(4, shaking(t + 1)),
                                    Input{Part{interpolation::part::Hinged{1, 0, 2}}, 0, 1, shaking(t + 2), 6}},
                 all_on(40));
    ASSERT_EQ(m.springs.size(), 4u);
    const auto back = codec::decode<Motion>(codec::encode(m));
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(codec::encode(*back), codec::encode(m));
    EXPECT_EQ(back->springs.size(), 4u);
    EXPECT_EQ(back->last_tick, 30u);
}

TEST(MotionBinary, RestoredSpringsAreValidated) {
    const char* kMessage = "Invalid secondary motion in savestate";
    Motion slot;
    slot.springs[{actor_part(1), 4}] = Spring{};
    EXPECT_EQ(slot.validate().error(), kMessage);
    EXPECT_EQ(codec::decode<Motion>(codec::encode(slot)).error(), kMessage);

    for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        // Five vectors of three numbers: field 7, for example, is component 1 of vectors[2], the y
        // of the velocity.
        for (size_t field = 0; field < 15; ++field) {
            SCOPED_TRACE(field);
            Motion m;
            Spring s;
            std::array<Vec*, 5> vectors{&s.anchor, &s.anchor_velocity, &s.velocity, &s.previous, &s.current};
            (*vectors[field / 3])[field % 3] = bad;
            // Slot 3 is the highest valid one, so the refusal can only come from the bad number.
            m.springs[{actor_part(1), 3}] = s;
            EXPECT_EQ(codec::decode<Motion>(codec::encode(m)).error(), kMessage);
        }
    }

    Motion many;
    for (size_t i = 0; i < 257; ++i) many.springs[{actor_part(i), 0}] = Spring{};
    EXPECT_EQ(many.validate().error(), kMessage);
    many.springs.erase(many.springs.begin());
    EXPECT_TRUE(many.validate().ok());
}

// --- Through the game's drawn parts ---------------------------------------------------------

// A model set binding one hair rule to every geometry.
struct RuledModels : morvek_test::FakeModelSet {
    // motion_rules hands out a span over this vector, so the model set must outlive any use of the
    // span, and the vector must not be resized meanwhile.
    std::vector<BoundRule> bound{BoundRule{rule_of(Kind::Hair, {0, 50, 0}, 8), std::nullopt}};
    std::optional<std::span<const BoundRule>> motion_rules(models::Identity identity) const override {
        if (identity == 0) return std::nullopt;
        return std::span<const BoundRule>(bound);
    }
};

std::vector<std::pair<Part, models::Identity>> drawn(const morvek_core::game::Game& g, const RuledModels& models) {
    std::vector<std::pair<Part, models::Identity>> out;
    appearance::visit_parts(g, false, &models, nullptr,
                            [&](const Part& key, render_mesh::Geometries geometries, const Matrix&) {
                                if (!geometries.empty()) out.emplace_back(key, models::identity(geometries));
                            });
    return out;
}

TEST(MotionTick, EveryDrawnPartWithRulesGetsASpring) {
    morvek_core::game::Game g = morvek_test::posed_game();
    g.tick = 40;
    const RuledModels models;
    const auto parts = drawn(g, models);
    ASSERT_GE(parts.size(), 4u);
    Motion m;
    m.tick(g, models, nullptr, all_on(50));
    // Each geometry has the same single rule, so a part gets one spring, in slot 0, and the two
    // counts must match.
    ASSERT_EQ(m.springs.size(), parts.size());
    for (const auto& [key, identity] : parts) {
        ASSERT_TRUE(m.springs.contains({key, 0}));
        EXPECT_EQ(m.springs.at({key, 0}).identity, identity);
    }
    EXPECT_EQ(m.last_tick, 40u);

    struct Off {
        const char* what;
        settings::motion::Motion settings;
    };
    auto kinds_off = all_on(50);
    kinds_off.hair = kinds_off.cloth = kinds_off.equipment = false;
    for (const Off& off : {Off{"strength 0", all_on(50, 0)}, Off{"every kind off", kinds_off}}) {
        SCOPED_TRACE(off.what);
        // Each case starts from a copy with live springs. Tick 41 directly follows 40, so the
        // springs vanish because of the settings and not because of a gap, and the tick is still
        // recorded.
        Motion again = m;
        g.tick = 41;
        again.tick(g, models, nullptr, off.settings);
        EXPECT_TRUE(again.springs.empty());
        EXPECT_EQ(again.last_tick, 41u);
    }
}

TEST(MotionTick, ARestoredMotionContinuesBitwiseOnceRebound) {
    morvek_core::game::Game g = morvek_test::posed_game();
    const RuledModels models;
    auto run = [&](Motion& m, uint64_t from, uint64_t to) {
        for (uint64_t t = from; t <= to; ++t) {
            g.tick = t;
            m.tick(g, models, nullptr, all_on(60));
        }
    };
    Motion whole;
    run(whole, 1, 130);

    Motion first;
    run(first, 1, 100);
    const auto saved = codec::encode(first);
    auto restored = codec::decode<Motion>(saved);
    ASSERT_TRUE(restored.ok()) << restored.error();
    // Copied before rebind, so its springs keep the zero identity that decoding gives them.
    Motion unbound = *restored;
    // Puts back the identities that the save leaves out. Without this the next tick would take
    // each spring for a new one and reset it.
    restored->rebind(g, models, nullptr);
    run(*restored, 101, 130);
    EXPECT_EQ(codec::encode(*restored), codec::encode(whole));
    EXPECT_EQ(restored->springs, whole.springs);

    // Without the identities every spring starts afresh.
    run(unbound, 101, 101);
    for (const auto& [key, spring] : unbound.springs) EXPECT_EQ(spring.current, (Vec{}));
    EXPECT_NE(unbound.springs, first.springs);
}

}  // namespace
}  // namespace morvek_pc::visuals::motion
