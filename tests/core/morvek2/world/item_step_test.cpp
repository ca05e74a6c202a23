/*
 * Steps a small world that holds hand-made item entries and checks what each frame leaves behind:
 * ages, flight values, collision slots, sounds, quads and error messages. A test builds its own
 * ItemStepWorld, inserts item states, and keeps the model number that insert returns as the key
 * for finding the entry again. One call of advance is one frame, and a ControlRecord gathers the
 * sink's calls across the frames of a run. Table order matters in several tests, since entries are
 * stepped oldest first and new ones go to the end. The ItemFrame tests go through update_items
 * instead, which returns the frame's output together with the aiming reticle.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "assets/codec.h"
#include "core/morvek2/items/items.h"
#include "core/morvek2/world/update/items.h"
#include "core/morvek2/world/world.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::world {
namespace {

namespace codec = morvek_assets::codec;
namespace it = morvek_core::morvek2::items;
using morvek_core::math::Vector3;
using morvek_test::ControlRecord;
using morvek_test::ItemStepWorld;
using morvek_test::kItemGuard;
using morvek_test::kItemLane;
using morvek_test::kItemOtherGuard;
using morvek_test::kItemPlayer;

// The texts of the sink's calls, in order.
std::vector<std::string> sink_heard(const ControlRecord& sink) { return morvek_test::sink_texts(sink); }
// Counts whole-text matches, so a sound counts only when its id and all three coordinates agree.
size_t times_heard(const ControlRecord& sink, const std::string& what) {
    const std::vector<std::string> texts = sink_heard(sink);
    return size_t(std::count(texts.begin(), texts.end(), what));
}
// Spells a positioned sound the way sink_texts renders it. The two must agree to the character:
// with any difference in spacing or field names, times_heard would find nothing, and a check that
// expects zero calls would pass without proving anything.
std::string step_sound(int id, const Vector3<int32_t>& at) {
    return "SoundPosition { id: " + std::to_string(id) + ", position: Vector3 { x: " + std::to_string(at.x) +
           ", y: " + std::to_string(at.y) + ", z: " + std::to_string(at.z) + " } }";
}

// Finds an entry's state by its model number with a linear search. A missing entry aborts the test
// program and an entry of another kind makes std::get throw, so a test that expects removal asks
// w.entry for null instead. The reference points into the entry table, so fetch it again after
// each advance, which may add, remove or move entries.
template <class K>
K& kind_state(ItemStepWorld& w, size_t model) {
    for (it::Entry& e : w.world.items.entries)
        if (e.model == model) return std::get<K>(e.state);
    std::abort();
}

// Only the age differs between tests. A powder that starts a step at age 30 survives it with age
// 31; one that starts at 31 is removed.
it::powder::Powder lying_powder(int32_t age) {
    it::powder::Powder p;
    p.owner = kItemPlayer;
    p.position = {3000, 0, kItemLane};
    p.age = age;
    return p;
}

// A blade in flight above the floor, straight up at `speed`.
it::projectile::Projectile flying_blade(it::projectile::Kind kind, uint64_t owner, int32_t speed) {
    it::projectile::Projectile p;
    p.kind = kind;
    p.owner = owner;
    // In order: position, velocity, gravity, speed, floor height and whether it is in water.
    // Negative y is up. A blade's velocity is a direction in which 4096 stands for one, and the
    // speed scales it: at speed 500 the first step goes from y -1000 to y -1500.
    p.flight = {{5000, -1000, kItemLane}, {0, -4096, 0}, 0, speed, 0, false};
    // The model starts where the flight does, so the two agree before the first step.
    p.transform.translation = p.flight.position;
    p.phase = it::projectile::Phase::Flying;
    return p;
}

// The age picks the part of the grenade's life under test: 1 is a grenade still on its way, 256
// one that has just gone off and whose blast is about to grow.
it::grenade::Grenade live_grenade(const it::flight::Flight& flight, int32_t age) {
    it::grenade::Grenade g;
    g.owner = kItemGuard;
    g.flight = flight;
    g.transform.translation = flight.position;
    g.phase = it::projectile::Phase::Flying;
    g.age = age;
    g.visible = true;
    return g;
}

// ---- The loop ------------------------------------------------------------------

TEST(ItemStep, EmptyTableDrawsNothing) {
    ItemStepWorld w = ItemStepWorld::create();
    ControlRecord sink;
    // The whole generator is compared afterwards, not just a result, because one needless draw
    // would shift the random sequence for everything stepped later.
    const random::Random before = w.world.random;
    ItemOutput frame;
    ASSERT_TRUE(w.advance(sink, frame).ok());
    EXPECT_EQ(w.world.random, before);
    EXPECT_TRUE(sink.calls.empty());
    EXPECT_TRUE(frame.quads.empty());
    EXPECT_FALSE(frame.fade);
}

// The spent powder stands directly before the other one. If the loop erased it and still moved its
// index on, the second would slide into the freed place, be passed over and keep age 5 instead of
// reaching 6.
TEST(ItemStep, RemovingAnEntryDoesNotSkipTheNext) {
    ItemStepWorld w = ItemStepWorld::create();
    const size_t spent = w.insert(lying_powder(31));
    const size_t next = w.insert(lying_powder(5));
    ControlRecord sink;
    ASSERT_TRUE(w.advance(sink).ok());
    EXPECT_EQ(w.entry(spent), nullptr);
    ASSERT_NE(w.entry(next), nullptr);
    EXPECT_EQ(kind_state<it::powder::Powder>(w, next).age, 6);
    // The freed model goes back to the table's free list.
    ASSERT_EQ(w.world.items.free.size(), 1u);
    EXPECT_EQ(w.world.items.free[0].model, spent);
}

// Frame 31 leaves the powder in the table with age 31; the step after that finds it spent and
// removes it.
TEST(ItemStep, PowderLastsThirtyOneFrames) {
    ItemStepWorld w = ItemStepWorld::create();
    const size_t model = w.insert(lying_powder(0));
    ControlRecord sink;
    for (int frame = 1; frame <= 31; ++frame) {
        ASSERT_TRUE(w.advance(sink).ok());
        ASSERT_NE(w.entry(model), nullptr) << frame;
    }
    ASSERT_TRUE(w.advance(sink).ok());
    EXPECT_EQ(w.entry(model), nullptr);
}

TEST(ItemStep, BlastsIntoAFullTableEvictTheOldestAndAdvanceTheSameFrame) {
    ItemStepWorld w = ItemStepWorld::create();
    std::vector<size_t> powders;
    // Stops one short of the limit so that the fire breath takes the last place. The table is then
    // exactly full and each blast has to push out an entry to get in.
    for (size_t n = 0; n + 1 < it::kMaxEntries; ++n) powders.push_back(w.insert(lying_powder(0)));
    it::fire::Breath breath;
    breath.owner = kItemPlayer;
    breath.position = {5000, 0, kItemLane};
    breath.age = 2;  // spawns its first three blasts this frame
    // Inserted last, the breath is the newest entry, so the evictions hit powders and not the
    // breath itself. Three entries leave at the front while the loop stands on the breath, which
    // moves it down three places; the loop's index has to follow, or the blasts behind it would
    // miss their first step.
    const size_t fire = w.insert(breath);
    ControlRecord sink;
    ASSERT_TRUE(w.advance(sink).ok());

    const auto& entries = w.world.items.entries;
    ASSERT_EQ(entries.size(), it::kMaxEntries);
    // The three oldest powders made room (their models now carry the
    // blasts), the others each advanced once.
    for (size_t n = 0; n < powders.size(); ++n) {
        const it::Entry* e = w.entry(powders[n]);
        ASSERT_NE(e, nullptr) << n;
        // Looking up the old model numbers still finds entries here, because the models freed by
        // the evicted powders were handed straight to the blasts.
        if (n < 3) {
            EXPECT_TRUE(std::holds_alternative<it::fire::Blast>(e->state)) << n;
        } else {
            ASSERT_NE(e, nullptr) << n;
            EXPECT_EQ(std::get<it::powder::Powder>(e->state).age, 1) << n;
        }
    }
    EXPECT_EQ(std::get<it::fire::Breath>(w.entry(fire)->state).age, 3);
    // The blasts are the newest entries and each grew once this frame.
    for (size_t n = it::kMaxEntries - 3; n < it::kMaxEntries; ++n) {
        const auto* blast = std::get_if<it::fire::Blast>(&entries[n].state);
        ASSERT_NE(blast, nullptr) << n;
        EXPECT_EQ(blast->age, 1) << n;
        EXPECT_EQ(blast->owner, kItemPlayer);
    }
}

// ---- Blades --------------------------------------------------------------------

TEST(ItemStep, ShurikenSinksFasterOnceItsSpeedIsDownTo250) {
    // The blade loses 1 speed a frame: 500 at the start, 250 after frame 250, with gravity still
    // 0. From then on gravity gains 2 a frame, so frame 251 leaves speed 249 and gravity 2, and
    // frame 253 leaves speed 247 and gravity 6.
    ItemStepWorld w = ItemStepWorld::create();
    const size_t model = w.insert(flying_blade(it::projectile::Kind::Shuriken, kItemGuard, 500));
    ControlRecord sink;
    for (int frame = 1; frame <= 250; ++frame) {
        ASSERT_TRUE(w.advance(sink).ok());
        ASSERT_EQ(kind_state<it::projectile::Projectile>(w, model).flight.gravity, 0) << frame;
    }
    for (int frame = 251; frame <= 253; ++frame) {
        ASSERT_TRUE(w.advance(sink).ok());
        const auto& p = kind_state<it::projectile::Projectile>(w, model);
        EXPECT_EQ(p.flight.gravity, 2 * (frame - 250)) << frame;
        EXPECT_EQ(p.flight.speed, 500 - frame) << frame;
        // The spin adds 227 a frame and wraps as a signed 16-bit angle. At frame 251 the sum is
        // 56977, which reads as -8559.
        EXPECT_EQ(p.rotation[1], int16_t((227 * frame) & 0xFFFF)) << frame;
    }
}

TEST(ItemStep, BladeRunningOutOfSpeedStrikesAndThePlayersRaisesTheAlert) {
    struct Case {
        const char* name;
        uint64_t owner;
        int16_t alert;
    };
    // Speed 1 drops to 0 in the very first step, so one frame shows the strike. The owner is the
    // only difference between the cases: the player's blade sets the alert to 302 >> 1, which is
    // 151, and the guard's leaves it at 0.
    for (const Case& c : {Case{"player's", kItemPlayer, 302 >> 1}, Case{"guard's", kItemGuard, 0}}) {
        ItemStepWorld w = ItemStepWorld::create();
        const size_t model = w.insert(flying_blade(it::projectile::Kind::Shuriken, c.owner, 1));
        ControlRecord sink;
        ASSERT_TRUE(w.advance(sink).ok()) << c.name;
        const auto& p = kind_state<it::projectile::Projectile>(w, model);
        EXPECT_EQ(p.flight.speed, 0) << c.name;
        EXPECT_EQ(p.flight.gravity, 2) << c.name;
        EXPECT_FALSE(p.trail) << c.name;
        // Comparing the full list also proves that the strike makes no other call to the sink. The
        // sound is placed where the step left the blade, not where it started.
        EXPECT_EQ(sink_heard(sink), std::vector<std::string>{step_sound(48, p.flight.position)}) << c.name;
        EXPECT_FALSE(w.world.effects.effects.empty()) << c.name;  // the impact
        EXPECT_EQ(w.world.ai.global.perception.alert.remaining, c.alert) << c.name;
    }
}

TEST(ItemStep, BladeStopsAtBodiesButItsThrowers) {
    struct Case {
        const char* name;
        size_t toucher;
        bool stays;
    };
    // Both cases touch the same guard's blade with a body. The thrower's own is ignored, since a
    // blade leaving the hand may still overlap it; anyone else's removes the blade with sound 50.
    for (const Case& c : {Case{"thrower", kItemGuard, true}, Case{"another", kItemOtherGuard, false}}) {
        ItemStepWorld w = ItemStepWorld::create();
        const size_t model = w.insert(flying_blade(it::projectile::Kind::Shuriken, kItemGuard, 500));
        w.touch(model, {w.body(c.toucher)});
        ControlRecord sink;
        ASSERT_TRUE(w.advance(sink).ok()) << c.name;
        EXPECT_EQ(w.entry(model) != nullptr, c.stays) << c.name;
        // The expected height is -1000 - 500, one full step above the start, so the blade moves
        // before its contacts are handled.
        EXPECT_EQ(times_heard(sink, step_sound(50, {5000, -1000 - 500, kItemLane})), c.stays ? 0u : 1u) << c.name;
    }
}

TEST(ItemStep, LandedShurikenRestsAndKunaiIsGone) {
    for (const auto kind : {it::projectile::Kind::Shuriken, it::projectile::Kind::Kunai}) {
        ItemStepWorld w = ItemStepWorld::create();
        it::projectile::Projectile p = flying_blade(kind, kItemGuard, 300);
        // From y -100, a step of 300 downward would end at 200, below the floor at 0, so the blade
        // lands within a single frame.
        p.flight.position.y = -100;
        p.flight.velocity = {0, 4096, 0};  // down onto the floor at 0
        p.trail = true;
        const size_t model = w.insert(p);
        ControlRecord sink;
        ASSERT_TRUE(w.advance(sink).ok());
        if (kind == it::projectile::Kind::Kunai) {
            EXPECT_EQ(w.entry(model), nullptr);
            continue;
        }
        // A resting shuriken stays in the table but stops acting as a weapon: its trail ends, its
        // collision slot loses the flag bits in 0x4040 and its owner, and the scene model is put
        // where the flight ended.
        const auto& rest = kind_state<it::projectile::Projectile>(w, model);
        EXPECT_EQ(rest.phase, it::projectile::Phase::Resting);
        EXPECT_FALSE(rest.trail);
        const collision::Slot* own = w.world.collision.get(model);
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(own->flags & 0x4040, 0);
        EXPECT_FALSE(own->owner);
        EXPECT_EQ(w.world.scene.models[model].local.translation, rest.flight.position);
    }
}

// ---- Grenades ------------------------------------------------------------------

TEST(ItemStep, GrenadeLandingWithSpeedBounces) {
    ItemStepWorld w = ItemStepWorld::create();
    // A downward velocity of 200 from y -100 crosses the floor at 0 in this step, and the speed of
    // 100 is what makes the grenade bounce instead of coming to rest.
    const it::flight::Flight thrown{{5000, -100, kItemLane}, {40, 200, -60}, 16, 100, 0, false};
    const size_t model = w.insert(live_grenade(thrown, 1));
    // Where the flight alone leaves it.
    it::flight::Flight alone = thrown;
    // The rehearsal works on copies of the flight and of the terrain cursor, so it cannot disturb
    // the state that the real step starts from.
    terrain::Cursor cursor = w.world.cursor;
    const auto landed = alone.advance(false, w.world.stage_collision, cursor, w.assets.resources.math);
    ASSERT_TRUE(landed.ok());
    ASSERT_EQ(landed->status, it::flight::Outcome::Landed);
    ControlRecord sink;
    ASSERT_TRUE(w.advance(sink).ok());
    const it::flight::Flight& f = kind_state<it::grenade::Grenade>(w, model).flight;
    EXPECT_EQ(f.speed, 50);
    // The vertical part is halved first and negated afterwards. The order shows on odd values: 201
    // gives -100 this way, while negating first would give -101, because the shift rounds down.
    EXPECT_EQ(f.velocity, (Vector3<int32_t>{alone.velocity.x >> 1, -(alone.velocity.y >> 1), alone.velocity.z >> 1}));
    EXPECT_EQ(f.gravity, 16);
    EXPECT_EQ(kind_state<it::grenade::Grenade>(w, model).phase, it::projectile::Phase::Flying);
}

TEST(ItemStep, GrenadeAtRestExplodesOnBit16Or17AndNeverInWater) {
    struct Case {
        const char* name;
        int32_t x;
        bool water;
        bool bits;
        bool explodes;
        uint64_t draws;
    };
    // The water case has the explosive bits set on purpose: the grenade still must not go off, and
    // must not even draw a number.
    const Case cases[] = {
        {"dry, bits set", 5000, false, true, true, 1},
        {"dry, bits clear", 5000, false, false, false, 1},
        {"in water", 15000, true, true, false, 0},
    };
    for (const Case& c : cases) {
        ItemStepWorld w = ItemStepWorld::create();
        // Looks for a seed whose next draw leaves bits 16 and 17 (mask 0x30000) in the wanted
        // state. Testing after r.next() matters, since the step checks the generator after its own
        // draw, not before.
        w.world.random = random::Random(morvek_test::seed_where([&](random::Random& r) {
            r.next();
            return ((r.seed & 0x30000) != 0) == c.bits;
        }));
        const int32_t floor = c.water ? morvek_test::kItemBed : 0;
        // Speed 0, with 100 of downward velocity from 50 above the floor: the grenade reaches the
        // ground in this step with no speed left to bounce.
        const it::flight::Flight resting{{c.x, floor - 50, kItemLane}, {0, 100, 0}, 0, 0, floor, c.water};
        const size_t model = w.insert(live_grenade(resting, 1));
        const uint64_t calls = w.world.random.calls;
        ControlRecord sink;
        ASSERT_TRUE(w.advance(sink).ok()) << c.name;
        const auto& g = kind_state<it::grenade::Grenade>(w, model);
        // Only a lower bound, because a grenade that goes off may draw more numbers for its
        // effects. The cases that stay quiet check the exact count further down.
        EXPECT_EQ(w.world.random.calls - calls >= c.draws, true) << c.name;
        const collision::Slot* own = w.world.collision.get(model);
        ASSERT_NE(own, nullptr) << c.name;
        // The slot loses its owner once the grenade has come to rest, whether or not it then goes
        // off.
        EXPECT_FALSE(own->owner) << c.name;
        if (c.explodes) {
            EXPECT_EQ(g.age, 256) << c.name;
            EXPECT_NE(own->flags & 0x0100, 0) << c.name;
            EXPECT_EQ(times_heard(sink, step_sound(51, g.flight.position)), 1u) << c.name;
        } else {
            EXPECT_EQ(g.phase, it::projectile::Phase::Resting) << c.name;
            // Coming to rest sets the age from 1 back to 0.
            EXPECT_EQ(g.age, 0) << c.name;
            EXPECT_EQ(own->flags & 0x4000, 0) << c.name;
            EXPECT_EQ(w.world.random.calls - calls, c.draws) << c.name;
            EXPECT_TRUE(sink.calls.empty()) << c.name;
        }
    }
}

TEST(ItemStep, GrenadeBlastGrowsFourFramesThenGoes) {
    ItemStepWorld w = ItemStepWorld::create();
    const it::flight::Flight high{{5000, -3000, kItemLane}, {0, 0, 0}, 0, 0, 0, false};
    const size_t model = w.insert(live_grenade(high, 256));
    // The slot number is looked up while the grenade exists. The fourth step removes the entry,
    // and its last size of 2048 can then be read only through the slot itself.
    const size_t slot = *w.world.collision.index(model);
    ControlRecord sink;
    for (const int16_t size : {512, 1024, 1536, 2048}) {
        ASSERT_TRUE(w.advance(sink).ok());
        EXPECT_EQ(w.world.collision.slots[slot].size, (Vector3<int16_t>{size, size, size}));
    }
    EXPECT_EQ(w.entry(model), nullptr);
    // Growing is silent: sound 51 belongs to the step that sets the age to 256, and this grenade
    // starts past it.
    EXPECT_TRUE(sink.calls.empty());
}

TEST(ItemStep, EachBodyTouchingAGrenadeSetsItOff) {
    ItemStepWorld w = ItemStepWorld::create();
    // With no velocity, gravity or speed the grenade hangs at y -3000, so contacts alone can set
    // it off and the sound's position is known in advance.
    const it::flight::Flight high{{5000, -3000, kItemLane}, {0, 0, 0}, 0, 0, 0, false};
    const size_t model = w.insert(live_grenade(high, 1));
    w.touch(model, {w.body(kItemGuard), w.body(kItemOtherGuard)});
    ControlRecord sink;
    ASSERT_TRUE(w.advance(sink).ok());
    // Two sounds for two bodies: the step goes through all contacts and does not stop once the
    // first has set the grenade off.
    EXPECT_EQ(times_heard(sink, step_sound(51, high.position)), 2u);
    EXPECT_EQ(kind_state<it::grenade::Grenade>(w, model).age, 256);
}

// ---- Darts and spells ------------------------------------------------------------

TEST(ItemStep, DartGoesTheFrameItPassesTheViewDistance) {
    ItemStepWorld w = ItemStepWorld::create();
    it::dart::Dart d;
    d.owner = kItemGuard;
    d.flight = {{5000, -1000, kItemLane}, {0, 0, 10}, 0, 700, 0, false};
    // The distance grows by the speed of 700 a step: 14600 becomes 15300, then 16000, then 16700.
    // The limit of 16,000 is still allowed, so the third step removes the dart.
    d.distance = 15300 - 700;
    const size_t model = w.insert(d);
    ControlRecord sink;
    ASSERT_TRUE(w.advance(sink).ok());
    ASSERT_NE(w.entry(model), nullptr);
    EXPECT_EQ(kind_state<it::dart::Dart>(w, model).distance, 15300);
    ASSERT_TRUE(w.advance(sink).ok());
    ASSERT_NE(w.entry(model), nullptr);  // 16,000: not beyond
    ASSERT_TRUE(w.advance(sink).ok());
    EXPECT_EQ(w.entry(model), nullptr);
}

TEST(ItemStep, InvisibilityEndsWithTheScriptAndStillFadesThatFrame) {
    struct Case {
        const char* name;
        uint32_t age;
        uint8_t hidden;
        uint16_t script;
    };
    // A spell cancelled on its first frame is over and visible; one cancelled
    // right after full invisibility hides its owner once more.
    for (const Case& c : {Case{"first frame", 0, 0, 0}, Case{"after 60", 60, kInstanceHidden, 2}}) {
        ItemStepWorld w = ItemStepWorld::create();
        // The player starts out hidden in both cases, so a visible player in the first case shows
        // that ending the spell really clears the state.
        w.world.instances[kItemPlayer].instance_state = kInstanceHidden;
        // A script value of 0 is what cancels the spell. In the second case the step sets it to 2
        // again, as reaching full invisibility does.
        w.world.script = 0;
        const size_t model = w.insert(it::invisibility::Invisibility{kItemPlayer, c.age, true});
        ControlRecord sink;
        ItemOutput frame;
        ASSERT_TRUE(w.advance(sink, frame).ok()) << c.name;
        EXPECT_EQ(w.entry(model), nullptr) << c.name;
        EXPECT_EQ(w.world.instances[kItemPlayer].instance_state, c.hidden) << c.name;
        EXPECT_EQ(w.world.script, c.script) << c.name;
        // The entry is already gone from the table, yet its quad is still in this frame's output.
        ASSERT_EQ(frame.quads.size(), 1u) << c.name;
        EXPECT_EQ(frame.quads[0].position, w.world.agents[kItemPlayer].actor.position) << c.name;
        EXPECT_EQ(frame.quads[0].colour, (std::array<uint8_t, 3>{0x80, 0x80, 0x80})) << c.name;
    }
}

TEST(ItemStep, InvisibilityHidesAtSixtyAndDrawsUntilSeventy) {
    ItemStepWorld w = ItemStepWorld::create();
    // A nonzero script keeps the spell running; with 0 the first step would end it.
    w.world.script = 1;
    const size_t model = w.insert(it::invisibility::Invisibility{kItemPlayer, 58, true});
    ControlRecord sink;
    size_t quads = 0;
    for (int frame = 0; frame < 14; ++frame) {
        // A fresh output for each frame, so the sum counts each frame's quads once. Ages 59 to 69
        // make 11.
        ItemOutput out;
        ASSERT_TRUE(w.advance(sink, out).ok());
        quads += out.quads.size();
    }
    // Ages 59 to 69 draw; 60 hides and takes the script.
    EXPECT_EQ(quads, 11u);
    EXPECT_EQ(w.world.instances[kItemPlayer].instance_state, kInstanceHidden);
    EXPECT_EQ(w.world.script, 2);
    const auto& spell = kind_state<it::invisibility::Invisibility>(w, model);
    // 58 plus 14 steps: the spell goes on ageing after it has stopped drawing, and with the script
    // at 2 it stays in the table.
    EXPECT_EQ(spell.age, 72u);
    EXPECT_FALSE(spell.trail);
}

// ---- Messages -----------------------------------------------------------------

TEST(ItemStep, MissingPartsAreReported) {
    struct Case {
        const char* name;
        void (*set_up)(ItemStepWorld& w);
        const char* message;
    };
    const Case cases[] = {
        {"grapple hand",
         [](ItemStepWorld& w) {
             // Leaves joints 0 to 10, too few to reach the hand that the hook hangs from.
             w.world.instances[kItemPlayer].rig.joints.resize(11);
             it::grapple::Grapple hook;
             w.insert(hook);
         },
         "Missing Morvek 2 grapple hand"},
        {"invisibility joint",
         [](ItemStepWorld& w) {
             w.world.instances[kItemPlayer].rig.joints.resize(14);
             w.world.script = 1;
             w.insert(it::invisibility::Invisibility{kItemPlayer, 10, true});
         },
         "Missing Morvek 2 invisibility joint"},
        {"projectile collider",
         [](ItemStepWorld& w) {
             const size_t model = w.insert(flying_blade(it::projectile::Kind::Shuriken, kItemGuard, 500));
             // Removed only after insert, which had set the collider up, so the table still holds
             // an entry whose slot is gone.
             w.world.collision.remove(model);
         },
         "Missing Morvek 2 projectile collider"},
        {"projectile contact",
         [](ItemStepWorld& w) { w.touch(w.insert(flying_blade(it::projectile::Kind::Kunai, kItemGuard, 300)), {999}); },
         "Missing Morvek 2 projectile contact"},
        {"grenade contact",
         [](ItemStepWorld& w) {
             w.touch(w.insert(live_grenade({{5000, -3000, kItemLane}, {}, 0, 0, 0, false}, 1)), {999});
         },
         "Missing Morvek 2 grenade contact"},
        {"grenade collider",
         [](ItemStepWorld& w) {
             // Age 256 matters here: the growing blast writes its size into the collision slot and
             // therefore needs it.
             w.world.collision.remove(w.insert(live_grenade({{5000, -3000, kItemLane}, {}, 0, 0, 0, false}, 256)));
         },
         "Missing Morvek 2 grenade collider"},
        {"dart contact",
         [](ItemStepWorld& w) {
             it::dart::Dart d;
             d.flight = {{5000, -1000, kItemLane}, {0, 0, 10}, 0, 700, 0, false};
             w.touch(w.insert(d), {999});
         },
         "Missing Morvek 2 dart contact"},
        {"rice collider",
         [](ItemStepWorld& w) {
             it::rice::Rice r;
             r.owner = kItemPlayer;
             r.flight = {{5000, 0, kItemLane}, {0, 0, 0}, 0, 0, 0, false};
             w.world.collision.remove(w.insert(r));
         },
         "Missing Morvek 2 rice collider"},
    };
    for (const Case& c : cases) {
        ItemStepWorld w = ItemStepWorld::create();
        c.set_up(w);
        ControlRecord sink;
        const morvek_assets::Status status = w.advance(sink);
        ASSERT_FALSE(status.ok()) << c.name;
        EXPECT_EQ(status.error(), c.message) << c.name;
    }
}

// ---- Determinism ------------------------------------------------------------------

// One of every kind whose step is built here or lands with the placed
// items, a resurrection with an attacker, a fire breath about to spawn,
// rice and a marker for the guards, over 300 frames.
ItemStepWorld busy_items() {
    ItemStepWorld w = ItemStepWorld::create();
    // Keeps the invisibility spell alive; with script 0 its first step would end it.
    w.world.script = 1;
    // Taken by value, because the ages are changed below and the state is then moved into the
    // table.
    for (it::State s : morvek_test::every_item_kind()) {
        if (std::holds_alternative<it::arrow::Arrow>(s) || std::holds_alternative<it::smoke::Smoke>(s) ||
            std::holds_alternative<it::sleep_bomb::SleepBomb>(s) || std::holds_alternative<it::cloud::Cloud>(s))
            continue;
        if (auto* r = std::get_if<it::resurrection::Resurrection>(&s)) r->age = 0;
        if (auto* b = std::get_if<it::fire::Breath>(&s)) b->age = 0;
        w.insert(std::move(s));
    }
    for (const size_t slot : {kItemPlayer, kItemGuard, kItemOtherGuard}) w.body(slot);
    return w;
}

// What two runs are compared by: the encoded world after the last frame, the sink's calls over all
// frames in order, and the number of quads in each frame.
struct BusyRun {
    std::vector<uint8_t> world;
    std::vector<std::string> sink;
    std::vector<size_t> quads;
};

// Runs the world for the given number of frames. With restore_at set, the world is encoded and
// decoded just before that frame's step: for 150, frames 0 to 149 run on the first world and frame
// 150 is the first on the restored one. The sink and the assets carry on unchanged.
BusyRun run_busy(ItemStepWorld w, int frames, std::optional<int> restore_at = std::nullopt) {
    ControlRecord sink;
    BusyRun run;
    for (int frame = 0; frame < frames; ++frame) {
        if (restore_at && frame == *restore_at) {
            auto restored = codec::decode<World>(codec::encode(w.world));
            if (!restored.ok()) ADD_FAILURE() << restored.error();
            w.world = std::move(restored).value();
        }
        ItemOutput out;
        const morvek_assets::Status status = w.advance(sink, out);
        // ADD_FAILURE instead of an ASSERT, which would return without a value and so works only
        // in functions returning void.
        if (!status.ok()) ADD_FAILURE() << frame << ": " << status.error();
        run.quads.push_back(out.quads.size());
    }
    run.world = codec::encode(w.world);
    run.sink = sink_heard(sink);
    return run;
}

TEST(ItemStep, BusyTableRunsAlikeTwiceAndAcrossASave) {
    const BusyRun first = run_busy(busy_items(), 300);
    const BusyRun second = run_busy(busy_items(), 300);
    EXPECT_EQ(first.world, second.world);
    EXPECT_EQ(first.sink, second.sink);
    EXPECT_EQ(first.quads, second.quads);
    // Without any calls, the comparisons of the sinks would hold trivially.
    EXPECT_FALSE(first.sink.empty());
    // State that affects the step but is lost in encoding would show here as different world bytes
    // or different calls.
    const BusyRun restored = run_busy(busy_items(), 300, 150);
    EXPECT_EQ(restored.world, first.world);
    EXPECT_EQ(restored.sink, first.sink);
}

}  // namespace
}  // namespace morvek_core::morvek2::world

// ---- The items' frame ------------------------------------------------------------

namespace morvek_core::morvek2::world {
namespace {

// Aiming along the open floor, away from any ledge: the reticle locks for
// ordinary aiming, but not for the hook, which finds no ledge ahead.
TEST(ItemFrame, HookAimsOnlyWhileItIsSelectedAndNotTheBandage) {
    struct Case {
        const char* name;
        bool bandage;
        // Item 0 is a real choice, the hook, so having nothing selected needs its own value and
        // cannot be written as 0.
        std::optional<uint8_t> selected;
        bool locked;
    };
    const Case cases[] = {
        {"hook", false, 0, false},
        {"bandage over the hook", true, 0, true},
        {"nothing selected", false, std::nullopt, true},
        {"shuriken", false, 4, true},
    };
    for (const Case& c : cases) {
        ItemStepWorld w = ItemStepWorld::create();
        w.world.camera.mode = 20;
        // Eye and look share x and y, so the view runs level along z, 900 above the floor.
        w.world.camera.eye = {3000, -900, kItemLane};
        w.world.camera.look = {3000, -900, 9000};
        w.world.controls.hud.bandage_selected = c.bandage;
        inventory::Inventory& held = w.world.agents[kItemPlayer].actor.inventory;
        // The bandage case keeps the hook selected in the inventory, so a locked reticle there
        // shows that the bandage flag takes precedence.
        held.selected = c.selected ? std::optional<inventory::Item>{inventory::Item{*c.selected}} : std::nullopt;
        ControlRecord sink;
        const auto frame = w.world.update_items(w.assets, sink);
        ASSERT_TRUE(frame.ok()) << c.name << ": " << frame.error();
        ASSERT_TRUE(frame->reticle) << c.name;
        EXPECT_EQ(frame->reticle->locked, c.locked) << c.name;
    }
}

TEST(ItemFrame, NoItemAndNoAimingGiveAnEmptyFrame) {
    ItemStepWorld w = ItemStepWorld::create();
    // Mode 0 is not an aiming mode, unlike the 20 used above, so no reticle is made and the aim
    // stays in phase 0.
    w.world.camera.mode = 0;
    ControlRecord sink;
    const auto frame = w.world.update_items(w.assets, sink);
    ASSERT_TRUE(frame.ok()) << frame.error();
    EXPECT_TRUE(frame->quads.empty());
    EXPECT_FALSE(frame->reticle);
    EXPECT_FALSE(frame->fade);
    EXPECT_EQ(w.world.items.aim.phase, 0);
}

TEST(ItemFrame, FadingSpellAndPlayerWithoutJoints) {
    ItemStepWorld w = ItemStepWorld::create();
    w.world.script = 1;
    // The spell belongs to the guard, so taking the player's joints away later leaves its owner
    // whole, and the error of the second call comes from the player's missing root joint.
    w.insert(it::invisibility::Invisibility{kItemGuard, 10, true});
    ControlRecord sink;
    const auto frame = w.world.update_items(w.assets, sink);
    ASSERT_TRUE(frame.ok()) << frame.error();
    EXPECT_EQ(frame->quads.size(), 1u);
    w.world.instances[kItemPlayer].rig.joints.clear();
    const auto broken = w.world.update_items(w.assets, sink);
    ASSERT_FALSE(broken.ok());
    EXPECT_EQ(broken.error(), "Missing Morvek 2 root joint");
}

}  // namespace
}  // namespace morvek_core::morvek2::world
