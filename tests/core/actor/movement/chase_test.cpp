/*
 * Drives one guard's engage and chase handlers by hand, with no world step in between, and checks
 * what they answer and what they change. A test puts the guard in an action, forces the clip
 * counters, yaw or attribute bits that lead to a branch, then calls a handler with a chosen pad
 * and command. An Answer is only a request: the tests compare it and do not enter it, so several
 * calls can follow from one action. Where a handler changes the action itself, it answers keep and
 * the new action shows in the guard's motion.
 */
#include <gtest/gtest.h>

#include "core/actor/actor.h"
#include "core/actor/context.h"
#include "tests/support/actor_world.h"
#include "tests/support/printers.h"

namespace morvek_core::actor {
namespace {

using morvek_test::ActorWorld;
namespace t = morvek_test;
using namespace button;

// A guard with its weapon drawn in the stance, and the player a citizen
// elsewhere; the handlers run directly on a latched pad.
struct Stance : ::testing::Test {
    ActorWorld world;
    // The comma expression reserves room before the first spawn. Members initialise in declaration
    // order, so the player is spawned ahead of the guard.
    size_t player = (world.roster.slots.reserve(8), world.spawn(t::kCitizenKind, {t::kFloorX, 0, 9000}).value());
    size_t id = world.spawn(t::kGuardKind, {t::kFloorX, 0, 3000}).value();

