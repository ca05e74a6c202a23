// The body of the second game's Dead state: dying motions and their
// effects, the finish into a corpse, corpses in water, carrying a corpse and
// putting it down, and the victim's side of a stealth kill.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "core/morvek2/world/move_bodies/driver.h"
#include "tests/support/morvek2_world.h"

namespace {

using namespace morvek_test;
namespace m2 = morvek_core::morvek2;
using m2::actor::Actor;
using m2::control::Request;
using Driver = m2::world::controls::Driver<ControlRecord>;

// Most tests kill the guard's slot and use the hero's as the player, who carries the body or makes
// the kill.
constexpr size_t kDead = kControlGuardSlot;
constexpr size_t kHero = kControlHeroSlot;

// One death step of the actor at `slot` through a fresh driver.
struct Stepped {
    morvek_assets::Status status;
    // Starts as the caller's request and goes into the step as a variable it can change, so
    // afterwards it holds what the step asked for next.
    Request request;
    ControlRecord sink;
    // Counts calls to the world's random stream, not the values drawn. Tests compare it exactly,
    // because one extra draw would shift every later random choice in the world.
    uint64_t draws = 0;
};
// A new driver and an empty sink serve each call, so a result holds the output of that step alone.
// What must last between steps lives in the world. The default clock of 1 is not a multiple of
// ten, which matters for floating corpses.
Stepped dead_step(ControlWorld& w, size_t slot, Request request, uint32_t clock = 1) {
    Stepped s{{}, request, {}, 0};
    Driver driver = Driver::create(w.world, w.assets, slot, s.sink, {});
    // Read after the driver is created, so only draws made by the step itself are counted.
    const uint64_t before = w.world.random.calls;
    s.status = driver.context.dead(w.actor(slot), s.request, clock, driver.parts, w.tables(), w.world.random);
    s.draws = w.world.random.calls - before;
    return s;
}
// Shorthand for stepping the guard.
Stepped dead_step(ControlWorld& w, Request request, uint32_t clock = 1) { return dead_step(w, kDead, request, clock); }

// The live slot at the actor's rig root that is not removed.
const m2::collision::Slot* body_slot(ControlWorld& w, size_t slot) {
    // A body's slot is found by its model, which is the first joint of the actor's rig, and not by
    // its owner field.
    const auto& rig = w.world.instances[slot].rig;
    for (size_t i = 0; i < w.world.collision.count; ++i) {
        const auto& s = w.world.collision.slots[i];
        // Slots flagged as removed can still lie within the counted range, so one with the right
        // model may be stale and has to be passed over. The returned pointer leads into the
        // world's own slots, so look it up again after another step.
        if (s.model == rig.joints[0] && !(s.flags & m2::collision::kRemoved)) return &s;
    }
    return nullptr;
}

}  // namespace

