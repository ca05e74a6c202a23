/*
 * Checks the environment phase one frame at a time on a small stage: emitters, objects touched
 * through collision slots, running triggers and the objects placed for drawing. A test adds
 * records, fakes contacts by hand, runs an update and then compares the world, the returned frame
 * and the events the host received. Contacts are handled before triggers, so something touched
 * starts its trigger and runs it in the same frame, and objects are placed after that. The last
 * tests run a crowded stage for 600 frames and check that a saved and restored world continues
 * with identical bytes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "assets/codec.h"
#include "core/morvek2/environment/environment.h"
#include "core/morvek2/items/pickup.h"
#include "core/morvek2/world/assets.h"
#include "core/morvek2/world/world.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::world {
namespace {

using environment::Event;
using environment::scenery::Light;
using morvek_core::effects::RumbleAction;
using morvek_test::EnvironmentStage;
using morvek_test::kAttackSlot;
using morvek_test::kBodySlot;
using morvek_test::kStruckSlot;
namespace ev = environment::event;

constexpr size_t kHero = morvek_test::kControlHeroSlot;

template <class E>
std::vector<E> events_of(const EnvironmentStage& stage) {
    // The picked events keep their order among themselves, but how they were interleaved with
    // other types is lost. Tests that care about that order compare the whole event list.
    std::vector<E> out;
    for (const Event& e : stage.events.events)
        if (const auto* found = std::get_if<E>(&e)) out.push_back(*found);
    return out;
}

std::vector<uint8_t> sound_ids(const EnvironmentStage& stage) {
    std::vector<uint8_t> ids;
    for (const auto& s : events_of<ev::Sound>(stage)) ids.push_back(s.id);
    return ids;
}

// The alarm the phase raises at its whole strength at difficulty 1.
int16_t whole_alarm(const EnvironmentStage& stage) {
    ai::status::Alert alert;
    EXPECT_TRUE(alert.raise(2, 1, stage.control.assets.combat_rules.alert_raise).ok());
    return alert.remaining;
}

// ---------------------------------------------------------------------------
// Flicker

TEST(Morvek2EnvironmentPhase, FlickerDrawsOnceExceptOnSteadyStages) {
    for (const size_t area : {0u, 2u, 9u, 14u, 16u, 18u, 3u, 1u, 23u}) {
        SCOPED_TRACE(area);
        EnvironmentStage stage = EnvironmentStage::create();
        stage.world().area = area;
        // The generator is copied before the update and moved on by hand afterwards. Comparing the
        // two generators catches an extra draw as well as a missing one.
        random::Random expected = stage.world().random;
        const auto frame = stage.update();
        ASSERT_TRUE(frame.ok()) << frame.error();
        const bool steady = area == 0 || area == 2 || area == 9 || area == 14 || area == 16 || area == 18;
        if (steady) {
            EXPECT_FALSE(frame->flicker.has_value());
            EXPECT_EQ(stage.world().random, expected);
        } else {
            expected.next();
            EXPECT_EQ(stage.world().random, expected);
            // Five bits above the low half of the seed are added to 32, which gives 32 to 63. If
            // those bits are 0x17, the flicker is 32 + 23 = 55.
            EXPECT_EQ(frame->flicker, uint8_t(32 + ((expected.seed >> 16) & 0x1F)));
        }
    }
}

// ---------------------------------------------------------------------------
// Emitters

Light light(int32_t r0, int32_t r1, Vector3<int32_t> at, int32_t phase, std::array<int16_t, 4> colour,
            int16_t phase_colour, uint8_t intensity, uint8_t mode) {
    // The braces follow the field order of Light, with the two radii as one pair at the front. The
    // tests compare whole lights, so this helper spells out every field.
    return {{r0, r1}, at, phase, colour, phase_colour, intensity, mode};
}

// Colours of the stage's tables: light colour entry i, stage light entry 15
// with the phase colour of entry 12 + the texture phase (3 by default).
std::array<int16_t, 4> colour(int16_t i) {
    // The second value, i + 1, also sets how far a light is raised: radius x value / 256. The
    // phase colour that goes with entry i is 10 x i + 4, so entry 5 comes with 54.
    return {int16_t(10 * i), int16_t(i + 1), int16_t(10 * i + 2), int16_t(10 * i + 3)};
}
// The 16 here is the raise used for flames. At radius 4,096 it lifts the light by 256 and at 8,192
// by 512.
constexpr std::array<int16_t, 4> kFireColour = {15, 16, 30, 45};

TEST(Morvek2EnvironmentPhase, EmittersAdvanceTheirPhasesAndAddLights) {
    const Vector3<int32_t> at{0, 0, 1000};
    struct Case {
        const char* name;
        int16_t kind;
        int16_t phase;
        int16_t after;
        std::vector<Light> lights;
    };
    // The two glow rows agree with a radius of 3,082 + 16p and an intensity of 128 - 2p: at p = 9
    // that is 3,226 and 110. The beacon rows agree with a radius of 2,304 + 256p, a second radius
    // of half that and an intensity of 176 - 16p: at p = 7 that is 4,096, 2,048 and 64.
    const std::vector<Case> cases = {
        // Flames: raised by size x 16 / 256 from 2,048 up.
        // Flames count their cycle; at 6 they are quiet.
        {"fire", 0, 5, 6, {light(4096, 4096, {0, -256, 1000}, 0, kFireColour, 115, 128, 1)}},
        {"large fire", 1, 5, 6, {light(4096, 4096, {0, -256, 1000}, 0, kFireColour, 115, 128, 1)}},
        {"huge fire", 2, 5, 6, {light(8192, 8192, {0, -512, 1000}, 0, kFireColour, 115, 128, 1)}},
        {"small fire", 6, 5, 6, {light(1536, 1536, at, 0, kFireColour, 115, 128, 1)}},
        // Kind 5 at 63 wraps to 0: entry 7, radius 3,082 raised by 8 x 3082 / 256.
        {"glow wraps", 5, 63, 0, {light(3082, 3082, {0, -96, 1000}, 0, colour(7), 74, 128, 1)}},
        // p = 9: ((9 >> 2) % 16) % 3 = 2, the cycle's third entry, 5.
        {"glow", 5, 8, 9, {light(3226, 3226, {0, -75, 1000}, 9 * 256, colour(5), 54, 110, 1)}},
        // Kind 4 at p = 7: entry 0.
        {"beacon", 4, 6, 7, {light(4096, 2048, at, 0, colour(0), 4, 64, 1)}},
        {"beacon wraps", 4, 7, 0, {light(2304, 1152, at, 0, colour(0), 4, 176, 1)}},
        // Kind 16 outside sequence 128 does nothing at all.
        {"chime elsewhere", 16, 127, 127, {}},
        {"unknown kind", 9, 5, 5, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EnvironmentStage stage = EnvironmentStage::create();
        // Area 0 is steady, so the flicker draws nothing. A change in the generator below could
        // then come only from the emitter.
        stage.world().area = 0;
        stage.add_emitter(c.kind, at, c.phase);
        const random::Random before = stage.world().random;
        const auto frame = stage.update();
        ASSERT_TRUE(frame.ok()) << frame.error();
        EXPECT_EQ(stage.environment().phases[0], c.after);
        EXPECT_EQ(frame->lights, c.lights);
        EXPECT_EQ(stage.world().random, before);
        EXPECT_TRUE(stage.events.events.empty());
    }
}

TEST(Morvek2EnvironmentPhase, KindThreeCyclesItsColoursOverThePhase) {
    EnvironmentStage stage = EnvironmentStage::create();
    stage.world().area = 0;
    // Starting at 63 makes the first update wrap the phase to 0, so the loop variable equals the
    // phase after each update.
    stage.add_emitter(3, {0, 0, 1000}, 63);
    for (int32_t p = 0; p < 24; ++p) {
        SCOPED_TRACE(p);
        const auto frame = stage.update();
        ASSERT_TRUE(frame.ok()) << frame.error();
        const int16_t entry = p < 8 ? 3 : p < 16 ? 1 : 4;
        const int32_t r = 1024 + 128 * p;
        // At p = 10 the entry is 1 and the radius 1,024 + 1,280 = 2,304. The raise is 2 x 2,304 /
        // 256 + 160 = 178 and the intensity 240 - 20 = 220.
        const int32_t raise = (entry + 1) * r / 256 + 16 * p;
        ASSERT_EQ(frame->lights.size(), 1u);
        EXPECT_EQ(frame->lights[0], light(r, r, {0, -raise, 1000}, p * 256, colour(entry), int16_t(10 * entry + 4),
                                          uint8_t(240 - 2 * p), 3));
    }
}

TEST(Morvek2EnvironmentPhase, FireLightsTakeThePhaseColourOfTheTexturePhase) {
    for (const uint8_t palette : {0, 1, 2, 3}) {
        EnvironmentStage stage = EnvironmentStage::create();
        stage.environment().flame_palette = palette;
        stage.add_emitter(6, {0, 0, 1000});
        const auto frame = stage.update();
        ASSERT_TRUE(frame.ok()) << frame.error();
        ASSERT_EQ(frame->lights.size(), 1u);
        // The phase colour comes from stage light entry 12 + palette, so the four palettes give
        // 112 to 115. The other tests keep palette 3 and therefore expect 115.
        EXPECT_EQ(frame->lights[0].phase_colour, 112 + palette);
    }
}

TEST(Morvek2EnvironmentPhase, ShortTablesGiveNoLightButTheFlameBurnsOn) {
    EnvironmentStage stage = EnvironmentStage::create();
    // Fifteen entries end at 14, so entry 15, which holds the flame's colour, is gone. A missing
    // colour costs the emitter its light but does not fail the frame.
    stage.assets().level.stage_lights.resize(15);
    stage.assets().level.light_colours.resize(3);  // entries 3 to 7 missing
    stage.add_emitter(0, {0, 0, 1000});
    // The glow moves on to phase 11, where (11 >> 2) % 3 = 2 picks entry 5, past the three that
    // remain. The kind 3 emitter below also reaches 11, but reads entry 1 and keeps its light.
    stage.add_emitter(5, {0, 0, 1000}, 10);
    stage.add_emitter(3, {0, 0, 1000}, 10);  // entry 1 is there
    const auto frame = stage.update();
    ASSERT_TRUE(frame.ok()) << frame.error();
    ASSERT_EQ(frame->lights.size(), 1u);
    EXPECT_EQ(frame->lights[0].colour, colour(1));
    EXPECT_EQ(stage.environment().phases[1], 11);  // the glow still advances
}

TEST(Morvek2EnvironmentPhase, APhaseListShorterThanTheEmittersFails) {
    EnvironmentStage stage = EnvironmentStage::create();
    stage.add_emitter(4, {0, 0, 1000});
    stage.add_emitter(4, {0, 0, 1000});
    // Emitters and phases are matched by index, so two emitters with one phase leave the second
    // without a record. That is an error; the phase does not start such an emitter from 0.
    stage.environment().phases.pop_back();
    const auto frame = stage.update();
    ASSERT_FALSE(frame.ok());
    EXPECT_EQ(frame.error(), "Missing Morvek 2 scenery phase");
}

TEST(Morvek2EnvironmentPhase, UnseenEmittersRestAndDisabledOnesPlaceTheirObject) {
    EnvironmentStage stage = EnvironmentStage::create();
    stage.world().area = 0;
    stage.add_emitter(4, {0, 0, -30000}, 2);                 // far behind the eye
    stage.add_emitter(4, {0, 0, 1000}, 2, false, 3);         // disabled: a static object
    stage.add_emitter(4, {0, 0, -39000}, 2, false, 3);       // disabled and out of range
    const auto frame = stage.update();
    ASSERT_TRUE(frame.ok()) << frame.error();
    // None of the three advances. The first is out of sight, and a disabled emitter does not run
    // even when it stands in view.
    EXPECT_EQ(stage.environment().phases, (std::vector<int16_t>{2, 2, 2}));
    EXPECT_TRUE(frame->lights.empty());
    // The 1 is the index of the second emitter, the disabled one within range. The third has the
    // same shape but is too far away to be placed.
    const std::vector<environment::scenery::Model> placed = {
        {environment::scenery::source::Static{1}, 3, false, {0, 0, 1000}, {2, 0, 0}}};
    EXPECT_EQ(frame->models, placed);
}

TEST(Morvek2EnvironmentPhase, TheChimeOfSequence128DrawsWhenItsPhaseWraps) {
    for (const uint32_t seed : {0x1234u, 0x10000u, 0x5555u, 0x7u}) {
        SCOPED_TRACE(seed);
        EnvironmentStage stage = EnvironmentStage::create();
        // A steady area keeps the flicker from drawing, so the one draw expected below belongs to
        // the chime.
        stage.world().area = 0;
        stage.world().sequence = 128;
        stage.world().random = random::Random(seed);
        stage.add_emitter(16, {0, 0, 1000}, 126);
        stage.add_emitter(16, {0, 0, 1000}, 127);
        random::Random expected = stage.world().random;
        ASSERT_TRUE(stage.update().ok());
        expected.next();
        EXPECT_EQ(stage.world().random, expected);  // only the wrapping one draws
        EXPECT_EQ(stage.environment().phases[0], 127);
        // One bit of the draw decides. When it is set, the phase jumps to 63 without a sound; when
        // it is clear, the phase becomes 1 and sound 46 plays.
        const bool jump = (expected.seed >> 16) & 1;
        EXPECT_EQ(stage.environment().phases[1], jump ? 63 : 1);
        EXPECT_EQ(sound_ids(stage), jump ? std::vector<uint8_t>{} : std::vector<uint8_t>{46});
    }
}

TEST(Morvek2EnvironmentPhase, TheClockEmitterSoundsAt24) {
    struct Case {
        uint32_t tick;
        uint16_t clock;
        int16_t phase;
        int16_t after;
        bool sounds;
    };
    // The phase grows by twice the tick less the stored clock, on 16 bits, and on reaching 24 it
    // sounds and returns to 0. With tick 100 and clock 190 it grows by 10, so 14 becomes 24 and
    // sounds. With tick 3 and clock 0xFFFE it grows by 6 + 2 = 8.
    for (const Case& c : std::vector<Case>{{12, 0, 0, 0, true},
                                           {11, 0, 0, 22, false},
                                           {100, 190, 10, 20, false},
                                           {100, 190, 14, 0, true},
                                           {3, 0xFFFE, 0, 8, false}}) {  // the 16-bit clock wraps
        SCOPED_TRACE(c.tick);
        EnvironmentStage stage = EnvironmentStage::create();
        stage.world().tick = c.tick;
        stage.environment().effect_clock = c.clock;
        stage.add_emitter(17, {0, 0, 1000}, c.phase);
        ASSERT_TRUE(stage.update().ok());
        EXPECT_EQ(stage.environment().phases[0], c.after);
        // The clock is stored on silent frames too. Otherwise the next update would count the same
        // ticks again.
        EXPECT_EQ(stage.environment().effect_clock, uint16_t(2 * c.tick));
        EXPECT_EQ(sound_ids(stage), c.sounds ? std::vector<uint8_t>{46} : std::vector<uint8_t>{});
    }
}

// ---------------------------------------------------------------------------
// The burning floor

TEST(Morvek2EnvironmentPhase, TheBurningFloorSizesThePerActorPhases) {
    EnvironmentStage stage = EnvironmentStage::create();
    // This trigger is here to push the burning floor to entry 1, since a floor at entry 0 is
    // passed over.
    stage.add_trigger(0, 0);
    stage.add_trigger(258, 0);
    stage.environment().actor_phases = {9};
    ASSERT_TRUE(stage.update().ok());
    // The list grows to three entries: the 9 already there is kept and the new ones start at 0.
    EXPECT_EQ(stage.environment().actor_phases, (std::vector<int16_t>{9, 0, 0}));

    EnvironmentStage other = EnvironmentStage::create();
    other.add_trigger(258, 0);  // entry 0 does not count
    ASSERT_TRUE(other.update().ok());
    EXPECT_TRUE(other.environment().actor_phases.empty());
}

// ---------------------------------------------------------------------------
// Object contacts

TEST(Morvek2EnvironmentPhase, ADoorOpensOnceAndMovesAwayFromItsAngle) {
    EnvironmentStage stage = EnvironmentStage::create();
    const size_t trigger = stage.add_trigger(0, 0);
    // The last argument is the object's param. For a closed door it holds the index of the trigger
    // that will run the door.
    const size_t door = stage.add_object(0, {0, 0, 500}, 0, int16_t(trigger));
    stage.touch(door, stage.add_slot(kBodySlot, 0, {0, 0, 600}));
    // A second body touches the door in the same frame. The first contact has already set the kind
    // to -1, so this one must not open it again or change its direction.
    stage.touch(door, stage.add_slot(kBodySlot, 1, {0, 0, 400}));
    ASSERT_TRUE(stage.update().ok());
    const auto& o = stage.environment().objects[door];
    EXPECT_EQ(o.kind, -1);
    EXPECT_EQ(stage.object_slot(door), nullptr);
    // s = 2 x 500 / 25 = 40; angle 0 + 1024: (u, w) = (4096, 0); x = (-32 x 40) >> 5.
    EXPECT_EQ(o.param, -40);
    // Once the door is open, param and phase hold its step along x and z for each frame. Param is
    // no longer a trigger index by then, so it must not be used to look one up.
    EXPECT_EQ(o.phase, 0);
    // Started, then run once in the same frame.
    EXPECT_EQ(stage.environment().triggers[trigger].clock, 0x8001);
    EXPECT_EQ(o.position, (Vector3<int32_t>{-40, 0, 500}));
}

TEST(Morvek2EnvironmentPhase, PairedDoorsTurnApartByTheContactSide) {
    struct Case {
        int16_t angle;
        Vector3<int32_t> toucher;  // the door's slot is at (0, 0, 500)
        int16_t first;
        int16_t second;
    };
    // The side is judged in the door's own axes. At angle 0 it depends on z: 500 and 300 are not
    // beyond the door at 500, while 700 is. After a quarter turn (1,024) it depends on x, so the
    // same point at (300, 0, 300) gives the opposite answer.
    for (const Case& c : std::vector<Case>{{0, {0, 0, 500}, -32, 32},
                                           {0, {0, 0, 700}, 32, -32},
                                           {0, {300, 0, 300}, -32, 32},
                                           {1024, {300, 0, 300}, 32, -32}}) {
        SCOPED_TRACE(c.toucher.z);
        EnvironmentStage stage = EnvironmentStage::create();
        // The trigger's word names two objects, the first door in the low byte and the second in
        // the high byte. 0 | 1 << 8 therefore means objects 0 and 1.
        const size_t trigger = stage.add_trigger(1, 0 | 1 << 8);
        const size_t a = stage.add_object(1, {0, 0, 500}, 0, int16_t(trigger));
        const size_t b = stage.add_object(2, {800, 0, 500}, 0, int16_t(trigger));
        stage.environment().objects[a].angle = c.angle;
        stage.touch(a, stage.add_slot(kBodySlot, 0, c.toucher));
        ASSERT_TRUE(stage.update().ok());
        const auto& objects = stage.environment().objects;
        EXPECT_EQ(objects[a].kind, -1);
        EXPECT_EQ(objects[b].kind, -1);
        // The phase now holds the turn for each frame. Just one door was touched, yet both receive
        // a turn, with opposite signs, so the pair swings apart.
        EXPECT_EQ(objects[a].phase, c.first);
        EXPECT_EQ(objects[b].phase, c.second);
        EXPECT_EQ(stage.object_slot(a), nullptr);
        EXPECT_EQ(stage.object_slot(b), nullptr);
        // Running from this frame: the doors turned once, the sound at c = 1.
        EXPECT_EQ(stage.environment().triggers[trigger].clock, 0x8001);
        // Angles wrap at 4,096: turning by -32 from angle 0 leaves 4,064.
        EXPECT_EQ(objects[a].angle, int16_t((c.angle + c.first) & 4095));
        EXPECT_EQ(sound_ids(stage), std::vector<uint8_t>{40});
    }
}

TEST(Morvek2EnvironmentPhase, AnExplosiveGoesOffAndRaisesTheAlarmAtItself) {
    struct Case {
        const char* name;
        uint16_t flags;
        bool blows;
    };
    // A contact counts by its slot's class first and then by the sub-kind in its low bits. An
    // attack sets the explosive off unless its sub-kind is 10, and a slot that is merely struck
    // does nothing.
    for (const Case& c : std::vector<Case>{{"body", kBodySlot, true},
                                           {"attack", kAttackSlot | 3, true},
                                           {"attack of sub-kind 10", kAttackSlot | 10, false},
                                           {"struck only", kStruckSlot, false}}) {
        SCOPED_TRACE(c.name);
        EnvironmentStage stage = EnvironmentStage::create();
        const Vector3<int32_t> at{200, 0, 800};
        const size_t bomb = stage.add_object(4, at);
        stage.touch(bomb, stage.add_slot(c.flags, 0, {200, 0, 900}));
        ASSERT_TRUE(stage.update().ok());
        const auto& o = stage.environment().objects[bomb];
        const auto& alert = stage.world().ai.global.perception.alert;
        if (!c.blows) {
            EXPECT_EQ(o.kind, 4);
            EXPECT_TRUE(stage.events.events.empty());
            continue;
        }
        // The explosion goes into the effect pool, the host hears it.
        EXPECT_EQ(stage.events.events, (std::vector<Event>{ev::Sound{at, 51}}));
        // Comparing with a fresh stage shows that the pool changed without tying this test to what
        // an explosion looks like.
        EXPECT_NE(stage.world().effects, EnvironmentStage::create().world().effects);
        EXPECT_EQ(o.kind, -1);
        EXPECT_FALSE(o.bounds.has_value());
        // Inactive, its slot is retired when the objects are placed.
        EXPECT_EQ(stage.slot_flags(bomb), 0x5007 | 0x0400);
        // The alarm is placed where the object stood, not where the body that touched it was.
        EXPECT_EQ(alert.remaining, whole_alarm(stage));
        EXPECT_EQ(alert.position, at);
    }
}

TEST(Morvek2EnvironmentPhase, AnAttackOnAnExplosiveIsIgnoredWhileTheSlotOfItsNumberIsOfSubKind18) {
    EnvironmentStage stage = EnvironmentStage::create();
    const size_t bomb = stage.add_object(4, {0, 0, 800});
    // The rule reads the collision slot whose number equals the object's index, whatever that slot
    // belongs to. The test changes slot 0, so the explosive has to be object 0.
    ASSERT_EQ(bomb, 0u);
    auto& numbered = stage.world().collision.slots[0];  // numbered like object 0
    // The low six bits hold the sub-kind. They are cleared before 18 is put in, so the slot's
    // other flags stay as they were.
    numbered.flags = uint16_t((numbered.flags & ~0x3F) | 18);
    stage.touch(bomb, stage.add_slot(kAttackSlot, 0, {0, 0, 900}));
    stage.touch(bomb, stage.add_slot(kBodySlot, 1, {0, 0, 700}));
    ASSERT_TRUE(stage.update().ok());
    // The body still sets it off.
    EXPECT_EQ(stage.environment().objects[bomb].kind, -1);
    EXPECT_EQ(sound_ids(stage), std::vector<uint8_t>{51});
}

TEST(Morvek2EnvironmentPhase, AHazardFiresForThePlayerOnlyOnceAndNotUnderItsGuards) {
    struct Case {
        const char* name;
        uint16_t flags;
        size_t owner;
        bool fires;
    };
    // Both the owner and the sub-kind of the touching slot matter. Sub-kinds 0x12, 0x1C, 0x0A and
    // 0x19 protect the player, and 0x11 shows that a neighbouring value does not.
    for (const Case& c : std::vector<Case>{{"player", kBodySlot, kHero, true},
                                           {"another actor", kBodySlot, 1, false},
                                           {"0x12 held", kBodySlot | 0x12, kHero, false},
                                           {"0x1C held", kBodySlot | 0x1C, kHero, false},
                                           {"0x0A held", kBodySlot | 0x0A, kHero, false},
                                           {"0x19 held", kBodySlot | 0x19, kHero, false},
                                           {"0x11 is none of them", kBodySlot | 0x11, kHero, true}}) {
        SCOPED_TRACE(c.name);
        EnvironmentStage stage = EnvironmentStage::create();
        const size_t trigger = stage.add_trigger(5, 0);
        const size_t hazard = stage.add_object(5, {0, 0, 800}, 0, int16_t(trigger));
        stage.touch(hazard, stage.add_slot(c.flags, c.owner, {0, 0, 900}));
        ASSERT_TRUE(stage.update().ok());
        const uint16_t clock = stage.environment().triggers[trigger].clock;
        if (!c.fires) {
            EXPECT_EQ(clock, 0);
            EXPECT_TRUE(stage.events.events.empty());
            continue;
        }
        EXPECT_EQ(clock, 0x8001);
        // The sound and the alarm are both placed at the player's position, not at the hazard's.
        const Vector3<int32_t> player = stage.world().agents[kHero].actor.position;
        EXPECT_EQ(stage.events.events, (std::vector<Event>{ev::Rumble{kHero, RumbleAction::Scenery, 0, 0},
                                                           ev::Sound{player, 62}}));
        EXPECT_EQ(stage.world().ai.global.perception.alert.position, player);
        // While its trigger runs, the hazard stays quiet.
        stage.events.events.clear();
        ASSERT_TRUE(stage.update().ok());
        EXPECT_TRUE(stage.events.events.empty());
    }
}

TEST(Morvek2EnvironmentPhase, AStruckBreakableThrowsDebrisAndStartsItsTriggerOrIsSpent) {
    for (const int16_t kind : {6, 7}) {
        for (const bool with_trigger : {false, true}) {
            SCOPED_TRACE(kind * 10 + with_trigger);
            EnvironmentStage stage = EnvironmentStage::create();
            const Vector3<int32_t> at{0, -100, 800};
            const size_t thing = stage.add_object(kind, at);
            // A breakable finds its trigger by the object index the trigger names, not by the
            // trigger's kind alone. This one has the right kind but the wrong index and has to
            // stay at rest.
            stage.add_trigger(kind, uint16_t(thing + 1));  // names another object
            if (with_trigger) stage.add_trigger(kind, uint16_t(thing));
            stage.touch(thing, stage.add_slot(kStruckSlot, 0, {0, 0, 900}));
            // Contacts and triggers are handled while the latch is 0; a latch of 1 holds them
            // back.
            stage.environment().latch = 0;
            ASSERT_TRUE(stage.update().ok());
            const auto& o = stage.environment().objects[thing];
            ev::Debris debris;
            debris.model = 0;
            debris.position = at;
            debris.velocity = {0, -512, 0};
            debris.speed = 180;
            debris.gravity = 10;
            ASSERT_FALSE(stage.events.events.empty());
            EXPECT_EQ(stage.events.events[0], Event(debris));
            EXPECT_EQ(stage.object_slot(thing), nullptr);
            EXPECT_EQ(o.kind, -1);
            EXPECT_FALSE(o.bounds.has_value());
            EXPECT_EQ(stage.environment().triggers[0].clock, 0);
            if (with_trigger) {
                // 0x8032 set, then run in the same frame: the collapse breaks it.
                EXPECT_EQ(stage.environment().triggers[1].clock, 0);
                EXPECT_EQ(sound_ids(stage), kind == 6 ? (std::vector<uint8_t>{60, 56}) : std::vector<uint8_t>{60});
                // The trigger starts at count 50 (0x32), already past the counts where a platform
                // or a falling object breaks, so it finishes at once. The debris thrown by the
                // contact remains the only one.
                EXPECT_EQ(events_of<ev::Debris>(stage).size(), 1u);
            } else {
                EXPECT_EQ(stage.events.events.size(), 1u);
            }
        }
    }
}

TEST(Morvek2EnvironmentPhase, AttackedBreakablesDropTheirPickups) {
    struct Case {
        int16_t kind;
        uint16_t flags;
        uint32_t seed;
    };
    // Seeds whose next draw is and is not a multiple of three are found below.
    for (const Case& c : std::vector<Case>{{10, kStruckSlot, 1},
                                           {11, kAttackSlot, 1},
                                           {12, kAttackSlot, 1},
                                           {13, kAttackSlot, 1},
                                           {15, kAttackSlot, 1},
                                           {15, kAttackSlot, 2},
                                           {15, kAttackSlot, 3},
                                           {16, kAttackSlot, 1},
                                           {20, kAttackSlot, 1},
                                           {20, kStruckSlot, 1}}) {
        SCOPED_TRACE(c.kind * 10 + c.seed);
        EnvironmentStage stage = EnvironmentStage::create();
        // With the flicker silent, the generator moves only if the object itself draws.
        stage.world().area = 0;  // no flicker draw
        stage.world().random = random::Random(c.seed);
        const Vector3<int32_t> at{100, -100, 800};
        const size_t thing = stage.add_object(c.kind, at);
        stage.touch(thing, stage.add_slot(c.flags, 1, {100, 0, 900}));
        random::Random expected = stage.world().random;
        ASSERT_TRUE(stage.update().ok());
        // Kind 10 breaks when struck and gives the plain debris, with no rumble and no sound. The
        // other kinds here need an attack and answer it with a rumble for the attacker and sound
        // 56.
        const bool attacked = c.kind != 10;
        const auto& o = stage.environment().objects[thing];
        if (c.kind == 20 && c.flags == kStruckSlot) {  // struck slots do not break type 20, which wants an attack
            EXPECT_EQ(o.kind, 20);
            continue;
        }
        EXPECT_EQ(o.kind, -1);
        EXPECT_FALSE(o.bounds.has_value());
        EXPECT_EQ(events_of<ev::Rumble>(stage).size(), attacked ? 1u : 0u);
        EXPECT_EQ(sound_ids(stage), attacked ? std::vector<uint8_t>{56} : std::vector<uint8_t>{});
        const auto debris = events_of<ev::Debris>(stage);
        ASSERT_EQ(debris.size(), 1u);
        if (attacked) {
            // The debris starts at the corner of the object's box and its extent spans the whole
            // box. Half sizes of 500, 200 and 300 around (100, -100, 800) give the corner (-400,
            // -300, 500) and the extent (1000, 400, 600).
            EXPECT_EQ(debris[0].position, (Vector3<int32_t>{100 - 500, -100 - 200, 800 - 300}));
            EXPECT_EQ(debris[0].extent, (Vector3<int32_t>{1000, 400, 600}));
            EXPECT_EQ(debris[0].age, 45);
            EXPECT_EQ(debris[0].speed, 10);
            EXPECT_EQ(debris[0].gravity, 7);
        } else {
            EXPECT_EQ(debris[0].position, at);
            EXPECT_EQ(debris[0].speed, 180);
        }
        bool pickup = c.kind == 11;
        // Kind 11 drops its pickup without a draw, while kind 15 draws once and drops on a
        // multiple of three. The draw must not be made for other kinds, because the generators are
        // compared next.
        if (c.kind == 15) pickup = expected.next() % 3 == 0;
        EXPECT_EQ(stage.world().random, expected);
        const std::vector<ev::Pickup> drops = pickup ? std::vector<ev::Pickup>{ev::Pickup{at, 1}} : std::vector<ev::Pickup>{};
        EXPECT_EQ(events_of<ev::Pickup>(stage), drops);
        // The world lays each drop down as a resting pickup where it was
        // reported.
        size_t laid = 0;
        for (const auto& entry : stage.world().items.entries)
            if (const auto* p = std::get_if<morvek_core::morvek2::items::pickup::Pickup>(&entry.state))
                laid += p->item == 1 && p->flight.position == at ? 1 : 0;
        EXPECT_EQ(laid, drops.size());
    }
}

TEST(Morvek2EnvironmentPhase, TypeFifteenDropsOnlyOnADrawDivisibleByThree) {
    // Both outcomes occur among the first seeds.
    std::array<int, 2> seen{};
    for (uint32_t seed = 1; seed < 12; ++seed) {
        EnvironmentStage stage = EnvironmentStage::create();
        stage.world().area = 0;
        stage.world().random = random::Random(seed);
        stage.touch(stage.add_object(15, {0, 0, 800}), stage.add_slot(kAttackSlot, 1, {0, 0, 900}));
        random::Random expected(seed);
        const bool drops = expected.next() % 3 == 0;
        ASSERT_TRUE(stage.update().ok());
        EXPECT_EQ(events_of<ev::Pickup>(stage).size(), drops ? 1u : 0u);
        ++seen[drops];
    }
    // Without these two checks the test could pass on seeds that all give the same outcome and so
    // say nothing about the rule.
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
}

TEST(Morvek2EnvironmentPhase, AHangingObjectStartsToFallWhenAttacked) {
    EnvironmentStage stage = EnvironmentStage::create();
    const Vector3<int32_t> at{0, -2000, 800};
    const size_t hanging = stage.add_object(14, at);
    stage.touch(hanging, stage.add_slot(kAttackSlot, 2, {0, -1900, 800}));
    // This attack comes from actor 1 with a sub-kind the object ignores. If it counted, the object
    // would record actor 1 and send the rumble there.
    stage.touch(hanging, stage.add_slot(kAttackSlot | 1, 1, {0, -1900, 800}));  // sub-kind 1: nothing
    ASSERT_TRUE(stage.update().ok());
    const auto& o = stage.environment().objects[hanging];
    // A param of 1 marks the object as falling. The actor stored beside it is the attacker, whose
    // facing later gives the direction of the fall.
    EXPECT_EQ(o.param, 1);
    EXPECT_EQ(o.actor, size_t{2});
    EXPECT_EQ(stage.slot_flags(hanging), 0x1000 | 0x0400);  // removed; placing it registers a fresh one
    EXPECT_EQ(stage.events.events,
              (std::vector<Event>{ev::Rumble{2, RumbleAction::TargetHit, 0, 0}, ev::Sound{at, 56}}));
}

TEST(Morvek2EnvironmentPhase, APitfallLeafOpensBothLeaves) {
    EnvironmentStage stage = EnvironmentStage::create();
    const Vector3<int32_t> spot{50, 0, 900};
    const size_t trigger = stage.add_trigger(256, 0 | 1 << 8, spot);
    const size_t a = stage.add_object(256, {0, 0, 800}, 0, int16_t(trigger));
    const size_t b = stage.add_object(256, {0, 0, 1000}, 0, int16_t(trigger));
    // Just one leaf is touched. The other is reached through the trigger's word, which names both,
    // and the two change from kind 256 (closed) to 257 (open).
    stage.touch(a, stage.add_slot(kBodySlot, 0, {0, 0, 850}));
    ASSERT_TRUE(stage.update().ok());
    EXPECT_EQ(stage.environment().objects[a].kind, 257);
    EXPECT_EQ(stage.environment().objects[b].kind, 257);
    EXPECT_EQ(stage.object_slot(a), nullptr);
    EXPECT_EQ(stage.object_slot(b), nullptr);
    // The sound is placed at the trigger's own position, not at either leaf.
    EXPECT_EQ(stage.events.events, (std::vector<Event>{ev::Sound{spot, 40}}));
    EXPECT_EQ(stage.environment().triggers[trigger].clock, 0x8001);
}

TEST(Morvek2EnvironmentPhase, MissingRecordsEndThePhase) {
    struct Case {
        const char* message;
        std::function<void(EnvironmentStage&)> setup;
    };
    // Adds an object and a slot that touches it and returns the object's index, so a case can
    // damage the record afterwards. The param often serves as a trigger index that does not exist.
    auto touched = [](EnvironmentStage& s, int16_t kind, int16_t param, uint16_t flags) {
        const size_t o = s.add_object(kind, {0, 0, 800}, 0, param);
        s.touch(o, s.add_slot(flags, 0, {0, 0, 900}));
        return o;
    };
    const std::vector<Case> cases = {
        {"Missing Morvek 2 object contact",
         [](EnvironmentStage& s) {
             const size_t o = s.add_object(0, {0, 0, 800});
             // A contact is the number of another collision slot. Number 63 is put in by hand and
             // has no slot behind it.
             s.world().collision.slots[s.world().collision.index(s.environment().objects[o].model).value()]
                 .contacts.push_back(63);
         }},
        {"Missing Morvek 2 door trigger", [&](EnvironmentStage& s) { touched(s, 0, 3, kBodySlot); }},
        {"Missing Morvek 2 door bounds",
         [&](EnvironmentStage& s) {
             s.add_trigger(0, 0);
             const size_t o = touched(s, 0, 0, kBodySlot);
             // A bounds index past the end of the table. The object has bounds as far as it knows,
             // and it is the lookup that fails.
             s.environment().objects[o].bounds = 40;
         }},
        {"Missing Morvek 2 paired door trigger", [&](EnvironmentStage& s) { touched(s, 1, 2, kBodySlot); }},
        {"Missing Morvek 2 paired door",
         [&](EnvironmentStage& s) {
             // The high byte names object 9, which is never added, so the door that was touched
             // has no partner.
             s.add_trigger(1, 0 | 9 << 8);
             touched(s, 2, 0, kBodySlot);
         }},
        {"Missing Morvek 2 hazard trigger", [&](EnvironmentStage& s) { touched(s, 5, 1, kBodySlot); }},
        {"Missing Morvek 2 breakable bounds",
         [&](EnvironmentStage& s) { s.environment().objects[touched(s, 12, 0, kAttackSlot)].bounds = 40; }},
        {"Missing Dravel pitfall trigger", [&](EnvironmentStage& s) { touched(s, 256, 4, kBodySlot); }},
        {"Missing Dravel pitfall leaf",
         [&](EnvironmentStage& s) {
             s.add_trigger(256, 0 | 7 << 8);
             touched(s, 256, 0, kBodySlot);
         }},
        {"Missing Morvek 2 sliding door", [](EnvironmentStage& s) { s.add_trigger(0, 5); s.environment().triggers[0].clock = 0x8000; }},
        {"Missing Morvek 2 hinged door", [](EnvironmentStage& s) { s.add_trigger(2, 5); s.environment().triggers[0].clock = 0x8000; }},
        {"Missing Morvek 2 collapsing platform", [](EnvironmentStage& s) { s.add_trigger(6, 5); s.environment().triggers[0].clock = 0x8000; }},
        {"Missing Morvek 2 falling model",
         [](EnvironmentStage& s) {
             s.add_object(7, {0, 0, 800}, std::nullopt);
             s.add_trigger(7, 0);
             // The next count is 41, where a falling object breaks. The missing model then ends
             // the phase.
             s.environment().triggers[0].clock = 0x8000 | 40;
         }},
        {"Missing Morvek 2 rolling rock", [](EnvironmentStage& s) { s.add_trigger(9, 5); s.environment().triggers[0].clock = 0x8000; }},
        {"Missing Morvek 2 rock model",
         [](EnvironmentStage& s) {
             s.add_object(9, {0, 0, 800}, std::nullopt);
             s.add_trigger(9, 0);
             s.environment().triggers[0].clock = 0x8000;
         }},
        {"Missing Dravel pitfall leaf",
         [](EnvironmentStage& s) {
             s.add_object(257, {0, 0, 800});
             s.add_trigger(256, 0 | 3 << 8);
             s.environment().triggers[0].clock = 0x8000;
         }},
    };
    // Each case gets a stage of its own, because an error ends the phase part of the way through
    // and the setup leaves damaged records behind.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EnvironmentStage stage = EnvironmentStage::create();
        c.setup(stage);
        const auto frame = stage.update();
        ASSERT_FALSE(frame.ok());
        EXPECT_EQ(frame.error(), c.message);
    }
}

// ---------------------------------------------------------------------------
// Running triggers

// The trigger's clock after each of `frames` updates.
std::vector<uint16_t> clocks(EnvironmentStage& stage, size_t trigger, size_t frames) {
    // GoogleTest's ASSERT macros need a function that returns void. This one returns a list, so a
    // failed update is reported with EXPECT and the loop goes on.
    std::vector<uint16_t> out;
    for (size_t i = 0; i < frames; ++i) {
        EXPECT_TRUE(stage.update().ok());
        out.push_back(stage.environment().triggers[trigger].clock);
    }
    return out;
}

TEST(Morvek2EnvironmentPhase, APitfallOpensOverSevenFrames) {
    EnvironmentStage stage = EnvironmentStage::create();
    const size_t a = stage.add_object(257, {0, 0, 800});
    const size_t b = stage.add_object(257, {0, 0, 1000});
    const size_t trigger = stage.add_trigger(256, uint16_t(a | b << 8));
    // Setting the high bit starts a trigger without a contact. The low bits hold its frame count,
    // so 0x8000 is running at count 0.
    stage.environment().triggers[trigger].clock = 0x8000;
    std::vector<int32_t> first;
    std::vector<int32_t> second;
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(stage.update().ok());
        first.push_back(stage.environment().objects[a].data);
        second.push_back(stage.environment().objects[b].data);
        if (i == 6) {
            EXPECT_EQ(stage.environment().triggers[trigger].clock, 0);
        }
    }
    // The leaves move by 170 a frame in opposite directions and stop at 1,024. Six frames reach
    // 1,020 and the seventh would reach 1,190, so it is held at the limit and the clock returns to
    // 0.
    EXPECT_EQ(first, (std::vector<int32_t>{-170, -340, -510, -680, -850, -1020, -1024, -1024}));
    EXPECT_EQ(second, (std::vector<int32_t>{170, 340, 510, 680, 850, 1020, 1024, 1024}));
}

TEST(Morvek2EnvironmentPhase, TrapsAndDoorsRunForTheirKindsCount) {
    struct Case {
        int16_t kind;
        size_t frames;  // running frames before the word returns to 0
    };
    for (const Case& c : std::vector<Case>{{0, 26}, {1, 33}, {2, 33}, {5, 61}, {10, 151}, {12, 151}, {13, 151},
                                           {14, 301}, {15, 301}}) {
        SCOPED_TRACE(c.kind);
        EnvironmentStage stage = EnvironmentStage::create();
        // Kinds 0 to 2 need a matching door to move. The other triggers get an object of kind 3,
        // whose movement is not checked. There is no shape, so nothing here depends on a model.
        const size_t door = stage.add_object(c.kind <= 2 ? c.kind : 3, {0, 0, 800}, std::nullopt);
        const size_t trigger = stage.add_trigger(c.kind, uint16_t(door | door << 8));
        // A sliding door that is already open keeps its steps in param and phase: here -40 along x
        // and 7 along z for each frame.
        stage.environment().objects[door].param = c.kind == 0 ? -40 : int16_t(trigger);
        stage.environment().objects[door].phase = c.kind == 0 ? 7 : 32;
        stage.environment().triggers[trigger].clock = 0x8000;
        const std::vector<uint16_t> seen = clocks(stage, trigger, c.frames + 1);
        // The clock shows the running bit and a count rising by one a frame. For kind 0 that is
        // 0x8001 to 0x8019, and the 26th frame gives 0.
        for (size_t i = 0; i + 1 < c.frames; ++i) ASSERT_EQ(seen[i], 0x8000 | (i + 1)) << i;
        EXPECT_EQ(seen[c.frames - 1], 0);
        EXPECT_EQ(seen[c.frames], 0);  // and it stays so until started again
        const auto& o = stage.environment().objects[door];
        if (c.kind == 0) {  // it moved in the stopping frame too
            // Twenty-six frames of movement take x to -1,040 and z to 800 + 182 = 982.
            EXPECT_EQ(o.position, (Vector3<int32_t>{-40 * 26, 0, 800 + 7 * 26}));
        } else if (c.kind <= 2) {  // both entries name the one door: it turns twice a frame
            EXPECT_EQ(o.angle, (2 * 32 * 33) & 4095);
            EXPECT_EQ(sound_ids(stage), std::vector<uint8_t>{40});
        }
    }
}

TEST(Morvek2EnvironmentPhase, ARollingRockOnLevelGroundStopsAtOnce) {
    EnvironmentStage stage = EnvironmentStage::create();
    const Vector3<int32_t> at{0, 0, 800};
    const size_t rock = stage.add_object(9, at);
    // For a rolling rock the trigger's vector is its step for each frame, not a place.
    const size_t trigger = stage.add_trigger(9, uint16_t(rock), {100, 0, 0});
    stage.environment().triggers[trigger].clock = 0x8000;
    ASSERT_TRUE(stage.update().ok());
    ev::Debris debris;
    debris.model = 0;
    debris.position = at;
    // This debris differs from a broken object's in its extent, which reaches 1,500 upwards, since
    // y grows downwards.
    debris.extent = {0, -1500, 0};
    debris.velocity = {0, -512, 0};
    debris.speed = 180;
    debris.gravity = 10;
    EXPECT_EQ(stage.events.events, (std::vector<Event>{ev::Sound{at, 51}, debris}));
    EXPECT_EQ(stage.environment().triggers[trigger].clock, 0);
    // The collider is marked for removal and still sits in the table. A later compute of the
    // collision table takes it out.
    EXPECT_EQ(stage.slot_flags(rock), 0x1000 | 0x0400);
    EXPECT_EQ(stage.environment().objects[rock].kind, -1);
    EXPECT_EQ(stage.world().ai.global.perception.alert.position, at);
    EXPECT_EQ(stage.world().ai.global.perception.alert.remaining, whole_alarm(stage));
}

TEST(Morvek2EnvironmentPhase, ARockAboveTheFloorRollsAndRumbles) {
    EnvironmentStage stage = EnvironmentStage::create();
    const size_t rock = stage.add_object(9, {0, -500, 800});
    const size_t trigger = stage.add_trigger(9, uint16_t(rock), {100, 0, -60});
    stage.environment().triggers[trigger].clock = 0x8000 | 15;  // count 16 comes next: no sound
    ASSERT_TRUE(stage.update().ok());
    const auto& o = stage.environment().objects[rock];
    EXPECT_EQ(o.position, (Vector3<int32_t>{100, -500, 740}));
    EXPECT_EQ(o.data, 113);
    EXPECT_EQ(stage.object_slot(rock)->flags, 0x501D);
    // The model is placed at y 0 although the object is at -500, so the two heights must not be
    // taken for the same value.
    EXPECT_EQ(stage.world().scene.models[o.model].local.translation, (Vector3<int32_t>{100, 0, 740}));
    EXPECT_EQ(stage.world().scene.models[o.model].tick, 0u);
    EXPECT_EQ(stage.environment().triggers[trigger].clock, 0x8000 | 16);
    // Sound 55 follows the count before the frame: 15 is silent here, while 16 in the next frame
    // and 0 on the second stage both play it.
    EXPECT_TRUE(stage.events.events.empty());
    ASSERT_TRUE(stage.update().ok());  // count 16 before this frame
    EXPECT_EQ(sound_ids(stage), std::vector<uint8_t>{55});
    // From 1,000 above its floor the step halves and the rock drops 250.
    EnvironmentStage high = EnvironmentStage::create();
    const size_t up = high.add_object(9, {0, -1000, 800});
    high.add_trigger(9, uint16_t(up), {100, 0, -60});
    high.environment().triggers[0].clock = 0x8000;
    ASSERT_TRUE(high.update().ok());
    // Half of {100, 0, -60} is {50, 0, -30}, which takes z from 800 to 770, and the drop of 250
    // takes y from -1,000 to -750.
    EXPECT_EQ(high.environment().objects[up].position, (Vector3<int32_t>{50, -750, 770}));
    EXPECT_EQ(sound_ids(high), std::vector<uint8_t>{55});
}

TEST(Morvek2EnvironmentPhase, ACollapsingPlatformBreaksAtItsCount) {
    // Count 30 to 31: the debris, the break, the floor rewritten.
    EnvironmentStage stage = EnvironmentStage::create();
    const Vector3<int32_t> at{0, 0, 800};
    const size_t platform = stage.add_object(6, at);
    // The rumble goes to the actor recorded on the platform, so one is set here by hand.
    stage.environment().objects[platform].actor = 1;
    const size_t trigger = stage.add_trigger(6, uint16_t(platform));
    stage.environment().triggers[trigger].clock = 0x8000 | 29;
    ASSERT_TRUE(stage.update().ok());
    EXPECT_EQ(stage.environment().triggers[trigger].clock, 30);  // the running bit dropped
    EXPECT_EQ(stage.events.events, (std::vector<Event>{ev::Rumble{1, RumbleAction::Scenery, 0, 0}, ev::Sound{at, 60}}));
    ASSERT_TRUE(stage.update().ok());  // not running: nothing
    EXPECT_EQ(stage.events.events.size(), 2u);
    // The platform keeps its count of 30 while nobody stands on it. Putting the running bit back
    // with OR lets it continue to 31; assigning 0x8000 would start it over.
    stage.environment().triggers[trigger].clock |= 0x8000;
    stage.events.events.clear();
    ASSERT_TRUE(stage.update().ok());
    ev::Debris debris;
    debris.model = 0;
    // The debris covers a square of 2,000 centred on the platform and starts 1,000 below it: 0 -
    // 1,000 along x, 0 + 1,000 along y and 800 - 1,000 along z.
    debris.position = {-1000, 1000, -200};
    debris.extent = {2000, 100, 2000};
    debris.velocity = {0, -128, 0};
    debris.speed = 10;
    debris.gravity = 15;
    EXPECT_EQ(stage.events.events, (std::vector<Event>{ev::Rumble{1, RumbleAction::Scenery, 0, 0}, ev::Sound{at, 60},
                                                       debris, ev::Sound{at, 56}}));
    EXPECT_EQ(stage.environment().triggers[trigger].clock, 0);
    EXPECT_EQ(stage.environment().objects[platform].kind, -1);
    // The floor under it names no trigger now.
    const auto& cell = (*stage.world().stage_collision.cells)[stage.world().cursor.current->cell];
    const auto& floor = cell.surfaces[stage.world().cursor.current->index];
    EXPECT_EQ(floor.attributes, 0x4400 | 1);
    EXPECT_EQ(floor.division, 0);
}

TEST(Morvek2EnvironmentPhase, ABreakingContactCollapsesAPlatformWithoutASecondDebris) {
    EnvironmentStage stage = EnvironmentStage::create();
    const Vector3<int32_t> at{0, 0, 800};
    const size_t platform = stage.add_object(6, at);
    stage.add_trigger(6, uint16_t(platform));
    // No clock is set here. The contact breaks the platform and also starts the trigger that names
    // it, and the collapse then adds its sounds without throwing debris again.
    stage.touch(platform, stage.add_slot(kStruckSlot, 0, {0, 0, 900}));
    ASSERT_TRUE(stage.update().ok());
    EXPECT_EQ(events_of<ev::Debris>(stage).size(), 1u);  // the breakable's own
    EXPECT_EQ(sound_ids(stage), (std::vector<uint8_t>{60, 56}));
    EXPECT_EQ(stage.environment().objects[platform].kind, -1);
    EXPECT_EQ(stage.environment().triggers[0].clock, 0);
}

TEST(Morvek2EnvironmentPhase, AFallingObjectSinksAndBreaksAt41) {
    EnvironmentStage stage = EnvironmentStage::create();
    const size_t thing = stage.add_object(7, {0, 0, 800});
    const size_t trigger = stage.add_trigger(7, uint16_t(thing));
    stage.environment().triggers[trigger].clock = 0x8000 | 39;
    ASSERT_TRUE(stage.update().ok());  // c = 40
    // y grows downwards, so 20 is below the starting height of 0.
    EXPECT_EQ(stage.environment().objects[thing].position.y, 20);
    EXPECT_EQ(sound_ids(stage), std::vector<uint8_t>{60});
    // As with the platform, the running bit was dropped after the frame. It has to be put back for
    // the count to go from 40 to 41.
    stage.environment().triggers[trigger].clock |= 0x8000;
    ASSERT_TRUE(stage.update().ok());  // c = 41
    EXPECT_EQ(sound_ids(stage), (std::vector<uint8_t>{60, 60, 56}));
    EXPECT_EQ(events_of<ev::Debris>(stage).size(), 1u);
    EXPECT_EQ(stage.environment().objects[thing].kind, -1);
    const auto& floor = (*stage.world().stage_collision.cells)[stage.world().cursor.current->cell]
                            .surfaces[stage.world().cursor.current->index];
    EXPECT_EQ(floor.attributes, 0x4400 | 1);
    // The broken floor also loses this bound, in addition to the attributes and division that the
    // platform test checks.
    EXPECT_EQ(floor.bounds[2], 0);
    EXPECT_EQ(floor.division, 0);
}

TEST(Morvek2EnvironmentPhase, WhileTheCameraHoldsTheStageContactsAndTriggersStandStill) {
    EnvironmentStage stage = EnvironmentStage::create();
    stage.world().area = 0;
    // The hold covers contacts and triggers alone. The touched door stays closed and the trap
    // stays at count 5, while the emitter still goes from 1 to 2 and gives its light.
    stage.environment().latch = 1;
    const size_t trigger = stage.add_trigger(0, 0);
    const size_t door = stage.add_object(0, {0, 0, 500}, 0, int16_t(trigger));
    stage.touch(door, stage.add_slot(kBodySlot, 0, {0, 0, 600}));
    const size_t trap = stage.add_trigger(12, 0);
    stage.environment().triggers[trap].clock = 0x8005;
    stage.add_emitter(4, {0, 0, 1000}, 1);
    const auto frame = stage.update();
    ASSERT_TRUE(frame.ok()) << frame.error();
    EXPECT_EQ(stage.environment().objects[door].kind, 0);
    EXPECT_EQ(stage.environment().triggers[trigger].clock, 0);
    EXPECT_EQ(stage.environment().triggers[trap].clock, 0x8005);
    EXPECT_EQ(stage.environment().phases[0], 2);
    EXPECT_EQ(frame->lights.size(), 1u);
}

}  // namespace
}  // namespace morvek_core::morvek2::world

namespace morvek_core::morvek2::world {
namespace {

using environment::scenery::Model;
namespace source = environment::scenery::source;

// ---------------------------------------------------------------------------
// Objects placed

TEST(Morvek2EnvironmentPhase, SeenObjectsArePlacedWithTheirPoseValues) {
    EnvironmentStage stage = EnvironmentStage::create();
    struct Placed {
        int16_t kind;
        int32_t data;
        std::array<int16_t, 3> pose;
    };
    // The angle goes into the second pose value for each kind here. A rock puts its data in the
    // first and a pitfall leaf in the third, cut to 16 bits: 0x12345 becomes 0x2345 and 0x10400
    // becomes 0x400. Other kinds leave their data out.
    const std::vector<Placed> placed = {{9, 0x12345, {0x2345, 300, 0}},
                                        {256, -700, {0, 300, -700}},
                                        {257, 0x10400, {0, 300, 0x400}},
                                        {3, 99, {0, 300, 0}},
                                        {-1, 5, {0, 300, 0}}};  // an opened door stays on show
    std::vector<Model> expected;
    for (const Placed& p : placed) {
        // The x position follows the object count, so the objects stand 100 apart and a mix-up
        // between them would show in the comparison.
        const size_t i = stage.add_object(p.kind, {int32_t(100 * stage.environment().objects.size()), 0, 800});
        auto& o = stage.environment().objects[i];
        o.data = p.data;
        o.angle = 300;
        expected.push_back({source::Dynamic{i}, 0, false, o.position, p.pose});
    }
    stage.world().collision.remove(stage.environment().objects[4].model);  // the door's, gone when it opened
    const size_t far = stage.add_object(3, {0, 0, 35000});       // out of range
    const size_t shapeless = stage.add_object(3, {0, 0, 800}, std::nullopt);
    const size_t unused = stage.add_object(3, {0, 0, 800});
    stage.environment().objects[unused].cell = 1;                // no such cell
    const auto frame = stage.update();
    ASSERT_TRUE(frame.ok()) << frame.error();
    EXPECT_EQ(frame->models, expected);
    // The objects out of range and in a cell that does not exist have no collider left after the
    // update, so they can't be touched while they are not placed.
    EXPECT_EQ(stage.object_slot(far), nullptr);
    EXPECT_EQ(stage.object_slot(unused), nullptr);
    EXPECT_EQ(stage.object_slot(shapeless), nullptr);
    EXPECT_EQ(stage.object_slot(4), nullptr);  // the opened door regains no collider
    EXPECT_NE(stage.object_slot(0), nullptr);

    EnvironmentStage broken = EnvironmentStage::create();
    // An object without a shape is passed over, but a shape index past the size table is an error.
    broken.add_object(3, {0, 0, 800}, morvek_test::kShapes);  // beyond the scenery sizes
    EXPECT_EQ(broken.update().error(), "Missing Morvek 2 scenery size");
}

TEST(Morvek2EnvironmentPhase, AFallingObjectIsPosedAlongItsFirstDirectionAndResetsAt81) {
    EnvironmentStage stage = EnvironmentStage::create();
    stage.world().area = 0;
    const Vector3<int32_t> at{0, -2000, 800};
    const size_t hanging = stage.add_object(14, at);
    stage.environment().objects[hanging].angle = 100;
    // The fall takes its direction from the attacker's facing, so the attacker is turned before
    // the strike.
    stage.world().agents[2].actor.rotation.y = 512;
    stage.touch(hanging, stage.add_slot(kAttackSlot, 2, {0, -1900, 800}));
    const math::Math& math = stage.assets().resources.math;
    // The sideways shift runs along the facing plus a quarter turn, 512 + 1,024 = 1,536. The sine
    // and cosine are scaled by 4,096, which the shifts by 12 below take out again.
    const auto [s, c] = math.pair(512 + 1024);
    for (int32_t m = 1; m <= 81; ++m) {
        SCOPED_TRACE(m);
        // Events pile up from frame to frame, so they are cleared to see the sounds of this frame
        // alone.
        stage.events.events.clear();
        const auto frame = stage.update();
        ASSERT_TRUE(frame.ok()) << frame.error();
        // The attacker turns away after the fall has begun. The captured angle has to stay 512, or
        // the object would change direction on its way down.
        if (m == 2) stage.world().agents[2].actor.rotation.y = 1000;  // the direction is kept
        const auto& o = stage.environment().objects[hanging];
        if (m == 81) {
            EXPECT_TRUE(frame->models.empty());
            EXPECT_EQ(o.kind, -1);
            EXPECT_EQ(o.param, 0);
            EXPECT_EQ(o.phase, 0);
            EXPECT_FALSE(o.bounds.has_value());
            break;
        }
        EXPECT_EQ(o.phase, m);
        EXPECT_EQ(o.captured_angle, int16_t{512});
        EXPECT_EQ(sound_ids(stage), m == 30 ? std::vector<uint8_t>{45}
                                    : m == 1 ? std::vector<uint8_t>{56}
                                             : std::vector<uint8_t>{});
        if (m == 1) {  // the frame it was struck: still whole
            EXPECT_EQ(frame->models, (std::vector<Model>{{source::Dynamic{hanging}, 0, false, at, {0, 100, 0}}}));
            continue;
        }
        ASSERT_EQ(frame->models.size(), 2u);
        // From the second frame on there are two models: one that stays at the object's place with
        // its own angle and one that falls. The flag set here tells the first from the whole
        // object shown in the strike frame.
        EXPECT_EQ(frame->models[0], (Model{source::Dynamic{hanging}, 0, true, at, {0, 100, 0}}));
        const Model& moving = frame->models[1];
        // The shift grows by 10 a frame and is held from frame 15 on: 50 at frame 5, 150 at frame
        // 15 and still 150 at frame 60.
        const int32_t r = -10 * std::min(m, 15);
        EXPECT_EQ(moving.position.x, at.x - ((s * r) >> 12));
        EXPECT_EQ(moving.position.z, at.z - ((c * r) >> 12));
        EXPECT_EQ(moving.pose[1], 512);
        if (m == 5) {
            EXPECT_EQ(moving.position.y, at.y - 1000);
        }
        if (m == 30) {
            EXPECT_EQ(moving.position.y, at.y);
        }
        if (m == 30) {
            // The three tilts checked agree with 30 a frame after the landing at frame 30: 100 +
            // 30 x 30 = 1,000 at frame 60. One more step would give 1,030, and it is held at
            // 1,024, a quarter turn.
            EXPECT_EQ(moving.pose[2], 100);
        }
        if (m == 60) {
            EXPECT_EQ(moving.pose[2], 1000);
        }
        if (m == 61) {
            EXPECT_EQ(moving.pose[2], 1024);
        }
    }
    // One more update shows that the spent object stays at phase 0 and does not start to fall
    // again.
    ASSERT_TRUE(stage.update().ok());
    EXPECT_EQ(stage.environment().objects[hanging].phase, 0);
}

TEST(Morvek2EnvironmentPhase, TorchesBurnBySizeOfTheirHeightOffset) {
    struct Case {
        size_t shape;
        int32_t data;
        int32_t size;
        Vector3<int32_t> light;  // the node is at (0, -1000, 800)
    };
    // The light's height is the node's, less the shape's offset, less a lift that goes with the
    // flame size: shape 1 gives -1,000 - 1,000 - 150 = -2,150. Shapes 4 and 5 both end at -1,050,
    // as for an offset of 0. Data other than 0 moves the light by 50 along x.
    for (const Case& c : std::vector<Case>{{1, 0, 1024, {0, -1000 - 1000 - 150, 800}},
                                           {2, 0, 1536, {0, -1000 - 1200 - 150, 800}},
                                           {3, 0, 768, {0, -1000 - 100 - 120, 800}},
                                           {4, 0, 1280, {0, -1000 - 50, 800}},
                                           {4, 7, 1280, {50, -1000 - 50, 800}},
                                           {5, 7, 1280, {50, -1000 - 50, 800}}}) {  // no record: offset 0
        SCOPED_TRACE(c.shape * 10 + size_t(c.data != 0));
        EnvironmentStage stage = EnvironmentStage::create();
        const size_t torch = stage.add_object(18, {0, -1000, 800}, c.shape);
        stage.environment().objects[torch].data = c.data;
        const auto frame = stage.update();
        ASSERT_TRUE(frame.ok()) << frame.error();
        EXPECT_EQ(frame->lights, (std::vector<Light>{light(c.size, c.size, c.light, 0, kFireColour, 115, 128, 1)}));
        EXPECT_EQ(frame->models.size(), 1u);

        stage.assets().level.stage_lights.resize(15);  // the torch still stands, unlit
        const auto dark = stage.update();
        ASSERT_TRUE(dark.ok());
        EXPECT_TRUE(dark->lights.empty());
        EXPECT_EQ(dark->models.size(), 1u);
    }
}

// ---------------------------------------------------------------------------
// Determinism

// A stage with every emitter kind, a door, a hinged pair, traps, a pitfall,
// a rolling rock, a collapsing platform and breakables of type 15.
EnvironmentStage busy_stage() {
    EnvironmentStage stage = EnvironmentStage::create();
    stage.world().sequence = 128;
    // Starting phases of 7 x kind keep the emitters out of step, so they do not all wrap in the
    // same frame.
    for (const int16_t kind : {0, 1, 2, 3, 4, 5, 6, 16, 17})
        stage.add_emitter(kind, {100 * kind, 0, 1000}, int16_t(7 * kind));
    stage.add_emitter(0, {0, 0, 1000}, 0, false, 2);
    const size_t door_trigger = stage.add_trigger(0, 0);
    const size_t door = stage.add_object(0, {0, 0, 500}, 0, int16_t(door_trigger));
    stage.touch(door, stage.add_slot(kBodySlot, 0, {0, 0, 600}));
    // These are plain object numbers: the door above is object 0 and the pair added next are 1 and
    // 2. An object added before them would make this word and the touch below point at the wrong
    // ones.
    const size_t pair = stage.add_trigger(1, 1 | 2 << 8);
    stage.add_object(1, {-500, 0, 500}, 0, int16_t(pair));
    stage.add_object(2, {500, 0, 500}, 0, int16_t(pair));
    stage.touch(1, stage.add_slot(kBodySlot, 1, {-500, 0, 700}));
    for (const int16_t kind : {10, 12, 14}) stage.add_trigger(kind, 0);
    const size_t a = stage.add_object(257, {0, 0, 1500});
    const size_t b = stage.add_object(257, {0, 0, 1700});
    stage.add_trigger(256, uint16_t(a | b << 8));
    const size_t rock = stage.add_object(9, {0, -500, 800});
    stage.add_trigger(9, uint16_t(rock), {100, 0, 0});
    const size_t platform = stage.add_object(6, {300, 0, 300});
    stage.add_trigger(6, uint16_t(platform));
    for (int32_t k = 0; k < 3; ++k)
        stage.touch(stage.add_object(15, {-1000 + 100 * k, 0, 800}), stage.add_slot(kAttackSlot, 1, {0, 0, 900}));
    stage.add_object(18, {200, -1000, 800}, 1);
    return stage;
}

// The outside world's part: the display counter and texture phase move on,
// the traps and the pitfall are stood on again whenever they are at rest,
// the platform every 40th frame.
void stand_on(EnvironmentStage& stage, size_t frame) {
    // This reads the tick of the frame before, so it has to come ahead of the next line. At frame
    // 5 the tick still holds 4 and the palette is 0.
    stage.environment().flame_palette = uint8_t(stage.world().tick & 3);
    stage.world().tick = uint32_t(frame);
    for (auto& t : stage.environment().triggers) {
        const bool trap = t.kind >= 10 && t.kind <= 15;
        // Restarting at rest only lets a trap run its full count. Setting the clock each frame
        // would hold it at the beginning.
        if ((trap || t.kind == 256) && t.clock == 0) t.clock = 0x8000;
        // The OR keeps the platform's count, so each visit continues where the last one ended. The
        // traps and the rock are assigned a new clock and start from 0.
        if (t.kind == 6 && frame % 40 == 0) t.clock |= 0x8000;
        if (t.kind == 9 && frame == 100) t.clock = 0x8000;
    }
}

// Frames `from` to `to` (exclusive): every scenery frame's bytes, each
// frame's draw count and the events seen.
struct Stretch {
    std::vector<uint8_t> frames;
    std::vector<uint64_t> draws;
    // The length of the stage's whole event list when the stretch ends. Two stretches can
    // therefore be added together only if they ran on different stages.
    size_t events = 0;
};
// The world step's closing compute takes away the colliders retired this
// frame (the shared flame collider every frame it was touched); the stage's
// contacts are set by hand, so the live slots stay where they are meanwhile.
void retire_removed(World& world) {
    auto& table = world.collision;
    std::vector<size_t> held;
    for (size_t i = 0; i < table.count; ++i) {
        auto& slot = table.slots[i];
        // A slot that was frozen already is left out of the list, so it is not thawed at the end.
        if ((slot.flags & collision::kFrozen) != 0) continue;
        slot.flags |= collision::kFrozen;
        // The model number is kept and not the slot's index, because compute may take slots out of
        // the table. The lookup afterwards passes over a model that is gone.
        held.push_back(slot.model);
    }
    ASSERT_TRUE(table.compute([&](size_t model) { return world.scene.world(model); }).ok());
    for (const size_t model : held)
        if (auto* slot = table.get_mut(model)) slot->flags &= uint16_t(~collision::kFrozen);
}

Stretch run(EnvironmentStage& stage, size_t from, size_t to) {
    Stretch out;
    for (size_t f = from; f < to; ++f) {
        stand_on(stage, f);
        // The generator counts its calls, so the difference after the update is the number of
        // draws made in this frame.
        const uint64_t before = stage.world().random.calls;
        const auto frame = stage.update();
        EXPECT_TRUE(frame.ok()) << f << ": " << frame.error();
        // A frame that failed holds no value to encode, so the stretch ends here and its lists
        // stay short.
        if (!frame.ok()) break;
        // This belongs after the update and before the next one, as in a whole world step;
        // otherwise the retired colliders would still be in the table next frame.
        retire_removed(stage.world());
        const auto bytes = morvek_assets::codec::encode(*frame);
        out.frames.insert(out.frames.end(), bytes.begin(), bytes.end());
        out.draws.push_back(stage.world().random.calls - before);
    }
    out.events = stage.events.events.size();
    return out;
}

TEST(Morvek2EnvironmentPhase, RunsAreDeterministicAcrossSaveAndRestore) {
    EnvironmentStage first = busy_stage();
    EnvironmentStage second = busy_stage();
    const Stretch a = run(first, 0, 600);
    const Stretch b = run(second, 0, 600);
    EXPECT_EQ(a.frames, b.frames);
    EXPECT_EQ(a.draws, b.draws);
    EXPECT_EQ(first.events.events, second.events.events);
    // Equal frames alone would not show a difference in state that is never drawn, so the encoded
    // worlds are compared as well.
    EXPECT_EQ(morvek_assets::codec::encode(first.world()), morvek_assets::codec::encode(second.world()));

    // The draws: one flicker a frame, one per type-15 break in the first
    // frame, and the chime's on each of its wraps.
    ASSERT_EQ(a.draws.size(), 600u);
    // One draw for the flicker and one for each of the three type 15 objects. The chime starts at
    // 7 x 16 = 112 and is still far from its wrap.
    EXPECT_EQ(a.draws[0], 1u + 3u);
    for (size_t f = 1; f < 600; ++f) EXPECT_TRUE(a.draws[f] == 1 || a.draws[f] == 2) << f;
    // At least one frame must hold a chime's draw, or the check above would pass on flicker draws
    // alone.
    EXPECT_GT(std::count(a.draws.begin(), a.draws.end(), 2u), 0);

    // Saved at 300, restored and continued: the unbroken run's bytes.
    EnvironmentStage saved = busy_stage();
    const Stretch head = run(saved, 0, 300);
    const auto bytes = morvek_assets::codec::encode(saved.world());
    EnvironmentStage restored = busy_stage();
    // Decoding replaces the world and nothing else, so a second busy stage is built first to
    // supply what surrounds it.
    restored.world() = morvek_assets::codec::decode<World>(bytes).value();
    const Stretch tail = run(restored, 300, 600);
    std::vector<uint8_t> joined = head.frames;
    joined.insert(joined.end(), tail.frames.begin(), tail.frames.end());
    EXPECT_EQ(joined, a.frames);
    EXPECT_EQ(morvek_assets::codec::encode(restored.world()), morvek_assets::codec::encode(first.world()));
    // The restored stage starts with an empty event list, so the two lengths add up to that of the
    // unbroken run.
    EXPECT_EQ(head.events + tail.events, a.events);
    // A run with few events would make the comparisons above mean little, so a lower limit is set.
    EXPECT_GT(a.events, 60u);
}

TEST(Morvek2EnvironmentPhase, ActivationCountsFramesAndShapesColliders) {
    EnvironmentStage stage = EnvironmentStage::create();
    stage.world().collision = {};
    // The last argument is the param. While it is not 0 the object counts its frames in phase, and
    // with 0 it stays at rest.
    const size_t counting = stage.add_object(12, {0, 0, 800}, 0, 1);
    const size_t idle = stage.add_object(12, {0, 0, 800}, 0, 0);
    const size_t away = stage.add_object(12, {0, 0, 39000}, 0, 1);  // counts while inactive
    const size_t fire = stage.add_object(18, {0, 0, 800}, 0, 1);    // a torch's phase is its flame's
    const size_t turned = stage.add_object(5, {0, 0, 800}, 0);
    stage.environment().objects[turned].angle = 1024;
    const size_t plain = stage.add_object(7, {0, 0, 800}, 0);
    stage.world().collision = {};  // registered by activation alone
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(stage.update().ok());
    const auto& objects = stage.environment().objects;
    EXPECT_EQ(objects[counting].phase, 3);
    EXPECT_EQ(objects[idle].phase, 0);
    EXPECT_EQ(objects[away].phase, 3);
    EXPECT_EQ(objects[fire].phase, 3);  // counted by its flame, quiet still
    // Being far away costs an object its collider, but its count goes on, so it is not behind when
    // it comes back into range.
    EXPECT_EQ(stage.object_slot(away), nullptr);
    // Half extents 500 (x) and 300 (z), height 200; a quarter turn swaps them.
    ASSERT_NE(stage.object_slot(turned), nullptr);
    // The quarter turn puts the half size of 300 on x with a negative sign and 500 on z, while the
    // height is halved to 100. The sign comes from the turn, so code that reads a size can't
    // assume it is positive.
    EXPECT_EQ(stage.object_slot(turned)->size, (Vector3<int16_t>{-300, 100, 500}));
    EXPECT_EQ(stage.object_slot(turned)->flags, 0x1200);
    // Kind 7 gets a square collider of 500 on both sides, although the shape's half size along z
    // is 300.
    EXPECT_EQ(stage.object_slot(plain)->size, (Vector3<int16_t>{500, 100, 500}));
    EXPECT_EQ(stage.object_slot(plain)->flags, 0x1200);
    EXPECT_EQ(stage.object_slot(counting)->flags, 0x1000);
}

}  // namespace
}  // namespace morvek_core::morvek2::world

namespace morvek_core::morvek2::world {
namespace {

TEST(Morvek2EnvironmentPhase, BreakingTypeTwentyClearsTheCeilingAboveIt) {
    // A ceiling 500 up over the floor, in one cell of 1000 from the origin.
    for (const int32_t y : {-600, -400}) {
        SCOPED_TRACE(y);
        EnvironmentStage stage = EnvironmentStage::create();
        stage.world().stage_collision = morvek_test::terrain_stage(morvek_test::TerrainStage::Ceiling);
        // The grate stands in the middle of the cell at (500, 500), so the surface looked up from
        // its position is the ceiling or the floor of that one cell.
        const size_t grate = stage.add_object(20, {500, y, 500});
        stage.touch(grate, stage.add_slot(kAttackSlot, 1, {500, y, 600}));
        ASSERT_TRUE(stage.update().ok());
        EXPECT_EQ(stage.environment().objects[grate].kind, -1);
        std::vector<uint16_t> codes;
        for (const auto& s : (*stage.world().stage_collision.cells)[0].surfaces) codes.push_back(s.attributes);
        // Resting above the ceiling (y grows downward), the sample lands on
        // it and clears its kind; between the two it finds the floor.
        const uint16_t ceiling = y == -600 ? 0x4000 : morvek_test::kCeiling;
        EXPECT_NE(std::find(codes.begin(), codes.end(), ceiling), codes.end());
        // The search above shows that the expected code is there. The count adds that no ceiling
        // code is left when it was cleared, and that exactly one is left when the floor was found
        // instead.
        EXPECT_EQ(std::count(codes.begin(), codes.end(), morvek_test::kCeiling), y == -600 ? 0 : 1);
    }
}

}  // namespace
}  // namespace morvek_core::morvek2::world
