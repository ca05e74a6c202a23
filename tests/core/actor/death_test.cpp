/*
 * Puts actors through dying, being scored, lying as a corpse and being found, and checks the
 * traces this leaves in the shared test world: voices, statistics, effects, collision slots and
 * the count of random draws. Deaths builds that world and sets guards directly to an action, frame
 * and health, so that a test can call a single dead() or corpse() update instead of playing a
 * fight. Script, at the end, steps the whole world instead, and compares saved bytes to show that
 * a fight repeats exactly and survives a save and restore.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "assets/codec.h"
#include "core/actor/actor.h"
#include "core/actor/context.h"
#include "core/actor/death/dismemberment.h"
#include "tests/support/actor_world.h"

namespace morvek_core::actor {
namespace {

using morvek_test::ActorWorld;
namespace t = morvek_test;
namespace cut = death::dismemberment;
using state::State;
using game::dismemberment::HeadRest;

using morvek_test::kHeroSpot;

// The hero (the player) and guards in front of it, dead or alive.
struct Deaths {
    // Declared before hero, because hero's initializer already spawns into it.
    ActorWorld world;
    // The comma expression reserves eight roster slots before the first spawn, so that spawning a
    // few more actors does not move the storage under references taken from a().
    size_t hero = (world.roster.slots.reserve(8), world.spawn(t::kHeroKind, kHeroSpot).value());

    Actor& a(size_t id) { return world.actor(id); }
    // Ahead of the hero means a smaller z. Yaw 0 faces towards smaller z and 2048, half of a 4096
    // turn, faces back to the hero. So guard(500, 0) looks at a body at 2000, and guard(500) looks
    // at the hero.
    size_t guard(int32_t ahead, int16_t yaw = 2048, int16_t kind = t::kGuardKind) {
        const size_t g = world.spawn(kind, {kHeroSpot.x, 0, kHeroSpot.z - ahead}, yaw).value();
        // Starts without any attribute bit, so bits found later were set by the test or by the
        // call under test.
        a(g).attribute = 0;
        return g;
    }
    // A guard dying in `action`, at frame `count` of it.
    size_t dying(uint16_t action, int16_t count, int16_t kind = t::kGuardKind) {
        const size_t g = guard(500, 2048, kind);
        auto ctx = world.context();
        // EXPECT rather than ASSERT: the fatal macros return without a value and so do not compile
        // in a function that returns one.
        EXPECT_TRUE(a(g).enter(ctx, action, 1).value()) << std::hex << action;
        a(g).health = 0;
        // Set after enter(), which selects a clip and would otherwise decide the frame itself.
        a(g).motion.count = count;
        return g;
    }
    // One death update. The answer is either keep() or the action and variant to go to next, and
    // this helper does not enter it for the caller.
    Result<Answer> dead(size_t id) {
        auto ctx = world.context();
        auto actx = world.action_context();
        return a(id).dead(ctx, actx);
    }
    Status corpse(size_t id) {
        auto ctx = world.context();
        auto actx = world.action_context();
        return a(id).corpse(ctx, actx);
    }
    // A settled corpse: its waist slot gone, the motion held.
    size_t settled(int32_t ahead) {
        // Builds by hand the state that dead() leaves when the death motion ends: loops at -1 and
        // the slot of models[0] taken out of collision. Corpse tests can then start without
        // playing the motion.
        const size_t g = guard(ahead);
        a(g).status = State::Dead;
        a(g).health = 0;
        a(g).motion.loops = -1;
        EXPECT_TRUE(world.collision.remove(world.scene, a(g).models[0]).ok());
        return g;
    }
};

// One plain threshold does not explain the rows. At chance 4 the draws 25 and 50 hit while 3
// misses, and at 50 the odd 7 hits while 8 misses. At 60 the draw counts modulo 100: 150 leaves 50
// and hits, 60 itself misses.
TEST(Death, PercentageTest) {
    struct Case {
        int32_t draw;
        uint16_t chance;
        bool hit;
    } cases[] = {
        {25, 4, true}, {3, 4, false}, {50, 4, true}, {7, 50, true}, {8, 50, false}, {49, 60, true},
        {60, 60, false}, {150, 60, true}, {0, 0, false}, {99, 100, true},
    };
    for (const auto& c : cases) EXPECT_EQ(cut::percentage(c.draw, c.chance), c.hit) << c.draw << " " << c.chance;
}

// The kind is decided before the awareness: a civilian with bit 0x0040 goes to the last counter,
// while a guard with the same bit goes to the fifth. For guards either 0x0040 or 0x0002 is enough
// to leave the fourth.
TEST(Death, ScoreByKind) {
    struct Case {
        const char* name;
        int16_t kind;
        uint16_t attribute;
        game::setup::Statistics expected;
    } cases[] = {
        {"a civilian", t::kCitizenKind, 0x0040, {0, 0, 0, 0, 0, 1}},
        {"an aware guard", t::kGuardKind, 0x0040, {0, 0, 0, 0, 1, 0}},
        {"a guard in combat", t::kGuardKind, 0x0002, {0, 0, 0, 0, 1, 0}},
        {"an unaware guard", t::kGuardKind, 0x0000, {0, 0, 0, 1, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Deaths d;
        const size_t g = d.guard(500, 2048, c.kind);
        d.a(g).attribute = c.attribute;
        auto ctx = d.world.context();
        auto actx = d.world.action_context();
        ASSERT_TRUE(d.a(g).score_death(ctx, actx).ok());
        // Compares all counters at once, so a death counted twice or in two places fails as well.
        EXPECT_EQ(d.world.statistics, c.expected);
    }
}

TEST(Death, AWitnessIsCalledToTheBody) {
    struct Case {
        const char* name;
        uint64_t stage;
        bool witnessed_kills;
        bool called;
    } cases[] = {
        {"witnessed kills on", 0, true, true},
        {"witnessed kills off", 0, false, false},
        {"stage 8", 8, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Deaths d;
        d.world.roster.keep_all_active = true;
        d.world.roster.reinforcement_call.witnessed_kills = c.witnessed_kills;
        d.world.assets.stage.index = c.stage;
        const size_t body = d.guard(2000);
        // 1500 from the body, against 1000 for the other guard. Choosing by distance alone would
        // pick the wrong one.
        const size_t near = d.guard(500, 0);   // facing the body
        const size_t away = d.guard(1000, 2048);  // nearer, facing away
        // Both get the same sight bit, which leaves facing as the difference between them.
        for (const size_t g : {near, away}) d.a(g).attribute = kSightOn;
        auto ctx = d.world.context();
        auto actx = d.world.action_context();
        ASSERT_TRUE(d.a(body).score_death(ctx, actx).ok());
        const Actor& w = d.a(near);
        EXPECT_EQ(w.recruitment == ai::Recruitment::Requested, c.called);
        EXPECT_EQ(d.a(away).recruitment, ai::Recruitment::Available);
        if (!c.called) continue;
        EXPECT_EQ(code(w.motion.action), 0x0501);
        // The witness is given the hero as its target, not the body it saw.
        EXPECT_EQ(w.target_model, d.a(d.hero).root_model);
        // Of the three masked bits 0x0001 and 0x0010 must be set and 0x0002 clear, the bit that
        // ScoreByKind uses for a guard in combat.
        EXPECT_EQ(w.attribute & 0x0013, 0x0011);
        EXPECT_EQ(w.brain.timer, 2);
        EXPECT_EQ(d.world.intelligence.voices.back().sound, 14);
    }
}

TEST(Death, CombatKillTestsFollowTheDismembermentRules) {
    // The return type is spelled out because a plain auto would drop the reference, and the
    // settings would be changed on a copy.
    const auto dm = [](Deaths& d) -> game::dismemberment::Settings& { return d.world.combat.dismemberment; };
    {
        // A failed dive-head test is followed by the arm test.
        Deaths d;
        dm(d) = {};
        dm(d).enabled = true;
        dm(d).dive_head = 0;
        dm(d).arms = 100;
        dm(d).right_arm = 100;
        const size_t g = d.dying(0x1100, 5);
        // Names the guard as the victim whose dismemberment tests are still pending. Without this
        // dead() makes no such test, as the next block shows.
        d.world.combat.death_voice = g;
        d.a(d.hero).motion.action = 0x070F;
        // Counting draws shows which tests ran, including failed ones that leave no other trace.
        // It also pins the random sequence, on which repeatable play depends.
        const uint64_t before = d.world.random.calls;
        ASSERT_TRUE(d.dead(g).ok());
        // Three tests, two gore spurts of three draws, the arm's two.
        EXPECT_EQ(d.world.random.calls - before, 11u);
        ASSERT_TRUE(d.a(g).severed);
        EXPECT_EQ(d.a(g).severed->index, 4u);
        // Cleared once the tests are made, so later updates of the same death do not roll again.
        EXPECT_EQ(d.world.combat.death_voice, std::nullopt);
    }
    {
        // Only the pending victim is tested.
        Deaths d;
        dm(d).enabled = true;
        dm(d).arms = 100;
        const size_t g = d.dying(0x1100, 5);
        const uint64_t before = d.world.random.calls;
        ASSERT_TRUE(d.dead(g).ok());
        // Just the two gore spurts of three draws. The five draws missing against the block above
        // are its three tests and the two for the arm.
        EXPECT_EQ(d.world.random.calls - before, 6u);
        EXPECT_FALSE(d.a(g).severed);
    }
    {
        // Every chance 0 with the rule on: only the executed kind's head, on frame 1.
        Deaths d;
        dm(d) = {true, 0, 0, 0, 0, false, 0, 0, 0, false, HeadRest::Varied};
        const size_t g = d.dying(0x1100, 5);
        d.world.combat.death_voice = g;
        ASSERT_TRUE(d.dead(g).ok());
        EXPECT_FALSE(d.a(g).severed);
        // This actor is not entered as death_voice and still loses its head: the executed kind
        // does not go through the pending victim's tests.
        const size_t x = d.dying(0x1100, 1, t::kExecutedKind);
        ASSERT_TRUE(d.dead(x).ok());
        ASSERT_TRUE(d.a(x).severed);
        EXPECT_EQ(d.a(x).severed->index, 2u);
    }
    {
        // The player with its own rule off never loses a limb.
        Deaths d;
        // All chances are 100, so nothing but the player's own rule can keep the limbs on.
        dm(d) = {true, 100, 100, 100, 100, false, 100, 100, 100, true, HeadRest::Varied};
        auto ctx = d.world.context();
        // Entered by hand, since dying() would spawn a guard instead of using the hero.
        ASSERT_TRUE(d.a(d.hero).enter(ctx, 0x1100, 1).value());
        d.a(d.hero).motion.count = 5;
        d.world.combat.death_voice = d.hero;
        ASSERT_TRUE(d.dead(d.hero).ok());
        EXPECT_FALSE(d.a(d.hero).severed);
    }
}

// The vertical speed gains 20 first, from -100 to -80, and the new speed then turns the head by
// 80. Turning before the gain would give 100.
TEST(Death, AFlyingHeadTumblesByItsVerticalSpeed) {
    Deaths d;
    d.world.combat.dismemberment.enabled = true;
    const size_t g = d.dying(0x1100, 3);
    d.a(g).severed = game::dismemberment::Part{2, 3, {0, -100, 37}, {0, 0, 0}, true};
    ASSERT_TRUE(d.dead(g).ok());
    EXPECT_EQ(d.a(g).severed->velocity[1], -80);
    EXPECT_EQ(d.a(g).severed->rotation[0], 80);
}

TEST(Death, AVariedHeadRestsOnTheSameSideForTheSameActor) {
    // The second pass repeats everything in a new world, so a resting side that depended on
    // leftover state would show.
    for (int run = 0; run < 2; ++run) {
        Deaths d;
        d.world.body_tables.directions[0] = {0, 0};  // flat ground: a bounce only slows
        // A head with one vertex at its origin: it rests 2 above the floor.
        auto models = d.world.assets.character_models();
        morvek_assets::model::Geometry point;
        point.vertices = {{0, 0, 0}};
        models[t::kGuardKind][2].geometry = {point};
        // The models are shared as const, so a changed copy replaces the whole set instead of
        // being edited in place.
        d.world.assets.models = std::make_shared<const morvek_assets::stage::CharacterModels>(std::move(models));
        for (int k = 0; k < 3; ++k) {
            const size_t g = d.dying(0x1100, 3);
            const size_t head = d.a(g).models[2];
            auto& model = d.world.scene.models[head];
            model.parent = 0;
            model.set_local({Matrix{}.rotation, {kHeroSpot.x, 0, 4000}});
            // Positive y points down, so this head is already falling at floor height and comes to
            // rest within one update.
            d.a(g).severed = game::dismemberment::Part{2, 3, {0, 10, 0}, {0, 0, 0}, true};
            ASSERT_TRUE(d.dead(g).ok());
            const auto& part = *d.a(g).severed;
            EXPECT_FALSE(part.moving);
            // Rotation about x and z for each remainder of root_model by 3, where 1024 is a
            // quarter turn. A root model of 7, for example, leaves 1 and gives {0, -1024}.
            const std::array<int16_t, 2> faces[3] = {{-1024, 0}, {0, -1024}, {0, 1024}};
            const auto& expected = faces[d.a(g).root_model % 3];
            EXPECT_EQ(part.rotation[0], expected[0]);
            EXPECT_EQ(part.rotation[2], expected[1]);
            // Negative y is up, so -2 is the height of 2 above the floor.
            EXPECT_EQ(d.world.scene.models[head].local.translation.y, -2);
        }
    }
}

TEST(Death, AStealthVictimOffThePlayersHeightDropsDead) {
    for (const int32_t off : {0, 1}) {
        SCOPED_TRACE(off);
        Deaths d;
        // The list holds just its end marker, placed at frame 1000. At frame 3 no event can fire
        // and disturb the answer.
        d.world.assets.death_events.edit()[0] = {{1000, 4, {0, 0}}};
        const size_t g = d.dying(0x1109, 3);
        d.a(g).position.y = off;
        const Answer next = d.dead(g).value();
        // A single unit of height is enough to give up the paired motion for the ordinary death
        // 0x1100.
        EXPECT_EQ(next, (off ? Answer{0x1100, 1} : Answer::keep()));
        // Holds in both cases: the victim is put on the hero's height even when it changes to
        // another motion.
        EXPECT_EQ(d.a(g).position.y, 0);
    }
}

TEST(Death, StealthEventLists) {
    {
        Deaths d;
        // A row is a frame, an event action and its parameters. Frame 3 matches the motion's
        // count, so action 1 speaks sound 41, while the marker, action 4 at frame 9, is not yet
        // reached.
        d.world.assets.death_events.edit()[0] = {{3, 1, {41, 0}}, {9, 4, {0, 0}}};
        const size_t g = d.dying(0x1109, 3);
        ASSERT_TRUE(d.dead(g).ok());
        ASSERT_FALSE(d.world.intelligence.voices.empty());
        EXPECT_EQ(d.world.intelligence.voices.back().sound, 41);
    }
    {
        Deaths d;
        // No row has action 4. At frame 5 the search passes the event at 3 and runs out of rows,
        // which must be an error and not a read past the end.
        d.world.assets.death_events.edit()[0] = {{3, 1, {41, 0}}};
        const size_t g = d.dying(0x1109, 5);
        EXPECT_EQ(d.dead(g).error(), "Unterminated death event table");
    }
    {
        Deaths d;
        // Lists are picked by the distance from 0x1109, so 0x110C uses list 3.
        d.world.assets.death_events.edit()[3] = {{5, 7, {0, 0}}, {9, 4, {0, 0}}};
        const size_t g = d.dying(0x110C, 5);
        EXPECT_EQ(d.dead(g).error(), "Unknown death event action");
    }
    {
        // Past the end marker the marker acts as a life report and gore.
        Deaths d;
        d.world.assets.death_events.edit()[0] = {{2, 4, {1, 0}}};
        const size_t g = d.dying(0x1109, 3);
        ASSERT_TRUE(d.dead(g).ok());
        EXPECT_EQ(d.world.combat.life_requests.size(), 1u);
        // The marker's first parameter is taken as the gore part: 1 was accepted above, 20 is
        // refused.
        d.world.assets.death_events.edit()[0] = {{2, 4, {20, 0}}};
        EXPECT_EQ(d.dead(g).error(), "Invalid death gore part");
    }
}

TEST(Corpse, FoundOnceByAWatcherFacingIt) {
    Deaths d;
    d.world.intelligence.difficulty = ai::Difficulty::Normal;
    const size_t body = d.settled(2000);
    const size_t watcher = d.guard(500, 0);  // between the hero and the body, facing it
    // In spawn order the hero is 0, the body 1 and the watcher 2. The index moves on before it is
    // used, so 1 gives the watcher its turn in this very update.
    d.world.intelligence.death_index = 1;   // the watcher is next
    ASSERT_TRUE(d.corpse(body).ok());
    EXPECT_EQ(d.world.intelligence.alert, 300);
    EXPECT_EQ(code(d.a(watcher).motion.action), 0x080E);
    EXPECT_EQ(d.a(watcher).attribute & 0x0011, 0x0011);
    // The alarm bit on the body itself records that it was found, and is what stops the next
    // watcher below.
    EXPECT_TRUE(d.a(body).attribute & kAlarm);
    EXPECT_EQ(d.world.intelligence.voices.back().sound, 12);

    // Found bodies are ignored by every watcher.
    d.world.intelligence.alert = 0;
    const size_t second = d.guard(700, 0);
    // Four updates for four actors, so that the turn comes round to the second guard too.
    for (int k = 0; k < 4; ++k) ASSERT_TRUE(d.corpse(body).ok());
    EXPECT_EQ(d.world.intelligence.alert, 0);
    EXPECT_NE(code(d.a(second).motion.action), 0x080E);
}

TEST(Corpse, ThePoolGrowsOnlyAfterTheDeathMotion) {
    Deaths d;
    d.world.intelligence.difficulty = ai::Difficulty::Easy;  // no discovery
    const size_t body = d.settled(2000);
    // Already dead, but with the motion not yet held at -1, so no pool may start.
    d.a(body).motion.loops = 0;
    ASSERT_TRUE(d.corpse(body).ok());
    EXPECT_EQ(d.a(body).brain.chase[0], 0);
    EXPECT_TRUE(d.world.effects.corpse_shadows.empty());

    d.a(body).motion.loops = -1;
    const uint32_t bytes = d.world.drawing.bytes;
    for (int k = 1; k <= 31; ++k) ASSERT_TRUE(d.corpse(body).ok());
    // On a corpse brain.chase[0] holds the size of the pool, which stands at 4096 after these 31
    // updates, while a shadow is added in each of them.
    EXPECT_EQ(d.a(body).brain.chase[0], 4096);
    EXPECT_EQ(d.world.effects.corpse_shadows.size(), 31u);
    EXPECT_GT(d.world.drawing.bytes, bytes);

    // A mission without the pool's geometry, or without the body's model.
    d.world.assets.item_models = std::make_shared<const morvek_assets::stage::NumberedModels>();
    EXPECT_EQ(d.corpse(body).error(), "Missing blood pool geometry");
    d.a(body).mesh_kind = 999;
    // The pool's geometry is still missing here, so this also fixes the order: the body's model is
    // looked up first.
    EXPECT_EQ(d.corpse(body).error(), "Missing actor model");
}

TEST(Corpse, StrictSightLooksForTheWaist) {
    // The body lies on the floor with its waist moved out over the hole: the
    // ground line is clear, the line from the eyes is not.
    for (const bool strict : {false, true}) {
        SCOPED_TRACE(strict);
        Deaths d;
        d.world.intelligence.difficulty = ai::Difficulty::Normal;
        d.world.intelligence.strict_corpse_sight = strict;
        const size_t body = d.settled(2000);
        const size_t watcher = d.guard(500, 0);
        d.world.intelligence.death_index = 1;
        auto& waist = d.world.scene.models[d.a(body).models[0]];
        // Moves just the waist, keeping its rotation. The actor's position stays on the floor, so
        // the two kinds of sight check different points.
        waist.set_local({waist.local.rotation, {t::kHoleX - t::kFloorX, 0, 0}});
        ASSERT_TRUE(d.corpse(body).ok());
        EXPECT_EQ(bool(d.a(body).attribute & kAlarm), !strict);
        EXPECT_EQ(code(d.a(watcher).motion.action) == 0x080E, !strict);
        EXPECT_EQ(d.world.intelligence.voices.empty(), strict);
    }
}

TEST(Corpse, BurningGroundFlashesEverySixteenthUpdate) {
    Deaths d;
    d.world.intelligence.difficulty = ai::Difficulty::Easy;  // no discovery
    const size_t body = d.settled(2000);
    // Bit 0x0100 of the ground's attributes marks it as burning. It is set directly because the
    // body lies on ordinary floor.
    d.a(body).map.attributes = 0x0100;
    d.a(body).brain.chase[0] = 0;
    // Two multiples of 16 and two neighbours: 16 and 32 leave no remainder and flash, 17 and 31 do
    // not.
    for (const uint32_t update : {16u, 17u, 31u, 32u}) {
        SCOPED_TRACE(update);
        d.world.update = update;
        const size_t flashes = d.world.effects.damage_flashes.size();
        const uint64_t draws = d.world.random.calls;
        ASSERT_TRUE(d.corpse(body).ok());
        const bool flashed = update % 16 == 0;
        EXPECT_EQ(d.world.effects.damage_flashes.size(), flashes + (flashed ? 1 : 0));
        // The random sequence must also stay untouched between flashes.
        EXPECT_EQ(d.world.random.calls > draws, flashed);
        // No pool grows in the flames.
        EXPECT_EQ(d.a(body).brain.chase[0], 0);
        EXPECT_TRUE(d.world.effects.corpse_shadows.empty());
    }
    EXPECT_EQ(d.world.effects.damage_flashes.back(), d.a(body).position);
}

TEST(Death, TheDeathMotionEndsAsACorpse) {
    Deaths d;
    const size_t g = d.dying(0x1100, 0);
    d.a(g).motion.loops = 1;  // played through
    // Leftover speed from the fall, which has to be cleared or the corpse would go on sliding.
    d.a(g).velocity = {30, 0, -30};
    ASSERT_TRUE(d.dead(g).value().keeps());
    EXPECT_EQ(d.a(g).motion.loops, -1);
    EXPECT_EQ(d.a(g).velocity, (std::array<int16_t, 3>{0, 0, 0}));
    EXPECT_FALSE(d.world.scene.models[d.a(g).models[0]].slot.has_value());
    // Settled: nothing more.
    const auto before = d.a(g);
    ASSERT_TRUE(d.dead(g).ok());
    EXPECT_EQ(d.a(g), before);
}

TEST(Death, DrowningBubblesNeedAWidth) {
    int failed = 0;
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        Deaths d;
        const size_t g = d.dying(0x1108, 3);
        // The width is used just when bubbles are made, so a zero goes unnoticed until the random
        // draw asks for them.
        d.world.assets.characters.edit()[d.a(g).definition].parameters[3] = 0;
        d.world.random = random::Random(seed);
        // A second generator with the same seed foretells the outcome. The first draw is skipped,
        // and the second makes bubbles when bits 0 and 2 are both clear: 2 does, 4 does not.
        random::Random copy(seed);
        (void)copy.next();
        const bool bubbles = (copy.next() & 0x5) == 0;
        const auto r = d.dead(g);
        EXPECT_EQ(r.ok(), !bubbles) << seed;
        if (!r.ok()) {
            EXPECT_EQ(r.error(), "Drowning actor has zero width");
            ++failed;
        }
    }
    // Guards against an empty proof: if no seed made bubbles, the loop would pass without reaching
    // the error.
    EXPECT_GT(failed, 0);
}

TEST(Death, ForceDeath) {
    Deaths d;
    const size_t g = d.guard(500);
    auto ctx = d.world.context();
    auto actx = d.world.action_context();
    ASSERT_TRUE(d.a(g).force_death(ctx, actx).ok());
    EXPECT_EQ(d.a(g).health, 0);
    EXPECT_EQ(code(d.a(g).motion.action), 0x1100);
    // A forced death also leaves the guard as the pending victim, so dead() would go on to test it
    // for dismemberment.
    EXPECT_EQ(d.world.combat.death_voice, g);
    EXPECT_EQ(d.world.statistics.criticals, 1);
    const size_t bird = d.world.spawn(t::kBirdKind, {t::kFloorX, 0, 3000}).value();
    EXPECT_EQ(d.a(bird).force_death(ctx, actx).error(), "This actor has no death animation");
}

// A fight to the death: the hero strikes a guard, its arm is cut, the body
// settles and a second guard finds it.
struct Script {
    Deaths d;
    // Initializers run in declaration order, so both guards are spawned after the world exists and
    // have the same ids in every Script. The byte comparisons and the restore rely on that.
    size_t victim = d.guard(500, 2048);
    // Stands behind the victim and faces the hero, so it has the body in front of it.
    size_t watcher = d.guard(2500, 2048);

    Script() {
        d.world.combat.dismemberment.enabled = true;
        d.world.combat.dismemberment.arms = 100;
        d.world.combat.dismemberment.right_arm = 100;
        d.world.intelligence.difficulty = ai::Difficulty::Normal;
    }
    morvek_assets::Status update(int k) {
        // The blow is staged in update 3: the hero's model 13 goes into collision as an attack
        // owned by the hero, and the victim is pointed at that slot.
        if (k == 3) {
            const size_t model = d.a(d.hero).models.at(13);
            const size_t slot = MORVEK_TRY(d.world.collision.insert(d.world.scene, model));
            d.world.collision.slots[slot].owner = collision::owner::Actor{d.hero};
            d.world.collision.slots[slot].kind = collision::kKindAttack;
            d.a(victim).hit_actor = slot;
            d.a(victim).attribute |= kStruck;
        }
        MORVEK_TRY(d.world.step());
        // Makes the strike last a single step. The cast is there because ~ works on int and the
        // attribute has 16 bits.
        d.a(victim).attribute &= uint16_t(~kStruck);
        return {};
    }
    std::vector<uint8_t> bytes() const {
        auto out = d.world.save();
        // The statistics are encoded separately and appended, just as the restore below carries
        // them over separately.
        const auto counters = morvek_assets::codec::encode(d.world.statistics);
        out.insert(out.end(), counters.begin(), counters.end());
        return out;
    }
};

TEST(Death, AFightToTheDeathIsDeterministic) {
    constexpr int kUpdates = 90;
    Script first, second;
    for (int k = 0; k < kUpdates; ++k) {
        ASSERT_TRUE(first.update(k).ok()) << k;
        ASSERT_TRUE(second.update(k).ok()) << k;
    }
    EXPECT_EQ(first.bytes(), second.bytes());
    // These checks make sure the fight really took place. Two scripts in which nothing happened
    // would also match.
    EXPECT_TRUE(first.d.a(first.victim).severed);
    EXPECT_TRUE(first.d.a(first.victim).attribute & kAlarm);  // found
    EXPECT_EQ(first.d.world.statistics.criticals, 1);

    // Saved at the kill, restored and continued.
    Script third;
    // Runs through update 3, so the save is taken just after the blow, with the death still to
    // play.
    for (int k = 0; k <= 3; ++k) ASSERT_TRUE(third.update(k).ok());
    const auto saved = third.d.world.save();
    const auto counters = third.d.world.statistics;
    Script fourth;
    ASSERT_TRUE(fourth.d.world.restore(saved).ok());
    fourth.d.world.statistics = counters;
    // Starts at 4, because the strike of update 3 is already in the restored state and must not be
    // staged twice.
    for (int k = 4; k < kUpdates; ++k) ASSERT_TRUE(fourth.update(k).ok()) << k;
    EXPECT_EQ(fourth.bytes(), first.bytes());
}

}  // namespace
}  // namespace morvek_core::actor
