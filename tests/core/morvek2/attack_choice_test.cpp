// The attack decisions of a second-game actor: the weapon table and the
// stealth test of the attack choice, the stealth styles, the first frame's
// row and status roll, turning toward the target, and which attacks are
// imported or assisted.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "core/morvek2/actor.h"
#include "core/morvek2/ai/steering.h"
#include "core/morvek2/input.h"
#include "tests/support/math_tables.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::actor {
namespace {

namespace b = morvek_core::morvek2::input;
using morvek_test::control_actor;
using morvek_test::kAttackVictim;
using morvek_test::kControlHero;

// Built once on first use and then shared by the tests below. It is const, so a test that needs
// other row flags has to work on its own copy.
const Resources& attack_tables() {
    static const Resources r = morvek_test::attack_resources();
    return r;
}


// --- The attack choice --------------------------------------------------------

TEST(AttackChoiceTable, PicksTheWeaponAttackOrTheDrawMove) {
    // No victim is passed in this test, so the stealth branch stays out of the way and each result
    // depends only on the weapon, state, action, pad and limits.
    struct Case {
        const char* name;
        bool drawn;
        State state;
        uint16_t action;
        uint16_t held;
        uint32_t flags;
        uint16_t blocked;
        AttackChoice expected;
    };
    // Order matters among the pad tests: right wins over left, and up with down has its own action
    // 0x0915, while either one alone gives the neutral 0x0900. Crouching and the guard step
    // actions 0x0111 and 0x0112 override the pad altogether. Flag 0x1000 refuses a drawn actor
    // only when it is blocked as well, but refuses a sheathed one by itself.
    const Case cases[] = {
        {"right and left: right first", true, State::Ready, 0x0100, b::kRight | b::kLeft, 0, 0, {1, 2, 0x0907, false}},
        {"up and down", true, State::Ready, 0x0100, b::kUp | b::kDown, 0, 0, {1, 2, 0x0915, false}},
        {"up", true, State::Ready, 0x0100, b::kUp, 0, 0, {1, 2, 0x0900, false}},
        {"down alone", true, State::Ready, 0x0100, b::kDown, 0, 0, {1, 2, 0x0900, false}},
        {"left", true, State::Ready, 0x0100, b::kLeft, 0, 0, {1, 2, 0x090A, false}},
        {"nothing held", true, State::Ready, 0x0100, 0, 0, 0, {1, 2, 0x0900, false}},
        {"crouched whatever the pad", true, State::Crouched, 0x0200, b::kUp | b::kRight, 0, 0,
         {1, 2, 0x0914, false}},
        {"jumping keeps its velocity", true, State::Jumping, 0x0600, b::kUp, 0, 0, {1, 1, 0x0911, false}},
        {"from a let-go", true, State::Special, 0x0702, 0, 0, 0, {1, 1, 0x0911, false}},
        {"from the forward guard step", true, State::Ready, 0x0111, b::kLeft, 0, 0, {1, 2, 0x0910, false}},
        {"from the back guard step", true, State::Ready, 0x0112, 0, 0, 0, {1, 2, 0x0913, false}},
        {"limited and blocked", true, State::Ready, 0x0100, b::kUp, 0x1000, 1, {0, 0, 0, false}},
        {"limited, not blocked", true, State::Ready, 0x0100, b::kUp, 0x1000, 0, {1, 2, 0x0900, false}},
        {"sheathed: the draw move", false, State::Normal, 0x0000, b::kUp, 0, 0, {2, 0, 0, false}},
        {"sheathed and crouched", false, State::Crouched, 0x0200, 0, 0, 0, {2, 1, 0, false}},
        {"sheathed and limited", false, State::Normal, 0x0000, 0, 0x1000, 0, {0, 0, 0, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Actor a = control_actor(kControlHero, {0, 0, 0});
        a.state = c.state;
        // The weapon bit is kept apart from the row's other flags, so a row can combine 0x1000
        // with either weapon state.
        a.flags = (c.drawn ? kWeaponDrawn : 0) | c.flags;
        a.terrain.blocked = c.blocked;
        const auto choice = a.attack_input(c.action, c.held, nullptr, 3, attack_tables().math);
        ASSERT_TRUE(choice.ok()) << choice.error();
        EXPECT_EQ(*choice, c.expected);
    }
}

// A victim of the hostile kind 600 ahead of the origin, facing away from
// it (the attacker at the origin is straight behind).
Actor victim_ahead() {
    Actor v = control_actor(kAttackVictim, {0, 0, -600});
    // Yaw 0 faces -z, so a victim at z -600 has its back to the attacker at the origin.
    v.rotation.y = 0;
    return v;
}

TEST(AttackChoiceTable, StealthTestRefusesTheProtected) {
    struct Case {
        const char* name;
        // Rows without captures convert to plain function pointers. Each one changes a single
        // thing in a pair that otherwise qualifies, so a refusal can be put down to that change.
        void (*change)(Actor& attacker, Actor& victim);
        bool qualifies;
    };
    // The group is bits 4 to 7 of the kind: 0x1F3 gives group 15 because the bits above the low
    // byte are ignored. Groups 0, 1, 6, 7, 14 and 15 are refused here, while group 3 qualifies.
    // Flag 0x20000 refuses on either side, but 0x10000 on the victim does not.
    const Case cases[] = {
        {"a hostile from behind", [](Actor&, Actor&) {}, true},
        {"victim group 0", [](Actor&, Actor& v) { v.kind = 0x05; }, false},
        {"victim group 1", [](Actor&, Actor& v) { v.kind = 0x12; }, false},
        {"victim group 6", [](Actor&, Actor& v) { v.kind = 0x60; }, false},
        {"victim group 7", [](Actor&, Actor& v) { v.kind = 0x70; }, false},
        {"victim group 14", [](Actor&, Actor& v) { v.kind = 0xE0; }, false},
        {"victim group 15 in the low byte", [](Actor&, Actor& v) { v.kind = 0x1F3; }, false},
        {"victim group 3", [](Actor&, Actor& v) { v.kind = 0x31; }, true},
        {"dead victim", [](Actor&, Actor& v) { v.health = 0; }, false},
        {"armed victim", [](Actor&, Actor& v) { v.flags = kWeaponDrawn; }, false},
        {"victim flag 0x1000", [](Actor&, Actor& v) { v.flags = 0x1000; }, false},
        {"victim flag 0x20000", [](Actor&, Actor& v) { v.flags = 0x20000; }, false},
        {"victim flag 0x10000 is not protective", [](Actor&, Actor& v) { v.flags = 0x10000; }, true},
        {"victim playing 0x070C", [](Actor&, Actor& v) { v.motion.action = 0x070C; }, false},
        {"victim playing 0x0A13", [](Actor&, Actor& v) { v.motion.action = 0x0A13; }, false},
        {"attacker flag 0x2000", [](Actor& a, Actor&) { a.flags |= 0x2000; }, false},
        {"attacker flag 0x20000", [](Actor& a, Actor&) { a.flags |= 0x20000; }, false},
        {"attacker flag 0x1000 is tested by the style", [](Actor& a, Actor&) { a.flags |= 0x1000; }, false},
        {"attacker blocked", [](Actor& a, Actor&) { a.terrain.blocked = 4; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Actor attacker = control_actor(kControlHero, {0, 0, 0});
        // Set before the row's change runs, because the attacker rows add their flag to this value
        // with |=.
        attacker.flags = kWeaponDrawn;
        Actor victim = victim_ahead();
        c.change(attacker, victim);
        const auto choice = attacker.attack_input(0x0100, 0, &victim, 3, attack_tables().math);
        ASSERT_TRUE(choice.ok()) << choice.error();
        if (c.qualifies) {
            // Kind 3 is the stealth attack and 4 the style for a victim taken from behind, the
            // same number the style table below expects.
            EXPECT_EQ(*choice, (AttackChoice{3, 4, 0, false}));
        } else {
            // A refusal is checked only by kind, since what the attacker does instead depends on
            // the row: some can still make a weapon attack, while a limit may also rule that out.
            EXPECT_NE(choice->kind, 3);
        }
    }
}

// The last field of the choice tells that the weapon is drawn along with the attack. Kinds 0 and 1
// set it when sheathed; kind 0x20 never does, and without a style falls back to the separate draw
// move, kind 2.
TEST(AttackChoiceTable, HeroesDrawFirstOthersFallBackToTheDrawMove) {
    struct Case {
        const char* name;
        int16_t kind;
        bool drawn;
        int32_t victim_y;  // 0: behind on the same floor; otherwise no style
        AttackChoice expected;
    };
    // A sheathed hero without a style still gets the weapon attack 0x0900, the same as a drawn one
    // except for the last field. Kind 0x20 behaves like a hero only once its weapon is out.
    const Case cases[] = {
        {"hero 0 sheathed, from behind", 0, false, 0, {3, 4, 0, true}},
        {"hero 1 sheathed, from behind", 1, false, 0, {3, 4, 0, true}},
        {"hero drawn, from behind", 0, true, 0, {3, 4, 0, false}},
        {"kind 0x20 sheathed, from behind", 0x20, false, 0, {3, 4, 0, false}},
        {"hero 0 sheathed, no style: draws and attacks", 0, false, 5, {1, 2, 0x0900, true}},
        {"hero drawn, no style", 0, true, 5, {1, 2, 0x0900, false}},
        {"kind 0x20 sheathed, no style: the draw move", 0x20, false, 5, {2, 0, 0, false}},
        {"kind 0x20 drawn, no style", 0x20, true, 5, {1, 2, 0x0900, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Actor attacker = control_actor(c.kind, {0, 0, 0});
        attacker.flags = c.drawn ? kWeaponDrawn : 0;
        Actor victim = victim_ahead();
        // A height difference of 5 is enough to lose the style on the ground, although the victim
        // is still directly in front and turned away. That leads to the fallback without changing
        // anything else.
        victim.position.y = c.victim_y;
        const auto choice = attacker.attack_input(0x0000, 0, &victim, 3, attack_tables().math);
        ASSERT_TRUE(choice.ok()) << choice.error();
        EXPECT_EQ(*choice, c.expected);
    }
}

// --- Stealth styles -------------------------------------------------------------

// The victim's yaw that makes its turn toward an attacker at `from` exactly `m`.
int16_t yaw_for_turn(const Actor& victim, const math::Vector3<int32_t>& from, int16_t m) {
    // The turn is measured with the victim at yaw 0, and the wanted turn is then subtracted. If
    // the measure is 100 and m is 512, the yaw is -412, which the mask wraps to 3684 on the circle
    // of 4096; turning from there to 100 is again 512.
    const int16_t at_zero = ai::steering::direction(attack_tables().math, from.x - victim.position.x,
                                                    from.z - victim.position.z, 0)
                                .value();
    return int16_t((at_zero - m) & 0x0FFF);
}

TEST(StealthStyleTable, ByAngleHeightStateAndKind) {
    struct Case {
        // The defaults describe a style that works: a standing attacker of kind 0 straight behind
        // a hostile victim on the same floor. Each row names only what differs from that, in the
        // order of the fields as designated initializers require.
        const char* name;
        int16_t kind = 0;
        int16_t m = 2048;
        int32_t attacker_y = 0;
        State state = State::Ready;
        uint16_t action = 0x0100;
        uint16_t victim_action = 0x0000;
        int16_t victim_kind = kAttackVictim;
        size_t area = 3;
        uint32_t flags = 0;
        uint8_t expected = 0;
    };
    // The front ends at 511, the sides run from 512 to 1536 and the back starts at 1537, with the
    // sign choosing side 5 or 6. Smaller y is higher, so -1 puts the attacker above. Style 1 needs
    // both height and a jump or let-go, and flag 0x1000 does not stop it there although it does on
    // the ground. Kind 2 departs from this by area and by victim kind, and ignores a victim that
    // is drawing.
    const Case cases[] = {
        {.name = "front", .m = 0, .expected = 3},
        {.name = "511: front", .m = 511, .expected = 3},
        {.name = "512: side", .m = 512, .expected = 5},
        {.name = "-512: other side", .m = -512, .expected = 6},
        {.name = "1536: side", .m = 1536, .expected = 5},
        {.name = "-1536: other side", .m = -1536, .expected = 6},
        {.name = "1537: back", .m = 1537, .expected = 4},
        {.name = "-1537: back", .m = -1537, .expected = 4},
        {.name = "straight behind", .m = 2048, .expected = 4},
        {.name = "victim drawing", .victim_action = 0x0700, .expected = 0},
        {.name = "crouched", .state = State::Crouched, .action = 0x0200, .expected = 2},
        {.name = "one unit higher on the ground", .attacker_y = -1, .expected = kNoStealth},
        {.name = "one unit lower on the ground", .attacker_y = 1, .expected = kNoStealth},
        {.name = "jumping from one unit above", .attacker_y = -1, .state = State::Jumping, .expected = 1},
        {.name = "let-go from above", .attacker_y = -800, .action = 0x0702, .expected = 1},
        {.name = "jumping from below", .attacker_y = 1, .state = State::Jumping, .expected = kNoStealth},
        {.name = "jumping on the same floor", .state = State::Jumping, .expected = 4},
        {.name = "limited on the ground", .flags = 0x1000, .expected = kNoStealth},
        {.name = "limited from above", .attacker_y = -5, .state = State::Jumping, .flags = 0x1000, .expected = 1},
        {.name = "kind 2 in area 12, from behind", .kind = 2, .area = 12, .expected = 0},
        {.name = "kind 2 in area 12, crouched", .kind = 2, .state = State::Crouched, .area = 12, .expected = 0},
        {.name = "kind 2 in area 12, from above", .kind = 2, .attacker_y = -5, .state = State::Jumping, .area = 12,
         .expected = kNoStealth},
        {.name = "kind 2 from above", .kind = 2, .attacker_y = -5, .state = State::Jumping, .expected = 1},
        {.name = "kind 2 from above a kind 86", .kind = 2, .attacker_y = -5, .state = State::Jumping,
         .victim_kind = 86, .expected = kNoStealth},
        {.name = "kind 2, victim drawing", .kind = 2, .victim_action = 0x0700, .expected = 4},
        {.name = "kind 2, behind a kind 90", .kind = 2, .victim_kind = 90, .expected = kNoStealth},
        {.name = "kind 2, in front of a kind 86", .kind = 2, .m = 0, .victim_kind = 86, .expected = kNoStealth},
        {.name = "kind 2, beside a kind 88", .kind = 2, .m = 1000, .victim_kind = 88, .expected = 5},
        {.name = "kind 2, behind a kind 91", .kind = 2, .victim_kind = 91, .expected = 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Actor attacker = control_actor(c.kind, {0, c.attacker_y, 0});
        attacker.state = c.state;
        attacker.flags = c.flags;
        // Placed off both axes, so that the bearing to the attacker is not a simple quarter of the
        // circle.
        Actor victim = control_actor(c.victim_kind, {300, 0, -700});
        victim.motion.action = int16_t(c.victim_action);
        // Computed last, since it needs the final positions of both actors. The table can then
        // state the angle directly instead of a yaw for every height or kind.
        victim.rotation.y = yaw_for_turn(victim, attacker.position, c.m);
        const auto style = attacker.stealth_style(victim, c.action, c.area, attack_tables().math);
        ASSERT_TRUE(style.ok()) << style.error();
        // Compared as int because uint8_t is a character type to the test output and would be
        // printed as one.
        EXPECT_EQ(int(*style), int(c.expected));
    }
}

// --- The first frame ----------------------------------------------------------

TEST(PrepareAttack, SelectsTheRowOnlyOnTheFirstFrame) {
    // The row is looked up from the clip on the first frame and then kept for the rest of the
    // attack, so later code can rely on the stored index without searching again.
    const Resources& r = attack_tables();
    random::Random random(7);
    control::Request request{0x0900, 1};
    Actor a = control_actor(kControlHero, {0, 0, 0});

    morvek_test::play_attack(a, 0x0900, 269, r);
    // Cleared so that the row found afterwards must come from this call.
    a.attack.index.reset();
    auto prepared = a.prepare_attack(request, r, random, true, true);
    ASSERT_TRUE(prepared.ok()) << prepared.error();
    // The default preparation means that nothing interrupted the attack. The request is then
    // carried on unchanged.
    EXPECT_EQ(*prepared, AttackPreparation{});
    ASSERT_TRUE(a.attack_row(r));
    EXPECT_EQ(a.attack_row(r)->id, 269);

    // Later frames, or a clip that has played through, keep the row.
    for (const auto& [frame, loops] : {std::pair<int16_t, int16_t>{2, 0}, {0, 0}, {1, 1}}) {
        // The clip deliberately has no row. A new lookup would clear the index, so finding 3 still
        // in place shows that none was made on these frames.
        morvek_test::play_attack(a, 0x0900, morvek_test::kRowlessClip, r);
        a.attack.index = 3;
        // Frame 0 keeps the row as well, and so does frame 1 after a loop, so neither value alone
        // is enough to recognize the first frame.
        a.motion.frame = frame;
        a.motion.loops = loops;
        ASSERT_TRUE(a.prepare_attack(request, r, random, true, true).ok());
        EXPECT_EQ(a.attack.index, std::optional<size_t>(3));
    }
    // The first frame of a clip without a row leaves none.
    morvek_test::play_attack(a, 0x0900, morvek_test::kRowlessClip, r);
    ASSERT_TRUE(a.prepare_attack(request, r, random, true, true).ok());
    // A missing row is not an error, but the old index must go, or the new clip would use the row
    // of an earlier attack.
    EXPECT_EQ(a.attack.index, std::nullopt);
    EXPECT_EQ(random.calls, 0u);
}

TEST(PrepareAttack, NamesAMissingClip) {
    const Resources& r = attack_tables();
    random::Random random(7);
    control::Request request{0x0900, 1};
    Actor a = control_actor(kControlHero, {0, 0, 0});
    // Two failures are told apart: an actor with no clip at all, and a clip number that the
    // resources do not contain.
    a.motion.clip.reset();
    EXPECT_EQ(a.prepare_attack(request, r, random, true, true).error(), "No Morvek 2 attack motion");
    a.motion.clip = 9999;
    EXPECT_EQ(a.prepare_attack(request, r, random, true, true).error(), "Missing Morvek 2 attack motion");
}

TEST(PrepareAttack, RollsTheTimedStatusOnBit16) {
    const Resources& r = attack_tables();
    // Finds a seed whose state after one step has bit 16 as wanted. The generator passed in is
    // only used for the search; the test starts its own from the seed found.
    const auto bit16 = [](bool set) {
        return morvek_test::seed_where([set](random::Random& g) {
            g.next();
            return ((g.seed & 0x10000) != 0) == set;
        });
    };
    struct Case {
        const char* name;
        uint16_t request;
        bool bit;
        uint64_t calls;
        bool interrupted;
    };
    // A clear bit costs one draw and lets the attack go on. A set bit costs a second draw while
    // the poison takes the frame. Action 0x0916 skips the roll entirely, even with a seed that
    // would have hit, and still gets its row.
    const Case cases[] = {
        {"bit clear: the row is chosen", 0x0900, false, 1, false},
        {"bit set: the poison takes the frame", 0x0900, true, 2, true},
        {"the velocity decay never rolls", 0x0916, true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Actor a = control_actor(kControlHero, {0, 0, 0});
        morvek_test::play_attack(a, 0x0900, 269, r);
        // The status has to be on the actor for a roll to happen; the earlier tests do not set it
        // and count no draws.
        a.flags = kPoisoned;
        a.attack.index.reset();
        random::Random random(bit16(c.bit));
        control::Request request{c.request, 1};
        const auto prepared = a.prepare_attack(request, r, random, false, false);
        ASSERT_TRUE(prepared.ok()) << prepared.error();
        EXPECT_EQ(random.calls, c.calls);
        EXPECT_EQ(prepared->interrupted, c.interrupted);
        if (c.interrupted) {
            EXPECT_EQ(prepared->code >> 24, 1u);  // the poison's reaction
            // The request is changed in place, so the caller goes on with the poison's action
            // instead of the attack it asked for.
            EXPECT_EQ(request, (control::Request{0x0A11, 2}));
            // The interruption comes before the row is chosen, so no attack row is active during
            // the reaction.
            EXPECT_EQ(a.attack.index, std::nullopt);
        } else {
            // When nothing interrupts, the code has 0xFF in its top byte, where the poison's
            // reaction has 1.
            EXPECT_EQ(prepared->code, 0xFF000000u);
            EXPECT_TRUE(a.attack_row(r));
        }
    }
}

// --- Turning toward the target ---------------------------------------------------

TEST(SteerAttack, TurnsByTheTurnAtMostWhileTheRowAllows) {
    // The turn of 96 is a limit per call: a target 700 away moves the yaw from 1000 to 1096 and no
    // further.
    const Resources& r = attack_tables();
    struct Case {
        const char* name;
        uint16_t action;
        int16_t frame;
        bool aimed;
        int16_t turn_to_face;  // of the aim
        int16_t yaw_after;     // from 1000
        bool velocity_updated;
        bool exact = false;  // the turn is set to the measured turn to face
    };
    // An angle no larger than the turn leaves the yaw alone, but the velocity is still updated: 40
    // stays below 96, and the exact row sets both equal to test the limit itself. Past the row's
    // steering frame, on a negative frame, without an aim or for 0x0916, neither yaw nor velocity
    // may change.
    const Case cases[] = {
        {"far right", 0x0900, 0, true, 700, 1000 + 96, true},
        {"far left", 0x0900, 7, true, -700, 1000 - 96, true},
        {"within the turn", 0x0900, 3, true, 40, 1000, true},
        {"exactly the turn", 0x0900, 3, true, 300, 1000, true, true},
        {"past the row's steering", 0x0900, morvek_test::kAttackSteering, true, 700, 1000, false},
        {"blending in", 0x0900, -1, true, 700, 1000, false},
        {"no aim", 0x0900, 0, false, 700, 1000, false},
        {"the velocity decay", 0x0916, 0, true, 700, 1000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Actor a = control_actor(kControlHero, {0, 0, 0});
        morvek_test::play_attack(a, 0x0900, 269, r);
        a.attack.index = morvek_test::attack_row_of(r, 269);
        a.turn = 96;
        a.rotation.y = 1000;
        a.motion.frame = c.frame;
        // A marker value: the test asks only whether it was replaced, not what the new velocity
        // is.
        a.velocity = {7, 0, 7};
        // The aim 2000 away at the wanted turn: facing (-sin, -cos) of yaw + turn.
        const int16_t bearing = int16_t((1000 + c.turn_to_face) & 0x0FFF);
        const auto [s, co] = r.math.pair(bearing);
        const std::optional<math::Vector3<int32_t>> aim =
            c.aimed ? std::optional(math::Vector3<int32_t>{-s * 2000 >> 12, 0, -co * 2000 >> 12}) : std::nullopt;
        // Sines and cosines are scaled by 4096, so the shift by 12 brings the product back to a
        // distance of about 2000. The rounding can move the measured angle slightly, hence the
        // tolerance of 2.
        if (aim) {
            const int16_t measured = ai::steering::direction(r.math, aim->x, aim->z, 1000).value();
            ASSERT_NEAR(measured, c.turn_to_face, 2);
            // Because of that rounding the measured angle may be 299 or 301 where 300 was asked
            // for. Taking the turn from the measurement makes the two truly equal, which is the
            // only way to hit the limit.
            if (c.exact) a.turn = measured;
        }
        ASSERT_TRUE(a.steer_attack(c.action, aim, r).ok());
        EXPECT_EQ(a.rotation.y, c.yaw_after);
        EXPECT_EQ(a.velocity != (math::Vector3<int16_t>{7, 0, 7}), c.velocity_updated);
    }
}

// --- Imported and assisted attacks --------------------------------------------

TEST(ImportedAttack, FromTheMovesetByActionOrTheOverrideByClip) {
    using sheathing::UnarmedStyle;
    // Two sources are tried in a fixed order: a moveset in use first, and only without one the
    // override stored on the actor's definition.
    Actor a = control_actor(kControlHero, {0, 0, 0});
    morvek_test::play_attack(a, 0x0900, 269, attack_tables());
    EXPECT_EQ(a.imported_attack(), nullptr);
    // Override entries are keyed by the clip number, here the 269 that is playing, and not by the
    // action.
    a.definition_override->attacks[269] = morvek_test::imported_swing();
    ASSERT_NE(a.imported_attack(), nullptr);
    EXPECT_EQ(*a.imported_attack(), morvek_test::imported_swing());

    // A moveset in use answers by the action, and a Brennomar one not at all.
    a.unarmed = sheathing::Unarmed{morvek_test::unarmed_moves(UnarmedStyle::Murreth), true};
    a.motion.action = 0x0907;
    ASSERT_NE(a.imported_attack(), nullptr);
    a.motion.action = 0x0905;
    EXPECT_EQ(a.imported_attack(), nullptr);
    a.motion.action = 0x0900;
    a.unarmed = sheathing::Unarmed{morvek_test::unarmed_moves(UnarmedStyle::Brennomar), true};
    EXPECT_EQ(a.imported_attack(), nullptr);
    // Installed but not in use: the override again.
    a.unarmed->active = false;
    // The address is compared, not just the contents: the result points into the actor's own map
    // and is valid only as long as that entry is.
    EXPECT_EQ(a.imported_attack(), &a.definition_override->attacks.at(269));
    a.motion.clip.reset();
    EXPECT_EQ(a.imported_attack(), nullptr);
}

// An imported entry decides first, by whether it has a contact. Only without an entry do the
// ranged clips and the row's parts count.
TEST(AssistedMelee, ByRowPartsContactsAndTheRangedClips) {
    using sheathing::UnarmedStyle;
    const Resources& r = attack_tables();
    struct Case {
        const char* name;
        int16_t clip;
        uint32_t parts;  // of the clip's row
        std::optional<UnarmedStyle> moveset;  // in use
        uint16_t action;
        bool override_entry;
        bool expected;
    };
    // Clip 517 is refused as ranged with the same parts that make 269 count as melee, yet an entry
    // with a contact turns it into melee. The reverse also holds: an entry without a contact
    // refuses 269. Murreth has no entry for 0x0904, so the row decides there. Brennomar gives no
    // entry and also hides the override.
    const Case cases[] = {
        {"a melee clip", 269, 0x800, std::nullopt, 0x0900, false, true},
        {"a row without parts", 269, 0, std::nullopt, 0x0900, false, false},
        {"no row", morvek_test::kRowlessClip, 0x800, std::nullopt, 0x0900, false, false},
        {"the bow", 517, 0x800, std::nullopt, 0x0900, false, false},
        {"the other bow", 700, 0x800, std::nullopt, 0x0900, false, false},
        {"the gun", 1048, 0x800, std::nullopt, 0x0900, false, false},
        {"kunai", 374, 0x800, std::nullopt, 0x090A, false, false},
        {"more kunai", 1296, 0x800, std::nullopt, 0x0907, false, false},
        {"an override entry with a contact", 517, 0x800, std::nullopt, 0x0900, true, true},
        {"Murreth entry with a contact", 517, 0x800, UnarmedStyle::Murreth, 0x0900, false, true},
        {"Murreth entry without a contact", 269, 0x800, UnarmedStyle::Murreth, 0x0901, false, false},
        {"Murreth without an entry", 269, 0x800, UnarmedStyle::Murreth, 0x0904, false, true},
        {"Brennomar's entries are not read", 517, 0x800, UnarmedStyle::Brennomar, 0x0900, false, false},
        {"the override is not read with a moveset", 517, 0x800, UnarmedStyle::Brennomar, 0x0900, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy, because the shared tables must keep their flags for the other rows and tests.
        Resources tables = r;
        // Replaces the flags of each row belonging to the clip. The rowless clip matches nothing
        // here, so its parts value has no effect and the missing row is what makes it fail.
        for (auto& row : tables.weapons.attacks)
            if (row.id == c.clip) row.flags = c.parts;
        Actor a = control_actor(kControlHero, {0, 0, 0});
        morvek_test::play_attack(a, c.action, c.clip, tables);
        if (c.moveset) a.unarmed = sheathing::Unarmed{morvek_test::unarmed_moves(*c.moveset), true};
        // Keyed by the row's own clip, so the entry would be found if it were read. In the last
        // case the moveset in use keeps it from being read.
        if (c.override_entry) a.definition_override->attacks[c.clip] = morvek_test::imported_swing();
        EXPECT_EQ(a.assisted_melee(tables.weapons.attacks, c.clip), c.expected);
    }
}

}  // namespace
}  // namespace morvek_core::morvek2::actor
