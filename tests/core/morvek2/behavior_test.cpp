/*
 * Drives a Behavior through decide, idle, confusion, remember and relocate, and judges each call
 * by the returned Decision, the variant left in active, and the fields around it such as memory,
 * patrol and bait. Scene owns the guard, the player facts and the alert, and builds a new context
 * and facts for each call, so a case first changes the stages and then calls once. Several Scenes
 * joined in a Cycle run for hundreds of frames, and their encoded bytes are compared between two
 * runs and across a restore.
 */
#include "core/morvek2/ai/behavior.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "core/morvek2/ai/combat/context.h"
#include "core/morvek2/ai/runtime.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::ai::behavior {
namespace {

namespace codec = morvek_assets::codec;
namespace fighter = combat::tactics::fighter;
using morvek_core::ai::profiles::Idle;
using morvek_test::kCombatBladeKind;
using morvek_test::kCombatKinds;

// This kind has to build a fighter::Ranged; the case for a ranged fighter that is not seeded
// checks that alternative.
constexpr int16_t kRangedKind = kCombatKinds[4];
// Neither zero nor the target's place 2500 ahead, so a memory that was kept can be told from one
// that was cleared or taken from the target.
const Vector3<int32_t> kRemembered{100, 0, 2600};

// Sets the buttons and leaves the rest at its defaults, so comparing a whole Decision with it also
// shows that no motion came along.
Decision pressed(uint16_t buttons) {
    Decision d;
    d.buttons = buttons;
    return d;
}

// A CombatStage guard (at the origin facing +z, its target 2500 ahead) with
// the player facts of a FactsStage and a calm area.
struct Scene {
    morvek_test::CombatStage combat;
    morvek_test::FactsStage stage;
    status::Alert alert;

    explicit Scene(int16_t kind = kCombatBladeKind) : combat(morvek_test::CombatStage::create(kind)) {}
    Behavior& behavior() { return combat.guard.behavior; }

