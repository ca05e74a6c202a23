/*
 * Steps the four idle programs, sentry, sleep, patrol and wander, one frame at a time and checks
 * the pad buttons they answer with, the state they leave and how many random draws they spent. The
 * draw count is part of the contract because guards share one generator, so one extra draw shifts
 * what the later ones get. Tables of cases set up an actor, a state and a seed, call update once
 * and compare the result. Sleep hands its awake frames to the sentry's logic, while patrol and
 * wander read the ground ahead and the blocked flag from a combat context. Long runs then replay
 * many frames with and without a trip through the codec.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "core/morvek2/ai/patrol.h"
#include "core/morvek2/ai/sentry.h"
#include "core/morvek2/ai/sleep.h"
#include "core/morvek2/ai/wander.h"
#include "core/morvek2/ai/combat/context.h"
#include "core/morvek2/ai/steering.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::ai {
namespace {

using math::Vector3;

// An answer that presses buttons and asks for no motion. In the tables 0x0010 walks forward,
// 0x0020 turns right and 0x0080 turns left, and they combine: 0x0090 is forward and left in the
// same frame.
sentry::Step press(uint16_t buttons) { return sentry::Step{.buttons = buttons, .motion = std::nullopt}; }

// The route is the layout's points plus one more at the place the guard was created, here (7, -9)
// with the height dropped, so that walking it leads back to the start. A layout without points
// gets no closing waypoint either, which keeps an empty route empty.
TEST(Morvek2Patrol, WaypointsIncludeTheClosingOne) {
    const morvek_assets::morvek2::layout::Waypoint layout[] = {{100, -200, 1, 30}, {300, 400, 4, 0}};
    const patrol::Patrol route = patrol::Patrol::create(layout, {7, 0, -9});
    EXPECT_EQ(route.waypoints(), (std::vector<std::pair<int32_t, int32_t>>{{100, -200}, {300, 400}, {7, -9}}));
    EXPECT_TRUE(patrol::Patrol::create({}, {7, 0, -9}).waypoints().empty());
}

// The state goes from Begin through Turning to Waiting and back to Begin. Begin spends two draws,
// the first for the direction and the second for the pause that Turning carries along until the
// stand starts. With speed 0 the failure falls between the two, so the state stays Begin and one
// draw is gone.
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
        // The turn lasts 1024 / speed + 1 frames, kept in 8 bits: speed 8 gives 129, speed 4 gives
        // 257 kept as 1, and -600 gives -1 + 1 = 0, which skips Turning and goes straight to
        // Waiting.
        int16_t turn_speed;
        uint32_t seed;
        std::optional<sentry::Step> step;  // none: the zero-speed message
        sentry::Sentry after;
        uint64_t draws;
    };
    // Waiting is counted down first and the new count is tested, so 93 becomes 92 and takes the
    // idle chance, while 94 becomes 93 and draws nothing. The chance costs one draw, and a guard
    // with health 0 does not spend it. Motion 1799 is the idle motion; while it plays the count
    // stands still too.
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
        // The state is changed in place. 0x4321 stands for the buttons held on the pad; the
        // turning rows expect exactly this value back, which shows that a running turn repeats the
        // pad instead of choosing a direction again.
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

// The forced turn lasts 700 / speed frames, rounded toward zero: 700 / 8 = 87, 700 / 700 = 1 and
// 700 / 701 = 0. A speed of -7 gives -100 frames, and then the held value is 0xFFFF, neither of
// the two turn buttons.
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
    // Here speed 0 is refused before any draw, unlike the sentry, which has already spent one.
    // Moving either check would shift the random stream for whoever draws next.
    EXPECT_EQ(wander::random_turn(0, random).error(), "Morvek 2 AI cannot turn at zero speed");
    EXPECT_EQ(random.calls, 0u);
}

// Falling asleep is decided before looking around, so a row that dozes spends no draws and leaves
// the sentry state alone. At home it takes an idle motion, 0 or 256, that has looped at least
// once. Away from home the loops do not matter; the wait counter decides instead. Waking presses
// 0x2000 for the frame and also draws nothing.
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
        // Counts idle frames away from home. A count of 450 becomes 451 and the guard stays awake;
        // from 451 the next frame dozes and sets it to 0. During the alarm it goes on to 452
        // without dozing. Flag 0x100 sets it to 0 at home as well as away, while other frames at
        // home leave it as it was.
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
        // Home is measured on each axis by itself. The guard stands 300 off along Z, so at x =
        // 4999 the straight distance is about 5008, yet the row still counts as home; x = 5000 and
        // x = -5000 are both away.
        actor::Actor guard = morvek_test::control_actor(morvek_test::kControlGuard, {c.x, 0, 300});
        guard.motion.action = c.motion;
        guard.motion.loops = c.loops;
        guard.flags = c.flags;
        guard.health = 10;
        guard.turn = 8;
        sleep::Sleep sleep{c.wait, c.before};
        random::Random random(c.seed);
        // A value no row's guard stands on, so a write to the destination shows. It has to change
        // only in the two rows where the guard is woken, and then to the guard's own position.
        Vector3<int32_t> destination{1, 2, 3};
        std::vector<int16_t> changes;
        // Records each requested motion and applies it to the actor, as a caller would. An empty
        // list in a row therefore proves that no motion was asked for: a guard already in 1804
        // does not ask for it again. The sentry's wish for 1799 comes through this callback too,
        // not in the returned step.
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

// Both ways to fail have to reach the caller with their text unchanged. The guard stands at home
// with one loop done, so the first update tries to doze and gets the callback's own message back.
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
    // The failing callback left the motion at 0, so with no loops done the guard is awake and goes
    // on to look around. The default sentry state starts a turn, which speed 0 refuses.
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
            // The trip through the codec happens at the start of a frame, before any guard has
            // drawn. The sleep states and the generator have to be replaced together: with only
            // one of them restored wrongly, later turns and pauses would part from the unbroken
            // run. The actors themselves are not encoded and simply carry on.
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
                // The sleep program only presses 0x2000 and does not change the motion itself.
                // Without this line the guard would stay in 1804 and be woken again on every frame
                // of the alarm.
                if (step.buttons == 0x2000) g.motion.action = 0;  // woken
                // Stands in for the animation, one loop every 40 frames. A motion change sets the
                // count to 0, so a guard at home has to finish a new loop before it may doze
                // again.
                if (frame % 40 == 0 && g.motion.action != 1804) ++g.motion.loops;
                log.push_back(uint8_t(step.buttons >> 8));
                log.push_back(uint8_t(step.buttons));
                log.push_back(uint8_t(step.asleep));
            }
        }
        const morvek_assets::Bytes state = morvek_assets::codec::encode(sleeps);
        log.insert(log.end(), state.begin(), state.end());
        // The draw count goes along with the log, so two runs that press the same buttons but
        // spend different numbers of draws still compare as different.
        return std::pair{log, random.calls};
    };
    const auto first = run(1500, std::nullopt);
    EXPECT_EQ(run(1500, std::nullopt), first);
    EXPECT_EQ(run(1500, 750), first);
    // Equal runs would prove little if no guard had ever looked around, so at least one draw is
    // required.
    EXPECT_GT(first.second, 0u);
}

using behavior::Decision;
using morvek_test::CombatStage;
using morvek_test::Draw;
using morvek_test::seed_where;
namespace draw = morvek_test::draw;

// The two builders keep this frame's buttons apart from a forced input, which is held for a number
// of frames from here on. A guard that is blocked gets forced_turn with 0 as its buttons: it stops
// pressing now and turns through the forced input alone.
Decision press_buttons(uint16_t buttons) { return Decision{.motion = std::nullopt, .forced = std::nullopt, .buttons = buttons}; }
Decision forced_turn(uint16_t buttons, uint16_t held, int16_t frames) {
    return Decision{.motion = std::nullopt, .forced = steering::ForcedInput{held, frames}, .buttons = buttons};
}

// The yaw from which the offset (dx, dz) lies straight ahead.
uint16_t facing_toward(const CombatStage& stage, int32_t dx, int32_t dz) {
    // A full circle is 4096 units and the yaw lies half a circle from the bearing. The offset (0,
    // 5000) has bearing 0 and so yaw 2048, which is why the patrol rows write headings as 2048
    // plus or minus something. The mask wraps a sum of 4096 to 0.
    const int16_t bearing = stage.resources.math.atan2(dx, dz).value();
    return uint16_t(bearing + 2048) & 0x0FFF;
}

// A guard at the origin with the ground `ahead`, facing `yaw` or else the
// offset (dx, dz), its generator showing `draws`.
CombatStage calm_stage(const navigation::Ground& ahead, int16_t speed, uint32_t flags, int16_t motion,
                       std::optional<uint16_t> yaw, int32_t dx, int32_t dz, const std::vector<Draw>& draws) {
    CombatStage stage = CombatStage::create();
    stage.ahead = ahead;
    actor::Actor& guard = stage.actor();
    guard.turn = speed;
    guard.flags = flags;
    guard.motion.action = motion;
    // An empty yaw asks for the facing toward the offset, while a yaw of 0 is a real heading, used
    // by the wander row that has to turn toward a goal along X.
    guard.rotation.y = int16_t(yaw ? *yaw : facing_toward(stage, dx, dz));
    stage.random = random::Random(seed_where(draws));
    return stage;
}

// Tests bits 16 to 30 of a draw, a number from 0 to 32767. The predicate is captured by copy
// because the Draw is kept in a table and called long after this function has returned.
Draw r15_is(std::function<bool(uint32_t)> holds) {
    return {[holds](uint32_t s) { return holds((s >> 16) & 0x7FFF); }};
}
// Patrol spends a draw on the idle chance in each frame it runs, before it looks at turning,
// waiting or walking. Rows that are about something else start with this one, so that the idle
// motion does not cut them short.
const Draw kNoIdle = draw::r15_multiple(18000, false);

// The order inside a frame shows in what a row leaves behind. The idle chance comes first, and a
// hit returns with the wait uncounted. A wrong index fails next, with the wait still untouched.
// Then turning runs down, and only after it the wait, which goes on falling below 0 while the
// guard walks. Unlike the sentry, a patrolling guard with health 0 still spends the idle draw, and
// only the motion is withheld.
TEST(Morvek2Patrol, OneFrame) {
    // The guard at the origin, turn speed 16, walks to the single waypoint
    // (x, z) unless the row says otherwise; `yaw` 0 means facing it.
    struct Case {
        std::string name;
        int32_t x, z;
        std::optional<uint16_t> yaw;  // none: face the waypoint
        patrol::Waypoint point;       // x and z filled from the row
        uint64_t next;
        int16_t wait;
        // Frames left of the turn made on arrival, kept in 8 bits. At speed 16 a quarter turn is
        // 1024 / 16 + 1 = 65 and half a turn 2048 / 16 + 1 = 129, but at speed 4 a quarter turn is
        // 257 and is kept as 1.
        uint8_t turning;
        int16_t speed;
        uint32_t flags;
        // The drop to the floor ahead and the floor's attribute bits. An edge is a drop of more
        // than 4000 or ground such as water, so 4001 turns the guard away and 4000 does not. A
        // missing floor is not an edge.
        navigation::Ground ahead;
        int16_t health;
        int16_t motion;
        std::vector<Draw> draws;
        std::optional<Decision> decision;  // none: `error`
        std::string error;
        uint64_t next_after;
        int16_t wait_after;
        uint8_t turning_after;
    };
    const navigation::Ground flat{0, 0}, deep{4001, 0}, shallow{4000, 0}, water{0, 0x0200}, gap{std::nullopt, 0};
    const patrol::Waypoint stop{0, 0, patrol::Turn::None, 30};
    const Draw right = draw::bit16(), left = draw::bit16(false);
    // 1024 turned by 16 a frame takes 65 frames; half a turn 129.
    const std::vector<Case> cases = {
        {"the idle motion stops it without a draw", 0, 5000, {}, stop, 0, 0, 0, 16, 0, flat, 10, 1799, {},
         Decision{}, "", 0, 0, 0},
        {"one frame in 18000 starts the idle motion", 0, 5000, {}, stop, 0, 0, 0, 16, 0, flat, 10, 0,
         {draw::r15_multiple(18000)}, Decision{.motion = 1799, .forced = std::nullopt, .buttons = 0}, "", 0, 0, 0},
        {"not for the dead", 0, 5000, {}, stop, 0, 0, 0, 16, 0, flat, 0, 0, {draw::r15_multiple(18000)},
         press_buttons(0x0010), "", 0, -1, 0},
        {"next past the route fails after the draw", 0, 5000, {}, stop, 1, 0, 0, 16, 0, flat, 10, 0, {kNoIdle},
         std::nullopt, "Invalid Morvek 2 patrol waypoint", 1, 0, 0},
        {"turning holds the pad and draws", 0, 5000, {}, stop, 0, 4, 3, 16, 0, flat, 10, 0, {kNoIdle},
         press_buttons(0x4321), "", 0, 4, 2},
        {"waiting stands and draws", 0, 5000, {}, stop, 0, 4, 0, 16, 0, flat, 10, 0, {kNoIdle}, Decision{}, "", 0, 3,
         0},
        {"walking counts the wait below 0", 0, 5000, {}, stop, 0, -5, 0, 16, 0, flat, 10, 0, {kNoIdle},
         press_buttons(0x0010), "", 0, -6, 0},
        {"the wait wraps at -32768", 0, 5000, {}, stop, 0, -32768, 0, 16, 0, flat, 10, 0, {kNoIdle},
         press_buttons(0x0010), "", 0, 32767, 0},
        {"a little off the heading walks and turns", 0, 5000, 2048 + 100, stop, 0, 0, 0, 16, 0, flat, 10, 0,
         {kNoIdle}, press_buttons(0x0090), "", 0, -1, 0},
        {"300 off still walks", 0, 5000, 2048 - 300, stop, 0, 0, 0, 16, 0, flat, 10, 0, {kNoIdle},
         press_buttons(0x0030), "", 0, -1, 0},
        {"301 off turns on the spot", 0, 5000, 2048 - 301, stop, 0, 0, 0, 16, 0, flat, 10, 0, {kNoIdle},
         press_buttons(0x0020), "", 0, -1, 0},
        {"within the turn speed walks straight", 0, 5000, 2048 + 16, stop, 0, 0, 0, 16, 0, flat, 10, 0, {kNoIdle},
         press_buttons(0x0010), "", 0, -1, 0},
        {"blocked while turning: a forced turn right", 0, 5000, 2048 - 301, stop, 0, 0, 0, 16, 0x8000, flat, 10, 0,
         {kNoIdle, right}, forced_turn(0, 0x0020, 37), "", 0, -1, 0},
        {"blocked while turning: a forced turn left", 0, 5000, 2048 - 301, stop, 0, 0, 0, 16, 0x40000, flat, 10, 0,
         {kNoIdle, left}, forced_turn(0, 0x0080, 37), "", 0, -1, 0},
        {"blocked walking straight walks on", 0, 5000, {}, stop, 0, 0, 0, 16, 0x8000, flat, 10, 0, {kNoIdle},
         press_buttons(0x0010), "", 0, -1, 0},
        {"blocked, 0x400000 keeps turning", 0, 5000, 2048 - 301, stop, 0, 0, 0, 16, 0x408000, flat, 10, 0,
         {kNoIdle}, press_buttons(0x0020), "", 0, -1, 0},
        {"blocked at speed 0 fails before the second draw", 0, 5000, 2048 - 301, stop, 0, 0, 0, 0, 0x8000, flat, 10,
         0, {kNoIdle}, std::nullopt, "Morvek 2 patrol cannot turn at zero speed", 0, -1, 0},
        {"a deep drop ahead: a forced turn by a draw", 0, 5000, {}, stop, 0, 0, 0, 16, 0, deep, 10, 0,
         {kNoIdle, left}, forced_turn(0x0080, 0x0080, 68), "", 0, -1, 0},
        {"water ahead: a forced turn by a draw", 0, 5000, {}, stop, 0, 0, 0, 16, 0, water, 10, 0, {kNoIdle, right},
         forced_turn(0x0020, 0x0020, 68), "", 0, -1, 0},
        {"an edge while turning keeps its buttons without a draw", 0, 5000, 2048 - 100, stop, 0, 0, 0, 16, 0, deep,
         10, 0, {kNoIdle}, forced_turn(0x0030, 0x0020, 68), "", 0, -1, 0},
        {"a drop of 4000 is walked into", 0, 5000, {}, stop, 0, 0, 0, 16, 0, shallow, 10, 0, {kNoIdle},
         press_buttons(0x0010), "", 0, -1, 0},
        {"no floor ahead is no edge", 0, 5000, {}, stop, 0, 0, 0, 16, 0, gap, 10, 0, {kNoIdle},
         press_buttons(0x0010), "", 0, -1, 0},
        {"no edge within 3000", 0, 3000, {}, stop, 0, 0, 0, 16, 0, deep, 10, 0, {kNoIdle}, press_buttons(0x0010),
         "", 0, -1, 0},
        {"an edge just beyond 3000", 0, 3010, {}, stop, 0, 0, 0, 16, 0, deep, 10, 0, {kNoIdle, right},
         forced_turn(0x0020, 0x0020, 68), "", 0, -1, 0},
        {"0x2000 ignores edges", 0, 5000, {}, stop, 0, 0, 0, 16, 0x2000, deep, 10, 0, {kNoIdle},
         press_buttons(0x0010), "", 0, -1, 0},
        {"far beyond 32766 on an axis still walks", 40000, 0, {}, stop, 0, 0, 0, 16, 0, flat, 10, 0, {kNoIdle},
         press_buttons(0x0010), "", 0, -1, 0},
        {"arrival at 500 with a stand", 300, 400, {}, stop, 0, 0, 0, 16, 0, flat, 10, 0, {kNoIdle},
         press_buttons(0), "", 1, 30, 0},
        {"a pause of 0 passes whatever its turn", 0, 0, {}, {0, 0, patrol::Turn::Back, 0}, 0, 0, 0, 16, 0, flat, 10,
         0, {kNoIdle}, Decision{}, "", 1, -1, 0},
        {"left a quarter turn", 0, 0, {}, {0, 0, patrol::Turn::Left, 30}, 0, 0, 0, 16, 0, flat, 10, 0, {kNoIdle},
         press_buttons(0x0080), "", 1, 30, 65},
        {"right a quarter turn", 0, 0, {}, {0, 0, patrol::Turn::Right, 30}, 0, 0, 0, 16, 0, flat, 10, 0, {kNoIdle},
         press_buttons(0x0020), "", 1, 30, 65},
        {"back half a turn", 0, 0, {}, {0, 0, patrol::Turn::Back, 30}, 0, 0, 0, 16, 0, flat, 10, 0, {kNoIdle},
         press_buttons(0x0020), "", 1, 30, 129},
        {"257 frames kept as 1", 0, 0, {}, {0, 0, patrol::Turn::Left, 30}, 0, 0, 0, 4, 0, flat, 10, 0, {kNoIdle},
         press_buttons(0x0080), "", 1, 30, 1},
        {"a turn at speed 0 fails on arrival", 0, 0, {}, {0, 0, patrol::Turn::Left, 30}, 0, 0, 0, 0, 0, flat, 10, 0,
         {kNoIdle}, std::nullopt, "Morvek 2 patrol cannot turn at zero speed", 1, -1, 0},
        {"no turn at speed 0 is fine", 0, 0, {}, stop, 0, 0, 0, 0, 0, flat, 10, 0, {kNoIdle}, press_buttons(0), "",
         1, 30, 0},
        {"the closing waypoint starts the route again", 0, 0, {}, {0, 0, patrol::Turn::None, -1}, 0, 0, 0, 16, 0,
         flat, 10, 0, {kNoIdle}, press_buttons(0), "", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CombatStage stage = calm_stage(c.ahead, c.speed, c.flags, c.motion, c.yaw, c.x, c.z, c.draws);
        stage.actor().health = c.health;
        // No turn or walk in the table produces this pattern, so getting it back proves that the
        // held pad was repeated.
        stage.actor().pad.held = 0x4321;
        patrol::Waypoint point = c.point;
        point.x = c.x;
        point.z = c.z;
        // The route has a single waypoint, so arriving moves next to 1, past its end. Only a pause
        // of -1, the mark of the closing waypoint, sets next back to 0.
        patrol::Patrol patrol{{point}, c.next, c.wait, c.turning};
        combat::Context context = stage.context();
        // Either 0x8000 or 0x40000 in the row's flags counts as blocked. The row with 0x408000 is
        // blocked as well, but 0x400000 lets it go on turning.
        context.steering.blocked = (c.flags & 0x48000) != 0;
        const Result<Decision> decision = patrol.update(context, stage.resources.math, stage.random);
        if (c.decision) {
            ASSERT_TRUE(decision.ok()) << decision.error();
            EXPECT_EQ(decision.value(), *c.decision);
        } else {
            EXPECT_EQ(decision.error(), c.error);
        }
        EXPECT_EQ(patrol.next, c.next_after);
        EXPECT_EQ(patrol.wait, c.wait_after);
        EXPECT_EQ(patrol.turning, c.turning_after);
        // The list is also the exact count: a predicate that update never reached fails the row
        // just as an unlisted draw does.
        EXPECT_EQ(stage.random.calls, c.draws.size());
    }
}

// An empty route returns before the idle chance, so such a guard leaves the shared generator
// alone.
TEST(Morvek2Patrol, EmptyRouteDoesNothing) {
    CombatStage stage = CombatStage::create();
    patrol::Patrol patrol;
    combat::Context context = stage.context();
    EXPECT_EQ(patrol.update(context, stage.resources.math, stage.random).value(), Decision{});
    EXPECT_EQ(stage.random.calls, 0u);
}

TEST(Morvek2Patrol, WalksARouteOfThreeWaypointsAndStartsAgain) {
    // The guard is put on each waypoint in turn: the arrival frame, then
    // the turn held, then the stand, then the next arrival.
    const morvek_assets::morvek2::layout::Waypoint layout[] = {
        {0, 4000, 1, 10}, {4000, 4000, 2, 0}, {4000, 0, 4, 5}};
    CombatStage stage = CombatStage::create();
    stage.random = random::Random(1);
    stage.actor().pad.held = 0x0080;
    patrol::Patrol patrol = patrol::Patrol::create(layout, {0, 0, 0});
    ASSERT_EQ(patrol.route.size(), 4u);
    EXPECT_EQ(patrol.route.back(), (patrol::Waypoint{0, 0, patrol::Turn::None, -1}));
    struct Arrival {
        uint64_t next;
        uint16_t buttons;
        uint64_t frames;  // to the next arrival
    };
    // Left 1024 / 16 + 1 = 65 frames held, 10 standing; the pause of 0 passes
    // at once; Back 129 held and 5 standing; the closing waypoint stands 0.
    const std::vector<Arrival> expected = {{1, 0x0080, 1 + 65 + 10}, {2, 0x0000, 1}, {3, 0x0020, 1 + 129 + 5},
                                           {0, 0x0000, 1}, {1, 0x0080, 1 + 65 + 10}};
    uint64_t frames = 0;
    for (const Arrival& a : expected) {
        SCOPED_TRACE(a.next);
        // Taken before update moves next on. The guard is placed exactly on the point, so the
        // first update is the arrival, whatever way it faces.
        const patrol::Waypoint& point = patrol.route[patrol.next];
        stage.actor().position = {point.x, 0, point.z};
        combat::Context context = stage.context();
        const Decision arrival = patrol.update(context, stage.resources.math, stage.random).value();
        uint64_t taken = 1;
        // Turning and standing run one after the other, so the frames add up: 1 + 65 + 10 = 76 for
        // the first waypoint. The limit of 400 ends the loop if a count never runs out, and the
        // comparison of taken then fails.
        while ((patrol.turning > 0 || patrol.wait > 0) && taken < 400) {
            // Held turns press the pad's held buttons, stands nothing.
            const uint16_t expected = patrol.turning > 0 ? stage.actor().pad.held : 0;
            EXPECT_EQ(patrol.update(context, stage.resources.math, stage.random).value().buttons, expected);
            ++taken;
        }
        EXPECT_EQ(patrol.next, a.next);
        EXPECT_EQ(arrival.buttons, a.buttons);
        EXPECT_EQ(taken, a.frames);
        frames += taken;
    }
    // One draw on every frame, turning and standing included.
    EXPECT_EQ(stage.random.calls, frames);
}

// Each offset is a 15-bit draw modulo 8000, minus 4000, first for X and then for Z, so it runs
// from -4000 to 3999: a remainder of 0 gives -4000 and 7999 gives 3999. Home is not the origin,
// where the guard stands, which shows that the goal is measured from home. The frame that picks a
// goal presses nothing and only moves on to Walking.
TEST(Morvek2Wander, PicksAGoalWithinFourThousandOfHome) {
    struct Case {
        std::string name;
        std::vector<Draw> draws;
        int32_t low_x, high_x, low_z, high_z;  // offsets from home
    };
    const std::vector<Case> cases = {
        {"the near corner", {r15_is([](uint32_t r) { return r % 8000 < 5; }), r15_is([](uint32_t r) {
                                 return r % 8000 >= 7995;
                             })},
         -4000, -3996, 3995, 3999},
        {"the far corner", {r15_is([](uint32_t r) { return r % 8000 >= 7995; }), r15_is([](uint32_t r) {
                                return r % 8000 < 5;
                            })},
         3995, 3999, -4000, -3996},
    };
    const Vector3<int32_t> home{100, -70, 200};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CombatStage stage = CombatStage::create();
        stage.random = random::Random(seed_where(c.draws));
        wander::Wander wander = wander::Begin{};
        Vector3<int32_t> destination{};
        combat::Context context = stage.context();
        EXPECT_EQ(wander::update(wander, context, home, destination, stage.resources.math, stage.random).value(),
                  Decision{});
        EXPECT_EQ(wander, wander::Wander(wander::Walking{}));
        EXPECT_EQ(destination.y, home.y);
        EXPECT_GE(destination.x - home.x, c.low_x);
        EXPECT_LE(destination.x - home.x, c.high_x);
        EXPECT_GE(destination.z - home.z, c.low_z);
        EXPECT_LE(destination.z - home.z, c.high_z);
        EXPECT_EQ(stage.random.calls, 2u);
    }
}

// Arrival is judged per axis: 999 on both counts, 1000 on one does not. Walking then looks for an
// edge if X is more than 4000 off and Up is pressed, without a draw; otherwise, if Z is more than
// 4000 off, one draw decides whether to look. A frame that looked does not go on to the short
// stand after four loops, even if it found no edge. Turning away from an edge keeps Walking, while
// being blocked starts a stand of 120.
TEST(Morvek2Wander, WalksStandsAndTurnsAwayFromEdges) {
    using wander::Begin;
    using wander::Walking;
    using wander::Waiting;
    // The guard at the origin, turn speed 16, facing its goal (dx, dz)
    // unless `yaw` says otherwise.
    struct Case {
        std::string name;
        // Waiting holds the frames of the stand and the frames of turning within it. Both fall in
        // the same frame, 50 and 2 to 49 and 1, whereas a patrol finishes its turn before its
        // stand begins. The idle chance comes when the stand reaches 62.
        wander::Wander before;
        int32_t dx, dz;
        std::optional<uint16_t> yaw;
        int16_t speed;
        uint32_t flags;
        navigation::Ground ahead;
        int16_t loops;
        bool forced;
        int16_t motion;
        std::vector<Draw> draws;
        std::optional<Decision> decision;  // none: the zero-speed message
        wander::Wander after;
    };
    const navigation::Ground flat{0, 0}, deep{4001, 0}, lava{0, 0x0500};
    const Draw right = draw::bit16(), left = draw::bit16(false);
    // 700 / 16 = 43 frames of forced turn.
    const std::vector<Case> cases = {
        {"a forced input runs: nothing", Begin{}, 0, 5000, {}, 16, 0, flat, 0, true, 0, {}, Decision{}, Begin{}},
        {"the idle motion: nothing", Walking{}, 0, 5000, {}, 16, 0, flat, 0, false, 1799, {}, Decision{}, Walking{}},
        {"arrived within 999", Walking{}, 999, -999, {}, 16, 0, flat, 0, false, 0, {}, Decision{}, Waiting{120, 0}},
        {"1000 is not arrived", Walking{}, 1000, 0, {}, 16, 0, flat, 0, false, 0, {}, press_buttons(0x0010),
         Walking{}},
        {"blocked: a forced turn and a stand", Walking{}, 0, 5000, {}, 16, 0x8000, flat, 0, false, 0, {right},
         forced_turn(0, 0x0020, 43), Waiting{120, 0}},
        {"blocked at speed 0", Walking{}, 0, 5000, {}, 0, 0x8000, flat, 0, false, 0, {}, std::nullopt, Walking{}},
        // The edge check: along X it needs Up and no draw.
        {"far along X walking to an edge", Walking{}, 5000, 0, {}, 16, 0, deep, 0, false, 0, {left},
         forced_turn(0, 0x0080, 43), Walking{}},
        {"far along X walking, no edge: no stand after loops", Walking{}, 5000, 0, {}, 16, 0, flat, 4, false, 0, {},
         press_buttons(0x0010), Walking{}},
        {"far along both, Up: the Z draw is never made", Walking{}, 5000, 5000, {}, 16, 0, lava, 0, false, 0, {right},
         forced_turn(0, 0x0020, 43), Walking{}},
        {"far along X turning: no check, no draw", Walking{}, 5000, 0, 0, 16, 0, deep, 0, false, 0, {},
         press_buttons(0x0080), Walking{}},
        // Along Z one draw decides.
        {"far along Z, the draw checks", Walking{}, 0, 5000, {}, 16, 0, deep, 0, false, 0, {right, left},
         forced_turn(0, 0x0080, 43), Walking{}},
        {"far along Z, the draw passes", Walking{}, 0, 5000, {}, 16, 0, deep, 4, false, 0, {left},
         press_buttons(0x0010), Waiting{15, 0}},
        {"far along Z checked, 0x2000 ignores the edge", Walking{}, 0, 5000, {}, 16, 0x2000, deep, 4, false, 0,
         {right}, press_buttons(0x0010), Walking{}},
        {"4000 along Z: no draw", Walking{}, 0, 4000, {}, 16, 0, deep, 3, false, 0, {}, press_buttons(0x0010),
         Walking{}},
        {"after four loops a short stand", Walking{}, 0, 4000, {}, 16, 0, deep, 4, false, 0, {},
         press_buttons(0x0010), Waiting{15, 0}},
        // Standing.
        {"standing holds right while turning", Waiting{50, 2}, 0, 0, {}, 16, 0, flat, 0, false, 0, {},
         press_buttons(0x0020), Waiting{49, 1}},
        {"the last turning frame", Waiting{50, 1}, 0, 0, {}, 16, 0, flat, 0, false, 0, {}, press_buttons(0x0020),
         Waiting{49, 0}},
        {"the stand ends", Waiting{1, 0}, 0, 0, {}, 16, 0, flat, 0, false, 0, {}, Decision{}, Begin{}},
        {"the idle chance at 62", Waiting{63, 0}, 0, 0, {}, 16, 0, flat, 0, false, 0, {draw::thirty_second()},
         Decision{.motion = 1799, .forced = std::nullopt, .buttons = 0}, Waiting{62, 0}},
        {"the idle chance missed", Waiting{63, 0}, 0, 0, {}, 16, 0, flat, 0, false, 0,
         {draw::thirty_second(false)}, Decision{}, Waiting{62, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CombatStage stage = calm_stage(c.ahead, c.speed, c.flags, c.motion, c.yaw, c.dx, c.dz, c.draws);
        stage.actor().motion.loops = c.loops;
        wander::Wander wander = c.before;
        Vector3<int32_t> destination{c.dx, 0, c.dz};
        combat::Context context = stage.context();
        context.forced = c.forced;
        context.steering.blocked = (c.flags & 0x48000) != 0;
        context.steering.aware = true;  // no quick turn of the steering's own
        const Result<Decision> decision =
            wander::update(wander, context, {}, destination, stage.resources.math, stage.random);
        if (c.decision) {
            ASSERT_TRUE(decision.ok()) << decision.error();
            EXPECT_EQ(decision.value(), *c.decision);
        } else {
            EXPECT_EQ(decision.error(), "Morvek 2 AI cannot turn at zero speed");
        }
        EXPECT_EQ(wander, c.after);
        // Only picking a goal in Begin writes the destination. No row here gets that far, since
        // the one that starts in Begin is held up by a forced input.
        EXPECT_EQ(destination, (Vector3<int32_t>{c.dx, 0, c.dz}));
        EXPECT_EQ(stage.random.calls, c.draws.size());
    }
}

// The saved state of four calm guards sharing one generator.
struct Calm {
    patrol::Patrol patrol;
    sentry::Sentry sentry;
    wander::Wander wander;
    sleep::Sleep sleep;
    Vector3<int32_t> destination;
    // Kept with the four states, so that a decoded Calm goes on with the same random stream as the
    // one it replaces.
    random::Random random;

    MORVEK_FIELDS(patrol, sentry, wander, sleep, destination, random)
};

TEST(Morvek2IdlePrograms, FourCalmGuardsRunTheSameTwiceAndFromASavedState) {
    // A patrol, a sentry, a wanderer and a sleeper share one generator; a
    // crude mover turns the guards by their turn speed and walks them 150 a
    // frame toward their goals. Each frame's buttons and the final states
    // are logged.
    auto run = [](size_t frames, std::optional<size_t> save_at) {
        std::vector<CombatStage> stages;
        for (int16_t i = 0; i < 4; ++i) {
            // Turn speeds are 8, 16, 24 and 32, none of them 0, because a refused turn would leave
            // no value for the calls below to take. The guards stand 2000 apart along X; the
            // wanderer at 4000 and the sleeper at 6000 are given these places as their homes.
            CombatStage& stage = stages.emplace_back(CombatStage::create());
            stage.actor().turn = int16_t(8 + 8 * i);
            stage.actor().position = {i * 2000, 0, 0};
        }
        const morvek_assets::morvek2::layout::Waypoint layout[] = {{0, 6000, 1, 40}, {5000, 6000, 0, 0},
                                                                    {5000, 0, 4, 20}};
        Calm calm{patrol::Patrol::create(layout, stages[0].actor().position), sentry::Begin{}, wander::Begin{}, {},
                  {}, random::Random(7)};
        morvek_assets::Bytes log;
        uint64_t arrivals = 0;
        // Moves one coordinate at most 150 toward its target and never past it: from 5900 to 6000
        // it goes 100. Reaching the point exactly lets the patrol arrive instead of swinging
        // around it.
        const auto toward = [](int32_t from, int32_t to) { return from + std::clamp(to - from, -150, 150); };
        const auto move = [&](actor::Actor& guard, uint16_t buttons, const Vector3<int32_t>& goal) {
            if (buttons & 0x0020) guard.rotation.y = int16_t((guard.rotation.y + guard.turn) & 0x0FFF);
            if (buttons & 0x0080) guard.rotation.y = int16_t((guard.rotation.y - guard.turn) & 0x0FFF);
            if (buttons & 0x0010) guard.position = {toward(guard.position.x, goal.x), 0, toward(guard.position.z, goal.z)};
            log.push_back(uint8_t(buttons >> 8));
            log.push_back(uint8_t(buttons));
        };
        for (size_t frame = 0; frame < frames; ++frame) {
            // Swaps all four states and the generator between two frames. The stages with their
            // positions and headings are not part of it and stay as they are.
            if (save_at && frame == *save_at)
                calm = morvek_assets::codec::decode<Calm>(morvek_assets::codec::encode(calm)).value();
            for (CombatStage& stage : stages) {
                // Requests for other motions are ignored in this run and the motion is set to 0 in
                // each frame, so no guard gets stuck in 1799 or 1804. The loop count is not reset
                // here and only climbs, by 1 every 40 frames.
                stage.actor().motion.action = 0;
                if (frame % 40 == 0) ++stage.actor().motion.loops;
            }
            const math::Math& math = stages[0].resources.math;
            {
                combat::Context context = stages[0].context();
                // Compared with next after the update to count the waypoints passed. The closing
                // one counts too, since it takes next from 3 back to 0, which makes a lap four
                // arrivals.
                const uint64_t before = calm.patrol.next;
                const Decision d = calm.patrol.update(context, math, calm.random).value();
                arrivals += calm.patrol.next != before;
                // Read after the update, so in an arrival frame the mover already heads for the
                // following waypoint. The index stays inside the route because the closing
                // waypoint leads back to 0.
                const patrol::Waypoint& point = calm.patrol.route[calm.patrol.next];
                move(stages[0].actor(), d.buttons, {point.x, 0, point.z});
            }
            {
                actor::Actor& guard = stages[1].actor();
                const sentry::Step step =
                    sentry::update(calm.sentry, 0, guard.health, guard.turn, guard.pad.held, calm.random).value();
                move(guard, step.buttons, guard.position);
            }
            {
                combat::Context context = stages[2].context();
                const Decision d = wander::update(calm.wander, context, {4000, 0, 0}, calm.destination, math,
                                                  calm.random)
                                       .value();
                move(stages[2].actor(), d.buttons, calm.destination);
            }
            {
                actor::Actor& guard = stages[3].actor();
                Vector3<int32_t> woken{};
                // The alarm from frame 2000 to 2099 comes after the save at 1500, so the restored
                // sleep state has to react to it just as the unbroken one does.
                const sleep::Step step = calm.sleep
                                             .update(guard, {6000, 0, 0}, frame >= 2000 && frame < 2100, woken,
                                                     calm.random, [](int16_t) -> Status { return {}; })
                                             .value();
                move(guard, step.buttons, guard.position);
            }
        }
        const morvek_assets::Bytes state = morvek_assets::codec::encode(calm);
        log.insert(log.end(), state.begin(), state.end());
        return std::tuple{log, calm.random.calls, arrivals};
    };
    const auto first = run(3000, std::nullopt);
    EXPECT_EQ(run(3000, std::nullopt), first);
    EXPECT_EQ(run(3000, 1500), first);
    // The patrol alone spends one draw a frame, 3000 in all, so a larger number shows that the
    // other programs drew from the same generator.
    EXPECT_GT(std::get<1>(first), 3000u);
    EXPECT_GE(std::get<2>(first), 8u);  // two laps of the route
}

}  // namespace
}  // namespace morvek_core::morvek2::ai
