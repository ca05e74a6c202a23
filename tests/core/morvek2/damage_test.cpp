/*
 * Checks how one hit on an actor is worked out, from the first gates to the move the victim ends
 * in. Scene owns the victim, its request, the input, the random stream and a record of cues;
 * Damage works on these directly, so the tests read results from the scene afterwards. apply()
 * runs the whole path: gates, preparation, then weapon() or object() to turn the input into a Hit,
 * then resolve() to take health and choose a flinch, fall or death. Other tests call one stage
 * alone. Cue order and the number of random draws are checked as closely as the health, since
 * later hits continue the same stream.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "core/morvek2/actor.h"
#include "core/morvek2/move_rules/damage.h"
#include "tests/support/acm_writer.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::control::damage {
namespace {

namespace codec = morvek_assets::codec;
using actor::Actor;
using actor::Resources;
using actor::State;
using morvek_assets::morvek2::collision::Collision;
using morvek_test::control_stage;
using morvek_test::damage_victim;
using morvek_test::DamageRecord;
using morvek_test::kControlHostile;
using morvek_test::object_hit;
using morvek_test::seed_where;
using morvek_test::weapon_hit;
using Cues = std::vector<std::string>;

// Built once, on first use, and shared by the tests; being const, it cannot carry changes from one
// test to the next.
const Resources& resources() {
    static const Resources r = morvek_test::damage_resources();
    return r;
}

// One hit's parts: a hostile at the origin facing -z, struck by an enemy's
// blow of strength 12 from 250 in front, on the flat stage.
struct Scene {
    // The flat stage has nothing between the two actors. Tests that want the blow stopped swap in
    // control_stage(true) and move the attacker behind its block.
    Collision stage = control_stage(false);
    terrain::Cursor cursor;
    // Without a depth the victim counts as on land; the charm test fills `depth` to put it in
    // water.
    physics::Water water;
    // The stream also counts its draws. Tests replace just the seed, so `calls` still starts at 0
    // and shows what the damage code itself drew.
    random::Random random{1};
    Actor victim = damage_victim(kControlHostile, {0, 0, 0});
    Request request{0x0000, 1};
    // Yaw 0 faces -z, so an attacker at z -250 stands straight ahead and the hit's angle is 0.
    DamageInput input = weapon_hit({0, 0, -250}, 12);
    DamageRecord record;

    // Makes a new Damage over the same fields at each call. What one call leaves in the victim,
    // request or input is what the next one starts from.
    Damage damage() { return Damage(victim, request, input, {stage, cursor, water}, resources(), random, record); }
    // The victim playing `action` at `frame`, its request the same.
    void play(uint16_t action, int16_t frame = 0) {
        // An ok result can still hold no motion, so both are checked. A failed ASSERT leaves just
        // this helper, and the calling test runs on.
        const auto changed = victim.change_motion(int16_t(action), 2, resources());
        ASSERT_TRUE(changed.ok()) << changed.error();
        ASSERT_TRUE(changed->has_value()) << std::hex << action;
        // Set after the change, so that whatever frame the new motion starts on is replaced.
        victim.motion.frame = frame;
        // Request and playing motion must agree, because the damage code looks at both.
        request = {action, 1};
    }
};

// A floor of 1000 world units each way whose x from `gap_from` to `gap_to`
// tenths (inclusive) has none.
Collision gapped_stage(int16_t gap_from, int16_t gap_to) {
    using morvek_test::flat_node;
    using morvek_test::kPlainFloor;
    // The two floor pieces stop one tenth short of the gap on either side. For 12 to 13 the left
    // one ends at 11 and the right one starts at 14, so a point at x 124 has no floor.
    return morvek_test::stage_grid({.x = -500,
                                    .z = -500,
                                    .cell_size = 1000,
                                    .cells = {{flat_node(-500, -500, int16_t(gap_from - 1), 500, 0, kPlainFloor),
                                               flat_node(int16_t(gap_to + 1), -500, 500, 500, 0, kPlainFloor)}}});
}

// ---- apply: the gates --------------------------------------------------------

TEST(Morvek2Damage, GatedHitsChangeNothingAndSendNoCue) {
    // A row sets what closes the gate: the victim's health, the move it requests, or the player's
    // own condition.
    struct Case {
        const char* name;
        int16_t health;
        uint16_t request;
        bool player;
        bool vulnerable;
    };
    // Health 32767 marks a victim that hits pass by, and -3 shows that the dead test covers values
    // below 0. Requests 0x0A23 to 0x0A25 shield player and hostile alike; 0x0A26 is tried here for
    // the player, and the next test shows that a hostile gets no shelter from it.
    const Case cases[] = {
        {"full health", 32767, 0x0000, false, true},  {"dead", 0, 0x0000, false, true},
        {"below dead", -3, 0x0000, false, true},      {"scene fall 0x0A23", 100, 0x0A23, false, true},
        {"scene fall 0x0A24", 100, 0x0A24, false, true}, {"scene fall 0x0A25", 100, 0x0A25, true, true},
        {"player's 0x0A26", 100, 0x0A26, true, true}, {"player not vulnerable", 100, 0x0000, true, false},
    };
    for (const Case& c : cases) {
        Scene s;
        s.victim.health = c.health;
        // Target, tilt and mode get values that the preparation would clear, so a gate placed too
        // late would show up in the comparison below.
        s.victim.target = 4;
        s.victim.rotation = {30, 100, 40};
        s.request = {c.request, 1};
        s.input.victim_is_player = c.player;
        s.input.player_vulnerable = c.vulnerable;
        s.input.mode = 7;
        const Actor before = s.victim;
        const DamageInput input_before = s.input;
        const auto done = s.damage().apply();
        ASSERT_TRUE(done.ok()) << c.name << ": " << done.error();
        EXPECT_EQ(s.record.cues, Cues{}) << c.name;
        EXPECT_EQ(s.victim, before) << c.name;
        EXPECT_EQ(s.input, input_before) << c.name;
        EXPECT_EQ(s.request, (Request{c.request, 1})) << c.name;
        // A gated hit must not draw either, or the outcome of later hits would shift.
        EXPECT_EQ(s.random.calls, 0u) << c.name;
    }
}

TEST(Morvek2Damage, OnlyThePlayerIsSparedByTheLastSceneRequest) {
    Scene s;
    // The same request spares the player in the test above; here the victim is a hostile, and the
    // blow goes through.
    s.request = {0x0A26, 1};
    ASSERT_TRUE(s.damage().apply().ok());
    EXPECT_FALSE(s.record.cues.empty());
    EXPECT_LT(s.victim.health, 100);
}

TEST(Morvek2Damage, ApplyClearsThePlayersHoldAndPoseBeforeTheHit) {
    // `first` holds the complete cue list, since the blow is stopped right after the preparation.
    struct Case {
        const char* name;
        uint16_t request;
        int16_t frame;
        Cues first;
    };
    // The order matters: an item is dropped before it is cleared, and the attack ends last. With
    // 0x0809 the item is dropped at frame 19 and merely cleared at frame 20.
    const Case cases[] = {
        {"swimming item", 0x0536, 0, {"ClearHeldItem", "EndAttack"}},
        {"item put down", 0x080B, 0, {"ClearHeldItem", "EndAttack"}},
        {"held out early", 0x0809, 19, {"DropHeldItem", "ClearHeldItem", "EndAttack"}},
        {"held out late", 0x0809, 20, {"ClearHeldItem", "EndAttack"}},
        {"no item", 0x0000, 0, {"EndAttack"}},
    };
    for (const Case& c : cases) {
        Scene s;
        // The cues for 0x0809 depend on the frame of the playing motion, so that motion has to
        // run. For the other rows the request is enough.
        if (c.request == 0x0809) s.play(0x0809, c.frame);
        s.request = {c.request, 1};
        s.input.victim_is_player = true;
        s.input.mode = 9;
        s.victim.target = 3;
        s.victim.rotation = {30, 0, 40};
        // Narrowed so that the reset to all bits is visible.
        s.victim.motion.mask = 0x0F;
        // The wall keeps the blow off, so only the preparation shows.
        s.stage = control_stage(true);
        s.input.attacker_position = {0, 0, -2500};
        ASSERT_TRUE(s.damage().apply().ok()) << c.name;
        EXPECT_EQ(s.record.cues, c.first) << c.name;
        EXPECT_EQ(s.input.mode, 0) << c.name;
        EXPECT_FALSE(s.victim.target) << c.name;
        // Yaw was 0 from the start, so this shows the tilt on x and z being levelled.
        EXPECT_EQ(s.victim.rotation, (Vector3<int16_t>{0, 0, 0})) << c.name;
        EXPECT_EQ(s.victim.motion.mask, 0xFFFFFFFFu) << c.name;
    }
}

TEST(Morvek2Damage, AlternateGripKindsSwapTheirWeaponsBack) {
    struct Case {
        int16_t kind;
        bool grip;
        Cues first;
    };
    // The swap needs both the right kind and the grip flag. Kind 240 has the flag but no swap, and
    // kind 241 without the flag keeps its weapons. Kind 241 also uses another pair of slots than
    // the other three.
    const Case cases[] = {
        {2, true, {"SwapWeapons(0, 3)", "EndAttack"}},   {237, true, {"SwapWeapons(0, 3)", "EndAttack"}},
        {245, true, {"SwapWeapons(0, 3)", "EndAttack"}}, {241, true, {"SwapWeapons(1, 4)", "EndAttack"}},
        {240, true, {"EndAttack"}},                      {241, false, {"EndAttack"}},
    };
    for (const Case& c : cases) {
        Scene s;
        s.victim.kind = c.kind;
        // Added with |= to keep the flags that the victim was made with.
        if (c.grip) s.victim.flags |= actor::kAlternateGrip;
        // The raised block stops the blow, so no cue of a landed hit mixes with the swap.
        s.stage = control_stage(true);
        s.input.attacker_position = {0, 0, -2500};
        ASSERT_TRUE(s.damage().apply().ok()) << c.kind;
        EXPECT_EQ(s.record.cues, c.first) << c.kind;
    }
}

// ---- weapon ------------------------------------------------------------------

TEST(Morvek2Damage, WeaponBlowsLandOrAreGuarded) {
    // The defaults describe an enemy striking an idle enemy from the front, so a row names just
    // what differs. Designated initializers must follow this field order.
    struct Case {
        const char* name;
        Vector3<int32_t> attacker{0, 0, -250};
        uint8_t strength = 12;
        int16_t skill = 0;
        uint16_t difficulty = 2;
        uint32_t flags = 0;
        uint16_t held = 0;
        uint16_t request = 0x0000;
        bool victim_player = false;
        bool attacker_player = false;
        bool armor = false;
        bool drain = false;
        int16_t attacker_health = 100;
        uint16_t area = 5;
        int16_t kind = kControlHostile;
        bool attacking = true;
        // The draws the seed is chosen for, in order.
        std::vector<bool (*)(int32_t)> draws{};
        Cues cues;
        // Hit holds the amount, the angle measured from the victim's facing, whether it knocks
        // down and whether blood is shown. Empty means that nothing is left for resolve(); in this
        // table that is a parry.
        std::optional<Hit> hit;
        // Expected attacker_loops, which is -(1 + base / 3). The base is the strength after skill
        // and armor, but before the enemy's third or the half of the first areas. Strength 12
        // gives -(1 + 4) = -5; skill 7 cuts 12 to 9 and gives -4; armor cuts 12 to 4 and gives -2.
        int16_t loops = -5;
        // In these rows an AI victim costs the one-in-four draw even when it does not guard, and
        // the two rows that expect 2 put the one-in-five skill draw before it. A player victim
        // draws nothing.
        uint64_t calls = 1;
        int16_t health_after = 100;  // the attacker's
        uint8_t drain_uses = 0;
    };
    // The plus turns each lambda into the plain function pointer that `draws` stores. `keep` is
    // the three-in-four draw with which a guard holds, `lose` the one in four with which it
    // breaks.
    const auto keep = +[](int32_t r) { return (r & 3) != 0; };
    const auto lose = +[](int32_t r) { return (r & 3) == 0; };
    const auto fifth = +[](int32_t r) { return r % 5 == 0; };
    const auto not_fifth = +[](int32_t r) { return r % 5 != 0; };
    // The cue names carry "attacker" at the end of the rumble when the victim is not the player;
    // the two player lists below lack it.
    const Cues landed_light = {"SnapToRig", "Sparks(0 -450 0)", "Voice(4, attacker)", "Rumble(4, 1, attacker)"};
    const Cues landed_heavy = {"SnapToRig", "Sparks(0 -450 0)", "Voice(5, attacker)", "Rumble(4, 1, attacker)"};
    // A parry is told from a landed blow by AdvanceMotion, the parried sparks and Voice(3), and by
    // the weaker rumble.
    const Cues parried = {"SnapToRig", "AdvanceMotion", "Sparks(parried, 0 -450 0)", "Voice(3)",
                          "Rumble(2, 2, attacker)"};
    const Cues player_parried = {"SnapToRig", "AdvanceMotion", "Sparks(parried, 0 -450 0)", "Voice(3)",
                                 "Rumble(2, 2)"};
    const Cues player_landed = {"SnapToRig", "Sparks(0 -450 0)", "Voice(4, attacker)", "Rumble(4, 1)"};
    // An amount of -2 is the instant kill that the player gets on an unaware hostile; the civilian
    // and the group 14 ally take the plain 12 instead. Attacks from +x arrive at -1024, a quarter
    // turn: there the player's guard works and the AI's does not, while the AI still guards at
    // sixty degrees. The drain row pays 5 of 6 health for an amount of 1000, and with 5 health the
    // attack stays an ordinary blow.
    const Case cases[] = {
        {.name = "enemy on enemy: a third", .cues = landed_light, .hit = Hit{4, 0, false, true}},
        {.name = "from the side along x",
         .attacker = {250, 0, 0},
         .cues = landed_light,
         .hit = Hit{4, -1024, false, true}},
        {.name = "skill 7 takes a fifth off",
         .skill = 7,
         .flags = actor::kWeaponDrawn,
         .draws = {not_fifth, keep},
         .cues = landed_light,
         .hit = Hit{3, 0, false, true},
         .loops = -4,
         .calls = 2},
        {.name = "difficulty 3 ignores skill", .skill = 7, .difficulty = 3, .cues = landed_light,
         .hit = Hit{4, 0, false, true}},
        {.name = "strength 0", .strength = 0, .cues = landed_light, .hit = Hit{0, 0, false, true}, .loops = -1},
        {.name = "owner not attacking", .attacking = false, .cues = landed_light, .hit = Hit{4, 0, false, true},
         .loops = 0},
        {.name = "guard held by an AI",
         .flags = actor::kWeaponDrawn,
         .held = 0x40,
         .draws = {keep},
         .cues = parried,
         .hit = std::nullopt},
        {.name = "guard kept one in four fails",
         .flags = actor::kWeaponDrawn,
         .held = 0x40,
         .draws = {lose},
         .cues = landed_light,
         .hit = Hit{4, 0, false, true}},
        {.name = "guard move needs no drawn weapon", .request = 0x0104, .draws = {keep}, .cues = parried,
         .hit = std::nullopt},
        {.name = "AI guards not at a quarter turn",
         .attacker = {250, 0, 0},
         .flags = actor::kWeaponDrawn,
         .held = 0x40,
         .draws = {keep},
         .cues = landed_light,
         .hit = Hit{4, -1024, false, true}},
        {.name = "AI guards sixty degrees off",
         .attacker = {-1732, 0, -1000},
         .flags = actor::kWeaponDrawn,
         .held = 0x40,
         .draws = {keep},
         .cues = {"SnapToRig", "AdvanceMotion", "Sparks(parried, 0 -450 0)", "Voice(3)", "Rumble(2, 2, attacker)"},
         .hit = std::nullopt},
        {.name = "player guards at a quarter turn",
         .attacker = {250, 0, 0},
         .request = 0x0104,
         .victim_player = true,
         .cues = player_parried,
         .hit = std::nullopt,
         .calls = 0},
        {.name = "player's held guard button is no guard",
         .flags = actor::kWeaponDrawn,
         .held = 0x40,
         .victim_player = true,
         .cues = {"SnapToRig", "Sparks(0 -450 0)", "Voice(4, attacker)", "Rumble(4, 1)"},
         .hit = Hit{12, 0, false, true},
         .calls = 0},
        {.name = "skilled guard on a fifth",
         .skill = 5,
         .flags = actor::kWeaponDrawn,
         .draws = {fifth, keep},
         .cues = parried,
         .hit = std::nullopt,
         .calls = 2},
        {.name = "player in the first areas takes half", .victim_player = true, .area = 1,
         .cues = player_landed, .hit = Hit{6, 0, false, true}, .calls = 0},
        {.name = "player's armor takes two thirds off",
         .victim_player = true,
         .armor = true,
         .area = 0,
         .cues = player_landed,
         .hit = Hit{2, 0, false, true},
         .loops = -2,
         .calls = 0},
        {.name = "player kills an unaware enemy",
         .attacker_player = true,
         .cues = landed_light,
         .hit = Hit{-2, 0, false, true}},
        {.name = "player on an aware enemy",
         .flags = actor::kWeaponDrawn,
         .attacker_player = true,
         .draws = {lose},
         .cues = landed_light,
         .hit = Hit{12, 0, false, true}},
        {.name = "player on an unaware civilian", .attacker_player = true, .kind = 0x60, .cues = landed_light,
         .hit = Hit{12, 0, false, true}},
        {.name = "player on an unaware ally of group 14", .attacker_player = true, .kind = 0xE3,
         .cues = landed_light, .hit = Hit{12, 0, false, true}},
        {.name = "drain attack skips the guard",
         .flags = actor::kWeaponDrawn,
         .held = 0x40,
         .attacker_player = true,
         .drain = true,
         .attacker_health = 6,
         .draws = {keep},
         .cues = landed_heavy,
         .hit = Hit{1000, 0, false, true},
         .health_after = 1,
         .drain_uses = 1},
        {.name = "drain needs six health",
         .flags = actor::kWeaponDrawn,
         .attacker_player = true,
         .drain = true,
         .attacker_health = 5,
         .cues = landed_light,
         .hit = Hit{12, 0, false, true},
         .health_after = 5},
    };
    for (const Case& c : cases) {
        Scene s;
        // Looks for a seed whose first draws meet the row's conditions in order. The trial runs on
        // its own generator `r`, so the scene's count stays 0. A row without conditions accepts
        // whichever seed is tried.
        s.random.seed = seed_where([&](random::Random& r) {
            for (const auto& draw : c.draws)
                if (!draw(r.next())) return false;
            return true;
        });
        s.victim.kind = c.kind;
        s.victim.skill = c.skill;
        s.victim.flags = c.flags;
        s.request = {c.request, 1};
        // Replaces the whole input, so it has to come before the single fields that follow.
        s.input = weapon_hit(c.attacker, c.strength);
        // `owner` has three states: empty for no owner, false for one that is not attacking, true
        // for one in its attack. With false the blow still lands, but attacker_loops stays 0.
        s.input.owner = c.attacking;
        s.input.difficulty = c.difficulty;
        s.input.held = c.held;
        s.input.victim_is_player = c.victim_player;
        s.input.attacker_is_player = c.attacker_player;
        s.input.armor = c.armor;
        s.input.drain_attack = c.drain;
        s.input.attacker_health = c.attacker_health;
        s.input.area = c.area;
        const auto hit = s.damage().weapon();
        ASSERT_TRUE(hit.ok()) << c.name << ": " << hit.error();
        EXPECT_EQ(*hit, c.hit) << c.name;
        EXPECT_EQ(s.record.cues, c.cues) << c.name;
        EXPECT_EQ(s.input.attacker_loops, c.loops) << c.name;
        // `landed` says that the blow reached the victim, so it is true for parries as well.
        EXPECT_TRUE(s.input.landed) << c.name;
        EXPECT_EQ(s.input.focus, std::optional<size_t>(1)) << c.name;
        EXPECT_EQ(s.random.calls, c.calls) << c.name;
        EXPECT_EQ(s.input.attacker_health, c.health_after) << c.name;
        EXPECT_EQ(s.input.drain_uses, c.drain_uses) << c.name;
        // weapon() just works out the hit; the health is taken later, by resolve().
        EXPECT_EQ(s.victim.health, 100) << c.name;
    }
}

TEST(Morvek2Damage, AParryTurnsTheGuardToTheBlowAndPushesItBack) {
    Scene s;
    // The draw that would break the guard must fail, or the blow would land instead of being
    // parried.
    s.random.seed = seed_where([](random::Random& r) { return (r.next() & 3) != 0; });
    s.victim.flags = actor::kWeaponDrawn;
    s.input.held = 0x40;
    // Well off the axis, so that both the turn and the two push components are tested with real
    // values. It is about 31 degrees to the side, inside the AI's guard.
    s.input.attacker_position = {-3000, 0, -5000};
    const auto hit = s.damage().weapon();
    ASSERT_TRUE(hit.ok()) << hit.error();
    // The result is ok but holds no Hit: weapon() has already dealt with the parry, including the
    // victim's new move.
    ASSERT_FALSE(*hit);
    EXPECT_EQ(s.request, (Request{0x0916, 1}));
    EXPECT_EQ(s.victim.motion.action, 0x0916);
    // Strength 12 gives -(8 + 12) = -20. Taking the enemy's third, 4, would have given -12.
    EXPECT_EQ(s.victim.motion.loops, -(8 + 4 * 3));  // the base damage, not its third
    // Turned toward the attacker, pushed 80 + 5 * 12 / 2 = 110 away from it.
    const int16_t angle = ai::steering::direction(resources().math, -3000, -5000, 0).value();
    EXPECT_EQ(s.victim.rotation.y, angle);
    // Sine and cosine are fixed-point values scaled by 4096, and the shift by 12 takes the scale
    // off again. A cosine of 4096 would give (-4096 * -110) >> 12 = 110.
    const auto [sine, cosine] = resources().math.pair(angle);
    EXPECT_EQ(s.victim.velocity.x, int16_t((-sine * -110) >> 12));
    EXPECT_EQ(s.victim.velocity.z, int16_t((-cosine * -110) >> 12));
    // Checks the direction without the formula above: the attacker stands at negative z, so the
    // push must go toward +z.
    EXPECT_GT(s.victim.velocity.z, 0);
    EXPECT_EQ(s.victim.health, 100);
}

TEST(Morvek2Damage, AWallBlocksTheBlowBeforeItLands) {
    Scene s;
    s.stage = control_stage(true);  // a raised block across z -1500 to -1001
    s.input = weapon_hit({0, 0, -2500}, 12);
    const auto hit = s.damage().weapon();
    ASSERT_TRUE(hit.ok()) << hit.error();
    EXPECT_FALSE(*hit);
    EXPECT_EQ(s.record.cues, Cues{});
    EXPECT_FALSE(s.input.landed);
    // The focus is set before the sight line is tested, so a blocked blow leaves it behind while
    // `landed` and the loops stay untouched.
    EXPECT_EQ(s.input.focus, std::optional<size_t>(1));
    EXPECT_EQ(s.input.attacker_loops, 0);
    // The sight line comes before the guard, so a blocked blow uses no draw.
    EXPECT_EQ(s.random.calls, 0u);

    // The same blow from this side of the block lands.
    Scene near;
    near.stage = control_stage(true);
    // At z -900 the attacker is already past the block, which ends at -1001.
    near.input = weapon_hit({0, 0, -900}, 12);
    ASSERT_TRUE(near.damage().weapon().value());
    EXPECT_TRUE(near.input.landed);
}

TEST(Morvek2Damage, TheSightLineSamplesEverySixtyTwoUnitsFromTwoHundredFifty) {
    // From 250 along x the delta halves twice to 62 with a step count of 4:
    // samples at 0, 62, 124, 186 and 248, so a gap between two of them does
    // not block and a gap under one does.
    struct Case {
        int16_t from;
        int16_t to;
        bool lands;
    };
    // Gaps are given in tenths of the sampled x. 20 to 22 lies between the samples at 186 and 248
    // and is missed; 12 to 13 lies under 124, 6 under 62 and 23 to 25 under 248.
    const Case cases[] = {{20, 22, true}, {12, 13, false}, {6, 6, false}, {23, 25, false}};
    for (const Case& c : cases) {
        Scene s;
        s.stage = gapped_stage(c.from, c.to);
        s.input = weapon_hit({250, 0, 0}, 12);
        const auto hit = s.damage().weapon();
        ASSERT_TRUE(hit.ok()) << hit.error();
        EXPECT_EQ(hit->has_value(), c.lands) << c.from << ".." << c.to;
        EXPECT_EQ(s.input.landed, c.lands) << c.from << ".." << c.to;
    }
}

TEST(Morvek2Damage, WeaponMessagesKeepWhatWasDone) {
    Scene s;
    // An empty owner is an error for a weapon, unlike false, which merely means that the owner is
    // not attacking.
    s.input.owner.reset();
    EXPECT_EQ(s.damage().weapon().error(), "Morvek 2 weapon has no owner");
    // The focus is written before the owner is looked up, so it survives the error.
    EXPECT_EQ(s.input.focus, std::optional<size_t>(1));
    EXPECT_FALSE(s.input.landed);

    Scene removed;
    // Makes the owner vanish during the hit. The blow has landed and the victim is snapped to its
    // rig by then, and both stay as they are.
    removed.record.drop_owner = true;
    removed.victim.motion.pose.rotations[0].y = 300;
    EXPECT_EQ(removed.damage().apply().error(), "Morvek 2 weapon owner removed");
    EXPECT_TRUE(removed.input.landed);
    EXPECT_EQ(removed.victim.rotation.y, 300);  // turned with the pose before the test
    EXPECT_EQ(removed.record.cues, (Cues{"EndAttack", "SnapToRig"}));
    EXPECT_EQ(removed.victim.health, 100);

    Scene failing;
    // Cues are counted from 0: EndAttack, SnapToRig, then the sparks.
    failing.record.fail_at = 2;  // the sparks
    EXPECT_EQ(failing.damage().apply().error(), "Damage sink failed");
    EXPECT_EQ(failing.record.cues, (Cues{"EndAttack", "SnapToRig"}));
    // The guard draw comes before the sparks. A failing sink therefore still moves the random
    // stream on.
    EXPECT_EQ(failing.random.calls, 1u);
}

// ---- object ------------------------------------------------------------------

TEST(Morvek2Damage, ObjectKindsGiveTheirAmounts) {
    // Default cues are those of an ordinary object hit. Rows with no Hit clear the list, since a
    // refused object sends nothing.
    struct Case {
        uint8_t kind;
        uint32_t flags = 0;  // before
        int16_t victim_kind = kControlHostile;
        bool player = false;
        // For objects an empty Hit means that the kind does nothing to this victim. The amount -1
        // is the dart's quiet kill, which resolve() treats apart from ordinary damage.
        std::optional<Hit> hit;
        uint32_t flags_after = 0;
        Request request{0x0000, 1};
        Cues cues{"Rumble(4, 1)", "LocateSlot", "SnapToRig"};
    };
    // Kinds 6, 7 and 9 set the victim alight before the rumble. Kinds 26 and 33 also knock down,
    // but without Burn.
    const Cues burning{"Burn", "Rumble(4, 1)", "LocateSlot", "SnapToRig"};
    const uint32_t drawn = actor::kWeaponDrawn;
    // Kind 8 kills outright just the unaware hostile; with a drawn weapon, or for victim kinds
    // 0x60 and 0xF1, it costs 1. Kind 14 sets 0x400 unless 0x800 is already there, and kind 18
    // replaces 0x400 by 0x800, so 0xC00 becomes 0x800. Kinds 26 and 33 refuse a hostile without
    // flag 0x100000, yet kind 26 leaves 0x100 behind even then.
    const Case cases[] = {
        {.kind = 4, .hit = Hit{15, 0, false, true}},
        {.kind = 5, .hit = Hit{3, 0, false, false}},
        {.kind = 6, .hit = Hit{30, 0, true, true}, .cues = burning},
        {.kind = 7, .hit = Hit{35, 0, true, true}, .cues = burning},
        {.kind = 9, .hit = Hit{25, 0, true, true}, .cues = burning},
        {.kind = 8, .hit = Hit{-1, 0, false, true}, .flags_after = 0x100},
        {.kind = 8, .flags = drawn, .hit = Hit{1, 0, false, false}, .flags_after = drawn | 0x100},
        {.kind = 8, .victim_kind = 0x60, .hit = Hit{1, 0, false, false}, .flags_after = 0x100},
        {.kind = 8, .victim_kind = 0xF1, .hit = Hit{1, 0, false, false}, .flags_after = 0x100},
        {.kind = 10, .hit = Hit{0, 0, false, true}, .flags_after = 0x200, .request = {0x0A10, 2}},
        {.kind = 25, .hit = Hit{0, 0, false, true}, .flags_after = 0x200, .request = {0x0A10, 2}},
        {.kind = 28, .hit = Hit{0, 0, false, true}, .flags_after = 0x100, .request = {0x0A10, 2}},
        {.kind = 14, .hit = Hit{0, 0, false, true}, .flags_after = 0x400, .request = {0x0A15, 2}},
        {.kind = 14, .flags = 0x800, .hit = Hit{0, 0, false, true}, .flags_after = 0x800},
        {.kind = 18, .flags = 0xC00, .hit = Hit{0, 0, false, true}, .flags_after = 0x800, .request = {0x0A13, 2}},
        {.kind = 18, .flags = 0x400, .hit = Hit{0, 0, false, true}, .flags_after = 0x800, .request = {0x0A13, 2}},
        {.kind = 22, .hit = Hit{5, 0, false, true}},
        {.kind = 24, .hit = Hit{10, 0, false, true}},
        {.kind = 27, .hit = Hit{10, 0, false, true}, .flags_after = 0x100},
        {.kind = 29, .hit = Hit{20, 0, false, true}},
        {.kind = 33, .hit = std::nullopt, .cues = {}},
        {.kind = 33, .flags = drawn, .hit = std::nullopt, .flags_after = drawn, .cues = {}},
        {.kind = 33, .flags = drawn | 0x100000, .hit = Hit{5, 0, true, true}, .flags_after = drawn | 0x100000},
        {.kind = 33, .player = true, .hit = Hit{5, 0, true, true}},
        {.kind = 26, .hit = std::nullopt, .flags_after = 0x100, .cues = {}},
        {.kind = 26, .flags = drawn | 0x100000, .hit = Hit{5, 0, true, true}, .flags_after = drawn | 0x100100},
        {.kind = 3, .hit = std::nullopt, .cues = {}},
        {.kind = 11, .hit = std::nullopt, .cues = {}},
        {.kind = 30, .hit = std::nullopt, .cues = {}},
        {.kind = 34, .hit = std::nullopt, .cues = {}},
    };
    for (const Case& c : cases) {
        Scene s;
        s.victim.kind = c.victim_kind;
        s.victim.flags = c.flags;
        s.input = object_hit(c.kind);
        s.input.victim_is_player = c.player;
        // Puts the object in front of the victim, which makes the expected angle 0.
        s.record.slot_offset = {0, 0, -100};
        const auto hit = s.damage().object(c.kind);
        const std::string name = "kind " + std::to_string(c.kind);
        ASSERT_TRUE(hit.ok()) << name << ": " << hit.error();
        EXPECT_EQ(*hit, c.hit) << name;
        EXPECT_EQ(s.victim.flags, c.flags_after) << name;
        EXPECT_EQ(s.request, c.request) << name;
        EXPECT_EQ(s.record.cues, c.cues) << name;
        // With skill 0 there is no chance of a parry, so no draw is made.
        EXPECT_EQ(s.random.calls, 0u) << name;
        // object() changes flags and request at once but leaves the health to resolve().
        EXPECT_EQ(s.victim.health, 100) << name;
    }
}

TEST(Morvek2Damage, ObjectsComeFromTheSlotOffsetOrTheOwner) {
    struct Case {
        const char* name;
        Vector3<int16_t> offset;
        // Empty takes the direction from the slot offset. Any owner, attacking or not, makes
        // attacker_position count instead.
        std::optional<bool> owner;
        Vector3<int32_t> attacker;
        int16_t yaw;
        int16_t angle;
    };
    // The angle is the direction of the hit less the victim's yaw, wrapped at 4096. From +x it is
    // -1024 at yaw 0; turning the victim to 3072, which is the same direction, brings it to 0.
    // Straight behind comes out as +2048. In the last row the slot says behind, but the owner in
    // front decides.
    const Case cases[] = {
        {"in front", {0, 0, -100}, std::nullopt, {}, 0, 0},
        {"behind", {0, 0, 100}, std::nullopt, {}, 0, 2048},
        {"from +x", {100, 0, 0}, std::nullopt, {}, 0, -1024},
        {"from +x, facing +x", {100, 0, 0}, std::nullopt, {}, 3072, 0},
        {"the owner's place wins", {0, 0, 100}, false, {0, 0, -500}, 0, 0},
    };
    for (const Case& c : cases) {
        Scene s;
        s.input = object_hit(4);
        s.input.owner = c.owner;
        s.input.attacker_position = c.attacker;
        s.victim.rotation.y = c.yaw;
        s.record.slot_offset = c.offset;
        const auto hit = s.damage().object(4);
        ASSERT_TRUE(hit.ok()) << c.name;
        ASSERT_TRUE(*hit) << c.name;
        EXPECT_EQ((*hit)->angle, c.angle) << c.name;
    }
}

TEST(Morvek2Damage, HurtAndSwimmingVictimsKeepTheirMoveAgainstStatusObjects) {
    // `request` is what must stand afterwards. It equals the playing move with kind 1 when the
    // object was turned away or merely did damage.
    struct Case {
        const char* name;
        uint16_t playing;
        int16_t frame;
        uint8_t kind;
        std::optional<Hit> hit;
        Request request;
        Cues cues;
    };
    const Cues plain{"Rumble(4, 1)", "LocateSlot", "SnapToRig"};
    // A hurt move turns hits away up to frame 3 and lets damage in from frame 4, but still refuses
    // a stun. Blown away, 0x0A13, has no such early cover. Swimming move 0x0510 refuses the stun
    // while plain swimming, 0x0500, takes it, and a slowed victim is not slowed twice.
    const Case cases[] = {
        {"hurt, early frames", 0x0A00, 3, 4, std::nullopt, {0x0A00, 1}, {}},
        {"blown away, early frames", 0x0A13, 0, 4, Hit{15, 0, false, true}, {0x0A13, 1}, plain},
        {"hurt, frame 4", 0x0A00, 4, 4, Hit{15, 0, false, true}, {0x0A00, 1}, plain},
        {"hurt, stunned", 0x0A00, 4, 10, std::nullopt, {0x0A00, 1}, {}},
        {"swimming its own move", 0x0510, 0, 10, std::nullopt, {0x0510, 1}, {}},
        {"swimming plainly", 0x0500, 0, 10, Hit{0, 0, false, true}, {0x0A10, 2}, plain},
        {"slowed again", 0x0A12, 5, 5, std::nullopt, {0x0A12, 1}, {}},
        {"somersault, dazed", 0x070C, 0, 14, std::nullopt, {0x070C, 1}, {}},
        {"somersault, blown", 0x070C, 0, 18, std::nullopt, {0x070C, 1}, {}},
    };
    for (const Case& c : cases) {
        Scene s;
        // This move is set by hand and not through change_motion(), so action, state and request
        // have to be kept in step here.
        if (c.playing == 0x070C) {
            s.victim.motion.action = 0x070C;
            s.victim.state = State::Special;
            s.request = {0x070C, 1};
        } else {
            s.play(c.playing, c.frame);
        }
        s.input = object_hit(c.kind);
        s.record.slot_offset = {0, 0, -100};
        const auto hit = s.damage().object(c.kind);
        ASSERT_TRUE(hit.ok()) << c.name << ": " << hit.error();
        EXPECT_EQ(*hit, c.hit) << c.name;
        EXPECT_EQ(s.request, c.request) << c.name;
        EXPECT_EQ(s.record.cues, c.cues) << c.name;
    }
}

TEST(Morvek2Damage, SkillHalvesObjectsAndSkilledOrArmouredVictimsParryThem) {
    // `ready` puts the victim in move 0x0100. Without it the armoured kind takes the fire in full,
    // as the row "not ready" shows.
    struct Case {
        const char* name;
        uint8_t kind;
        int16_t victim_kind = kControlHostile;
        int16_t skill = 0;
        uint32_t flags = 0;
        bool ready = false;
        bool player_armor = false;
        bool third = true;  // the seed's first draw is 0 mod 3
        Vector3<int16_t> offset{0, 0, -100};
        std::optional<Hit> hit;
        uint64_t calls = 0;
    };
    // Halves round down: 15 becomes 7 and 25 becomes 12, and the halved fire no longer knocks
    // down. A skilled parry needs a draw divisible by 3. From the side the draw is not made at
    // all, but flag 0x1000 stops the parry after the draw is spent. Armour parries kind 22 without
    // a draw.
    const Case cases[] = {
        {.name = "skill halves", .kind = 4, .skill = 2, .hit = Hit{7, 0, false, true}},
        {.name = "skilled parry", .kind = 4, .skill = 5, .hit = std::nullopt, .calls = 1},
        {.name = "skilled, draw fails", .kind = 4, .skill = 5, .third = false, .hit = Hit{7, 0, false, true},
         .calls = 1},
        {.name = "skilled, no parry flag", .kind = 4, .skill = 5, .flags = 0x1000, .hit = Hit{7, 0, false, true},
         .calls = 1},
        {.name = "skilled, from the side", .kind = 4, .skill = 5, .offset = {100, 0, 0},
         .hit = Hit{7, -1024, false, true}},
        {.name = "armoured kind, fire halved", .kind = 9, .victim_kind = 231, .ready = true,
         .hit = Hit{12, 0, false, true}},
        {.name = "armoured kind, not ready", .kind = 9, .victim_kind = 231, .hit = Hit{25, 0, true, true}},
        {.name = "armoured kind parries 22", .kind = 22, .victim_kind = 246, .ready = true, .hit = std::nullopt},
        {.name = "armoured player parries 22", .kind = 22, .ready = true, .player_armor = true,
         .hit = std::nullopt},
        {.name = "plain kind does not", .kind = 22, .victim_kind = 230, .ready = true, .hit = Hit{5, 0, false, true}},
    };
    for (const Case& c : cases) {
        Scene s;
        // Compares the test with `third`, so the same line finds a seed for the parry and one for
        // the failed draw.
        s.random.seed = seed_where([&](random::Random& r) { return (r.next() % 3 == 0) == c.third; });
        if (c.ready) s.play(0x0100);
        s.victim.kind = c.victim_kind;
        s.victim.skill = c.skill;
        // Added to the flags already there, so the victim keeps those it was made with.
        s.victim.flags |= c.flags;
        s.input = object_hit(c.kind);
        s.input.victim_is_player = c.player_armor;
        s.input.armor = c.player_armor;
        s.record.slot_offset = c.offset;
        const auto hit = s.damage().object(c.kind);
        ASSERT_TRUE(hit.ok()) << c.name << ": " << hit.error();
        EXPECT_EQ(*hit, c.hit) << c.name;
        EXPECT_EQ(s.random.calls, c.calls) << c.name;
        // With an amount missing, the victim must have parried: 0x0916 is its parry move and
        // Voice(3) comes last, as in a parried blow.
        if (!c.hit) {
            EXPECT_EQ(s.request, (Request{0x0916, 1})) << c.name;
            EXPECT_EQ(s.record.cues.back(), "Voice(3)") << c.name;
        }
    }
}

TEST(Morvek2Damage, HurtBeastsOnlyFlinchAgain) {
    // The last two values are the ends of a run of kinds, 0x70 to 0x7F.
    for (const int16_t kind : {int16_t(26), int16_t(229), int16_t(0x70), int16_t(0x7F)}) {
        Scene s;
        // An odd draw selects Voice(13); the flinch tests use an even one, which gives Voice(14).
        s.random.seed = seed_where([](random::Random& r) { return (r.next() & 1) != 0; });
        // Frame 6 is past the early frames that would turn the hit away, so the beast rule is what
        // answers.
        s.play(0x0A02, 6);
        s.victim.kind = kind;
        s.input = object_hit(4);
        const auto hit = s.damage().object(4);
        ASSERT_TRUE(hit.ok()) << hit.error();
        // object() starts the new flinch itself and returns no Hit, so resolve() has nothing to
        // take from the health.
        EXPECT_FALSE(*hit) << kind;
        EXPECT_EQ(s.request, (Request{0x0A00, 2})) << kind;
        EXPECT_EQ(s.victim.motion.action, 0x0A00) << kind;
        // The hit stops before the slot is located, so LocateSlot and SnapToRig are missing here.
        EXPECT_EQ(s.record.cues, (Cues{"Rumble(4, 1)", "Voice(13)"})) << kind;
        EXPECT_EQ(s.random.calls, 1u) << kind;
        EXPECT_EQ(s.victim.health, 100) << kind;
    }
}

TEST(Morvek2Damage, TheBurnSquareOfArea19DoublesTheStockThenEmptiesIt) {
    Scene s;
    // Inside the square. The last part of the test steps just over its edge on x.
    s.victim.position = {-24500, 0, -29500};
    s.input = object_hit(7);
    s.input.victim_is_player = true;
    s.input.area = 19;
    s.victim.health = 200;
    s.victim.max_health = 200;
    // Item 0 stays out of both the doubling and the emptying.
    s.victim.inventory.counts[0] = 9;
    // Chosen to overflow a byte: 200 doubled is 400, which wraps to 144. The 130 charms below
    // become 260 and wrap to 4.
    s.victim.inventory.counts[1] = 200;
    s.victim.inventory.counts[19] = 3;
    s.victim.inventory.resurrections = 130;
    ASSERT_TRUE(s.damage().apply().ok());
    EXPECT_TRUE(s.input.story_triggered);
    EXPECT_EQ(s.victim.inventory.counts[0], 9);
    EXPECT_EQ(s.victim.inventory.counts[1], 144);
    EXPECT_EQ(s.victim.inventory.counts[19], 6);
    EXPECT_EQ(s.victim.inventory.resurrections, 4);
    Cues burn{"EndAttack", "Burn"};
    burn.insert(burn.end(), 20, "Sound(1)");
    burn.insert(burn.end(), {"Rumble(4, 1)", "LocateSlot", "SnapToRig"});
    // EndAttack and Burn, 20 sounds and three hit cues make 25. What follows in the record belongs
    // to resolve() and is not compared.
    EXPECT_EQ(Cues(s.record.cues.begin(), s.record.cues.begin() + 25), burn);
    EXPECT_EQ(s.victim.health, 200 - 35);

    // The copy keeps story_triggered set, and that is what makes the second burn empty the stock
    // instead of doubling it.
    Scene again = s;
    again.record = {};
    // Puts the victim back into its standing move with a matching request, so that the move left
    // by the first burn cannot affect the second hit.
    again.play(0x0000);
    again.victim.health = 200;
    ASSERT_TRUE(again.damage().apply().ok());
    EXPECT_EQ(again.victim.inventory.counts[0], 9);
    // Starts at 1 because item 0 is spared.
    for (size_t item = 1; item < inventory::kCounted; ++item) EXPECT_EQ(again.victim.inventory.counts[item], 0);
    EXPECT_EQ(again.victim.inventory.resurrections, 0);
    // Emptying the stock costs 20 more than the burn's 35.
    EXPECT_EQ(again.victim.health, 200 - 55);
    EXPECT_EQ(again.record.cues[1], "Burn");
    // The rumble follows the burn directly: the twenty sounds belong to the doubling.
    EXPECT_EQ(again.record.cues[2], "Rumble(4, 1)");

    // Just outside the square only the burn.
    Scene outside = s;
    outside.record = {};
    // Cleared so that a wrong trigger would be seen. The copy is of `s`, after the doubling, so
    // 144 must still be there at the end.
    outside.input.story_triggered = false;
    // One step past -24999, still with the area and kind that triggered before.
    outside.victim.position.x = -24999 - 1;
    outside.play(0x0000);
    outside.victim.health = 200;
    ASSERT_TRUE(outside.damage().apply().ok());
    EXPECT_FALSE(outside.input.story_triggered);
    EXPECT_EQ(outside.victim.inventory.counts[1], 144);
}

// ---- resolve -----------------------------------------------------------------

TEST(Morvek2Damage, TheDetectionBonusScalesTheDamageBeforeSheathing) {
    // `after` is the health left once the bonus is added and the result capped.
    struct Case {
        int16_t amount;
        uint16_t bonus;
        int16_t health;
        int16_t after;
    };
    // The damage is amount + amount * bonus / 100, with the bonus held to 400. So 30 at 400 is
    // 150, 30 at 900 is also 150, and 30 at 50 is 45. 7000 at 400 is 35000, stops at 32767 and
    // empties 32766; 6000 gives 30000 and leaves 2766.
    const Case cases[] = {
        {30, 400, 200, 50},        {30, 900, 200, 50},   {30, 0, 200, 170}, {30, 50, 200, 155},
        {10000, 400, 30000, 0},  // 50000 stops at 32767
        {7000, 400, 32766, 0},   {6000, 400, 32766, 2766},
    };
    for (const Case& c : cases) {
        Scene s;
        s.victim.health = c.health;
        s.input.damage_bonus_percent = c.bonus;
        ASSERT_TRUE(s.damage().resolve(Hit{c.amount, 0, false, false}).ok());
        EXPECT_EQ(s.victim.health, c.after) << c.amount << " at " << c.bonus;
    }
    // The sheathed setting scales after the bonus.
    Scene sheathed;
    sheathed.victim.sheathing = sheathing::State{};
    sheathed.victim.sheathing->settings.enabled = true;
    // The bonus makes 150 of 30, and half of that, 75, is taken: 200 - 75 = 125.
    sheathed.victim.sheathing->settings.damage = 50;
    sheathed.victim.health = 200;
    sheathed.input.damage_bonus_percent = 400;
    ASSERT_TRUE(sheathed.damage().resolve(Hit{30, 0, false, false}).ok());
    EXPECT_EQ(sheathed.victim.health, 125);
}

TEST(Morvek2Damage, FlinchesTurnAndPushByTheSide) {
    // Up to 767 either way the victim turns to face the hit and is pushed back. From 768 to 1792
    // it keeps its yaw and is pushed sideways, with one move for each side. Beyond that it turns
    // its back to the hit and is pushed forward: -2047 + 2048 = 1.
    struct Case {
        int16_t angle;
        uint16_t action;
        int16_t yaw;
        int16_t forward;
        int16_t side;
    };
    // Impact 12: pushed 80 + 30.
    const Case cases[] = {
        {0, 0x0A00, 0, -110, 0},        {767, 0x0A00, 767, -110, 0},  {-767, 0x0A00, -767, -110, 0},
        {768, 0x0A02, 0, 0, 110},       {-768, 0x0A03, 0, 0, -110},   {1792, 0x0A02, 0, 0, 110},
        {1793, 0x0A01, 1793 + 2048, 110, 0}, {-2047, 0x0A01, 1, 110, 0},
    };
    for (const Case& c : cases) {
        Scene s;
        // The single draw picks the voice, and an even one gives Voice(14).
        s.random.seed = seed_where([](random::Random& r) { return (r.next() & 1) == 0; });
        const auto done = s.damage().resolve(Hit{12, c.angle, false, false});
        ASSERT_TRUE(done.ok()) << done.error();
        EXPECT_EQ(s.request, (Request{c.action, 1})) << c.angle;
        EXPECT_EQ(s.victim.motion.action, int16_t(c.action)) << c.angle;
        EXPECT_EQ(s.victim.rotation.y, c.yaw) << c.angle;
        // Takes the yaw after the turn, as the push is laid out along the victim's new facing.
        const Vector3<int16_t> push = resources().math.velocity(c.yaw, c.forward, c.side);
        EXPECT_EQ(s.victim.velocity.x, push.x) << c.angle;
        EXPECT_EQ(s.victim.velocity.z, push.z) << c.angle;
        EXPECT_EQ(s.record.cues, (Cues{"Alert", "Rumble(4, 1)", "Voice(14)", "ShowHealth"})) << c.angle;
        // Story damage grows by ten times the amount, here 12.
        EXPECT_EQ(s.input.story_damage, 120) << c.angle;
        EXPECT_EQ(s.random.calls, 1u) << c.angle;
        EXPECT_EQ(s.victim.health, 88) << c.angle;
    }
}

TEST(Morvek2Damage, ALandedBlowRunsThroughToItsFlinch) {
    Scene s;
    // The first draw must not break a guard and the second, being odd, picks Voice(13). &&
    // evaluates left to right, so the two conditions meet the draws in that order.
    s.random.seed = seed_where([](random::Random& r) { return (r.next() & 3) != 0 && (r.next() & 1) != 0; });
    // A starting value shows that story damage is added up: 5 + 10 * 4 = 45.
    s.input.story_damage = 5;
    ASSERT_TRUE(s.damage().apply().ok());
    // The first rumble comes from weapon() and the second from resolve(), which takes over at
    // Alert.
    EXPECT_EQ(s.record.cues, (Cues{"EndAttack", "SnapToRig", "Sparks(0 -450 0)", "Voice(4, attacker)",
                                   "Rumble(4, 1, attacker)", "Alert", "Rumble(4, 1)", "Voice(13)", "ShowHealth",
                                   "Blood(2112)", "Blood(1984)"}));
    EXPECT_EQ(s.victim.health, 96);
    EXPECT_EQ(s.request, (Request{0x0A00, 1}));
    EXPECT_EQ(s.victim.motion.action, 0x0A00);
    EXPECT_EQ(s.input.story_damage, 45);
    EXPECT_EQ(s.input.attacker_loops, -5);
    EXPECT_EQ(s.random.calls, 2u);

    // No blood in area 12; the player shows no health and counts no story damage.
    Scene quiet;
    // A player victim makes no guard draw, so the voice is already the first draw here.
    quiet.random.seed = seed_where([](random::Random& r) { return (r.next() & 1) == 0; });
    quiet.input.area = 12;
    quiet.input.victim_is_player = true;
    ASSERT_TRUE(quiet.damage().apply().ok());
    EXPECT_EQ(quiet.record.cues, (Cues{"EndAttack", "SnapToRig", "Sparks(0 -450 0)", "Voice(4, attacker)",
                                       "Rumble(4, 1)", "Alert", "Rumble(4, 1)", "Voice(14)"}));
    // The full 12 is taken: the enemy's third is for AI victims, and area 12 is not among the
    // areas that halve.
    EXPECT_EQ(quiet.victim.health, 88);
    EXPECT_EQ(quiet.input.story_damage, 0);
}

TEST(Morvek2Damage, DeathsByImpact) {
    // `strength` matters in the rows with -2, where the amount is a mark and no number of points.
    struct Case {
        const char* name;
        Hit hit;
        bool object = false;
        int16_t definition = morvek_test::kDamageBody;
        uint8_t strength = 12;
        Request request;
        Cues cues;
        int32_t story_damage;
        uint64_t calls = 0;
    };
    // Ordinary damage sends Alert; the instant kills -1 and -2 do not. Their story damage differs
    // too: -2 counts ten times the strength, 15 giving 150, while the dart's -1 counts 1000. An
    // impact of 15 stays under the limit for a knock-down, so these victims go straight to a death
    // move.
    const Case cases[] = {
        {.name = "a killing blow",
         .hit = Hit{15, 0, false, false},
         .request = {0x0B00, 2},
         .cues = {"Alert", "Credit", "Rumble(4, 2, attacker)", "Voice(15)", "ShowHealth"},
         .story_damage = 150},
        {.name = "the stealth kill's impact is the strength",
         .hit = Hit{-2, 0, false, false},
         .strength = 15,
         .request = {0x0B00, 2},
         .cues = {"Credit", "Rumble(4, 2, attacker)", "Voice(15)", "ShowHealth"},
         .story_damage = 150},
        {.name = "no death clip: one of five",
         .hit = Hit{-2, 0, false, false},
         .definition = morvek_test::kDamageBodyNoDeath,
         .strength = 15,
         .request = {0x0B03, 2},
         .cues = {"Credit", "Rumble(4, 2, attacker)", "Voice(15)", "ShowHealth"},
         .story_damage = 150,
         .calls = 1},
        {.name = "a poison dart's quiet death",
         .hit = Hit{-1, 0, false, true},
         .object = true,
         .request = {0x0B06, 2},
         .cues = {"Credit", "Voice(13)", "ShowHealth", "Blood(2112)", "Blood(1984)"},
         .story_damage = 1000},
    };
    for (const Case& c : cases) {
        Scene s;
        // Used by the row whose body has no death clip of its own: a draw of 2 modulo 5 gives
        // 0x0B03. The other rows draw nothing.
        s.random.seed = seed_where([](random::Random& r) { return r.next() % 5 == 2; });
        // The whole victim is replaced to get the row's definition, so its health has to be set
        // after this.
        s.victim = damage_victim(kControlHostile, {0, 0, 0}, c.definition);
        s.victim.health = 10;
        s.input.object = c.object;
        s.input.strength = c.strength;
        const auto done = s.damage().resolve(c.hit);
        ASSERT_TRUE(done.ok()) << c.name << ": " << done.error();
        // Damage 15 against 10 health stops at 0 and does not go below.
        EXPECT_EQ(s.victim.health, 0) << c.name;
        EXPECT_EQ(s.request, c.request) << c.name;
        EXPECT_EQ(s.victim.motion.action, int16_t(c.request.action)) << c.name;
        EXPECT_EQ(s.record.cues, c.cues) << c.name;
        EXPECT_EQ(s.input.story_damage, c.story_damage) << c.name;
        EXPECT_EQ(s.random.calls, c.calls) << c.name;
    }
}

TEST(Morvek2Damage, KnockDowns) {
    // `hit`, `request`, `height` and `strength` are the different ways into a fall; `kind` and
    // `health` decide what becomes of it.
    struct Case {
        const char* name;
        Hit hit;
        int16_t kind = kControlHostile;
        int16_t health = 100;
        uint16_t request = 0x0000;
        int32_t height = 0;
        uint8_t strength = 12;
        Request after;
        int16_t yaw;
        Cues cues;
    };
    // Four things lead here: the knock flag, an impact above 20, request 0x0A13 and a height such
    // as 901. An instant kill uses the strength as its impact, so 30 knocks down. A front hit
    // turns the victim to face it, one from behind adds 2048, and 1024 already counts as behind,
    // although a flinch treats it as a side. Kinds 107, 117 and 229 do not stay down: they flinch
    // or die in their own moves.
    const Case cases[] = {
        {.name = "knocking fire from the front",
         .hit = Hit{30, 100, true, false},
         .after = {0x0A21, 1},
         .yaw = 100,
         .cues = {"Alert", "Voice(14)", "Rumble(3, 4)", "ShowHealth"}},
        {.name = "an impact above 20 from behind",
         .hit = Hit{21, 1024, false, false},
         .after = {0x0A22, 1},
         .yaw = 1024 + 2048,
         .cues = {"Alert", "Voice(14)", "Rumble(3, 4)", "ShowHealth"}},
        {.name = "blown away: no voice",
         .hit = Hit{5, 0, false, false},
         .request = 0x0A13,
         .after = {0x0A21, 1},
         .yaw = 0,
         .cues = {"Alert", "Rumble(3, 4)", "ShowHealth"}},
        {.name = "in the air",
         .hit = Hit{5, 0, false, false},
         .height = 901,
         .after = {0x0A21, 1},
         .yaw = 0,
         .cues = {"Alert", "Voice(14)", "Rumble(3, 4)", "ShowHealth"}},
        {.name = "the stealth kill of strength 30 knocks the body down",
         .hit = Hit{-2, 0, false, false},
         .strength = 30,
         .after = {0x0A21, 1},
         .yaw = 0,
         .cues = {"Credit", "Voice(15)", "Rumble(3, 4)", "ShowHealth"}},
        {.name = "a beast's body then dies",
         .hit = Hit{-2, 0, false, false},
         .kind = 229,
         .strength = 30,
         .after = {0x0B00, 2},
         .yaw = 0,
         .cues = {"Credit", "Voice(15)", "Rumble(3, 4)", "ShowHealth"}},
        {.name = "kind 117's body falls its own way",
         .hit = Hit{-2, 0, false, false},
         .kind = 117,
         .strength = 30,
         .after = {0x0B0A, 2},
         .yaw = 0,
         .cues = {"Credit", "Voice(15)", "Rumble(3, 4)", "ShowHealth"}},
        {.name = "a living beast flinches instead",
         .hit = Hit{30, 0, true, false},
         .kind = 107,
         .health = 200,
         .after = {0x0A00, 2},
         .yaw = 0,
         .cues = {"Alert", "Voice(14)", "Rumble(3, 4)", "ShowHealth"}},
    };
    for (const Case& c : cases) {
        Scene s;
        s.victim.kind = c.kind;
        s.victim.health = c.health;
        s.victim.terrain.height = c.height;
        // Just the request is set, with no motion playing; for the blown-away row that is enough.
        s.request = {c.request, 1};
        s.input.strength = c.strength;
        const auto done = s.damage().resolve(c.hit);
        ASSERT_TRUE(done.ok()) << c.name << ": " << done.error();
        EXPECT_EQ(s.request, c.after) << c.name;
        EXPECT_EQ(s.victim.motion.action, int16_t(c.after.action)) << c.name;
        EXPECT_EQ(s.victim.rotation.y, c.yaw) << c.name;
        EXPECT_EQ(s.record.cues, c.cues) << c.name;
        // Unlike a flinch, a fall draws nothing: its voice depends on whether the victim lives.
        EXPECT_EQ(s.random.calls, 0u) << c.name;
    }
}

TEST(Morvek2Damage, TheKnockDownThrowsTheVictimAwayFromTheHit) {
    Scene s;
    ASSERT_TRUE(s.damage().resolve(Hit{30, 500, true, false}).ok());
    EXPECT_EQ(s.victim.rotation.y, 500);
    // The victim already faces the hit at yaw 500, so a speed of -100 along its facing throws it
    // backwards.
    const auto [sine, cosine] = resources().math.pair(500);
    // The knock-down clip's own speeds are 0: the throw stays until the
    // request is applied with kind 1 (keep).
    EXPECT_EQ(s.victim.velocity.x, int16_t((-sine * -100) >> 12));
    EXPECT_EQ(s.victim.velocity.z, int16_t((-cosine * -100) >> 12));
}

TEST(Morvek2Damage, SwimmersAndTheDeathMusic) {
    // `playing` is really started, since the result depends on the state of swimming and not just
    // on the request.
    struct Case {
        const char* name;
        uint16_t playing;
        int16_t health;
        uint16_t material;
        Hit hit;
        Request after;
        int16_t definition = morvek_test::kDamageBody;
    };
    // Only 0x0510 gets the swimming hurt moves, and the material picks between them: 0x4300 gives
    // 0x0A04, another one 0x0A16. The moves 0x0520 and 0x0500 flinch as on land.
    const Case cases[] = {
        {"hurt in water material", 0x0510, 100, 0x4300, Hit{5, 0, false, false}, {0x0A04, 2}},
        {"hurt elsewhere", 0x0510, 100, 0x4200, Hit{5, 0, false, false}, {0x0A16, 2}},
        // Dying starts the land death where there is one, and the victim
        // swims no more.
        {"killed with a death move", 0x0510, 5, 0x4300, Hit{5, 0, false, false}, {0x0B00, 2}},
        {"drowned by the blow", 0x0510, 5, 0x4300, Hit{5, 0, false, false}, {0x0B08, 2},
         morvek_test::kDamageBodyNoDeath},
        {"surfacing keeps the flinch", 0x0520, 100, 0x4300, Hit{5, 0, false, false}, {0x0A00, 1}},
        {"swimming plainly", 0x0500, 100, 0x4300, Hit{5, 0, false, false}, {0x0A00, 1}},
    };
    for (const Case& c : cases) {
        Scene s;
        // Must come before play(), which starts the move on whatever victim is there.
        s.victim = damage_victim(kControlHostile, {0, 0, 0}, c.definition);
        s.play(c.playing);
        s.victim.health = c.health;
        s.victim.terrain.material = c.material;
        ASSERT_TRUE(s.damage().resolve(c.hit).ok()) << c.name;
        EXPECT_EQ(s.request, c.after) << c.name;
    }

    for (const bool music : {false, true}) {
        Scene s;
        s.input.victim_is_player = true;
        s.input.death_music = music;
        // 200 is more than the victim's health, so the hit is fatal both times and the setting
        // alone decides about the music.
        ASSERT_TRUE(s.damage().resolve(Hit{200, 0, false, false}).ok());
        EXPECT_EQ(s.record.cues.back() == "DeathMusic", music);
    }
}

TEST(Morvek2Damage, InvulnerableVictimsKeepTheirHealth) {
    Scene s;
    s.victim.invulnerable = true;
    s.random.seed = seed_where([](random::Random& r) { return (r.next() & 1) == 0; });
    // An amount of -2 kills any other victim here whatever its health.
    ASSERT_TRUE(s.damage().resolve(Hit{-2, 0, false, false}).ok());
    EXPECT_EQ(s.victim.health, 100);
    EXPECT_EQ(s.request, (Request{0x0A00, 1}));  // flinched by the strength 12
}

TEST(Morvek2Damage, AResurrectionCharmEndsTheHit) {
    // `health` is what resolve() leaves: 0 on land, where Resurrect is sent, and the full 100 in
    // water, where Heal is.
    struct Case {
        const char* name;
        Hit hit;
        bool water;
        Cues cues;
        int16_t health;
    };
    // The charm acts at the point where the fall or death move would begin. A knocked-down victim
    // therefore gets it before any rumble, and a plainly killed one after the death rumble.
    const Case cases[] = {
        {"knocked down on land", Hit{200, 0, true, false}, false, {"Alert", "Credit", "Resurrect"}, 0},
        {"knocked down in water", Hit{200, 0, true, false}, true, {"Alert", "Credit", "Heal"}, 100},
        {"killed on land", Hit{15, 0, false, true}, false,
         {"Alert", "Credit", "Rumble(4, 2, attacker)", "Resurrect"}, 0},
        {"killed in water", Hit{15, 0, false, true}, true, {"Alert", "Credit", "Rumble(4, 2, attacker)", "Heal"},
         100},
    };
    for (const Case& c : cases) {
        Scene s;
        s.victim.health = 10;
        s.victim.inventory.resurrections = 2;
        // The presence of a depth is what counts as being in water; its values are left at their
        // defaults.
        if (c.water) s.water.depth = physics::Depth{};
        const auto done = s.damage().resolve(c.hit);
        ASSERT_TRUE(done.ok()) << c.name << ": " << done.error();
        EXPECT_EQ(s.record.cues, c.cues) << c.name;
        EXPECT_EQ(s.victim.health, c.health) << c.name;
        EXPECT_EQ(s.victim.inventory.resurrections, 1) << c.name;
        // The charm ends the hit early: no death move is requested or started, and the story
        // damage is not counted.
        EXPECT_EQ(s.request, (Request{0x0000, 1})) << c.name;
        EXPECT_EQ(s.victim.motion.action, 0x0000) << c.name;
        EXPECT_EQ(s.input.story_damage, 0) << c.name;
    }

    // Without a charm, or alive, nothing is used.
    Scene alive;
    alive.victim.inventory.resurrections = 1;
    // A false result tells the caller to go on with the hit. The same scene serves both refusals:
    // first alive with a charm, then dead without one.
    EXPECT_FALSE(alive.damage().resurrect().value());
    alive.victim.health = 0;
    alive.victim.inventory.resurrections = 0;
    EXPECT_FALSE(alive.damage().resurrect().value());
    EXPECT_EQ(alive.record.cues, Cues{});
}

TEST(Morvek2Damage, AFatalHitBesidesTheDartsNeedsAnOwner) {
    Scene s;
    // An object hit has no owner unless a test gives it one, so there is nobody to credit with the
    // kill.
    s.input = object_hit(8);
    EXPECT_EQ(s.damage().resolve(Hit{-2, 0, false, true}).error(), "Morvek 2 fatal hit has no owner");
    EXPECT_EQ(s.victim.health, 0);  // what was done stays
    // The error comes before the first cue, although the health has already been taken.
    EXPECT_EQ(s.record.cues, Cues{});
}

TEST(Morvek2Damage, TheHeldItemMessagesKeepWhatWasDone) {
    Scene s;
    // Frame 3 is early enough for the item to be dropped, and that is the path that needs the
    // motion.
    s.play(0x0809, 3);
    s.input.victim_is_player = true;
    s.input.mode = 5;
    s.victim.target = 2;
    // An empty clip and a clip number that is not in the resources give different messages, so a
    // caller can tell them apart.
    s.victim.motion.clip.reset();
    EXPECT_EQ(s.damage().apply().error(), "No Morvek 2 damage motion");
    // The mode and the target are cleared before the motion is looked up, so the error does not
    // undo that.
    EXPECT_EQ(s.input.mode, 0);
    EXPECT_FALSE(s.victim.target);

    Scene missing;
    missing.play(0x0809, 3);
    missing.input.victim_is_player = true;
    // Set but without an entry in the resources.
    missing.victim.motion.clip = 999;
    EXPECT_EQ(missing.damage().apply().error(), "Missing Morvek 2 damage motion");
    EXPECT_EQ(missing.record.cues, Cues{});
}

TEST(Morvek2Damage, ChangeEndsAnUnloopedAttackFirst) {
    // `loops` belongs to the attack being played, `request` to the move that follows.
    struct Case {
        int16_t loops;
        uint16_t request;
        Cues cues;
    };
    // An attack with loops 0 is ended before another move replaces it. With loops 1 the move
    // changes without that cue, and asking for the attack already playing changes nothing.
    const Case cases[] = {{0, 0x0A00, {"EndAttack"}}, {1, 0x0A00, {}}, {0, 0x0910, {}}};
    for (const Case& c : cases) {
        Scene s;
        s.play(0x0910);
        s.victim.motion.loops = c.loops;
        s.request = {c.request, 2};
        // change() answers whether the motion was replaced.
        EXPECT_EQ(s.damage().change().value(), c.request != 0x0910);
        EXPECT_EQ(s.record.cues, c.cues) << c.loops;
    }
}

// ---- determinism -------------------------------------------------------------

// Five hits in a row on one guard: two blows, a fire, a dart, a blow.
struct Sequence {
    Scene s;

    Sequence() {
        // Enough health to live through the five hits, so that none of them is cut short by a
        // death.
        s.victim.health = 300;
        s.victim.max_health = 300;
        // Skill and a drawn weapon bring in the extra draws, which makes the sequence depend on
        // the random stream.
        s.victim.skill = 7;
        s.victim.flags = actor::kWeaponDrawn;
        s.random.seed = 12345;
    }
    // Sets up everything a hit reads from the input and the request anew, so what passes from hit
    // to hit is the victim and the random stream.
    void hit(size_t n) {
        // Hit 2 is the fire, hit 3 the dart, the rest are blows. The attacker moves 300 further to
        // the side with each number, so hit 4 comes from x 1200 and the angles differ.
        s.input = n == 2 ? object_hit(6) : n == 3 ? object_hit(4) : weapon_hit({int32_t(300 * n), 0, -250}, 25);
        s.input.held = 0x40;
        s.record.slot_offset = {int16_t(40 * n), 0, -100};
        // Past the early frames of a hurt move, which would turn the next hit away.
        s.victim.motion.frame = 10;
        // Follows the move that the last hit left, as play() does for a single one.
        s.request = {uint16_t(s.victim.motion.action), 1};
        ASSERT_TRUE(s.damage().apply().ok()) << n;
    }
};

TEST(Morvek2Damage, AHitSequenceRepeatsAndContinuesAcrossASave) {
    Sequence first;
    Sequence second;
    for (size_t n = 0; n < 5; ++n) {
        first.hit(n);
        second.hit(n);
    }
    // Comparing the encoded bytes covers whatever the codec stores of an actor, not just the
    // fields named in a test.
    EXPECT_EQ(codec::encode(first.s.victim), codec::encode(second.s.victim));
    EXPECT_EQ(first.s.record.cues, second.s.record.cues);
    EXPECT_EQ(first.s.random, second.s.random);
    // More draws than hits shows that chance really took part; otherwise equal runs would prove
    // little.
    EXPECT_GT(first.s.random.calls, 5u);
    EXPECT_LT(first.s.victim.health, 300);

    Sequence saved;
    for (size_t n = 0; n < 2; ++n) saved.hit(n);
    Sequence resumed;
    // Just the victim and the random stream go through the codec. The stage, cursor and water
    // start new, so the result must not depend on anything they kept from the first two hits.
    resumed.s.victim = codec::decode<Actor>(codec::encode(saved.s.victim)).value();
    resumed.s.random = codec::decode<random::Random>(codec::encode(saved.s.random)).value();
    // Copied so that the complete cue list can be compared with that of the unbroken run.
    resumed.s.record.cues = saved.s.record.cues;
    // Goes on at hit 2, the fire, because the number decides the kind and place of the hit.
    for (size_t n = 2; n < 5; ++n) resumed.hit(n);
    EXPECT_EQ(codec::encode(resumed.s.victim), codec::encode(first.s.victim));
    EXPECT_EQ(resumed.s.record.cues, first.s.record.cues);
    EXPECT_EQ(resumed.s.random, first.s.random);
}

}  // namespace
}  // namespace morvek_core::morvek2::control::damage
