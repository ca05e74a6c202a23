/*
 * Drives one actor at a time through single control steps of the actions 0x0700 to 0x070F and
 * compares what comes out: the request, the recorded sounds, the number of random draws and the
 * changed body state. A test places the actor in a fresh stunt world, overwrites the fields a case
 * depends on, calls drive() once and then reads the results. Placing comes before the overwrites,
 * because it sets the stance and frame itself. Most tests walk a table of cases whose neighbours
 * differ in one condition, so each pair marks a boundary of a rule.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "core/morvek2/input.h"
#include "core/morvek2/items/cloud.h"
#include "core/morvek2/world/move_bodies/driver.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::world::controls {
namespace {

namespace pad = morvek_core::morvek2::input;
namespace draw = morvek_test::draw;
using actor::Actor;
using control::Request;
using math::Vector3;
using morvek_test::ControlRecord;
using morvek_test::ControlStep;
using morvek_test::ControlWorld;
using morvek_test::kControlGuardSlot;
using morvek_test::kControlHeroSlot;

using Heard = std::vector<std::string>;

// An actor of the stunt world in a special move on the open floor.
struct Mover {
    ControlWorld w = morvek_test::stunt_world();
    // Mover itself never empties this record, so tests that compare the sounds exactly build a new
    // Mover for each case.
    ControlRecord sink;
    size_t slot = kControlHeroSlot;

    // Looks the actor up by the slot of the last place(), so a reference taken before placing
    // another slot would still name the old actor.
    Actor& actor() { return w.actor(slot); }
    // The default frame 3 keeps clear of frame 1, where the landing, the stops and the gesture
    // voices below act. A test that wants those has to pass the frame.
    void place(uint16_t action, size_t at = kControlHeroSlot, int16_t frame = 3) {
        slot = at;
        morvek_test::stand(w, slot, {morvek_test::kStuntCorridorX, 0, morvek_test::kStuntOpenZ}, 0, action);
        actor().motion.frame = frame;
        w.world.tick = 1;
    }
    ControlStep drive() { return w.drive(slot, sink); }
    Heard heard() const { return morvek_test::sink_texts(sink); }
    size_t clouds() const {
        size_t n = 0;
        for (const auto& entry : w.world.items.entries)
            if (std::holds_alternative<morvek2::items::cloud::Cloud>(entry.state)) ++n;
        return n;
    }
};

TEST(Morvek2SpecialBody, SwitchesTheWeaponAtTheRegistrysFrame) {
    struct Case {
        std::string name;
        uint16_t action;
        int16_t clip;
        int16_t frame;
        bool drawn_before;
        bool switched;
        Heard heard;
    };
    // Three clips for three sources of the switch frame: no entry at all, a listed entry, and an
    // imported entry.
    const int16_t plain = morvek_test::kStuntPlainDraw, timed = morvek_test::kStuntTimedDraw,
                  imported = morvek_test::kStuntImportedDraw;
    // Without an entry the switch comes at a third of the clip's length, and one frame earlier
    // nothing happens. A listed frame is taken as it stands: the case at five sixths of it must
    // leave the weapon alone, so no scaling may creep in.
    const std::vector<Case> cases = {
        {"a third of the clip without entries", 0x0700, plain, morvek_test::kStuntWeaponFrames / 3, false, true,
         {"Voice(0)"}},
        {"not a frame before", 0x0700, plain, morvek_test::kStuntWeaponFrames / 3 - 1, false, false, {}},
        {"the listed frame unchanged", 0x0700, timed, morvek_test::kStuntTimedFrame, false, true, {"Voice(0)"}},
        {"not at its five sixths", 0x0700, timed, morvek_test::kStuntTimedFrame * 5 / 6, false, false, {}},
        {"the imported frame", 0x0700, imported, morvek_test::kStuntImportedFrame, false, true, {"Voice(0)"}},
        {"a sheathe sounds its own voice", 0x0701, plain, morvek_test::kStuntWeaponFrames / 3, true, true,
         {"Voice(1)"}},
        {"a draw while drawn does nothing", 0x0700, plain, morvek_test::kStuntWeaponFrames / 3, true, false, {}},
        {"a sheathe while sheathed does nothing", 0x0701, plain, morvek_test::kStuntWeaponFrames / 3, false, false,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mover m;
        m.place(c.action, kControlHeroSlot, c.frame);
        Actor& a = m.actor();
        a.motion.clip = c.clip;
        if (c.drawn_before) a.flags |= actor::kWeaponDrawn;
        // A copy taken before the step, so that a refused switch can be shown to leave the
        // collision state untouched as well as the flag.
        const collision::Collision slots = m.w.world.collision;
        const ControlStep step = m.drive();
        ASSERT_TRUE(step.status.ok()) << step.status.error();
        // A switch flips the flag and a refusal keeps it. A sheathe that works has true and true,
        // which gives false, so sheathed; a draw while drawn has true and false, which gives true,
        // so still drawn.
        EXPECT_EQ(bool(a.flags & actor::kWeaponDrawn), c.drawn_before != c.switched);
        if (!c.switched) {
            EXPECT_EQ(m.w.world.collision, slots);
        }
        EXPECT_EQ(m.heard(), c.heard);
        // The switch happens in the middle of the clip, so the step still asks for the same
        // action; leaving it is tested below with the clip played.
        EXPECT_EQ(step.request, (Request{c.action, 1}));
    }

    // Played through, the draw ends ready and the sheathe standing, switched
    // or not.
    for (const auto& [action, drawn, next] : {std::tuple{0x0700, true, 0x0100}, std::tuple{0x0701, false, 0x0000}}) {
        Mover m;
        m.place(uint16_t(action));
        if (drawn) m.actor().flags |= actor::kWeaponDrawn;
        // One finished loop stands for a clip played through. The weapon is already in its final
        // state here, so no voice may sound on the way out.
        m.actor().motion.loops = 1;
        EXPECT_EQ(m.drive().request, (Request{uint16_t(next), 2}));
        EXPECT_EQ(m.heard(), Heard{});
    }
}

// An imported entry decides the sound alone, whatever the weapon: with its sound it is heard
// unarmed, without it it stays silent armed. Only a clip with no entry falls back on whether the
// played definition's weapon has rows.
TEST(Morvek2SpecialBody, TheDrawSoundFollowsTheImportedEntryAndTheDefinitionsWeapon) {
    struct Case {
        std::string name;
        int16_t clip;
        std::optional<bool> imported_sound;  // none: the clip keeps its entry or lack of one
        bool override_armed;                 // the played definition's weapon has rows
        Heard heard;
    };
    const int16_t plain = morvek_test::kStuntPlainDraw, imported = morvek_test::kStuntImportedDraw;
    const std::vector<Case> cases = {
        {"no entry, an armed definition", plain, std::nullopt, true, {"Voice(0)"}},
        {"no entry, an unarmed definition", plain, std::nullopt, false, {}},
        {"an entry with its sound, unarmed", imported, true, false, {"Voice(0)"}},
        {"an entry without its sound, armed", imported, false, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mover m;
        // The guard plays the control definition; its own kind carries the
        // taunt weapon, whose rows never count for the draw.
        m.place(0x0700, kControlGuardSlot);
        Actor& a = m.actor();
        // The guard must play a definition other than its own kind's, or the cases could not tell
        // which of the two weapons is consulted.
        ASSERT_TRUE(a.definition_override);
        auto& registry = m.w.assets.resources.registry;
        if (c.imported_sound) registry.imported_weapon_events[imported].sound = *c.imported_sound;
        // Takes the rows away from the definition being played, found through definition_kind(),
        // and leaves the one of the guard's own kind as it is.
        if (!c.override_armed)
            for (auto& definition : registry.actors)
                if (definition.kind == a.definition_kind()) definition.set_weapon(0x0777);
        a.motion.clip = c.clip;
        // Asks the registry for the frame, so these cases stand on the switch frame of either clip
        // and differ in the sound alone.
        a.motion.frame = registry.weapon_frame(c.clip, morvek_test::kStuntWeaponFrames);
        const ControlStep step = m.drive();
        ASSERT_TRUE(step.status.ok()) << step.status.error();
        // Holds in all four cases: a silent draw still draws.
        EXPECT_TRUE(a.flags & actor::kWeaponDrawn);
        EXPECT_EQ(m.heard(), c.heard);
    }

    Mover m;
    m.place(0x0700, kControlHeroSlot, morvek_test::kStuntWeaponFrames / 3);
    // An absent clip and a clip number that cannot be found are separate errors. The first failure
    // leaves the actor in the draw, so the same Mover can go on to the second.
    m.actor().motion.clip.reset();
    EXPECT_EQ(m.drive().status.error(), "No Morvek 2 weapon motion");
    m.actor().motion.clip = 0x7FFF;
    EXPECT_EQ(m.drive().status.error(), "Missing Morvek 2 weapon motion");
}

// A living actor is hurt from a fall speed of 400 if its kind and the difficulty allow it. At
// difficulty 1, health 100 becomes 90 and the action 0x0A24 or 0x0A23 follows; at 2 the hurt comes
// without the loss. An actor already dead skips these conditions, as the cases with speed 0 at
// difficulty 3 show.
TEST(Morvek2SpecialBody, AFallHurtsByKindAndDifficulty) {
    struct Case {
        std::string name;
        int16_t kind;
        int16_t health;
        int16_t fall_speed;
        int16_t loops;
        uint8_t difficulty;
        size_t slot = kControlGuardSlot;
        bool invulnerable = false;
        bool bit16 = false;  // of the one draw a hurt landing takes
        uint16_t action = 0x0703;
        // Zero cannot mark "unchanged", since it is a real result: a loss of 10 from health 5
        // stops at 0 and does not go to -5.
        int16_t health_after = -1;  // unchanged when -1
        Heard heard = {};
    };
    const std::vector<Case> cases = {
        {"difficulty 3 spares the living", 0x10, 100, 400, 0, 3},
        {"difficulty 2 hurts without loss", 0x10, 100, 400, 0, 2, kControlGuardSlot, false, false, 0x0A24},
        {"the draw's bit 16 picks the other hurt", 0x10, 100, 400, 0, 2, kControlGuardSlot, false, true, 0x0A23},
        {"difficulty 1 costs 10 and shows it", 0x10, 100, 400, 0, 1, kControlGuardSlot, false, false, 0x0A24, 90,
         {"ShowHealth"}},
        {"the player's loss is not shown", 0x00, 100, 400, 1, 1, kControlHeroSlot, false, false, 0x0A24, 90},
        {"an invulnerable actor keeps its health", 0x10, 100, 400, 0, 1, kControlGuardSlot, true, false, 0x0A24, 100,
         {"ShowHealth"}},
        {"399 is no hard fall", 0x10, 100, 399, 0, 1},
        {"kinds 0x00-0x0F need the clip played", 0x00, 100, 400, 0, 1, kControlHeroSlot},
        {"kinds 0x40-0x5F likewise", 0x45, 100, 900, 0, 1},
        {"and are hurt once it has", 0x45, 100, 900, 2, 2, kControlGuardSlot, false, false, 0x0A24},
        {"kinds 0x60-0xDF always", 0x80, 100, 400, 0, 2, kControlGuardSlot, false, false, 0x0A24},
        {"kinds 0xE0-0xFF never while alive", 0xE5, 100, 2000, 3, 1},
        {"a dead 0x7x kind dies", 0x72, 0, 0, 0, 3, kControlGuardSlot, false, false, 0x0B00},
        {"a last loss kills a 0x7x kind", 0x72, 5, 400, 0, 1, kControlGuardSlot, false, false, 0x0B00, 0,
         {"ShowHealth"}},
        {"another dead kind is hurt", 0xE5, 0, 0, 0, 3, kControlGuardSlot, false, true, 0x0A23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mover m;
        m.place(0x0702, c.slot);
        Actor& a = m.actor();
        a.kind = c.kind;
        a.health = c.health;
        a.fall_speed = c.fall_speed;
        a.motion.loops = c.loops;
        a.invulnerable = c.invulnerable;
        a.flags |= 0x10000;
        m.w.world.difficulty = c.difficulty;
        // Picks a seed whose next draw has the wanted bit 16, which makes the choice between the
        // two hurts repeatable: set gives 0x0A23, clear gives 0x0A24.
        m.w.world.random.seed = morvek_test::seed_where({draw::bit16(c.bit16)});
        const uint64_t before = m.w.world.random.calls;
        const ControlStep step = m.drive();
        ASSERT_TRUE(step.status.ok()) << step.status.error();
        // 0x0703 is the unhurt landing, so any other expected action means that the fall hurt or
        // killed.
        const bool hurt = c.action != 0x0703;
        EXPECT_EQ(step.request, (Request{c.action, uint8_t(hurt ? 2 : 1)}));
        EXPECT_EQ(a.health, c.health_after < 0 ? c.health : c.health_after);
        EXPECT_EQ(m.heard(), c.heard);
        // Exactly one draw for a hurt, none for a spared landing or a death. An extra draw would
        // shift every later random result of the world.
        EXPECT_EQ(m.w.world.random.calls - before, uint64_t(hurt && c.action != 0x0B00 ? 1 : 0));
        // A hurt landing is written into the motion during the step as well as requested, and its
        // frame starts at -5.
        if (hurt) {
            EXPECT_EQ(a.motion.action, int16_t(c.action));
            EXPECT_EQ(a.motion.frame, -5);
        }
    }
}

TEST(Morvek2SpecialBody, AFallDragsUntilItLands) {
    Mover m;
    m.place(0x0702);
    Actor& a = m.actor();
    // Here y grows downwards, so 901 is ground one unit too far below to land on. The same fall
    // ends at 900 further down, which makes the limit inclusive.
    a.terrain.height = 901;
    a.velocity = {80, 5, -80};
    EXPECT_EQ(m.drive().request, (Request{0x0702, 1}));
    // Both horizontal parts shrink towards zero whatever their sign, 80 to 70 and -80 to -70,
    // while the vertical 5 is kept.
    EXPECT_EQ(a.velocity, (Vector3<int16_t>{70, 5, -70}));
    a.pad.held = pad::kSquare;  // attacks on the way down
    const auto attacked = m.drive();
    ASSERT_TRUE(attacked.status.ok()) << attacked.status.error();
    EXPECT_EQ(attacked.request.action, 0x0700);  // sheathed: it draws first
    // The attack step asked for another action, so the actor is put back into the fall. It is the
    // same slot, so the reference above still names it.
    m.place(0x0702);
    a.pad.held = 0;
    a.terrain.height = 900;  // at the body's height it lands
    EXPECT_EQ(m.drive().request, (Request{0x0703, 1}));
}

TEST(Morvek2SpecialBody, TheLandingSaysWhereItLanded) {
    struct Case {
        std::string name;
        std::optional<physics::Depth> depth;
        int16_t frame;
        Heard heard;
        size_t effects;
    };
    const std::vector<Case> cases = {
        {"on land: dust and a voice", std::nullopt, 1, {"Landing", "Voice(23)"}, 1},
        {"in water: a splash", physics::Depth::Wading, 1, {"Landing", "Voice(28)"}, 0},
        {"after the first frame nothing", std::nullopt, 2, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mover m;
        m.place(0x0703, kControlHeroSlot, c.frame);
        Actor& a = m.actor();
        // Pitch, roll and mask start away from their reset values, so the check at frame 1 can see
        // them change. The yaw is 0 from the start.
        a.rotation = {100, 0, 50};
        a.motion.mask = 0x0F;
        morvek_test::swim(m.w, c.depth, 500);
        // Counted before the step, so that effects already in the world do not enter the
        // comparison.
        const size_t effects = m.w.world.effects.effects.size();
        ASSERT_TRUE(m.drive().status.ok());
        EXPECT_EQ(m.heard(), c.heard);
        if (c.frame == 1) {
            EXPECT_EQ(a.rotation, (Vector3<int16_t>{0, 0, 0}));
            EXPECT_EQ(a.motion.mask, 0xFFFFFFFFu);
        }
        if (!c.depth) {
            EXPECT_EQ(m.w.world.effects.effects.size() - effects, c.effects);  // the dust
        }
    }
}

TEST(Morvek2SpecialBody, TheLandingIsPushedOffAWallAndRecovers) {
    Mover m;
    m.place(0x0703);
    Actor& a = m.actor();
    // A copy and not a reference, as the push below moves the actor and is measured from here.
    const Vector3<int32_t> at = a.position;
    a.velocity = {40, 9, 40};
    ASSERT_TRUE(m.drive().status.ok());
    EXPECT_EQ(a.velocity, (Vector3<int16_t>{30, 9, 30}));  // three quarters kept

    // The wall moves the body by 100 along +z and keeps speed in that direction only: z goes from
    // 40 to 30 by the usual three quarters, while x and the vertical 9 become 0.
    a.terrain.blocked = morvek_test::kWallSouth;  // push +z
    a.velocity = {40, 9, 40};
    ASSERT_TRUE(m.drive().status.ok());
    EXPECT_EQ(a.position, (Vector3<int32_t>{at.x, at.y, at.z + 100}));
    EXPECT_EQ(a.velocity, (Vector3<int16_t>{0, 0, 30}));

    // 15 is the highest value accepted and gives no direction, so the step succeeds; 16 is outside
    // the range and makes the step fail.
    a.terrain.blocked = 15;  // no push direction: stays
    ASSERT_TRUE(m.drive().status.ok());
    a.terrain.blocked = 16;
    EXPECT_EQ(m.drive().status.error(), "Invalid Morvek 2 wall direction");
    // Has to be cleared before going on, since the invalid value would make the next step fail
    // too.
    a.terrain.blocked = 0;

    // Played through: recovery, and the fire mode of the focus reset.
    a.motion.loops = 1;
    m.w.world.camera.mode = 19;
    ControlStep step = m.drive();
    EXPECT_EQ(step.request, (Request{0x0000, 2}));
    EXPECT_EQ(step.input.mode, 0);
    // A roll out with r1 and a new cross.
    m.place(0x0703);
    a.pad.held = pad::kR1 | pad::kCross;
    EXPECT_EQ(m.drive().request, (Request{0x0220, 2}));
    m.place(0x0703);
    // With cross also in the previous buttons it is no new press, so the landing goes on where the
    // step before rolled out.
    a.pad.previous = pad::kCross;
    EXPECT_EQ(m.drive().request, (Request{0x0703, 1}));
}

TEST(Morvek2SpecialBody, StopsHoldsAndGestures) {
    struct Case {
        std::string name;
        uint16_t action;
        int16_t frame;
        int16_t loops;
        uint16_t held;
        Request request;
        Heard heard;
        // Three different start values show which axis was touched: a stop turns (5, 6, 7) into
        // (0, 6, 0), clearing the horizontal parts and keeping the vertical one.
        Vector3<int16_t> velocity;  // from (5, 6, 7)
    };
    const std::vector<Case> cases = {
        {"0x070A stops at frame 1", 0x070A, 1, 0, 0, {0x070A, 1}, {}, {0, 6, 0}},
        {"0x070A recovers played", 0x070A, 3, 1, 0, {0x0000, 2}, {}, {5, 6, 7}},
        {"0x070F likewise", 0x070F, 3, 1, 0, {0x0000, 2}, {}, {5, 6, 7}},
        {"the hold played stops", 0x070C, 3, 1, 0, {0x070C, 1}, {}, {0, 6, 0}},
        {"the hold breaks on any button", 0x070C, 3, 0, pad::kTriangle, {0x0A26, 2}, {}, {5, 6, 7}},
        {"the bow's voice", 0x0707, 1, 0, 0, {0x0707, 1}, {"Voice(6)"}, {5, 6, 7}},
        {"the nod's none", 0x0708, 1, 0, 0, {0x0708, 1}, {}, {5, 6, 7}},
        {"the salute's voice", 0x0709, 1, 0, 0, {0x0709, 1}, {"Voice(8)"}, {5, 6, 7}},
        {"the salute draws next", 0x0709, 3, 1, 0, {0x0700, 1}, {}, {5, 6, 7}},
        {"the bow recovers", 0x0707, 3, 1, 0, {0x0000, 2}, {}, {5, 6, 7}},
        {"the taunt's voice while the hero lives", 0x070D, 1, 0, 0, {0x070D, 1}, {"Voice(12)"}, {5, 6, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mover m;
        m.place(c.action, kControlGuardSlot, c.frame);
        Actor& a = m.actor();
        a.motion.loops = c.loops;
        a.pad.held = c.held;
        a.velocity = {5, 6, 7};
        const ControlStep step = m.drive();
        ASSERT_TRUE(step.status.ok()) << step.status.error();
        EXPECT_EQ(step.request, c.request);
        EXPECT_EQ(m.heard(), c.heard);
        if (step.request.kind == 1) {
            EXPECT_EQ(a.velocity, c.velocity);  // else the new clip's
        }
        // The hold does not recover when its clip has played. It asks for itself again and sets
        // the loop count from 1 to -1; the case that breaks off has no loops and is left out here.
        if (c.action == 0x070C && c.loops) {
            EXPECT_EQ(a.motion.loops, -1);
        }
        if (c.request.action == 0x0A26) {
            EXPECT_EQ(a.motion.frame, -10);
        }
    }

    // While the hero lies dead the taunt's voice is one draw's.
    for (const bool bit : {false, true}) {
        Mover m;
        m.place(0x070D, kControlGuardSlot, 1);
        // The guard taunts, but the voice depends on the hero in the other slot: alive it was
        // Voice(12) above, dead it is one of two others.
        m.w.actor(kControlHeroSlot).health = 0;
        m.w.world.random.seed = morvek_test::seed_where({draw::bit16(bit)});
        const uint64_t before = m.w.world.random.calls;
        ASSERT_TRUE(m.drive().status.ok());
        EXPECT_EQ(m.heard(), Heard{bit ? "Voice(10)" : "Voice(11)"});
        // One draw settles the voice, with bit 16 set for Voice(10) and clear for Voice(11).
        EXPECT_EQ(m.w.world.random.calls - before, 1u);
    }
}

TEST(Morvek2SpecialBody, TheTauntThrowsTheOwnKindsAttachmentOnce) {
    Mover m;
    m.place(0x070D, kControlGuardSlot, 0);
    Actor& a = m.actor();
    ASSERT_EQ(a.motion.clip, morvek_test::kStuntTauntClip);
    a.rotation.y = 1024;  // facing -x
    // Steps through every frame of the clip, so a count of one afterwards proves that a single
    // frame throws.
    for (int16_t frame = 0; frame < morvek_test::kStuntTauntFrames; ++frame) {
        a.motion.frame = frame;
        ASSERT_TRUE(m.drive().status.ok()) << frame;
    }
    ASSERT_EQ(m.clouds(), 1u);
    // The count of one just checked does not say where the cloud sits; reading the last entry
    // relies on the throw having appended it, and std::get would throw on another type.
    const auto& cloud = std::get<morvek2::items::cloud::Cloud>(m.w.world.items.entries.back().state);
    const auto [s, c] = m.w.tables().math.pair(1024);
    // The minus applies before the shift, and the shift rounds down: for s = 1, -s >> 10 is -1,
    // while -(s >> 10) would be 0. The expected value has to keep this order.
    EXPECT_EQ(cloud.direction, (Vector3<int32_t>{-s >> 10, 0, -c >> 10}));
    EXPECT_EQ(cloud.owner, std::optional<uint64_t>(kControlGuardSlot));

    // Another clip, or another frame, throws nothing.
    Mover other;
    // Frame 20 is where the bare guard below reaches the attachment lookup. Here the clip alone is
    // different, and the step passes without throwing.
    other.place(0x070D, kControlGuardSlot, 20);
    other.actor().motion.clip = morvek_test::kStuntPlainDraw;
    ASSERT_TRUE(other.drive().status.ok());
    EXPECT_EQ(other.clouds(), 0u);

    // The hero's own kind has no definition; a definition without rows
    // has no attachment.
    Mover hero;
    hero.place(0x070D, kControlHeroSlot, 20);
    EXPECT_EQ(hero.drive().status.error(), "Unknown Morvek 2 actor");
    Mover bare;
    bare.place(0x070D, kControlGuardSlot, 20);
    // This changes the definition of the guard's own kind, whereas the draw test changed the one
    // it plays. The taunt takes its weapon from the own kind.
    for (auto& definition : bare.w.assets.resources.registry.actors)
        if (definition.kind == morvek_test::kControlGuard) definition.set_weapon(0x0777);
    EXPECT_EQ(bare.drive().status.error(), "Missing Morvek 2 taunt attachment");
}

TEST(Morvek2SpecialBody, TheLandingTiltFollowsTheSlope) {
    // The control actors' rig root stands 60 above their feet, so the ground
    // lies 60 + 300 below it 1,000 downhill and 60 on the level, where the
    // front wins; uphill the back's drop (about 350, the root a little
    // forward) gives a negative pitch.
    struct Case {
        std::string name;
        int32_t x;
        int16_t yaw;
        uint16_t material;
        uint32_t flags;
        int32_t below;  // the drop fed to atan2; 0: the pitch kept; -1: some negative pitch
    };
    const int32_t tilt = morvek_test::kStuntTiltX;
    const uint16_t plain = morvek_test::kPlainFloor;
    const std::vector<Case> cases = {
        {"facing downhill", tilt, morvek_test::kStuntFaceDownhill, plain, 0x20000, 360},
        {"facing uphill", tilt, morvek_test::kStuntFaceBank, plain, 0x20000, -1},
        {"on the level", morvek_test::kStuntCorridorX, morvek_test::kStuntFaceDownhill, plain, 0x20000, 60},
        {"without the slope flag", tilt, morvek_test::kStuntFaceDownhill, plain, 0, 0},
        {"on a water surface", tilt, morvek_test::kStuntFaceDownhill, morvek_test::kWater, 0x20000, 0},
        {"on a deep water surface", tilt, morvek_test::kStuntFaceDownhill, morvek_test::kEnclosed, 0x20000, 0},
        {"nothing ahead", morvek_test::kStuntCorridorX, 2048, plain, 0x20000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mover m;
        m.place(0x0702, kControlGuardSlot);
        Actor& a = m.actor();
        a.position = {c.x, c.x == tilt ? 1500 : 0, morvek_test::kStuntOpenZ};
        // The pitch of 7 serves as a marker: where the slope must not be followed, it has to come
        // out unchanged.
        a.rotation = {7, c.yaw, 0};
        a.terrain.material = c.material;
        a.flags |= 0x10000 | c.flags;
        a.fall_speed = 400;
        // At difficulty 3 a living actor is spared even at a fall speed of 400, which keeps the
        // hurt actions out of this test.
        m.w.world.difficulty = 3;
        // The rig is posed after the actor has been moved and before its root is read, since the
        // root position comes from the rig.
        ASSERT_TRUE(m.w.world.animate_actor(kControlGuardSlot, m.w.assets).ok());
        const auto root = m.w.world.instances[kControlGuardSlot].rig.root_position(a, m.w.world.scene);
        ASSERT_TRUE(root.ok());
        // Confirms the 60 on which the expected drops rest: 60 + 300 = 360 facing downhill and 60
        // on the level.
        ASSERT_EQ(root->y, a.position.y - 60);
        ASSERT_TRUE(m.drive().status.ok());
        if (c.below < 0) {
            // With 1024 as a quarter turn, a drop of 350 over 1,000 is a pitch of about -219. The
            // bound of -200 leaves room for the root's forward offset, so no exact value is asked
            // for.
            EXPECT_LT(a.rotation.x, -200);
        } else {
            EXPECT_EQ(a.rotation.x, c.below ? m.w.tables().math.atan2(c.below, 1000).value() : 7);
        }
    }
}

}  // namespace
}  // namespace morvek_core::morvek2::world::controls
