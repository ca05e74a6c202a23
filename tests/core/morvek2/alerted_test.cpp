#include <gtest/gtest.h>

#include <optional>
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

Decision alerted_press(uint16_t buttons, std::optional<steering::ForcedInput> forced = std::nullopt) {
    return Decision{.motion = std::nullopt, .forced = forced, .buttons = buttons};
}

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
        stage.guard.sight.destination = {0, 0, 5000};
        stage.actor().flags = c.flags;
        combat::Context context = stage.context();
        context.forced = c.forced;
        const Result<Decision> decision = investigate(context, c.remembered);
        if (c.decision) {
            ASSERT_TRUE(decision.ok()) << decision.error();
            EXPECT_EQ(decision.value(), *c.decision);
        } else {
            EXPECT_EQ(decision.error(), "Morvek 2 AI cannot turn at zero speed");
        }
        EXPECT_EQ(context.forced, c.forced_after);
    }
}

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
        EXPECT_EQ(stage.visibility, c.visibility_after);
    }
}

TEST(Morvek2Alerted, ConfusionSwingsRetreatsAndSwingsBack) {
    // Frame by frame from a fresh confusion, the pad holding Right.
    struct Frame {
        uint16_t buttons;
        ConfusionPhase phase_after;
    };
    struct Case {
        std::string name;
        int16_t kind;
        uint16_t held;
        uint16_t right_swing, left_swing;
    };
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
        const uint16_t hold = c.held & 0x7FFF;
        std::vector<Frame> expected = {{c.right_swing, ConfusionPhase::Right}, {hold, ConfusionPhase::Retreat},
                                       {0x0060, ConfusionPhase::Retreat}};
        for (int i = 0; i < 29; ++i) expected.push_back({hold, ConfusionPhase::Retreat});
        expected.push_back({hold, ConfusionPhase::Left});
        expected.push_back({c.left_swing, ConfusionPhase::Left});
        expected.push_back({hold, ConfusionPhase::Right});
        for (size_t f = 0; f < expected.size(); ++f) {
            SCOPED_TRACE(f);
            EXPECT_EQ(confusion.update(context).value(), alerted_press(expected[f].buttons));
            EXPECT_EQ(confusion.phase, expected[f].phase_after);
        }
        EXPECT_FALSE(confusion.started);
        EXPECT_EQ(stage.random.calls, 0u);
    }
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
    const std::vector<Case> cases = {
        {"off the combo frame", morvek_test::kCombatCombo - 1, 2147483646, {}, 0},
        {"any distance short of saturation", morvek_test::kCombatCombo, 2147483646, {}, 0x8000},
        {"saturated: the draw hits", morvek_test::kCombatCombo, 2147483647, {draw::r15_multiple(3)}, 0x8000},
        {"saturated: the draw misses", morvek_test::kCombatCombo, 2147483647, {draw::r15_multiple(3, false)}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CombatStage stage = CombatStage::create();
        stage.actor().state = actor::State::Attack;
        stage.actor().motion.frame = c.frame;
        stage.guard.sight.distance = c.distance;
        stage.random = random::Random(seed_where(c.draws));
        Confusion confusion;
        combat::Context context = stage.context();
        EXPECT_EQ(confusion.update(context).value(), alerted_press(c.buttons));
        EXPECT_EQ(confusion, Confusion{});
        EXPECT_EQ(stage.random.calls, c.draws.size());
    }
}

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
        if (std::holds_alternative<Turning>(c.after)) {
            ASSERT_TRUE(std::holds_alternative<Turning>(sentry));
            EXPECT_EQ(std::get<Turning>(sentry).remaining, 65);
        } else {
            EXPECT_EQ(sentry, c.after);
        }
        EXPECT_EQ(stage.random.calls, c.draws.size());
    }
}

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
    const Draw dart = draw::bit16(false), shuriken = draw::bit16(), take = draw::bit16(false),
               leave = draw::bit16();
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
        stage.actor().inventory.selected.reset();
        stage.random = random::Random(seed_where(c.draws));
        sentry::Sentry sentry = Begin{};
        combat::Context context = stage.context();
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

}  // namespace
}  // namespace morvek_core::morvek2::ai::alert
