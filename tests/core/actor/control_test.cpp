/*
 * Drives a single actor's update with a hand-set pad, motion and map state, then checks the action
 * it lands in and what it leaves in the recording parts of the world: voices, rumbles, life
 * requests and random draw counts. Most cases go through a fixture that owns the world; some call
 * one handler directly, others the whole control step. The order is the same throughout: enter an
 * action, overwrite count, loops or status, then step, so that the step reads the overwritten
 * values. The last part runs a whole cast for 600 updates and compares saved states, which must
 * match between runs and across a save and restore.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/actor/actor.h"
#include "core/actor/context.h"
#include "tests/support/actor_world.h"
#include "tests/support/printers.h"

namespace morvek_core::actor {
namespace {

using morvek_test::ActorWorld;
namespace t = morvek_test;
namespace clip = morvek_test::clip;
using namespace button;


// A guard that is not the player (the player is a citizen in slot 0), and
// helpers to run its control on a pad mask.
struct Control : ::testing::Test {
    ActorWorld world;
    // Members initialise in declaration order, so the world exists first, the player is spawned
    // next and the guard last. The comma expression makes the reserve run before the first spawn.
    size_t player = (world.roster.slots.reserve(8), world.spawn(t::kCitizenKind, {t::kFloorX, 0, 5000}).value());
    size_t id = world.spawn(t::kGuardKind, t::kFloorSpot).value();

    Actor& a() { return world.actor(id); }
    // One control of the guard alone, its pad latched with `mask` first.
    Result<bool> run(uint16_t mask) {
        Actor& g = a();
        // The pad is latched before the contexts are built and control runs, so the mask counts as
        // this update's input. Both contexts are made anew on each call and pick up whatever the
        // test has just changed in the world.
        g.pad.update(mask);
        auto ctx = world.context();
        auto actx = world.action_context();
        return g.control(ctx, world.commands, {}, actx);
    }
    // Asks the state handler for its answer without running the rest of the control step. The
    // action is written straight into the motion rather than entered, so the count and loops a
    // test has set beforehand are what the handler sees.
    Result<Answer> transition(uint16_t action) {
        a().motion.action = int16_t(action);
        auto ctx = world.context();
        auto actx = world.action_context();
        return a().state(ctx, actx, 0);
    }
    void fall(int16_t count) {
        auto ctx = world.context();
        ASSERT_TRUE(a().enter(ctx, 0x0803, 0).value());
        a().motion.count = count;
        a().map.height = 0;
    }
};

TEST_F(Control, ACommandFiresOnce) {
    // Command 1 is the one that can match the stream below, which begins with up, down; command 7
    // needs 0x0040, which is not in it.
    world.commands = {{7, {0x0040}}, {1, {kUp, kDown}}};
    a().pad.stream = {kUp, kDown, 0, 0};
    // Up already counts as held, so latching it again in run is no fresh press. That is why the
    // stream afterwards has moved one place and has 0 in front.
    a().pad.held = kUp;
    ASSERT_TRUE(run(kUp).ok());
    EXPECT_EQ(code(a().motion.action), 0x0202);
    EXPECT_EQ(a().pad.stream, (std::array<uint16_t, 4>{0, kUp, kDown, 0}));
    // The next update sees the break at the newest place: no second match.
    auto ctx = world.context();
    ASSERT_TRUE(a().enter(ctx, 0x0000, 0).value());
    ASSERT_TRUE(run(kUp).ok());
    EXPECT_EQ(code(a().motion.action), 0x0200) << "no command: up alone walks";
}

TEST_F(Control, LOneHidesTheDirections) {
    struct Case {
        uint16_t mask;
        uint16_t action;
    };
    // The masks come in three pairs, the same directions without and with L1. Adding L1 turns
    // 0x0200, 0x0001 and 0x0101 into 0x0000, even when L2 is held too.
    for (const Case c : {Case{kUp, 0x0200}, Case{uint16_t(kUp | kL1), 0x0000}, Case{kRight, 0x0001},
                         Case{uint16_t(kRight | kL1), 0x0000}, Case{uint16_t(kL2 | kRight), 0x0101},
                         Case{uint16_t(kL2 | kRight | kL1), 0x0000}}) {
        SCOPED_TRACE(c.mask);
        auto ctx = world.context();
        // Writing -1 first means no case starts from the action that the case before it left
        // behind.
        a().motion.action = -1;
        ASSERT_TRUE(a().enter(ctx, 0x0000, 0).value());
        // A fresh pad drops the previous case's mask, so a button shared by two cases does not
        // count as still held in the second.
        a().pad = {};
        // Set after enter so it survives, and kept away from 0, the count at which IdleFidgetDraws
        // sees random numbers being drawn. The standing action then depends on the mask alone.
        a().motion.count = 5;
        ASSERT_TRUE(run(c.mask).ok());
        EXPECT_EQ(code(a().motion.action), c.action);
    }
}

TEST_F(Control, LosingTheFloorAboveOneThousand) {
    // The limit is exclusive: at 1000 the guard stays where it is in 0x0000, and at 1001 it is
    // pushed off the edge and enters the fall, 0x0803.
    for (int32_t height : {1000, 1001}) {
        SCOPED_TRACE(height);
        auto ctx = world.context();
        a().motion.action = -1;
        ASSERT_TRUE(a().enter(ctx, 0x0000, 0).value());
        a().map.height = height;
        a().map.higher = 5;
        const auto before = a().position;
        ASSERT_TRUE(run(0).ok());
        if (height == 1000) {
            EXPECT_EQ(a().position, before);
            EXPECT_EQ(code(a().motion.action), 0x0000);
            continue;
        }
        // The push follows the direction entry that map.higher selects, here 5. Since 240 is a
        // multiple of 4 the shift loses nothing, even for negative components: -3 gives -720, then
        // -180. Height is not part of the push, so only x and z are compared.
        const auto step = world.body_tables.directions[5];
        EXPECT_EQ(a().position.x, before.x + ((step[0] * 240) >> 2));
        EXPECT_EQ(a().position.z, before.z + ((step[1] * 240) >> 2));
        EXPECT_EQ(code(a().motion.action), 0x0803);
        EXPECT_EQ(a().motion.mask, 0x7FFFu);
    }
    // Kinds 166 and 167 never fall.
    a().motion.action = 0;
    a().status = state::State::Normal;
    // The actor is still the guard; the attribute bit alone keeps it standing, whatever its kind.
    // Action and status are put back by hand because the loop ended in a fall.
    a().attribute |= kNoFall;
    ASSERT_TRUE(run(0).ok());
    EXPECT_EQ(code(a().motion.action), 0x0000);
}

TEST_F(Control, IdleFidgetDraws) {
    // Seeds whose first draw is and is not a multiple of 100.
    std::optional<uint32_t> lucky, plain;
    // Stops once both kinds of seed are found. The check on found keeps the first seed of each
    // kind, so the choice is the same on every run.
    for (uint32_t seed = 1; !lucky || !plain; ++seed) {
        random::Random r(seed);
        auto& found = r.next() % 100 == 0 ? lucky : plain;
        if (!found) found = seed;
    }
    struct Case {
        uint32_t seed;
        bool moveset;
        uint64_t draws;
        bool fidgets;
    };
    // An unlucky first draw ends the matter after one call. A lucky one leads to a second draw,
    // which is taken even when the moveset variant then suppresses the fidget. The draw count
    // matters as much as the action, because an extra or missing draw would shift every later
    // random result.
    for (const Case c : {Case{*lucky, false, 2, true}, Case{*lucky, true, 2, false}, Case{*plain, false, 1, false}}) {
        SCOPED_TRACE(c.seed);
        world.random = random::Random(c.seed);
        auto ctx = world.context();
        a().motion.action = -1;
        ASSERT_TRUE(a().enter(ctx, 0x0000, 0).value());
        // The idle draw is tested at count 0, so the count has to be reset after enter and before
        // the update.
        a().motion.count = 0;
        a().moveset_variant = c.moveset;
        ASSERT_TRUE(run(0).ok());
        EXPECT_EQ(world.random.calls, c.draws);
        const uint16_t action = code(a().motion.action);
        if (c.fidgets) {
            // Replays the same two draws on a separate generator and reads bit 16 of the resulting
            // seed: set means 0x0104, clear means 0x0105.
            random::Random r(c.seed);
            r.next();
            r.next();
            EXPECT_EQ(action, (r.seed & 0x10000) ? 0x0104 : 0x0105);
        } else {
            EXPECT_EQ(action, 0x0000);
        }
    }
}

TEST_F(Control, FallEndings) {
    struct Case {
        int16_t kind_of_faller;
        int16_t count;
        std::optional<uint16_t> action;  // none: one of the knockdowns
        int16_t damage;
        std::optional<int16_t> voice;
    };
    // All rows land from 0x0803 and differ in the faller and in how far below zero the count is.
    // For the citizen, -41 ends standing with a voice, -30 gives 0x0804 and -10 gives 0x0805, both
    // silent. The guard at -10 is knocked down instead, loses 10 health, files one life request
    // and speaks.
    const Case cases[] = {
        {t::kCitizenKind, -41, 0x0000, 0, 25},
        {t::kCitizenKind, -30, 0x0804, 0, std::nullopt},
        {t::kCitizenKind, -10, 0x0805, 0, std::nullopt},
        {t::kGuardKind, -10, std::nullopt, 10, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        world.intelligence.voices.clear();
        world.combat.life_requests.clear();
        const size_t faller = c.kind_of_faller == t::kGuardKind ? id : player;
        // The player role goes to whichever actor is not falling, so each row tests a fall by
        // someone other than the current player.
        world.player = faller == player ? id : player;
        Actor& f = world.actor(faller);
        f.motion.action = -1;
        auto ctx = world.context();
        ASSERT_TRUE(f.enter(ctx, 0x0803, 0).value());
        f.motion.count = c.count;
        // Height 0 puts the floor right under the faller, so this update is the one in which the
        // fall ends.
        f.map.height = 0;
        const int16_t health = f.health;
        f.pad.update(0);
        auto actx = world.action_context();
        // Called directly because the run helper only drives the guard, while here the faller may
        // be the citizen.
        ASSERT_TRUE(f.control(ctx, world.commands, {}, actx).ok());
        const uint16_t action = code(f.motion.action);
        if (c.action)
            EXPECT_EQ(action, *c.action);
        else
            EXPECT_TRUE(action == 0x1007 || action == 0x1008) << action;
        EXPECT_EQ(f.health, health - c.damage);
        if (c.voice) {
            ASSERT_EQ(world.intelligence.voices.size(), 1u);
            EXPECT_EQ(world.intelligence.voices[0].sound, *c.voice);
        } else {
            EXPECT_TRUE(world.intelligence.voices.empty());
        }
        EXPECT_EQ(world.combat.life_requests.size(), c.damage ? 1u : 0u);
    }
}

TEST_F(Control, AScriptedActorEntersNothing) {
    // The same up press takes an unscripted guard into 0x0200, as LOneHidesTheDirections shows;
    // the flag alone holds it in 0x0000.
    a().scripted = true;
    ASSERT_TRUE(run(kUp).ok());
    EXPECT_EQ(code(a().motion.action), 0x0000);
}

TEST_F(Control, CeilingHangStillMovesAndIntegrates) {
    a().status = state::State::CeilingHang;
    // Different values and signs on x and z, with y at 0, show up a swapped axis or a velocity
    // added twice.
    a().velocity = {5, 0, -7};
    const auto before = a().position;
    const int16_t count = a().motion.count;
    ASSERT_TRUE(run(kUp).ok());
    EXPECT_EQ(a().position, (Vector3<int32_t>{before.x + 5, before.y, before.z - 7}));
    // The position from before the move has to be kept in previous, and the root model has to
    // follow to the new position within the same update.
    EXPECT_EQ(a().previous, before);
    EXPECT_EQ(a().motion.count, count + 1);
    EXPECT_EQ(a().status, state::State::CeilingHang);
    EXPECT_EQ(world.scene.models[a().root_model].local.translation, a().position);
}

TEST_F(Control, UnsupportedStatesFail) {
    // The state is the motion's high byte, so 0x1300 gives 0x13. The sign is kept: -1 gives a
    // state of -1, printed as 0xffff and not 0xff.
    a().status = state::State::from_motion(0x1300);
    a().motion.action = 0x1300;
    EXPECT_EQ(run(0).error(), "Actor state 0x13, motion 0x1300 is not implemented yet");
    a().status = state::State::from_motion(-1);
    a().motion.action = -1;
    EXPECT_EQ(run(0).error(), "Actor state 0xffff, motion 0xffff is not implemented yet");
}

TEST_F(Control, TransitionsNotBuiltFail) {
    // These actions must answer with an error that names them, not with a quiet keep that would
    // leave an actor stuck in the transition.
    for (uint16_t action : {0x0802, 0x0807, 0x0808, 0x0809, 0x080A, 0x080B, 0x080C, 0x080D, 0x0811}) {
        SCOPED_TRACE(action);
        EXPECT_EQ(transition(action).error(),
                  morvek_assets::format("State transition 0x{:x} is not implemented yet", action));
    }
    // An action outside the 0x08 group gets a plain keep from the same handler instead of an
    // error.
    EXPECT_EQ(transition(0x0F03).value(), Answer::keep());
}

TEST_F(Control, TransitionsThatSettle) {
    struct Case {
        uint16_t action;
        int16_t count, loops;
        Answer answer;
        std::optional<int16_t> voice;
    };
    // The settled answer comes from either the count or the loops. For 0x0801, count 10 or a
    // finished loop at count 0 settles with voice 19, while count 4 only keeps and already names
    // 0x0600. For 0x0810 a finished loop is not enough by itself: with loops at 1, count 6 still
    // keeps and count 0 settles.
    const Case cases[] = {
        {0x0801, 10, 0, Answer{0x0600, 1}, 19},  // half of its 20 frames
        {0x0801, 0, 1, Answer{0x0600, 1}, 19},
        {0x0801, 4, 0, Answer::keep(0x0600), {}},
        {0x0810, 0, 1, Answer{0x0000, 1}, {}},
        {0x0810, 6, 1, Answer::keep(), {}},
        {0x080F, 0, 1, Answer{0x0000, 1}, {}},
        {0x080F, 1, 0, Answer{0x0000, 1}, {}},  // already holstered
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        world.intelligence.voices.clear();
        auto ctx = world.context();
        a().motion.action = -1;
        ASSERT_TRUE(a().enter(ctx, c.action, 0).value());
        // Written after enter, so that the row's own values are what the handler reads.
        a().motion.count = c.count;
        a().motion.loops = c.loops;
        EXPECT_EQ(transition(c.action).value(), c.answer);
        ASSERT_EQ(world.intelligence.voices.size(), c.voice ? 1u : 0u);
        if (c.voice) {
            EXPECT_EQ(world.intelligence.voices[0].sound, *c.voice);
        }
    }
}

TEST_F(Control, DrawingWithoutATransitionEntry) {
    auto ctx = world.context();
    ASSERT_TRUE(a().enter(ctx, 0x080E, 1).value());
    // With no transition entry for the clip, the halfway point serves as the moment of the draw:
    // the weapon flag is set and the sound plays while the answer is still keep.
    a().motion.count = 10;  // half of the draw's 20 frames
    EXPECT_EQ(transition(0x080E).value(), Answer::keep());
    EXPECT_EQ(a().attribute & kWeaponDrawn, kWeaponDrawn);
    ASSERT_EQ(world.intelligence.voices.size(), 1u);
    EXPECT_EQ(world.intelligence.voices[0].sound, 0);

    // Finished: an enemy in idle mode goes after the player.
    a().motion.count = 0;
    a().motion.loops = 1;
    // At the end of the clip the answer is 0x0501, both bits of 0x12 are set, and the chase target
    // is the player's x and z as spawned by the fixture. Both tests of attribute mask it, so other
    // bits may vary freely.
    EXPECT_EQ(transition(0x080E).value(), (Answer{0x0501, 1}));
    EXPECT_EQ(a().attribute & 0x12, 0x12);
    EXPECT_EQ(a().brain.chase, (std::array<int32_t, 2>{t::kFloorX, 5000}));
    EXPECT_EQ(a().brain.timer, 1);
}

TEST_F(Control, DrawingAtTheTransitionFrame) {
    auto ctx = world.context();
    ASSERT_TRUE(a().enter(ctx, 0x080E, 1).value());
    // An entry for the draw clip replaces the halfway rule: the weapon is out at frame 6 rather
    // than 10, and the keep already carries 0x0501.
    world.assets.weapons.transitions[clip::kDraw] = {6, true};
    a().motion.count = 6;
    EXPECT_EQ(transition(0x080E).value(), Answer::keep(0x0501));
    EXPECT_EQ(a().attribute & kWeaponDrawn, kWeaponDrawn);
    EXPECT_EQ(world.intelligence.voices.size(), 1u);
    a().motion.loops = 1;
    // The voices are not cleared in between, so a size of still 1 proves that finishing does not
    // play the draw sound again. Count 7 with a completed loop is enough to finish.
    a().motion.count = 7;
    EXPECT_EQ(transition(0x080E).value(), (Answer{0x0501, 1}));
    EXPECT_EQ(world.intelligence.voices.size(), 1u) << "one sound";
}

TEST_F(Control, LandingsQueueTheirEffects) {
    auto ctx = world.context();
    ASSERT_TRUE(a().enter(ctx, 0x0805, 0).value());
    // The landing's effects belong to count 1. The roll below is tried at count 3, on the same
    // action.
    a().motion.count = 1;
    a().velocity = {40, 0, -40};
    EXPECT_EQ(transition(0x0805).value(), Answer::keep(0x0B09));
    // Each horizontal component drops by 10 towards zero, 40 to 30 and -40 to -30, so the slide
    // keeps its direction.
    EXPECT_EQ(a().velocity, (std::array<int16_t, 3>{30, 0, -30}));
    ASSERT_EQ(world.effects.rumbles.size(), 1u);
    EXPECT_EQ(world.effects.rumbles[0].action, effects::RumbleAction::HeavyLanding);
    EXPECT_EQ(world.effects.rumbles[0].fade, 30);
    ASSERT_EQ(world.intelligence.voices.size(), 1u);
    EXPECT_EQ(world.intelligence.voices[0].sound, 26);
    EXPECT_EQ(world.random.calls, 40u) << "ten puffs of four draws each";

    // A roll back out with circle held and cross pressed early.
    a().pad = {};
    // Two updates are needed: the first makes circle held, the second adds cross as a new press on
    // top of it. A single update with both would make both of them new.
    a().pad.update(kCircle);
    a().pad.update(kCircle | kCross);
    a().motion.count = 3;
    const int16_t facing = a().rotation[1];
    EXPECT_EQ(transition(0x0805).value(), (Answer{0x0B09, 1}));
    // The sum is computed as int and cast back to the field's 16 bits, so a facing near the top of
    // the range wraps the same way on both sides.
    EXPECT_EQ(a().rotation[1], int16_t(facing + 2048));
}

TEST_F(Control, ThePlayersSheatheRequest) {
    world.player = id;
    // The sheathing state is optional, so it has to be filled in before a request can be set on
    // it.
    a().sheathing = game::sheathing::State{};
    a().sheathing->requested = true;
    a().motion.count = 5;
    ASSERT_TRUE(run(0).ok());
    // The request is used up in the same update that enters 0x080E; left set, it would ask again
    // on a later update.
    EXPECT_FALSE(a().sheathing->requested);
    EXPECT_EQ(code(a().motion.action), 0x080E);
    EXPECT_EQ(a().status, state::State::Transition);

    // Another actor's request is dropped.
    world.player = player;
    auto ctx = world.context();
    ASSERT_TRUE(a().enter(ctx, 0x0000, 0).value());
    // For an actor that is not the player the request is still cleared but nothing is entered, so
    // it cannot take effect later if that actor becomes the player.
    a().sheathing->requested = true;
    a().motion.count = 5;
    ASSERT_TRUE(run(0).ok());
    EXPECT_FALSE(a().sheathing->requested);
    EXPECT_EQ(code(a().motion.action), 0x0000);
}

// The wound runs first thing in the player's update, on the player's health.
TEST_F(Control, ThePlayersWound) {
    const auto wound = [] {
        game::bleeding::State s;
        s.settings.enabled = true;
        s.settings.damage = 3;
        s.bandages = 2;
        s.active = true;
        s.remaining = 100;
        // Phase 29 places the damage step on the very next update, so one control is enough to see
        // 50 - 3 = 47.
        s.phase = 29;
        return s;
    };
    struct Case {
        const char* what;
        bool is_player;
        bool requested;
        ai::Halt halt;
        int16_t health;
        bool active;
        uint16_t bandages;
    };
    // A bandage ends the wound before its damage lands: health stays 50 and the bandages go from 2
    // to 1. Under a halt the wound neither hurts nor takes a bandage, though the request is still
    // consumed. An actor that is not the player keeps its wound unchanged.
    const Case cases[] = {
        {"a damage step", true, false, ai::Halt::Off, 47, true, 2},
        {"a bandage while standing", true, true, ai::Halt::Off, 50, false, 1},
        {"halted", true, true, ai::Halt::Nearby, 50, true, 2},
        {"not the player", false, false, ai::Halt::Off, 50, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto ctx = world.context();
        ASSERT_TRUE(a().enter(ctx, 0x0000, 0).value());
        world.player = c.is_player ? id : player;
        world.intelligence.action_halt = c.halt;
        a().health = 50;
        // Every row gets a fresh wound, since a step changes its phase and a bandage ends it.
        a().bleeding = wound();
        a().bleeding->requested = c.requested;
        a().motion.count = 5;
        ASSERT_TRUE(run(0).ok());
        EXPECT_EQ(a().health, c.health);
        EXPECT_EQ(a().bleeding->active, c.active);
        EXPECT_EQ(a().bleeding->bandages, c.bandages);
        EXPECT_EQ(a().bleeding->requested, c.requested && !c.is_player);
        // The wound carries a generator of its own, and none of these paths may draw from it.
        EXPECT_EQ(a().bleeding->random.calls, 0u);
    }
}

TEST_F(Control, HiddenActorsSampleNoPose) {
    struct Case {
        const char* what;
        bool behind;  // the eye far beyond the cast
        bool frozen;
        bool attacking;
        bool visible;
        bool sampled;
    };
    // Control returns whether the actor is visible, and sampling normally follows that. An
    // attacking actor is the exception: hidden, it is still sampled. A skipped drawing step counts
    // as not visible even with the camera in place.
    const Case cases[] = {
        {"in view", false, false, false, true, true},
        {"hidden", true, false, false, false, false},
        {"hidden, attacking", true, false, true, false, true},
        {"frozen view", false, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world.camera.view.translation.z = c.behind ? 30000 : 0;
        world.drawing.step = c.frozen ? drawing::Step::Skipped : drawing::Step::Normal;
        auto ctx = world.context();
        a().motion.action = -1;
        ASSERT_TRUE(a().enter(ctx, 0x0000, 0).value());
        a().status = c.attacking ? state::State::Attack : state::State::Normal;
        a().motion.count = 5;
        // One joint is zeroed as a marker: if it is no longer zero after the update, the pose was
        // sampled.
        a().motion.pose.rotations[3] = {0, 0, 0};
        const auto visible = run(0);
        ASSERT_TRUE(visible.ok()) << visible.error();
        EXPECT_EQ(visible.value(), c.visible);
        EXPECT_EQ(a().motion.pose.rotations[3] != Vector3<int16_t>{}, c.sampled);
        // The count moves from 5 to 6 in every row, so an unseen actor keeps time and resumes at
        // the right frame once it comes into view.
        EXPECT_EQ(a().motion.count, 6);
    }
}

TEST_F(Control, TheLookButtonHandsThePlayersCameraItsMode) {
    world.player = id;
    auto ctx = world.context();
    a().pad.update(kL1);
    // The second argument is the player's index. Only when it names this actor does the call touch
    // the camera: L1 selects the look mode and its absence the follow mode. The returned action
    // depends on the drawn weapon instead.
    EXPECT_EQ(a().return_normal(ctx, id).value(), 0x0000);
    EXPECT_EQ(world.camera.mode, camera::kModeLook);
    a().pad.update(0);
    a().attribute |= kWeaponDrawn;
    EXPECT_EQ(a().return_normal(ctx, id).value(), 0x0501);
    EXPECT_EQ(world.camera.mode, camera::kModeFollow);
    world.camera.mode = camera::kModeLook;
    EXPECT_EQ(a().return_normal(ctx, player).value(), 0x0501) << "not the player: the camera stays";
    EXPECT_EQ(world.camera.mode, camera::kModeLook);

    // While the camera looks, voices carry its yaw offset.
    world.camera.direction = {0, -300};
    auto actx = world.action_context();
    ASSERT_TRUE(actx.voice(a(), world.camera, id, 3).ok());
    EXPECT_EQ(world.intelligence.voices.back().listener.camera, -300);
}

TEST_F(Control, ActionHandler) {
    struct Case {
        const char* what;
        uint16_t action;
        int16_t count, loops;
        uint16_t held;
        bool hurt;
        Answer answer;
        std::optional<int16_t> voice;
    };
    const Answer idle{0x0000, 1};
    // Cross only ends 0x0101 once a full loop has played. The fidgets and 0x0106 speak at count 1
    // and end at count 0 with a loop done, but 0x0106 passes on to 0x080E instead of standing. Low
    // health cuts a fidget off before its voice.
    const Case cases[] = {
        {"0x0101 pressed after a loop", 0x0101, 4, 1, kCross, false, idle, {}},
        {"0x0101 pressed in the first play", 0x0101, 4, 0, kCross, false, Answer::keep(), {}},
        {"fidget starts", 0x0104, 1, 0, 0, false, Answer::keep(), 15},
        {"fidget ends", 0x0105, 0, 1, 0, false, idle, {}},
        {"fidget while hurt", 0x0104, 1, 0, 0, true, idle, {}},
        {"0x0106 starts", 0x0106, 1, 0, 0, false, Answer::keep(), 6},
        {"0x0106 ends in a draw", 0x0106, 0, 1, 0, false, Answer{0x080E, 1}, {}},
        {"other actions run out", 0x0102, 0, 2, 0, false, idle, {}},
        {"other actions play", 0x0102, 3, 2, 0, false, Answer::keep(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world.intelligence.voices.clear();
        a().motion.action = int16_t(c.action);
        a().motion.count = c.count;
        a().motion.loops = c.loops;
        // Health is set in both branches, so a hurt row cannot leak into the next one.
        a().health = c.hurt ? 10 : a().max_health;
        auto ctx = world.context();
        auto actx = world.action_context();
        EXPECT_EQ(a().action(ctx, actx, c.held).value(), c.answer);
        ASSERT_EQ(world.intelligence.voices.size(), c.voice ? 1u : 0u);
        if (c.voice) {
            EXPECT_EQ(world.intelligence.voices[0].sound, *c.voice);
        }
    }
}

TEST_F(Control, ActionZeroHundredHoldsItsLastFrame) {
    auto ctx = world.context();
    ASSERT_TRUE(a().enter(ctx, 0x0100, 1).value());
    a().motion.count = 0;
    a().motion.loops = 1;
    a().velocity = {9, 0, 9};
    auto actx = world.action_context();
    EXPECT_EQ(a().action(ctx, actx, 0).value(), Answer::keep());
    // Loops at -1 marks the hold. A later call without a button must therefore not mistake the
    // frozen clip for one that has just finished.
    EXPECT_EQ(a().motion.loops, -1);
    EXPECT_EQ(a().motion.count, 50) << "the fidget clip's last frame, played once";
    EXPECT_EQ(a().velocity, (std::array<int16_t, 3>{0, 0, 0}));
    EXPECT_EQ(a().action(ctx, actx, kUp).value(), Answer::keep());
    // The call that ends the hold still answers keep; only the count changes, from 50 to the
    // negative value.
    EXPECT_EQ(a().motion.count, -15) << "a button ends the hold";
}

TEST_F(Control, TurningInPlace) {
    auto ctx = world.context();
    ASSERT_TRUE(a().enter(ctx, 0x0001, 0).value());
    a().motion.count = 1;
    a().rotation[1] = 100;
    auto actx = world.action_context();
    // One call turns by exactly one step, and at count 1 it also gives sound 16.
    EXPECT_EQ(a().normal(ctx, actx, kRight, 0, 0, 0).value(), Answer::keep());
    EXPECT_EQ(a().rotation[1], 100 + t::kTurnStep);
    ASSERT_EQ(world.intelligence.voices.size(), 1u);
    EXPECT_EQ(world.intelligence.voices[0].sound, 16);
    a().motion.count = 2;
    // Pressing the opposite direction ends the turn before any rotation, so the facing still shows
    // just the first step.
    EXPECT_EQ(a().normal(ctx, actx, kLeft, 0, 0, 0).value(), (Answer{0x0000, 1})) << "the other way stops";
    EXPECT_EQ(a().rotation[1], 100 + t::kTurnStep);
}

TEST_F(Control, GuardStance) {
    using input::CircleAction;
    struct Case {
        const char* what;
        CircleAction circle;
        bool drawn;
        uint16_t current;
        uint16_t previous, held;  // pad words of the last two updates
        bool guard_draw;
        Answer answer;
    };
    // With the guard button the current action decides: outside 0x0506 the stance is entered
    // first, and only inside it do up and circle lead on. With the moveset button a fresh press
    // picks the action, and up gives 0x0202 holstered but 0x0607 drawn. With nothing pressed, the
    // weapon and the guard draw setting choose.
    const Case cases[] = {
        {"guard button: the stance", CircleAction::Guard, false, 0x0000, 0, 0, false, {0x0506, 1}},
        {"in the stance: a step", CircleAction::Guard, false, 0x0506, 0, kUp, false, {0x0607, 1}},
        {"in the stance: circle", CircleAction::Guard, false, 0x0506, 0, kCircle, false, {0x0B00, 1}},
        {"in the stance: nothing held", CircleAction::Guard, false, 0x0506, 0, 0, false, Answer::keep()},
        {"new press, holstered", CircleAction::Moveset, false, 0x0000, 0, kUp, false, {0x0202, 1}},
        {"new press, no motion", CircleAction::Moveset, false, 0x0000, 0, kLeft, false, Answer::keep()},
        {"new press, drawn", CircleAction::Moveset, true, 0x0501, 0, kUp, false, {0x0607, 1}},
        {"held, no new press: the stance it has", CircleAction::Moveset, false, 0x0000, kUp, kUp, false, Answer::keep()},
        {"idle, guard draw", CircleAction::Moveset, false, 0x0000, 0, 0, true, {0x080E, 1}},
        {"drawn stance", CircleAction::Moveset, true, 0x0000, 0, 0, false, {0x0501, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world.intelligence.circle_action = c.circle;
        world.intelligence.guard_draw = c.guard_draw;
        // Replaces the whole attribute word, so no flag from an earlier row survives.
        a().attribute = c.drawn ? kWeaponDrawn : 0;
        a().motion.action = int16_t(c.current);
        a().velocity = {7, 3, 7};
        a().pad = {};
        // The first update supplies the history and the second the current word. With up in both,
        // nothing is newly pressed and the stance is kept.
        a().pad.update(c.previous);
        a().pad.update(c.held);
        auto ctx = world.context();
        auto actx = world.action_context();
        EXPECT_EQ(a().guard_stance(ctx, actx, c.held).value(), c.answer);
        // Horizontal speed is stopped on every path, while the vertical 3 is left for whatever
        // moves the actor up or down.
        EXPECT_EQ(a().velocity, (std::array<int16_t, 3>{0, 3, 0}));
    }
}

TEST(ActorThink, ProgramWords) {
    ActorWorld world;
    // A copy of the spawned actor, so the changes below do not reach the one in the world.
    Actor a = world.actor(world.spawn(t::kGuardKind, t::kFloorSpot).value());
    for (uint16_t word : {0x0000, 0x1111, 0x2222}) {
        a.attribute |= kSightOn;
        ASSERT_TRUE(a.setup_think(word).ok());
        EXPECT_EQ(a.attribute & kSightOn, 0) << word;
    }
    // The loop leaves the sight bit cleared, so finding it set here shows that this word turns it
    // on.
    ASSERT_TRUE(a.setup_think(0x4444).ok());
    EXPECT_EQ(a.attribute & kSightOn, kSightOn);
    EXPECT_EQ(a.think, ai::programs::Programs::decode(0x4444).value());
    // A word that fails to decode must change nothing: the error comes back before any field of
    // the actor is written.
    const Actor before = a;
    EXPECT_EQ(a.setup_think(0x0060).error(), "Unknown notice AI program 6");
    EXPECT_EQ(a, before);
}

TEST(ActorCinematic, ScriptKindLendsItsMotions) {
    ActorWorld world;
    Actor a = world.actor(world.spawn(t::kDogKind, t::kFloorSpot).value());
    auto ctx = world.context();
    // A missing motion is reported as a successful false, not as an error, so the caller can tell
    // it from a failure.
    EXPECT_FALSE(a.enter_cinematic(ctx, 0x0200).value()) << "the dog has no run";
    // The actor's own kind stays the dog; this field alone makes the guard's motions available,
    // and the run clip is then found.
    a.script_kind = t::kGuardKind;
    ASSERT_TRUE(a.enter_cinematic(ctx, 0x0200).value());
    EXPECT_EQ(a.status, state::State::Walk);
    EXPECT_EQ(a.motion.clip, t::clip_index(world.assets, clip::kRun));
}

// ---------------------------------------------------------------------------
// Determinism

// Masks the cast presses, by update and actor; no forward walk, so the cast
// keeps cycling through the states built so far.
std::vector<std::pair<size_t, uint16_t>> script(uint32_t update, size_t cast) {
    static constexpr uint16_t kMasks[] = {0,     0,           kRight,      kRight,       0,       kLeft,
                                          kL2 | kRight, kL2 | kLeft, kL1 | kRight, 0, kSquare, kCircle,
                                          0,     kL2 | kDown, kCross,       kTriangle};
    std::vector<std::pair<size_t, uint16_t>> masks;
    for (size_t i = 0; i < cast; ++i)
        masks.emplace_back(i, uint16_t(kMasks[(update / 5 + i * 3 + (update % 3 == 0)) % std::size(kMasks)]));
    return masks;
}

// Spawn order fixes the slots, and with them which masks each actor receives, so both worlds have
// to be filled by this same routine. The actors stand apart on x and z and each faces 512 further
// round than the last.
void cast(ActorWorld& world) {
    world.commands = {{1, {kRight, kLeft}}, {3, {kSquare, 0}}};
    const int16_t kinds[] = {t::kHeroKind, t::kCitizenKind, t::kGuardKind, t::kStoryKind,
                             t::kCitizenKind, t::kDogKind, t::kBirdKind, t::kGuardKind};
    for (size_t i = 0; i < std::size(kinds); ++i)
        ASSERT_TRUE(world.spawn(kinds[i], {t::kFloorX - 800 + int32_t(i) * 200, 0, 2000 + int32_t(i) * 900},
                                int16_t(i * 512)).ok());
}

// The range excludes its end, so running 0 to 300 and then 300 to 600 neither repeats nor skips an
// update.
void run(ActorWorld& world, uint32_t from, uint32_t to) {
    for (uint32_t u = from; u < to; ++u) {
        const auto stepped = world.step(script(u, world.roster.slots.size()));
        ASSERT_TRUE(stepped.ok()) << u << ": " << stepped.error();
    }
}

TEST(ActorDeterminism, SixHundredUpdatesTwiceAndAcrossASaveState) {
    ActorWorld first, second;
    cast(first);
    cast(second);
    run(first, 0, 600);
    run(second, 0, 300);
    // Taking the save must not disturb the world: the second one carries on from here and still
    // has to equal the first, which was never saved midway.
    const auto saved = second.save();
    run(second, 300, 600);
    EXPECT_EQ(first.save(), second.save());
    EXPECT_EQ(first.random, second.random);
    EXPECT_GT(first.random.calls, 0u);

    // This world is not filled by cast, so whatever the remaining updates depend on has to come
    // from the save or from a new world's defaults.
    ActorWorld restored;
    ASSERT_TRUE(restored.restore(saved).ok());
    run(restored, 300, 600);
    EXPECT_EQ(restored.save(), first.save());
    EXPECT_EQ(restored.roster, first.roster);

    // The script reached more than the standing state.
    std::set<uint16_t> seen;
    // Guards against an empty success: two runs in which nobody ever left one action would also
    // compare equal.
    for (const auto& a : first.roster.slots) seen.insert(code(a->motion.action));
    EXPECT_GT(seen.size(), 1u);
}

}  // namespace
}  // namespace morvek_core::actor
