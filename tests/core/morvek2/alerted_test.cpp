/*
 * Checks how a Morvek 2 guard that is alerted, fleeing, confused or near a corpse turns its state
 * into pad buttons. Each table row builds a fresh stage, writes the guard's senses and actor
 * fields, takes a context from it and calls the behavior under test. The returned decision is
 * compared first, then the state the call may have changed, such as the phase, home, alarm or
 * selected item. Where chance matters, a seed is searched for that yields the wanted draws, and
 * the generator's call count shows that no more and no fewer were taken. Multi-frame tests keep
 * the behavior object between updates, since its counters carry the progress.
 */
#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "core/morvek2/ai/alert.h"
#include "core/morvek2/ai/combat/context.h"
#include "core/morvek2/ai/sentry.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::ai::alert {
namespace {

using behavior::Decision;
using morvek_test::CombatStage;
using morvek_test::Draw;
using morvek_test::seed_where;
using sight::Visibility;
namespace draw = morvek_test::draw;

// The motion is left empty, and the tests mostly compare whole decisions, so a behavior that also
// asked for a motion or an unexpected forced input would fail even with the right buttons.
Decision alerted_press(uint16_t buttons, std::optional<steering::ForcedInput> forced = std::nullopt) {
    return Decision{.motion = std::nullopt, .forced = forced, .buttons = buttons};
}

// Two separate choices are covered: the remembered visibility selects walking, turning or nothing,
// while flag 0x8000 adds a forced quick turn on top. The unchanged row with 0x8000 shows that the
// quick turn does not depend on a turn button being pressed.
TEST(Morvek2Alerted, InvestigateWalksToTheSightingOrFacesTheTarget) {
    // The guard faces +z at turn speed 16; the last sighting lies 5000 ahead.
    struct Case {
        std::string name;
        Visibility remembered;
        int16_t angle;
        uint32_t flags;
        bool forced;
        int16_t speed;
        std::optional<Decision> decision;  // none: the zero-speed message
        bool forced_after;
    };
    // The sign of the angle picks the side: 500 gives 0x0020 and -500 gives 0x0080. Both signs
    // expect the same forced count of 33 at speed 16, so the count must come from the size of the
    // angle and not from its sign.
    const std::vector<Case> cases = {
        {"hidden: walks to the sighting", Visibility::Hidden, 500, 0, false, 16, alerted_press(0x0010), false},
        {"unnoticed: walks to the sighting", Visibility::Unnoticed, 500, 0, false, 16, alerted_press(0x0010), false},
        {"recognized: turns on the spot", Visibility::Recognized, 500, 0, false, 16, alerted_press(0x0020), false},
        {"suspicious: turns on the spot", Visibility::Suspicious, -500, 0, false, 16, alerted_press(0x0080), false},
        {"unchanged: nothing", Visibility::Unchanged, 500, 0, false, 16, Decision{}, false},
        {"0x8000: a quick turn right", Visibility::Recognized, 500, 0x8000, false, 16,
         alerted_press(0x0020, steering::ForcedInput{0x0020, 33}), true},
        {"0x8000: a quick turn left", Visibility::Unchanged, -500, 0x8000, false, 16,
         alerted_press(0, steering::ForcedInput{0x0080, 33}), true},
        {"no quick turn while forced", Visibility::Recognized, 500, 0x8000, true, 16, alerted_press(0x0020), true},
        {"a quick turn at speed 0 fails", Visibility::Recognized, 500, 0x8000, false, 0, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CombatStage stage = CombatStage::create();
        stage.actor().turn = c.speed;
        stage.guard.sight.angle = c.angle;
        // The sighting is dead ahead although the walking rows have a sight angle of 500. They
        // expect 0x0010 with no turn button, which shows that the walk is steered by this position
        // and not by the angle.
        stage.guard.sight.destination = {0, 0, 5000};
        stage.actor().flags = c.flags;
        combat::Context context = stage.context();
        // Set on the context before the call, because a quick turn already under way must suppress
        // a second one while the ordinary turn button is still pressed.
        context.forced = c.forced;
        const Result<Decision> decision = investigate(context, c.remembered);
        if (c.decision) {
            ASSERT_TRUE(decision.ok()) << decision.error();
            EXPECT_EQ(decision.value(), *c.decision);
        } else {
            EXPECT_EQ(decision.error(), "Morvek 2 AI cannot turn at zero speed");
        }
        // A successful quick turn leaves the mark set so that later calls do not start another.
        // The speed 0 row expects it to stay false, so a failed turn must not leave the guard
        // marked as forced.
        EXPECT_EQ(context.forced, c.forced_after);
    }
}

// Turn buttons are mirrored against investigate: here a positive angle presses 0x0080, away from
// the target, where investigate would press 0x0020. The facing then decides between backing off
// with 0x0040 and running with 0x0010.
TEST(Morvek2Alerted, FleeTurnsAwayAndBacksOffOrRuns) {
    struct Case {
        std::string name;
        int16_t angle;
        int32_t facing;
        uint32_t flags;
        int16_t speed;
        int32_t distance;
        Visibility visibility;
        bool forced;
        std::optional<Decision> decision;  // none: the zero-speed message
        Visibility visibility_after;
    };
    const Visibility seen = Visibility::Recognized;
    // Buttons combine by bits: 0x00C0 is 0x0080 with 0x0040, and 0x0090 is 0x0080 with 0x0010.
    // Running begins at facing 1000, but the quick turn needs more than 1000, so the row at
    // exactly 1000 carries 0x8000 and still expects no forced input. Rows about turning use
    // distance 20000 to keep clear of the 15000 limit, below which a recognized target is reset to
    // Unchanged.
    const std::vector<Case> cases = {
        {"straight ahead: no turn, backs off", 0, 0, 0, 16, 20000, seen, false, alerted_press(0x0040), seen},
        {"facing 999 backs off turning left", 100, 999, 0, 16, 20000, seen, false, alerted_press(0x00C0), seen},
        {"facing 1000 runs without a quick turn", 100, 1000, 0x8000, 16, 20000, seen, false, alerted_press(0x0090),
         seen},
        {"facing 1001 runs", -100, 1001, 0, 16, 20000, seen, false, alerted_press(0x0030), seen},
        {"facing 1001 with 0x8000 turns round left", 100, 1001, 0x8000, 16, 20000, seen, false,
         alerted_press(0x0090, steering::ForcedInput{0x0080, 64}), seen},
        {"facing 1001 with 0x8000 turns round right", -100, 1001, 0x8000, 16, 20000, seen, false,
         alerted_press(0x0030, steering::ForcedInput{0x0020, 64}), seen},
        {"turning round at speed 0 fails", 100, 1001, 0x8000, 0, 20000, seen, false, std::nullopt, seen},
        {"within 15000 the verdict is dropped", 0, 0, 0, 16, 14999, seen, false, alerted_press(0x0040),
         Visibility::Unchanged},
        {"at 15000 it stays", 0, 0, 0, 16, 15000, seen, false, alerted_press(0x0040), seen},
        {"a hidden target stays hidden", 0, 0, 0, 16, 100, Visibility::Hidden, false, alerted_press(0x0040),
         Visibility::Hidden},
        {"nothing while forced", 100, 0, 0, 16, 100, seen, true, Decision{}, seen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CombatStage stage = CombatStage::create();
        stage.actor().turn = c.speed;
        stage.actor().flags = c.flags;
        stage.guard.sight.angle = c.angle;
        // Facing and visibility are set on the stage before the context is taken from it. The
        // result is read back from the stage as well, so flee has to write the new visibility
        // through the context.
        stage.facing = c.facing;
        stage.visibility = c.visibility;
        combat::Context context = stage.context();
        context.sight.distance = c.distance;
        context.forced = c.forced;
        const Result<Decision> decision = flee(context);
        if (c.decision) {
            ASSERT_TRUE(decision.ok()) << decision.error();
            EXPECT_EQ(decision.value(), *c.decision);
        } else {
            EXPECT_EQ(decision.error(), "Morvek 2 AI cannot turn at zero speed");
        }
        // Checked on failing rows too. The forced row has distance 100 and still expects the old
        // value, so the forced test must come before the verdict is dropped.
        EXPECT_EQ(stage.visibility, c.visibility_after);
    }
}

// One cycle takes 35 frames: a swing and a release, 30 more frames of retreat, then the change to
// the left, its swing and its release. The same cycle is run for each kind, with only the swing
// buttons differing.
TEST(Morvek2Alerted, ConfusionSwingsRetreatsAndSwingsBack) {
    // Frame by frame from a fresh confusion, the pad holding Right.
    struct Frame {
        uint16_t buttons;
        // The phase as it stands after the update, which can already be the next one: the frame
        // that merely holds the pad may be the frame that moves on to Retreat or Left.
        ConfusionPhase phase_after;
    };
    struct Case {
        std::string name;
        int16_t kind;
        uint16_t held;
        uint16_t right_swing, left_swing;
    };
    // The first row combines 0x8000 with the turn, giving 0x8020 to the right and 0x8080 to the
    // left. In the last row 0x8000 is already held, so the swing drops it and only the turn button
    // is left.
    const std::vector<Case> cases = {
        {"a blade swings with its turns", morvek_test::kCombatKinds[1], 0x0020, 0x8020, 0x8080},
        {"category 4 swings Square alone", morvek_test::kCombatKinds[4], 0x0020, 0x8000, 0x8000},
        {"never Square while held", morvek_test::kCombatKinds[1], 0x8020, 0x0020, 0x0080},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CombatStage stage = CombatStage::create(c.kind);
        stage.actor().pad.held = c.held;
        Confusion confusion;
        combat::Context context = stage.context();
        // Frames without a swing repeat the held buttons minus 0x8000. With 0x8020 held this
        // leaves 0x0020, so the release frame lets go of Square even when the pad came in holding
        // it.
        const uint16_t hold = c.held & 0x7FFF;
        // Only one retreat frame presses something of its own: 0x0060 is 0x0020 with 0x0040, sent
        // once right after the release.
        std::vector<Frame> expected = {{c.right_swing, ConfusionPhase::Right}, {hold, ConfusionPhase::Retreat},
                                       {0x0060, ConfusionPhase::Retreat}};
        // These 29 frames with the 0x0060 frame before them make up the 30 that stay in Retreat
        // after the release. A change to the length of the retreat has to be matched here.
        for (int i = 0; i < 29; ++i) expected.push_back({hold, ConfusionPhase::Retreat});
        expected.push_back({hold, ConfusionPhase::Left});
        expected.push_back({c.left_swing, ConfusionPhase::Left});
        expected.push_back({hold, ConfusionPhase::Right});
        // The context and the confusion are shared by the whole run, so a wrong frame usually puts
        // the following ones out of step too. The first failing index in the trace is the one to
        // look at.
        for (size_t f = 0; f < expected.size(); ++f) {
            SCOPED_TRACE(f);
            EXPECT_EQ(confusion.update(context).value(), alerted_press(expected[f].buttons));
            EXPECT_EQ(confusion.phase, expected[f].phase_after);
        }
        // After the left swing the phase is Right again and started is cleared, so the cycle can
        // begin anew. The whole cycle is fixed and takes no random draw.
        EXPECT_FALSE(confusion.started);
        EXPECT_EQ(stage.random.calls, 0u);
    }
    // An unknown kind does not stop the stage from being built; the error appears on the first
    // update, when the category is needed to choose the swing.
    CombatStage stage = CombatStage::create(morvek_test::kCombatInvalidKind);
    Confusion confusion;
    combat::Context context = stage.context();
    EXPECT_EQ(confusion.update(context).error(), "Unknown Morvek 2 combat category");
}

TEST(Morvek2Alerted, AttackingConfusedGuardChainsOnTheComboFrame) {
    // Difficulty 2: a saturated distance attacks on one draw in three.
    struct Case {
        std::string name;
        int16_t frame;
        int32_t distance;
        std::vector<Draw> draws;
        uint16_t buttons;
    };
    // The largest 32-bit value, 2147483647, counts as saturated. One less still attacks without a
    // draw, so the random branch is entered for that single value. Off the combo frame the
    // distance is not even considered, and nothing is drawn.
    const std::vector<Case> cases = {
        {"off the combo frame", morvek_test::kCombatCombo - 1, 2147483646, {}, 0},
        {"any distance short of saturation", morvek_test::kCombatCombo, 2147483646, {}, 0x8000},
        {"saturated: the draw hits", morvek_test::kCombatCombo, 2147483647, {draw::r15_multiple(3)}, 0x8000},
        {"saturated: the draw misses", morvek_test::kCombatCombo, 2147483647, {draw::r15_multiple(3, false)}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CombatStage stage = CombatStage::create();
        // The Attack state takes the update out of the swing and retreat cycle and into chaining,
        // which depends on the motion frame.
        stage.actor().state = actor::State::Attack;
        stage.actor().motion.frame = c.frame;
        stage.guard.sight.distance = c.distance;
        stage.random = random::Random(seed_where(c.draws));
        Confusion confusion;
        combat::Context context = stage.context();
        EXPECT_EQ(confusion.update(context).value(), alerted_press(c.buttons));
        // Chaining must leave the confusion's own progress alone, so it still equals a freshly
        // made one, whatever the button result.
        EXPECT_EQ(confusion, Confusion{});
        // The expected draws double as the expected count: a row with an empty list also asserts
        // that no random number was used up, which would shift the results of later behavior.
        EXPECT_EQ(stage.random.calls, c.draws.size());
    }
}

// The mode picks between a random look-around and turning toward the alarm. In the row with the
// alarm at +x the sight angle is 0, so its 0x0020 can only come from the alarm position; without a
// position the sight angle of -500 is used and gives 0x0080.
TEST(Morvek2Alerted, WatchLooksAroundOrTurnsTowardTheAlarm) {
    using sentry::Begin;
    using sentry::Turning;
    // Difficulty 2: no item rule. The guard faces +z at turn speed 16.
    struct Case {
        std::string name;
        uint16_t mode;
        std::optional<math::Vector3<int32_t>> alarm;
        int16_t angle;
        std::vector<Draw> draws;
        uint16_t buttons;
        sentry::Sentry after;
    };
    const std::vector<Case> cases = {
        {"mode 2 looks around", 2, math::Vector3<int32_t>{5000, 0, 0}, 0, {draw::bit16(), draw::any()}, 0x0020,
         Turning{65, 0}},
        {"mode 0 turns toward the alarm", 0, math::Vector3<int32_t>{5000, 0, 0}, 0, {}, 0x0020, Begin{}},
        {"mode 1 never walks to it", 1, math::Vector3<int32_t>{0, 0, 5000}, 0, {}, 0, Begin{}},
        {"without a position the sight angle", 0, std::nullopt, -500, {}, 0x0080, Begin{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CombatStage stage = CombatStage::create();
        stage.guard.sight.angle = c.angle;
        stage.random = random::Random(seed_where(c.draws));
        sentry::Sentry sentry = Begin{};
        combat::Context context = stage.context();
        const Decision decision = watch(sentry, context, c.mode, {300, c.alarm}).value();
        EXPECT_EQ(decision.buttons, c.buttons);
        // For a turn only the remaining count is compared, with 65 written out, so the second
        // number of the table's Turning is not checked. The second draw is left open in that row
        // as well.
        if (std::holds_alternative<Turning>(c.after)) {
            ASSERT_TRUE(std::holds_alternative<Turning>(sentry));
            EXPECT_EQ(std::get<Turning>(sentry).remaining, 65);
        } else {
            EXPECT_EQ(sentry, c.after);
        }
        EXPECT_EQ(stage.random.calls, c.draws.size());
    }
}

// Each limit is tested on both sides: distance 15999 against 16000, facing 299 against 300, one
// loop against two. Outside the limits no draw is made at all.
TEST(Morvek2Alerted, WatchReadiesADartOrShurikenOnDifficultyOne) {
    using sentry::Begin;
    using sentry::Waiting;
    // Mode 0, the target 15999 away and 299 off the heading, one loop done.
    struct Case {
        std::string name;
        uint64_t difficulty;
        int32_t distance;
        int32_t facing;
        int16_t loops;
        uint8_t carried;  // the one item carried
        std::vector<Draw> draws;
        std::optional<uint8_t> selected;
    };
    // The same bit is read twice with different meanings. In the first draw a clear bit means the
    // dart and a set bit the shuriken; in the second a clear bit takes the item and a set bit
    // leaves it.
    const Draw dart = draw::bit16(false), shuriken = draw::bit16(), take = draw::bit16(false),
               leave = draw::bit16();
    // The item is drawn before the inventory is looked at. In the row that draws the dart while
    // only item 4 is carried, one draw is therefore used up, the second never happens, and the
    // carried item is not offered instead.
    const std::vector<Case> cases = {
        {"the dart", 1, 15999, 299, 1, 8, {dart, take}, 8},
        {"the shuriken after eight loops", 1, 15999, 299, 8, 4, {shuriken, take}, 4},
        {"left where it is", 1, 15999, 299, 1, 8, {dart, leave}, std::nullopt},
        {"not carried: one draw", 1, 15999, 299, 1, 4, {dart}, std::nullopt},
        {"too far", 1, 16000, 299, 1, 8, {}, std::nullopt},
        {"too far off the heading", 1, 15999, 300, 1, 8, {}, std::nullopt},
        {"two loops", 1, 15999, 299, 2, 8, {}, std::nullopt},
        {"difficulty 2 never", 2, 15999, 299, 1, 8, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CombatStage stage = CombatStage::create();
        stage.difficulty = c.difficulty;
        stage.facing = c.facing;
        stage.guard.sight.distance = c.distance;
        stage.actor().motion.loops = c.loops;
        stage.actor().inventory.counts[c.carried] = 1;
        // Cleared first so that a selection found afterwards must have been made by watch.
        stage.actor().inventory.selected.reset();
        stage.random = random::Random(seed_where(c.draws));
        sentry::Sentry sentry = Begin{};
        combat::Context context = stage.context();
        // The alarm lies straight ahead of the guard, so no turn button mixes with the result: it
        // is 0x1000 when an item is readied and 0 otherwise.
        const Decision decision = watch(sentry, context, 0, {300, math::Vector3<int32_t>{0, 0, 5000}}).value();
        EXPECT_EQ(stage.random.calls, c.draws.size());
        if (c.selected) {
            EXPECT_EQ(decision.buttons, 0x1000);
            ASSERT_TRUE(stage.actor().inventory.selected);
            EXPECT_EQ(stage.actor().inventory.selected->number, *c.selected);
            // No time left: the next look-around wraps it to 255, and 255
            // frames of standing follow.
            EXPECT_EQ(sentry, sentry::Sentry(Waiting{0}));
            (void)sentry::update(sentry, 0, 0, 16, 0, stage.random).value();
            EXPECT_EQ(sentry, sentry::Sentry(Waiting{255}));
            // The count must still be running before each of the 255 updates. The last of them
            // ends it, so leaving early fails inside the loop and leaving late fails at the check
            // after it.
            for (int frame = 1; frame <= 255; ++frame) {
                ASSERT_TRUE(std::holds_alternative<Waiting>(sentry)) << frame;
                (void)sentry::update(sentry, 0, 0, 16, 0, stage.random).value();
            }
            EXPECT_EQ(sentry, sentry::Sentry(Begin{}));
        } else {
            EXPECT_EQ(decision.buttons, 0);
            EXPECT_FALSE(stage.actor().inventory.selected);
            EXPECT_EQ(sentry, sentry::Sentry(Begin{}));
        }
    }
}

// Logs the voices called and the motions started.
struct CorpseSink {
    std::vector<std::pair<int16_t, uint8_t>> voices;  // (kind, voice)
    void voice(actor::Actor& actor, uint8_t voice) { voices.emplace_back(actor.kind, voice); }
    // Every motion is accepted with true and the actor is left as it is, so a changed action seen
    // on the actor was not set here.
    Result<bool> action(actor::Actor&, uint16_t) { return true; }
};
// Checked at compile time, so a change to the event interface is reported here and not from inside
// the update that uses the sink.
static_assert(behavior::Events<CorpseSink>);

TEST(Morvek2Alerted, CorpseInvestigationWalksToTheBodyAndRaisesTheAlarm) {
    // The body lies 5000 ahead; the guard walks 1000 a frame and arrives at
    // Allies call out without raising the alarm.
    struct Case {
        std::string name;
        int16_t kind;
        int16_t alarm_after;
    };
    // The group is read from bits 4 to 7, so 0x0110 is still group 1 in spite of its higher bit.
    // Kinds 106 and 110 are 0x6A and 0x6E, which puts both in group 6.
    for (const Case& c : {Case{"a guard raises it", morvek_test::kCombatBladeKind, 300},
                          Case{"group 1 is allied", 0x0010 | 0x0100, 0}, Case{"kind 106 is allied", 106, 0},
                          Case{"kind 110 is allied", 110, 0}}) {
        SCOPED_TRACE(c.name);
        CombatStage stage = CombatStage::create(c.kind);
        stage.actor().flags = 0x40;  // the weapon out already
        stage.random = random::Random(seed_where({draw::bit16()}));
        CorpseInvestigation investigation{{0, 0, 5000}, false, 0, 0};
        // An unlikely home, so that the later comparison shows whether it was really overwritten.
        math::Vector3<int32_t> home{1, 2, 3};
        Program idle = Program::Sleep;
        status::Alert alarm;
        CorpseSink sink;
        // At z 2000 the body is still 3000 away and the guard keeps walking. These three frames
        // must use no draw, call no voice and only advance elapsed.
        for (int32_t z : {0, 1000, 2000}) {
            stage.actor().position = {0, 0, z};
            combat::Context context = stage.context();
            EXPECT_EQ(investigation.update(context, home, idle, sink, alarm).value(), alerted_press(0x0010));
        }
        EXPECT_EQ(investigation.elapsed, 3);
        EXPECT_FALSE(investigation.arrived);
        EXPECT_EQ(stage.random.calls, 0u);
        EXPECT_TRUE(sink.voices.empty());
        // The body is now 1999 away, which is close enough to arrive.
        stage.actor().position = {0, 0, 3001};
        combat::Context context = stage.context();
        // The arrival frame still presses the walk button, so standing still can begin on the next
        // update at the earliest. Elapsed stays at 3 because this frame counts as arriving, not as
        // walking.
        EXPECT_EQ(investigation.update(context, home, idle, sink, alarm).value(), alerted_press(0x0010));
        EXPECT_TRUE(investigation.arrived);
        EXPECT_EQ(investigation.elapsed, 3);
        EXPECT_EQ(alarm.remaining, c.alarm_after);
        // Voice 9 is called exactly once, by allies too; only the alarm time differs between the
        // rows.
        EXPECT_EQ(sink.voices, (std::vector<std::pair<int16_t, uint8_t>>{{c.kind, 9}}));
        // The new home is where the guard stands, not where the body lies. The idle program comes
        // from the single draw, whose set bit gives Wander.
        EXPECT_EQ(home, (math::Vector3<int32_t>{0, 0, 3001}));
        EXPECT_EQ(idle, Program::Wander);
        EXPECT_EQ(stage.random.calls, 1u);
    }
}

TEST(Morvek2Alerted, CorpseInvestigationStartsTheDrawnWalk) {
    CombatStage stage = CombatStage::create();
    // Action 1792 is registered with a clip so that the update can start it. The sink never
    // touches the actor, so finding that action there afterwards shows the update started the walk
    // itself.
    stage.resources.registry.motions.push_back({1792, morvek_test::kWalkClip});
    CorpseInvestigation investigation{{0, 0, 5000}, false, 0, 0};
    math::Vector3<int32_t> home{};
    Program idle = Program::Sleep;
    status::Alert alarm;
    CorpseSink sink;
    combat::Context context = stage.context();
    ASSERT_TRUE(investigation.update(context, home, idle, sink, alarm).ok());
    EXPECT_EQ(stage.actor().motion.action, 1792);
}

TEST(Morvek2Alerted, CorpseInvestigationThatNeverArrivesSettlesDown) {
    // After 300 frames of walking, every frame resets home and the idle
    // program by a draw; the alarm is never raised.
    CombatStage stage = CombatStage::create();
    stage.actor().flags = 0x40;
    // Starting at 299 places the limit one update away. The body at 50000 stays out of reach from
    // all positions used below, so arrival cannot interfere.
    CorpseInvestigation investigation{{0, 0, 50000}, false, 299, 0};
    math::Vector3<int32_t> home{1, 2, 3};
    Program idle = Program::Sleep;
    status::Alert alarm;
    CorpseSink sink;
    stage.random = random::Random(seed_where({draw::bit16(false), draw::bit16()}));
    combat::Context context = stage.context();
    (void)investigation.update(context, home, idle, sink, alarm).value();
    // The update that reaches 300 is still a plain walking frame: home is untouched and nothing is
    // drawn. Settling begins with the update after it.
    EXPECT_EQ(investigation.elapsed, 300);
    EXPECT_EQ(home, (math::Vector3<int32_t>{1, 2, 3}));
    EXPECT_EQ(stage.random.calls, 0u);
    const std::vector<std::pair<math::Vector3<int32_t>, Program>> frames = {
        {{0, 0, 100}, Program::LookAround}, {{0, 0, 200}, Program::Wander}};
    // Each settled frame takes one draw and moves home to the guard's current position. A clear
    // bit gives LookAround and a set bit Wander, so the program can change from frame to frame.
    for (size_t f = 0; f < frames.size(); ++f) {
        stage.actor().position = frames[f].first;
        (void)investigation.update(context, home, idle, sink, alarm).value();
        EXPECT_EQ(home, frames[f].first);
        EXPECT_EQ(idle, frames[f].second);
        EXPECT_EQ(stage.random.calls, f + 1);
    }
    // Elapsed stops at 300 and does not grow with further frames, which keeps the counter from
    // running over while the guard stays in this state.
    EXPECT_EQ(investigation.elapsed, 300);
    EXPECT_FALSE(investigation.arrived);
    EXPECT_EQ(alarm.remaining, 0);
    EXPECT_TRUE(sink.voices.empty());
}

TEST(Morvek2Alerted, CorpseObserverLooksAboutByTurns) {
    struct Case {
        std::string name;
        uint8_t turning;
        int16_t loops;
        uint16_t held;
        int16_t speed;
        std::vector<Draw> draws;
        std::optional<uint16_t> buttons;  // none: the zero-speed message
        uint8_t turning_after;
    };
    // A running turn is finished first: 3 counts down to 2 and the held button is repeated without
    // a draw, even on the first loop. A new turn needs loop 1 and an empty pad, and lasts 65 to
    // either side at speed 16. With speed 0 the draw is already spent when the error is returned,
    // and the turn count stays 0.
    const std::vector<Case> cases = {
        {"holding the turn", 3, 1, 0x0020, 16, {}, 0x0020, 2},
        {"a new turn right", 0, 1, 0, 16, {draw::bit16()}, 0x0020, 65},
        {"a new turn left", 0, 1, 0, 16, {draw::bit16(false)}, 0x0080, 65},
        {"not on the first loop", 0, 2, 0, 16, {}, 0, 0},
        {"not while holding a button", 0, 1, 0x0010, 16, {}, 0, 0},
        {"zero speed fails after the draw", 0, 1, 0, 0, {draw::any()}, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CombatStage stage = CombatStage::create();
        stage.actor().motion.loops = c.loops;
        stage.actor().pad.held = c.held;
        stage.actor().turn = c.speed;
        stage.random = random::Random(seed_where(c.draws));
        // Arrived is true from the start, which selects looking about instead of walking; the last
        // value is the turn still to be held.
        CorpseInvestigation investigation{{0, 0, 5000}, true, 12, c.turning};
        math::Vector3<int32_t> home{1, 2, 3};
        Program idle = Program::Sleep;
        status::Alert alarm;
        CorpseSink sink;
        combat::Context context = stage.context();
        const Result<Decision> decision = investigation.update(context, home, idle, sink, alarm);
        if (c.buttons) {
            ASSERT_TRUE(decision.ok()) << decision.error();
            EXPECT_EQ(decision.value(), alerted_press(*c.buttons));
        } else {
            EXPECT_EQ(decision.error(), "Morvek 2 corpse observer cannot turn at zero speed");
        }
        EXPECT_EQ(investigation.turning, c.turning_after);
        // Once arrived, home and idle program belong to the arrival and are not reset by looking
        // about, on failing frames included.
        EXPECT_EQ(home, (math::Vector3<int32_t>{1, 2, 3}));
        EXPECT_EQ(idle, Program::Sleep);
        EXPECT_EQ(stage.random.calls, c.draws.size());
        EXPECT_TRUE(sink.voices.empty());
    }
}

TEST(Morvek2Alerted, CorpseArrivalWithAnInvalidDifficultyFails) {
    CombatStage stage = CombatStage::create();
    stage.actor().flags = 0x40;
    stage.difficulty = 4;
    // The body is only 100 away, so the very first update tries to arrive and needs the
    // difficulty.
    CorpseInvestigation investigation{{0, 0, 100}, false, 0, 0};
    math::Vector3<int32_t> home{};
    Program idle = Program::Sleep;
    status::Alert alarm;
    CorpseSink sink;
    combat::Context context = stage.context();
    EXPECT_EQ(investigation.update(context, home, idle, sink, alarm).error(), "Invalid Morvek 2 alert difficulty");
    // The failure comes before the arrival is recorded or a voice is called, so the investigation
    // is not left half finished.
    EXPECT_FALSE(investigation.arrived);
    EXPECT_TRUE(sink.voices.empty());
}

}  // namespace
}  // namespace morvek_core::morvek2::ai::alert
