/*
 * Tests how a guard turns what it sees into pad presses: the sight test, the radar and alarm
 * rules, avoidance, the choice of a combat reaction, and all of these run together over many
 * frames. A stage fixture supplies the world, and its call method hands a lambda the Reactions,
 * combat context and facts built from that world. Many tests compare the result with a twin stage
 * that takes a more direct route to the same answer. Random draws are fixed by picking a seed that
 * satisfies the wanted draws, so each case also checks how many draws were taken. The Arena at the
 * end repeats the frame order sight, decide, avoid, accept, finish and compares whole runs byte
 * for byte.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "assets/codec.h"
#include "core/morvek2/ai/alert.h"
#include "core/morvek2/ai/behavior_reactions.h"
#include "core/morvek2/ai/combat/context.h"
#include "core/morvek2/ai/entry.h"
#include "core/morvek2/ai/perception.h"
#include "core/morvek2/ai/runtime_reactions.h"
#include "core/morvek2/input.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::ai {
namespace {

namespace codec = morvek_assets::codec;
namespace draw = morvek_test::draw;
using behavior::Decision;
using morvek_test::CameraGround;
using morvek_test::PerceptionStage;
using morvek_test::seed_where;
using runtime::Facts;
using runtime::Reactions;
using sight::Visibility;

// Builds a decision without a motion. It serves both as input to avoid and as the expected result
// where only buttons count, so a motion set by the tested code makes the comparison fail.
Decision press(uint16_t buttons, std::optional<steering::ForcedInput> forced = std::nullopt) {
    return Decision{.motion = std::nullopt, .forced = forced, .buttons = buttons};
}

// ---- The radar rule and the pad entry points --------------------------------

TEST(Morvek2PerceptionEntry, FinishShowsTheRadarRuleAndPressesThePad) {
    // The Nearby values follow 99 - (distance - 1) / 240 in integer division: 240 gives 99, 241
    // gives 98 and 23760 gives 1. At 23761 the result would be 0, and Clear shows instead.
    // Negative distances are states and not lengths, split between -24000 and -24001. The last
    // value is written as a subtraction because 2147483648 does not fit an int literal.
    const std::vector<std::pair<int32_t, status::Ki>> cases = {
        {0, status::ki::Spotted{}},
        {1, status::ki::Nearby{99}},
        {240, status::ki::Nearby{99}},
        {241, status::ki::Nearby{98}},
        {23760, status::ki::Nearby{1}},
        {23761, status::Ki{status::ki::Clear{}}},
        {perception::kNobodyNear, status::ki::Clear{}},
        {-1, status::ki::Suspicious{}},
        {-24000, status::ki::Suspicious{}},
        {-24001, status::ki::Searching{}},
        {-2147483647 - 1, status::ki::Searching{}},
    };
    for (const auto& [distance, shown] : cases) {
        SCOPED_TRACE(distance);
        EXPECT_EQ(entry::radar(distance), shown);
        // A new stage for each distance keeps the pad empty, so the press of 0x0030 is always a
        // new one and must appear at the front of the history.
        PerceptionStage s;
        entry::Global global;
        global.perception.nearest_distance = distance;
        const uint16_t pressed = s.call([&](Reactions& r, auto&, auto&) { return entry::finish(r, global, 0x0030); });
        EXPECT_EQ(pressed, 0x0030);
        EXPECT_EQ(global.radar, shown);
        // finish reads the nearest distance to set the radar but must leave it in place; resetting
        // it is not part of this step.
        EXPECT_EQ(global.perception.nearest_distance, distance);
        EXPECT_EQ(s.guard().actor.pad.held, 0x0030);
        EXPECT_EQ(s.guard().actor.pad.history[0], 0x0030);
    }
}

TEST(Morvek2PerceptionEntry, PlayerDistanceIsFarBeyond32766AndZeroAtTheSamePoint) {
    struct Case {
        std::string name;
        math::Vector3<int32_t> npc;
        std::optional<int32_t> expected;  // none: the table length of the offset
    };
    // The player stands at (0, 0, 3000).
    const std::vector<Case> cases = {
        {"32767 on x, right below", {-32767, 0, 3000}, perception::kNobodyNear},
        {"32767 on x, far above", {32767, -20000, 3000}, perception::kNobodyNear},
        {"32767 on z", {0, 0, 3000 + 32767}, perception::kNobodyNear},
        {"32766 on x is measured", {32766, 0, 3000}, std::nullopt},
        {"same point", {0, 0, 3000}, 0},
        {"straight above is measured", {0, -5000, 3000}, std::nullopt},
        {"diagonal", {1200, 300, -400}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PerceptionStage s;
        s.guard().actor.position = c.npc;
        const int32_t d = s.call([](Reactions& r, auto&, Facts& f) { return entry::player_distance(r, f); });
        // The offset runs from the guard to the player, who stands at z 3000. For the diagonal
        // case it is (-1200, -300, 3400).
        const math::Vector3<int32_t> offset{0 - c.npc.x, 0 - c.npc.y, 3000 - c.npc.z};
        // value_or evaluates its argument in every case, so the table length is also computed
        // where a fixed value is expected and is then dropped. Comparing with the table and not
        // with an exact root keeps the test free of rounding differences.
        EXPECT_EQ(d, c.expected.value_or(s.combat.resources.math.length(offset)));
        if (!c.expected) {
            // A measured distance must not be 0, because 0 is the answer for the same point and
            // the radar shows it as Spotted.
            EXPECT_GT(d, 0);
        }
    }
}

TEST(Morvek2PerceptionEntry, CompleteIsThePadUpdateAndForgetsOnTheEighthRepeat) {
    PerceptionStage s;
    input::Pad twin;
    // The list mixes held buttons, releases and new presses, so the guard's pad and the twin pad
    // are compared after each kind of change. It ends with a new press of 0x40, which sets the
    // quiet count back to 0 for the loop below.
    const std::vector<uint16_t> presses = {0x10, 0x10, 0, 0x8000, 0x20, 0x20, 0, 0x40};
    for (const uint16_t b : presses) {
        EXPECT_EQ(s.call([&](Reactions& r, auto&, auto&) { return entry::complete(r, b); }), b);
        twin.update(b);
        EXPECT_EQ(s.guard().actor.pad, twin);
    }
    // Held since the last frame: seven repeats keep the history, the eighth clears it.
    for (int frame = 1; frame <= 8; ++frame) {
        s.call([&](Reactions& r, auto&, auto&) { return entry::complete(r, 0x40); });
        // Repeats 1 to 7 raise the quiet count to 7 and 0x40 stays in front. The eighth reaches
        // the limit and empties the whole history although the button is still down.
        if (frame < 8) {
            EXPECT_EQ(s.guard().actor.pad.history[0], 0x40) << frame;
        } else {
            EXPECT_EQ(s.guard().actor.pad.history, (std::array<uint16_t, input::kHistory>{})) << frame;
        }
    }
}

// ---- Reactions::sight, idle and unnoticed --------------------------------------

TEST(Morvek2PerceptionReactions, SightReadsTheTargetByIndexAndWritesTheVerdict) {
    struct Case {
        std::string name;
        std::optional<size_t> target;
        bool has_view;
    };
    // Index 0 is the guard itself and index 1 the player. An index past the list must behave like
    // no target at all: no view, no error.
    const std::vector<Case> cases = {
        {"the player", 1, true},
        {"its own index", 0, true},
        {"past the list", 5, false},
        {"no target", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PerceptionStage s;
        s.guard().actor.target = c.target;
        s.player().flags = 0x2000;
        s.player().motion.action = 0x0003;
        // Both the system and the context start from the same facing, 1234, a value the test can
        // recognise. If it is still there afterwards, no view was found and sight did not touch
        // it.
        s.system.facing = 1234;
        s.combat.facing = 1234;
        s.guard().sight.angle = 777;  // overwritten by the test
        const auto outcome = s.call([&](Reactions& r, combat::Context& context, auto&) {
            const auto angle = r.sight(context);
            EXPECT_EQ(context.steering.preset, s.guard().sight.angle);
            if (c.has_view) {
                // The index is read only inside the branch that has a view, so the empty optional
                // is never dereferenced. Index 0 makes the guard look at its own actor.
                const actor::Actor& seen = *c.target == 0 ? s.guard().actor : s.player();
                EXPECT_EQ(context.target_state, uint8_t(seen.state.value()));
                EXPECT_EQ(context.target_position, seen.position);
                EXPECT_EQ(context.target_flags, seen.flags);
                EXPECT_EQ(context.target_motion, uint16_t(seen.motion.action));
                // Facing is the size of the sight angle without its sign. It has to be written to
                // the context as well, because the decision that follows in the same frame reads
                // it there.
                EXPECT_EQ(context.facing, combat::magnitude(s.guard().sight.angle));
            } else {
                EXPECT_EQ(context.target_state, combat::kNoTarget);
                EXPECT_EQ(context.facing, 1234);
            }
            // The context must carry the verdict just stored in the system, even without a target,
            // or the later steps of the frame would act on an older one.
            EXPECT_EQ(context.visibility, s.system.visibility);
            return angle;
        });
        ASSERT_TRUE(outcome.ok()) << outcome.error();
        EXPECT_EQ(outcome.value(), s.guard().sight.angle);
        EXPECT_EQ(s.system.facing, c.has_view ? combat::magnitude(outcome.value()) : 1234);
        if (c.has_view) {
            EXPECT_NE(s.system.visibility, Visibility::Unchanged);
        }
        // Comparing an optional with a value is false when the optional is empty, so the no-target
        // case passes over both blocks without a separate check.
        if (c.target == 1u) {
            // The player 3000 straight ahead on open ground (the table length), within notice.
            EXPECT_NEAR(s.guard().sight.distance, 3000, 8);
            EXPECT_EQ(outcome.value(), 0);
        }
        if (c.target == 0u) {
            EXPECT_EQ(s.guard().sight.distance, 0);
        }
    }
}

// The stage is built with a kind that has no registry record. The sight test reads the weapon type
// from that record, so it has to stop with an error and not go on with a default.
TEST(Morvek2PerceptionReactions, SightNeedsTheKindInTheRegistry) {
    PerceptionStage s(morvek_test::kCombatMissingKind);
    const auto outcome = s.call([](Reactions& r, combat::Context& c, auto&) { return r.sight(c); });
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error(), "Missing Morvek 2 sight actor");
}

TEST(Morvek2PerceptionReactions, SightIsTheSightTestWithTheCoverAndTheReference) {
    // The reactions' test equals a direct one with the same views and lends.
    PerceptionStage s;
    // Both stages use tick 64. The frame takes part in the sight test, so different ticks could
    // give different results from the same view.
    s.stage.tick = 64;
    const auto angle = s.call([](Reactions& r, combat::Context& c, auto&) { return r.sight(c); });
    ASSERT_TRUE(angle.ok()) << angle.error();
    PerceptionStage twin;
    twin.stage.tick = 64;
    const auto& g = twin.guard().actor;
    const auto* record = twin.combat.resources.registry.actor(g.kind);
    ASSERT_NE(record, nullptr);
    // This writes out by hand what the reactions are expected to lend to the sight test. The cover
    // callback answers false because the stage has no slot in its table, and the reference point
    // is the player's position.
    sight::Context look{.collision = twin.stage.collision,
                        .math = twin.combat.resources.math,
                        .cover = [](const math::Vector3<int32_t>&) { return false; },
                        .frame = 64,
                        .reference = twin.player().position,
                        .reference_facing = 0,
                        .percent = 100};
    const sight::Target target{
        .position = twin.player().position, .height = 900, .motion = twin.player().motion.action, .state = twin.player().state};
    const sight::Observer observer{.position = g.position,
                                   .facing = uint16_t(g.rotation.y),
                                   .eye_height = 900,
                                   .state = g.state,
                                   .kind = uint16_t(g.kind),
                                   .phase = 0,
                                   .type = uint16_t(record->weapon()),
                                   .notice = 8000};
    // observe changes the twin's ranges and cursor as well as the guard's sight record, so the
    // comparisons below cover its side effects and not only the returned verdict.
    const auto seen = twin.guard().sight.observe(target, observer, look, twin.system.ranges, twin.stage.cursor);
    ASSERT_TRUE(seen.ok());
    EXPECT_EQ(s.system.visibility, seen.value().visibility);
    EXPECT_EQ(s.guard().sight, twin.guard().sight);
    EXPECT_EQ(s.system.ranges, twin.system.ranges);
    // The twin's cover cache is not passed to observe and keeps its starting value. Equality
    // therefore means that a scan over an empty slot table leaves the cache as it was.
    EXPECT_EQ(s.system.cover, twin.system.cover);
}

TEST(Morvek2PerceptionReactions, SightTestsCoverOverTheSlotTableOnTheWorldTick) {
    // A crouched player 3000 ahead: a cover slot at it halves the crouched
    // notice (7/10 of 8000) on a rescan frame; on the guard's other look
    // frames the empty cache holds.
    struct Case {
        std::string name;
        bool slot;
        uint32_t tick;
        std::optional<size_t> cached;
        int32_t notice;
    };
    // Crouching lowers the notice distance to 8000 * 7 / 10 = 5600, and cover halves that to 2800.
    // Tick 96 is a look frame without a rescan, so the slot placed there is not found yet and the
    // notice stays at 5600.
    const std::vector<Case> cases = {
        {"cover slot on a rescan frame", true, 64, 0, 2800},
        {"no slot", false, 64, std::nullopt, 5600},
        {"cover slot on a look frame between rescans", true, 96, std::nullopt, 5600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PerceptionStage s;
        s.player().state = actor::State::Crouched;
        s.stage.tick = c.tick;
        if (c.slot) {
            morvek2::collision::Slot cover;
            // The slot lies exactly at the player's position and carries the cover class in its
            // flags. Its index in the table, 0, is what the cache must hold afterwards.
            cover.position = s.player().position;
            cover.flags = morvek2::collision::Cover::kCoverClass;
            s.colliders.slots[0] = cover;
            s.colliders.count = 1;
        }
        const auto angle = s.call([](Reactions& r, combat::Context& context, auto&) { return r.sight(context); });
        ASSERT_TRUE(angle.ok()) << angle.error();
        EXPECT_EQ(s.system.cover.cached, c.cached);
        EXPECT_EQ(s.system.ranges.crouched.notice, c.notice);
        // The player is 3000 away. With a notice of 2800 the distance lies outside it and the
        // verdict is Unnoticed; 5600 would still include the player.
        if (c.notice < 3000) {
            EXPECT_EQ(s.system.visibility, Visibility::Unnoticed);
        }
    }
}

TEST(Morvek2PerceptionReactions, IdleOnThePlayersAgentHandsBackTheInput) {
    PerceptionStage s;
    s.guard().behavior.programs.idle = Program::PlayerOne;
    // The input word is wider than the pad. Only its low 16 bits come back, so 0x00051234 yields
    // 0x1234 and the 5 above them is dropped.
    s.stage.input = 0x00051234;
    entry::Global global;
    const auto buttons = s.call([&](Reactions& r, combat::Context& c, auto&) { return r.idle(c, global); });
    EXPECT_EQ(buttons.value(), 0x1234);
}

TEST(Morvek2PerceptionReactions, UnnoticedCalmsTheGuardAndSilencesTheAlarm) {
    struct Case {
        std::string name;
        uint32_t flags;
        int32_t distance;
        int32_t nearest_before;
        bool reset;
        int32_t nearest_after;
    };
    // The reset depends on the bits 0x83: 0x00400082, 0x80 and 0x01 trigger it, while 0x00400100
    // does not, although its 0x400000 bit is cleared too. The nearest distance becomes the smaller
    // of its old value and the distance raised to at least 1, so -300 counts as 1 and an old 0
    // survives 9000.
    const std::vector<Case> cases = {
        {"aware guard reset", 0x00400082, 5000, perception::kNobodyNear, true, 5000},
        {"marker only resets", 0x80, 5000, 4000, true, 4000},
        {"calm guard keeps its state", 0x00400100, 0, perception::kNobodyNear, false, 1},
        {"negative distance is 1 at most", 0x01, -300, perception::kNobodyNear, true, 1},
        {"nearer threat stays", 0x0, 9000, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PerceptionStage s;
        auto& b = s.guard().behavior;
        s.guard().actor.flags = c.flags;
        b.programs.idle = Program::PlayerOne;
        s.stage.input = 0xFFFF;
        // These fields are given values unlike their defaults so that a reset is visible. A calm
        // guard must come out with every one of them unchanged.
        b.active = behavior::active::Patrol{};
        b.patrol.turning = 3;
        b.recovering_confusion = true;
        b.memory = {1, 2, 3};
        b.forced = steering::ForcedInput{.held = 0x20, .remaining = 4};
        entry::Global global;
        global.perception.nearest_distance = c.nearest_before;
        global.perception.alert = status::Alert{.remaining = 90, .position = math::Vector3<int32_t>{5, 6, 7}};
        const auto buttons = s.call([&](Reactions& r, combat::Context& context, auto&) {
            // Awareness is switched on by hand because it must be off afterwards in every case,
            // including those that keep the rest of the guard's state.
            context.steering.aware = true;
            const auto out = r.unnoticed(context, global, c.distance);
            EXPECT_EQ(context.flags, c.flags & ~0x400083u);
            EXPECT_FALSE(context.steering.aware);
            // The flag in the context has to follow the guard's own forced input: the reset
            // removes both, and a calm guard keeps both. If they differed, later steps of the
            // frame would misjudge whether input is pending.
            EXPECT_EQ(context.forced, !c.reset);
            EXPECT_EQ(context.visibility, Visibility::Hidden);
            return out;
        });
        // All 16 input bits are set, so the result shows the mask directly: 0x8000 and 0x1000 are
        // removed. The idle test above hands back 0x1234 with its 0x1000 bit, so the idle program
        // itself does not remove it.
        EXPECT_EQ(buttons.value(), 0x6FFF);
        EXPECT_EQ(s.guard().actor.flags, c.flags & ~0x400083u);
        EXPECT_EQ(s.system.visibility, Visibility::Hidden);
        EXPECT_EQ(b.remembered_visibility, Visibility::Hidden);
        // The alarm is cleared in every case, also for a guard that was calm already. Position and
        // remaining time both go back to the default.
        EXPECT_EQ(global.perception.alert, status::Alert{});
        EXPECT_EQ(global.perception.nearest_distance, c.nearest_after);
        EXPECT_EQ(std::holds_alternative<behavior::active::None>(b.active), c.reset);
        EXPECT_EQ(b.patrol.turning, c.reset ? 0 : 3);
        EXPECT_EQ(b.recovering_confusion, !c.reset);
        EXPECT_EQ(b.memory, (c.reset ? math::Vector3<int32_t>{} : math::Vector3<int32_t>{1, 2, 3}));
        EXPECT_EQ(b.forced.has_value(), !c.reset);
    }
}

TEST(Morvek2PerceptionReactions, ActorViewsByIndexIncludeTheNpcAndEndAtTheList) {
    PerceptionStage s;
    s.call([&](Reactions& r, auto&, auto&) {
        // Addresses are compared and not values, so the views must lead to the live actors of the
        // stage. The guard's own index works although the other agents are kept apart from it, and
        // index 2, just past the list, gives null.
        EXPECT_EQ(r.nearest_target(0), &s.guard().actor);
        EXPECT_EQ(r.nearest_target(1), &s.player());
        EXPECT_EQ(r.nearest_target(2), nullptr);
        const corpses::Actors actors = r.corpses();
        EXPECT_EQ(actors.get(0), &s.guard().actor);
        EXPECT_EQ(actors.get(1), &s.player());
        EXPECT_EQ(actors.get(2), nullptr);
        return 0;
    });
}

// ---- raise, recognize -------------------------------------------------------

TEST(Morvek2PerceptionRaise, RaisesTheFullDurationOfTheDifficulty) {
    // 257 has the low byte 1. It must still be refused, which would fail if the difficulty were
    // cut to 8 bits before the range check.
    for (const uint64_t difficulty : {0, 1, 2, 3, 4, 257}) {
        SCOPED_TRACE(difficulty);
        morvek_test::CombatStage stage = morvek_test::CombatStage::create();
        // The three durations belong to difficulties 1 to 3, so difficulty 2 gives 200. A raise
        // replaces the 5 frames that were left and does not add to them.
        stage.rules.alert_raise = {100, 200, 300};
        stage.difficulty = difficulty;
        status::Alert alert{.remaining = 5, .position = math::Vector3<int32_t>{1, 2, 3}};
        const auto context = stage.context();
        const auto done = perception::raise(context, alert);
        EXPECT_EQ(alert.position, (math::Vector3<int32_t>{1, 2, 3}));
        if (difficulty >= 1 && difficulty <= 3) {
            ASSERT_TRUE(done.ok());
            EXPECT_EQ(alert.remaining, int16_t(100 * difficulty));
        } else {
            ASSERT_FALSE(done.ok());
            EXPECT_EQ(done.error(), "Invalid Morvek 2 alert difficulty");
            // The check comes before the write: on an error the alert keeps its remaining time and
            // its position.
            EXPECT_EQ(alert.remaining, 5);
        }
    }
}

TEST(Morvek2PerceptionRecognize, AttacksOnlyThePlayerOutsideScriptsAndQuietGroups) {
    struct Case {
        std::string name;
        int16_t kind;
        int16_t health;
        std::optional<size_t> target;
        uint16_t script;
        uint16_t sequence;
        bool with_voice;
        bool voice_bit;
        uint64_t difficulty;
        bool expected;
        bool alarm;    // remaining raised to 300
        uint64_t calls;
        bool voiced;
        std::string error;
    };
    // Kind 0x21 is group 2, 0x61 group 6; groups 0, 1, 7, 14 and 15 never attack.
    const std::vector<Case> cases = {
        {"group 2 sees the player", 0x21, 100, 1, 0, 20, false, false, 2, true, true, 0, false, ""},
        {"group 6 sees the player", 0x61, 100, 1, 0, 20, false, false, 2, true, true, 0, false, ""},
        {"sequence 200", 0x21, 100, 1, 0, 200, false, false, 2, false, true, 0, false, ""},
        {"a script runs", 0x21, 100, 1, 3, 20, false, false, 2, false, true, 0, false, ""},
        {"target not the player", 0x21, 100, 0, 0, 20, false, false, 2, false, true, 0, false, ""},
        {"no target", 0x21, 100, std::nullopt, 0, 20, false, false, 2, false, true, 0, false, ""},
        {"group 0", 0x05, 100, 1, 0, 20, false, false, 2, false, true, 0, false, ""},
        {"group 1 is allied: no alarm", 0x15, 100, 1, 0, 20, false, false, 2, false, false, 0, false, ""},
        {"kind 106 is allied", 106, 100, 1, 0, 20, false, false, 2, true, false, 0, false, ""},
        {"group 7", 0x75, 100, 1, 0, 20, false, false, 2, false, true, 0, false, ""},
        {"group 14", 0xE5, 100, 1, 0, 20, false, false, 2, false, true, 0, false, ""},
        {"group 15 of the low byte", 0x1F5, 100, 1, 0, 20, false, false, 2, false, true, 0, false, ""},
        {"down: nothing", 0x21, 0, 1, 0, 20, true, true, 2, false, false, 0, false, ""},
        {"voice on bit 16", 0x21, 100, 1, 0, 20, true, true, 2, true, true, 1, true, ""},
        {"voice draw without bit 16", 0x21, 100, 1, 0, 20, true, false, 2, true, true, 1, false, ""},
        {"bad difficulty after the draw", 0x21, 100, 1, 0, 20, true, true, 4, false, false, 1, true,
         "Invalid Morvek 2 alert difficulty"},
        {"allied ignores the difficulty", 0x15, 100, 1, 0, 20, false, false, 4, false, false, 0, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PerceptionStage s;
        s.guard().actor.kind = c.kind;
        s.guard().actor.health = c.health;
        s.guard().actor.target = c.target;
        s.stage.script_state = c.script;
        s.sequence = c.sequence;
        s.combat.difficulty = c.difficulty;
        // The seed is chosen so that the draw has bit 16 as the case wants it. Cases that expect 0
        // calls check that nothing was drawn at all, which matters because every draw shifts the
        // ones after it.
        s.combat.random.seed = seed_where({draw::bit16(c.voice_bit)});
        status::Alert alert;
        const auto seen = s.call([&](Reactions& r, combat::Context& context, Facts& f) {
            return perception::recognize(context, f, alert, r, c.with_voice);
        });
        if (c.error.empty()) {
            ASSERT_TRUE(seen.ok()) << seen.error();
            EXPECT_EQ(seen.value(), c.expected);
        } else {
            ASSERT_FALSE(seen.ok());
            EXPECT_EQ(seen.error(), c.error);
        }
        // The alarm cases all run at difficulty 2 and start from an empty alert, so one value,
        // 300, fits them all.
        EXPECT_EQ(alert.remaining, c.alarm ? 300 : 0);
        EXPECT_EQ(s.combat.random.calls, c.calls);
        const std::vector<std::pair<std::string, uint16_t>> voiced = {{"voice", 8}};
        // The voice is asked for before the alarm is raised. In the case with difficulty 4 the
        // call fails, yet the draw is spent and the voice has been requested.
        EXPECT_EQ(s.stage.events.calls, c.voiced ? voiced : decltype(voiced){});
    }
}

// ---- avoid ------------------------------------------------------------------

morvek_test::Draw r15_mod3(uint32_t rest) {
    // Takes the 15 bits from bit 16 upward and tests their remainder by 3. A seed of 0x00040000
    // has 4 there, which leaves 1.
    return {[rest](uint32_t seed) { return ((seed >> 16) & 0x7FFF) % 3 == rest; }};
}

TEST(Morvek2PerceptionAvoid, BacksOffWalksOnAndDodges) {
    using navigation::Ground;
    // Both patterns share 0x1000 and differ in the turn bit: 0x80 for left, 0x20 for right. The
    // case can tell from the buttons alone which command was used.
    constexpr uint16_t kLeftPattern = 0x1080, kRightPattern = 0x1020;
    const Ground level{0, 0};
    struct Case {
        std::string name;
        uint32_t flags;
        uint16_t buttons;
        // A Ground holds the floor's height relative to the guard, positive for a drop, and its
        // material. An empty height means no floor was found, and then the material is ignored:
        // 0x0F00 without a floor behind causes no back-off.
        Ground behind, ahead, left, right;
        std::optional<size_t> target;
        bool target_state;  // false: 255
        uint16_t target_motion;
        uint64_t difficulty;
        std::vector<morvek_test::Draw> draws;
        // Expected: the buttons (none: the walk-on's turns), the forced input, the calls.
        std::optional<uint16_t> buttons_after;
        std::optional<steering::ForcedInput> forced;
        uint64_t calls;
        std::string error;
    };
    // The back-off is a forced input of 0x10 for 30 frames. The buttons of the current frame, 0x40
    // and anything beside it, stay as they were.
    const steering::ForcedInput back_off{.held = 0x10, .remaining = 30};
    // Back-off and walk-on need a drop above 4000 or a hazard material. A dodge needs motion 2051
    // or 2053 and a difficulty below 3. Its first draw must be a multiple of difficulty + 1, so 3
    // at difficulty 2; otherwise Cross (0x4000) is pressed after one draw. The second draw modulo
    // 3 picks right for 0, left for 1 and Cross for 2. The chosen side needs a floor with a height
    // below 2000: 1999 passes, 2000 and a missing floor fall back to Cross.
    const std::vector<Case> cases = {
        {"drop of 4001 behind", 0, 0x40, {4001, 0}, level, level, level, std::nullopt, true, 0, 2, {}, 0x40,
         back_off, 0, ""},
        {"4000 behind is no drop", 0, 0x40, {4000, 0}, level, level, level, std::nullopt, true, 0, 2, {}, 0x40,
         std::nullopt, 0, ""},
        {"hazard material behind", 0, 0x8040, {0, 0x0100}, level, level, level, std::nullopt, true, 0, 2, {},
         0x8040, back_off, 0, ""},
        {"no floor behind", 0, 0x40, {std::nullopt, 0x0F00}, level, level, level, std::nullopt, true, 0, 2, {},
         0x40, std::nullopt, 0, ""},
        {"not stepping back", 0, 0x20, {5000, 0}, level, level, level, std::nullopt, true, 0, 2, {}, 0x20,
         std::nullopt, 0, ""},
        {"0x2000 skips the back-off", 0x2000, 0x40, {5000, 0}, level, level, level, std::nullopt, true, 0, 2, {},
         0x40, std::nullopt, 0, ""},
        {"walk-on at a drop keeps only turns", 0, 0x8030, level, {4001, 0}, level, level, std::nullopt, true, 0,
         2, {}, std::nullopt, std::nullopt, 0, ""},
        {"walk-on at a hazard", 0, 0x0010, level, {0, 0x0800}, level, level, std::nullopt, true, 0, 2, {},
         std::nullopt, std::nullopt, 0, ""},
        {"0x2000 walks on", 0x2000, 0x8010, level, {9000, 0}, level, level, std::nullopt, true, 0, 2, {}, 0x8010,
         std::nullopt, 0, ""},
        {"difficulty 3 never dodges", 0, 0x10, level, level, level, level, 1, true, 2051, 3, {}, 0x10,
         std::nullopt, 0, ""},
        {"no throwing motion", 0, 0x10, level, level, level, level, 1, true, 2052, 1, {}, 0x10, std::nullopt, 0,
         ""},
        {"first draw fails: Cross", 0, 0x10, level, level, level, level, 1, true, 2051, 2,
         {draw::r15_multiple(3, false)}, 0x4000, std::nullopt, 1, ""},
        {"low left: command 276", 0, 0x10, level, level, {1999, 0}, level, 1, true, 2051, 2,
         {draw::r15_multiple(3), r15_mod3(1)}, kLeftPattern, std::nullopt, 2, ""},
        {"left at 2000: Cross", 0, 0x10, level, level, {2000, 0}, level, 1, true, 2053, 2,
         {draw::r15_multiple(3), r15_mod3(1)}, 0x4000, std::nullopt, 2, ""},
        {"no floor left: Cross", 0, 0x10, level, level, {std::nullopt, 0}, level, 1, true, 2051, 1,
         {draw::r15_multiple(2), r15_mod3(1)}, 0x4000, std::nullopt, 2, ""},
        {"low right: command 275", 0, 0x10, level, level, level, {-500, 0}, 1, true, 2053, 1,
         {draw::r15_multiple(2), r15_mod3(0)}, kRightPattern, std::nullopt, 2, ""},
        {"third side: Cross", 0, 0x10, level, level, level, level, 1, true, 2051, 1,
         {draw::r15_multiple(2), r15_mod3(2)}, 0x4000, std::nullopt, 2, ""},
        {"dodging without a target state", 0, 0x10, level, level, level, level, 1, false, 2051, 1, {}, 0x10,
         std::nullopt, 0, "Missing Morvek 2 combat target"},
        {"no target: no dodge", 0, 0x10, level, level, level, level, std::nullopt, false, 2051, 1, {}, 0x10,
         std::nullopt, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        morvek_test::CombatStage stage = morvek_test::CombatStage::create();
        // The dodge looks its buttons up by command number, so the stage needs entries for 275 and
        // 276 with the patterns the cases expect.
        stage.resources.commands.first.push_back({276, {kLeftPattern}});
        stage.resources.commands.first.push_back({275, {kRightPattern}});
        stage.guard.actor.target = c.target;
        stage.guard.actor.flags = c.flags;
        stage.guard.sight.angle = 900;  // the walk-on turns right
        // Dropping the target state while the guard still has a target index is an error once a
        // dodge is considered. Without an index as well, the dodge is simply left out.
        if (c.target_state)
            stage.target->motion = c.target_motion;
        else
            stage.target.reset();
        stage.difficulty = c.difficulty;
        stage.random.seed = seed_where(c.draws);
        const navigation::Surroundings around{.ahead = c.ahead, .behind = c.behind, .left = c.left, .right = c.right};
        Decision decision = press(c.buttons);
        combat::Context context = stage.context();
        // The steering parameters are taken before avoid runs, because the expected turn below has
        // to start from the same state as the one avoid computes.
        const steering::Parameters params = context.parameters();
        const auto done = perception::avoid(context, around, decision);
        if (!c.error.empty()) {
            ASSERT_FALSE(done.ok());
            EXPECT_EQ(done.error(), c.error);
            continue;
        }
        ASSERT_TRUE(done.ok()) << done.error();
        if (c.buttons_after) {
            EXPECT_EQ(decision.buttons, *c.buttons_after);
            EXPECT_EQ(decision.forced, c.forced);
        } else {
            // A walk-on at a drop or hazard is replaced by a fresh steering result of which only
            // the turn bits 0xA0 remain, so the guard turns on the spot. The check for 0x20 makes
            // sure the expected turn is not zero, since two zero results would also be equal.
            const Decision turn = steering::steer(0, 0, params, stage.resources.math).value();
            EXPECT_EQ(decision.buttons, turn.buttons & 0xA0);
            EXPECT_NE(decision.buttons & 0x20, 0);
            EXPECT_EQ(decision.forced, turn.forced);
        }
        // The context flag has to agree with the decision: only a back-off leaves it set here, and
        // a later step in the same frame can then see that input is pending.
        EXPECT_EQ(context.forced, c.forced.has_value());
        EXPECT_EQ(stage.random.calls, c.calls);
    }
}

// ---- behavior::Reactions::decide ----------------------------------------------

// The approach distance of the blade's category.
constexpr int32_t kRange = morvek_test::kCombatApproach[1];

using Reference = std::function<Result<Decision>(PerceptionStage&, combat::Context&, Facts&, status::Alert&)>;

// Wraps a program as a reference. The program is picked when the reference runs, from the twin's
// own set, so a case may change that set in its setup and the reference follows.
Reference program(Program (*pick)(const Programs&)) {
    return [pick](PerceptionStage& s, combat::Context& c, Facts& f, status::Alert& a) {
        return s.guard().behavior.decide(pick(s.guard().behavior.programs), c, a, f);
    };
}
const Reference kCombatProgram = program([](const Programs& p) { return p.combat; });
const Reference kSearchProgram = program([](const Programs& p) { return p.searching; });
const Reference kSuspiciousProgram = program([](const Programs& p) { return p.suspicious; });
const Reference kFlee = [](PerceptionStage&, combat::Context& c, Facts&, status::Alert&) { return alert::flee(c); };
// The strike uses the stage's tick and the blade's approach distance, the same two values the
// reaction must pass. It also writes the time of the last attack on the twin, which the loop
// compares.
const Reference kStrike = [](PerceptionStage& s, combat::Context& c, Facts& f, status::Alert&) {
    return s.guard().behavior.profile_strike(c, f.tick, kRange);
};
const Reference kCombo = [](PerceptionStage&, combat::Context& c, Facts&, status::Alert&) -> Result<Decision> {
    return press(MORVEK_TRY(c.combo(kRange, 600)));
};
// Expected buttons for a guard that keeps its distance: the turn bits 0xA0 of a normal steering
// step, with 0x40 added to step back. Any forward or attack bit from the steering is dropped.
Reference keep_distance(bool back) {
    return [back](PerceptionStage&, combat::Context& c, Facts&, status::Alert&) -> Result<Decision> {
        Decision s = MORVEK_TRY(c.steer());
        s.buttons = uint16_t((s.buttons & 0xA0) | (back ? 0x40 : 0));
        return s;
    };
}
// Returns a ready decision without touching the twin, so the twin's draws, events and pad stay as
// set up. Whatever the tested stage shows beyond that comes from the reaction itself.
Reference fixed(Decision d) {
    return [d](PerceptionStage&, combat::Context&, Facts&, status::Alert&) -> Result<Decision> { return d; };
}

// Sets the profile with actor 0 and, by default, seed 0. In the cases below the phase then follows
// the tick directly, and an odd seed makes the flanker choose the other side.
void select(PerceptionStage& s, morvek_core::ai::profiles::Combat combat, uint16_t seed = 0) {
    s.guard().behavior.profile.selection = profiles::Selection{.combat = combat, .actor = 0, .seed = seed};
}

TEST(Morvek2ReactionsDecide, LevelsRecruitsEvasionAndProfiles) {
    using morvek_core::ai::Recruitment;
    using morvek_core::ai::profiles::Combat;
    using Events = std::vector<std::pair<std::string, uint16_t>>;
    // Each case runs the reaction on one stage and the reference on a twin. Draws and events that
    // only the reaction makes are listed in extra_calls and events, and the loop adds them to the
    // twin's before comparing.
    struct Case {
        std::string name;
        uint8_t level;
        CameraGround ground;
        std::function<void(PerceptionStage&)> set;
        std::vector<morvek_test::Draw> draws;
        Reference reference;  // run on a twin stage without the reaction's own steps
        uint64_t extra_calls;  // draws of the reaction's own
        Events events;         // asked before the reference's
        std::optional<uint32_t> last_evasion;
        std::string error;
        std::function<void(PerceptionStage&)> check;
    };
    // Arming comes first and the case's own changes after it, so a case can take away one
    // condition of an evasion, such as the throw or the drawn weapon, while all the others still
    // hold.
    const auto armed = [](std::function<void(PerceptionStage&)> more) {
        return [more](PerceptionStage& s) {
            s.arm_for_evasion();
            if (more) more(s);
        };
    };
    const auto ready = [](PerceptionStage& s) {
        s.guard().actor.state = actor::State::Ready;
        s.guard().actor.motion.action = 256;
    };
    const Decision empty{};
    // The loop sets the tick to 100. An evasion needs 30 frames since the last one: 70 passes, 71
    // does not. The difference is unsigned, so 4000000000 gives 294967396 and also passes. Two
    // open sides cost one draw of bit 16, a single side none. The angle cases allow 200 between
    // throw and guard and 700 for the guard's turn, and one more on either refuses the evasion.
    const std::vector<Case> cases = {
        // Levels.
        {"level 1: the suspicious program", 1, CameraGround::Open,
         [](PerceptionStage& s) { s.guard().behavior.programs.suspicious = Program::Investigate; }, {},
         kSuspiciousProgram, 0, {}, std::nullopt, "", nullptr},
        {"level 4: watch", 4, CameraGround::Open, nullptr, {},
         [](PerceptionStage& s, combat::Context& c, Facts& f, status::Alert& a) {
             return s.guard().behavior.decide(Program::Watch, c, a, f);
         },
         0, {}, std::nullopt, "", nullptr},
        {"level 5: the body at memory", 5, CameraGround::Open,
         [](PerceptionStage& s) { s.guard().behavior.memory = {0, 0, 5000}; }, {},
         [](PerceptionStage& s, combat::Context& c, Facts& f, status::Alert& a) {
             // The body investigation is built directly at the guard's memory point and updated
             // once, which is what level 5 must do. The check afterwards adds that the reaction
             // keeps the investigation as active and that memory follows its position.
             alert::CorpseInvestigation body{.position = {0, 0, 5000}};
             auto& b = s.guard().behavior;
             return body.update(c, b.home, b.programs.idle, f.events, a);
         },
         0, {}, std::nullopt, "",
         [](PerceptionStage& s) {
             const auto* corpse = std::get_if<behavior::active::Corpse>(&s.guard().behavior.active);
             ASSERT_NE(corpse, nullptr);
             EXPECT_EQ(s.guard().behavior.memory, corpse->value.position);
             EXPECT_EQ(corpse->value.position, (math::Vector3<int32_t>{0, 0, 5000}));
         }},
        {"level 0", 0, CameraGround::Open, nullptr, {}, nullptr, 0, {}, std::nullopt,
         "Invalid Morvek 2 reaction level", nullptr},
        {"level 6", 6, CameraGround::Open, nullptr, {}, nullptr, 0, {}, std::nullopt,
         "Invalid Morvek 2 reaction level", nullptr},
        // Recruits.
        {"requested recruit flees at level 2", 2, CameraGround::Open,
         [](PerceptionStage& s) { s.guard().behavior.profile.recruitment = Recruitment::Requested; }, {}, kFlee, 0,
         {}, std::nullopt, "", nullptr},
        {"requested recruit flees at level 3", 3, CameraGround::Open,
         [](PerceptionStage& s) { s.guard().behavior.profile.recruitment = Recruitment::Requested; }, {}, kFlee, 0,
         {}, std::nullopt, "", nullptr},
        {"requested recruit flees before evading", 2, CameraGround::Open,
         armed([](PerceptionStage& s) { s.guard().behavior.profile.recruitment = Recruitment::Requested; }), {},
         kFlee, 0, {}, std::nullopt, "", nullptr},
        {"requested recruit attacking searches at level 3", 3, CameraGround::Open,
         [](PerceptionStage& s) {
             // A requested recruit normally flees at this level. While it is attacking it falls
             // through to the search program, so the state decides before the recruitment does.
             s.guard().behavior.profile.recruitment = Recruitment::Requested;
             s.guard().actor.state = actor::State::Attack;
             s.guard().behavior.programs.searching = Program::Investigate;
         },
         {}, kSearchProgram, 0, {}, std::nullopt, "", nullptr},
        // The shuriken evasion.
        {"one sidestep: no draw", 2, CameraGround::Open, armed([](PerceptionStage& s) { s.allow_sidesteps(true, false); }),
         {}, fixed(empty), 0, {{"action", 275}}, 100, "", nullptr},
        {"left only", 2, CameraGround::Open, armed([](PerceptionStage& s) { s.allow_sidesteps(false, true); }), {},
         fixed(empty), 0, {{"action", 276}}, 100, "", nullptr},
        {"both: bit 16 goes left", 2, CameraGround::Open, armed(nullptr), {draw::bit16(true)}, fixed(empty), 1,
         {{"action", 276}}, 100, "", nullptr},
        {"both: no bit 16 goes right", 2, CameraGround::Open, armed(nullptr), {draw::bit16(false)}, fixed(empty), 1,
         {{"action", 275}}, 100, "", nullptr},
        {"30 frames after the last", 2, CameraGround::Open,
         armed([](PerceptionStage& s) { s.guard().behavior.last_evasion = 70; }), {draw::bit16(false)},
         fixed(empty), 1, {{"action", 275}}, 100, "", nullptr},
        {"29 frames after the last", 2, CameraGround::Open,
         armed([](PerceptionStage& s) { s.guard().behavior.last_evasion = 71; }), {}, kCombatProgram, 0, {}, 71, "",
         nullptr},
        {"last evasion ahead of the tick wraps", 2, CameraGround::Open,
         armed([](PerceptionStage& s) { s.guard().behavior.last_evasion = 4000000000u; }), {draw::bit16(false)},
         fixed(empty), 1, {{"action", 275}}, 100, "", nullptr},
        {"blocked sight line: the profile", 2, CameraGround::MissingSouth,
         armed([](PerceptionStage& s) { select(s, Combat::Reckless); }), {}, kStrike, 0, {}, std::nullopt, "",
         nullptr},
        {"refused sidestep: the program", 2, CameraGround::Open,
         armed([](PerceptionStage& s) {
             // The event sink refuses the sidestep. The request is still recorded, but no evasion
             // time is written and the guard goes on to its combat program. The setup runs on the
             // twin as well, so both programs meet the same refusal.
             s.allow_sidesteps(true, false);
             s.stage.events.refuse = true;
         }),
         {}, kCombatProgram, 0, {{"action", 275}}, std::nullopt, "", nullptr},
        {"weapon sheathed", 2, CameraGround::Open, armed([](PerceptionStage& s) { s.guard().actor.flags = 0; }), {},
         kCombatProgram, 0, {}, std::nullopt, "", nullptr},
        {"player ignored", 2, CameraGround::Open, armed([](PerceptionStage& s) { s.stage.ignored = true; }), {},
         kCombatProgram, 0, {}, std::nullopt, "", nullptr},
        {"a script runs", 2, CameraGround::Open, armed([](PerceptionStage& s) { s.stage.script_state = 1; }), {},
         kCombatProgram, 0, {}, std::nullopt, "", nullptr},
        {"not throwing", 2, CameraGround::Open, armed([](PerceptionStage& s) { s.throwing = false; }), {},
         kCombatProgram, 0, {}, std::nullopt, "", nullptr},
        {"outside the drawn stances", 2, CameraGround::Open,
         armed([](PerceptionStage& s) { s.guard().actor.motion.action = 261; }), {}, kCombatProgram, 0, {},
         std::nullopt, "", nullptr},
        {"combat program Flee", 2, CameraGround::Open,
         armed([](PerceptionStage& s) { s.guard().behavior.programs.combat = Program::Flee; }), {}, kCombatProgram,
         0, {}, std::nullopt, "", nullptr},
        {"forced input pending", 2, CameraGround::Open,
         armed([](PerceptionStage& s) { s.guard().behavior.forced = steering::ForcedInput{.held = 0x20, .remaining = 3}; }),
         {}, kCombatProgram, 0, {}, std::nullopt, "", nullptr},
        {"no floor on the only side", 2, CameraGround::Open,
         armed([](PerceptionStage& s) {
             // The right side is open for a sidestep but has no floor. With the left side closed
             // nothing remains, and no event is sent.
             s.allow_sidesteps(true, false);
             s.guard().surroundings.right.height.reset();
         }),
         {}, kCombatProgram, 0, {}, std::nullopt, "", nullptr},
        // The table length of 2500 falls just short of it.
        {"player 2500 away", 2, CameraGround::Open,
         armed([](PerceptionStage& s) { s.stage.player_position = s.player().position = {0, 0, 2500}; }), {},
         kCombatProgram, 0, {}, std::nullopt, "", nullptr},
        {"player 2520 away", 2, CameraGround::Open,
         armed([](PerceptionStage& s) { s.stage.player_position = s.player().position = {0, 0, 2520}; }),
         {draw::bit16(true)}, fixed(empty), 1, {{"action", 276}}, 100, "", nullptr},
        {"player 2001 above", 2, CameraGround::Open,
         armed([](PerceptionStage& s) { s.stage.player_position = s.player().position = {0, -2001, 3000}; }), {},
         kCombatProgram, 0, {}, std::nullopt, "", nullptr},
        {"throw 201 off the guard", 2, CameraGround::Open, armed([](PerceptionStage& s) { s.dodge_yaw = 201; }), {},
         kCombatProgram, 0, {}, std::nullopt, "", nullptr},
        {"throw 200 off the guard", 2, CameraGround::Open, armed([](PerceptionStage& s) { s.dodge_yaw = -200; }),
         {draw::bit16(true)}, fixed(empty), 1, {{"action", 276}}, 100, "", nullptr},
        {"guard turned 701 away", 2, CameraGround::Open,
         armed([](PerceptionStage& s) { s.guard().actor.rotation.y = 2048 + 701; }), {}, kCombatProgram, 0, {},
         std::nullopt, "", nullptr},
        {"guard turned 700 away", 2, CameraGround::Open,
         armed([](PerceptionStage& s) { s.guard().actor.rotation.y = 2048 - 700; }), {draw::bit16(true)},
         fixed(empty), 1, {{"action", 276}}, 100, "", nullptr},
        // Combat profiles.
        {"original profile: the program", 2, CameraGround::Open,
         [](PerceptionStage& s) { select(s, Combat::Original); }, {}, kCombatProgram, 0, {}, std::nullopt, "",
         nullptr},
        {"hurt with a profile: empty", 2, CameraGround::Open,
         [](PerceptionStage& s) {
             // A hurt guard with a profile returns an empty decision and does not reach the strike
             // that this profile would otherwise make.
             select(s, Combat::Reckless);
             s.guard().actor.state = actor::State::Hurt;
         },
         {}, fixed(empty), 0, {}, std::nullopt, "", nullptr},
        {"profile without a target state", 2, CameraGround::Open,
         [](PerceptionStage& s) {
             select(s, Combat::Reckless);
             s.combat.target.reset();
         },
         {}, nullptr, 0, {}, std::nullopt, "Missing Morvek 2 combat target", nullptr},
        {"mixed is never a selection", 2, CameraGround::Open, [](PerceptionStage& s) { select(s, Combat::Mixed); },
         {}, nullptr, 0, {}, std::nullopt, "Invalid Morvek 2 combat profile", nullptr},
        {"reckless strikes", 2, CameraGround::Open, [](PerceptionStage& s) { select(s, Combat::Reckless); }, {},
         kStrike, 0, {}, std::nullopt, "", nullptr},
        {"reckless attacking: the combo", 2, CameraGround::Open,
         [](PerceptionStage& s) {
             select(s, Combat::Reckless);
             s.guard().actor.state = actor::State::Attack;
         },
         {}, kCombo, 0, {}, std::nullopt, "", nullptr},
        {"cautious backs off within r + 500", 2, CameraGround::Open,
         [](PerceptionStage& s) {
             // At tick 40 the cautious guard is in the waiting part of its cycle. At kRange + 499
             // it still steps back; the next case, at + 500, only turns.
             select(s, Combat::Cautious);
             s.stage.tick = 40;
             s.combat.place_target(kRange + 499);
         },
         {}, keep_distance(true), 0, {}, std::nullopt, "", nullptr},
        {"cautious at r + 500 only turns", 2, CameraGround::Open,
         [](PerceptionStage& s) {
             select(s, Combat::Cautious);
             s.stage.tick = 40;
             s.combat.place_target(kRange + 500);
         },
         {}, keep_distance(false), 0, {}, std::nullopt, "", nullptr},
        {"cautious strikes below phase 30", 2, CameraGround::Open,
         [](PerceptionStage& s) {
             // Phase 29 is the last one with a strike. The cases with the guard in its attack
             // state show the same border from the other side: phase 10 continues the combo and
             // phase 30 gives an empty decision.
             select(s, Combat::Cautious);
             s.stage.tick = 29;
         },
         {}, kStrike, 0, {}, std::nullopt, "", nullptr},
        {"cautious keeps off an attacking target", 2, CameraGround::Open,
         [](PerceptionStage& s) {
             // Phase 10 would normally strike. An attacking target overrides the phase, and at
             // kRange the guard steps back.
             select(s, Combat::Cautious);
             s.stage.tick = 10;
             s.combat.target->state = actor::State::Attack;
             s.combat.place_target(kRange);
         },
         {}, keep_distance(true), 0, {}, std::nullopt, "", nullptr},
        {"cautious attacking: combo below phase 30", 2, CameraGround::Open,
         [](PerceptionStage& s) {
             select(s, Combat::Cautious);
             s.guard().actor.state = actor::State::Attack;
             s.stage.tick = 10;
         },
         {}, kCombo, 0, {}, std::nullopt, "", nullptr},
        {"cautious attacking from phase 30: empty", 2, CameraGround::Open,
         [](PerceptionStage& s) {
             select(s, Combat::Cautious);
             s.guard().actor.state = actor::State::Attack;
             s.stage.tick = 30;
         },
         {}, fixed(empty), 0, {}, std::nullopt, "", nullptr},
        {"flanker sidesteps right on phase 0", 2, CameraGround::Open,
         [ready](PerceptionStage& s) {
             // Tick 90 is phase 0 again, because the flanker's cycle has 90 frames. The distance
             // is the last that allows the sidestep. Unlike an evasion, this sidestep writes no
             // evasion time.
             select(s, Combat::Flanker);
             ready(s);
             s.allow_sidesteps(true, true);
             s.stage.tick = 90;
             s.combat.place_target(kRange + 1000);
         },
         {}, fixed(empty), 0, {{"action", 275}}, std::nullopt, "", nullptr},
        {"flanker of odd seed sidesteps left", 2, CameraGround::Open,
         [ready](PerceptionStage& s) {
             // Both sides are open, yet no draw is taken: the seed alone picks the side, and an
             // odd one gives command 276.
             select(s, Combat::Flanker, 1);
             ready(s);
             s.combat.place_target(kRange);
             s.allow_sidesteps(true, true);
             s.stage.tick = 0;
         },
         {}, fixed(empty), 0, {{"action", 276}}, std::nullopt, "", nullptr},
        {"flanker on phase 1 only turns", 2, CameraGround::Open,
         [ready](PerceptionStage& s) {
             // Tick 91 is phase 1. The sidestep belongs to phase 0 alone, so for the rest of the
             // first half of the cycle the guard just turns toward its target.
             select(s, Combat::Flanker);
             ready(s);
             s.combat.place_target(kRange);
             s.allow_sidesteps(true, true);
             s.stage.tick = 91;
         },
         {}, keep_distance(false), 0, {}, std::nullopt, "", nullptr},
        {"flanker facing 700 off only turns", 2, CameraGround::Open,
         [ready](PerceptionStage& s) {
             select(s, Combat::Flanker);
             ready(s);
             s.combat.place_target(kRange);
             s.allow_sidesteps(true, true);
             s.combat.facing = 700;
         },
         {}, keep_distance(false), 0, {}, std::nullopt, "", nullptr},
        {"flanker without the sidestep only turns", 2, CameraGround::Open,
         [ready](PerceptionStage& s) {
             select(s, Combat::Flanker);
             ready(s);
             s.combat.place_target(kRange);
             s.allow_sidesteps(false, true);
         },
         {}, keep_distance(false), 0, {}, std::nullopt, "", nullptr},
        {"flanker beyond r + 1000 strikes", 2, CameraGround::Open,
         [ready](PerceptionStage& s) {
             // One unit past the flanking distance the guard closes in with a strike, whatever
             // part of the cycle it is in.
             select(s, Combat::Flanker);
             ready(s);
             s.allow_sidesteps(true, true);
             s.combat.place_target(kRange + 1001);
         },
         {}, kStrike, 0, {}, std::nullopt, "", nullptr},
        {"flanker from phase 45 strikes", 2, CameraGround::Open,
         [](PerceptionStage& s) {
             // Phase 45 begins the striking half of the cycle. Tick 44, in the next case, is the
             // last frame before it, when an attacking guard gets an empty decision and not the
             // combo.
             select(s, Combat::Flanker);
             s.stage.tick = 45;
         },
         {}, kStrike, 0, {}, std::nullopt, "", nullptr},
        {"flanker attacking below phase 45: empty", 2, CameraGround::Open,
         [](PerceptionStage& s) {
             select(s, Combat::Flanker);
             s.guard().actor.state = actor::State::Attack;
             s.stage.tick = 44;
         },
         {}, fixed(empty), 0, {}, std::nullopt, "", nullptr},
        {"watchman beyond r + 2000 attacking: the combo at once", 2, CameraGround::Open,
         [](PerceptionStage& s) {
             // Past kRange + 2000 the watchman fights without a waiting phase. At exactly that
             // distance, in the next case, it uses the flanker's rules, and tick 100 falls in the
             // part of the cycle that does not strike.
             select(s, Combat::Watchman);
             s.guard().actor.state = actor::State::Attack;
             s.combat.place_target(kRange + 2001);
         },
         {}, kCombo, 0, {}, std::nullopt, "", nullptr},
        {"watchman at r + 2000 attacking flanks: empty", 2, CameraGround::Open,
         [](PerceptionStage& s) {
             select(s, Combat::Watchman);
             s.guard().actor.state = actor::State::Attack;
             s.combat.place_target(kRange + 2000);
         },
         {}, fixed(empty), 0, {}, std::nullopt, "", nullptr},
        {"watchman beyond r + 2000 strikes before the sidestep", 2, CameraGround::Open,
         [ready](PerceptionStage& s) {
             // Tick 90 would allow a flanking sidestep. The distance check comes first, so the
             // guard strikes and no event is sent.
             select(s, Combat::Watchman);
             ready(s);
             s.allow_sidesteps(true, true);
             s.stage.tick = 90;
             s.combat.place_target(kRange + 2001);
         },
         {}, kStrike, 0, {}, std::nullopt, "", nullptr},
        {"watchman flanks: sidestep on phase 0", 2, CameraGround::Open,
         [ready](PerceptionStage& s) {
             select(s, Combat::Watchman);
             ready(s);
             s.allow_sidesteps(true, true);
             s.stage.tick = 90;
             s.combat.place_target(kRange);
         },
         {}, fixed(empty), 0, {{"action", 275}}, std::nullopt, "", nullptr},
        {"watchman below a third of its health is cautious", 2, CameraGround::Open,
         [](PerceptionStage& s) {
             // Health 32 is below the third and 33, in the next case, is not. Both use tick 40 at
             // kRange, where the two rules differ: cautious steps back with 0x40, flanking only
             // turns.
             select(s, Combat::Watchman);
             s.guard().actor.health = 32;
             s.stage.tick = 40;
             s.combat.place_target(kRange);
         },
         {}, keep_distance(true), 0, {}, std::nullopt, "", nullptr},
        {"watchman at a third of its health flanks", 2, CameraGround::Open,
         [](PerceptionStage& s) {
             select(s, Combat::Watchman);
             s.guard().actor.health = 33;
             s.stage.tick = 40;
             s.combat.place_target(kRange);
         },
         {}, keep_distance(false), 0, {}, std::nullopt, "", nullptr},
        {"watchman against an attacking target is cautious", 2, CameraGround::Open,
         [](PerceptionStage& s) {
             // The attacking target wins over the distance: at kRange + 2001 the watchman would
             // strike, but it takes the cautious rule. It is too far away to step back, so it only
             // turns.
             select(s, Combat::Watchman);
             s.combat.target->state = actor::State::Attack;
             s.combat.place_target(kRange + 2001);
         },
         {}, keep_distance(false), 0, {}, std::nullopt, "", nullptr},
        {"coward turns Requested and flees", 2, CameraGround::Open, [](PerceptionStage& s) { select(s, Combat::Coward); },
         {}, kFlee, 0, {}, std::nullopt, "",
         [](PerceptionStage& s) { EXPECT_EQ(s.guard().behavior.profile.recruitment, Recruitment::Requested); }},
        {"called coward flees and stays called", 2, CameraGround::Open,
         [](PerceptionStage& s) {
             // Fleeing moves only an available guard to Requested. One that is already Called must
             // keep that state, or its progress in being recruited would be lost.
             select(s, Combat::Coward);
             s.guard().behavior.profile.recruitment = Recruitment::Called;
         },
         {}, kFlee, 0, {}, std::nullopt, "",
         [](PerceptionStage& s) { EXPECT_EQ(s.guard().behavior.profile.recruitment, Recruitment::Called); }},
        {"coward attacking: empty", 2, CameraGround::Open,
         [](PerceptionStage& s) {
             // An attacking coward does nothing this frame and stays Available, so the change to
             // Requested happens together with the flight and not before it.
             select(s, Combat::Coward);
             s.guard().actor.state = actor::State::Attack;
         },
         {}, fixed(empty), 0, {}, std::nullopt, "",
         [](PerceptionStage& s) { EXPECT_EQ(s.guard().behavior.profile.recruitment, Recruitment::Available); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PerceptionStage s(morvek_test::kCombatBladeKind, c.ground);
        PerceptionStage twin(morvek_test::kCombatBladeKind, c.ground);
        s.stage.tick = twin.stage.tick = 100;
        // Both stages get the same pad, programs, case setup and seed. Programs are set before the
        // case's own setup, so the case can replace them.
        for (PerceptionStage* p : {&s, &twin}) {
            p->guard().actor.pad.held = 0x0010;
            p->guard().actor.pad.history = {0x0010, 0x0020};
            p->guard().behavior.programs.combat = Program::Combat;
            p->guard().behavior.programs.searching = Program::Investigate;
            if (c.set) c.set(*p);
            p->combat.random.seed = seed_where(c.draws);
        }
        status::Alert alert, twin_alert;
        const auto decided = s.call([&](Reactions&, combat::Context& context, Facts& facts) {
            return behavior::Reactions::decide(s.guard().behavior, facts, c.level, context, alert);
        });
        // Error cases leave before the reference is used. Some of them have none, and calling an
        // empty std::function would throw.
        if (!c.error.empty()) {
            ASSERT_FALSE(decided.ok());
            EXPECT_EQ(decided.error(), c.error);
            continue;
        }
        ASSERT_TRUE(decided.ok()) << decided.error();
        // True only for a shuriken evasion made in this call: the twin's reference does not evade,
        // so its time stays different from 100. A flanking sidestep leaves the evasion time alone
        // and does not count here.
        const bool evaded = c.last_evasion == 100u && s.guard().behavior.last_evasion != twin.guard().behavior.last_evasion;
        const auto expected = twin.call([&](Reactions&, combat::Context& context, Facts& facts) {
            return c.reference(twin, context, facts, twin_alert);
        });
        ASSERT_TRUE(expected.ok()) << expected.error();
        EXPECT_EQ(decided.value(), expected.value());
        EXPECT_EQ(s.combat.random.calls, twin.combat.random.calls + c.extra_calls);
        // The reaction's own requests come first and the reference's follow, so this also checks
        // the order, for example a refused sidestep before whatever the program asks for.
        Events events = c.events;
        events.insert(events.end(), twin.stage.events.calls.begin(), twin.stage.events.calls.end());
        EXPECT_EQ(s.stage.events.calls, events);
        EXPECT_EQ(s.guard().behavior.last_evasion, c.last_evasion);
        EXPECT_EQ(s.guard().behavior.profile.last_attack, twin.guard().behavior.profile.last_attack);
        // An evasion empties the guard's pad, both the held buttons and the history. Every other
        // outcome must leave the pad as the reference leaves it, since pressing it is a later step
        // of the frame.
        EXPECT_EQ(s.guard().actor.pad, evaded ? input::Pad{} : twin.guard().actor.pad);
        EXPECT_EQ(alert, twin_alert);
        if (c.check) c.check(s);
    }
}

TEST(Morvek2ReactionsDecide, ProfileStrikeAlternatesSquareAndWaitsBetweenStrikes) {
    struct Case {
        std::string name;
        int32_t distance;
        int32_t facing;
        uint16_t held;
        std::optional<uint32_t> last_attack;
        uint64_t difficulty;
        uint16_t expected;  // besides the turn bits
        std::optional<uint32_t> last_after;
    };
    constexpr uint32_t kTick = 1000;
    // A strike needs a distance below the range, a facing below 500 and Square not held from the
    // frame before. The wait is 10 frames for each difficulty step and has to be exceeded: at
    // difficulty 2, 20 frames are too few and 21 enough. The subtraction is unsigned, so a last
    // strike at 1005 seen from 1000 gives 4294967291 and counts as long past.
    const std::vector<Case> cases = {
        {"closes in at the range", 1100, 0, 0, std::nullopt, 2, 0x10, std::nullopt},
        {"strikes inside it", 1099, 0, 0, std::nullopt, 2, 0x8000, kTick},
        {"releases the Square it held", 1099, 0, 0x8010, std::nullopt, 2, 0, std::nullopt},
        {"facing 500 off only turns", 1099, 500, 0, std::nullopt, 2, 0, std::nullopt},
        {"facing 499 off strikes", 1099, 499, 0, std::nullopt, 2, 0x8000, kTick},
        {"within 20 frames of the last at difficulty 2", 1099, 0, 0, kTick - 20, 2, 0, kTick - 20},
        {"21 frames after it", 1099, 0, 0, kTick - 21, 2, 0x8000, kTick},
        {"within 30 frames at difficulty 3", 1099, 0, 0, kTick - 30, 3, 0, kTick - 30},
        {"a last strike ahead of the tick wraps", 1099, 0, 0, kTick + 5, 1, 0x8000, kTick},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        morvek_test::CombatStage stage = morvek_test::CombatStage::create();
        stage.guard.sight.angle = 300;  // the turn toward the target: Right
        stage.place_target(c.distance);
        stage.facing = c.facing;
        stage.difficulty = c.difficulty;
        stage.guard.actor.pad.held = c.held;
        stage.guard.behavior.profile.last_attack = c.last_attack;
        combat::Context context = stage.context();
        const Decision turn = steering::steer(0, 0, context.parameters(), stage.resources.math).value();
        // The turn bits must not be zero here. Otherwise the test could not tell whether the
        // strike keeps the turn or loses it.
        ASSERT_NE(turn.buttons & 0xA0, 0);
        const auto struck = stage.guard.behavior.profile_strike(context, kTick, 1100);
        ASSERT_TRUE(struck.ok()) << struck.error();
        // The strike adds its own button to the turn and keeps the steering's motion and forced
        // input. Other steering buttons are masked out by 0xA0, so forward appears only when the
        // strike itself asks for it.
        EXPECT_EQ(struck.value(), (Decision{.motion = turn.motion, .forced = turn.forced,
                                            .buttons = uint16_t((turn.buttons & 0xA0) | c.expected)}));
        EXPECT_EQ(stage.guard.behavior.profile.last_attack, c.last_after);
    }
    // Frame by frame at difficulty 1 with the pad pressed: a strike, ten
    // frames of waiting with Square released, then the next strike.
    morvek_test::CombatStage stage = morvek_test::CombatStage::create();
    stage.difficulty = 1;
    stage.place_target(500);
    std::vector<uint32_t> strikes;
    // The context is rebuilt every frame because the pad changes in between. With difficulty 1 the
    // gap has to exceed 10 frames, so strikes fall on 0, 11 and 22, and 24 frames end before the
    // next one at 33.
    for (uint32_t tick = 0; tick < 24; ++tick) {
        combat::Context context = stage.context();
        const Decision d = stage.guard.behavior.profile_strike(context, tick, 1100).value();
        if (d.buttons & 0x8000) strikes.push_back(tick);
        stage.guard.actor.pad.update(d.buttons);
    }
    EXPECT_EQ(strikes, (std::vector<uint32_t>{0, 11, 22}));
}

TEST(Morvek2ReactionsDecide, ActionTellsWhetherTheActorPlaysTheMotion) {
    morvek_test::CombatStage stage = morvek_test::CombatStage::create();
    auto& guard = stage.actor();
    EXPECT_TRUE(behavior::Reactions::action(guard, stage.resources, 1805).value());
    EXPECT_EQ(guard.motion.action, 1805);
    // Asking again for the motion that is already playing counts as success, so a caller may
    // repeat the request each frame.
    EXPECT_TRUE(behavior::Reactions::action(guard, stage.resources, 1805).value());
    // The guard does not play 275 on this stage. The refusal is a plain false and not an error,
    // and the current motion 1805 stays.
    EXPECT_FALSE(behavior::Reactions::action(guard, stage.resources, 275).value());
    EXPECT_EQ(guard.motion.action, 1805);
}

// ---- Determinism ------------------------------------------------------------

// Three guards with combat profiles fighting a player who walks a square and
// throws a shuriken every 40 frames: each frame every guard looks, reacts
// at level 2, avoids and presses its pad, in index order.
struct Arena {
    morvek_test::CombatStage base = morvek_test::CombatStage::create();
    morvek_assets::morvek2::collision::Collision grid = morvek_test::camera_ground(CameraGround::Open);
    morvek2::collision::Collision colliders;
    // Index 0 is the player and 1 to 3 are the guards. Targets, facts and the loops below rely on
    // this order.
    std::vector<runtime::Agent> agents;
    runtime::System system;
    // One generator serves all guards, so each guard's draws depend on those made before it.
    // Changing the order of the guards or adding a draw changes the whole run.
    random::Random random{12345};
    terrain::Cursor cursor;
    morvek_test::AiEvents events;
    uint32_t tick = 0;

    Arena() {
        for (auto& record : base.resources.registry.actors)
            if (record.kind == morvek_test::kCombatBladeKind) {
                // The blade's record gets the two sidestep motions, so sidesteps can really play
                // in the arena. The commands added below give the same numbers a button pattern
                // for the dodge in avoid.
                record.motions.push_back({275, morvek_test::kWalkClip});
                record.motions.push_back({276, morvek_test::kWalkClip});
            }
        base.resources.commands.first.push_back({276, {0x1080}});
        base.resources.commands.first.push_back({275, {0x1020}});
        system = runtime::System::create({.standing = {.notice = 1, .recognize = 2000, .forget = 10000},
                                          .crouched = {.notice = 1, .recognize = 1000, .forget = 6000}});
        // The player is a copy of the stage's guard without a target and with its flags cleared,
        // so it needs no data of its own.
        actor::Actor hero = base.guard.actor;
        hero.target.reset();
        hero.flags = 0;
        agents.push_back(runtime::Agent::create(hero, 0, 0, {}));
        using morvek_core::ai::profiles::Combat;
        const std::array<std::pair<math::Vector3<int32_t>, Combat>, 3> guards = {
            std::pair{math::Vector3<int32_t>{0, 0, -3000}, Combat::Reckless},
            std::pair{math::Vector3<int32_t>{-4000, 0, 500}, Combat::Flanker},
            std::pair{math::Vector3<int32_t>{3500, 0, 2500}, Combat::Cautious}};
        for (size_t i = 0; i < guards.size(); ++i) {
            actor::Actor a = base.guard.actor;
            a.position = guards[i].first;
            // The target is an index into agents and not a pointer, so it stays valid when the
            // vector grows and when an agent is encoded and decoded.
            a.target = 0;
            a.flags = 0x40;
            a.state = actor::State::Ready;
            a.motion.action = 256;
            runtime::Agent agent = runtime::Agent::create(a, int16_t(i + 1), 8000, {});
            agent.behavior.programs.combat = Program::Combat;
            agent.behavior.programs.searching = Program::Investigate;
            // The guards share the seed 7 but have different actor numbers, which keeps their
            // selections distinct.
            agent.behavior.profile.selection = profiles::Selection{.combat = guards[i].second, .actor = i + 1, .seed = 7};
            agents.push_back(agent);
        }
    }

    // The player's script: a square of side 4000 walked at 50 a frame, a
    // throw toward the first guard on 3 frames of every 40.
    void script() {
        actor::Actor& hero = agents[0].actor;
        // Each leg takes 80 frames and step runs from 0 to 3950. At tick 100 the leg is 1 and step
        // is 1000, so the player stands at (2000, 0, 1000). The position depends on the tick
        // alone, which lets a restored run continue at the same point.
        const int32_t leg = int32_t(tick / 80 % 4), step = int32_t(tick % 80) * 50;
        const std::array<math::Vector3<int32_t>, 4> at = {math::Vector3<int32_t>{-2000 + step, 0, -2000 + 4000},
                                                          {2000, 0, 2000 - step},
                                                          {2000 - step, 0, -2000},
                                                          {-2000, 0, -2000 + step}};
        hero.position = at[size_t(leg)];
        hero.motion.action = tick % 40 < 3 ? 2051 : 0;
    }

    morvek_assets::Status decide(size_t i) {
        std::span<runtime::Agent> all(agents);
        // The agents are split around the one that acts, so it is not among the others and can be
        // changed while they are read. Both parts point into the vector, which must not grow
        // during this call.
        runtime::Others others(all.first(i), all.subspan(i + 1));
        runtime::Agent& a = agents[i];
        const actor::Actor& hero = agents[0].actor;
        int16_t& phase = system.global.rotation_phase;
        runtime::Facts facts{.index = i,
                             .player = 0,
                             .player_position = hero.position,
                             .player_yaw = hero.rotation.y,
                             .player_eye_height = hero.dimensions[1],
                             .player_motion = hero.motion.action,
                             .player_state = hero.state,
                             .player_health = hero.health,
                             .tick = tick,
                             .slot = a.slot,
                             .sight_range = a.sight_range,
                             .ranges = system.ranges,
                             .rotation_phase = phase,
                             .collision = grid,
                             .cursor = cursor,
                             .events = events,
                             .throwing = hero.motion.action == 2051,
                             .dodge_yaw = 0};
        // This is a snapshot taken before the guard looks. Awareness comes from the flag bits 0x3,
        // and a side counts as having a floor when its height was found.
        const combat::Steering steering{.yaw = uint16_t(a.actor.rotation.y),
                                        .turn_speed = a.actor.turn,
                                        .preset = a.sight.angle,
                                        .aware = (a.actor.flags & 0x3) != 0,
                                        .blocked = (a.actor.flags & 0x48000) != 0,
                                        .left_floor = a.surroundings.left.height.has_value(),
                                        .right_floor = a.surroundings.right.height.has_value()};
        combat::Context context{.ahead = a.surroundings.ahead,
                                .steering = steering,
                                .forced = a.behavior.forced.has_value(),
                                .actor = a.actor,
                                .sight = a.sight,
                                .visibility = system.visibility,
                                .rules = base.rules,
                                .assets = base.resources,
                                .random = random,
                                .difficulty = 1 + tick / 300,
                                .flags = a.actor.flags,
                                .facing = system.facing};
        Reactions reactions{a, others, system, facts, base.resources, colliders, 20};
        // Sight has to run first: it puts the target's state, the facing and the verdict into the
        // context, and the decision reads them. On an error each of these steps returns at once,
        // so the pad is not pressed and the flags are not written back.
        MORVEK_TRY(reactions.sight(context));
        Decision d = MORVEK_TRY(behavior::Reactions::decide(a.behavior, facts, behavior::level::kCombat, context,
                                                            system.global.perception.alert));
        // Avoidance is skipped when the decision brings a forced input or an older one is still
        // pending, since it could set its own over it.
        if (!d.forced && !a.behavior.forced) MORVEK_TRY(perception::avoid(context, a.surroundings, d));
        a.behavior.accept(context, d);
        // The pad is pressed last, with the buttons that avoid has left in the decision.
        entry::finish(reactions, system.global, d.buttons);
        // The context holds its own copy of the flags and the facing. Without these two lines,
        // changes made during the decision would be gone in the next frame; the facing is also
        // what the next guard starts from.
        a.actor.flags = context.flags;
        system.facing = context.facing;
        return {};
    }

    // The player moves before the guards look, so all of them see the same position within a
    // frame. The tick continues from earlier calls, which makes two runs of 450 frames the same as
    // one of 900.
    void run(uint32_t frames) {
        for (uint32_t f = 0; f < frames; ++f, ++tick) {
            script();
            for (size_t i = 1; i < agents.size(); ++i) {
                const auto done = decide(i);
                // A failed ASSERT leaves only this function and not the test that called it, so
                // the caller has to check for a fatal failure itself.
                ASSERT_TRUE(done.ok()) << tick << " " << i << ": " << done.error();
            }
        }
    }

    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> out;
        auto add = [&](const std::vector<uint8_t>& part) { out.insert(out.end(), part.begin(), part.end()); };
        for (const auto& a : agents) add(codec::encode(a));
        add(codec::encode(system));
        add(codec::encode(random));
        // The requests are part of the compared state, so two runs must ask for the same things in
        // the same order. The code goes out low byte first: 275 is 0x0113 and becomes 0x13, 0x01.
        for (const auto& [what, code] : events.calls) {
            out.insert(out.end(), what.begin(), what.end());
            out.push_back(uint8_t(code));
            out.push_back(uint8_t(code >> 8));
        }
        return out;
    }
};

TEST(Morvek2PerceptionDeterminism, ThreeProfiledGuardsRunAlikeAndAcrossASave) {
    Arena first, second;
    first.run(900);
    second.run(900);
    // Stops here if a run was cut short, because two runs that failed at the same frame could
    // still have equal bytes.
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    EXPECT_EQ(first.bytes(), second.bytes());
    // The run did fight: draws, evasions or sidesteps, and strikes.
    EXPECT_GT(first.random.calls, 0u);
    EXPECT_FALSE(first.events.calls.empty());
    bool struck = false;
    // Starts at 1 to leave out the player. One strike by any guard is enough; the check makes sure
    // that the equal bytes come from a run with fighting in it.
    for (size_t i = 1; i < first.agents.size(); ++i) struck |= first.agents[i].behavior.profile.last_attack.has_value();
    EXPECT_TRUE(struck);

    Arena saved;
    saved.run(450);
    Arena restored;
    // The constructor has already rebuilt the resources, the ground and the rules. Only the
    // changing state is replaced, and it goes through the codec, so a field that the encoding left
    // out and that affects the fight would make the two runs differ.
    for (size_t i = 0; i < saved.agents.size(); ++i)
        restored.agents[i] = codec::decode<runtime::Agent>(codec::encode(saved.agents[i])).value();
    restored.system = codec::decode<runtime::System>(codec::encode(saved.system)).value();
    restored.random = codec::decode<random::Random>(codec::encode(saved.random)).value();
    // The list of requests, the terrain cursor and the tick are copied directly. The tick drives
    // the player's path and the difficulty, and the earlier requests are needed because bytes
    // compares the whole list.
    restored.events = saved.events;
    restored.cursor = saved.cursor;
    restored.tick = saved.tick;
    restored.run(450);
    // The first arena ran 900 frames without a break. Equality shows that saving after 450 frames
    // and continuing for another 450 gives the same state, draws and requests.
    EXPECT_EQ(restored.bytes(), first.bytes());
}

}  // namespace
}  // namespace morvek_core::morvek2::ai
