/*
 * Checks how an AI actor's offset to its goal, or a preset turn when that offset is zero, becomes
 * buttons to press and, at an edge, a forced quick turn held for a number of frames. The first
 * tests cover the arithmetic of ForcedInput by itself; the last runs steer over a table of
 * situations and compares whole decisions. Steer passes on the error for a zero turn speed, but
 * only where a quick turn has to divide by it.
 */
#include "core/morvek2/ai/steering.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/morvek2/ai/decision.h"
#include "tests/support/math_tables.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::ai::steering {
namespace {

using behavior::Decision;
using morvek_test::synthetic_math;

// Fields not set here keep their defaults, and the tests compare whole decisions, so steer must
// leave those fields at their defaults too.
Decision made(uint16_t buttons, std::optional<ForcedInput> forced = std::nullopt) {
    Decision decision;
    decision.forced = forced;
    decision.buttons = buttons;
    return decision;
}

// The low 16 bits of the count become the signed frame count and the high 16 are ORed into the
// buttons. 70000 is 0x11170: the 1 turns 0x0010 into 0x0011 and 0x1170 is 4464. 40000 has no high
// half but reads as -25536 in 16 bits.
TEST(SteeringForcedInput, FromCountKeepsTheHighHalfInTheButtons) {
    EXPECT_EQ(ForcedInput::from_count(0x0020, 38), (ForcedInput{0x0020, 38}));
    EXPECT_EQ(ForcedInput::from_count(0x0020, -1), (ForcedInput{0xFFFF, -1}));
    EXPECT_EQ(ForcedInput::from_count(0x0010, 70000), (ForcedInput{0x0011, 4464}));
    EXPECT_EQ(ForcedInput::from_count(0x0010, 40000), (ForcedInput{0x0010, -25536}));
}

// The last argument is added after the division: 1000 / 16 gives 62, plus 1 is 63. The smallest
// int is refused with divisor -1 because its quotient does not fit.
TEST(SteeringForcedInput, TurnDividesTowardZero) {
    EXPECT_EQ(ForcedInput::turn(0x0020, 1000, 16, 1).value(), (ForcedInput{0x0020, 63}));
    EXPECT_EQ(ForcedInput::turn(0x0080, -1000, 16, 0).value(), (ForcedInput{0xFFFF, -62}));
    EXPECT_EQ(ForcedInput::turn(0x0080, -2147483647 - 1, 1, 0).value(), (ForcedInput{0x8080, 0}));
    EXPECT_EQ(ForcedInput::turn(0x0020, 5, 0, 0).error(), "Morvek 2 AI cannot turn at zero speed");
    EXPECT_EQ(ForcedInput::turn(0x0020, -2147483647 - 1, -1, 0).error(), "Morvek 2 AI cannot turn at zero speed");
}

// Blocked with no floor ahead: the quick-turn case, with the floors beside.
Parameters edge_params(int16_t preset, bool left, bool right, int16_t speed) {
    Parameters p{.ahead_height = std::nullopt, .turn_speed = speed};
    p.blocked = true, p.preset = preset, p.left_floor = left, p.right_floor = right;
    return p;
}

TEST(SteeringSteer, TurnsWalksAndQuickTurns) {
    struct Case {
        std::string name;
        int32_t dx, dz;
        Parameters params;
        Decision decision;
    };
    // Turn speed 16: a turn beyond 32 presses a side, within 48 walks.
    const Parameters idle{.ahead_height = 0, .turn_speed = 16};
    auto with = [&](auto change) {
        Parameters p = idle;
        change(p);
        return p;
    };
    // At speed 16, preset 47 is over 32 and under 48, so it gives side 0x20 plus walk 0x10; 48
    // gives the side alone. The quick-turn counts fit 600 / speed + 1: 38 at 16, 1 at 700 and -599
    // at -1, whose high half sets all the buttons.
    const std::vector<Case> cases = {
        {"zero offset, small preset walks", 0, 0, with([](Parameters& p) { p.preset = 47; }), made(0x0030)},
        {"zero offset, preset within twice", 0, 0, with([](Parameters& p) { p.preset = -32; }), made(0x0010)},
        {"zero offset, large preset turns", 0, 0, with([](Parameters& p) { p.preset = 48; }), made(0x0020)},
        {"negative preset turns left", 0, 0, with([](Parameters& p) { p.preset = -33; }), made(0x0090)},
        {"goal straight ahead", 0, 1000, with([](Parameters& p) { p.yaw = 2048, p.preset = 1000; }),
         made(0x0010)},
        {"goal behind", 0, -1000, with([](Parameters& p) { p.yaw = 2048; }), made(0x0020)},
        {"quick turn right", 0, 0, edge_params(100, false, true, 16), made(0x0020, ForcedInput{0x0020, 38})},
        {"quick turn left", 0, 0, edge_params(-100, true, false, 16), made(0x0080, ForcedInput{0x0080, 38})},
        {"no floor on the turning side", 0, 0, edge_params(100, true, false, 16), {}},
        {"walking ahead, no side", 0, 0, edge_params(0, true, true, 16), {}},
        {"aware: no quick turn", 0, 0, with([&](Parameters& p) { p = edge_params(100, false, true, 16), p.aware = true; }),
         made(0x0020)},
        {"pending forced: no quick turn", 0, 0, with([&](Parameters& p) { p = edge_params(100, false, true, 16), p.forced = true; }),
         made(0x0020)},
        {"floor ahead: no quick turn", 0, 0, with([&](Parameters& p) { p = edge_params(100, false, true, 16), p.ahead_height = 5; }),
         made(0x0020)},
        {"fast turner: one frame", 0, 0, edge_params(2000, false, true, 700), made(0x0030, ForcedInput{0x0020, 1})},
        {"negative speed holds every button", 0, 0, edge_params(100, false, true, -1),
         made(0x0020, ForcedInput{0xFFFF, -599})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto decision = steer(c.dx, c.dz, c.params, synthetic_math());
        ASSERT_TRUE(decision.ok()) << decision.error();
        EXPECT_EQ(decision.value(), c.decision);
    }
    EXPECT_EQ(steer(0, 0, edge_params(100, false, true, 0), synthetic_math()).error(),
              "Morvek 2 AI cannot turn at zero speed");
    // Only the quick turn divides.
    EXPECT_EQ(steer(0, 0, with([](Parameters& p) { p.turn_speed = 0, p.preset = 5; }), synthetic_math()).value(),
              made(0x0020));
}

}  // namespace
}  // namespace morvek_core::morvek2::ai::steering
