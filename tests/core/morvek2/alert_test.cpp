/*
 * Drives the alert timer and the guard's victory program one update at a time. The program moves
 * from Begin through a randomly drawn wait to the taunt, then to sheathing the weapon and Done,
 * and each update reads the guard's health, flags and state before it acts. One test follows the
 * full sequence, a table checks single steps from chosen states, and the last one checks that a
 * failed motion does not advance the program. Random draws are counted, because an extra draw
 * would shift later random results.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/morvek2/actor.h"
#include "core/morvek2/ai/status.h"
#include "core/random.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::ai::status {
namespace {

using morvek_core::math::Vector3;
using morvek_core::random::Random;
using morvek_test::victory_guard;
using morvek_test::victory_resources;

// The first seed whose next draw gives the shortest wait, 10 frames.
inline constexpr uint32_t kShortWaitSeed = 27;

// Difficulty 1 to 3 picks table entry 0 to 2, so difficulty 2 gives -20, which is taken as it
// stands. Only the remaining time changes; the position is kept.
TEST(Morvek2Alert, ResetTakesTheDifficultysDuration) {
    const std::array<int16_t, 3> table = {450, -20, 901};
    for (const uint8_t difficulty : {1, 2, 3}) {
        Alert alert{7, Vector3<int32_t>{1, 2, 3}};
        ASSERT_TRUE(alert.reset(difficulty, table).ok());
        EXPECT_EQ(alert, (Alert{table[difficulty - 1], Vector3<int32_t>{1, 2, 3}})) << int(difficulty);
    }
    // Values on both sides of the range are refused before anything is written, so the old time of
    // 7 survives.
    for (const uint8_t difficulty : {0, 4}) {
        Alert alert{7, std::nullopt};
        EXPECT_EQ(alert.reset(difficulty, table).error(), "Invalid Morvek 2 alert difficulty");
        EXPECT_EQ(alert, (Alert{7, std::nullopt}));
    }
}

TEST(Morvek2Victory, TheProgramWaitsTauntsAndSheathes) {
    const actor::Resources resources = victory_resources(true);
    actor::Actor guard = victory_guard(resources);
    const int16_t standing = guard.motion.action;
    Random random(kShortWaitSeed);
    Victory victory = victory::Begin{};

    // The first update only draws the wait. It does not count as a waiting frame, so ten more
    // follow.
    ASSERT_TRUE(victory::update(victory, guard, random, resources).ok());
    EXPECT_EQ(victory, Victory(victory::Victory{10}));
    for (int frame = 1; frame <= 10; ++frame) {
        ASSERT_TRUE(victory::update(victory, guard, random, resources).ok());
        // Frames 1 to 9 leave 9 down to 1. Frame 10 goes straight to Taunt, so a wait of 0 is
        // never seen, and the motion itself does not start until the next update.
        const Victory expected = frame < 10 ? Victory(victory::Victory{uint8_t(10 - frame)}) : victory::Taunt{};
        EXPECT_EQ(victory, expected) << frame;
        EXPECT_EQ(guard.motion.action, standing) << frame;
    }

    ASSERT_TRUE(victory::update(victory, guard, random, resources).ok());
    EXPECT_EQ(victory, Victory(victory::Sheathe{}));
    EXPECT_EQ(guard.motion.action, victory::kTauntMotion);
    ASSERT_EQ(guard.state, actor::State::Special);
    // The taunt is a special motion: sheathing waits for it to end.
    for (int frame = 0; frame < 3; ++frame) ASSERT_TRUE(victory::update(victory, guard, random, resources).ok());
    EXPECT_EQ(victory, Victory(victory::Sheathe{}));
    EXPECT_EQ(guard.motion.action, victory::kTauntMotion);

    // Nothing in this test runs the motion to its end, so the state is set back by hand to let the
    // sheathing begin.
    guard.state = actor::State::Normal;
    ASSERT_TRUE(victory::update(victory, guard, random, resources).ok());
    EXPECT_EQ(victory, Victory(victory::Done{}));
    EXPECT_EQ(guard.motion.action, victory::kSheatheMotion);
    // A further update in Done must leave the whole guard unchanged, not just its action.
    const actor::Actor done = guard;
    ASSERT_TRUE(victory::update(victory, guard, random, resources).ok());
    EXPECT_EQ(victory, Victory(victory::Done{}));
    EXPECT_EQ(guard, done);
    // The entire sequence uses a single draw, the one for the wait.
    EXPECT_EQ(random.calls, 1u);
}

TEST(Morvek2Victory, OneFrameOfEachState) {
    struct Case {
        std::string name;
        Victory from;
        // The members with defaults describe a healthy guard who can taunt, so a case names only
        // what differs from that.
        bool taunt_clip = true;
        uint32_t cleared_flags = 0;
        actor::State state = actor::State::Normal;
        int16_t health = 50;
        Victory to;
        std::optional<int16_t> motion{};  // the motion played, if any
        uint64_t draws = 0;
    };
    // A guard with health 0 or less stays in its state and draws nothing. A missing taunt flag or
    // clip skips the motion but still moves on to Sheathe, whereas a Special state or a weapon
    // already away keeps the program in Sheathe.
    const std::vector<Case> cases = {
        {.name = "begin draws the wait", .from = victory::Begin{}, .to = victory::Victory{48}, .draws = 1},
        {.name = "down at begin", .from = victory::Begin{}, .health = 0, .to = victory::Begin{}},
        {.name = "down while waiting", .from = victory::Victory{3}, .health = -4, .to = victory::Victory{3}},
        {.name = "down at the taunt", .from = victory::Taunt{}, .health = 0, .to = victory::Taunt{}},
        {.name = "waiting", .from = victory::Victory{3}, .to = victory::Victory{2}},
        {.name = "the taunt", .from = victory::Taunt{}, .to = victory::Sheathe{}, .motion = victory::kTauntMotion},
        {.name = "no taunting bit", .from = victory::Taunt{}, .cleared_flags = victory::kTaunts,
         .to = victory::Sheathe{}},
        {.name = "no taunt clip", .from = victory::Taunt{}, .taunt_clip = false, .to = victory::Sheathe{}},
        {.name = "sheathe", .from = victory::Sheathe{}, .to = victory::Done{}, .motion = victory::kSheatheMotion},
        {.name = "sheathe while special", .from = victory::Sheathe{}, .state = actor::State::Special,
         .to = victory::Sheathe{}},
        {.name = "weapon already away", .from = victory::Sheathe{}, .cleared_flags = actor::kWeaponDrawn,
         .to = victory::Sheathe{}},
        {.name = "done", .from = victory::Done{}, .to = victory::Done{}},
    };
    for (const Case& c : cases) {
        const actor::Resources resources = victory_resources(c.taunt_clip);
        actor::Actor guard = victory_guard(resources);
        guard.flags &= ~c.cleared_flags;
        guard.state = c.state;
        guard.health = c.health;
        const int16_t standing = guard.motion.action;
        Random random(1);
        Victory victory = c.from;
        ASSERT_TRUE(victory::update(victory, guard, random, resources).ok()) << c.name;
        EXPECT_EQ(victory, c.to) << c.name;
        // Without an expected motion, the action must still be the one the guard stood in before
        // the update.
        EXPECT_EQ(guard.motion.action, c.motion.value_or(standing)) << c.name;
        EXPECT_EQ(random.calls, c.draws) << c.name;
    }
}

TEST(Morvek2Victory, AMotionErrorKeepsTheState) {
    actor::Resources resources = victory_resources(true);
    // Every motion registered for kVictor now names the missing clip, so whichever one the program
    // starts will fail.
    for (auto& definition : resources.registry.actors)
        for (auto& registration : definition.motions)
            if (definition.kind == morvek_test::kVictor) registration.clip = 999;  // no such clip
    // The guard comes from an intact set of resources, because the altered one no longer has
    // usable motions for its kind.
    actor::Actor guard = victory_guard(victory_resources(true));
    Random random(1);
    // Both passes use the same guard. The second depends on the failed taunt not leaving it in the
    // Special state, since sheathing would then wait and return no error.
    for (const Victory from : {Victory(victory::Taunt{}), Victory(victory::Sheathe{})}) {
        Victory victory = from;
        EXPECT_EQ(victory::update(victory, guard, random, resources).error(), "Missing Morvek 2 motion 999");
        // The program may advance only once the motion has been accepted, so the failed step can
        // be tried again.
        EXPECT_EQ(victory, from);
    }
}

}  // namespace
}  // namespace morvek_core::morvek2::ai::status