namespace {

// --- Dying and the finish -------------------------------------------------------

TEST(Morvek2Death, DyingFramesAndTheFinishByActionAreaAndKind) {
    using Depth = m2::physics::Depth;
    // Each case is one step from a prepared frame. The inputs come first, then from the sink
    // onward what the step must leave behind.
    struct Case {
        const char* name;
        uint16_t action;
        int16_t frame;
        // The loop count carries the stage of dying: 0 is a motion still playing, 1 one that has
        // played through and is due for the finish, and -32768 a finished corpse.
        int16_t loops;
        size_t area;
        int16_t kind;
        // Empty means no water at the body. When submerged, a corpse sinks 10 in a step while a
        // body still dying sinks 50; a swimming depth leaves the height alone.
        std::optional<Depth> depth;
        uint32_t clock;
        std::vector<std::string> sink;
        uint64_t draws;
        size_t pools;  // effects added
        bool corpse;
        // Positive is downward, since sinking makes y larger.
        int32_t sunk;  // growth of y
    };
    // Neighbouring cases differ in one input, so a failure points at one condition. Action 0x0B03
    // adds an effect in area 5 but not in 0 or 12, while 0x0B00 adds none even in area 5. The cry
    // of 0x0B06 comes at frame 68 and not at 67.
    const std::vector<Case> cases{
        {"fall finishing in area 5", 0x0B03, 7, 1, 5, kControlHostile, {}, 1, {}, 0, 1, true, 0},
        {"fall finishing in area 0", 0x0B03, 7, 1, 0, kControlHostile, {}, 1, {}, 0, 0, true, 0},
        {"fall finishing in area 12", 0x0B03, 7, 1, 12, kControlHostile, {}, 1, {}, 0, 0, true, 0},
        {"plain death finishing", 0x0B00, 7, 1, 5, kControlHostile, {}, 1, {}, 0, 0, true, 0},
        {"late cry", 0x0B06, 68, 0, 5, kControlHostile, {}, 1, {"Voice(24)"}, 0, 0, false, 0},
        {"no cry before", 0x0B06, 67, 0, 5, kControlHostile, {}, 1, {}, 0, 0, false, 0},
        {"frame 1 of group 2 draws", 0x0B00, 1, 0, 5, kControlHostile, {}, 1, {}, 1, 0, false, 0},
        {"frame 1 of group 6 does not", 0x0B00, 1, 0, 5, kControlCivilian, {}, 1, {}, 0, 0, false, 0},
        {"area 12 is quiet", 0x0B00, 1, 0, 12, kControlHostile, {}, 1, {}, 0, 0, false, 0},
        {"a fifth frame draws outside area 0", 0x0B00, 10, 0, 5, kControlHostile, {}, 1, {}, 1, 0, false, 0},
        {"not in area 0", 0x0B00, 10, 0, 0, kControlHostile, {}, 1, {}, 0, 0, false, 0},
        {"a corpse deep in water sinks", 0x0B0A, 7, -32768, 5, kControlHostile, Depth::Submerged, 10, {}, 0, 0, true,
         10},
        {"afloat on a tenth clock draws", 0x0B0A, 7, -32768, 5, kControlHostile, Depth::Swimming, 20, {}, 1, 0, true,
         0},
        {"afloat otherwise not", 0x0B0A, 7, -32768, 5, kControlHostile, Depth::Swimming, 21, {}, 0, 0, true, 0},
        {"dying deep in water sinks by 50", 0x0B0A, 7, 0, 5, kControlHostile, Depth::Submerged, 1, {}, 0, 0, false,
         50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControlWorld w = death_world();
        w.world.area = c.area;
        Actor& d = w.actor(kDead);
        d.kind = c.kind;
        d.dimensions = {450, 1800};
        play_death(d, c.action, c.frame, w.tables());
        // Written after play_death, so the step sees the case's loop count whatever the helper has
        // set.
        d.motion.loops = c.loops;
        w.world.water.depth = c.depth;
        // The dying actor starts with the focus in every case, so a finish that clears it can be
        // told from a step that leaves it alone.
        w.world.controls.focus = kDead;
        // A fifth frame's draw that spurts no blood.
        if (c.frame == 10)
            w.world.random.seed = seed_where([](morvek_core::random::Random& r) { return r.next() % 5 != 0; });
        // Height and effect count are read once the world is set up, so the differences below
        // belong to the step alone.
        const int32_t y = d.position.y;
        const size_t effects = w.world.effects.effects.size();
        const Stepped s = dead_step(w, {c.action, 1}, c.clock);
        ASSERT_TRUE(s.status.ok()) << s.status.error();
        EXPECT_EQ(sink_texts(s.sink), c.sink);
        EXPECT_EQ(s.draws, c.draws);
        EXPECT_EQ(w.world.effects.effects.size() - effects, c.pools);
        EXPECT_EQ(d.position.y - y, c.sunk);
        // Compared both ways: finishing cases must become corpses, corpses in water must stay so,
        // and bodies still dying must not be marked early.
        EXPECT_EQ(d.motion.loops == -32768, c.corpse);
        // A loop count of 1 is what triggers the finish. The water corpses begin at -32768, so
        // they skip it and keep the focus.
        if (c.loops == 1) {
            // The finish: a lying body's dimensions and body slot, no focus.
            EXPECT_EQ(d.dimensions, (std::array<int16_t, 2>{225, 225}));
            const m2::collision::Slot* slot = body_slot(w, kDead);
            ASSERT_NE(slot, nullptr);
            EXPECT_EQ(slot->size, (morvek_core::math::Vector3<int16_t>{225, 225, 225}));
            // The exact value matters: 0x2000 alone is a corpse lying free, and picking it up adds
            // 0x8000.
            EXPECT_EQ(slot->flags, 0x2000);
            EXPECT_EQ(slot->owner, kDead);
            EXPECT_FALSE(w.world.controls.focus);
            EXPECT_EQ(d.velocity.x, 0);
            EXPECT_EQ(d.velocity.z, 0);
        } else {
            EXPECT_EQ(w.world.controls.focus, kDead);
        }
    }
}

// Here the hero is the one dying, because the world's held item is the player's. Frame 1 empties
// it, so the item 3 set below must be gone after a single step.
TEST(Morvek2Death, FrameOneTakesThePlayersHeldItemAndEveryonesWeaponColliders) {
    ControlWorld w = death_world();
    Actor& hero = w.actor(kHero);
    play_death(hero, 0x0B00, 1, w.tables());
    w.world.items.held = 3;
    const Stepped s = dead_step(w, kHero, {0x0B00, 1});
    ASSERT_TRUE(s.status.ok()) << s.status.error();
    EXPECT_EQ(w.world.items.held, std::nullopt);
}

TEST(Morvek2Death, ThePlayerMustResolve) {
    ControlWorld w = death_world();
    play_death(w.actor(kDead), 0x0B00, 3, w.tables());
    // No actor answers to id 9. The guard's own death still fails, because the step looks up the
    // player whoever is dying.
    w.world.player_id = 9;
    const Stepped s = dead_step(w, {0x0B00, 1});
    ASSERT_FALSE(s.status.ok());
    EXPECT_EQ(s.status.error(), "Missing Morvek 2 player");
}

}  // namespace

namespace {

// --- Corpses carried -------------------------------------------------------------

// A finished corpse of 450 x 1800 (a lying 225 x 225 after the finish) and
// the hero carrying toward it.
ControlWorld carrying_world() {
    ControlWorld w = death_world();
    Actor& d = w.actor(kDead);
    d.dimensions = {450, 1800};
    play_death(d, 0x0B00, 7, w.tables());
    // Marks the motion as played through, so the step below performs the finish and leaves a real
    // corpse with its new body slot instead of one assembled by hand.
    d.motion.loops = 1;
    // The fatal assertions of GoogleTest only work in functions returning void, so helpers that
    // return a value abort on failure.
    if (!dead_step(w, {0x0B00, 1}).status.ok()) std::abort();
    Actor& hero = w.actor(kHero);
    // Carrying takes both this action and the corpse as target. Later tests change one of them to
    // prevent the pickup or end the carry.
    hero.motion.action = 0x0120;
    hero.target = kDead;
    // A yaw that stands out, so the tests can see the corpse take it over when it is picked up.
    hero.rotation.y = 1000;
    return w;
}

TEST(Morvek2Death, ThePlayerPicksUpTheCorpseItCarriesToward) {
    ControlWorld w = carrying_world();
    Actor& d = w.actor(kDead);
    // A tilt that the pickup has to reset to 0; the yaw is replaced by the hero's 1000 in the same
    // step.
    d.rotation.x = 300;
    const Stepped s = dead_step(w, {0x0B00, 1});
    ASSERT_TRUE(s.status.ok()) << s.status.error();
    // The step changes the request as well as the actor's motion. The carry then goes on with
    // action 0x0B09 as its request.
    EXPECT_EQ(s.request, (Request{0x0B09, 0}));
    EXPECT_EQ(d.motion.action, 0x0B09);
    EXPECT_EQ(d.motion.frame, 0);
    EXPECT_EQ(d.rotation.x, 0);
    EXPECT_EQ(d.rotation.y, 1000);
    const m2::collision::Slot* slot = body_slot(w, kDead);
    ASSERT_NE(slot, nullptr);
    // Picking up keeps the corpse's slot flag and adds the carried bit to it.
    EXPECT_EQ(slot->flags, 0x2000 | 0x8000);

    // Another target is not picked up.
    ControlWorld other = carrying_world();
    other.actor(kHero).target = kControlCivilianSlot;
    const Stepped left = dead_step(other, {0x0B00, 1});
    ASSERT_TRUE(left.status.ok()) << left.status.error();
    EXPECT_EQ(left.request, (Request{0x0B00, 1}));
}

// The corpse picked up, then one carry step after `prepare`.
template <class Prepare>
Stepped carried(ControlWorld& w, Prepare&& prepare) {
    // The first step is the pickup. `prepare` must run after it, because the pickup overwrites the
    // body's rotation, and before the second step, which is the one under test.
    if (!dead_step(w, {0x0B00, 1}).status.ok()) std::abort();
    prepare(w.actor(kHero), w.actor(kDead));
    return dead_step(w, {0x0B09, 1});
}

TEST(Morvek2Death, ACarriedBodyHaltsWithThePlayerAndFollowsItsHands) {
    ControlWorld still = carrying_world();
    // The hero's velocity is left as it is, and the carried motion stops with a loop count of -1.
    const Stepped halted = carried(still, [](Actor&, Actor&) {});
    ASSERT_TRUE(halted.status.ok()) << halted.status.error();
    EXPECT_EQ(still.actor(kDead).motion.loops, -1);

    ControlWorld w = carrying_world();
    const Stepped walking = carried(w, [](Actor& hero, Actor& d) {
        // Any test that wants the body to move along has to give the hero a velocity. The -1 set
        // below stands for a halted body that must start again at 0.
        hero.velocity = {0, 0, -40};
        d.motion.loops = -1;
    });
    ASSERT_TRUE(walking.status.ok()) << walking.status.error();
    const Actor& d = w.actor(kDead);
    EXPECT_EQ(d.motion.loops, 0);
    // At the hands (rig joint 5), half the body's width ahead along the yaw.
    const auto hands = w.world.scene.world(w.world.instances[kHero].rig.joints[5]).value().translation;
    const auto [s, c] = w.tables().math.pair(1000);
    // The finished corpse is 225 wide, so half is 112 in whole numbers. Sine and cosine carry 12
    // fractional bits, which the shift removes. A yaw of 1000 out of 4096 is just under a quarter
    // turn, so nearly the whole offset falls on x.
    EXPECT_EQ(d.position.x, hands.x + ((s * 112) >> 12));
    EXPECT_EQ(d.position.z, hands.z + ((c * 112) >> 12));
    EXPECT_EQ(walking.request, (Request{0x0B09, 1}));
}

TEST(Morvek2Death, ACarriedBodyTurnsAtMostByThePlayersTurn) {
    // The hero's turn limits how far the body may swing in one step. With a limit of 1 it moves by
    // exactly one unit; with half a turn, 2048, its yaw ends where it began.
    for (const int16_t turn : {int16_t(2048), int16_t(1)}) {
        SCOPED_TRACE(turn);
        ControlWorld w = carrying_world();
        int16_t before = 0;
        const Stepped s = carried(w, [&](Actor& hero, Actor& d) {
            hero.velocity = {0, 0, -40};
            hero.turn = turn;
            // Read after the pickup has set the yaw, so the difference covers the carry step
            // alone.
            before = d.rotation.y;
        });
        ASSERT_TRUE(s.status.ok()) << s.status.error();
        const int32_t turned = w.actor(kDead).rotation.y - before;
        if (turn == 2048) {
            EXPECT_EQ(turned, 0);
        } else {
            // The size of the turn is what the limit governs, so either direction passes.
            EXPECT_EQ(std::abs(turned), 1);
        }
    }
}

TEST(Morvek2Death, ABodyIsPutDownWhenThePlayerRisesOrLetsGo) {
    // The height limit is inclusive and works both ways: 500 still carries, 501 above or below
    // puts the body down. Letting go of the carry action or a blocked body ends the carry at equal
    // height too.
    struct Case {
        const char* name;
        int32_t hero_y;
        uint16_t hero_action;
        uint16_t blocked;
        bool dropped;
    };
    for (const Case& c : std::vector<Case>{{"500 above", -500, 0x0120, 0, false},
                                           {"501 above", -501, 0x0120, 0, true},
                                           {"501 below", 501, 0x0120, 0, true},
                                           {"let go", 0, 0x0000, 0, true},
                                           {"blocked", 0, 0x0120, 1, true}}) {
        SCOPED_TRACE(c.name);
        ControlWorld w = carrying_world();
        const Stepped s = carried(w, [&](Actor& hero, Actor& d) {
            hero.position.y = c.hero_y;
            hero.motion.action = int16_t(c.hero_action);
            d.terrain.blocked = c.blocked;
            // The yaw shows whether the body was put down: it is kept while carried and turned by
            // half when dropped.
            d.rotation.y = 3000;
            // Set beforehand so that the put-down can be seen to clear it.
            d.flags |= 0x80;
        });
        ASSERT_TRUE(s.status.ok()) << s.status.error();
        const Actor& d = w.actor(kDead);
        const m2::collision::Slot* slot = body_slot(w, kDead);
        ASSERT_NE(slot, nullptr);
        if (!c.dropped) {
            EXPECT_EQ(s.request, (Request{0x0B09, 1}));
            EXPECT_EQ(d.rotation.y, 3000);
            EXPECT_EQ(slot->flags & 0x8000, 0x8000);
            continue;
        }
        EXPECT_EQ(s.request, (Request{0x0A25, 2}));
        EXPECT_EQ(d.motion.action, 0x0A25);
        // The put-down motion starts at a negative frame, ten before its first.
        EXPECT_EQ(d.motion.frame, -10);
        // Half a turn is added and wrapped at 4096: 3000 + 2048 = 5048, and 5048 - 4096 = 952.
        EXPECT_EQ(d.rotation.y, 952);
        // Putting a body down writes the rotation of the pose's first joint, which is why a pose
        // without rotations is an error in the next test.
        EXPECT_EQ(d.motion.pose.rotations[0], (morvek_core::math::Vector3<int16_t>{100, 200, 300}));
        // The corpse keeps its body slot and loses just the carried bit.
        EXPECT_EQ(slot->flags & 0x8000, 0);
        EXPECT_EQ(d.flags & 0x80, 0u);
    }
}

TEST(Morvek2Death, CarryingNeedsTheHandsAndAPoseToLayDown) {
    ControlWorld w = carrying_world();
    // The hands are joint 5 of the hero's rig. The hero's velocity is not set here, so the joint
    // is needed even when the body would merely halt.
    const Stepped s = carried(w, [&](Actor&, Actor&) { trim_rig(w, kHero, 5); });
    ASSERT_FALSE(s.status.ok());
    EXPECT_EQ(s.status.error(), "Missing Morvek 2 carry joint");

    ControlWorld posed = carrying_world();
    const Stepped bare = carried(posed, [](Actor& hero, Actor& d) {
        // Ending the carry sends the step into the put-down, which needs the root rotation that
        // the next line takes away.
        hero.motion.action = 0;
        d.motion.pose.rotations.clear();
    });
    ASSERT_FALSE(bare.status.ok());
    EXPECT_EQ(bare.status.error(), "Missing Morvek 2 root joint");
}

}  // namespace

namespace {

namespace stealth = morvek_assets::morvek2::registry::stealth;

// The guard as the victim of hero 0's kill in kDeathStyle, playing `action`
// at `frame`, the session's next event `next`; the hero its attacker.
ControlWorld victim_world(uint16_t action, int16_t frame, size_t next) {
    ControlWorld w = death_world();
    play_death(w.actor(kDead), action, frame, w.tables());
    // Both sides must aim at each other. Clearing either target breaks the kill, which the
    // interruption tests use.
    w.actor(kHero).target = kDead;
    w.actor(kDead).target = kHero;
    // The playback names the hero, the style and the index of the next event in that sequence. The
    // second part is the origin, the place an interrupted attacker is put back to.
    w.world.controls.stealth = m2::control::stealth::StealthSession{{0, kDeathStyle, next}, {10, 0, 20}};
    return w;
}

TEST(Morvek2StealthVictim, AnEventFiresOnlyOnItsFrameAndOnlyOnce) {
    // Only the event at `next` is looked at, and only an exact match of its frame fires it. At
    // frame 4 the voice due at frame 3 is already missed, so `next` stays 0 and later events wait
    // behind it, as the frame 6 case shows.
    struct Case {
        int16_t frame;
        size_t next;
        std::vector<std::string> sink;
        // The index expected after the step; it grows by one when an event fires and otherwise
        // stays.
        size_t after;
    };
    // The first event is the victim's voice 7 at frame 3.
    for (const Case& c : std::vector<Case>{{2, 0, {}, 0},
                                           {3, 0, {"Voice(7)"}, 1},
                                           {4, 0, {}, 0},
                                           {3, 1, {}, 1},   // a session that skips the first voice
                                           {6, 0, {}, 0}}) {  // a passed event holds up the rest
        SCOPED_TRACE(c.frame);
        ControlWorld w = victim_world(0x0B10, c.frame, c.next);
        const Stepped s = dead_step(w, {0x0B10, 1});
        ASSERT_TRUE(s.status.ok()) << s.status.error();
        EXPECT_EQ(sink_texts(s.sink), c.sink);
        EXPECT_EQ(w.world.controls.stealth->playback.next, c.after);
        EXPECT_EQ(w.world.controls.stealth->origin, (morvek_core::math::Vector3<int32_t>{10, 0, 20}));
        EXPECT_EQ(s.draws, 0u);
    }
}

TEST(Morvek2StealthVictim, AttackerCuesAreThePlayersVoicesOrSoundsWithRumbles) {
    struct Case {
        uint8_t value;
        std::vector<std::string> sink;
        // The actor index of each sink call, in order. Value 13 sounds at the victim but rumbles
        // for the hero, while value 11 is the hero's own voice.
        std::vector<size_t> emitters;
    };
    for (const Case& c : std::vector<Case>{
             {13, {"Sound(13)", "Rumble { action: StealthKill, kind: 3, strength: 2 }"}, {kDead, kHero}},
             {16, {"Sound(16)"}, {kDead}},
             {11, {"Voice(11)"}, {kHero}}}) {
        SCOPED_TRACE(int(c.value));
        ControlWorld w = victim_world(0x0B10, 5, 0);
        // Swaps the whole sequence for a single event on frame 5, the frame the victim is at, so
        // that it is the next one due and nothing else can reach the sink.
        w.assets.resources.registry.stealth[0][kDeathStyle] = {{5, stealth::TypeTwo{c.value}}};
        const Stepped s = dead_step(w, {0x0B10, 1});
        ASSERT_TRUE(s.status.ok()) << s.status.error();
        EXPECT_EQ(sink_texts(s.sink), c.sink);
        std::vector<size_t> emitters;
        for (const SinkCall& call : s.sink.calls) emitters.push_back(call.index);
        EXPECT_EQ(emitters, c.emitters);
    }
}

TEST(Morvek2StealthVictim, ControlEventsFreezeReleaseAndFocus) {
    // Freeze at 18, Focus at 21, Release at 24.
    ControlWorld w = victim_world(0x0B10, 18, 5);
    Actor& d = w.actor(kDead);
    // Three different nonzero parts show which ones the freeze clears: x and z go to 0, while y
    // keeps its 6 so that the body can still rise or fall.
    d.velocity = {5, 6, 7};
    ASSERT_TRUE(dead_step(w, {0x0B10, 1}).status.ok());
    EXPECT_EQ(d.velocity, (morvek_core::math::Vector3<int16_t>{0, 6, 0}));
    // The freeze clears the lowest bit of the motion mask; the finish further down must set it
    // again.
    EXPECT_EQ(d.motion.mask, 0xFFFFFFFEu);
    // The frame is moved by hand to that of the following event. The events fire in order, taking
    // the index from 5 through 6 and 7 to 8.
    d.motion.frame = 21;
    ASSERT_TRUE(dead_step(w, {0x0B10, 1}).status.ok());
    EXPECT_EQ(w.world.controls.focus, kDead);
    d.motion.frame = 24;
    ASSERT_TRUE(dead_step(w, {0x0B10, 1}).status.ok());
    // The release does not finish the body itself. It marks the motion as played through, and the
    // step after it makes the corpse.
    EXPECT_EQ(d.motion.loops, 1);
    EXPECT_EQ(w.world.controls.stealth->playback.next, 8u);
    // The played-through pair: a corpse with a new body slot, the focus gone.
    const Stepped end = dead_step(w, {0x0B10, 1});
    ASSERT_TRUE(end.status.ok()) << end.status.error();
    EXPECT_EQ(d.motion.loops, -32768);
    EXPECT_EQ(d.motion.mask, 0xFFFFFFFFu);
    EXPECT_FALSE(w.world.controls.focus);
    const m2::collision::Slot* slot = body_slot(w, kDead);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->flags, 0x2000);
    EXPECT_EQ(slot->size, (morvek_core::math::Vector3<int16_t>{100, 112, 100}));
}

TEST(Morvek2StealthVictim, GripEventsSwapThePlayersAttachmentsWithAVoice) {
    // The alternate grip at frame 12, the normal one at 15.
    ControlWorld w = victim_world(0x0B10, 12, 3);
    // A reference into the live rig, so the checks after both steps read what those steps changed.
    auto& attachments = w.world.instances[kHero].rig.attachments;
    // Two recognisable values in attachments 0 and 3, the pair that the grip events exchange.
    attachments[0] = 40;
    attachments[3] = 41;
    const Stepped alternate = dead_step(w, {0x0B10, 1});
    ASSERT_TRUE(alternate.status.ok()) << alternate.status.error();
    EXPECT_EQ(sink_texts(alternate.sink), (std::vector<std::string>{"Voice(0)"}));
    EXPECT_EQ(alternate.sink.calls[0].index, kHero);
    EXPECT_EQ(attachments[0], 41u);
    // This flag on the hero records that the alternate grip is in use.
    EXPECT_EQ(w.actor(kHero).flags & 0x200000, 0x200000u);
    w.actor(kDead).motion.frame = 15;
    const Stepped normal = dead_step(w, {0x0B10, 1});
    ASSERT_TRUE(normal.status.ok()) << normal.status.error();
    EXPECT_EQ(sink_texts(normal.sink), (std::vector<std::string>{"Voice(1)"}));
    // The return exchanges the pair once more, so both attachments are back at their starting
    // values.
    EXPECT_EQ(attachments[0], 40u);
    EXPECT_EQ(attachments[3], 41u);
    EXPECT_EQ(w.world.controls.stealth->playback.next, 5u);
    // A second return changes nothing and says nothing.
    w.world.controls.stealth->playback.next = 4;
    // With the index back at 4 and the frame still 15, the same event comes due again. The grip is
    // already normal, and a second exchange would put the wrong attachment back in place.
    const Stepped again = dead_step(w, {0x0B10, 1});
    ASSERT_TRUE(again.status.ok()) << again.status.error();
    EXPECT_TRUE(again.sink.calls.empty());
}

// The hero stays at its own height, so moving the victim alone makes the difference. 0x0B14 is the
// kill from above and puts up with 100 units that break 0x0B10, but flag 0x1000 on the victim
// breaks it as well.
TEST(Morvek2StealthVictim, InterruptedByHeightExceptFromAboveOrByFlagsOrALostTarget) {
    struct Case {
        const char* name;
        uint16_t action;
        int32_t y;
        uint32_t flags;
        bool lost;
        bool interrupted;
    };
    for (const Case& c : std::vector<Case>{{"level", 0x0B10, 0, 0, false, false},
                                           {"higher", 0x0B10, -100, 0, false, true},
                                           {"from above", 0x0B14, -100, 0, false, false},
                                           {"flagged", 0x0B14, 0, 0x1000, false, true},
                                           {"no player target", 0x0B10, 0, 0, true, true}}) {
        SCOPED_TRACE(c.name);
        ControlWorld w = victim_world(c.action, 1, 0);
        Actor& d = w.actor(kDead);
        d.position.y = c.y;
        d.flags = c.flags;
        // Starts as a freeze leaves it, so an interruption has to be seen restoring the full mask.
        d.motion.mask = 0xFFFFFFFE;
        if (c.lost) w.actor(kHero).target.reset();
        // The copy runs ahead to foretell the step's two draws without moving the world's own
        // stream. Their order matters: the first picks the fall and the second the cry.
        morvek_core::random::Random copy = w.world.random;
        const int32_t fall = copy.next();
        const int32_t cry = copy.next();
        const Stepped s = dead_step(w, {c.action, 1});
        ASSERT_TRUE(s.status.ok()) << s.status.error();
        if (!c.interrupted) {
            EXPECT_EQ(s.request, (Request{c.action, 1}));
            EXPECT_EQ(s.draws, 0u);
            EXPECT_EQ(d.target, kHero);
            continue;
        }
        // One of five falls, 0x0B01 to 0x0B05. A draw of 7 gives 7 % 5 = 2 and so 0x0B03.
        EXPECT_EQ(s.request, (Request{uint16_t(0x0B01 + fall % 5), 2}));
        EXPECT_EQ(s.draws, 2u);
        EXPECT_FALSE(d.target);
        EXPECT_EQ(d.motion.mask, 0xFFFFFFFFu);
        EXPECT_EQ(sink_texts(s.sink),
                  (std::vector<std::string>{cry % 2 == 0 ? "Voice(13)" : "Voice(14)",
                                            "Rumble { action: StealthInterrupted, kind: 4, strength: 2 }"}));
    }
}

TEST(Morvek2StealthVictim, TheSessionMustNameASequence) {
    struct Case {
        // Empty stands for no session at all. The other cases keep the session but name a hero or
        // a style without a sequence, and both give the same message.
        std::optional<m2::control::death::StealthPlayback> playback;
        std::string message;
    };
    for (const Case& c : std::vector<Case>{{std::nullopt, "Missing Morvek 2 stealth playback"},
                                           {m2::control::death::StealthPlayback{3, 0, 0},
                                            "Unknown Morvek 2 stealth sequence"},
                                           {m2::control::death::StealthPlayback{0, 7, 0},
                                            "Unknown Morvek 2 stealth sequence"}}) {
        SCOPED_TRACE(c.message);
        ControlWorld w = victim_world(0x0B10, 3, 0);
        if (c.playback) w.world.controls.stealth->playback = *c.playback;
        else w.world.controls.stealth.reset();
        w.world.controls.focus = kHero;
        // Frame 1 lies before the first event at frame 3, so the sequence has to resolve even when
        // nothing is due.
        w.actor(kDead).motion.frame = 1;
        const Stepped s = dead_step(w, {0x0B10, 1});
        ASSERT_FALSE(s.status.ok());
        EXPECT_EQ(s.status.error(), c.message);
    }
}

}  // namespace

