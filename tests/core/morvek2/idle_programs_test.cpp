#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "core/morvek2/ai/patrol.h"
#include "core/morvek2/ai/sentry.h"
#include "core/morvek2/ai/sleep.h"
#include "core/morvek2/ai/wander.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::ai {
namespace {

using math::Vector3;

sentry::Step press(uint16_t buttons) { return sentry::Step{.buttons = buttons, .motion = std::nullopt}; }

TEST(Morvek2Patrol, WaypointsIncludeTheClosingOne) {
    const morvek_assets::morvek2::layout::Waypoint layout[] = {{100, -200, 1, 30}, {300, 400, 4, 0}};
    const patrol::Patrol route = patrol::Patrol::create(layout, {7, 0, -9});
    EXPECT_EQ(route.waypoints(), (std::vector<std::pair<int32_t, int32_t>>{{100, -200}, {300, 400}, {7, -9}}));
    EXPECT_TRUE(patrol::Patrol::create({}, {7, 0, -9}).waypoints().empty());
}

TEST(Morvek2Sentry, LooksAroundAndStands) {
    using sentry::Begin;
    using sentry::Turning;
    using sentry::Waiting;
    // Seed 3's first draw has bit 16 set and its second gives the pause 189;
    // seed 2's first has it clear and then 191. Seed 0's first draw has bits
    // 16-20 clear, seed 1's not.
    struct Case {
        std::string name;
        sentry::Sentry before;
        int16_t motion;
        int16_t health;
        int16_t turn_speed;
        uint32_t seed;
        std::optional<sentry::Step> step;  // none: the zero-speed message
        sentry::Sentry after;
        uint64_t draws;
    };
    const std::vector<Case> cases = {
        {"the idle motion stops everything", Waiting{93}, 1799, 10, 8, 0, sentry::Step{}, Waiting{93}, 0},
        {"zero speed fails after the first draw", Begin{}, 0, 10, 0, 3, std::nullopt, Begin{}, 1},
        {"speed 8 turns right for 129", Begin{}, 0, 10, 8, 3, press(0x0020), Turning{129, 189}, 2},
        {"speed 8 turns left on bit 16 clear", Begin{}, 0, 10, 8, 2, press(0x0080), Turning{129, 191}, 2},
        {"256 kept as 0 turns for one frame", Begin{}, 0, 10, 4, 3, press(0x0020), Turning{1, 189}, 2},
        {"-1 kept as 255 stands at once", Begin{}, 0, 10, -600, 3, press(0x0020), Waiting{189}, 2},
        {"turning holds the pad", Turning{5, 190}, 0, 10, 8, 0, press(0x4321), Turning{4, 190}, 0},
        {"the last turning frame", Turning{1, 190}, 0, 10, 8, 0, press(0x4321), Waiting{190}, 0},
        {"standing ends", Waiting{1}, 0, 10, 8, 0, sentry::Step{}, Begin{}, 0},
        {"idle chance at 92", Waiting{93}, 0, 10, 8, 0, sentry::Step{0, 1799}, Waiting{92}, 1},
        {"idle chance missed", Waiting{93}, 0, 10, 8, 1, sentry::Step{}, Waiting{92}, 1},
        {"no chance for the dead", Waiting{93}, 0, 0, 8, 0, sentry::Step{}, Waiting{92}, 0},
        {"no chance elsewhere", Waiting{94}, 0, 10, 8, 0, sentry::Step{}, Waiting{93}, 0},
        // The watch program's item rule leaves a stand of 0: it wraps to 255.
        {"a stand of 0 wraps", Waiting{0}, 0, 10, 8, 0, sentry::Step{}, Waiting{255}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sentry::Sentry state = c.before;
        random::Random random(c.seed);
        const Result<sentry::Step> step = sentry::update(state, c.motion, c.health, c.turn_speed, 0x4321, random);
        if (c.step) {
            ASSERT_TRUE(step.ok()) << step.error();
            EXPECT_EQ(step.value(), *c.step);
        } else {
            EXPECT_EQ(step.error(), "Morvek 2 sentry cannot turn at zero speed");
        }
        EXPECT_EQ(state, c.after);
        EXPECT_EQ(random.calls, c.draws);
    }
}

TEST(Morvek2Wander, RandomTurnOfSevenHundred) {
    // Seed 3's draw has bit 16 set, seed 2's not.
    struct Case {
        int16_t turn_speed;
        uint32_t seed;
        steering::ForcedInput forced;
    };
    for (const Case& c : {Case{8, 3, {0x0020, 87}}, Case{8, 2, {0x0080, 87}}, Case{700, 3, {0x0020, 1}},
                          Case{701, 3, {0x0020, 0}}, Case{-7, 2, {0xFFFF, -100}}}) {
        SCOPED_TRACE(c.turn_speed);
        random::Random random(c.seed);
        EXPECT_EQ(wander::random_turn(c.turn_speed, random).value(), c.forced);
        EXPECT_EQ(random.calls, 1u);
    }
    random::Random random(3);
    EXPECT_EQ(wander::random_turn(0, random).error(), "Morvek 2 AI cannot turn at zero speed");
    EXPECT_EQ(random.calls, 0u);
}

TEST(Morvek2Sleep, DozesAtHomeOrAfterAWhileAwayAndWakesToTheAlarm) {
    using sentry::Begin;
    using sentry::Waiting;
    struct Case {
        std::string name;
        int32_t x;             // the guard's distance from home along X
        int16_t motion;
        int16_t loops;
        uint32_t flags;
        bool alarm;
        int16_t wait;
        sentry::Sentry before;
        uint32_t seed;
        sleep::Step step;
        int16_t wait_after;
        std::vector<int16_t> changes;
        bool remembers;  // `destination` set to the guard's position
        uint64_t draws;
    };
    // Awake rows look around from `Begin` with seed 3: Right, two draws.
    const sleep::Step looks{0x0020, false};
    const std::vector<Case> cases = {
        {"home, looped: dozes", 4999, 0, 1, 0, false, 5, Begin{}, 3, {0, true}, 5, {1804}, false, 0},
        {"home, idle motion 256 looped: dozes", 0, 256, 3, 0, false, 5, Begin{}, 3, {0, true}, 5, {1804}, false, 0},
        {"home, not looped yet", 0, 0, 0, 0, false, 5, Begin{}, 3, looks, 5, {}, false, 2},
        {"home, never during the alarm", 0, 0, 1, 0, true, 5, Begin{}, 3, looks, 5, {}, false, 2},
        {"home, 0x100 keeps it awake", 0, 0, 1, 0x100, false, 5, Begin{}, 3, looks, 0, {}, false, 2},
        {"away, counting", 5000, 0, 1, 0, false, 450, Begin{}, 3, looks, 451, {}, false, 2},
        {"away, 451 idle frames: dozes", 5000, 0, 0, 0, false, 451, Begin{}, 3, {0, true}, 0, {1804}, false, 0},
        {"away, the alarm keeps counting", 5000, 0, 1, 0, true, 451, Begin{}, 3, looks, 452, {}, false, 2},
        {"away, 0x100 resets", -5000, 0, 1, 0x100, false, 451, Begin{}, 3, looks, 0, {}, false, 2},
        {"away, not idle: nothing counts", 5000, 5, 1, 0, false, 451, Begin{}, 3, looks, 451, {}, false, 2},
        {"asleep", 0, 1804, 1, 0, false, 5, Begin{}, 3, {0, true}, 5, {}, false, 0},
        {"asleep, the alarm wakes it", 0, 1804, 1, 0, true, 5, Begin{}, 3, {0x2000, false}, 5, {}, true, 0},
        {"asleep, 0x40000 wakes it", 0, 1804, 1, 0x40000, false, 5, Begin{}, 3, {0x2000, false}, 5, {}, true, 0},
        {"awake, the sentry's idle motion", 0, 5, 1, 0, false, 5, Waiting{93}, 0, {0, false}, 5, {1799}, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        actor::Actor guard = morvek_test::control_actor(morvek_test::kControlGuard, {c.x, 0, 300});
        guard.motion.action = c.motion;
        guard.motion.loops = c.loops;
        guard.flags = c.flags;
        guard.health = 10;
        guard.turn = 8;
        sleep::Sleep sleep{c.wait, c.before};
        random::Random random(c.seed);
        Vector3<int32_t> destination{1, 2, 3};
        std::vector<int16_t> changes;
        const auto change_motion = [&](int16_t motion) -> Status {
            changes.push_back(motion);
            guard.motion.action = motion;
            return {};
        };
        const Result<sleep::Step> step = sleep.update(guard, {0, -40, 0}, c.alarm, destination, random, change_motion);
        ASSERT_TRUE(step.ok()) << step.error();
        EXPECT_EQ(step.value(), c.step);
        EXPECT_EQ(sleep.wait, c.wait_after);
        EXPECT_EQ(changes, c.changes);
        EXPECT_EQ(destination, c.remembers ? guard.position : (Vector3<int32_t>{1, 2, 3}));
        EXPECT_EQ(random.calls, c.draws);
    }
}

TEST(Morvek2Sleep, MessagesArePassedOn) {
    actor::Actor guard = morvek_test::control_actor(morvek_test::kControlGuard, {0, 0, 0});
    guard.motion.action = 0;
    guard.motion.loops = 1;
    Vector3<int32_t> destination{};
    random::Random random(1);
    sleep::Sleep sleep;
    EXPECT_EQ(sleep.update(guard, {}, false, destination, random, [](int16_t) -> Status {
                       return morvek_assets::fail("no clip");
                   }).error(),
              "no clip");
    // Awake with a turn speed of 0.
    guard.motion.loops = 0;
    guard.turn = 0;
    EXPECT_EQ(sleep.update(guard, {}, false, destination, random, [](int16_t) -> Status { return {}; }).error(),
              "Morvek 2 sentry cannot turn at zero speed");
}

TEST(Morvek2Sleep, ALongNightIsTheSameRunTwiceAndFromASavedState) {
    // Four guards, some at home and some away, some sleeping through an
    // alarm from frame 1000 to 1200; each frame's buttons and the states'
    // bytes are logged.
    auto run = [](size_t frames, std::optional<size_t> save_at) {
        std::vector<actor::Actor> guards;
        std::vector<sleep::Sleep> sleeps(4);
        for (int32_t i = 0; i < 4; ++i) {
            actor::Actor& g = guards.emplace_back(
                morvek_test::control_actor(morvek_test::kControlGuard, {i * 3000, 0, 0}));
            g.motion.action = int16_t(i % 2 == 0 ? 0 : 256);
            g.motion.loops = int16_t(i % 3);
            g.turn = int16_t(4 + 4 * i);
            g.health = 10;
        }
        random::Random random(99);
        morvek_assets::Bytes log;
        for (size_t frame = 0; frame < frames; ++frame) {
            if (save_at && frame == *save_at) {
                sleeps = morvek_assets::codec::decode<std::vector<sleep::Sleep>>(morvek_assets::codec::encode(sleeps))
                             .value();
                random = morvek_assets::codec::decode<random::Random>(morvek_assets::codec::encode(random)).value();
            }
            const bool alarm = frame >= 1000 && frame < 1200;
            for (size_t i = 0; i < 4; ++i) {
                actor::Actor& g = guards[i];
                Vector3<int32_t> destination{};
                const auto change_motion = [&](int16_t motion) -> Status {
                    g.motion.action = motion;
                    g.motion.loops = 0;
                    return {};
                };
                const sleep::Step step = sleeps[i].update(g, {}, alarm, destination, random, change_motion).value();
                if (step.buttons == 0x2000) g.motion.action = 0;  // woken
                if (frame % 40 == 0 && g.motion.action != 1804) ++g.motion.loops;
                log.push_back(uint8_t(step.buttons >> 8));
                log.push_back(uint8_t(step.buttons));
                log.push_back(uint8_t(step.asleep));
            }
        }
        const morvek_assets::Bytes state = morvek_assets::codec::encode(sleeps);
        log.insert(log.end(), state.begin(), state.end());
        return std::pair{log, random.calls};
    };
    const auto first = run(1500, std::nullopt);
    EXPECT_EQ(run(1500, std::nullopt), first);
    EXPECT_EQ(run(1500, 750), first);
    EXPECT_GT(first.second, 0u);
}

}  // namespace
}  // namespace morvek_core::morvek2::ai