    // Builds facts and context anew for each call, so changes a case made to the stages beforehand
    // are what the behavior sees. Both are locals handed over by reference; f must not return
    // anything that refers to them.
    template <class F>
    auto call(F f) {
        runtime::Facts facts = stage.facts();
        combat::Context context = combat.context();
        // Derived from the behavior here, so a case sets behavior().forced alone and the context
        // cannot disagree with it.
        context.forced = behavior().forced.has_value();
        return f(context, facts);
    }
    Result<Decision> decide(Program program) {
        return call([&](combat::Context& c, runtime::Facts& f) { return behavior().decide(program, c, alert, f); });
    }
    // Takes no program: which one runs follows from the bait, the profile selection and
    // programs.idle, so the cases set those fields instead.
    Result<Decision> idle() {
        return call([&](combat::Context& c, runtime::Facts& f) { return behavior().idle(c, alert, f); });
    }
    // Confusion needs the context alone; the facts are accepted and ignored because call passes
    // both to its function.
    Result<Decision> confusion() {
        return call([&](combat::Context& c, runtime::Facts&) { return behavior().confusion(c); });
    }
};

// Checks how the program asked for and the state already active decide whether that state is kept,
// replaced, created from memory or cleared.
TEST(BehaviorDecide, KeepsCreatesSeedsAndResetsStates) {
    struct Case {
        std::string name;
        int16_t kind;
        std::function<void(Scene&)> set;
        Program program;
        // Receives the whole Result rather than the Decision, since one case expects decide to
        // fail and must still look at the state afterwards.
        std::function<void(Scene&, const Result<Decision>&)> check;
    };
    // The two pad rows split one 32-bit input: for 0x12345678 player one gets the low half,
    // 0x5678, and player two the high half, 0x1234.
    const std::vector<Case> cases = {
        {"patrol while forced", kCombatBladeKind,
         [](Scene& s) {
             s.behavior().active = active::Patrol{};
             s.behavior().patrol = patrol::Patrol::create(morvek_test::ai_waypoints(), {});
             // The held 0x20 must not turn up in the decision; with forced input pending, the
             // patrol program gives back an empty one.
             s.behavior().forced = steering::ForcedInput{.held = 0x20, .remaining = 5};
         },
         Program::Patrol,
         [](Scene& s, const Result<Decision>& d) {
             EXPECT_EQ(d.value(), Decision{});
             // Comparing with a newly created patrol over the same waypoints shows that the forced
             // frame made no progress along the route.
             EXPECT_EQ(s.behavior().patrol, patrol::Patrol::create(morvek_test::ai_waypoints(), {}));
             EXPECT_TRUE(std::holds_alternative<active::Patrol>(s.behavior().active));
         }},
        {"watch replaces a look-around", kCombatBladeKind,
         [](Scene& s) {
             // LookAround and Watch share the Sentry alternative, so the program stored beside the
             // state is what tells a reusable state from a foreign one.
             s.behavior().active = active::Sentry{{Program::LookAround, sentry::Waiting{40}}};
         },
         Program::Watch,
         [](Scene& s, const Result<Decision>& d) {
             ASSERT_TRUE(d.ok()) << d.error();
             const auto* sentry = std::get_if<active::Sentry>(&s.behavior().active);
             ASSERT_NE(sentry, nullptr);
             EXPECT_EQ(sentry->value.first, Program::Watch);
             // The wait of 40 belongs to the look-around and must not be taken over by the watch.
             EXPECT_NE(sentry->value.second, sentry::Sentry{sentry::Waiting{40}});
         }},
        {"a new pursuit starts at memory", kCombatBladeKind, [](Scene& s) { s.behavior().memory = kRemembered; },
         Program::Pursue,
         [](Scene& s, const Result<Decision>& d) {
             ASSERT_TRUE(d.ok()) << d.error();
             const auto* pursue = std::get_if<active::Pursue>(&s.behavior().active);
             ASSERT_NE(pursue, nullptr);
             // Memory is the only source of this value in the setup, and the next check shows that
             // it is copied out, not moved: memory still holds it afterwards.
             EXPECT_EQ(pursue->value.remembered, kRemembered);
             EXPECT_EQ(s.behavior().memory, kRemembered);
         }},
        {"a new melee fighter is seeded and synced", kCombatBladeKind,
         [](Scene& s) { s.behavior().memory = kRemembered; }, Program::Combat,
         [](Scene& s, const Result<Decision>& d) {
             ASSERT_TRUE(d.ok()) << d.error();
             const auto* combat = std::get_if<active::Combat>(&s.behavior().active);
             ASSERT_NE(combat, nullptr);
             const auto* blade = std::get_if<fighter::Blade>(&combat->value);
             ASSERT_NE(blade, nullptr);
             // Compared with the blade's own offset and not with kRemembered: what counts is that
             // both copies agree after the call, whatever value the fighter's first step leaves
             // there.
             EXPECT_EQ(s.behavior().memory, blade->value.offset);
         }},
        {"a new ranged fighter is not seeded", kRangedKind, [](Scene& s) { s.behavior().memory = kRemembered; },
         Program::Combat,
         [](Scene& s, const Result<Decision>& d) {
             ASSERT_TRUE(d.ok()) << d.error();
             const auto* combat = std::get_if<active::Combat>(&s.behavior().active);
             ASSERT_NE(combat, nullptr);
             EXPECT_TRUE(std::holds_alternative<fighter::Ranged>(combat->value));
             // A ranged fighter has no offset to sync, so memory comes through the call unchanged.
             EXPECT_EQ(s.behavior().memory, kRemembered);
         }},
        {"a finished wait resets", kCombatBladeKind,
         [](Scene& s) {
             // A default Waiting is already over at this call. The fields set below are all given
             // non-default values so that each reset can be seen.
             s.behavior().active = active::Wait{search::Waiting{}};
             s.behavior().memory = kRemembered;
             s.behavior().patrol.turning = 9;
             s.behavior().recovering_confusion = true;
         },
         Program::WaitForTarget,
         [](Scene& s, const Result<Decision>& d) {
             // The frame on which the wait ends presses nothing; with the state back at None, a
             // later call can start another one.
             EXPECT_EQ(d.value(), Decision{});
             EXPECT_TRUE(std::holds_alternative<active::None>(s.behavior().active));
             EXPECT_EQ(s.behavior().memory, (Vector3<int32_t>{}));
             EXPECT_EQ(s.behavior().patrol.turning, 0);
             EXPECT_FALSE(s.behavior().recovering_confusion);
         }},
        {"a failing fighter keeps the old state", morvek_test::kCombatMissingKind,
         [](Scene& s) { s.behavior().active = active::Sentry{{Program::LookAround, sentry::Waiting{40}}}; },
         Program::Combat,
         [](Scene& s, const Result<Decision>& d) {
             // A new fighter has to be built before the old state may go: this kind fails there,
             // and the look-around must survive with its wait of 40.
             EXPECT_FALSE(d.ok());
             // Held as an Active so that the comparison covers the alternative as well as the
             // value inside it.
             const Active kept = active::Sentry{{Program::LookAround, sentry::Waiting{40}}};
             EXPECT_EQ(s.behavior().active, kept);
         }},
        {"player one's pad", kCombatBladeKind, [](Scene& s) { s.stage.input = 0x12345678; }, Program::PlayerOne,
         [](Scene&, const Result<Decision>& d) { EXPECT_EQ(d.value(), pressed(0x5678)); }},
        {"player two's pad", kCombatBladeKind, [](Scene& s) { s.stage.input = 0x12345678; }, Program::PlayerTwo,
         [](Scene&, const Result<Decision>& d) { EXPECT_EQ(d.value(), pressed(0x1234)); }},
        {"disabled leaves the state", kCombatBladeKind,
         [](Scene& s) { s.behavior().active = active::Patrol{}; }, Program::Disabled,
         [](Scene& s, const Result<Decision>& d) {
             // Disabled returns nothing and, unlike the finished wait, does not clear what was
             // active.
             EXPECT_EQ(d.value(), Decision{});
             EXPECT_TRUE(std::holds_alternative<active::Patrol>(s.behavior().active));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new scene for each case, so no state, memory or patrol leaks from one row into the
        // next.
        Scene scene(c.kind);
        c.set(scene);
        const Result<Decision> decision = scene.decide(c.program);
        c.check(scene, decision);
    }
}

TEST(BehaviorDecide, StateMotionsAreStartedAndNotReturned) {
    // A patroller with its weapon out puts it away first.
    Scene scene;
    // Registers a clip for action 1793, the one the patroller is expected to play when it puts the
    // weapon away.
    scene.combat.resources.registry.motions.push_back({1793, morvek_test::kWalkClip});
    scene.behavior().patrol = patrol::Patrol::create(morvek_test::ai_waypoints(), {});
    scene.combat.actor().flags |= actor::kWeaponDrawn;
    const Decision d = scene.decide(Program::Patrol).value();
    // The motion was already started on the actor inside decide, so it is left out of the
    // decision; returning it as well would ask the caller to start it again.
    EXPECT_EQ(d.motion, std::nullopt);
    EXPECT_EQ(scene.combat.actor().motion.action, 1793);

    // While forced it does nothing, not even that.
    Scene forced;
    forced.combat.resources.registry.motions.push_back({1793, morvek_test::kWalkClip});
    forced.combat.actor().flags |= actor::kWeaponDrawn;
    forced.behavior().forced = steering::ForcedInput{.held = 0x20, .remaining = 5};
    // Taken before the call because the check is that the action stays the same, whichever one the
    // stage starts with.
    const int16_t before = forced.combat.actor().motion.action;
    EXPECT_EQ(forced.decide(Program::Patrol).value(), Decision{});
    EXPECT_EQ(forced.combat.actor().motion.action, before);
}

// Shows the order of precedence in idle: a bait comes before the profile, a profile selection
// replaces programs.idle unless the actor is attacking, and a patrol without a route falls back to
// looking around.
TEST(BehaviorIdle, FollowsTheBaitOrTheProfile) {
    struct Case {
        std::string name;
        std::function<void(Scene&)> set;
        std::function<void(Scene&, const Decision&)> check;
    };
    const std::vector<Case> cases = {
        {"a bait that ends",
         [](Scene& s) {
             s.alert.remaining = 3;
             s.behavior().bait = bait::Bait{.model = 4, .position = {0, 0, 5000}};
             s.behavior().layout_idle = Program::Patrol;
             s.behavior().programs.idle = Program::LookAround;
             s.behavior().active = active::Patrol{};
             s.behavior().memory = kRemembered;
             // Cleared so that the target of 1 expected afterwards can only have been set by the
             // call.
             s.combat.actor().target.reset();
         },
         [](Scene& s, const Decision& d) {
             EXPECT_EQ(d, Decision{});
             EXPECT_EQ(s.behavior().bait, std::nullopt);
             // The end of the bait puts the idle program back to the layout's: Patrol from
             // layout_idle replaces the LookAround set above.
             EXPECT_EQ(s.behavior().programs.idle, Program::Patrol);
             EXPECT_EQ(s.combat.actor().target, 1u);
             EXPECT_TRUE(std::holds_alternative<active::None>(s.behavior().active));
             // The active state is dropped here but memory is kept, unlike the full reset after a
             // finished wait.
             EXPECT_EQ(s.behavior().memory, kRemembered);
         }},
        {"a bait on another level",
         [](Scene& s) {
             s.stage.tick = 1;
             // The guard stands at the origin, so this bait is 2001 off in height; the guard looks
             // around instead of walking to it.
             s.behavior().bait = bait::Bait{.model = 4, .position = {0, -2001, 2500}};
         },
         [](Scene& s, const Decision&) {
             const auto* sentry = std::get_if<active::Sentry>(&s.behavior().active);
             ASSERT_NE(sentry, nullptr);
             EXPECT_EQ(sentry->value.first, Program::LookAround);
         }},
        {"the patrol profile without a route",
         [](Scene& s) {
             s.behavior().profile.selection = profiles::Selection{.idle = Idle::Patrol};
             // Wander differs from both LookAround and Patrol, so either result proves that the
             // selection was used and not the program stored here.
             s.behavior().programs.idle = Program::Wander;
         },
         [](Scene& s, const Decision&) {
             const auto* sentry = std::get_if<active::Sentry>(&s.behavior().active);
             ASSERT_NE(sentry, nullptr);
             EXPECT_EQ(sentry->value.first, Program::LookAround);
         }},
        {"the patrol profile with a route",
         [](Scene& s) {
             s.behavior().profile.selection = profiles::Selection{.idle = Idle::Patrol};
             s.behavior().programs.idle = Program::Wander;
             s.behavior().patrol = patrol::Patrol::create(morvek_test::ai_waypoints(), {});
         },
         [](Scene& s, const Decision&) { EXPECT_TRUE(std::holds_alternative<active::Patrol>(s.behavior().active)); }},
        {"a selection ignored while attacking",
         [](Scene& s) {
             s.behavior().profile.selection = profiles::Selection{.idle = Idle::Lookout};
             s.behavior().programs.idle = Program::Wander;
             // With the actor in Attack the Lookout selection is passed over and the stored Wander
             // runs.
             s.combat.actor().state = actor::State::Attack;
         },
         [](Scene& s, const Decision&) { EXPECT_TRUE(std::holds_alternative<active::Wander>(s.behavior().active)); }},
        {"tracing the player ahead",
         [](Scene& s) { s.behavior().profile.selection = profiles::Selection{.idle = Idle::TracePlayer}; },
         [](Scene& s, const Decision& d) {
             EXPECT_EQ(d, Decision{});
             // Tracing works from the positions alone and creates no state, so active stays None.
             EXPECT_TRUE(std::holds_alternative<active::None>(s.behavior().active));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        c.set(scene);
        const Result<Decision> decision = scene.idle();
        // Must come before value() is taken, as a failed result has no decision to check.
        ASSERT_TRUE(decision.ok()) << decision.error();
        c.check(scene, decision.value());
    }
}

// The lambda builds a whole scene for each position, so the three answers do not influence one
// another. With 4096 units to a turn, (3000, 3000) lies 512 units off straight ahead and (10,
// 3000) only about 2, which is under the turn speed.
TEST(BehaviorIdle, TracingThePlayerTurnsTowardItBeyondTheTurnSpeed) {
    auto buttons = [](int32_t x, int32_t z) {
        Scene scene;
        scene.behavior().profile.selection = profiles::Selection{.idle = Idle::TracePlayer};
        scene.stage.player_position = {x, 0, z};
        return scene.idle().value().buttons;
    };
    // Which button belongs to +x is left open; the next check only demands that the mirrored
    // position gives the opposite one.
    const uint16_t right = buttons(3000, 3000);
    EXPECT_TRUE(right == steering::kRight || right == steering::kLeft);
    EXPECT_EQ(buttons(-3000, 3000), right == steering::kRight ? steering::kLeft : steering::kRight);
    // Within the turn speed (16) of straight ahead: nothing.
    EXPECT_EQ(buttons(10, 3000), 0);
}

TEST(BehaviorConfusion, PassesWhileAttackingElseRunsOneState) {
    Scene attacking;
    attacking.combat.actor().state = actor::State::Attack;
    attacking.behavior().active = active::Patrol{};
    // Encoding the behavior compares everything the codec writes in one step, so an attacking
    // frame may not alter even a counter.
    const auto before = codec::encode(attacking.behavior());
    ASSERT_TRUE(attacking.confusion().ok());
    EXPECT_EQ(codec::encode(attacking.behavior()), before);

    // Running on: frame 1 swings right, frame 2 moves on, frame 3 starts the retreat.
    Scene confused;
    confused.behavior().active = active::Patrol{};
    // The state must persist in active between calls: each call advances it by one step, and the
    // retreat is reached only on the third.
    for (int frame = 0; frame < 3; ++frame) ASSERT_TRUE(confused.confusion().ok());
    const auto* state = std::get_if<active::Confusion>(&confused.behavior().active);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->value,
              (alert::Confusion{.phase = alert::ConfusionPhase::Retreat, .started = true, .remaining = 30}));
}

// The remembered point exists twice for a melee fighter, in memory and in the blade's offset.
// Remember must write both, or the fighter and a later state would start from different places.
TEST(BehaviorRemember, WritesTheMeleeOffsetOnly) {
    Behavior melee = Behavior::create({}, {});
    melee.active = active::Combat{fighter::Blade{combat::Melee{}}};
    melee.remember(kRemembered);
    EXPECT_EQ(melee.memory, kRemembered);
    EXPECT_EQ(std::get<fighter::Blade>(std::get<active::Combat>(melee.active).value).value.offset, kRemembered);

    Behavior ranged = Behavior::create({}, {});
    ranged.active = active::Combat{fighter::Ranged{combat::Ranged{}}};
    // Copied before the call so that the whole ranged state can be compared afterwards, not just
    // its alternative.
    const Active state = ranged.active;
    ranged.remember(kRemembered);
    EXPECT_EQ(ranged.memory, kRemembered);
    EXPECT_EQ(ranged.active, state);
}

// Relocating discards the route, so a patroller would have nothing to follow; both the layout's
// idle program and the current one therefore turn from Patrol to LookAround, while profile and
// combat program stay.
TEST(BehaviorRelocate, APatrollerLooksAroundAndKeepsItsProfile) {
    runtime::Agent agent = morvek_test::agent_in(active::Patrol{});
    Behavior& b = agent.behavior;
    b.layout_idle = Program::Patrol;
    b.programs.idle = Program::Patrol;
    b.profile.selection = profiles::Selection{.idle = Idle::Lookout};
    const profiles::Profile profile = b.profile;
    // Kept to compare the combat program alone; the idle program in it changes on purpose.
    const Programs programs = b.programs;
    b.relocate({1, 2, 3});
    EXPECT_EQ(b.layout_idle, Program::LookAround);
    EXPECT_EQ(b.programs.idle, Program::LookAround);
    EXPECT_EQ(b.programs.combat, programs.combat);
    EXPECT_EQ(b.patrol, patrol::Patrol{});
    EXPECT_EQ(b.profile, profile);
    // Home moves to the place given, so that programs tied to it use the new spot.
    EXPECT_EQ(b.home, (Vector3<int32_t>{1, 2, 3}));
    EXPECT_TRUE(std::holds_alternative<active::None>(b.active));
    EXPECT_EQ(b.bait, std::nullopt);
    EXPECT_EQ(b.forced, std::nullopt);
}

TEST(BehaviorForms, AgentsAfterEveryStateProgramRoundTrip) {
    for (const Program program : {Program::LookAround, Program::Watch, Program::Wander, Program::Sleep,
                                  Program::Patrol, Program::Combat, Program::Approach, Program::GuardHome,
                                  Program::Flank, Program::WaitForTarget, Program::Pursue}) {
        SCOPED_TRACE(std::string(program.name()));
        Scene scene;
        // A memory that is not zero gives states that start from it something to carry through the
        // encoding.
        scene.behavior().memory = kRemembered;
        ASSERT_TRUE(scene.decide(program).ok());
        const auto bytes = codec::encode(scene.combat.guard);
        // The decoded agent is compared, not its bytes: a field the codec leaves out would be
        // absent from both encodings and go unnoticed.
        EXPECT_EQ(codec::decode<runtime::Agent>(bytes).value(), scene.combat.guard);
    }
}

// Five guards of every fighter kind cycling through every program, the first
// following a lure first; the bytes of every record the calls write.
struct Cycle {
    // Held by pointer so that each Scene keeps its address while the vector grows.
    std::vector<std::unique_ptr<Scene>> guards;

    Cycle() {
        // The order matters: the first guard gets the bait, and the index also shifts the program
        // each guard starts on.
        for (const int16_t kind : {kCombatKinds[1], kCombatKinds[2], kCombatKinds[4], kCombatKinds[0], kCombatKinds[5]}) {
            guards.push_back(std::make_unique<Scene>(kind));
            Scene& g = *guards.back();
            // A seed that differs by kind gives each guard its own sequence of draws.
            g.combat.random.seed = 0x1234u + uint32_t(kind);
            g.behavior().patrol = patrol::Patrol::create(morvek_test::ai_waypoints(), {});
            g.behavior().programs.searching = Program::WaitForTarget;
        }
        guards[0]->behavior().bait = bait::Bait{.model = 9, .position = {3000, 0, 6000}};
    }

    // Runs the half-open range from..to. Tick, alert and program are all computed from the frame
    // number, so run(0, 600) followed by run(600, 1200) gives the same input as run(0, 1200).
    void run(uint32_t from, uint32_t to) {
        for (uint32_t frame = from; frame < to; ++frame) {
            for (size_t i = 0; i < guards.size(); ++i) {
                Scene& g = *guards[i];
                g.stage.tick = frame;
                // The alert counts 40 down to 1 over the first 40 frames of every 300 and is 0 for
                // the rest: frame 310 gives 40 - 10 = 30.
                g.alert.remaining = frame % 300 < 40 ? int16_t(40 - frame % 300) : 0;
                // Guard 0 idles for frames 0 to 299 to follow its bait. Otherwise every 97th frame
                // is a confusion, so guards 1 to 4 begin with one at frame 0, and the remaining
                // frames pick a program that changes every 40 frames and lies 3 further on for
                // each guard.
                Result<Decision> d = frame < 300 && i == 0 ? g.idle()
                                     : frame % 97 == 0   ? g.confusion()
                                                         : g.decide(Program::Value((frame / 40 + i * 3) % Program::kCount));
                // A failed assertion leaves this function only; the calling test goes on with the
                // frames run so far.
                ASSERT_TRUE(d.ok()) << "frame " << frame << " guard " << i << ": " << d.error();
            }
        }
    }

    // Joins the encodings in a fixed order. A record that the calls write must be listed here, or
    // a difference in it would pass unseen, and it must be handled in restore_from too.
    morvek_assets::Bytes bytes() const {
        morvek_assets::Bytes out;
        for (const auto& g : guards) {
            for (const auto& part : {codec::encode(g->combat.guard), codec::encode(g->combat.random),
                                     codec::encode(g->alert), codec::encode(g->stage.ranges),
                                     codec::encode(g->stage.rotation_phase), codec::encode(g->combat.visibility),
                                     codec::encode(g->stage.cursor)})
                out.insert(out.end(), part.begin(), part.end());
        }
        return out;
    }

    // The constructor has already rebuilt the kinds and resources, so just the changing records
    // are taken over, most of them through the codec so that decoding is tested as well. The tick
    // needs no copy because run sets it on each frame.
    void restore_from(const Cycle& saved) {
        for (size_t i = 0; i < guards.size(); ++i) {
            const Scene& from = *saved.guards[i];
            Scene& to = *guards[i];
            to.combat.guard = codec::decode<runtime::Agent>(codec::encode(from.combat.guard)).value();
            to.combat.random = codec::decode<random::Random>(codec::encode(from.combat.random)).value();
            to.alert = codec::decode<status::Alert>(codec::encode(from.alert)).value();
            to.stage.ranges = codec::decode<sight::Ranges>(codec::encode(from.stage.ranges)).value();
            to.stage.rotation_phase = from.stage.rotation_phase;
            to.combat.visibility = from.combat.visibility;
            to.stage.cursor = codec::decode<terrain::Cursor>(codec::encode(from.stage.cursor)).value();
        }
    }
};

TEST(BehaviorDeterminism, CyclingGuardsRunTheSameTwiceAndAcrossARestore) {
    Cycle first;
    first.run(0, 1200);
    Cycle second;
    second.run(0, 1200);
    EXPECT_EQ(first.bytes(), second.bytes());
    // Without any draw the comparison above would say nothing about the generator being
    // reproducible.
    EXPECT_GT(first.guards[0]->combat.random.calls, 0u);

    Cycle saved;
    saved.run(0, 600);
    Cycle restored;
    restored.restore_from(saved);
    // 600 saved frames and 600 after the restore have to end in the same bytes as 1200 in one go.
    restored.run(600, 1200);
    EXPECT_EQ(restored.bytes(), first.bytes());
}

}  // namespace
}  // namespace morvek_core::morvek2::ai::behavior
