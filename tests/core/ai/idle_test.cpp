/*
 * Drives a guard's controller one update at a time and checks the buttons it presses. Tests set up
 * a post, fill in the sighting, probes or memory that the controller reads, run one of its methods
 * and compare the pad mask. What carries over between updates lives in the actor's brain. Mode
 * bits change on the controller's own copy of the attribute, so tests that look at the actor's
 * mode afterwards write the copy back first. Many tests also count random draws, because one draw
 * too many or too few would change those that follow.
 */
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <vector>

#include "core/actor/sight.h"
#include "core/ai/controller.h"
#include "core/ai/intelligence.h"
#include "core/roster/roster.h"
#include "core/terrain.h"
#include "tests/support/actor_world.h"
#include "tests/support/status_checks.h"

namespace morvek_core::ai {
namespace {

namespace t = morvek_test;
namespace button = actor::button;
using actor::sight::Detection;
using actor::state::State;
using math::Vector3;
using morvek_assets::Result;
using Post = t::GuardPost;
using Chase = std::array<int32_t, 2>;

using namespace morvek_test::think;
constexpr uint16_t kTurn = 0x4430;     // notice Turn
constexpr uint16_t kAbandon = 0x3440;  // search Abandon
constexpr uint16_t kPursue = 0x5440;   // search Pursue
constexpr uint16_t kTurns = button::kRight | button::kLeft;

using morvek_test::mask_of;

// With a zero offset go_to steers by the sighted angle. Its size is tested twice: above 32 the
// guard turns and below 500 it walks, so 33 to 499 does both and 500 turns on the spot.
TEST(Steering, GoToTheSightedDirection) {
    struct Row {
        int16_t angle;
        uint16_t mask;
    };
    // The definition turns beyond 32.
    const Row rows[] = {{499, button::kRight | button::kUp},
                        {500, button::kRight},
                        {-499, button::kLeft | button::kUp},
                        {-500, button::kLeft},
                        {32, button::kUp},
                        {33, button::kRight | button::kUp},
                        {-33, button::kLeft | button::kUp},
                        {0, button::kUp}};
    for (const Row& row : rows) {
        Post p;
        p.world.intelligence.sight.angle = row.angle;
        EXPECT_EQ(mask_of(p.run([](Controller& c) { return c.go_to(0, 0); })), row.mask) << row.angle;
    }
    // An offset steers by its own direction: +x lies a quarter turn right of +z.
    Post p;
    p.world.intelligence.sight.angle = 0;
    // The two sideways offsets below press no Up, as a quarter turn is past the 500 at which
    // walking stops.
    EXPECT_EQ(mask_of(p.run([](Controller& c) { return c.go_to(0, 3000); })), button::kUp);
    EXPECT_EQ(mask_of(p.run([](Controller& c) { return c.go_to(3000, 0); })), button::kRight);
    EXPECT_EQ(mask_of(p.run([](Controller& c) { return c.go_to(-3000, 0); })), button::kLeft);
}

TEST(Steering, HoldingGroundStopsAtARoofEdge) {
    // The probes find no floor ahead of the corner.
    {
        Post p;
        p.g().position = t::kRoofCorner;
        p.g().rotation[1] = t::kFacingPlusX;
        p.off_sight();
        ASSERT_TRUE(p.think().ok());
        // Probe 0 is the one that stops a right turn in the rows below. With it empty, a left turn
        // still goes through.
        EXPECT_EQ(p.world.intelligence.probe[0], terrain::kNoFloor);
        EXPECT_NE(p.world.intelligence.probe[1], terrain::kNoFloor);
    }
    struct Row {
        const char* name;
        int16_t angle;
        uint16_t extra;  // attribute bits beside hold-ground
        bool hold_ground;
        uint32_t hold;
        uint16_t mask;
        uint32_t hold_after;
    };
    // The edge check applies only while the guard is idle, holds ground and has no hold running.
    // Then a turn toward missing floor presses nothing, and a turn toward floor presses its button
    // and starts a hold. In the other rows go_to steers as usual and leaves the counter as it was.
    const Row rows[] = {
        {"no floor on the right", 1000, 0, true, 0, 0, 0},
        {"floor on the left", -1000, 0, true, 0, button::kLeft, 0x8000001E},
        {"walking on", 1000, 0, false, 0, button::kRight, 0},
        {"not idle", 1000, kNoticeMode, true, 0, button::kRight, 0},
        {"a hold runs", 1000, 0, true, 0x10000003, button::kRight, 0x10000003},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Post p;
        p.g().position = t::kRoofCorner;
        p.g().rotation[1] = t::kFacingPlusX;
        p.g().pad.hold_counter = row.hold;
        p.world.intelligence.sight.angle = row.angle;
        p.world.intelligence.probe[0] = terrain::kNoFloor;
        const uint16_t attribute = uint16_t(p.g().attribute | row.extra | (row.hold_ground ? kHoldGround : 0));
        const uint16_t m = mask_of(p.run([&](Controller& c) {
            // go_to reads the controller's copy of the attribute, so the row's bits are set there
            // and the actor keeps its own.
            c.attribute = attribute;
            return c.go_to(0, 0);
        }));
        EXPECT_EQ(m, row.mask);
        EXPECT_EQ(p.g().pad.hold_counter, row.hold_after);
    }
}

TEST(Steering, ChaseThroughACircleAroundTheTarget) {
    Post p;
    p.place(Detection::Seen);
    const Vector3<int32_t> target = t::sight_point(Detection::Seen);
    // 3000 lies outside the radius of 1000 passed below. A target inside it would stop the chase
    // before any draw.
    p.world.intelligence.sight.distance = 3000;
    // A fresh chase draws once for its offset and steers by the old one.
    random::Random copy = p.world.random;
    (void)copy.next();
    // Twelve bits from the seed's upper half give an angle from 0 to 4095.
    const int16_t a = int16_t((copy.seed >> 16) & 0x0FFF);
    const auto [sine, cosine] = p.world.context().math.pair(a);
    const uint64_t calls = p.world.random.calls;
    EXPECT_EQ(mask_of(p.run([](Controller& c) { return c.chase(1000); })), button::kUp);
    EXPECT_EQ(p.world.random.calls, calls + 1);
    // The shift divides by 4096, the scale of sine and cosine, so a cosine of 2048 puts the offset
    // 1000 * 2048 >> 12 = 500 along x.
    EXPECT_EQ(p.g().brain.chase, (Chase{1000 * cosine >> 12, 1000 * sine >> 12}));
    // With an offset it keeps it; struck it draws again.
    (void)mask_of(p.run([](Controller& c) { return c.chase(1000); }));
    EXPECT_EQ(p.world.random.calls, calls + 1);
    // The struck bit forces a new offset although one is already stored.
    p.g().attribute |= actor::kStruck;
    (void)mask_of(p.run([](Controller& c) { return c.chase(1000); }));
    EXPECT_EQ(p.world.random.calls, calls + 2);
    p.g().attribute &= uint16_t(~actor::kStruck);

    struct Row {
        const char* name;
        Chase offset;
        int32_t distance;
        bool hold_ground;
        bool target;
    };
    // Each row has one reason to stand still. The arrived row puts the chased point 499 from the
    // guard on both axes, and the close row has a distance of 999, just under the radius. The last
    // three have no offset yet, so the unchanged draw count also shows that these stops come
    // before the draw.
    const Row stops[] = {
        {"arrived", {target.x - t::kGuardPost.x + 499, target.z - t::kGuardPost.z - 499}, 3000, false, true},
        {"close", {0, 0}, 999, false, true},
        {"holding ground", {0, 0}, 3000, true, true},
        {"no target", {0, 0}, 3000, false, false},
    };
    for (const Row& row : stops) {
        SCOPED_TRACE(row.name);
        Post q;
        q.place(Detection::Seen);
        // The offset is added to the target: (-dx, -dz) puts the point on the guard.
        q.g().brain.chase = {-row.offset[0], -row.offset[1]};
        q.world.intelligence.sight.distance = row.distance;
        if (row.hold_ground) q.g().attribute |= kHoldGround;
        if (!row.target) q.g().target_model.reset();
        const uint64_t before = q.world.random.calls;
        EXPECT_EQ(mask_of(q.run([](Controller& c) { return c.chase(1000); })), 0);
        EXPECT_EQ(q.world.random.calls, before);
    }
}

// Smaller y is higher, so -3050 is a ledge above the guard and 3200 a drop below it. A rise of
// 2000 or a drop of 3000 causes no jump, and the ledge at -3050 is refused once the guard's own
// level is 100.
TEST(Steering, NinjaStepJumpsGapsAndLedges) {
    struct Row {
        int32_t ledge_y;
        int32_t own_level;
        bool jump;
    };
    // Ahead of (1200, 0, 5200) facing -z the block; 1,200 ahead is inside it.
    const Row rows[] = {{-3050, 0, true}, {-3050, 100, false}, {-2000, 0, false}, {3200, 0, true}, {3000, 0, false}};
    for (const Row& row : rows) {
        Post p;
        p.world.use_terrain(t::ledge_terrain(row.ledge_y));
        p.g().position = {1200, 0, 5200};
        p.g().rotation[1] = 0;
        p.g().map.level = row.own_level;
        auto ctx = p.world.context();
        EXPECT_EQ(Controller::ninja_step(p.g(), ctx).value(), row.jump) << row.ledge_y << " " << row.own_level;
    }
}

// ---------------------------------------------------------------------------
// Idle programs

TEST(IdlePrograms, WatchTurnsTwelveUpdatesPerCycle) {
    // The count stands still while the actor turns: 12 turning updates, then
    // 127 more to the next multiple of 128.
    constexpr int kCycle = 12 + 127;
    Post p(kWatch);
    auto ctx = p.world.context();
    random::Random expected = p.world.random;
    uint8_t flag = 0;
    // Three cycles take 3 * 139 = 417 updates and step the count by 3 * 128 = 384, so it also
    // passes its wrap at 256.
    for (int cycle = 0; cycle < 3; ++cycle) {
        int turning = 0;
        for (int i = 0; i < kCycle; ++i) {
            const uint16_t m = Controller::watch(p.g(), ctx);
            if (i < 12) {
                EXPECT_EQ(m, flag ? button::kRight : button::kLeft) << cycle << " " << i;
            } else {
                EXPECT_EQ(m, 0) << cycle << " " << i;
            }
            turning += m != 0;
        }
        EXPECT_EQ(turning, 12);
        (void)expected.next();
        // Each cycle spends one draw, and bit 16 of the seed after it picks the side for the next
        // cycle: set turns right, clear turns left.
        flag = (expected.seed & 0x10000u) ? 1 : 0;
        EXPECT_EQ(p.g().brain.flag, flag);
        EXPECT_EQ(p.world.random, expected);
    }
}

// Arriving needs both axes within 999, so 999 and 1000 is still walking. A guard that holds ground
// counts as arrived even 5000 away, which keeps it in place.
TEST(IdlePrograms, WanderArrivesWithin999) {
    struct Row {
        int32_t dx, dz;
        bool hold_ground;
        bool arrived;
    };
    for (const Row row : {Row{999, 999, false, true}, Row{-999, 999, false, true}, Row{999, 1000, false, false},
                          Row{1000, 0, false, false}, Row{5000, 5000, true, true}}) {
        Post p(kWander);
        // A count of 0 makes wander choose a new destination, while 7 keeps the stored one.
        // Arriving sets the count back to 0, so the next update chooses again.
        p.g().brain.count = 7;
        p.g().brain.chase = {t::kGuardPost.x + row.dx, t::kGuardPost.z + row.dz};
        if (row.hold_ground) p.g().attribute |= kHoldGround;
        const uint16_t m = mask_of(p.run([](Controller& c) { return c.wander(); }));
        EXPECT_EQ(p.g().brain.count, row.arrived ? 0 : 8) << row.dx << " " << row.dz;
        if (row.arrived) {
            EXPECT_EQ(m, 0);
        }
        if (!row.arrived) {
            EXPECT_NE(m, 0);
        }
        EXPECT_EQ(p.world.random.calls, 0u);
    }
    // A new destination on the count's wrap: two draws around home.
    Post p(kWander);
    p.g().home = {2000, 3000};
    p.g().brain.count = 255;
    // Too far away to be reached, so only the count's wrap can bring a new destination.
    p.g().brain.chase = {-50000, -50000};
    (void)mask_of(p.run([](Controller& c) { return c.wander(); }));
    EXPECT_EQ(p.g().brain.chase, (Chase{-50000, -50000}));  // walking on
    random::Random copy = p.world.random;
    // The first draw sets x and the second z, so their order matters. A draw of 12345 gives 2345 -
    // 5000 = -2655, which puts x at 2000 - 2655 = -655.
    const int32_t r1 = copy.next(), r2 = copy.next();
    EXPECT_EQ(mask_of(p.run([](Controller& c) { return c.wander(); })), 0);
    EXPECT_EQ(p.g().brain.chase, (Chase{2000 + r1 % 10000 - 5000, 3000 + r2 % 10000 - 5000}));
    EXPECT_EQ(p.world.random, copy);
}

// The route starts after 29 turning updates and 32 standing ones, 61 in all. The count is at 2
// after the 62nd, so it does not advance once per update during the turn and the wait.
TEST(IdlePrograms, TraceTurnsThenFollowsItsRoute) {
    Post p(kTrace);
    p.g().attribute |= kPatrols;
    p.g().patrol = t::patrol_route(t::kGuardPost);
    p.world.intelligence.sight.angle = 1000;
    std::vector<uint16_t> masks;
    for (int i = 0; i < 62; ++i) masks.push_back(mask_of(p.run([](Controller& c) { return c.trace(); })));
    for (int i = 0; i < 29; ++i) EXPECT_EQ(masks[i], button::kRight) << i;
    for (int i = 29; i < 61; ++i) EXPECT_EQ(masks[i], 0) << i;
    // The 62nd follows the route.
    EXPECT_NE(masks[61] & button::kUp, 0);
    EXPECT_EQ(p.g().brain.count, 2);
    // The count's wrap starts the turning again.
    p.g().brain.count = 255;
    (void)mask_of(p.run([](Controller& c) { return c.trace(); }));
    // A count of 0 is what starts the turning, so the button comes one update after the wrap.
    EXPECT_EQ(p.g().brain.count, 0);
    EXPECT_EQ(mask_of(p.run([](Controller& c) { return c.trace(); })), button::kRight);
    EXPECT_EQ(p.world.random.calls, 0u);
}

// Hunt spends its first update choosing a point and walks from the second. Another actor's
// position costs no draw, while a random point around home costs two.
TEST(IdlePrograms, HuntPicksTheNearestOrARandomPoint) {
    {
        // Nobody within 5,000: two draws, and the hunter stays.
        Post p(kHunt);
        p.g().home = {1000, 2000};
        random::Random copy = p.world.random;
        const int32_t r1 = copy.next(), r2 = copy.next();
        EXPECT_EQ(mask_of(p.run([](Controller& c) { return c.idle_program(); })), 0);
        EXPECT_EQ(p.g().brain.chase, (Chase{1000 + r1 % 10000 - 5000, 2000 + r2 % 10000 - 5000}));
        EXPECT_EQ(p.world.random, copy);
        EXPECT_EQ(p.g().brain.count, 1);
        EXPECT_EQ(p.g().position, t::kGuardPost);
    }
    {
        Post p(kHunt);
        // 3000 is inside the reach of 5000 and straight ahead of the guard, so the walk below
        // needs no turn.
        p.add_guard(kQuiet, t::kGuardKind, {t::kGuardPost.x, 0, t::kGuardPost.z + 3000});
        EXPECT_EQ(mask_of(p.run([](Controller& c) { return c.idle_program(); })), 0);
        EXPECT_EQ(p.g().brain.chase, (Chase{t::kGuardPost.x, t::kGuardPost.z + 3000}));
        EXPECT_EQ(p.world.random.calls, 0u);
        // Then it walks toward its prey.
        p.world.intelligence.sight.angle = 0;
        EXPECT_EQ(mask_of(p.run([](Controller& c) { return c.idle_program(); })), button::kUp);
    }
}

// Acquiring needs everything at once: a clock on a multiple of 32 (64 passes, 65 does not), and a
// player who is in front, at most 3000 above, within 4000 and without item 11 active. The rows
// after the first break one of these or, at 3000 above, stand on the limit.
TEST(IdlePrograms, FollowAcquiresThePlayerEvery32Updates) {
    struct Row {
        const char* name;
        Vector3<int32_t> player;
        int16_t item;
        uint32_t clock;
        bool acquired;
    };
    const Vector3<int32_t> post = t::kGuardPost;
    const Row rows[] = {
        {"ahead", {post.x, 0, post.z + 2000}, 0, 64, true},
        {"disguised", {post.x, 0, post.z + 2000}, 11, 64, false},
        {"3001 above", {post.x, -3001, post.z + 2000}, 0, 64, false},
        {"3000 above", {post.x, -3000, post.z + 2000}, 0, 64, true},
        {"beyond 4000", {post.x, 0, post.z + 4100}, 0, 64, false},
        {"off the beat", {post.x, 0, post.z + 2000}, 0, 65, false},
        {"behind", {post.x, 0, post.z - 400}, 0, 64, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Post p(kFollow);
        p.g().target_model = p.g().root_model;  // following nobody yet
        p.place_player(row.player);
        p.world.actor(p.hero).active_item = row.item;
        p.world.update = row.clock;
        const uint16_t m = mask_of(p.run([](Controller& c) -> Result<uint16_t> {
            const uint16_t pressed = MORVEK_TRY(c.idle_program());
            // The program changes the mode on the controller's copy. Without this write-back the
            // mode check below would read the old attribute.
            c.actor.attribute = c.attribute;
            return pressed;
        }));
        // Detection reads Unseen even in the acquired rows, so acquisition shows in the target,
        // mode, voice, alert and action instead.
        EXPECT_EQ(p.world.intelligence.detection, Detection::Unseen);
        EXPECT_EQ(p.g().target_model == p.world.actor(p.hero).root_model, row.acquired);
        EXPECT_EQ(p.mode(), row.acquired ? kCombatMode : kIdleMode);
        EXPECT_EQ(p.voices(), row.acquired ? std::vector<int16_t>{13} : std::vector<int16_t>{});
        EXPECT_EQ(p.world.intelligence.alert, row.acquired ? 300 : 0);
        if (row.acquired) {
            EXPECT_EQ(actor::code(p.g().motion.action), 0x080E);
        }
        if (!row.acquired) {
            EXPECT_EQ(m, 0);  // at its own side
        }
    }
    // Without a target it watches.
    Post p(kFollow);
    // Left is what a fresh watch presses while its flag is 0.
    p.g().target_model.reset();
    EXPECT_EQ(mask_of(p.run([](Controller& c) { return c.idle_program(); })), button::kLeft);
}

TEST(IdlePrograms, SleepAndNinja) {
    {
        Post p(kSleep);
        // While this action runs the sleeper presses nothing and detection is Unseen. With action
        // 0, below, the clip and the alert decide.
        p.g().motion.action = 0x0100;
        EXPECT_EQ(mask_of(p.run([](Controller& c) { return c.idle_program(); })), 0);
        EXPECT_EQ(p.world.intelligence.detection, Detection::Unseen);
        // Awake on the first clip it gets up; the alert turns it instead.
        p.g().motion.action = 0;
        p.g().motion.clip = 0;
        EXPECT_EQ(mask_of(p.run([](Controller& c) { return c.idle_program(); })), button::kUp | button::kL2);
        p.g().motion.clip = 3;
        EXPECT_EQ(mask_of(p.run([](Controller& c) { return c.idle_program(); })), 0);
        // The alert wins over the clip, since clip 3 alone pressed nothing.
        p.world.intelligence.alert = 10;
        p.world.intelligence.sight.angle = -900;
        EXPECT_EQ(mask_of(p.run([](Controller& c) { return c.idle_program(); })), button::kLeft);
    }
    {
        Post p(kNinja);
        // Ninja stands for 31 updates without drawing, so the two draws counted below can only
        // come from the wander on the 32nd.
        for (int i = 0; i < 31; ++i) EXPECT_EQ(mask_of(p.run([](Controller& c) { return c.idle_program(); })), 0);
        EXPECT_EQ(p.world.random.calls, 0u);
        // The 32nd wanders: a new point.
        EXPECT_EQ(mask_of(p.run([](Controller& c) { return c.idle_program(); })), 0);
        EXPECT_EQ(p.world.random.calls, 2u);
        // During a jump the program presses nothing and its timer must stand still, or the jump
        // would use up part of the wait.
        p.g().status = State::Jump;
        const uint8_t timer = p.g().brain.timer;
        EXPECT_EQ(mask_of(p.run([](Controller& c) { return c.idle_program(); })), 0);
        EXPECT_EQ(p.g().brain.timer, timer);
    }
}

// Runs the full think rather than one method, so draws made anywhere in the update count. Wander
// and a hunt without prey spend two, one for each axis. Watch spends none yet because its draw
// falls later in the cycle, and ninja is still waiting.
TEST(IdlePrograms, DrawsOfAFreshUpdate) {
    struct Row {
        const char* name;
        uint16_t word;
        uint64_t calls;
    };
    const Row rows[] = {{"trace", kTrace, 0}, {"watch", kWatch, 0}, {"wander", kWander, 2}, {"ninja", kNinja, 0},
                        {"sleep", kSleep, 0}, {"hunt alone", kHunt, 2}, {"follow", kFollow, 0}, {"none", kQuiet, 0}};
    for (const Row& row : rows) {
        Post p(row.word);
        p.off_sight();
        ASSERT_TRUE(p.think().ok()) << row.name;
        EXPECT_EQ(p.world.random.calls, row.calls) << row.name;
    }
}

TEST(IdlePrograms, BehaviorProfilesReplaceTheProgram) {
    struct Row {
        const char* name;
        profiles::Idle idle;
        bool enabled;
        uint16_t word;
        bool quick_turns;
        uint16_t mask;
    };
    using profiles::Idle;
    // A route whose next point is reached at once: the route's end turns.
    const Row rows[] = {
        {"lookout", Idle::Lookout, true, kWander, true, button::kLeft},
        {"off", Idle::Lookout, false, kWatch, true, button::kLeft},
        {"original", Idle::Original, true, kQuiet, true, 0},
        {"patrol turn", Idle::Patrol, true, kQuiet, true, 0xF000},
        {"patrol without quick turns", Idle::Patrol, true, kQuiet, false, 0},
        {"trace-player", Idle::TracePlayer, true, kQuiet, true, button::kRight},
        {"sleepers keep sleeping", Idle::Lookout, true, kSleep, true, button::kUp | button::kL2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Post p(row.word);
        // An enabled profile takes the place of the guard's own idle word: Lookout makes a
        // wanderer press Left like a watcher, where wander itself presses nothing on the update
        // that chooses a point. A guard with kSleep keeps its own program.
        p.world.intelligence.behavior_profiles.enabled = row.enabled;
        p.world.intelligence.behavior_profiles.idle = row.idle;
        // Among these rows this flag decides the patrol pair: the route's end presses 0xF000 with
        // quick turns and nothing without them.
        p.world.intelligence.behavior_profiles.quick_turns = row.quick_turns;
        p.world.intelligence.sight.angle = 1000;
        // The sleepers row needs clip 0, on which an awake sleeper presses Up and L2.
        p.g().motion.clip = 0;
        actor::patrol::Patrol route;
        route.points = {{{t::kGuardPost.x, t::kGuardPost.z}, 1500, 0},
                        {{t::kGuardPost.x, t::kGuardPost.z}, 10, actor::patrol::kClosing}};
        p.g().patrol = route;
        EXPECT_EQ(mask_of(p.run([](Controller& c) { return c.idle_program(); })), row.mask);
    }
}

// ---------------------------------------------------------------------------
// Notice and search programs

TEST(NoticePrograms, TurnAndContact) {
    {
        Post p(kTurn);
        // At 300 go_to would press Up as well, but this program turns on the spot.
        p.world.intelligence.sight.angle = 300;
        EXPECT_EQ(mask_of(p.run([](Controller& c) { return c.notice_program(); })), button::kRight);
    }
    // Angles 0 and 1 both press Up but leave different holds, so the split lies right at zero and
    // not at the 32 within which steering goes straight.
    for (const auto& [angle, hold] : {std::pair{int16_t(0), 0x80000008u}, std::pair{int16_t(1), 0x20000008u}}) {
        Post p(kQuiet);
        p.g().attribute |= kHoldGround;
        p.world.intelligence.sight.angle = angle;
        EXPECT_EQ(mask_of(p.run([](Controller& c) { return c.notice_program(); })), button::kUp);
        EXPECT_EQ(p.g().pad.hold_counter, hold);
    }
}

TEST(SearchPrograms, InvestigateLooksAroundThenAbandons) {
    Post p;
    p.set_mode(kSearchMode);
    // 600 off on each axis already counts as being at the point, so the first update clears the
    // memory. A chase of {0, 0} means that no point is remembered.
    p.g().brain.chase = {t::kGuardPost.x + 600, t::kGuardPost.z + 600};
    p.world.intelligence.detection = Detection::Gone;
    p.world.intelligence.sight.angle = 1000;
    // At its point: the memory goes.
    EXPECT_EQ(mask_of(p.run([](Controller& c) { return c.search_program(); })), button::kRight);
    EXPECT_EQ(p.g().brain.chase, (Chase{0, 0}));
    // 91 updates of looking around.
    for (int i = 0; i < 91; ++i) {
        // The attribute is written back on each pass, so a mode change on any of the 91 updates
        // would show in the check that follows.
        ASSERT_EQ(mask_of(p.run([](Controller& c) -> Result<uint16_t> {
                      const uint16_t m = MORVEK_TRY(c.search_program());
                      c.actor.attribute = c.attribute;
                      return m;
                  })),
                  button::kRight)
            << i;
        ASSERT_EQ(p.mode(), kSearchMode) << i;
    }
    // The arriving update is not counted, so giving up falls on update 93: one to arrive, 91 to
    // look around and one to leave.
    EXPECT_EQ(p.g().brain.count, 91);
    // Then it gives up.
    EXPECT_EQ(mask_of(p.run([](Controller& c) -> Result<uint16_t> {
                  const uint16_t m = MORVEK_TRY(c.search_program());
                  c.actor.attribute = c.attribute;
                  return m;
              })),
              0);
    EXPECT_EQ(p.mode(), kIdleMode);
    EXPECT_EQ(actor::code(p.g().motion.action), 0x080F);
    EXPECT_EQ(p.voices(), (std::vector<int16_t>{14}));
    EXPECT_EQ(p.world.random.calls, 0u);
}

TEST(SearchPrograms, PursueWalksStraightAfter29) {
    // At -1000 go_to would only turn, but a pursuer presses Up as well and walks while turning.
    // From the 30th update the sighted angle no longer steers it.
    Post p(kPursue);
    p.world.intelligence.detection = Detection::None;
    p.world.intelligence.sight.angle = -1000;
    for (int i = 0; i < 29; ++i)
        ASSERT_EQ(mask_of(p.run([](Controller& c) { return c.search_program(); })), button::kUp | button::kLeft)
            << i;
    EXPECT_EQ(mask_of(p.run([](Controller& c) { return c.search_program(); })), button::kUp);
    // Seen, it fights.
    p.world.intelligence.detection = Detection::Seen;
    const uint16_t mode = mask_of(p.run([](Controller& c) -> Result<uint16_t> {
        (void)MORVEK_TRY(c.search_program());
        // Sends the mode bits through the value that normally carries buttons, so mask_of yields a
        // mode here and no write-back is needed.
        return uint16_t(c.attribute & kModeBits);
    }));
    EXPECT_EQ(mode, kCombatMode);
}

TEST(SearchPrograms, Abandon) {
    // Stores the attribute after the call, so successive calls on one post go on from the mode the
    // last one chose.
    auto abandon = [](Post& p) {
        return mask_of(p.run([](Controller& c) -> Result<uint16_t> {
            const uint16_t m = MORVEK_TRY(c.abandon());
            c.actor.attribute = c.attribute;
            return m;
        }));
    };
    {
        // Still turning toward the sighted direction, it waits.
        Post p(kAbandon);
        p.set_mode(kSearchMode);
        p.world.intelligence.detection = Detection::Gone;
        p.world.intelligence.sight.angle = 1000;
        EXPECT_EQ(abandon(p), button::kRight);
        EXPECT_EQ(p.mode(), kSearchMode);
        // Faced, it gives up.
        p.world.intelligence.sight.angle = 0;
        EXPECT_EQ(abandon(p), 0);
        EXPECT_EQ(p.mode(), kIdleMode);
        EXPECT_EQ(p.voices(), (std::vector<int16_t>{14}));
    }
    {
        // A running alert that reaches it keeps it searching.
        Post p(kAbandon);
        p.set_mode(kSearchMode);
        p.world.intelligence.alert = 100;
        p.world.intelligence.detection = Detection::Gone;
        p.world.intelligence.sight.angle = 1000;
        EXPECT_EQ(abandon(p), button::kRight);
        EXPECT_EQ(p.mode(), kSearchMode);
        // The same post goes on with its alert set. A sighting now takes it to combat, although it
        // still faces 1000 away.
        p.world.intelligence.detection = Detection::Seen;
        (void)abandon(p);
        EXPECT_EQ(p.mode(), kCombatMode);
    }
    // Here the detection alone decides the next mode: None keeps searching, Seen fights and
    // Glimpse takes notice. No row gives up, so voice 14 is not heard.
    for (const auto& [detection, mode] : {std::pair{Detection::None, kSearchMode},
                                          std::pair{Detection::Seen, kCombatMode},
                                          std::pair{Detection::Glimpse, kNoticeMode}}) {
        Post p(kAbandon);
        p.set_mode(kSearchMode);
        p.world.intelligence.detection = detection;
        EXPECT_EQ(abandon(p), 0);
        EXPECT_EQ(p.mode(), mode);
        EXPECT_TRUE(p.voices().empty());
    }
}

TEST(SearchPrograms, DogsBarkOnOneDrawIn60) {
    // A seed whose next draw is a multiple of 60, and one whose is not.
    uint32_t barking = 1, quiet = 1;
    while (random::Random(barking).next() % 60 != 0) ++barking;
    while (random::Random(quiet).next() % 60 == 0) ++quiet;
    // The seeds are found by search, so the test does not rely on fixed values from the generator.
    for (const auto& [seed, barks] : {std::pair{barking, true}, std::pair{quiet, false}}) {
        Post p(kAbandon, t::kMarksmanKind);
        p.world.random = random::Random(seed);
        p.set_mode(kSearchMode);
        p.g().motion.clip = 0;
        p.world.intelligence.detection = Detection::Glimpse;
        (void)mask_of(p.run([](Controller& c) -> Result<uint16_t> {
            const uint16_t m = MORVEK_TRY(c.abandon());
            c.actor.attribute = c.attribute;
            return m;
        }));
        // The draw is spent whether or not the dog barks, so both seeds leave the random sequence
        // equally far along.
        EXPECT_EQ(p.world.random.calls, 1u);
        EXPECT_EQ(p.voices(), barks ? std::vector<int16_t>{13} : std::vector<int16_t>{});
        // A glimpse takes this kind straight to combat, while the guard kind in the test above
        // only takes notice.
        EXPECT_EQ(p.mode(), kCombatMode);
    }
    // Another clip: no draw.
    Post p(kAbandon, t::kMarksmanKind);
    // Clip 0 drew once above, but on clip 2 there is no chance to bark and the random sequence is
    // left alone.
    p.g().motion.clip = 2;
    (void)mask_of(p.run([](Controller& c) { return c.abandon(); }));
    EXPECT_EQ(p.world.random.calls, 0u);
}

}  // namespace
}  // namespace morvek_core::ai
