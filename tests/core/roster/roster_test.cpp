/*
 * Exercises the roster that owns the actors: a list of slots, the `live` update order, at most one
 * slot reserved while its actor is out for an update, and the `retired` slots waiting to be
 * emptied. An update takes an actor out, may detach it, and puts it back; begin_tick then clears
 * what was retired. The searches, reinforcements and editor placement are checked on top of that
 * bracket, mostly by comparing whole rosters before and after. The last tests store rosters,
 * refuse inconsistent ones and replay a script across a saved state.
 */
#include "core/roster/roster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "assets/codec.h"
#include "assets/codec_json.h"
#include "assets/json_read.h"
#include "assets/wrap.h"
#include "core/actor/context.h"
#include "core/collision.h"
#include "tests/support/actor_world.h"
#include "tests/support/math_tables.h"
#include "tests/support/printers.h"

namespace morvek_core::roster {
namespace {

using actor::Actor;
using morvek_test::ActorWorld;
namespace t = morvek_test;
namespace codec = morvek_assets::codec;

// These are indexes into world.assets.characters and are compared with Actor::definition. They are
// not kinds: a guard has kind kGuardKind but definition 1.
constexpr size_t kGuardDefinition = 1;
constexpr size_t kCitizenDefinition = 6;

// The parameter order is z first, unlike the vector, so spot(3000) is {kFloorX, 0, 3000}.
Vector3<int32_t> spot(int32_t z, int32_t x = t::kFloorX) { return {x, 0, z}; }

// A world with one actor of each kind, in slots 0, 1, ...
void cast(ActorWorld& world, std::initializer_list<int16_t> kinds) {
    // Actors stand 500 apart along z, the first at 1000, so the third is at 2000.
    int32_t z = 1000;
    for (int16_t kind : kinds) {
        const auto made = world.spawn(kind, spot(z));
        // A failed assertion here returns from this helper alone; the calling test carries on with
        // fewer actors than it asked for.
        ASSERT_TRUE(made.ok()) << made.error();
        z += 500;
    }
}

// The scene models of an actor that hold a collision body.
size_t bodies(const ActorWorld& world, const Actor& a) {
    size_t n = 0;
    // Weapons keep their scene model outside a.models, so they are added to a copy of the list.
    // The lookup below uses at(), which throws on an index past the scene, so the actor's models
    // must still be there.
    std::vector<size_t> models = a.models;
    for (const auto& w : a.weapons)
        if (w) models.push_back(w->model);
    for (size_t m : models)
        if (world.scene.models.at(m).slot) ++n;
    return n;
}

// ---------------------------------------------------------------------------
// Slots and the update bracket

TEST(Roster, SpawnSkipsTheReservedSlotAndReusesOthers) {
    ActorWorld world;
    cast(world, {t::kGuardKind, t::kGuardKind, t::kGuardKind});
    auto ctx = world.context();
    // Slot 1 is now empty but reserved. A search for the first empty slot alone would return it,
    // and the spawned actor would then collide with the one coming back.
    Actor out = world.roster.take(1).value();
    EXPECT_EQ(world.roster.free_slot(), 3u);
    EXPECT_EQ(world.roster.spawn(t::kGuardKind, spot(4000), 0, ctx).value(), 3u);
    EXPECT_FALSE(world.roster.slots[1].has_value());
    EXPECT_EQ(world.roster.slots[3]->id, 3u);
    ASSERT_TRUE(world.roster.restore(std::move(out)).ok());
    // Entry 1 never left `live` while its actor was out, so restoring does not change the update
    // order.
    EXPECT_EQ(world.roster.live, (std::vector<size_t>{0, 1, 2, 3}));

    // Removal moves the last entry into the gap, turning {0, 1, 2, 3} into {0, 3, 2}. The citizen
    // then reuses slot 1 but is appended to `live`, so it updates last.
    ASSERT_TRUE(world.roster.remove(1, ctx).ok());
    EXPECT_EQ(world.roster.spawn(t::kCitizenKind, spot(4500), 0, ctx).value(), 1u);
    EXPECT_EQ(world.roster.slots.size(), 4u) << "slots never shrink and an empty one is reused";
    EXPECT_EQ(world.roster.live, (std::vector<size_t>{0, 3, 2, 1}));
}

TEST(Roster, FailedSpawnChangesNothing) {
    struct Case {
        const char* name;
        int16_t kind;
        const char* error;
    };
    // Each kind fails at a different point of building an actor: looking up the definition,
    // finding the body, starting the first motion.
    for (const Case c : {Case{"no definition", 99, "Missing actor definition"},
                         Case{"no body", t::kNoModelKind, "Missing actor model"},
                         Case{"no first motion", t::kNoIdleKind, "Actor has no initial motion"}}) {
        SCOPED_TRACE(c.name);
        ActorWorld world;
        cast(world, {t::kGuardKind, t::kGuardKind});
        auto ctx = world.context();
        // Leaves an empty slot in the middle for the spawn to pick, so a slot filled too early
        // would show in the comparison as well as one appended at the end.
        ASSERT_TRUE(world.roster.remove(0, ctx).ok());
        const Roster before = world.roster;
        EXPECT_EQ(world.roster.spawn(c.kind, spot(3000), 0, ctx).error(), c.error);
        EXPECT_EQ(world.roster, before);
        // spawn_with picks the slot and passes its number to the builder. An error from the
        // builder comes back unchanged, and the picked slot stays empty.
        const auto built = world.roster.spawn_with([](size_t) -> Result<Actor> {
            return morvek_assets::fail("builder refused");
        });
        EXPECT_EQ(built.error(), "builder refused");
        EXPECT_EQ(world.roster, before);
    }
}

TEST(Roster, BracketMisuseAnswersWithMessages) {
    ActorWorld world;
    cast(world, {t::kGuardKind, t::kGuardKind});
    auto ctx = world.context();
    // This refusal must not reserve anything, or the take of slot 0 on the next line would fail.
    EXPECT_EQ(world.roster.take(5).error(), "Actor no longer exists");
    Actor out = world.roster.take(0).value();
    // One actor can be out at a time. While slot 0 is reserved, a second take fails the same way
    // for an occupied slot and for the reserved one.
    EXPECT_EQ(world.roster.take(1).error(), "assertion failed: self.reserved.is_none()");
    EXPECT_EQ(world.roster.take(0).error(), "assertion failed: self.reserved.is_none()");
    EXPECT_EQ(world.roster.get(0), nullptr);
    EXPECT_EQ(world.roster.get(9), nullptr);
    EXPECT_EQ(world.roster.get_mut(9), nullptr);
    // A put-back is matched by the actor's id against the reserved slot: id 1 is refused while 0
    // is out, which keeps it from overwriting either slot.
    EXPECT_EQ(world.roster.restore(world.roster.slots[1]->clone()).error(), "Actor 1 was not taken out of the roster");
    // A slot number past the end is an error, while removing an empty slot inside the list
    // succeeds without doing anything.
    EXPECT_EQ(world.roster.remove(2, ctx).error(), "Missing roster slot 2");
    // remove_detached works on an actor already out of its slot; one still in the roster has to go
    // through remove.
    EXPECT_EQ(world.roster.remove_detached(*world.roster.get_mut(1), ctx).error(),
              "Actor 1 was not taken out of the roster");
    ASSERT_TRUE(world.roster.restore(std::move(out)).ok());
    EXPECT_EQ(world.roster.take(0).ok(), true) << "the slot is usable again";
}

TEST(Roster, TakenActorKeepsItsPlaceWhileTheSlotsGrow) {
    ActorWorld world;
    cast(world, {t::kGuardKind, t::kGuardKind});
    auto ctx = world.context();
    const Actor* listed = world.roster.get(1);
    Held out = world.roster.take(1).value();
    // References to an actor therefore stay valid across take and restore, as the address is that
    // of the actor itself and not of its slot.
    EXPECT_EQ(&*out, listed) << "the holder moves, not the actor";
    EXPECT_FALSE(world.roster.slots[1].has_value());
    // Spawns during the update grow the slot list past its capacity.
    const size_t capacity = world.roster.slots.capacity();
    // Growing the list past its old capacity makes the vector reallocate and move its slots. If
    // the actors lived directly in the vector, the pointer in `listed` would dangle after this
    // loop.
    while (world.roster.slots.size() <= capacity)
        ASSERT_TRUE(world.roster.spawn(t::kCitizenKind, spot(4000), 0, ctx).ok());
    EXPECT_EQ(&*out, listed);
    ASSERT_TRUE(world.roster.restore(std::move(out)).ok());
    EXPECT_EQ(world.roster.get(1), listed);
    EXPECT_EQ(world.roster.restore(Held()).error(), "No actor to put back into the roster");
}

TEST(Roster, HeldSlotStoresAsAnOption) {
    ActorWorld world;
    cast(world, {t::kGuardKind});
    const Actor& a = world.actor(0);
    // `full` holds its own copy of the actor, while a default Held is empty.
    const Held full = a, empty;
    // Held must have the same bytes and JSON as an optional actor, so stored rosters do not depend
    // on how a slot holds its actor. An empty one is null in JSON.
    EXPECT_EQ(codec::encode(full), codec::encode(std::optional<Actor>(a)));
    EXPECT_EQ(codec::encode(empty), codec::encode(std::optional<Actor>()));
    EXPECT_EQ(codec::to_json(full), codec::to_json(std::optional<Actor>(a)));
    EXPECT_EQ(codec::to_json(empty), codec::Json(nullptr));
    EXPECT_EQ(codec::decode<Held>(codec::encode(full)).value(), full);
    EXPECT_EQ(codec::decode<Held>(codec::encode(empty)).value(), empty);
    EXPECT_EQ(codec::read_json<Held>(std::string_view(codec::compact(codec::to_json(full)))).value(), full);
    EXPECT_EQ(codec::read_json<Held>(std::string_view("null")).value(), empty);

    // Copies are deep, as the slots of a copied roster must be.
    Held copy = full;
    copy->health = int16_t(a.health + 1);
    EXPECT_NE(copy, full);
    EXPECT_EQ(full->health, a.health);
    EXPECT_NE(&*copy, &*full);
    // Assigning an empty holder has to drop the actor that `copy` owned, not leave the old one in
    // place.
    copy = empty;
    EXPECT_EQ(copy, empty);
    EXPECT_NE(copy, full);
}

TEST(Roster, ActorsViewAnswersFromBothPlaces) {
    ActorWorld world;
    cast(world, {t::kGuardKind, t::kCitizenKind});
    Actor out = world.roster.take(1).value();
    // The view pairs the roster with the actor that is out, so a lookup of slot 1 gives the very
    // object being updated and not a copy. Without the second member, as in `alone`, that slot
    // answers null.
    Actors view{world.roster, &out};
    EXPECT_EQ(view.get(1), &out);
    EXPECT_EQ(view.get_mut(0), world.roster.get_mut(0));
    EXPECT_EQ(view.get(2), nullptr);
    const Actors alone{world.roster};
    EXPECT_EQ(alone.get(1), nullptr);
}

TEST(Roster, RemoveDropsBodiesWeaponsAndMovesTheLastLiveEntry) {
    ActorWorld world;
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(world.spawn(t::kGuardKind, spot(1000 + 500 * i)).ok());
    auto ctx = world.context();
    // The swaps leave `live` as {9, 3, 7} at this point, which is why the next line sets the order
    // by hand.
    for (size_t slot : {0, 1, 2, 4, 5, 6, 8}) ASSERT_TRUE(world.roster.remove(slot, ctx).ok());
    world.roster.live = {3, 7, 9};
    // A copy, because the slot is about to be emptied. Its model indexes still lead bodies() to
    // the scene entries after the removal.
    const Actor three = *world.roster.get(3);
    const size_t bodies_before = bodies(world, three);
    ASSERT_GT(bodies_before, 0u);
    ASSERT_TRUE(std::any_of(three.weapons.begin(), three.weapons.end(), [](const auto& w) { return w.has_value(); }));
    const size_t used = world.collision.used;

    // Slot 3 is first in {3, 7, 9}, so the last entry, 9, takes its place and the result is {9, 7}
    // rather than {7, 9}.
    ASSERT_TRUE(world.roster.remove(3, ctx).ok());
    EXPECT_EQ(world.roster.live, (std::vector<size_t>{9, 7})) << "slot 9 now updates before slot 7";
    EXPECT_FALSE(world.roster.slots[3].has_value());
    EXPECT_EQ(bodies(world, three), 0u);
    // The collision world must give back one entry for each body, those of the weapons included;
    // otherwise each removed actor would leave an obstacle behind.
    EXPECT_EQ(world.collision.used, used - bodies_before);
    EXPECT_EQ(world.roster.slots.size(), 10u);

    const Roster before = world.roster;
    const auto collision = world.collision;
    EXPECT_TRUE(world.roster.remove(3, ctx).ok());
    EXPECT_EQ(world.roster, before) << "an empty slot is left as it is";
    EXPECT_EQ(world.collision, collision);
}

TEST(Roster, RemoveOfABodilessActorSkipsTheBody) {
    ActorWorld world;
    cast(world, {t::kGuardKind, t::kGuardKind});
    auto ctx = world.context();
    // With no models there is no collision body to release, and the removal still has to clear the
    // slot and the `live` entry.
    world.roster.get_mut(0)->models.clear();
    ASSERT_TRUE(world.roster.remove(0, ctx).ok());
    EXPECT_EQ(world.roster.live, (std::vector<size_t>{1}));

    // The model count is the first index outside the scene. Removal reports it as an error and
    // leaves the actor in its slot.
    const size_t past = world.scene.models.size();
    world.roster.get_mut(1)->models.front() = past;
    EXPECT_EQ(world.roster.remove(1, ctx).error(),
              "Collision model " + std::to_string(past) + " outside the scene's " + std::to_string(past) + " models");
    EXPECT_TRUE(world.roster.get(1)) << "a failed removal keeps the actor";
}

TEST(Roster, DetachedActorStaysReadableUntilTheNextUpdate) {
    ActorWorld world;
    cast(world, {t::kGuardKind, t::kGuardKind, t::kGuardKind});
    auto ctx = world.context();
    world.roster.begin_tick();
    Actor out = world.roster.take(1).value();
    // Detaching releases the bodies and weapons and drops the `live` entry at once, but the actor
    // itself stays with the caller, who still has to restore it.
    ASSERT_TRUE(world.roster.remove_detached(out, ctx).ok());
    EXPECT_EQ(bodies(world, out), 0u);
    EXPECT_TRUE(std::none_of(out.weapons.begin(), out.weapons.end(), [](const auto& w) { return w.has_value(); }));
    EXPECT_EQ(world.roster.live, (std::vector<size_t>{0, 2}));
    // Because slot 1 is no longer live, putting the actor back lists it in `retired`. The slot is
    // then occupied without being updated, a state validate() accepts.
    ASSERT_TRUE(world.roster.restore(std::move(out)).ok());
    EXPECT_EQ(world.roster.retired, (std::vector<size_t>{1}));
    ASSERT_TRUE(world.roster.get(1)) << "still readable by this update's items and effects";
    EXPECT_EQ(world.roster.find(t::kGuardKind), 0u);
    EXPECT_TRUE(world.roster.validate().ok()) << world.roster.validate().error();

    EXPECT_EQ(world.roster.spawn(t::kGuardKind, spot(4000), 0, ctx).value(), 3u) << "the retired slot is not reused";
    // The start of the next update is what empties retired slots, and only then can slot 1 be
    // given out again. Anything that reads a detached actor has to do so before this call.
    world.roster.begin_tick();
    EXPECT_FALSE(world.roster.slots[1].has_value());
    EXPECT_TRUE(world.roster.retired.empty());
    EXPECT_EQ(world.roster.spawn(t::kGuardKind, spot(4500), 0, ctx).value(), 1u);
}

TEST(Roster, UpdateTakesEveryLiveActorButTheDormant) {
    ActorWorld world;
    cast(world, {t::kGuardKind, t::kGuardKind});
    world.actor(1).attribute |= actor::kDormant;
    // Copies from before the step. Comparing whole actors catches any field that an update would
    // touch on the dormant one.
    const Actor dormant = world.actor(1);
    const Actor awake = world.actor(0);
    ASSERT_TRUE(world.step().ok());
    EXPECT_EQ(world.actor(1), dormant);
    EXPECT_NE(world.actor(0), awake) << "the other actor ran";
    // Nothing may stay reserved after a step, since the next take would be refused.
    EXPECT_FALSE(world.roster.reserved.has_value());
}

// ---------------------------------------------------------------------------
// Searches

TEST(Roster, FindPrefersTheScriptIdentity) {
    ActorWorld world;
    cast(world, {t::kGuardKind, t::kGuardKind, t::kCitizenKind});
    // Once script_kind is set it replaces kind in the search: slot 0 answers to 5 and no longer to
    // 12, so find(12) goes on to slot 1. An actor without a script_kind, such as the citizen, is
    // found by its kind.
    world.actor(0).script_kind = 5;
    world.actor(0).kind = 12;
    world.actor(1).kind = 12;
    EXPECT_EQ(world.roster.find(5), 0u);
    EXPECT_EQ(world.roster.find(12), 1u);
    EXPECT_EQ(world.roster.find(t::kCitizenKind), 2u);
    EXPECT_EQ(world.roster.find(t::kGuardKind), std::nullopt);
    Actor out = world.roster.take(0).value();
    EXPECT_EQ(world.roster.find(5), std::nullopt) << "the reserved slot matches nothing";
    ASSERT_TRUE(world.roster.restore(std::move(out)).ok());
}

// The smallest distance along x at which a length reaches `target`.
int32_t reach_of(const math::Math& math, int32_t target) {
    // The length comes from a table and is approximate, so the boundary is found by counting up.
    // Stopping at the first hit means that one unit less still measures below the target.
    int32_t x = 0;
    while (math.length({x, 0, 0}) < target) ++x;
    return x;
}

TEST(Roster, NearestMeasuresBelowTheRangeAndTheReach) {
    ActorWorld world;
    cast(world, {t::kGuardKind, t::kGuardKind});
    const int32_t at_reach = reach_of(world.math, kNearestReach);
    struct Case {
        const char* name;
        int32_t dx;
        int16_t range;
        bool found;
    };
    // The distance just inside the reach as the table measures it, which need not equal at_reach -
    // 1. The range cases are built from this measured value.
    const int32_t d = world.math.length({at_reach - 1, 0, 0});
    ASSERT_LT(d, kNearestReach);
    // Both limits are exclusive: a distance equal to the range or to the reach is not found. With
    // range 0 even an actor on the same spot is missed, as 0 is not below 0.
    for (const Case c : {Case{"at the reach, wide range", at_reach, 30000, false},
                         Case{"just inside the reach", at_reach - 1, 20000, true},
                         Case{"range equal to the distance", at_reach - 1, int16_t(d), false},
                         Case{"range one above", at_reach - 1, int16_t(d + 1), true},
                         Case{"same spot, range 1", 0, 1, true}, Case{"same spot, range 0", 0, 0, false}}) {
        SCOPED_TRACE(c.name);
        Actor& asking = world.actor(0);
        asking.map.height = 0;
        asking.position = {100, 0, 100};
        // The height difference of 5000 must have no effect, since the distance is measured in x
        // and z alone.
        world.actor(1).position = {100 + c.dx, -5000, 100};
        EXPECT_EQ(world.roster.nearest(asking, c.range, world.math), c.found ? std::optional<size_t>(1) : std::nullopt);
    }
    world.actor(1).position = {100, 0, 150};
    // The target is only 50 away, so the empty result comes from the asking actor's own map
    // height, which has to be 0 for a search.
    world.actor(0).map.height = 1;
    EXPECT_EQ(world.roster.nearest(world.actor(0), 1000, world.math), std::nullopt) << "off the floor";
}

TEST(Roster, NearestSkipsWhoIsOutOfPlayAndTiesToTheEarlier) {
    struct Case {
        const char* name;
        void (*change)(Actor&);
    };
    // Each change alone takes an actor out of the search. The kind is judged by its high four
    // bits: 0x9F & 0xF0 is 0x90.
    for (const Case c : {Case{"dead", [](Actor& a) { a.status = actor::state::State::Dead; }},
                         Case{"dormant", [](Actor& a) { a.attribute |= actor::kDormant; }},
                         Case{"kind group 0x90", [](Actor& a) { a.kind = 0x9F; }},
                         Case{"negative health", [](Actor& a) { a.health = -1; }}}) {
        SCOPED_TRACE(c.name);
        ActorWorld world;
        cast(world, {t::kGuardKind, t::kGuardKind, t::kGuardKind, t::kGuardKind});
        for (size_t i = 0; i < 4; ++i) world.actor(i).position = {0, 0, 0};
        world.actor(0).map.height = 0;
        world.actor(1).position = {0, 0, 300};
        world.actor(2).position = {0, 0, -300};  // as near as slot 1, later in `live`
        world.actor(3).position = {0, 0, 500};
        // Slots 1 and 2 are both 300 away. Listing 2 before 1 tells a tie settled by `live` order
        // from one settled by slot number.
        world.roster.live = {0, 2, 1, 3};
        EXPECT_EQ(world.roster.nearest(world.actor(0), 1000, world.math), 2u) << "tie: the earlier in live";
        // With both near actors out of play the search falls back to slot 3, at 500.
        c.change(world.actor(2));
        c.change(world.actor(1));
        EXPECT_EQ(world.roster.nearest(world.actor(0), 1000, world.math), 3u);
        world.actor(1).health = 0;  // zero health is still in play
        // Undoes whichever change the case made, so slot 1 differs from an untouched actor by its
        // zero health alone.
        world.actor(1).status = actor::state::State::Normal;
        world.actor(1).attribute = 0;
        world.actor(1).kind = t::kGuardKind;
        EXPECT_EQ(world.roster.nearest(world.actor(0), 1000, world.math), 1u);
    }
    ActorWorld world;
    cast(world, {t::kGuardKind});
    world.actor(0).map.height = 0;
    EXPECT_EQ(world.roster.nearest(world.actor(0), 1000, world.math), std::nullopt) << "never itself";
}

// A larger sum of squares measures no shorter only while the table root
// grows with the sum, and a wrapped console sum has no order at all: the
// search must measure such candidates rather than pass them over.
TEST(Roster, NearestFollowsTheTableLengthWhereTheSumDoesNotOrderIt) {
    struct Case {
        const char* name;
        int32_t far_x;                  // the later candidate; the earlier one is at x 1000
        std::optional<size_t> cleared;  // a square-root entry set to 0
        bool wide;
        size_t found;
    };
    // Sum 1,210,000 reads entry 329, the wrapped sum of 46341² entry 128.
    for (const Case c : {Case{"ordered table", 1100, std::nullopt, false, 1},
                         Case{"ordered table, wide", 1100, std::nullopt, true, 1},
                         Case{"a larger sum measures shorter", 1100, 329, false, 2},
                         Case{"a larger sum measures shorter, wide", 1100, 329, true, 2},
                         Case{"a wrapped sum measures shorter", 46341, 128, false, 2},
                         Case{"no wrap in the wide length", 46341, 128, true, 1}}) {
        SCOPED_TRACE(c.name);
        morvek_assets::executable::MathTables tables = t::synthetic_math_tables();
        // A zeroed entry makes every sum that reads it measure too short, so the farther candidate
        // can win. The table is changed before Math is built from it.
        if (c.cleared) tables.square_root.at(*c.cleared) = 0;
        const math::Math math = math::Math::create(tables).value();
        ActorWorld world;
        cast(world, {t::kGuardKind, t::kGuardKind, t::kGuardKind});
        // This switch selects the wide length, in which 46341 squared does not wrap. That is why
        // the last two cases share a cleared entry and find different actors.
        world.roster.keep_all_active = c.wide;
        world.actor(0).map.height = 0;
        world.actor(0).position = {0, 0, 0};
        world.actor(1).position = {1000, 0, 0};
        world.actor(2).position = {c.far_x, 0, 0};
        const int32_t near = world.roster.distance(math, {1000, 0, 0});
        const int32_t far = world.roster.distance(math, {c.far_x, 0, 0});
        // Checks that the case really sets up the order it claims, so that a change in the tables
        // fails here and not as a puzzling search result.
        ASSERT_EQ(far < near, c.found == 2) << near << " " << far;
        EXPECT_EQ(world.roster.nearest(world.actor(0), 3000, math), c.found);
    }
}

// The search as the rules state it: every candidate measured, the first of
// the shortest kept.
std::optional<size_t> measured_nearest(const Roster& roster, const Actor& actor, int16_t range,
                                       const math::Math& math) {
    // Slow reference for Roster::nearest with no shortcuts. It has to state the same rules, so a
    // rule changed in the search must be changed here too.
    if (actor.map.height != 0) return std::nullopt;
    std::optional<size_t> best;
    int32_t best_distance = 0;
    for (size_t i : roster.live) {
        const Actor* other = roster.get(i);
        // get() gives null for an actor that is out for its update. The asking actor is skipped by
        // id, or it would find itself at distance 0.
        if (!other || i == actor.id) continue;
        if (other->status == actor::state::State::Dead || (other->attribute & actor::kDormant) ||
            (other->kind & 0xF0) == 0x90 || other->health < 0)
            continue;
        // Positions may lie at opposite ends of the 32-bit range, where plain signed subtraction
        // would overflow; the wrapping one is defined for every pair.
        const int32_t d = roster.distance(math, {morvek_assets::wrap::sub32(other->position.x, actor.position.x), 0,
                                                 morvek_assets::wrap::sub32(other->position.z, actor.position.z)});
        if (d >= range || d >= kNearestReach) continue;
        // The strict comparison keeps the first of several equal distances, which gives the tie to
        // the earlier entry in `live`.
        if (!best || d < best_distance) {
            best = i;
            best_distance = d;
        }
    }
    return best;
}

// Many random rosters, both lengths, ordered and unordered tables: crowds
// on a coarse grid (many equal lengths from different sums), spreads near
// the reach and positions over the whole 32-bit range (wrapped sums).
TEST(Roster, NearestPicksWhatMeasuringEveryCandidatePicks) {
    morvek_assets::executable::MathTables unordered = t::synthetic_math_tables();
    // Entries 329 and 128 are the ones read by the sums in the previous test, so this table also
    // has places where a larger sum measures shorter.
    unordered.square_root.at(329) = 0;
    unordered.square_root.at(128) = 0;
    const math::Math maths[] = {math::Math::create(t::synthetic_math_tables()).value(),
                                math::Math::create(unordered).value()};
    constexpr size_t kCastSize = 24;
    ActorWorld world;
    for (size_t i = 0; i < kCastSize; ++i) ASSERT_TRUE(world.spawn(t::kGuardKind, spot(1000)).ok());
    // The fixed seed repeats the same draws on every run with one standard library. The
    // distributions and std::shuffle may draw differently in another, so trial numbers are not
    // comparable between platforms.
    std::mt19937 rng(23);
    // Both ends are inclusive: pick(0, 9) == 0 is true about once in ten.
    auto pick = [&](int64_t low, int64_t high) { return std::uniform_int_distribution<int64_t>(low, high)(rng); };
    const int16_t ranges[] = {-1, 0, 1, 300, 1000, 3000, 5000, 19999, 20000, 20001, 32767};
    size_t found = 0, trials = 0;
    for (const math::Math& math : maths) {
        for (int trial = 0; trial < 6000; ++trial) {
            // The three position patterns take turns, which gives each of them 2000 of the 6000
            // trials per table.
            const int spread = trial % 3;
            for (size_t i = 0; i < kCastSize; ++i) {
                Actor& a = world.actor(i);
                // Grid points lie 250 apart from -2000 to 2000, shifted by 0 to 2 units. Different
                // sums then often measure the same, which puts the tie rule under load.
                if (spread == 0)
                    a.position = {int32_t(pick(-8, 8) * 250 + pick(0, 2)), 0, int32_t(pick(-8, 8) * 250 + pick(0, 2))};
                else if (spread == 1)
                    a.position = {int32_t(pick(-21000, 21000)), 0, int32_t(pick(-21000, 21000))};
                else
                    a.position = {int32_t(pick(INT32_MIN, INT32_MAX)), 0, int32_t(pick(INT32_MIN, INT32_MAX))};
                // Each reason to be passed over is drawn independently, so one actor may have
                // several. Health from -1 to 3 makes about one in five negative and also produces
                // the zero that still counts.
                a.map.height = pick(0, 9) == 0 ? 1 : 0;
                a.status = pick(0, 9) == 0 ? actor::state::State::Dead : actor::state::State::Normal;
                a.attribute = pick(0, 9) == 0 ? actor::kDormant : 0;
                a.kind = pick(0, 9) == 0 ? int16_t(0x93) : t::kGuardKind;
                a.health = int16_t(pick(-1, 3));
            }
            std::vector<size_t>& live = world.roster.live;
            // The previous trial cut this list short, so it goes back to 24 entries before being
            // numbered 0 to 23, shuffled and cut to a random length of at least 1. Slots left out
            // stay occupied, a state validate() would refuse but which the search has to cope
            // with.
            live.resize(kCastSize);
            std::iota(live.begin(), live.end(), size_t(0));
            std::shuffle(live.begin(), live.end(), rng);
            live.resize(size_t(pick(1, kCastSize)));
            world.roster.keep_all_active = pick(0, 1) == 1;
            // A quarter of the trials draw any range from -100 up; the rest use the fixed list,
            // which holds zero, a negative value and the 16-bit maximum.
            const int16_t range = pick(0, 3) == 0 ? int16_t(pick(-100, 32767)) : ranges[pick(0, std::size(ranges) - 1)];
            // The asking actor is drawn from all slots, so it may itself be absent from `live`.
            const Actor& asking = world.actor(size_t(pick(0, kCastSize - 1)));
            const auto expected = measured_nearest(world.roster, asking, range, math);
            // Stops at the first mismatch and names the trial, instead of reporting thousands of
            // later ones.
            ASSERT_EQ(world.roster.nearest(asking, range, math), expected)
                << "trial " << trial << " range " << range << " wide " << world.roster.keep_all_active;
            found += expected.has_value();
            ++trials;
        }
    }
    // The draw reaches both outcomes often.
    EXPECT_GT(found, trials / 4);
    // Two tables of 6000 trials make 12000, so the hits must lie between 3000 and 9000. Outside
    // that band the draws would mostly compare empty results, or never reach them.
    EXPECT_LT(found, trials * 3 / 4);
}

TEST(Roster, DistanceWrapsUnlessAllEnemiesStayActive) {
    ActorWorld world;
    // 46341 is the smallest whole number whose square overflows: 46341² is 2,147,488,281, while
    // 46340² is 2,147,395,600 and still fits.
    const Vector3<int32_t> v{46341, 0, 0};  // 46341² exceeds 2³¹ − 1
    world.roster.keep_all_active = false;
    EXPECT_EQ(world.roster.distance(world.math, v), world.math.length(v));
    world.roster.keep_all_active = true;
    EXPECT_EQ(world.roster.distance(world.math, v), world.math.length_wide(v));
    EXPECT_NE(world.math.length(v), world.math.length_wide(v));
    // The table root is approximate, hence a tolerance of one unit.
    EXPECT_NEAR(world.math.length_wide(v), 46341, 1);

    // nearest measures the same way: the wrapped length makes a far actor near.
    cast(world, {t::kGuardKind, t::kGuardKind});
    world.actor(0).map.height = 0;
    world.actor(0).position = {0, 0, 0};
    world.actor(1).position = {46341, 0, 0};
    world.roster.keep_all_active = false;
    const int32_t wrapped = world.math.length(v);
    // The expectation is worked out from the measured length, because the wrapped value depends on
    // the table.
    const bool wrapped_in_reach = wrapped >= 0 && wrapped < kNearestReach;
    EXPECT_EQ(world.roster.nearest(world.actor(0), 32767, world.math).has_value(), wrapped_in_reach);
    world.roster.keep_all_active = true;
    // The wide length is near 46341, above any 16-bit range, so nothing can be found.
    EXPECT_EQ(world.roster.nearest(world.actor(0), 32767, world.math), std::nullopt);
}

// ---------------------------------------------------------------------------
// Reinforcements

using morvek_assets::stage::imports::Reinforcement;
using Imported = morvek_assets::stage::imports::Actor;

TEST(Roster, ReinforcementFromTheStageKind) {
    ActorWorld world;
    cast(world, {t::kHeroKind});
    // The first argument of spawn_reinforcement is an index into this list: group 1 gives the
    // citizen.
    world.assets.stage_kinds = {t::kGuardKind, t::kCitizenKind};
    auto ctx = world.context();
    const size_t slot = world.roster.spawn_reinforcement(1, spot(3000), 512, ctx).value();
    EXPECT_EQ(slot, 1u);
    const Actor& a = world.actor(slot);
    EXPECT_EQ(a.kind, t::kCitizenKind);
    EXPECT_EQ(a.definition, kCitizenDefinition);
    EXPECT_EQ(a.recruitment, ai::Recruitment::Reinforcement);
    // With no script identity a plain reinforcement is found by its kind, like any actor that was
    // spawned directly.
    EXPECT_EQ(a.script_kind, std::nullopt);
    EXPECT_EQ(a.health, 30);
    EXPECT_EQ(a.rotation[1], 512);
    EXPECT_EQ(world.roster.live, (std::vector<size_t>{0, 1}));

    // The generator moves exactly as plain construction moves it.
    ActorWorld plain;
    cast(plain, {t::kHeroKind});
    auto plain_ctx = plain.context();
    ASSERT_TRUE(plain.roster.spawn(t::kCitizenKind, spot(3000), 512, plain_ctx).ok());
    // Equality covers the seed and the number of calls, so a reinforcement may not draw a single
    // extra random value. One more draw would shift everything random that follows.
    EXPECT_EQ(world.random, plain.random);
}

TEST(Roster, ReinforcementWithAnImportedRecord) {
    struct Case {
        const char* name;
        bool imported_body;
        uint16_t percent;
        int16_t max_health;  // of the stage kind's definition
        int16_t health;
    };
    // Health is a percentage held within 1 and 32767: 50% of 60 is 30, 0% becomes 1, and 250% of
    // 20000 would be 50000. With an imported body the base is that body's own definition, so 100%
    // gives the citizen's 30 and not the guard's 60.
    for (const Case c : {Case{"record without a body", false, 50, 60, 30}, Case{"none left", false, 0, 60, 1},
                         Case{"clamped above", false, 250, 20000, 32767},
                         Case{"imported body", true, 100, 60, 30}}) {
        SCOPED_TRACE(c.name);
        ActorWorld world;
        // Entry 2 of the parameters is the maximum health, so each case sets its base through the
        // guard definition.
        world.assets.characters.edit()[kGuardDefinition].parameters[2] = c.max_health;
        world.assets.stage_kinds = {t::kGuardKind, t::kGuardKind};
        Reinforcement record;
        record.spare_kind = 7;
        record.health_percent = c.percent;
        if (c.imported_body) record.actor = Imported{kCitizenDefinition, t::kCitizenKind};
        world.assets.reinforcements[0] = record;
        world.assets.characters.edit()[kGuardDefinition].kind = t::kGuardKind;
        auto ctx = world.context();
        const Actor& a = world.actor(world.roster.spawn_reinforcement(0, spot(3000), 0, ctx).value());
        // The record's spare_kind ends up as the sound kind whether or not the record brings a
        // body.
        EXPECT_EQ(a.sound_kind, 7);
        EXPECT_EQ(a.health, c.health);
        EXPECT_EQ(a.max_health, c.health);
        EXPECT_EQ(a.recruitment, ai::Recruitment::Reinforcement);
        // An imported body changes the definition and mesh, while script_kind keeps the stage's
        // guard kind, so find() still answers for the kind the scripts know.
        if (c.imported_body) {
            EXPECT_EQ(a.definition, kCitizenDefinition);
            EXPECT_EQ(a.mesh_kind, t::kCitizenKind);
            EXPECT_EQ(a.script_kind, t::kGuardKind) << "scripts see one of the stage's own guards";
        } else {
            EXPECT_EQ(a.definition, kGuardDefinition);
            EXPECT_EQ(a.script_kind, std::nullopt);
        }
    }
}

TEST(Roster, ReinforcementFailuresSpawnNothing) {
    ActorWorld world;
    cast(world, {t::kGuardKind});
    auto ctx = world.context();
    world.assets.stage_kinds = {99, t::kGuardKind};
    // Group 1 has a valid stage kind, but its record names a definition past the end. The imported
    // definition is the one looked up, so the spawn fails instead of falling back to the stage
    // kind.
    world.assets.reinforcements[1] = Reinforcement{Imported{kCitizenDefinition + 100, t::kCitizenKind}, {}, 100};
    const Roster before = world.roster;
    EXPECT_EQ(world.roster.spawn_reinforcement(0, spot(3000), 0, ctx).error(), "Missing actor definition");
    world.assets.reinforcements[0] = Reinforcement{{}, 3, 100};
    EXPECT_EQ(world.roster.spawn_reinforcement(0, spot(3000), 0, ctx).error(), "Missing actor definition")
        << "a record without a body does not replace the stage kind";
    EXPECT_EQ(world.roster.spawn_reinforcement(1, spot(3000), 0, ctx).error(), "Missing actor definition");
    // There are two stage kinds, so group 2 is the first index past the list.
    EXPECT_EQ(world.roster.spawn_reinforcement(2, spot(3000), 0, ctx).error(), "Missing reinforcement group 2");
    EXPECT_EQ(world.roster, before);
}

TEST(Roster, SpotTakenByOverlap) {
    // A guard of radius 100 beside the hero, radius 300: reach (100 + 300) / 2 + 100 / 2 = 250.
    ActorWorld world;
    cast(world, {t::kHeroKind, t::kGuardKind});
    world.actor(0).position = {1000, 0, 3000};
    // Moves the second actor 6000 away along z, so that the hero alone decides every case.
    world.actor(1).position = {1000, 0, 9000};
    struct Case {
        const char* name;
        Vector3<int32_t> at;
        int32_t height;
        bool taken;
    };
    // Touching is not overlapping. On the ground 249 is inside the reach of 250 and 250 is
    // outside. Heights grow downwards, with y at the feet: a guard at y 1799 and 1800 tall has its
    // top at -1, one unit into the hero, while at y 1800 the top is at 0 and only touches.
    for (const Case c : {Case{"inside on both axes", {1249, 0, 2751}, 1800, true},
                         Case{"250 along x", {1250, 0, 3000}, 1800, false},
                         Case{"250 along z", {1000, 0, 2750}, 1800, false},
                         Case{"-250 along x", {750, 0, 3000}, 1800, false},
                         Case{"above, just overlapping", {1000, 1 - t::kHumanHeight, 3000}, 1800, true},
                         Case{"above, touching", {1000, -t::kHumanHeight, 3000}, 1800, false},
                         Case{"below, just overlapping", {1000, 1799, 3000}, 1800, true},
                         Case{"below, touching", {1000, 1800, 3000}, 1800, false},
                         Case{"below, a short guard", {1000, 1000, 3000}, 1000, false}}) {
        SCOPED_TRACE(c.name);
        const auto taken = spot_taken(Actors{world.roster}, world.assets, c.at, 100, c.height);
        ASSERT_TRUE(taken.ok()) << taken.error();
        EXPECT_EQ(taken.value(), c.taken);
    }
    // The actor taken out for its update counts too.
    Actor out = world.roster.take(0).value();
    // With the hero out and no pointer to it, the same spot counts as free. A caller in the middle
    // of an update must pass the taken actor too, or it could place someone on top of it.
    EXPECT_FALSE(spot_taken(Actors{world.roster}, world.assets, {1000, 0, 3000}, 100, 1800).value());
    EXPECT_TRUE(spot_taken(Actors{world.roster, &out}, world.assets, {1000, 0, 3000}, 100, 1800).value());
    // An actor's size comes from its definition, so an invalid index is reported as an error and
    // not treated as a free spot.
    out.definition = 99;
    EXPECT_EQ(spot_taken(Actors{world.roster, &out}, world.assets, {1000, 0, 3000}, 100, 1800).error(),
              "Missing actor definition");
    ASSERT_TRUE(world.roster.restore(std::move(out)).ok());
}

TEST(Roster, PlacementObstacleFilter) {
    scene::Scene scene;
    const size_t solid = scene.add(0, math::Matrix::identity());
    const size_t plain = scene.add(0, math::Matrix::identity());
    // The flag marks the model as one with a collision body. `plain` is left without it and serves
    // the last case.
    scene.models[solid].flags = scene::kHasSlot;
    struct Case {
        const char* name;
        uint8_t tag;
        int16_t kind;
        std::optional<size_t> model;
        bool counts;
    };
    // A slot counts when its static bit is set, its kind is neither attack nor no-obstacle, and
    // its model exists and has the body flag. The multi-target case shows that the tag is tested
    // by bit: an extra bit beside the static one changes nothing.
    for (const Case c : {Case{"static solid body", collision::kTagStatic, 0x0004, solid, true},
                         Case{"an actor's body", 0, 0, solid, false},
                         Case{"static attack volume", collision::kTagStatic, collision::kKindAttack, solid, false},
                         Case{"static, no obstacle", collision::kTagStatic, collision::kKindNoObstacle, solid, false},
                         Case{"static, multi-target bit", collision::kTagStatic | collision::kTagMultiTarget, 0,
                              solid, true},
                         Case{"unbound", collision::kTagStatic, 0, std::nullopt, false},
                         Case{"model past the scene", collision::kTagStatic, 0, 99, false},
                         Case{"model without a body flag", collision::kTagStatic, 0, plain, false}}) {
        SCOPED_TRACE(c.name);
        collision::Slot slot;
        slot.tag = c.tag;
        slot.kind = c.kind;
        slot.model = c.model;
        EXPECT_EQ(placement_obstacle(slot, scene), c.counts);
    }
}

// ---------------------------------------------------------------------------
// The editor's placement

TEST(Roster, PlacementBuildsAnEditorActor) {
    ActorWorld world;
    cast(world, {t::kHeroKind, t::kGuardKind});
    auto ctx = world.context();
    // Frees slot 1, so the builder must receive 1 and not the next number at the end of the list.
    ASSERT_TRUE(world.roster.remove(1, ctx).ok());
    Placement p;
    p.definition = kGuardDefinition;
    p.kind = t::kGuardKind;
    p.point = spot(4000);
    p.facing = 1024;
    p.map.level = 0;
    p.map.node = world.floor_node();
    p.target_model = world.actor(0).root_model;
    p.think.idle = ai::programs::Idle::Watch;
    // The placement needs its slot number while it builds, which is why it goes through spawn_with
    // and not through spawn.
    const auto slot = world.roster.spawn_with([&](size_t s) { return p.build(s, ctx); });
    ASSERT_TRUE(slot.ok()) << slot.error();
    EXPECT_EQ(slot.value(), 1u);
    const Actor& a = world.actor(1);
    // A value of -1 differs from no value: with none, find() would fall back to kind and scripts
    // would reach this actor.
    EXPECT_EQ(a.script_kind, -1);
    EXPECT_EQ(a.previous, a.position);
    EXPECT_EQ(a.map, p.map);
    EXPECT_EQ(a.target_model, p.target_model);
    EXPECT_EQ(a.think, p.think);
    EXPECT_EQ(a.attribute & actor::kSightOn, actor::kSightOn);
    // The model's transform must already match the actor on creation, without waiting for a first
    // update.
    EXPECT_EQ(world.scene.models[a.root_model].local, a.root(world.math));
    EXPECT_EQ(world.roster.find(t::kGuardKind), std::nullopt) << "no script addresses a placed actor";

    const Roster before = world.roster;
    // The scene is outside the roster, so models left behind by a failed build would not show in
    // the roster comparison.
    const size_t scene_length = world.scene.models.size();
    p.definition = 99;
    EXPECT_EQ(world.roster.spawn_with([&](size_t s) { return p.build(s, ctx); }).error(), "Missing actor definition");
    EXPECT_EQ(world.roster, before);
    EXPECT_EQ(world.scene.models.size(), scene_length);
}

// ---------------------------------------------------------------------------
// Stored form

TEST(Roster, StoredRosterReadsBackWhole) {
    ActorWorld world;
    cast(world, {t::kHeroKind, t::kGuardKind, t::kCitizenKind, t::kDogKind});
    auto ctx = world.context();
    world.roster.keep_all_active = true;
    world.roster.reinforcement_limit = 12;
    world.roster.reinforcement_call = {4, true, true};
    // Prepares each unusual slot state at once. Removing 1 turns `live` into {0, 3, 2}, detaching
    // 3 leaves {0, 2} with 3 retired, and slot 2 is then taken and stays reserved when the roster
    // is stored.
    ASSERT_TRUE(world.roster.remove(1, ctx).ok());
    Actor out = world.roster.take(3).value();
    ASSERT_TRUE(world.roster.remove_detached(out, ctx).ok());
    ASSERT_TRUE(world.roster.restore(std::move(out)).ok());
    (void)world.roster.take(2).value();
    ASSERT_EQ(world.roster.retired, (std::vector<size_t>{3}));

    const auto bytes = codec::encode(world.roster);
    const auto read = codec::decode<Roster>(bytes);
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(read.value(), world.roster);
    // Slot 2 is empty in the stored form and still listed as live, which is accepted because it is
    // also the reserved one.
    EXPECT_EQ(read->live, (std::vector<size_t>{0, 2}));
    EXPECT_EQ(read->reserved, 2u);
    // Encoding the decoded roster again must give identical bytes, so saved states can be compared
    // byte by byte.
    EXPECT_EQ(codec::encode(read.value()), bytes);
}

TEST(Roster, BrokenStoredRostersAreRefused) {
    ActorWorld world;
    cast(world, {t::kGuardKind, t::kGuardKind, t::kGuardKind});
    auto ctx = world.context();
    // Gives the valid roster an empty slot, which several of the cases below need.
    ASSERT_TRUE(world.roster.remove(2, ctx).ok());
    const Roster valid = world.roster;  // slots [a, a, empty], live [0, 1]
    ASSERT_TRUE(valid.validate().ok());
    struct Case {
        const char* name;
        void (*change)(Roster&);
        const char* error;
    };
    // Each change breaks one rule of an otherwise valid roster, so the message shows which check
    // refused it.
    for (const Case c : {
             Case{"live past the slots", [](Roster& r) { r.live.push_back(3); }, "Roster lists slot 3 of 3"},
             Case{"repeated live entry", [](Roster& r) { r.live.push_back(0); }, "Roster lists slot 0 twice"},
             Case{"retired past the slots", [](Roster& r) { r.retired = {7}; }, "Roster retires slot 7 of 3"},
             Case{"repeated retired entry",
                  [](Roster& r) {
                      // Slot 1 has to leave `live` first, or it would be both live and retired and
                      // break a second rule.
                      r.live = {0};
                      r.retired = {1, 1};
                  },
                  "Roster retires slot 1 twice"},
             Case{"empty retired slot", [](Roster& r) { r.retired = {2}; }, "Roster retires empty slot 2"},
             Case{"live and retired", [](Roster& r) { r.retired = {1}; }, "Roster slot 1 is both live and retired"},
             Case{"reserved past the slots", [](Roster& r) { r.reserved = 3; }, "Roster reserves slot 3 of 3"},
             Case{"reserved slot occupied", [](Roster& r) { r.reserved = 0; },
                  "Reserved roster slot 0 holds an actor"},
             Case{"id differs from the slot", [](Roster& r) { r.slots[1]->id = 0; }, "Roster slot 1 holds actor 0"},
             Case{"occupied slot listed nowhere", [](Roster& r) { r.live = {0}; }, "Roster slot 1 is listed nowhere"},
             Case{"empty live slot", [](Roster& r) { r.live.push_back(2); }, "Roster lists empty slot 2"},
         }) {
        SCOPED_TRACE(c.name);
        Roster r = valid;
        c.change(r);
        // Encoding writes the inconsistent roster as it is; the checks run on decoding.
        EXPECT_EQ(codec::decode<Roster>(codec::encode(r)).error(), c.error);
    }
    // What the bracket leaves between updates is accepted.
    const auto out_for_update = [](Roster& r) {
        // An empty slot in `live` is refused above, but accepted when it is the reserved one,
        // since its actor is merely out for the update.
        r.live.push_back(2);
        r.reserved = 2;
    };
    const auto out_and_retired = [](Roster& r) {
        // The same exception for `retired`: the slot is empty because its retired actor is the one
        // taken out.
        r.live = {0};
        r.retired = {1};
        r.slots[1].reset();
        r.reserved = 1;
    };
    // Slot 2 is reserved, empty and on neither list, which is the state between detaching an actor
    // and putting it back.
    const auto detached = [](Roster& r) { r.reserved = 2; };
    // The unary plus turns each lambda into a plain function pointer. Without it the three would
    // have different types and could not share one initializer list.
    for (void (*change)(Roster&) : {+out_for_update, +out_and_retired, +detached}) {
        Roster r = valid;
        change(r);
        EXPECT_TRUE(codec::decode<Roster>(codec::encode(r)).ok());
    }
}

// ---------------------------------------------------------------------------
// Determinism

// Spawns, removals, brackets and reinforcements interleaved with updates.
morvek_assets::Status script(ActorWorld& world, int from, int to) {
    // Set on every call, so a world that was just restored can continue the script without any
    // preparation.
    world.assets.stage_kinds = {t::kGuardKind, t::kBossKind};
    world.assets.reinforcements[1] = Reinforcement{{}, 4, 150};
    // Each action depends on u and the state of the world alone, so running 0 to 30 and then 30 to
    // 60 must equal one run from 0 to 60.
    for (int u = from; u < to; ++u) {
        auto ctx = world.context();
        switch (u % 6) {
            // The group alternates with each round of six: u 0 asks for group 0, u 6 for group 1,
            // u 12 for group 0 again.
            case 0: MORVEK_TRY(world.roster.spawn_reinforcement(size_t(u / 6 % 2), spot(1000 + 97 * u % 8000), int16_t(u * 64), ctx)); break;
            // The maximum with 1 avoids a division by zero on a roster without slots. The number
            // may hit an empty slot, which remove accepts.
            case 1: MORVEK_TRY(world.roster.remove(size_t(u * 7 % std::max<size_t>(world.roster.slots.size(), 1)), ctx)); break;
            case 2: {
                // Leaves the switch, not the loop. Without live entries the index below would
                // divide by zero.
                if (world.roster.live.empty()) break;
                Actor out = MORVEK_TRY(world.roster.take(world.roster.live[size_t(u) % world.roster.live.size()]));
                // Of the values that reach this case, 2, 14 and 26 detach the actor while 8, 20
                // and 32 only move it, so every second bracket retires its actor.
                if (u % 4 == 2) MORVEK_TRY(world.roster.remove_detached(out, ctx));
                out.position.x += 10;
                MORVEK_TRY(world.roster.restore(std::move(out)));
                break;
            }
            case 3: MORVEK_TRY(world.spawn(t::kGuardKind, spot(1500 + 131 * u % 7000))); break;
            // Two of every six values, 4 and 5, run a real update with the up button held.
            default: MORVEK_TRY(world.step({{0, actor::button::kUp}})); break;
        }
    }
    return {};
}

TEST(Roster, ScriptedSequenceIsDeterministicAcrossASaveState) {
    ActorWorld first, second;
    ASSERT_TRUE(first.spawn(t::kHeroKind, spot(500)).ok());
    ASSERT_TRUE(second.spawn(t::kHeroKind, spot(500)).ok());
    const auto ran = script(first, 0, 60);
    ASSERT_TRUE(ran.ok()) << ran.error();
    ASSERT_TRUE(script(second, 0, 30).ok());
    // Taken halfway while `second` keeps running, so the comparison below also shows that saving
    // does not disturb the world.
    const auto saved = second.save();
    ASSERT_TRUE(script(second, 30, 60).ok());
    EXPECT_EQ(first.save(), second.save());

    // No hero is spawned here: everything the second half needs has to come from the saved state.
    ActorWorld restored;
    ASSERT_TRUE(restored.restore(saved).ok());
    ASSERT_TRUE(script(restored, 30, 60).ok());
    EXPECT_EQ(restored.roster, first.roster);
    EXPECT_EQ(restored.save(), first.save());
    // Guards against a hollow success, as two nearly empty rosters would also compare equal.
    EXPECT_GT(first.roster.live.size(), 3u);
    EXPECT_TRUE(first.roster.validate().ok());
}

}  // namespace
}  // namespace morvek_core::roster