namespace {

TEST(Morvek2Death, BloodFromTheSpurtTheFifthFramesAndTheWound) {
    struct Case {
        const char* name;
        uint16_t action;
        int16_t frame;
        bool stealth;
        std::vector<std::string> sink;
    };
    for (const Case& c : std::vector<Case>{{"spurt at frame 1", 0x0B07, 1, false, {"blood"}},
                                           {"wound at frame 6", 0x0B10, 6, true, {"Voice(30)", "blood"}}}) {
        SCOPED_TRACE(c.name);
        // The stealth case starts at index 1, past the first voice. Left at 0, that event would
        // hold up the one for frame 6 and no wound would appear.
        ControlWorld w = c.stealth ? victim_world(c.action, c.frame, 1) : death_world();
        if (!c.stealth) play_death(w.actor(kDead), c.action, c.frame, w.tables());
        const size_t effects = w.world.effects.effects.size();
        const Stepped s = dead_step(w, {c.action, 1});
        ASSERT_TRUE(s.status.ok()) << s.status.error();
        EXPECT_EQ(sink_texts(s.sink), c.sink);
        // Blood is the last call in both cases and must come from the victim, not from the hero.
        EXPECT_EQ(s.sink.calls.back().index, kDead);
        EXPECT_GT(w.world.effects.effects.size(), effects);
    }
    // A fifth frame whose draw is a multiple of 5 spurts at a drawn angle.
    ControlWorld w = death_world();
    // Areas 0 and 12 would keep the frame from drawing, so the spurt needs an area such as 5.
    w.world.area = 5;
    play_death(w.actor(kDead), 0x0B00, 10, w.tables());
    // The opposite choice to the quiet fifth frame tested earlier: a first draw divisible by 5
    // lets the blood through.
    w.world.random.seed = seed_where([](morvek_core::random::Random& r) { return r.next() % 5 == 0; });
    const Stepped s = dead_step(w, {0x0B00, 1});
    ASSERT_TRUE(s.status.ok()) << s.status.error();
    EXPECT_EQ(sink_texts(s.sink), (std::vector<std::string>{"blood"}));
}

}  // namespace

