/*
 * Runs single turns of `decide_actor` on a freshly built `DecisionArea` and checks what the turn
 * leaves behind: the pressed buttons, the actor's flags, the shared radar and alarm, and the
 * motions and voices recorded by the sink. A test usually thins out the actors with `only`, poses
 * one with `place`, then calls `decide` slot by slot. Order matters, because the player's turn
 * resets the radar measure and counts the alarm down, and guards decided afterwards work on that
 * result. The last two tests step whole frames instead, to show that a run repeats exactly, also
 * across a save, and that a falsely raised hit bit does no harm.
 */
#include "core/morvek2/world/decision.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <set>
#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include "assets/codec.h"
#include "core/morvek2/ai/runtime.h"
#include "core/morvek2/ai/sight.h"
#include "core/morvek2/ai/status.h"
#include "core/morvek2/world/activation.h"
#include "core/morvek2/world/assets.h"
#include "core/morvek2/world/step.h"
#include "core/morvek2/world/update/actor.h"
#include "core/morvek2/world/world.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::world::decide_test {
namespace {

namespace codec = morvek_assets::codec;
namespace ki = ai::status::ki;
using ai::sight::Visibility;
using morvek_test::DecisionArea;
using morvek_test::kDecideAlly;
using morvek_test::kDecideCorpse;
using morvek_test::kDecideFighter;
using morvek_test::kDecidePlayer;
using morvek_test::kDecideSearcher;
using morvek_test::kDecideSimple;
using morvek_test::kDecideWatcher;

// The two low flag bits form one number, not two switches: 0 idle, 1 suspicious, 2 fighting, 3
// searching. Testing bit 0x2 alone would therefore also match a searching guard.
constexpr uint32_t kAwareness = 0x3;

// Every actor but `kept` (and the player) leaves the pass.
void only(DecisionArea& d, std::initializer_list<size_t> kept) {
    // Starts at 1, so whoever stands in slot 0 is left alone. The flag is set but not cleared for
    // the kept slots: an actor that was already inactive stays so until a test clears the bit
    // itself.
    for (size_t slot = 1; slot < d.world.agents.size(); ++slot) {
        bool keep = false;
        for (const size_t k : kept) keep = keep || k == slot;
        if (!keep) d.world.agents[slot].actor.flags |= activation::kInactive;
    }
}

// Writes the position and the yaw and leaves the rest of the actor alone, flags and motion
// included. The yaw is worked out once from `at`, so moving the actor later does not turn it
// toward `facing` again.
void place(DecisionArea& d, size_t slot, const std::array<int32_t, 3>& at, const std::array<int32_t, 3>& facing) {
    actor::Actor& a = d.world.agents[slot].actor;
    a.position = {at[0], at[1], at[2]};
    a.rotation.y = morvek_test::facing_toward(at, facing);
}

// Gives one slot its turn without going through the others, which lets a test choose who decides
// and in which order. The value on success is the button mask, the same one that ends up in the
// actor's `pad.held`.
Result<uint16_t> decide(DecisionArea& d, size_t slot) { return d.world.decide_actor(slot, 0, d.assets, d.sink); }

// Masks off the other state bits, so flags of 0x42 (weapon out, fighting) read as 2.
uint32_t awareness(const DecisionArea& d, size_t slot) { return d.world.agents[slot].actor.flags & kAwareness; }

// A seed whose next `n` draws all have bit 16 set (or all clear): whatever
// the programs draw in between, a voice on a bit-16 draw comes (or not).
uint32_t bit16_run(bool set, size_t n = 12) {
    // The search is done on the generator itself, so the tests hold no seed that would have to be
    // found anew if the draw sequence changed.
    return morvek_test::seed_where([&](random::Random& r) {
        for (size_t i = 0; i < n; ++i) {
            // Draws before testing: the bit is read from the state after a draw, so the starting
            // seed's own bit 16 does not count.
            r.next();
            if (((r.seed & 0x10000) != 0) != set) return false;
        }
        // Reached when all `n` draws agreed. With the default of 12 the run covers the draws made
        // before the one that decides the voice; a turn drawing more than that would need a larger
        // `n`.
        return true;
    });
}

// The first z offset from `from` up whose table length is above `d`.
int32_t first_beyond(const math::Math& math, int32_t from, int32_t d) {
    // `from` must still measure within `d`. If it is already beyond, the loop does not run and
    // `from` comes back unchanged, and a caller taking the result minus one as the last offset
    // within the bound would be wrong.
    int32_t z = from;
    while (math.length({0, 0, z}) <= d) ++z;
    return z;
}

// ---- The pass ---------------------------------------------------------------

TEST(Morvek2DecideActor, ThePlayersTurnResetsTheRadarBeforeLaterGuardsLowerIt) {
    DecisionArea d = morvek_test::decision_area();
    only(d, {kDecideFighter});
    // A value left from the last frame is replaced at the player's turn.
    d.world.ai.global.radar = ki::Searching{};
    // A negative leftover is below any real distance, so a turn that merely took the minimum would
    // keep it. Seeing it replaced proves a true reset.
    d.world.ai.global.perception.nearest_distance = -5;
    d.world.ai.global.rotation_phase = 700;
    ASSERT_TRUE(decide(d, kDecidePlayer).ok());
    // The old value moves to `previous_radar` before the new one is written; resetting first would
    // lose it.
    EXPECT_EQ(d.world.ai.global.previous_radar, ai::status::Ki(ki::Searching{}));
    EXPECT_EQ(d.world.ai.global.radar, ai::status::Ki(ki::Clear{}));
    // The largest 32-bit value is the neutral start of a running minimum: whichever guard measures
    // next replaces it.
    EXPECT_EQ(d.world.ai.global.perception.nearest_distance, 2147483647);
    EXPECT_EQ(d.world.ai.global.rotation_phase, 0);
    // A fighting guard targeting the player spots it.
    ASSERT_TRUE(decide(d, kDecideFighter).ok());
    EXPECT_EQ(d.world.ai.global.perception.nearest_distance, 0);
    EXPECT_EQ(d.world.ai.global.radar, ai::status::Ki(ki::Spotted{}));
}

// Places one idle guard exactly on either side of the radar's outer bound and on its inner one.
// 23760 is 99 times 240, and the expected strengths at the two ends are 1 and 99.
TEST(Morvek2DecideActor, AnIdleGuardsDistanceSetsTheRadarAtItsBounds) {
    // The table measures in steps: the last offset within 23760 and the
    // first beyond it, and the last within 240.
    const math::Math& math = morvek_test::decision_area().assets.resources.math;
    // `clear` is the first offset past the outer bound, so `clear - 1` is the last inside it.
    // `near` has the one already taken off and is itself the last offset within 240.
    const int32_t clear = first_beyond(math, 23000, 23760), near = first_beyond(math, 0, 240) - 1;
    struct Row {
        int32_t z;
        ai::status::Ki radar;
    };
    for (const Row& row : {Row{clear - 1, ki::Nearby{1}}, Row{clear, ki::Clear{}}, Row{near, ki::Nearby{99}}}) {
        DecisionArea d = morvek_test::decision_area();
        only(d, {kDecideWatcher});
        d.world.tick = 33;  // no look frame: the measure is the player distance
        // Without a target the guard is not fighting the player, which would put the distance at 0
        // whatever its position.
        d.world.agents[kDecideWatcher].actor.target.reset();
        const auto& p = d.world.agents[kDecidePlayer].actor.position;
        // Offset along z alone, so the distance is the very `length({0, 0, z})` the bounds were
        // searched with.
        d.world.agents[kDecideWatcher].actor.position = {p.x, p.y, p.z + row.z};
        // A whole pass is used here so that the player's turn clears the measure before the
        // watcher lowers it.
        ASSERT_TRUE(d.pass().ok());
        // Compared with the table's length and not with `row.z`, since the two can differ by the
        // table's step.
        EXPECT_EQ(d.world.ai.global.perception.nearest_distance, math.length({0, 0, row.z}));
        EXPECT_EQ(d.world.ai.global.radar, row.radar) << row.z;
    }
}

TEST(Morvek2DecideActor, AGuardDecidedBeforeThePlayerHasItsRadarReplaced) {
    DecisionArea d = morvek_test::decision_area();
    only(d, {kDecideFighter});
    // The fighter takes slot 0's turn first: the player decides after it.
    std::swap(d.world.agents[0], d.world.agents[kDecideFighter]);
    // Agents and instances share their slot numbers. Swapping one list without the other would
    // pair an actor with another actor's rig.
    std::swap(d.world.instances[0], d.world.instances[kDecideFighter]);
    // After the swap the player's agent lies in the fighter's old slot, so the player id and the
    // fighter's target must both name that slot.
    d.world.player_id = kDecideFighter;
    d.world.agents[0].actor.target = kDecideFighter;
    // Clears the bit on both swapped actors, so neither is left out whatever flag it carried to
    // its new slot.
    d.world.agents[0].actor.flags &= ~activation::kInactive;
    d.world.agents[kDecideFighter].actor.flags &= ~activation::kInactive;
    ASSERT_TRUE(decide(d, 0).ok());
    EXPECT_EQ(d.world.ai.global.radar, ai::status::Ki(ki::Spotted{}));
    ASSERT_TRUE(decide(d, kDecideFighter).ok());
    // The fighter's sighting is overwritten by the later reset and survives as `previous_radar`.
    // The radar a frame ends with thus depends on slot order.
    EXPECT_EQ(d.world.ai.global.radar, ai::status::Ki(ki::Clear{}));
    EXPECT_EQ(d.world.ai.global.previous_radar, ai::status::Ki(ki::Spotted{}));
    EXPECT_EQ(d.world.ai.global.perception.nearest_distance, 2147483647);
}

// ---- Corpses ------------------------------------------------------------------

// The watcher facing the corpse 2,200 away, the next witness in turn.
DecisionArea corpse_in_view() {
    DecisionArea d = morvek_test::decision_area();
    only(d, {kDecideWatcher, kDecideCorpse});
    place(d, kDecideWatcher, {-2000, 0, 8200}, morvek_test::kDecideCorpseAt);
    // The observer cursor stands on the slot before the watcher, so the turn to look passes to the
    // watcher next.
    d.world.ai.corpses.observer = kDecideWatcher - 1;
    return d;
}

TEST(Morvek2DecideActor, ACorpseIsReportedOnceAndTurnsItsObserverSuspicious) {
    DecisionArea d = corpse_in_view();
    ASSERT_TRUE(decide(d, kDecidePlayer).ok());
    // The search for witnesses runs on the corpse's own turn. The watcher takes no turn in this
    // test, yet its flags and memory change.
    const auto pressed = decide(d, kDecideCorpse);
    ASSERT_TRUE(pressed.ok()) << pressed.error();
    EXPECT_EQ(*pressed, 0);
    const actor::Actor& watcher = d.world.agents[kDecideWatcher].actor;
    // The mask covers awareness and bit 0x80: 0x81 means suspicious (1) with 0x80 raised, and a
    // guard gone straight to fighting would show 0x82.
    EXPECT_EQ(watcher.flags & 0x83, 0x81u);
    EXPECT_NE(d.world.agents[kDecideCorpse].actor.flags & 0x80, 0u);
    EXPECT_EQ(d.voices(), std::vector<uint16_t>{7});
    // The full alarm of difficulty 2.
    EXPECT_EQ(d.world.ai.global.perception.alert.remaining, d.assets.combat_rules.alert_raise[1]);
    // The watcher remembers the place of the body, not its own: it stands at z 8200, and 2,200
    // less gives 6000.
    const auto& memory = d.world.agents[kDecideWatcher].behavior.memory;
    EXPECT_EQ(memory, (math::Vector3<int32_t>{-2000, 0, 6000}));

    // Once marked it is never reported again.
    d.world.ai.corpses.observer = kDecideWatcher - 1;
    // Puts the watcher back to unaware, so a second report would show in its flags. The corpse
    // keeps its 0x80, leaving that mark as the thing that stops the report.
    d.world.agents[kDecideWatcher].actor.flags &= ~0x83u;
    ASSERT_TRUE(decide(d, kDecideCorpse).ok());
    // The recorded voices add up over the test, so a single 7 still means one report in total.
    EXPECT_EQ(d.voices(), std::vector<uint16_t>{7});
    EXPECT_EQ(d.world.agents[kDecideWatcher].actor.flags & 0x83, 0u);
}

TEST(Morvek2DecideActor, WithThePlayerIgnoredNoCorpseIsFoundAndNoGuardSpotsIt) {
    DecisionArea d = corpse_in_view();
    d.world.ai.ignore_player = true;
    // `corpse_in_view` took the fighter out of the pass; it is brought back because it is the
    // guard most ready to spot the player.
    d.world.agents[kDecideFighter].actor.flags &= ~activation::kInactive;
    d.world.agents[kDecideWatcher].actor.flags |= 0x2;  // aware: reset by `unnoticed`
    // Three passes on successive ticks, so the outcome does not hang on what one particular tick
    // happens to run.
    for (int frame = 0; frame < 3; ++frame) {
        const auto pressed = d.pass();
        ASSERT_TRUE(pressed.ok()) << pressed.error();
        EXPECT_EQ((*pressed)[kDecideFighter] & 0x9000, 0) << "no Square or Triangle";
        EXPECT_NE(d.world.ai.global.radar, ai::status::Ki(ki::Spotted{}));
        // A guard that spots the player puts this at 0, so a value above 0 says that nobody did.
        EXPECT_GT(d.world.ai.global.perception.nearest_distance, 0);
        d.world.tick += 1;
    }
    EXPECT_TRUE(d.voices().empty());
    EXPECT_EQ(d.world.agents[kDecideCorpse].actor.flags & 0x80, 0u);
    EXPECT_EQ(awareness(d, kDecideFighter), 0u);
    EXPECT_EQ(awareness(d, kDecideWatcher), 0u);
    EXPECT_EQ(d.world.agents[kDecideFighter].behavior.remembered_visibility, Visibility::Hidden);
}

// ---- Hurt ---------------------------------------------------------------------

TEST(Morvek2DecideActor, AHurtGuardBacksAwayTurningTowardThePlayersSide) {
    struct Row {
        int16_t turn;  // added to the facing toward the player
        uint16_t buttons;
    };
    // Yaw has 4096 units to a full turn, so 150 is about 13 degrees and 900 about 79. The small
    // offset gives plain 0x40 (back); the large ones add a turn button, 0x20 for -900 and 0x80 for
    // 900.
    for (const Row& row : {Row{0, 0x40}, Row{150, 0x40}, Row{-900, 0x60}, Row{900, 0xC0}}) {
        DecisionArea d = morvek_test::decision_area();
        only(d, {kDecideWatcher});
        actor::Actor& guard = d.world.agents[kDecideWatcher].actor;
        guard.state = actor::State::Hurt;
        guard.motion.action = 2560;
        // The mask wraps the sum into 0 to 4095, also from below zero: a yaw of 100 turned by -900
        // is -800, which becomes 3296.
        guard.rotation.y = int16_t((guard.rotation.y + row.turn) & 0xFFF);
        // {1, 2, 3} is a marker no guard stands on, so the later comparison shows that the turn
        // moved the alarm to the hurt guard.
        d.world.ai.global.perception.alert = {.remaining = 5, .position = math::Vector3<int32_t>{1, 2, 3}};
        const auto pressed = decide(d, kDecideWatcher);
        ASSERT_TRUE(pressed.ok()) << pressed.error();
        EXPECT_EQ(*pressed, row.buttons) << row.turn;
        EXPECT_EQ(guard.pad.held, row.buttons);
        EXPECT_EQ(d.world.ai.global.perception.alert.position, guard.position);
    }
    // The alarm's last frame leaves its position where it was.
    DecisionArea d = morvek_test::decision_area();
    actor::Actor& guard = d.world.agents[kDecideWatcher].actor;
    guard.state = actor::State::Hurt;
    guard.motion.action = 2598;
    // With one frame remaining the marker must survive, although the guard still backs away as
    // before.
    d.world.ai.global.perception.alert = {.remaining = 1, .position = math::Vector3<int32_t>{1, 2, 3}};
    ASSERT_TRUE(decide(d, kDecideWatcher).ok());
    EXPECT_EQ(d.world.ai.global.perception.alert.position, (math::Vector3<int32_t>{1, 2, 3}));
    EXPECT_EQ(guard.pad.held, 0x40);
}

// A hurt guard either measures its distance as usual or forces the measure down to -32768. In
// motion 2561 it takes both flag 0x800 and a loop count of -1 to keep measuring, and the last two
// rows each lack one of them. Motion 2580 measures with neither.
TEST(Morvek2DecideActor, AHurtGuardKeepsTheRadarMeasuringOnlyWhileItStillReacts) {
    struct Row {
        uint32_t flags;
        int16_t loops;
        int16_t motion;
        int32_t nearest;  // after
    };
    DecisionArea probe = morvek_test::decision_area();
    // The expected distance comes from the table as well, so rounding in the table cannot make the
    // rows fail.
    const int32_t d5000 = probe.assets.resources.math.length({0, 0, 5000});
    for (const Row& row : {Row{0x800, -1, 2561, d5000}, Row{0, 0, 2580, d5000}, Row{0x800, 0, 2561, -32768},
                           Row{0, -1, 2561, -32768}}) {
        DecisionArea d = morvek_test::decision_area();
        actor::Actor& guard = d.world.agents[kDecideWatcher].actor;
        guard.state = actor::State::Hurt;
        guard.flags |= row.flags;
        guard.motion.loops = row.loops;
        guard.motion.action = row.motion;
        // Stands in for the player's reset, as the player takes no turn here. Any measure the
        // guard makes is lower and becomes visible.
        d.world.ai.global.perception.nearest_distance = 2147483647;
        ASSERT_TRUE(decide(d, kDecideWatcher).ok());
        EXPECT_EQ(d.world.ai.global.perception.nearest_distance, row.nearest) << row.motion;
    }
}

// ---- The alarm ----------------------------------------------------------------

TEST(Morvek2DecideActor, TheAlarmCountsDownOnThePlayersTurnOnly) {
    struct Row {
        int16_t remaining;
        int16_t after;
        bool position_kept;
    };
    // Follows the counter down: 5 becomes 4, 1 becomes 0, and 0 stays 0 with the position still
    // known. A counter of -1 is the one that drops the position, and it ends at 0 too.
    for (const Row& row : {Row{5, 4, true}, Row{1, 0, true}, Row{0, 0, true}, Row{-1, 0, false}}) {
        DecisionArea d = morvek_test::decision_area();
        // An empty list takes out all slots but the player's.
        only(d, {});
        // Held by reference, so the checks below read what the turn wrote and not the values set
        // here.
        auto& alert = d.world.ai.global.perception.alert;
        alert = {.remaining = row.remaining, .position = math::Vector3<int32_t>{1, 2, 3}};
        ASSERT_TRUE(decide(d, kDecidePlayer).ok());
        EXPECT_EQ(alert.remaining, row.after);
        EXPECT_EQ(alert.position.has_value(), row.position_kept) << row.remaining;
    }
    // A simple NPC's turn leaves it.
    DecisionArea d = morvek_test::decision_area();
    d.world.ai.global.perception.alert.remaining = 5;
    ASSERT_TRUE(decide(d, kDecideSimple).ok());
    EXPECT_EQ(d.world.ai.global.perception.alert.remaining, 5);
}

TEST(Morvek2DecideActor, TheAlarmsLastFrameTurnsANonAllysVerdictIntoUnnoticed) {
    DecisionArea d = morvek_test::decision_area();
    only(d, {kDecideWatcher});
    // Within the recognise distance, in plain view.
    place(d, kDecideWatcher, {100, 0, 1800}, morvek_test::kPlayerStart);
    // The player gets no turn in this test, so the watcher still finds the counter at 1. Deciding
    // the player first would bring it to 0 and miss the last frame.
    d.world.ai.global.perception.alert.remaining = 1;
    ASSERT_TRUE(decide(d, kDecideWatcher).ok());
    // The verdict is kept twice: in the world for the current turn and in the guard's own memory.
    // Both must carry the changed one.
    EXPECT_EQ(d.world.ai.visibility, Visibility::Unnoticed);
    EXPECT_EQ(d.world.agents[kDecideWatcher].behavior.remembered_visibility, Visibility::Unnoticed);
    EXPECT_EQ(awareness(d, kDecideWatcher), 0u);
}

// ---- Awareness ----------------------------------------------------------------

struct AwarenessRow {
    std::string name;
    // Runs after the test has cleared awareness and the weapon bit, so a row adds the bits it
    // needs with `|=` and starts from an idle guard otherwise.
    std::function<void(DecisionArea&, actor::Actor&)> setup;
    uint32_t awareness;  // after
    // Motions asked for, in order. A refused one is listed too, as the second row shows.
    std::vector<uint16_t> actions;
    std::vector<uint16_t> voices;
    uint8_t detections = 0;
};

// Takes one guard through the awareness changes, a fresh area for each row. The player decides
// first, then the guard, and the row states the awareness, motions, voices and sightings that must
// follow.
TEST(Morvek2DecideActor, AwarenessTransitions) {
    using morvek_test::kPlayerStart;
    const auto near = [](DecisionArea& d, actor::Actor&) {  // recognised
        place(d, kDecideWatcher, {100, 0, 1800}, kPlayerStart);
    };
    const auto far = [](DecisionArea& d, actor::Actor&) {  // suspicious
        place(d, kDecideWatcher, {100, 0, 5300}, kPlayerStart);
    };
    const auto hidden = [](DecisionArea& d, actor::Actor&) {  // beyond the forget distance
        place(d, kDecideWatcher, {100, 0, 12000}, kPlayerStart);
    };
    const std::vector<AwarenessRow> rows = {
        {"idle recognises", near, 2, {1801}, {}, 1},
        {"idle recognises, the motion refused",
         [&](DecisionArea& d, actor::Actor& a) {
             near(d, a);
             // The sink turns the motion down, and voice 8 is heard in its place. The guard fights
             // all the same.
             d.sink.refuse = true;
         },
         2, {1801}, {8}, 1},
        {"an asleep guard fights at once",
         [&](DecisionArea& d, actor::Actor& a) {
             near(d, a);
             // Motion 1804 is the sleeping one; from it the guard goes to fighting without asking
             // for 1801.
             a.motion.action = 1804;
         },
         2, {}, {}, 1},
        {"0x400000 fights at once without a sighting",
         [&](DecisionArea& d, actor::Actor& a) {
             hidden(d, a);
             // The flag outweighs the eyes: the player is beyond the forget distance, yet the
             // guard fights and the sighting is counted.
             a.flags |= 0x400000;
         },
         2, {1801}, {}, 1},
        {"idle doubts, voice on the draw",
         [&](DecisionArea& d, actor::Actor& a) {
             far(d, a);
             d.world.random.seed = bit16_run(true);
         },
         1, {1800}, {7}, 0},
        {"idle doubts, no voice",
         [&](DecisionArea& d, actor::Actor& a) {
             far(d, a);
             d.world.random.seed = bit16_run(false);
         },
         1, {1800}, {}, 0},
        {"idle doubts during an alarm: draws the weapon",
         [&](DecisionArea& d, actor::Actor& a) {
             hidden(d, a);
             // The player's turn takes this to 49 before the guard decides, so the alarm is still
             // running and raises suspicion with the player out of sight.
             d.world.ai.global.perception.alert.remaining = 50;
             d.world.random.seed = bit16_run(false);
         },
         1, {1792}, {}, 0},
        {"idle with the weapon out sheathes it",
         [&](DecisionArea& d, actor::Actor& a) {
             hidden(d, a);
             // Bit 0x40 marks the weapon as out. With no alarm and no player in view the guard
             // asks for 1793 to put it away.
             a.flags |= 0x40;
         },
         0, {1793}, {}, 0},
        {"suspicious fights on a doubt under 0x80000",
         [&](DecisionArea& d, actor::Actor& a) {
             far(d, a);
             // Suspicious (0x1) together with 0x80000, under which a mere doubt is enough to
             // fight. The next row has the same view without that bit and stays at 1.
             a.flags |= 0x80001;
             d.world.random.seed = bit16_run(false);
         },
         2, {}, {}, 1},
        {"suspicious stays suspicious on a doubt",
         [&](DecisionArea& d, actor::Actor& a) {
             far(d, a);
             a.flags |= 0x1;
         },
         1, {}, {}, 0},
        {"suspicious recognises, voice on the draw",
         [&](DecisionArea& d, actor::Actor& a) {
             near(d, a);
             a.flags |= 0x1;
             d.world.random.seed = bit16_run(true);
         },
         2, {}, {8}, 1},
        {"suspicious calms once the alarm is over and the player hidden",
         [&](DecisionArea& d, actor::Actor& a) {
             hidden(d, a);
             a.flags |= 0x41;
             // One frame is enough: the player's turn counts it to 0, so the guard finds the alarm
             // over in this same round.
             d.world.ai.global.perception.alert.remaining = 1;
         },
         0, {1793}, {}, 0},
        {"combat loses the player, voice on the draw",
         [&](DecisionArea& d, actor::Actor& a) {
             hidden(d, a);
             a.flags |= 0x42;
             d.world.random.seed = bit16_run(true);
         },
         3, {}, {9}, 0},
        {"combat loses the player during a script, silent",
         [&](DecisionArea& d, actor::Actor& a) {
             hidden(d, a);
             a.flags |= 0x42;
             // The seed would bring the voice, as in the row before. Its absence is due to the
             // running script.
             d.world.script = 1;
             d.world.random.seed = bit16_run(true);
         },
         3, {}, {}, 0},
        {"staying in combat counts no sighting",
         [&](DecisionArea& d, actor::Actor& a) {
             near(d, a);
             // Sightings count on entering combat from idle or suspicion. A guard already at 2, or
             // one returning from the search at 3, adds none.
             a.flags |= 0x42;
         },
         2, {}, {}, 0},
        {"searching recognises, voice on the draw",
         [&](DecisionArea& d, actor::Actor& a) {
             near(d, a);
             a.flags |= 0x43;
             d.world.random.seed = bit16_run(true);
         },
         2, {}, {8}, 0},
        {"recognition in sequence 200 counts nothing",
         [&](DecisionArea& d, actor::Actor& a) {
             near(d, a);
             d.world.sequence = 200;
         },
         2, {1801}, {}, 0},
        {"recognition while a script runs counts nothing",
         [&](DecisionArea& d, actor::Actor& a) {
             near(d, a);
             d.world.script = 1;
         },
         2, {1801}, {}, 0},
        {"group 6 in area 0 ignores the sighting",
         [&](DecisionArea& d, actor::Actor& a) {
             near(d, a);
             a.kind = morvek_test::kDecideQuietKind;
             d.world.area = 0;
         },
         0, {}, {}, 0},
    };
    for (const AwarenessRow& row : rows) {
        SCOPED_TRACE(row.name);
        DecisionArea d = morvek_test::decision_area();
        only(d, {kDecideWatcher});
        actor::Actor& guard = d.world.agents[kDecideWatcher].actor;
        // Clears awareness and the weapon bit in one go, so a row's result does not depend on how
        // the area poses the watcher.
        guard.flags &= ~0x43u;
        row.setup(d, guard);
        // Must come before the guard's turn: it counts the alarm down, which the rows that set
        // `remaining` rely on.
        ASSERT_TRUE(decide(d, kDecidePlayer).ok());
        const auto pressed = decide(d, kDecideWatcher);
        ASSERT_TRUE(pressed.ok()) << pressed.error();
        EXPECT_EQ(awareness(d, kDecideWatcher), row.awareness);
        EXPECT_EQ(d.actions(), row.actions);
        EXPECT_EQ(d.voices(), row.voices);
        EXPECT_EQ(d.world.ai.detections, row.detections);
        // The spotter is recorded together with the count. Since the area is new for each row, an
        // uncounted sighting must leave it empty.
        if (row.detections != 0) {
            EXPECT_EQ(d.world.ai.last_spotter, kDecideWatcher);
        } else {
            EXPECT_EQ(d.world.ai.last_spotter, std::nullopt);
        }
        EXPECT_EQ(guard.pad.held, *pressed);
    }
}

TEST(Morvek2DecideActor, ARequestedSearcherFlees) {
    DecisionArea d = morvek_test::decision_area();
    World& w = d.world;
    w.keep_all_active = true;
    w.configure_reinforcements({.count = 3, .random = true, .witnessed_kills = true}, 0);
    only(d, {kDecideSearcher});
    morvek_test::request_as_coward(w, kDecideSearcher);
    place(d, kDecideSearcher, {100, 0, 9000}, morvek_test::kPlayerStart);
    // Checks the setup, not the turn: if the request did not take, a searcher that fails to flee
    // would prove nothing.
    ASSERT_EQ(w.agents[kDecideSearcher].behavior.profile.recruitment, morvek_core::ai::Recruitment::Requested);
    ASSERT_TRUE(decide(d, kDecidePlayer).ok());
    const auto pressed = decide(d, kDecideSearcher);
    ASSERT_TRUE(pressed.ok()) << pressed.error();
    // Facing the player, it backs away instead of pursuing, and the verdict
    // of a target this near is dropped: it stays searching.
    EXPECT_EQ(*pressed & 0x50, 0x40) << *pressed;
    // 3 is searching. The close player would otherwise have turned the guard to fighting.
    EXPECT_EQ(awareness(d, kDecideSearcher), 3u);
    EXPECT_FALSE(std::holds_alternative<ai::behavior::active::Pursue>(w.agents[kDecideSearcher].behavior.active));
}

// ---- Allies -------------------------------------------------------------------

TEST(Morvek2DecideActor, AnAllySearchesEvery32FramesAndDropsALostTarget) {
    DecisionArea d = morvek_test::decision_area();
    only(d, {kDecideAlly, kDecideSearcher});
    auto& ally = d.world.agents[kDecideAlly].actor;
    // Three ticks on which this ally does not look for a target. The ones that work below are 33
    // and 65, one past a multiple of 32.
    for (const uint32_t tick : {32u, 34u, 64u}) {
        d.world.tick = tick;
        ASSERT_TRUE(decide(d, kDecideAlly).ok());
        EXPECT_EQ(ally.target, std::nullopt) << tick;
    }
    d.world.tick = 33;
    ASSERT_TRUE(decide(d, kDecideAlly).ok());
    EXPECT_EQ(ally.target, kDecideSearcher);

    // The searcher out of reach: the target dropped, the weapon put away.
    d.world.agents[kDecideSearcher].actor.position = {40000, 0, 14000};
    // Fighting with the weapon out, so that dropping the target has both an awareness to clear and
    // a weapon to put away.
    ally.flags |= 0x42;
    d.world.tick = 65;
    ASSERT_TRUE(decide(d, kDecideAlly).ok());
    EXPECT_EQ(ally.target, std::nullopt);
    EXPECT_EQ(ally.flags & 0x83, 0u);
    EXPECT_EQ(ally.motion.action, 1793);
    // An ally at health 0 only releases.
    ally.health = 0;
    // A button is held beforehand, because an ally that simply did nothing would otherwise pass as
    // one that releases.
    ally.pad.held = 0x10;
    ASSERT_TRUE(decide(d, kDecideAlly).ok());
    EXPECT_EQ(ally.pad.held, 0);
}

// ---- The defeated player --------------------------------------------------

TEST(Morvek2DecideActor, ALivingGuardCelebratesTheDefeatedPlayerAndTaunts) {
    DecisionArea d = morvek_test::decision_area();
    only(d, {kDecideFighter});
    d.world.agents[kDecidePlayer].actor.health = 0;
    actor::Actor& guard = d.world.agents[kDecideFighter].actor;
    guard.flags |= 0x2;  // it taunts
    bool taunted = false;
    // The taunt does not come on a fixed frame, so the loop runs until it is seen and gives up
    // after 60 turns. Until then the guard must press nothing and stay in its victory behavior.
    for (int frame = 0; frame < 60 && !taunted; ++frame) {
        const auto pressed = decide(d, kDecideFighter);
        ASSERT_TRUE(pressed.ok()) << pressed.error();
        EXPECT_EQ(*pressed, 0);
        EXPECT_TRUE(std::holds_alternative<ai::behavior::active::Victory>(d.world.agents[kDecideFighter].behavior.active));
        taunted = guard.motion.action == 1805;
        d.world.tick += 1;
    }
    EXPECT_TRUE(taunted);
}

// ---- Errors -------------------------------------------------------------------

TEST(Morvek2DecideActor, MissingPlayerOrActorWritesNothing) {
    DecisionArea d = morvek_test::decision_area();
    // A full copy, not a reference, so it still holds the old state after both failing calls.
    const std::vector<ai::runtime::Agent> before = d.world.agents;
    d.world.player_id = 99;
    const auto no_player = decide(d, kDecideWatcher);
    ASSERT_FALSE(no_player.ok());
    EXPECT_EQ(no_player.error(), "Missing Morvek 2 player");
    // The id is put back first, so the second call gets past the player check and fails on the
    // actor instead.
    d.world.player_id = kDecidePlayer;
    // The size is one past the last slot, the smallest index that must be refused.
    const auto no_actor = decide(d, d.world.agents.size());
    ASSERT_FALSE(no_actor.ok());
    EXPECT_EQ(no_actor.error(), "Missing Morvek 2 AI actor");
    EXPECT_EQ(d.world.agents, before);
}

TEST(Morvek2DecideActor, ACalleesErrorLeavesThePadUnpressedAndFacingUnwritten) {
    DecisionArea d = morvek_test::decision_area();
    only(d, {kDecideWatcher});
    // Without a target, walking: its look around starts with a turn.
    actor::Actor& guard = d.world.agents[kDecideWatcher].actor;
    guard.target.reset();
    // A turn speed of zero is what makes the look around fail, deep inside the guard's turn and
    // not at its entry checks.
    guard.turn = 0;
    guard.motion.action = 3;
    d.world.agents[kDecideWatcher].behavior.active = ai::behavior::active::None{};
    // A marker value, like the held 0x10 below: if the failing turn wrote its facing or pad before
    // returning the error, one of them would change.
    d.world.ai.facing = 1234;
    guard.pad.held = 0x10;
    const input::Pad pad = guard.pad;
    const auto pressed = decide(d, kDecideWatcher);
    ASSERT_FALSE(pressed.ok());
    EXPECT_EQ(pressed.error(), "Morvek 2 sentry cannot turn at zero speed");
    EXPECT_EQ(guard.pad, pad);
    EXPECT_EQ(d.world.ai.facing, 1234);
}

TEST(Morvek2DecideActor, StrictCorpseSightNeedsTheDeadActorsRootJoint) {
    // Two ways to have no usable root: no joints at all, or a first joint whose index is one past
    // the last model. Both must end in the same error and not in a read out of range.
    for (const bool empty : {true, false}) {
        DecisionArea d = morvek_test::decision_area();
        d.world.ai.strict_corpse_sight = true;
        auto& joints = d.world.instances[kDecideCorpse].rig.joints;
        if (empty)
            joints.clear();
        else
            joints[0] = d.world.scene.models.size();
        const auto pressed = decide(d, kDecideCorpse);
        ASSERT_FALSE(pressed.ok());
        EXPECT_EQ(pressed.error(), "Missing Morvek 2 root joint");
    }
    // With its nodes the body is looked for at its model.
    DecisionArea d = morvek_test::decision_area();
    // A new area, so the rig is whole again and strict sight alone is shown to raise no error.
    d.world.ai.strict_corpse_sight = true;
    EXPECT_TRUE(decide(d, kDecideCorpse).ok());
}

// ---- Determinism --------------------------------------------------------------

uint64_t digest(const std::vector<uint8_t>& bytes) {
    // 64-bit FNV-1a: a byte is mixed in by XOR first and then spread by the multiplication, so the
    // order of bytes matters. Overflow wraps, as it does for unsigned types, and empty input
    // returns the starting value.
    uint64_t h = 0xCBF29CE484222325u;
    for (const uint8_t b : bytes) h = (h ^ b) * 0x100000001B3u;
    return h;
}

// The player walks toward the guards and back, turns and attacks now and
// then.
uint16_t area_pad(size_t step) {
    // An entry is held for 23 steps and the list repeats after 230. The buttons depend on the step
    // number alone, so a resumed run gets the same ones: step 1500 gives 1500 / 23 = 65, entry 5,
    // the attack.
    constexpr uint16_t kPads[] = {0x0010, 0x0010, 0x0010, 0x0020, 0x0010, 0x8000, 0x0000, 0x0080, 0x0040, 0x0010};
    return kPads[(step / 23) % std::size(kPads)];
}

// What a run leaves for comparison. `run_area` appends to it, so a run split in two fills one
// record as an unbroken run would.
struct AreaRun {
    std::vector<uint64_t> worlds;
    std::vector<std::string> voices;
    std::set<uint32_t> awareness;  // every guard awareness met
};

// Steps the world from `from` up to but not including `to`. It returns void because the ASSERT
// macros need that; a failure in it leaves this function and not the calling test, and the record
// is then too short.
void run_area(World& w, assets::Assets& assets, size_t from, size_t to, morvek_test::FrameRecord& sink,
              AreaRun& run) {
    for (size_t i = from; i < to; ++i) {
        // Emptied before the step, so a voice is noted for the step it was heard in and not again
        // for later ones.
        sink.calls.clear();
        const auto frame = w.step(area_pad(i), assets, sink);
        ASSERT_TRUE(frame.ok()) << i << ": " << frame.error();
        ASSERT_TRUE(w.advance_mission(assets).ok()) << i;
        // Taken after both the step and the mission advance, so the digest covers the finished
        // frame.
        run.worlds.push_back(digest(codec::encode(w)));
        for (size_t slot = 1; slot < w.agents.size(); ++slot) run.awareness.insert(w.agents[slot].actor.flags & 3);
        // The step number goes in front, so the same voice one step later counts as a difference.
        for (const auto& call : sink.calls)
            if (call.what.find("Voice") != std::string::npos) run.voices.push_back(std::to_string(i) + call.what);
    }
}

// An alarm raised, the fighter on the player, a corpse to find and an ally
// beside a searching guard.
DecisionArea area_for_run() {
    DecisionArea d = morvek_test::decision_area();
    // Keeps the guards taking part wherever the walking player gets to.
    d.world.keep_all_active = true;
    d.world.ai.global.perception.alert.remaining = 200;
    return d;
}

TEST(Morvek2DecideActor, AnAreaRunIsTheSameTwiceAndAcrossASave) {
    constexpr size_t kSteps = 3000, kSave = 1500;
    AreaRun first, second, resumed;
    {
        DecisionArea d = area_for_run();
        morvek_test::FrameRecord sink;
        run_area(d.world, d.assets, 0, kSteps, sink, first);
        // The run met what it was built for: guards doubted and recognised
        // the player, and every awareness came round.
        const auto heard = [&](const char* voice) {
            // The closing parenthesis in the searched text matters: without it, voice 7 would also
            // be found in a voice 70.
            return std::any_of(first.voices.begin(), first.voices.end(),
                               [&](const std::string& v) { return v.find(voice) != std::string::npos; });
        };
        EXPECT_TRUE(heard("Voice(7)"));
        EXPECT_TRUE(heard("Voice(8)"));
        EXPECT_EQ(first.awareness, (std::set<uint32_t>{0, 1, 2, 3}));
    }
    {
        DecisionArea d = area_for_run();
        morvek_test::FrameRecord sink;
        run_area(d.world, d.assets, 0, kSteps, sink, second);
    }
    // Guards the comparisons below: two runs that broke off at the same step would be equal and
    // prove nothing.
    ASSERT_EQ(first.worlds.size(), kSteps);
    EXPECT_EQ(first.worlds, second.worlds);
    EXPECT_EQ(first.voices, second.voices);
    {
        DecisionArea d = area_for_run();
        morvek_test::FrameRecord sink;
        run_area(d.world, d.assets, 0, kSave, sink, resumed);
        // The second half runs on a world rebuilt from bytes alone. State that the encoding left
        // out would not show in a digest directly, but the restored run would drift from the first
        // as soon as that state mattered.
        auto restored = codec::decode<World>(codec::encode(d.world));
        ASSERT_TRUE(restored.ok()) << restored.error();
        ASSERT_TRUE(restored->validate().ok());
        run_area(*restored, d.assets, kSave, kSteps, sink, resumed);
    }
    // Compared over all 3000 steps, so the half before the save and the half after it must both
    // match.
    EXPECT_EQ(resumed.worlds, first.worlds);
    EXPECT_EQ(resumed.voices, first.voices);
}

// A searching guard gives up: on plain floor it goes back to looking
// about. On a floor whose slope code marks it as on a slope (bit 15 of its
// status) its verdict's status is written back sign-extended from 16 bits,
// which raises the hit bit with nothing struck (and the bit that sends it
// into a fight at once): it goes on as unhit, neither hurt nor reacting.
TEST(Morvek2DecideActor, AGuardGivingUpItsSearchOnSlopeFlaggedFloorIsNoHit) {
    // The code calls the ground sloped while the floor itself stays flat, so the flag is tested
    // without real slope movement.
    constexpr uint16_t kFlatSlopeCode = 5;
    for (const bool flagged : {true, false}) {
        SCOPED_TRACE(flagged ? "on the flagged floor" : "on plain floor");
        DecisionArea d = morvek_test::decision_area();
        only(d, {kDecideSearcher});
        if (flagged) morvek_test::flag_decision_floor(d, morvek_test::kDecideSearcherAt, kFlatSlopeCode);
        World& w = d.world;
        // Waiting out the end of its search, the alarm over and the player
        // far beyond sight.
        w.agents[kDecideSearcher].behavior.active =
            ai::behavior::active::Pursue{ai::search::Pursuit{.phase = ai::search::phase::Waiting{{0, 0}}}};
        w.ai.global.perception.alert.remaining = 0;
        // Read before the first frame, as the later checks ask that no frame takes any health
        // away.
        const int16_t health = w.agents[kDecideSearcher].actor.health;
        morvek_test::FrameRecord sink;
        // Both are latches over the 60 frames: it is enough that the state was met once, whichever
        // frame it fell in.
        bool gave_up = false, raised = false;
        for (int frame = 0; frame < 60; ++frame) {
            // Whole frames and not lone turns, so that whatever else the frame does with a raised
            // hit bit is tested too. No button is pressed, so the player does not walk into view.
            const auto stepped = w.step(0, d.assets, sink);
            ASSERT_TRUE(stepped.ok()) << "frame " << frame << ": " << stepped.error();
            const actor::Actor& guard = w.agents[kDecideSearcher].actor;
            gave_up = gave_up || (guard.flags & kAwareness) == 0;
            // Widening 0x8000 with its sign gives 0xFFFF8000, so all upper 16 bits come on
            // together. Among them is 0x400000, which makes a guard fight without a sighting.
            raised = raised || (guard.flags & update::kHit) != 0;
            // The bit in `flags` and the `hit` field are separate: the first may be raised here,
            // while the second must stay empty.
            EXPECT_FALSE(guard.hit) << "frame " << frame;
            EXPECT_EQ(guard.health, health) << "frame " << frame;
            EXPECT_NE(guard.state.value(), actor::State::Hurt) << "frame " << frame;
        }
        // The two floors give opposite results: on the plain one the guard reaches awareness 0 and
        // the bit stays down, on the flagged one the bit comes up and awareness 0 is not seen in
        // any frame.
        EXPECT_EQ(gave_up, !flagged);
        EXPECT_EQ(raised, flagged);
    }
}

}  // namespace
}  // namespace morvek_core::morvek2::world::decide_test