    Stance() {
        g().attribute |= kWeaponDrawn;
        enter(0x0501);
    }
    Actor& g() { return world.actor(id); }
    void enter(uint16_t action, uint8_t variant = 1) {
        auto ctx = world.context();
        ASSERT_TRUE(g().enter(ctx, action, variant).value()) << std::hex << action;
    }
    Result<Answer> engage(uint16_t held, uint16_t trigger = 0, uint16_t command = 0) {
        // The mask goes into the pad and in as an argument; the trigger travels through the pad
        // alone and needs no earlier release.
        g().pad.held = held;
        g().pad.trigger = trigger;
        auto ctx = world.context();
        auto actx = world.action_context();
        return g().engage(ctx, actx, held, command, 0, 0);
    }
    Result<Answer> chase(uint16_t held, uint16_t trigger = 0, uint16_t command = 0) {
        g().pad.held = held;
        g().pad.trigger = trigger;
        auto ctx = world.context();
        auto actx = world.action_context();
        return g().chase(ctx, actx, held, command, 0, 0);
    }
    size_t smoke() const {
        size_t n = 0;
        for (const auto& s : world.effects.slots) n += s && std::holds_alternative<effects::smoke::Smoke>(*s);
        return n;
    }
};

// Each update moves the speed 4 towards zero, and a speed smaller than 4 flips its sign instead:
// -9 gives -5, -1, then 1 and -1, while 8 gives 4, then 0, and rests there.
TEST_F(Stance, BlockedBlowRecoilVelocity) {
    struct Case {
        int16_t start;
        std::vector<int16_t> runs;
    } cases[] = {
        {6, {2, -2, 2, -2}},
        {8, {4, 0, 0, 0}},
        {-6, {-2, 2, -2, 2}},
        {-9, {-5, -1, 1, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        enter(0x0500);
        g().motion.count = 0;
        // -28 lets the recoil run for 29 updates by the rule tested below, so it cannot end within
        // the four made here.
        g().motion.loops = -8 - 20;
        g().velocity = {c.start, 0, 0};
        std::vector<int16_t> runs;
        for (size_t n = 0; n < c.runs.size(); ++n) {
            ASSERT_TRUE(engage(0).ok());
            runs.push_back(g().velocity[0]);
        }
        EXPECT_EQ(runs, c.runs);
        EXPECT_EQ(g().velocity[2], 0);
    }
}

// The recoil answers on update 9 + d. For d = 0 that is 9 updates with smoke on 4 and 8; for d =
// 12 it is 21, with smoke on 4, 8, 12, 16 and 20.
TEST_F(Stance, BlockedBlowRecoilLasts9PlusDUpdates) {
    for (int16_t d : {0, 12}) {
        SCOPED_TRACE(d);
        world.effects = {};
        enter(0x0500);
        g().motion.count = 0;
        g().motion.loops = int16_t(-8 - d);
        int updates = 0;
        size_t bursts = 0;
        Answer answer = Answer::keep();
        // No step runs, so the update number is advanced here and equals the number of the call.
        // The limit of 100 ends the loop if the handler never answers.
        for (world.update = 1; answer.keeps() && updates < 100; ++world.update) {
            const size_t before = smoke();
            answer = engage(0).value();
            ++updates;
            if (smoke() > before) {
                ++bursts;
                EXPECT_EQ(world.update % 4, 0u);
                EXPECT_EQ(smoke() - before, 5u);
            }
        }
        EXPECT_EQ(updates, 9 + d);
        EXPECT_EQ(bursts, size_t(9 + d) / 4);
        EXPECT_EQ(answer, (Answer{0x0501, 1}));
    }
    enter(0x0500);
    g().motion.count = 0;
    // At 0 the recoil is already over, and the held pad counts in that same update: Down answers
    // the back step instead of the stance.
    g().motion.loops = 0;
    EXPECT_EQ(engage(kDown).value(), (Answer{0x0602, 1}));
}

// The rows fix an order of precedence: Right wins over Left, Up over either, and Square with
// Circle has its own attack instead of the crouch. Command 7 has no answer and also silences the
// pad: it keeps although Up is held.
TEST_F(Stance, StanceAnswers) {
    struct Case {
        const char* name;
        uint16_t held;
        uint16_t trigger;
        uint16_t command;
        Answer expected;
    } cases[] = {
        {"right and left turn right", kRight | kLeft, 0, 0, {0x0504, 0}},
        {"left", kLeft, 0, 0, {0x0505, 0}},
        {"up with right runs", kUp | kRight, 0, 0, {0x0600, 1}},
        {"up with left runs", kUp | kLeft, 0, 0, {0x0600, 1}},
        {"down steps back", kDown, 0, 0, {0x0602, 1}},
        {"circle crouches", kCircle, 0, 0, {0x0B00, 1}},
        {"circle with square", kCircle, kSquare, 0, {0x070C, 1}},
        {"square attacks", 0, kSquare, 0, {0x0700, 1}},
        {"command 34", 0, 0, 34, {0x0712, 1}},
        {"command 1", 0, 0, 1, {0x0607, 1}},
        {"command 2", 0, 0, 2, {0x0604, 1}},
        {"command 3", 0, 0, 3, {0x0606, 1}},
        {"command 4", 0, 0, 4, {0x0605, 1}},
        {"command 33", 0, 0, 33, {0x070D, 1}},
        {"another command keeps", kUp, 0, 7, Answer::keep()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Away from count 0, since at the clip's wrap the idle draw would replace the expected
        // keep.
        g().motion.count = 5;
        EXPECT_EQ(engage(c.held, c.trigger, c.command).value(), c.expected);
    }
    // Holstered, the stance stands down.
    g().attribute &= uint16_t(~kWeaponDrawn);
    EXPECT_EQ(engage(kUp).value(), (Answer{0x0000, 1}));
}

TEST_F(Stance, TheFlipSetsItsVelocity) {
    g().motion.count = 5;
    EXPECT_EQ(engage(0, 0, 49).value(), (Answer{0x0907, 0}));
    const auto v = world.math.velocity(g().rotation[1], 120, 0);
    EXPECT_EQ(g().velocity[0], v.x);
    EXPECT_EQ(g().velocity[2], v.z);
    // A halted mission at the clip's wrap sheathes instead (no 0x0503 clip).
    world.intelligence.action_halt = ai::Halt::All;
    g().motion.count = 0;
    EXPECT_EQ(engage(0, 0, 49).value(), (Answer{0x080F, 1}));
}

// The number of draws matters as much as the result, as each one moves the random stream on: none
// in mid clip, one at the wrap, none when the pad answers first.
TEST_F(Stance, TheIdleDrawOncePerWrap) {
    for (bool variant : {false, true}) {
        SCOPED_TRACE(variant);
        g().moveset_variant = variant;
        const uint64_t calls = world.random.calls;
        g().motion.count = 3;
        EXPECT_EQ(engage(0).value(), Answer::keep());
        EXPECT_EQ(world.random.calls, calls);
        g().motion.count = 0;
        const Answer answer = engage(0).value();
        EXPECT_EQ(world.random.calls, calls + 1);
        EXPECT_EQ(answer.action, 0x0713);
        // Bits 16 to 30 of the seed after the draw, 0 to 32767. A seed of 0x00280000 gives 40, a
        // multiple of 20, so mode 1 unless the variant is on; 0x00290000 gives 41 and mode 2.
        const int32_t x = int32_t((world.random.seed >> 16) & 0x7FFF);
        EXPECT_EQ(answer.mode, (x % 20 == 0 && !variant) ? 1 : 2);
        // A turn answered first draws nothing.
        EXPECT_EQ(engage(kRight).value(), (Answer{0x0504, 0}));
        EXPECT_EQ(world.random.calls, calls + 1);
    }
    // Draws until one is a multiple of 20 with the moveset off.
    g().moveset_variant = false;
    Answer answer;
    for (int n = 0; n < 400 && answer.mode != 1; ++n) {
        g().motion.count = 0;
        answer = engage(0).value();
    }
    EXPECT_EQ(answer, (Answer{0x0713, 1}));
}

TEST_F(Stance, Turning) {
    enter(0x0504, 0);
    g().rotation[1] = 0;
    g().motion.count = 1;
    world.intelligence.voices.clear();
    EXPECT_EQ(engage(kRight).value(), (Answer{0x0501, 2}));
    EXPECT_EQ(g().rotation[1], t::kTurnStep);
    ASSERT_EQ(world.intelligence.voices.size(), 1u);
    EXPECT_EQ(world.intelligence.voices[0].sound, 16);
    g().motion.count = 2;
    EXPECT_EQ(engage(0).value(), (Answer{0x0501, 1}));
    EXPECT_EQ(g().rotation[1], 2 * t::kTurnStep);
}

TEST_F(Stance, LeavingTheGuardStance) {
    enter(0x0506);
    EXPECT_EQ(engage(0).value(), (Answer{0x0501, 1}));
    g().attribute &= uint16_t(~kWeaponDrawn);
    EXPECT_EQ(engage(0).value(), (Answer{0x0000, 1}));
}

// Up keeps the run going; letting it go falls back to the stance. Steering turns by half a step,
// so one update each way brings the yaw back to 0.
TEST_F(Stance, RunningForward) {
    enter(0x0600);
    g().motion.count = 3;
    EXPECT_EQ(chase(0).value(), (Answer{0x0501, 1}));
    EXPECT_EQ(chase(kUp | kCircle).value(), (Answer{0x0B00, 1}));
    g().rotation[1] = 0;
    EXPECT_EQ(chase(kUp | kRight).value(), Answer::keep());
    EXPECT_EQ(g().rotation[1], t::kTurnStep / 2);
    EXPECT_EQ(chase(kUp | kLeft).value(), Answer::keep());
    EXPECT_EQ(g().rotation[1], 0);
    EXPECT_EQ(chase(kUp, kSquare).value(), (Answer{0x0700, 1}));
    EXPECT_EQ(chase(kUp, 0, 49).value(), (Answer{0x0907, 0}));

    // Footsteps of the running clip on its wrap and half way.
    std::vector<int16_t> at;
    for (int16_t c = 0; c < 24; ++c) {
        world.intelligence.voices.clear();
        g().motion.count = c;
        ASSERT_TRUE(chase(kUp).ok());
        if (!world.intelligence.voices.empty()) {
            EXPECT_EQ(world.intelligence.voices[0].sound, 18);
            at.push_back(c);
        }
    }
    EXPECT_EQ(at, (std::vector<int16_t>{0, 12}));
    g().map.attributes = 0x08;
    world.intelligence.voices.clear();
    g().motion.count = 12;
    ASSERT_TRUE(chase(kUp).ok());
    ASSERT_EQ(world.intelligence.voices.size(), 1u);
    EXPECT_EQ(world.intelligence.voices[0].sound, 20);
}

// The handler enters 0x0801 itself and still answers keep. The low bit of the mode becomes 1 on
// the first stumble and 0 on the second, which starts at count 13. Bit 0x1000 is set once and
// serves for both.
TEST_F(Stance, TwoStumblesAlternate) {
    enter(0x0600);
    g().attribute |= 0x1000;
    g().motion.mode = 0;
    EXPECT_EQ(chase(kUp).value(), Answer::keep());
    EXPECT_EQ(code(g().motion.action), 0x0801);
    const int16_t first = g().motion.count;
    EXPECT_EQ(g().motion.mode & 1, 1);
    const auto v = shift_velocity(world.math, g().rotation[1], 35, 0);
    EXPECT_EQ(g().velocity[0], v[0]);
    EXPECT_EQ(g().velocity[2], v[1]);

    enter(0x0600);
    EXPECT_EQ(chase(kUp).value(), Answer::keep());
    EXPECT_EQ(code(g().motion.action), 0x0801);
    EXPECT_EQ(g().motion.count, 13);
    EXPECT_NE(first, 13);
    EXPECT_EQ(g().motion.mode & 1, 0);
}

// No ledge is in reach on the flat floor. Position and height must read as before, or running
// against an edge would shift the guard on every update.
TEST_F(Stance, TheLedgeAttemptRestoresWithoutALedge) {
    enter(0x0600);
    g().attribute |= 0x0400;
    g().map.height = 0;
    g().position.y = 0;
    EXPECT_EQ(chase(kUp).value(), Answer::keep());
    EXPECT_EQ(g().position.y, 0);
    EXPECT_EQ(g().map.height, 0);
}

// Halving comes before the multiplication, so an odd turn loses half a unit each time: 64 gives 4
// * 32 = 128, 63 gives 4 * 31 = 124 and not 126.
TEST_F(Stance, BackStepTurnsFourHalfTurns) {
    for (int16_t turn : {64, 63}) {
        SCOPED_TRACE(turn);
        world.assets.characters.edit()[1].parameters[1] = turn;
        enter(0x0602);
        g().rotation[1] = 0;
        g().motion.count = 5;
        EXPECT_EQ(chase(kDown | kRight).value(), Answer::keep());
        EXPECT_EQ(g().rotation[1], 4 * (turn / 2));
        EXPECT_EQ(chase(kDown | kLeft).value(), Answer::keep());
        EXPECT_EQ(g().rotation[1], 0);
    }
    EXPECT_EQ(chase(0).value(), (Answer{0x0501, 1}));
    EXPECT_EQ(chase(kDown, 0, 34).value(), (Answer{0x0712, 1}));
    EXPECT_EQ(chase(kDown | kCircle).value(), (Answer{0x0B00, 1}));
    EXPECT_EQ(chase(kDown | kCircle, kSquare).value(), (Answer{0x070C, 1}));
}

// Square alone attacks and Square with Cross jumps. With the loop counter at 1 the dash is over,
// and the same two buttons answer the stance.
TEST_F(Stance, ClassicForwardDash) {
    enter(0x0607);
    g().motion.count = 3;
    // The jump's answer replaces the attack: the running jump.
    EXPECT_EQ(chase(0, kSquare | kCross).value(), (Answer{0x0906, 0}));
    EXPECT_EQ(chase(0, kSquare).value(), (Answer{0x0700, 1}));
    g().motion.count = 0;
    g().motion.loops = 1;
    EXPECT_EQ(chase(0, kSquare | kCross).value(), (Answer{0x0501, 1}));

    // Smoke on every count up to 6.
    std::vector<int16_t> at;
    for (int16_t c = -2; c <= 9; ++c) {
        g().motion.count = c;
        g().motion.loops = 0;
        const size_t before = smoke();
        ASSERT_TRUE(chase(0).ok());
        if (smoke() > before) at.push_back(c);
    }
    EXPECT_EQ(at, (std::vector<int16_t>{-2, -1, 0, 1, 2, 3, 4, 5, 6}));
}

// The guard is made the player because the scheme is the player's. After the dash R1 leads into
// the guard stance, an empty pad into the plain one, and Square still attacks.
TEST_F(Stance, GuardSchemeDashesEndIntoTheGuard) {
    world.player = id;
    world.intelligence.circle_action = input::CircleAction::Guard;
    enter(0x0607);
    g().motion.count = 5;
    g().motion.loops = 0;
    EXPECT_EQ(chase(0).value(), Answer::keep());
    g().motion.loops = 1;
    EXPECT_EQ(chase(kR1).value(), (Answer{0x0506, 1}));
    EXPECT_EQ(chase(0).value(), (Answer{0x0501, 1}));
    EXPECT_EQ(chase(0, kSquare).value(), (Answer{0x0700, 1}));
}

// Each case runs at count 11, one past the classic window. With the loop counter at 1 the back
// dash still jumps, while the side dash answers the stance.
TEST_F(Stance, CrossInADashJumpsByTheScheme) {
    struct Case {
        input::CircleAction scheme;  // Guard: the guard scheme for the player
        uint16_t action;
        uint16_t held;
        int16_t loops;
        std::optional<Answer> answer;  // nothing: keeps
    };
    const Case cases[] = {
        // The forward dash jumps in with the long running jump, even past
        // the classic window.
        {input::CircleAction::Guard, 0x0607, 0, 0, Answer{0x0906, 0}},
        // The back dash starts a normal jump, which also outlasts the dash.
        {input::CircleAction::Guard, 0x0604, kUp, 0, Answer{0x0902, 0}},
        {input::CircleAction::Guard, 0x0604, 0, 0, Answer{0x0900, 0}},
        {input::CircleAction::Guard, 0x0604, kUp, 1, Answer{0x0902, 0}},
        // The side dashes ignore Cross.
        {input::CircleAction::Guard, 0x0605, kUp, 0, {}},
        {input::CircleAction::Guard, 0x0606, 0, 1, Answer{0x0501, 1}},
        // The classic scheme jumps only from the forward dash, within its window.
        {input::CircleAction::Crouch, 0x0604, kUp, 0, {}},
        {input::CircleAction::Crouch, 0x0607, 0, 0, {}},
    };
    world.player = id;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.action << " " << c.held << " " << c.loops);
        world.intelligence.circle_action = c.scheme;
        {
            // Going back to 0x0501 makes the entry of 0x0607 a change in each case. Only ok() is
            // asked, since at first the guard is in 0x0501 already.
            auto ctx = world.context();
            ASSERT_TRUE(g().enter(ctx, 0x0501, 1).ok());
        }
        enter(0x0607);
        g().motion.action = int16_t(c.action);  // the other dashes have no clip here
        g().motion.count = 11;
        g().motion.loops = c.loops;
        g().rotation[1] = 0;
        g().velocity = {0, 0, 0};
        const auto answer = chase(c.held, kCross);
        ASSERT_TRUE(answer.ok()) << answer.error();
        if (c.answer)
            EXPECT_EQ(*answer, *c.answer);
        else
            EXPECT_TRUE(answer->keeps());
        // At yaw 0 forward is -Z, hence the signs: 150 for the running jump, 100 for the jump with
        // Up, otherwise 0. An empty optional equals neither answer and expects 0.
        const int16_t forward = c.answer == Answer{0x0906, 0} ? -150 : c.answer == Answer{0x0902, 0} ? -100 : 0;
        EXPECT_EQ(g().velocity[2], forward);
    }
}

}  // namespace
}  // namespace morvek_core::actor
