/*
 * Drives the AI controller one update at a time and checks what it leaves behind: mode, action,
 * pad, voices, alert, strain and random draws. A Post supplies one guard and one player; a test
 * sets the guard's mode and the player's place, picks a clock with on_sight or off_sight, then
 * calls think. Guards and player share the world's Intelligence, so the alert, strain and
 * detection left by one turn are input to the next, and the table tests build a new Post for
 * nearly every case. Draws are counted because an extra one would shift every later random
 * decision. The last test runs a whole stage for thousands of updates, twice from the start and
 * once through a save and restore.
 */
#include "core/ai/controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "assets/codec.h"
#include "core/actor/sight.h"
#include "core/ai/intelligence.h"
#include "core/roster/roster.h"
#include "tests/support/actor_world.h"

namespace morvek_core::ai {
namespace {

namespace t = morvek_test;
namespace codec = morvek_assets::codec;
namespace button = actor::button;
using actor::sight::Detection;
using actor::state::State;
using math::Vector3;
using morvek_assets::Result;
using morvek_assets::Status;

// Notice Contact, combat Chase, search Investigate; the idle program varies.
using namespace morvek_test::think;
constexpr uint16_t kAbandoning = 0x3440;  // search Abandon
constexpr uint16_t kPursuing = 0x5440;    // search Pursue
// Action codes as actor::code() returns them. The tests read a guard's action through that call
// and don't compare the raw field.
constexpr uint16_t kDrawAction = 0x080E;
constexpr uint16_t kSheatheAction = 0x080F;

using Post = t::GuardPost;

// ---------------------------------------------------------------------------
// The state machine

TEST(Controller, ModeTransitionsByDetection) {
    // One transition: the mode and sighting before the update, then everything the update may
    // leave behind. kind comes last with a default, so only the dog's row has to name it.
    struct Row {
        const char* name;
        uint16_t word;
        uint16_t from;
        Detection seen;
        uint16_t to;
        std::optional<uint16_t> action;  // entered; none keeps the spawn action
        std::vector<int16_t> voices;
        int32_t alert;
        int16_t found;
        int16_t kind = t::kGuardKind;
    };
    // Alert 300 and found 1 belong to entering combat, from whichever mode; a guard already
    // fighting that sees the player leaves both at 0. Voice 12 marks idle turning to notice, and a
    // search that turns to notice is silent. Voice 13 marks combat entered from notice or search,
    // or by the dog, while a guard going straight from idle draws its weapon without a voice.
    // Voice 14 marks a search given up.
    const Row rows[] = {
        {"idle glimpse notices", kQuiet, kIdleMode, Detection::Glimpse, kNoticeMode, {}, {12}, 0, 0},
        {"idle seen fights", kQuiet, kIdleMode, Detection::Seen, kCombatMode, kDrawAction, {}, 300, 1},
        {"a dog cannot draw: it barks", kQuiet, kIdleMode, Detection::Seen, kCombatMode, {}, {13}, 300, 1,
         t::kDogKind},
        {"idle unseen stays", kQuiet, kIdleMode, Detection::Unseen, kIdleMode, {}, {}, 0, 0},
        {"idle gone stays", kQuiet, kIdleMode, Detection::Gone, kIdleMode, {}, {}, 0, 0},
        {"notice seen fights", kQuiet, kNoticeMode, Detection::Seen, kCombatMode, kDrawAction, {13}, 300, 1},
        {"notice glimpse stays", kQuiet, kNoticeMode, Detection::Glimpse, kNoticeMode, {}, {}, 0, 0},
        {"notice unseen returns", kQuiet, kNoticeMode, Detection::Unseen, kIdleMode, kSheatheAction, {}, 0, 0},
        {"notice gone returns", kQuiet, kNoticeMode, Detection::Gone, kIdleMode, kSheatheAction, {}, 0, 0},
        {"combat gone searches", kQuiet, kCombatMode, Detection::Gone, kSearchMode, kDrawAction, {}, 0, 0},
        {"combat seen stays", kQuiet, kCombatMode, Detection::Seen, kCombatMode, kDrawAction, {}, 0, 0},
        {"search seen fights", kQuiet, kSearchMode, Detection::Seen, kCombatMode, {}, {13}, 300, 1},
        {"abandon glimpse notices", kAbandoning, kSearchMode, Detection::Glimpse, kNoticeMode, kSheatheAction, {}, 0, 0},
        {"abandon gone gives up", kAbandoning, kSearchMode, Detection::Gone, kIdleMode, kSheatheAction, {14}, 0, 0},
        {"abandon unseen gives up", kAbandoning, kSearchMode, Detection::Unseen, kIdleMode, kSheatheAction, {14}, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Post p(row.word, row.kind);
        p.set_mode(row.from);
        p.place(row.seen);
        p.on_sight();
        // Read after the setup and before the update, so a row without an action proves that the
        // update left the spawn action alone.
        const uint16_t spawned = actor::code(p.g().motion.action);
        // Compared again after the update: none of the listed transitions may consume a random
        // number.
        const uint64_t calls = p.world.random.calls;
        ASSERT_TRUE(p.think().ok());
        // A fighting guard's program settles a near sighting.
        const bool settled = row.from == kCombatMode && row.seen == Detection::Seen;
        EXPECT_EQ(p.world.intelligence.detection, settled ? Detection::None : row.seen);
        EXPECT_EQ(p.mode(), row.to);
        EXPECT_EQ(actor::code(p.g().motion.action), row.action.value_or(spawned));
        EXPECT_EQ(p.voices(), row.voices);
        EXPECT_EQ(p.world.intelligence.alert, row.alert);
        EXPECT_EQ(p.world.intelligence.found, row.found);
        EXPECT_EQ(p.world.random.calls, calls);
    }
}

TEST(Controller, CombatLosingTheTargetSearchesItsLastPosition) {
    Post p;
    p.set_mode(kCombatMode);
    // A value that the update could not produce by chance, so a memory left untouched shows up as
    // {7, 7}.
    p.g().brain.chase = {7, 7};
    p.place(Detection::Gone);
    p.on_sight();
    ASSERT_TRUE(p.think().ok());
    const Vector3<int32_t> last = t::sight_point(Detection::Gone);
    // The chase memory keeps x and z and drops the height. It is the point where the target was
    // lost, and the search that starts here needs it.
    EXPECT_EQ(p.g().brain.chase, (std::array<int32_t, 2>{last.x, last.z}));
    EXPECT_EQ(p.g().brain.timer, 1);
    EXPECT_TRUE(p.g().attribute & actor::kAlarm);
    // Entering combat cleared the memory; a seen player clears it again.
    Post q;
    // This guard starts in idle and enters combat during the update. The {0, 0} expected below
    // therefore comes from the transition and not from the spawn state.
    q.g().brain.chase = {7, 7};
    q.place(Detection::Seen);
    q.on_sight();
    ASSERT_TRUE(q.think().ok());
    EXPECT_EQ(q.g().brain.chase, (std::array<int32_t, 2>{0, 0}));
}

TEST(Controller, HeardAlertOverridesTheSight) {
    // placed is where the player really stands and detection is what the controller makes of it
    // once the alert has been applied. The mode follows detection: with alert 50 and the player
    // placed at Gone, an idle guard gets Glimpse and moves to notice.
    struct Row {
        const char* name;
        int32_t alert;
        uint16_t from;
        Detection placed;
        Detection detection;
        uint16_t to;
    };
    // An alert above 1 raises the result: Gone becomes Glimpse for an idle guard, and Glimpse
    // becomes Seen for one in notice. At exactly 1 it works the other way, so even a player in
    // plain view counts as Unseen and the guard returns to idle. At 0 the sight result stands.
    const Row rows[] = {
        // The last update of an alert lets every guard lose the player.
        {"alert 1 heard", 1, kNoticeMode, Detection::Seen, Detection::Unseen, kIdleMode},
        {"alert 0 unheard", 0, kNoticeMode, Detection::Seen, Detection::Seen, kCombatMode},
        {"idle hears a glimpse", 50, kIdleMode, Detection::Gone, Detection::Glimpse, kNoticeMode},
        {"a glimpse becomes seen", 50, kNoticeMode, Detection::Glimpse, Detection::Seen, kCombatMode},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Post p;
        p.world.intelligence.alert = row.alert;
        p.set_mode(row.from);
        p.place(row.placed);
        p.on_sight();
        ASSERT_TRUE(p.think().ok());
        EXPECT_EQ(p.world.intelligence.detection, row.detection);
        EXPECT_EQ(p.mode(), row.to);
    }
    // An idle guard that hears the alert draws its weapon as it notices.
    Post p;
    // No sight test falls on this update, so hearing the alert is enough on its own to cause the
    // notice, the voice and the drawn weapon.
    p.world.intelligence.alert = 50;
    p.off_sight();
    ASSERT_TRUE(p.think().ok());
    EXPECT_EQ(actor::code(p.g().motion.action), kDrawAction);
    EXPECT_EQ(p.voices(), (std::vector<int16_t>{12}));
}

TEST(Controller, HurtActorsPressNothing) {
    for (const State status : {State::Damaged, State::Dead}) {
        Post p(kWatch);
        p.g().status = status;
        // Both pad fields start non-zero to show their different fates: held moves to previous and
        // becomes 0, while the hold counter keeps its 0x1E remaining updates, since a hurt actor
        // does not count them down.
        p.g().pad.held = 0x1000;
        p.g().pad.hold_counter = 0x2000001E;
        p.world.intelligence.strain = 500;
        const uint64_t calls = p.world.random.calls;
        ASSERT_TRUE(p.think().ok());
        EXPECT_EQ(p.g().pad.held, 0);
        EXPECT_EQ(p.g().pad.previous, 0x1000);
        EXPECT_EQ(p.g().pad.hold_counter, 0x2000001Eu);
        // The same value that a searching guard leaves, so a hurt guard that still has health
        // weighs on the strain like a search in progress.
        EXPECT_EQ(p.world.intelligence.strain, -32768);
        EXPECT_EQ(p.world.random.calls, calls);
    }
    // A dead body with no health leaves the strain.
    Post p;
    p.g().status = State::Dead;
    // With zero health the actor no longer takes part: the 500 set below must survive, whereas the
    // Dead guard in the loop above, which kept its health, replaced it with -32768.
    p.g().health = 0;
    p.world.intelligence.strain = 500;
    ASSERT_TRUE(p.think().ok());
    EXPECT_EQ(p.world.intelligence.strain, 500);
}

TEST(Controller, FarActorsUnderKeepAllActive) {
    Post p;
    p.world.roster.keep_all_active = true;
    p.world.intelligence.alert = 100;
    // The nearest distance along z that measures beyond 19,999.
    const auto& math = p.world.context().math;
    // The boundary is found with length_wide itself, so any rounding in that function is part of
    // the result. The loop gives the nearest far distance only if the start value, 19990, still
    // measures as near.
    int32_t reach = 19990;
    while (math.length_wide({0, 0, reach}) <= kFarDistance) ++reach;
    const Vector3<int32_t> player = t::sight_point(Detection::Gone);
    // Exactly reach units from the player along z, which makes the guard far by the smallest
    // possible margin.
    p.g().position = {player.x, 0, player.z - reach};
    struct Row {
        uint16_t mode;
        bool heard;
        bool after;
    };
    // Being far never turns heard_alert on, although the alert is running at 100. Idle clears the
    // flag if it was set; notice keeps it, so a guard already reacting goes on reacting.
    for (const Row row : {Row{kIdleMode, false, false}, Row{kIdleMode, true, false}, Row{kNoticeMode, false, false},
                          Row{kNoticeMode, true, true}}) {
        p.set_mode(row.mode);
        p.g().heard_alert = row.heard;
        ASSERT_TRUE(p.think().ok());
        EXPECT_EQ(p.g().heard_alert, row.after) << row.mode << " " << row.heard;
    }
    // It never restarts the alert, and leaves the strain as it was.
    p.world.intelligence.alert = 0;
    // An arbitrary marker. A near idle guard would replace it with its distance; a far one must
    // leave it for the next actor's turn.
    p.world.intelligence.strain = 1234;
    ASSERT_TRUE(p.run([](Controller& c) -> Status {
                     c.alert();
                     return {};
                 }).ok());
    EXPECT_EQ(p.world.intelligence.alert, 0);
    p.set_mode(kIdleMode);
    ASSERT_TRUE(p.think().ok());
    EXPECT_EQ(p.world.intelligence.strain, 1234);
    // One unit nearer it hears.
    p.g().position.z += 1;
    p.world.intelligence.alert = 100;
    ASSERT_TRUE(p.think().ok());
    EXPECT_TRUE(p.g().heard_alert);
}

TEST(Controller, AlertLengthByDifficulty) {
    for (const auto& [difficulty, ignore, expected] :
         {std::tuple{Difficulty::Easy, false, 300}, std::tuple{Difficulty::Normal, false, 300},
          std::tuple{Difficulty::Hard, false, 600}, std::tuple{Difficulty::Hard, true, 0}}) {
        Post p;
        p.world.intelligence.difficulty = difficulty;
        p.world.intelligence.ignore_player = ignore;
        // A leftover alert shows that alert() assigns the length and does not add to it: 17
        // becomes 300, not 317. With the player ignored it becomes 0 and does not stay at 17.
        p.world.intelligence.alert = 17;
        ASSERT_TRUE(p.run([](Controller& c) -> Status {
                         c.alert();
                         return {};
                     }).ok());
        EXPECT_EQ(p.world.intelligence.alert, expected);
    }
}

TEST(Controller, PlayerTurnCountsTheAlertDown) {
    Post p;
    for (const auto& [before, after] : {std::pair{300, 299}, std::pair{2, 1}, std::pair{1, 0}, std::pair{0, 0}}) {
        p.world.intelligence.alert = before;
        // The countdown hangs on the player's turn alone, so it runs once per update however many
        // guards think. It stops at 0 and does not go below.
        ASSERT_TRUE(p.world.think(p.hero).ok());
        EXPECT_EQ(p.world.intelligence.alert, after);
    }
    // Guards leave it alone.
    p.world.intelligence.alert = 300;
    p.off_sight();
    ASSERT_TRUE(p.think().ok());
    EXPECT_EQ(p.world.intelligence.alert, 300);
}

TEST(Controller, HeldButtonsExpireIntoAWalk) {
    Post p;
    p.off_sight();
    // The upper half of the counter holds the pad bits to press and the lower half the updates
    // left, so 0x2000001E presses Right for 0x1E = 30 updates.
    p.g().pad.hold_counter = 0x2000001E;
    const uint64_t calls = p.world.random.calls;
    for (int i = 1; i <= 30; ++i) {
        // A copy taken before the update. While the hold runs the generator must still equal it;
        // on the last update the copy makes the same draw and so predicts the result.
        random::Random before = p.world.random;
        ASSERT_TRUE(p.think().ok());
        ASSERT_EQ(p.g().pad.held, button::kRight) << i;
        if (i < 30) {
            ASSERT_EQ(p.g().pad.hold_counter, 0x20000000u | uint32_t(30 - i)) << i;
            ASSERT_EQ(p.world.random, before);
        } else {
            // When the turn runs out, one draw picks a walk of 30, 60 or 90 updates. For example,
            // r % 3 == 2 gives 30 * 2 + 30 = 90, stored as 0x1000005A. The Right button is still
            // pressed on this update; the walk takes over on the next one.
            const int32_t r = before.next();
            EXPECT_EQ(p.g().pad.hold_counter, 0x10000000u | uint32_t(30 * (r % 3) + 30));
        }
        p.world.update += 1;
    }
    EXPECT_EQ(p.world.random.calls, calls + 1);
    // Held buttons other than turns end without a draw.
    p.g().pad.hold_counter = 0x10000001;
    ASSERT_TRUE(p.think().ok());
    EXPECT_EQ(p.g().pad.held, button::kUp);
    EXPECT_EQ(p.g().pad.hold_counter, 0u);
    EXPECT_EQ(p.world.random.calls, calls + 1);
}

TEST(Controller, DisguiseAndFluteFoolAllButDogs) {
    struct Row {
        const char* name;
        int16_t kind;
        int16_t item;
        uint16_t mode;
        bool fooled;
    };
    // Item 11 fools the guard kind both in idle and in combat, but not the kind in group 0x80.
    // Item 18 fools a guard in idle and no longer works once it fights.
    const Row rows[] = {
        {"guard, disguise", t::kGuardKind, 11, kIdleMode, true},
        {"group 0x80, disguise", t::kMarksmanKind, 11, kIdleMode, false},
        {"guard, flute", t::kGuardKind, 18, kIdleMode, true},
        {"guard in combat, flute", t::kGuardKind, 18, kCombatMode, false},
        {"guard in combat, disguise", t::kGuardKind, 11, kCombatMode, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Post p(kQuiet, row.kind);
        p.world.actor(p.hero).active_item = row.item;
        p.world.intelligence.alert = 200;
        p.set_mode(row.mode);
        p.place(Detection::Seen);
        p.on_sight();
        ASSERT_TRUE(p.think().ok());
        // Being fooled has two effects that go together: the sighting turns into Gone although the
        // player is placed at Seen, and the running alert is cancelled. A guard that is not fooled
        // must show neither.
        EXPECT_EQ(p.world.intelligence.detection == Detection::Gone, row.fooled);
        EXPECT_EQ(p.world.intelligence.alert == 0, row.fooled);
    }
}

TEST(Controller, IgnoredPlayerSendsGuardsBackToIdle) {
    Post p(kWatch);
    p.world.intelligence.ignore_player = true;
    p.world.intelligence.alert = 300;
    p.set_mode(kCombatMode);
    // Set by hand so that its clearing can be seen. Ignoring the player undoes the whole combat
    // state: mode, alarm flag, alert and sighting.
    p.g().attribute |= actor::kAlarm;
    p.place(Detection::Seen);
    p.on_sight();
    ASSERT_TRUE(p.think().ok());
    EXPECT_EQ(p.mode(), kIdleMode);
    EXPECT_FALSE(p.g().attribute & actor::kAlarm);
    EXPECT_EQ(p.world.intelligence.alert, 0);
    EXPECT_EQ(p.world.intelligence.detection, Detection::Gone);
    // The watch rotation runs on: the first update turns Left.
    EXPECT_EQ(p.g().pad.held, button::kLeft);
}

TEST(Controller, EncountersCountOncePerAlert) {
    Post p;
    // A non-zero first value switches the counting on. With 0 there, as at the end of this test,
    // the guard's whole record is reset to its default.
    p.world.intelligence.damage_escalation = {25, 100};
    p.place(Detection::Seen);
    p.on_sight();
    ASSERT_TRUE(p.think().ok());
    EXPECT_EQ(p.g().encounters.detections, 1);
    EXPECT_FALSE(p.g().encounters.ready);
    // Seen again in the same alert: not counted.
    p.world.update += 1;
    p.on_sight();
    ASSERT_TRUE(p.think().ok());
    EXPECT_EQ(p.g().encounters.detections, 1);
    // Back in idle after the alert, the next finding counts.
    p.world.intelligence.alert = 0;
    p.set_mode(kIdleMode);
    p.world.update += 1;
    p.on_sight();
    ASSERT_TRUE(p.think().ok());
    EXPECT_EQ(p.g().encounters.detections, 2);
    // Off, the count starts afresh.
    p.world.intelligence.damage_escalation = {0, 100};
    ASSERT_TRUE(p.think().ok());
    EXPECT_EQ(p.g().encounters, escalation::Encounters{});
}

TEST(Controller, CalledGuardsBecomeAvailableAfterTheAlert) {
    Post p;
    p.g().recruitment = Recruitment::Called;
    // While the alert runs the guard stays Called. Release comes with the first update that finds
    // the alert at 0 and the guard in idle.
    p.world.intelligence.alert = 5;
    p.off_sight();
    ASSERT_TRUE(p.think().ok());
    EXPECT_EQ(p.g().recruitment, Recruitment::Called);
    p.set_mode(kIdleMode);  // it noticed the alert
    p.world.intelligence.alert = 0;
    ASSERT_TRUE(p.think().ok());
    EXPECT_EQ(p.g().recruitment, Recruitment::Available);
    // A requested guard without a call to answer is released too.
    p.g().recruitment = Recruitment::Requested;
    // A non-zero timer tells the two outcomes apart: releasing the guard clears it, while a guard
    // that answers a call keeps its 9.
    p.g().brain.timer = 9;
    ASSERT_TRUE(p.think().ok());
    EXPECT_EQ(p.g().recruitment, Recruitment::Available);
    EXPECT_EQ(p.g().brain.timer, 0);
    // With a call to answer it runs the alarm, which presses the pad.
    p.world.roster.keep_all_active = true;
    // Gives the Requested guard a reason to keep its role. Without it the same state was released
    // a few lines above.
    p.world.roster.reinforcement_call.witnessed_kills = true;
    p.g().recruitment = Recruitment::Requested;
    p.g().brain.timer = 9;
    p.g().pad.held = button::kUp;
    ASSERT_TRUE(p.think().ok());
    EXPECT_EQ(p.g().recruitment, Recruitment::Requested);
    EXPECT_EQ(p.g().brain.timer, 9);
    EXPECT_EQ(p.g().pad.previous, button::kUp);
    EXPECT_NE(p.g().pad.held, 0);  // the caller backs away from its alarm point
    // Not when the population has reached its limit.
    p.world.roster.reinforcement_limit = p.world.roster.live.size();
    // The limit now equals the number of live actors. Reaching it is enough to refuse the call, so
    // the guard is released though the call itself is still pending.
    ASSERT_TRUE(p.think().ok());
    EXPECT_EQ(p.g().recruitment, Recruitment::Available);
}

TEST(Controller, ThrowingPlayerIsSidestepped) {
    struct Row {
        Difficulty difficulty;
        int16_t kind;
    };
    for (const Row row : {Row{Difficulty::Hard, t::kGuardKind}, Row{Difficulty::Easy, t::kMarksmanKind}}) {
        Post p(kQuiet, row.kind);
        // The sidestep plays one of two commands, 3 pressing Left and 4 pressing Right. Each is
        // given a distinct button so that the pad shows which was chosen.
        p.world.commands = {{3, {0x8000, 0x8000}}, {4, {0x2000, 0x2000}}};
        p.world.intelligence.difficulty = row.difficulty;
        p.set_mode(kCombatMode);
        p.g().attribute |= actor::kWeaponDrawn;
        p.world.actor(p.hero).motion.action = int16_t(0x0E01);
        p.off_sight();
        // Copied before the update so that the test can make the controller's draws ahead of it
        // and in the same order.
        random::Random copy = p.world.random;
        const int32_t r = copy.next();
        // The divisor shrinks as the difficulty's number grows, so harder settings answer more
        // often. Group 0x80 answers whatever the draw says, yet the draw is still made, which is
        // why answering costs two calls and ignoring the throw costs one.
        const bool answers = r % (4 - int32_t(row.difficulty)) == 0 || (row.kind & 0xF0) == 0x80;
        (void)copy.next();
        // The side comes from bit 16 of the seed after the second draw, not from the value that
        // the draw returned.
        const bool left = copy.seed & 0x10000u;
        ASSERT_TRUE(p.think().ok());
        EXPECT_EQ(p.world.random.calls, answers ? 2u : 1u);
        if (answers) {
            EXPECT_EQ(p.g().pad.held, left ? button::kLeft : button::kRight);
        }
    }
}

TEST(Controller, StrainOverOneCycle) {
    Post p;
    p.world.roster.keep_all_active = true;
    const Vector3<int32_t> player = t::sight_point(Detection::Gone);
    const size_t idle = p.guard;
    const size_t far = p.add_guard(kQuiet, t::kGuardKind, {t::kFloorX, 0, 1500});
    // 20,500 units away, past the far limit, so this guard's turn must leave the strain exactly as
    // the idle guard set it.
    p.world.actor(far).position = {player.x, 0, player.z - 20500};
    const size_t searching = p.add_guard(kQuiet, t::kGuardKind, {t::kFloorX, 0, 2000});
    const size_t noticing = p.add_guard(kQuiet, t::kGuardKind, {t::kFloorX, 0, 3000});
    const size_t drawn = p.add_guard(kQuiet, t::kGuardKind, {t::kFloorX, 0, 4000});
    const size_t undrawn = p.add_guard(kQuiet, t::kGuardKind, {t::kFloorX, 0, 5000});
    // Idle is mode 0, so a freshly added guard can have its mode bits set with a plain OR. On a
    // guard already in another mode this would mix the two.
    p.world.actor(searching).attribute |= kSearchMode;
    p.world.actor(noticing).attribute |= kNoticeMode;
    p.world.actor(drawn).attribute |= kCombatMode | actor::kWeaponDrawn;
    p.world.actor(undrawn).attribute |= kCombatMode;
    // A clock on which nobody runs the sight test.
    for (int32_t clock = 0;; ++clock) {
        // sight_clock returning the clock itself means that the actor tests its sight on that
        // update. A sighting could change a guard's mode, and the strain expected below depends on
        // the mode. The search has no upper bound and relies on the guards leaving some clock
        // free.
        bool quiet = true;
        for (size_t id : {idle, far, searching, noticing, drawn, undrawn})
            quiet = quiet && t::sight_clock(p.world, id, clock) != clock;
        if (quiet) {
            p.world.update = uint32_t(clock);
            break;
        }
    }
    const auto& math = p.world.context().math;
    auto distance = [&](size_t id) {
        const Vector3<int32_t>& at = p.world.actor(id).position;
        return math.length_wide({player.x - at.x, player.y - at.y, player.z - at.z});
    };
    Intelligence& intel = p.world.intelligence;
    intel.strain = 777;
    // expected is a function, so it is worked out after the turn has run, from the positions held
    // at that moment.
    struct Turn {
        size_t id;
        std::function<int32_t()> expected;
    };
    // The order matters, since each value is what the strain holds after all the turns above it.
    // The player resets it to INT32_MAX, the idle guard puts in its distance, and each later near
    // guard replaces it according to its mode: -32768 for search, minus the distance for notice, 0
    // or -1 for combat with or without a drawn weapon.
    const Turn turns[] = {
        {p.hero, [] { return INT32_MAX; }},
        {idle, [&] { return distance(idle); }},
        {far, [&] { return distance(idle); }},
        {searching, [] { return -32768; }},
        {noticing, [&] { return -distance(noticing); }},
        {drawn, [] { return 0; }},
        {undrawn, [] { return -1; }},
    };
    for (const Turn& turn : turns) {
        ASSERT_TRUE(p.world.think(turn.id).ok());
        EXPECT_EQ(intel.strain, turn.expected()) << turn.id;
    }
    // The player's turn saves the strain of the finished cycle before it resets the running one.
    // The 777 set before the first turn is therefore still here, and the second turn stores the -1
    // left by the last guard.
    EXPECT_EQ(intel.player_strain, 777);
    ASSERT_TRUE(p.world.think(p.hero).ok());
    EXPECT_EQ(intel.player_strain, -1);
    EXPECT_EQ(intel.strain, INT32_MAX);
}

// ---------------------------------------------------------------------------
// Halts, post-processing and the player's programs

TEST(Controller, ActionHalt) {
    struct Row {
        const char* name;
        Halt halt;
        int16_t kind;
        Vector3<int32_t> player;
        uint16_t held;
    };
    const Vector3<int32_t> post = t::kGuardPost;
    // A halted guard still faces the player, and backs away as well when close: 1500 units to +x
    // gives Right and Down, 2500 to -x gives only Left. An empty pad also shows that the watch
    // program, whose first update presses Left, did not run.
    const Row rows[] = {
        {"ahead, near", Halt::All, t::kGuardKind, {post.x, 0, post.z + 1500}, button::kDown},
        {"ahead, far", Halt::All, t::kGuardKind, {post.x, 0, post.z + 3000}, 0},
        {"to +x, near", Halt::All, t::kGuardKind, {post.x + 1500, 0, post.z}, button::kRight | button::kDown},
        {"to -x, far", Halt::Nearby, t::kGuardKind, {post.x - 2500, 0, post.z}, button::kLeft},
        {"another kind", Halt::All, t::kMarksmanKind, {post.x + 1500, 0, post.z}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Post p(kWatch, row.kind);
        p.world.intelligence.action_halt = row.halt;
        p.place_player(row.player);
        const uint64_t calls = p.world.random.calls;
        ASSERT_TRUE(p.think().ok());
        EXPECT_EQ(p.g().pad.held, row.held);
        EXPECT_EQ(p.world.random.calls, calls);
    }
    // Nearby spares a far actor that no script controls.
    Post p(kWatch);
    p.world.roster.keep_all_active = true;
    p.world.intelligence.action_halt = Halt::Nearby;
    // 25,000 units from the player along z, far enough that Nearby lets the guard's own program
    // run on.
    p.g().position.z = t::sight_point(Detection::Gone).z - 25000;
    p.off_sight();
    ASSERT_TRUE(p.think().ok());
    EXPECT_EQ(p.g().pad.held, button::kLeft);  // the watch rotation
    p.g().scripted = true;
    // Clears what the watch rotation left on the pad, so the 0 expected next can only come from
    // the halt, which now covers the guard because it is scripted.
    p.g().pad = {};
    ASSERT_TRUE(p.think().ok());
    EXPECT_EQ(p.g().pad.held, 0);
    // A halted guard needs a target.
    p.g().target_model.reset();
    EXPECT_EQ(p.think().error(), "Halted guard has no target");
}

TEST(Controller, PostProcessing) {
    // Cross on every 90th update on jumpable ground.
    for (const auto& [clock, cross] : {std::pair{90u, true}, std::pair{91u, false}, std::pair{180u, true}}) {
        // A fresh guard for each clock. 90 and 180 are multiples of 90 and press Cross; 91 is not,
        // which rules out a test for at least 90 updates.
        Post p;
        p.g().map.attributes |= 0x0100;
        p.world.update = clock;
        ASSERT_TRUE(p.think().ok());
        EXPECT_EQ((p.g().pad.held & button::kCross) != 0, cross) << clock;
    }
    // Water ahead drops a walk into it; facing away it walks on.
    for (const auto& [facing, held] : {std::pair{int16_t(t::kFacingPlusX), uint16_t(0)},
                                       std::pair{int16_t(1024), uint16_t(button::kUp)}}) {
        Post p;
        p.g().position = {1800, 0, 3000};
        p.g().rotation[1] = facing;
        // Up with five updates left, so the guard is walking in both cases and only its facing
        // decides whether the step is dropped.
        p.g().pad.hold_counter = 0x10000005;
        p.off_sight();
        ASSERT_TRUE(p.think().ok());
        EXPECT_EQ(p.g().pad.held, held) << facing;
        // The first probe reports bit 0x0004 just when the guard faces the water, which ties the
        // dropped walk to the ground ahead and not to the ground it stands on.
        EXPECT_EQ(p.world.intelligence.probe_attribute[0] & 0x0204, facing == t::kFacingPlusX ? 0x0004 : 0);
    }
    // Hanging: up, or down with a held turn toward the target off to the side.
    Post p;
    p.g().status = State::Hang;
    p.off_sight();
    ASSERT_TRUE(p.think().ok());
    EXPECT_EQ(p.g().pad.held, button::kUp);
    p.set_mode(kNoticeMode);
    // Must be above 1: an alert of 1 would make the guard lose the player and fall back to idle,
    // and the case would then test the wrong mode.
    p.world.intelligence.alert = 2;  // heard: stays in notice
    p.place_player({t::kFloorX + 3000, 0, t::kGuardPost.z});
    p.on_sight();
    ASSERT_TRUE(p.think().ok());
    EXPECT_EQ(p.g().pad.held, button::kDown);
    // Right for 0x0F = 15 updates. The turn is only stored on this update; the pad itself still
    // shows Down alone.
    EXPECT_EQ(p.g().pad.hold_counter, 0x2000000Fu);
}

TEST(Controller, PlayerProgramsRemapR1AndCircle) {
    struct Row {
        const char* name;
        input::CircleAction circle;
        bool variant;
        bool guard_controls;
        bool player;
        uint16_t pad;
        uint16_t pressed;
    };
    using input::CircleAction;
    // Bit 0x0008 is R1 and 0x0020 is circle. The plain rule only turns R1 into circle, so pressing
    // both leaves just circle, while a swap exchanges them and leaves both set. Other bits pass
    // through: 0x1008 becomes 0x1020. The last row shows that an actor other than the player gets
    // the plain rule even with settings that would give the player something else.
    const Row rows[] = {
        {"R1 becomes circle", CircleAction::Moveset, false, false, true, 0x1008, 0x1020},
        {"R1 and circle", CircleAction::Moveset, false, false, true, 0x0028, 0x0020},
        {"guard controls keep R1", CircleAction::Moveset, false, true, true, 0x0008, 0x0008},
        {"guard swaps", CircleAction::Guard, false, false, true, 0x0008, 0x0020},
        {"guard swaps back", CircleAction::Guard, false, false, true, 0x0020, 0x0008},
        {"guard swaps both", CircleAction::Guard, false, false, true, 0x0028, 0x0028},
        {"moveset 1 swaps", CircleAction::Moveset, true, false, true, 0x0020, 0x0008},
        {"crouch keeps the rule", CircleAction::Crouch, true, false, true, 0x0008, 0x0020},
        {"another actor never swaps", CircleAction::Guard, false, true, false, 0x0008, 0x0020},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Post p(0x1111);
        p.world.intelligence.circle_action = row.circle;
        p.world.intelligence.guard_controls = row.guard_controls;
        const size_t id = row.player ? p.hero : p.guard;
        p.world.actor(id).moveset_variant = row.variant;
        ASSERT_TRUE(p.world.think(id, row.pad).ok());
        EXPECT_EQ(p.world.actor(id).pad.held, row.pressed);
    }
    // On slippery ground an attacking or jumping actor loses its directions.
    Post p;
    actor::Actor& h = p.world.actor(p.hero);
    h.map.attributes |= 0x0200;
    for (const auto& [status, pressed] :
         {std::pair{State(State::Attack), uint16_t(0x0080)}, std::pair{State(State::Jump), uint16_t(0x0080)},
          std::pair{State(State::Normal), uint16_t(0x1080)}}) {
        // Set again before each update, so each case starts from its own status. Of the pad 0x1080
        // only the direction bit 0x1000 is lost while attacking or jumping; 0x0080 always gets
        // through.
        h.status = status;
        ASSERT_TRUE(p.world.think(p.hero, 0x1080).ok());
        EXPECT_EQ(p.world.actor(p.hero).pad.held, pressed);
    }
}

// ---------------------------------------------------------------------------
// Errors and checked lookups

TEST(Controller, Errors) {
    {
        // The player's slot comes from the saved state.
        Post p;
        p.on_sight();
        auto ran = p.run([](Controller& c) {
            // An index that no slot has. The lookup must fail with an error and not read past the
            // end of the slots.
            c.player = 99;
            return c.update();
        });
        EXPECT_EQ(ran.error(), "Actor no longer exists");
    }
    {
        Post p;
        // A target that is set but points at no model is an error in itself. A guard with no
        // target at all passes the lookup and fails only where something needs the target, as in
        // the last two cases.
        p.g().target_model = 1000000;
        EXPECT_EQ(p.think().error(), "Missing coordinate");
    }
    {
        Post p;
        p.g().definition = 1000000;
        EXPECT_EQ(p.think().error(), "Missing actor definition");
    }
    {
        // A disguise makes a combat guard without a target search.
        Post p(0x4040);  // alarmed, it runs a combat program that presses nothing
        p.set_mode(kCombatMode);
        p.g().attribute |= actor::kAlarm;
        p.g().target_model.reset();
        // The disguise makes the guard lose the player and leave combat for search. That change
        // has to store the last target position, and there is none.
        p.world.actor(p.hero).active_item = 11;
        EXPECT_EQ(p.think().error(), "Searching actor has no last target");
    }
    {
        // Its opening attack presses Square, which needs a target.
        Post p;
        p.set_mode(kCombatMode);
        // The same missing target and disguise as above, but this guard is not alarmed and opens
        // with an attack, so the need for a target shows up there first and gives another message.
        p.g().target_model.reset();
        p.world.actor(p.hero).active_item = 11;
        EXPECT_EQ(p.think().error(), "Attacking actor has no target");
    }
}

TEST(Controller, DisplacedActorsSwapBack) {
    for (const bool valid : {true, false}) {
        Post p;
        // One past the last slot. Growing the list by one makes it a valid but empty slot;
        // otherwise the replacement has nowhere to go.
        const size_t slot = p.world.roster.slots.size();
        if (valid) p.world.roster.slots.resize(slot + 1);
        const Status ran = p.run([&](Controller& c) -> Status {
            // A replacement took the controlled slot; the guard waits apart.
            actor::Actor replacement = c.actor.clone();
            replacement.id = slot;
            replacement.kind = t::kMarksmanKind;
            // The guard is moved out, not copied, so until update() puts it back the displaced
            // pointer is its only owner. The clone has to be taken before this move.
            c.displaced = std::make_unique<actor::Actor>(std::move(c.actor));
            c.actor = std::move(replacement);
            const Status updated = c.update();
            // Checked before the status is returned, so it holds for the failing case too: even
            // when the replacement cannot be stored, the guard goes back to its own slot and is
            // not lost.
            EXPECT_FALSE(c.displaced);
            return updated;
        });
        EXPECT_EQ(p.g().kind, t::kGuardKind);
        EXPECT_EQ(p.g().id, p.guard);
        if (valid) {
            ASSERT_TRUE(ran.ok()) << ran.error();
            ASSERT_TRUE(p.world.roster.slots[slot].has_value());
            EXPECT_EQ(p.world.roster.slots[slot]->kind, t::kMarksmanKind);
        } else {
            EXPECT_EQ(ran.error(), "Actor no longer exists");
        }
    }
}

TEST(Controller, WeaponClassAndTarget) {
    std::vector<morvek_assets::executable::Character> characters(3);
    // The class is the upper four bits of the first parameter: 0x09 gives 0, 0x31 gives 3, and
    // 0x40 gives 4, which is refused. Index 3 is past the three characters and fails before any
    // class is read.
    characters[0].parameters[0] = 0x09;
    characters[1].parameters[0] = 0x31;
    characters[2].parameters[0] = 0x40;
    EXPECT_EQ(Controller::weapon_class(0, characters).value(), 0);
    EXPECT_EQ(Controller::weapon_class(1, characters).value(), 3);
    EXPECT_EQ(Controller::weapon_class(2, characters).error(), "Invalid AI weapon class");
    EXPECT_EQ(Controller::weapon_class(3, characters).error(), "Missing actor definition");

    Post p;
    p.place(Detection::Seen);
    EXPECT_EQ(Controller::target(p.g(), p.world.scene).value(), t::sight_point(Detection::Seen));
    // When the target is the actor's own root model, the answer is the actor's position and not a
    // coordinate from the scene.
    p.g().target_model = p.g().root_model;
    p.g().position = {1, 2, 3};
    EXPECT_EQ(Controller::target(p.g(), p.world.scene).value(), (Vector3<int32_t>{1, 2, 3}));
    p.g().target_model.reset();
    // No target is a valid answer: the call succeeds with an empty optional, and it is left to the
    // caller to decide whether that is an error.
    EXPECT_FALSE(Controller::target(p.g(), p.world.scene).value().has_value());
}

TEST(Controller, VoicesCarryTheListener) {
    Post p;
    p.place(Detection::Glimpse);
    p.on_sight();
    p.world.camera.mode = camera::kModeLook;
    // Two different values show which one the listener takes: -300, the second, ends up as its
    // camera angle.
    p.world.camera.direction = {5, -300};
    p.world.actor(p.hero).rotation[1] = 77;
    ASSERT_TRUE(p.think().ok());
    ASSERT_EQ(p.world.intelligence.voices.size(), 1u);
    const audio::Voice& v = p.world.intelligence.voices[0];
    EXPECT_EQ(v.actor, p.guard);
    EXPECT_EQ(v.sound, 12);
    EXPECT_EQ(v.position, t::kGuardPost);
    EXPECT_EQ(v.listener.position, t::sight_point(Detection::Glimpse));
    EXPECT_EQ(v.listener.heading, 77);
    EXPECT_EQ(v.listener.camera, std::optional<int16_t>(-300));
}

// ---------------------------------------------------------------------------
// A whole stage

TEST(Controller, SixGuardStageRunsTheSameTwiceAndThroughARestore) {
    constexpr int kUpdates = 3000;
    t::GuardStage first, second, resumed;
    // One bit mask per guard, with bit n set once the guard has been seen in mode n. A guard that
    // never left idle, mode 0, ends with exactly 1.
    std::vector<uint16_t> modes(first.guards.size(), 0);
    bool pressed = false;
    for (int i = 0; i < kUpdates; ++i) {
        ASSERT_TRUE(first.step().ok()) << i;
        for (size_t k = 0; k < first.guards.size(); ++k) {
            const actor::Actor& g = first.world.actor(first.guards[k]);
            modes[k] |= uint16_t(1u << (g.attribute & kModeBits));
            pressed = pressed || g.pad.held != 0;
        }
    }
    for (int i = 0; i < kUpdates; ++i) ASSERT_TRUE(second.step().ok()) << i;
    // Encoded bytes are compared, so every field that the codec writes has to match, not just
    // those that a test thinks of naming.
    EXPECT_EQ(codec::encode(first.world.roster), codec::encode(second.world.roster));
    EXPECT_EQ(codec::encode(first.world.intelligence), codec::encode(second.world.intelligence));
    EXPECT_EQ(first.world.save(), second.world.save());

    for (int i = 0; i < kUpdates / 2; ++i) ASSERT_TRUE(resumed.step().ok()) << i;
    const std::vector<uint8_t> saved = resumed.world.save();
    // Built from scratch and then overwritten by the restore. State that steers an update but is
    // missing from the save would make the second 1500 updates drift from the unbroken run.
    t::GuardStage restored;
    ASSERT_TRUE(restored.world.restore(saved).ok());
    for (int i = kUpdates / 2; i < kUpdates; ++i) ASSERT_TRUE(restored.step().ok()) << i;
    EXPECT_EQ(codec::encode(restored.world.roster), codec::encode(first.world.roster));
    EXPECT_EQ(codec::encode(restored.world.intelligence), codec::encode(first.world.intelligence));

    // The guards pressed their pads, drew, and some of them left idle.
    EXPECT_TRUE(pressed);
    // Without draws, pressed buttons and mode changes, the comparisons above would also pass for a
    // stage in which nothing happens.
    EXPECT_GT(first.world.random.calls, 0u);
    EXPECT_TRUE(std::any_of(modes.begin(), modes.end(), [](uint16_t m) { return m != 1; }));
}

}  // namespace
}  // namespace morvek_core::ai