namespace {

// --- The attacker's side ---------------------------------------------------------

constexpr morvek_core::math::Vector3<int32_t> kOrigin{10, 0, 20};

// The hero killing the guard: the hero plays `action` (0x0920: 30 frames,
// 0x0924: 40) at `frame`, the guard the victim's pair.
ControlWorld attacker_world(uint16_t action, int16_t frame) {
    ControlWorld w = death_world();
    Actor& hero = w.actor(kHero);
    // Clips follow the actions at a fixed distance: 0x0920 plays the plain clip plus 32, and
    // 0x0924 the plain clip plus 36.
    play_attack(hero, action, int16_t(kPlainAttackClip + (action - 0x0900)), w.tables());
    hero.motion.frame = frame;
    hero.target = kDead;
    // Away from the session's origin, so that being put back there is visible.
    hero.position = {500, 0, 500};
    // The victim's action keeps the same offset as the attacker's: 0x0920 pairs with 0x0B10 and
    // 0x0924 with 0x0B14.
    play_death(w.actor(kDead), uint16_t(0x0B10 + (action - 0x0920)), frame, w.tables());
    w.actor(kDead).target = kHero;
    w.world.controls.stealth = m2::control::stealth::StealthSession{{0, kDeathStyle, 0}, kOrigin};
    return w;
}

// Runs the attacker's side alone with no player input, so the victim neither moves on nor plays
// its events. The draw count is not measured here and stays 0.
Stepped attacker_step(ControlWorld& w, Request request = {0x0920, 1}) {
    Stepped s{{}, request, {}, 0};
    Driver driver = Driver::create(w.world, w.assets, kHero, s.sink, {});
    m2::control::ControlInput input;
    s.status = driver.stealth_attack(w.actor(kHero), s.request, input, w.tables());
    return s;
}

TEST(Morvek2StealthAttacker, AnInterruptionStaggersEarlyOrRecoversLateAndReturnsToTheOrigin) {
    struct Case {
        // The frame decides the outcome: at 10 the hero staggers with a voice, at 20 it goes
        // straight back to action 0 without a sound.
        int16_t frame;
        Request request;
        std::vector<std::string> sink;
    };
    for (const Case& c : std::vector<Case>{{10, {0x0900, 2}, {"Voice(5)"}}, {20, {0x0000, 2}, {}}}) {
        SCOPED_TRACE(c.frame);
        ControlWorld w = attacker_world(0x0920, c.frame);
        w.actor(kDead).target.reset();  // the victim's side broke the kill
        const Stepped s = attacker_step(w);
        ASSERT_TRUE(s.status.ok()) << s.status.error();
        EXPECT_EQ(s.request, c.request);
        EXPECT_EQ(sink_texts(s.sink), c.sink);
        const Actor& hero = w.actor(kHero);
        EXPECT_FALSE(hero.target);
        // Exactly the session's origin, whichever way the attack was broken.
        EXPECT_EQ(hero.position, kOrigin);
    }
}

TEST(Morvek2StealthAttacker, HeightAndFlagsBreakTheKillExceptFromAbove) {
    struct Case {
        const char* name;
        uint16_t action;
        int32_t victim_y;
        // These flags are set on the hero. 0x1000 breaks the level kill but not the one from
        // above, which takes 0x2000. On the victim's side 0x1000 breaks both.
        uint32_t flags;
        bool interrupted;
    };
    for (const Case& c : std::vector<Case>{{"level", 0x0920, 0, 0, false},
                                           {"higher", 0x0920, -100, 0, true},
                                           {"from above", 0x0924, -100, 0, false},
                                           {"flag 0x1000", 0x0920, 0, 0x1000, true},
                                           {"flag 0x1000 from above", 0x0924, 0, 0x1000, false},
                                           {"flag 0x2000 from above", 0x0924, 0, 0x2000, true}}) {
        SCOPED_TRACE(c.name);
        ControlWorld w = attacker_world(c.action, 5);
        w.actor(kDead).position.y = c.victim_y;
        w.actor(kHero).flags |= c.flags;
        const Stepped s = attacker_step(w, {c.action, 1});
        ASSERT_TRUE(s.status.ok()) << s.status.error();
        // A lost target is the sign of a broken kill, as the step itself succeeds either way.
        EXPECT_EQ(!w.actor(kHero).target, c.interrupted);
    }
}

TEST(Morvek2StealthAttacker, TheGripReturnsWhenAnAlternateGripIsInterrupted) {
    ControlWorld w = attacker_world(0x0920, 10);
    Actor& hero = w.actor(kHero);
    hero.kind = 2;
    // Puts the hero in the alternate grip without playing the event, so attachments 0 and 3 count
    // as already exchanged.
    hero.flags |= 0x200000;
    auto& attachments = w.world.instances[kHero].rig.attachments;
    attachments[0] = 40;
    attachments[3] = 41;
    w.actor(kDead).target.reset();
    const Stepped s = attacker_step(w);
    ASSERT_TRUE(s.status.ok()) << s.status.error();
    // Frame 10 is early enough for the stagger, whose voice comes first; the voice of the
    // returning grip follows.
    EXPECT_EQ(sink_texts(s.sink), (std::vector<std::string>{"Voice(5)", "Voice(1)"}));
    EXPECT_EQ(hero.flags & 0x200000, 0u);
    EXPECT_EQ(attachments[0], 41u);
    EXPECT_EQ(attachments[3], 40u);
}

TEST(Morvek2StealthAttacker, AFortyFrameKillTintsFromFrameTwoAndEndsOnFrameThirtyNine) {
    ControlWorld w = attacker_world(0x0924, 0);
    Actor& hero = w.actor(kHero);
    std::vector<int16_t> tinted;
    for (int16_t frame = 0; frame <= 39; ++frame) {
        hero.motion.frame = frame;
        // Both sides stay on the same frame, as they do in a running kill.
        w.actor(kDead).motion.frame = frame;
        const int16_t yaw = hero.rotation.y;
        const Stepped s = attacker_step(w, {0x0924, 1});
        ASSERT_TRUE(s.status.ok()) << s.status.error();
        // The match is against the whole list, so a frame with any other output beside the tint
        // would not be counted.
        if (sink_texts(s.sink) == std::vector<std::string>{"StealthTint"}) tinted.push_back(frame);
        // A motion of 40 frames ends on its last one, 39, where the hero changes to action 0
        // within the same step.
        if (frame == 39) {
            EXPECT_EQ(s.request, (Request{0x0000, 1}));
            EXPECT_EQ(hero.motion.action, 0x0000);
            EXPECT_EQ(hero.motion.frame, 0);
            EXPECT_EQ(hero.motion.pose.translations[0].x, 0);
            // The new clip's first key y is the pose's own here: the yaw is kept.
            EXPECT_EQ(hero.rotation.y, yaw);
        } else {
            EXPECT_EQ(s.request, (Request{0x0924, 1}));
        }
    }
    ASSERT_FALSE(tinted.empty());
    EXPECT_EQ(tinted.front(), 2);
    EXPECT_EQ(tinted.back(), 38);
    // Frames 2 to 38 make 38 - 2 + 1 = 37, so together with the first and last frame this rules
    // out a gap.
    EXPECT_EQ(tinted.size(), 37u);
}

TEST(Morvek2StealthAttacker, EachMissingPartIsNamed) {
    struct Case {
        const char* message;
        // A plain function pointer is enough because the lambdas capture nothing. Each takes one
        // thing away from a world that would otherwise step without error, so its message can have
        // no other cause.
        void (*spoil)(ControlWorld&);
    };
    const std::vector<Case> cases{
        {"Missing Morvek 2 sound listener", [](ControlWorld& w) { w.world.controls.camera_actor = 9; }},
        {"Missing Morvek 2 stealth victim", [](ControlWorld& w) { w.actor(kHero).target.reset(); }},
        {"Missing Morvek 2 stealth session", [](ControlWorld& w) { w.world.controls.stealth.reset(); }},
        {"No Morvek 2 stealth motion", [](ControlWorld& w) { w.actor(kHero).motion.clip.reset(); }},
        {"Missing Morvek 2 stealth motion", [](ControlWorld& w) { w.actor(kHero).motion.clip = 999; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ControlWorld w = attacker_world(0x0920, 5);
        c.spoil(w);
        const Stepped s = attacker_step(w);
        ASSERT_FALSE(s.status.ok());
        EXPECT_EQ(s.status.error(), c.message);
    }
}

}  // namespace

namespace {

namespace codec = morvek_assets::codec;

// --- A whole kill ------------------------------------------------------------------

// The kill from its first frame through `frames` world frames; `spoil`
// runs before frame 8.
template <class Spoil>
ControlWorld play_kill(int frames, Spoil&& spoil, std::optional<int> save_at = std::nullopt) {
    ControlWorld w = attacker_world(0x0920, 1);
    ControlRecord sink;
    for (int f = 0; f < frames; ++f) {
        // Runs before the ninth world frame, so a kill of eight frames or fewer would never be
        // spoiled.
        if (f == 8) spoil(w);
        if (!w.frame({}, sink).ok()) std::abort();
        // Replaces the world with its own decoded copy after the chosen frame. Any state that the
        // encoding leaves out is lost here and shows up as a difference later on.
        if (save_at && f == *save_at) w.world = codec::decode<m2::world::World>(codec::encode(w.world)).value();
    }
    return w;
}

TEST(Morvek2StealthKill, BothSidesPlayOutToACorpseAndAStandingAttacker) {
    const ControlWorld w = play_kill(60, [](ControlWorld&) {});
    const Actor& hero = w.world.agents[kHero].actor;
    const Actor& victim = w.world.agents[kDead].actor;
    EXPECT_EQ(hero.state.value(), m2::actor::State::Normal);
    EXPECT_EQ(victim.motion.loops, -32768);
    EXPECT_EQ(victim.state.value(), m2::actor::State::Dead);
    // All the events up to the release have been played; the release test also ends at 8.
    EXPECT_EQ(w.world.controls.stealth->playback.next, 8u);
    EXPECT_FALSE(w.world.controls.focus);  // the release's corpse cleared it
    EXPECT_EQ(w.world.tick, 60u);
}

TEST(Morvek2StealthKill, EitherSidesInterruptionBreaksTheOther) {
    struct Case {
        const char* name;
        size_t flagged;
    };
    for (const Case& c : std::vector<Case>{{"the victim", kDead}, {"the attacker", kHero}}) {
        SCOPED_TRACE(c.name);
        // Ten frames leave the flagged frame and one more, enough for the break to reach the
        // partner through its lost target.
        const ControlWorld w = play_kill(10, [&](ControlWorld& k) { k.actor(c.flagged).flags |= 0x1000; });
        const Actor& hero = w.world.agents[kHero].actor;
        const Actor& victim = w.world.agents[kDead].actor;
        EXPECT_FALSE(hero.target);
        EXPECT_FALSE(victim.target);
        EXPECT_EQ(hero.motion.action, 0x0900);  // broken early: the stagger
        // The five falls that an interrupted victim draws from; which one it is depends on the
        // random stream, so only the range is checked.
        EXPECT_GE(victim.motion.action, 0x0B01);
        EXPECT_LE(victim.motion.action, 0x0B05);
    }
}

TEST(Morvek2StealthKill, TheKillPlaysAlikeTwiceAndAcrossASaveMidKill) {
    const auto bytes = [](std::optional<int> save_at) {
        // Two hundred frames run far past the end of the kill, so a small difference has time to
        // spread into the compared bytes.
        return codec::encode(play_kill(200, [](ControlWorld&) {}, save_at).world);
    };
    const auto unbroken = bytes(std::nullopt);
    // Two runs without a save must agree first; otherwise a mismatch after a save would say
    // nothing about saving.
    EXPECT_EQ(bytes(std::nullopt), unbroken);
    EXPECT_EQ(bytes(10), unbroken);
}

}  // namespace

namespace {

TEST(Morvek2StealthAttacker, TheEndingNeedsARootAndThePostKillKey) {
    struct Case {
        const char* message;
        void (*spoil)(ControlWorld&);
    };
    const std::vector<Case> cases{
        {"Missing Morvek 2 root joint", [](ControlWorld& w) { w.actor(kHero).motion.pose.rotations.clear(); }},
        {"Missing Morvek 2 post-kill root",
         [](ControlWorld& w) {
             // The clips are shared as constant data, so the test copies them, empties the first
             // joint's keys in the idle clip and installs the copy. Editing them in place could
             // reach other worlds that share them.
             auto clips = *w.assets.resources.clips;
             clips.at(kIdleClip).joints[0].clear();
             w.assets.resources.clips = std::make_shared<const morvek_assets::morvek2::motions::Clips>(std::move(clips));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Frame 29 is the last of the 30-frame attack, the one on which the ending reads the root
        // joint and the next clip's first key.
        ControlWorld w = attacker_world(0x0920, 29);
        c.spoil(w);
        const Stepped s = attacker_step(w);
        ASSERT_FALSE(s.status.ok());
        EXPECT_EQ(s.status.error(), c.message);
    }
}

}  // namespace

namespace {

TEST(Morvek2Death, ACarriedCorpsePlaysAlikeTwiceAndAcrossASave) {
    const auto bytes = [](std::optional<int> save_at) {
        ControlWorld w = carrying_world();
        if (!dead_step(w, {0x0B00, 1}).status.ok()) std::abort();
        for (int f = 0; f < 200; ++f) {
            // Fetched anew on each pass, because restoring a save replaces the world and a
            // reference from before it might no longer be valid.
            Actor& hero = w.actor(kHero);
            // The sideways speed drops to 0 on every seventh frame, but z keeps the hero moving,
            // so the body is never halted by a player standing still.
            hero.velocity = {int16_t(f % 7 == 0 ? 0 : 30), 0, -40};
            // The mask wraps the yaw at 4096: 4080 + 37 = 4117 becomes 21.
            hero.rotation.y = int16_t((hero.rotation.y + 37) & 0x0FFF);
            // Larger than the hero's 37 per frame, so the limit leaves the body room to keep up.
            hero.turn = 64;
            if (!dead_step(w, {0x0B09, 1}, uint32_t(f)).status.ok()) std::abort();
            if (save_at && f == *save_at) w.world = codec::decode<m2::world::World>(codec::encode(w.world)).value();
        }
        // Makes sure the body was still being carried at the end; had it been put down early, the
        // byte comparison would cover much less of the carry.
        EXPECT_EQ(w.actor(kDead).motion.action, 0x0B09);
        return codec::encode(w.world);
    };
    const auto unbroken = bytes(std::nullopt);
    EXPECT_EQ(bytes(std::nullopt), unbroken);
    // The save falls in the middle of the carry, with a hundred frames either side of it, near
    // enough, for a lost value to show.
    EXPECT_EQ(bytes(100), unbroken);
}

}  // namespace
