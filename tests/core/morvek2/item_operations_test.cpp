/*
 * Exercises the item table together with a scene's model list and a collision table. Insertion
 * takes a model from the free list or adds one, writes its matrix and collider, and evicts the
 * oldest entry when the table is full; removal puts the model, its floor and its slot number back
 * on the free list. Entries hold only model indices, so a table must stay with the Stage it was
 * filled on. The later tests send whole tables through the codec, alone and inside a World, and
 * pin the JSON forms.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "assets/codec_json.h"
#include "core/morvek2/items/items.h"
#include "core/morvek2/world/world.h"
#include "tests/support/codec_checks.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::items {
namespace {

namespace codec = morvek_assets::codec;
using math::Matrix;

// The scene's models and the collision table an item table works on.
struct Stage {
    // Index 0 is taken, so the first item on a new stage gets model 1 and later ones count up from
    // there until a freed model is recycled.
    scene::Models models = scene::Models(1);  // the root
    collision::Collision slots;

    // Reports a refusal without stopping the test, because fatal assertions need a function that
    // returns void. The 0 returned after a refusal is the root's index, so it cannot be mistaken
    // for an item's model.
    size_t insert(Items& table, State state) {
        const auto model = table.insert(std::move(state), models, slots);
        EXPECT_TRUE(model.ok()) << model.error();
        return model.ok() ? *model : 0;
    }
};

// `tag` is the kind's index in the State variant, which DiagnosticJson checks against the
// fixture's order. A tag past the end throws from at() instead of reading past the list.
State kind(size_t tag) { return morvek_test::every_item_kind().at(tag); }

// Kind `tag` of the fixture's records, changed.
template <class K>
State changed(size_t tag, void (*change)(K&)) {
    State s = kind(tag);
    // Throws if K is not the kind stored at `tag`, so a wrong pairing ends the test instead of
    // changing some other record. The caller has to name K, since it cannot be deduced from a
    // lambda.
    change(std::get<K>(s));
    return s;
}

// Gives a reference into the table's own entry, so a test can change the record in place. Use it
// before the next insertion or removal, which may shift the entries.
template <class K>
K& record(Entry& e) {
    return std::get<K>(e.state);
}

Matrix at_point(const Vector3<int32_t>& p) {
    Matrix m;
    m.translation = p;
    return m;
}

// The model's local matrix before insertion, to tell "unchanged" apart.
Matrix stale_matrix() {
    Matrix m;
    // The rotation is off its default as well as the translation, so an insertion that wrote only
    // the translation would still fail the comparison.
    m.rotation = {{{0, 4096, 0}, {4096, 0, 0}, {0, 0, 4096}}};
    m.translation = {-7, -7, -7};
    return m;
}

TEST(Morvek2ItemInsert, EveryKindsColliderFloorAndPlacement) {
    struct Collider {
        std::optional<size_t> owner;
        Vector3<int16_t> size;
        uint16_t flags;
    };
    struct Case {
        std::string name;
        State state;
        std::optional<Collider> collider;  // none: no collider registered
        std::optional<int32_t> floor;      // the record's floor field after insertion; none without one
        std::optional<Matrix> local;       // none: the model's matrix left as it was
    };
    const std::vector<State> all = morvek_test::every_item_kind();
    // Takes the expected matrix from the fixture record itself, for the kinds that carry one. The
    // rows with at_point cover kinds whose matrix is built from a position.
    auto transform_of = [&](size_t tag) {
        return std::visit(
            [](const auto& k) -> Matrix {
                // Decided at compile time for each kind: the first return would not compile for a
                // record with no transform member. The stated return type gives visit the one
                // result type it needs.
                if constexpr (requires { k.transform; })
                    return k.transform;
                else
                    return Matrix{};
            },
            all.at(tag));
    };
    // No row expects insertion to write 9; those that write an owner give 1 or none. Reading 9
    // afterwards therefore proves that the owner was left alone.
    constexpr size_t kKept = 9;  // the owner the table's slot had before
    // Differs from the 640 the fixture's records bring along. A record floor of 777 was
    // overwritten with the model's floor on insertion, while 640 means the record kept its own.
    constexpr int32_t kInherited = 777;
    const Vector3<int16_t> cube{400, 400, 400};
    const std::vector<Case> cases = {
        {"grapple", all[0], std::nullopt, std::nullopt, std::nullopt},
        {"projectile", all[1], Collider{1, {400, 100, 400}, 0x5044}, kInherited, transform_of(1)},
        {"arrow", all[2], Collider{1, {400, 200, 400}, 0x5056}, kInherited, transform_of(2)},
        {"fire arrow without owner",
         changed<arrow::Arrow>(2,
                               [](arrow::Arrow& k) {
                                   k.fire_model = true;
                                   k.owner.reset();
                               }),
         Collider{std::nullopt, {400, 200, 400}, 0x5049}, kInherited, transform_of(2)},
        {"gunshot", all[3], Collider{1, {800, 1200, 800}, 0x501D}, std::nullopt, at_point({400, -600, 5000})},
        {"grenade", all[4], Collider{1, cube, 0x5006}, kInherited, transform_of(4)},
        {"mine", all[5], Collider{std::nullopt, cube, 0x5007}, 640, transform_of(5)},
        {"smoke thrown", all[6], Collider{1, {40, 20, 40}, 0x100A}, kInherited, transform_of(6)},
        {"smoke burst", changed<smoke::Smoke>(6, [](smoke::Smoke& k) { k.age = 1; }),
         Collider{1, {40, 20, 40}, 0x500A}, 640, transform_of(6)},
        {"smoke burst under water", changed<smoke::Smoke>(6,
                               [](smoke::Smoke& k) {
                                   // A nonzero age keeps the record's own floor of 640, as in the
                                   // row above, while being under water puts the flags back to the
                                   // 0x100A of a thrown one.
                                   k.age = 1;
                                   k.flight.submerged = true;
                               }),
         Collider{1, {40, 20, 40}, 0x100A}, 640, transform_of(6)},
        {"caltrop", all[7], Collider{1, cube, 0x5005}, kInherited, at_point({800, -300, 5000})},
        {"rice", all[8], Collider{1, cube, 0x500B}, kInherited, transform_of(8)},
        {"rice with its floor found", changed<rice::Rice>(8, [](rice::Rice& k) { k.floor_initialized = true; }),
         Collider{1, cube, 0x500B}, 640, transform_of(8)},
        {"dart", all[9], Collider{1, cube, 0x5008}, kInherited, at_point({1000, -300, 5000})},
        {"sleep bomb", all[10], Collider{1, cube, 0x1212}, kInherited, transform_of(10)},
        {"powder", all[11], Collider{1, {1500, 4000, 1500}, 0x500E}, 640, at_point({1200, -300, 5000})},
        {"invisibility", all[12], std::nullopt, std::nullopt, std::nullopt},
        {"fire breath", all[13], std::nullopt, 640, std::nullopt},
        {"fire blast", all[14], Collider{1, cube, 0x5106}, std::nullopt, at_point({1500, -300, 5000})},
        {"teleport", all[15], std::nullopt, std::nullopt, std::nullopt},
        {"marker on the ground", all[16], Collider{kKept, {200, 400, 200}, 0x120C}, 640,
         at_point({1700, -300, 5000})},
        {"marker without floor", changed<marker::Marker>(16, [](marker::Marker& k) { k.floor.reset(); }),
         std::nullopt, std::nullopt, at_point({1700, -300, 5000})},
        {"resurrection", all[17], std::nullopt, 640, transform_of(17)},
        {"cloud", all[18], Collider{1, {40, 20, 40}, 0x5012}, std::nullopt, at_point({1900, -300, 5000})},
        {"cloud without owner", changed<cloud::Cloud>(18, [](cloud::Cloud& k) { k.owner.reset(); }),
         Collider{std::nullopt, {40, 20, 40}, 0x500A}, std::nullopt, at_point({1900, -300, 5000})},
        {"spear", all[19], Collider{kKept, {400, 200, 400}, 0x5016}, kInherited, transform_of(19)},
        {"pickup", all[20], Collider{std::nullopt, cube, 0x1004}, 640, transform_of(20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage stage;
        Items table;
        // A recycled model: parented, stale-stamped, with a slot whose
        // owner only the kept kinds leave.
        stage.models.emplace_back();
        stage.models[1].parent = 0;
        stage.models[1].local = stale_matrix();
        stage.models[1].tick = 5;
        // The fields are model, floor and slot number. Slot 4 cannot come from counting in an
        // empty table, so finding it in the entry shows that it came from this record.
        table.free.push_back({1, kInherited, 4});
        // The model already has a live collision slot before the insertion. Insertion has to reuse
        // it, which is why the count is still 1 afterwards.
        collision::Slot* old = *stage.slots.insert(1);
        old->owner = kKept;

        const auto model = table.insert(c.state, stage.models, stage.slots);
        ASSERT_TRUE(model.ok()) << model.error();
        EXPECT_EQ(*model, 1u);
        ASSERT_EQ(table.entries.size(), 1u);
        const Entry& e = table.entries[0];
        EXPECT_EQ(e.model, 1u);
        // The entry's own floor field takes the recycled model's value for every kind, even where
        // the record inside keeps a floor of its own.
        EXPECT_EQ(e.floor, kInherited);
        EXPECT_EQ(e.slot, 4);
        EXPECT_EQ(e.state.index(), c.state.index());
        EXPECT_TRUE(table.free.empty());
        EXPECT_EQ(stage.models.size(), 2u);

        const scene::Model& m = stage.models[1];
        EXPECT_EQ(m.parent, std::nullopt);
        EXPECT_EQ(m.tick, 0u);
        EXPECT_EQ(m.local, c.local.value_or(stale_matrix()));

        EXPECT_EQ(stage.slots.count, 1u) << "the model's live slot is the one it gets";
        const collision::Slot& slot = stage.slots.slots[0];
        if (c.collider) {
            EXPECT_EQ(slot.owner, c.collider->owner);
            EXPECT_EQ(slot.size, c.collider->size);
            EXPECT_EQ(slot.flags, c.collider->flags);
        } else {
            EXPECT_EQ(slot.owner, kKept);
            EXPECT_EQ(slot.size, (Vector3<int16_t>{}));
            EXPECT_EQ(slot.flags, 0);
        }

        // The freed floor is the record's if it has one, otherwise the entry's. The mine gives
        // back {1, 640, 4}, and the grapple, which has no floor, gives back {1, 777, 4}.
        table.remove(0, stage.slots);
        ASSERT_EQ(table.free.size(), 1u);
        EXPECT_EQ(table.free[0], (FreeModel{1, c.floor.value_or(kInherited), 4}));
        EXPECT_EQ(slot.flags & 0x0400, 0x0400) << "removal marks the model's live slot";
    }
}

TEST(Morvek2ItemInsert, NewModelsTakeSlotsInOrderAndRecycleLastFreedFirst) {
    Stage stage;
    Items table;
    EXPECT_EQ(stage.insert(table, kind(9)), 1u);
    EXPECT_EQ(table.entries[0].slot, 0);
    EXPECT_EQ(table.entries[0].floor, 0);
    EXPECT_EQ(record<dart::Dart>(table.entries[0]).flight.floor, 0) << "a new model brings floor 0";
    scene::Model placed;
    placed.local = at_point({1000, -300, 5000});
    EXPECT_EQ(stage.models[1], placed) << "a new model: no parent, identity, placed at the dart";
    stage.insert(table, kind(1));
    stage.insert(table, kind(20));
    ASSERT_EQ(table.entries.size(), 3u);
    EXPECT_EQ(stage.insert(table, kind(4)), 4u);
    EXPECT_EQ(table.entries[3].slot, 3);
    EXPECT_EQ(stage.models.size(), 5u);

    // Removing A (entry 1) then B (entry 2, now 1): B's model comes back first.
    table.remove(1, stage.slots);
    // The first removal moved entry 2 down to index 1, so the same index now names the item on
    // model 3. The free list then holds model 2 with slot 1, followed by model 3 with slot 2.
    table.remove(1, stage.slots);
    ASSERT_EQ(table.free.size(), 2u);
    EXPECT_EQ(stage.insert(table, kind(5)), 3u);
    EXPECT_EQ(table.entries.back().slot, 2);
    EXPECT_EQ(stage.insert(table, kind(5)), 2u);
    EXPECT_EQ(table.entries.back().slot, 1);
    EXPECT_EQ(stage.models.size(), 5u) << "recycling adds no model";
    std::vector<uint64_t> order;
    for (const Entry& e : table.entries) order.push_back(e.model);
    // Recycling decides only which model is used. The entries themselves are appended, so table
    // order is order of insertion, and eviction can rely on the front being the oldest.
    EXPECT_EQ(order, (std::vector<uint64_t>{1, 4, 3, 2})) << "the others keep their order";
}

TEST(Morvek2ItemInsert, TheThirtyFirstItemTakesTheOldestsModelAndSlot) {
    Stage stage;
    Items table;
    // Runs through kinds 1 to 20 and starts over at i = 20, leaving out the grapple. Entry 0 is
    // therefore a projectile, the record type that the next step asks for.
    for (size_t i = 0; i < kMaxEntries; ++i) stage.insert(table, kind(1 + i % 20));
    ASSERT_EQ(table.entries.size(), kMaxEntries);
    record<projectile::Projectile>(table.entries[0]).flight.floor = 1500;  // where it came down
    // These are copies because the coming insertion removes the front entry and shifts the others.
    // The floor has to be written first, or `oldest` would not match what is evicted.
    const Entry oldest = table.entries[0];
    const Entry second = table.entries[1];
    const size_t model = stage.insert(table, kind(9));
    EXPECT_EQ(model, oldest.model);
    EXPECT_EQ(table.entries.size(), kMaxEntries);
    EXPECT_EQ(table.entries.front(), second);
    EXPECT_EQ(table.entries.back().slot, oldest.slot);
    // The 1500 passes from the projectile's record to the freed model, then to the new entry and
    // into the dart's flight, all within one insert call.
    EXPECT_EQ(table.entries.back().floor, 1500) << "the shuriken's floor came back with its model";
    EXPECT_EQ(record<dart::Dart>(table.entries.back()).flight.floor, 1500);
    EXPECT_TRUE(table.free.empty());
    EXPECT_EQ(stage.models.size(), kMaxEntries + 1);
    // The shuriken's collider was marked removed; the dart has a live one.
    EXPECT_EQ(stage.slots.slots[0].flags & 0x0400, 0x0400);
    ASSERT_NE(stage.slots.get(model), nullptr);
    // Looking up by model finds the live slot, not slot 0, which still carries the removal mark. A
    // slot marked by eviction is not revived, so the dart registers a new one.
    EXPECT_EQ(stage.slots.get(model)->flags, 0x5008);
}

TEST(Morvek2ItemInsert, FloorsTravelWithTheirModels) {
    Stage stage;
    Items table;
    stage.insert(table, kind(9));
    record<dart::Dart>(table.entries[0]).flight.floor = 1200;  // where it came down
    table.remove(0, stage.slots);
    EXPECT_EQ(table.free, (std::vector<FreeModel>{{1, 1200, 0}}));

    // Table and stage are copied as a pair. Both branches then start from the same freed model
    // with floor 1200, and neither sees what the other did.
    Items darts = table;
    Stage dart_stage = stage;
    dart_stage.insert(darts, kind(9));
    EXPECT_EQ(record<dart::Dart>(darts.entries[0]).flight.floor, 1200);
    EXPECT_EQ(darts.entries[0].floor, 1200);

    Items pickups = table;
    Stage pickup_stage = stage;
    pickup_stage.insert(pickups, kind(20));
    EXPECT_EQ(record<pickup::Pickup>(pickups.entries[0]).flight.floor, 640) << "a pickup keeps its own";
    EXPECT_EQ(pickups.entries[0].floor, 1200);
    // A fire blast has no floor: the entry's own goes back.
    pickups.remove(0, pickup_stage.slots);
    // Removing the pickup freed floor 640, from its record and not the entry's 1200. The blast's
    // entry inherits 640, and since a blast's record has no floor, that same 640 is what its
    // removal gives back.
    pickup_stage.insert(pickups, kind(14));
    pickups.remove(0, pickup_stage.slots);
    EXPECT_EQ(pickups.free, (std::vector<FreeModel>{{1, 640, 0}}));
}

TEST(Morvek2ItemInsert, RemovalLeavesAnAlreadyRemovedColliderAlone) {
    Stage stage;
    Items table;
    stage.insert(table, kind(1));
    stage.insert(table, kind(4));
    stage.slots.remove(1);
    // Taken after the collider was marked by hand and before the table removes the item. Comparing
    // the whole collision table also shows that the grenade's slot was not touched.
    const collision::Collision before = stage.slots;
    table.remove(0, stage.slots);
    EXPECT_EQ(stage.slots, before);
    EXPECT_EQ(table.free.size(), 1u);
    EXPECT_EQ(table.entries.size(), 1u);
    // Out of range: nothing happens.
    const Items kept = table;
    table.remove(1, stage.slots);
    EXPECT_EQ(table, kept);
}

TEST(Morvek2ItemInsert, ARefusedColliderKeepsTheEvictionAndDropsTheModel) {
    Stage stage;
    Items table;
    for (size_t i = 0; i < kMaxEntries; ++i) stage.insert(table, kind(1));
    // Fills what is left of the collision table for models from 100 up, clear of the thirty the
    // items use, so that no existing slot is reused and the count really reaches the limit.
    for (size_t m = 100; stage.slots.count < collision::kSlots; ++m) ASSERT_TRUE(stage.slots.insert(m).ok());
    const uint64_t oldest = table.entries[0].model;
    // The insertion first evicts the oldest item, but the slot that frees is only marked and still
    // takes up its place, so no slot is left for the dart.
    const auto refused = table.insert(kind(9), stage.models, stage.slots);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "No free Morvek 2 collision slot");
    EXPECT_EQ(table.entries.size(), kMaxEntries - 1);
    // The evicted model had already been taken off the free list when the collider was refused. It
    // now belongs to neither list, and the table stays one entry short.
    EXPECT_TRUE(table.free.empty());
    for (const Entry& e : table.entries) EXPECT_NE(e.model, oldest);
    EXPECT_EQ(stage.models[oldest].local, at_point({1000, -300, 5000})) << "placed at the dart all the same";

    // A free model outside the scene is refused, not used.
    Items broken;
    // Model 50 lies past the 31 models of this scene. The index is checked before the record is
    // taken, so the free list still holds it after the refusal.
    broken.free.push_back({50, 0, 0});
    const auto outside = broken.insert(kind(1), stage.models, stage.slots);
    ASSERT_FALSE(outside.ok());
    EXPECT_EQ(outside.error(), "Invalid Morvek 2 item table");
    EXPECT_EQ(broken.free.size(), 1u);
}

TEST(Morvek2ItemInsert, GrappleMutFindsTheFirst) {
    Stage stage;
    Items table;
    EXPECT_EQ(table.grapple_mut(), nullptr);
    stage.insert(table, kind(1));
    EXPECT_EQ(table.grapple_mut(), nullptr);
    State older = kind(0), newer = kind(0);
    // The two countdowns tell the grapples apart: finding 1 shows that the search runs from the
    // oldest entry. Writing 7 through the pointer then shows that it points into the table and not
    // at a copy.
    std::get<grapple::Grapple>(older).countdown = 1;
    std::get<grapple::Grapple>(newer).countdown = 2;
    stage.insert(table, older);
    stage.insert(table, newer);
    grapple::Grapple* found = table.grapple_mut();
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->countdown, 1);
    found->countdown = 7;
    EXPECT_EQ(record<grapple::Grapple>(table.entries[1]).countdown, 7);
}

// A table of every kind with free models and markers, on its scene.
Items full_table(Stage& stage) {
    Items table;
    for (const State& s : morvek_test::every_item_kind()) stage.insert(table, s);
    // Entry i holds kind i until the gunshot at 3 goes and the later ones move down by one. That
    // is why the marker, kind 16, is found at entry 15 below.
    table.remove(3, stage.slots);
    table.held = 0;
    table.markers[3] = table.entries[15].model;
    table.return_point = {{100, 0, 200}, 16, 3};
    // Like the other table-wide fields set here, this is given a nonzero value so that a field
    // missing from the codec would show up as a difference.
    table.rice_phase = 7;
    return table;
}

TEST(Morvek2ItemForms, EveryKindRoundTripsAndRestoredTablesAreChecked) {
    Stage stage;
    const Items table = full_table(stage);
    const auto decoded = codec::decode<Items>(codec::encode(table));
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_EQ(*decoded, table);
    const size_t models = stage.models.size();
    EXPECT_TRUE(table.check(models).ok());

    struct Broken {
        const char* what;
        void (*change)(Items&);
    };
    // The rows spell out what a table must keep to: no more than kMaxEntries entries, entry, free
    // and marker models that exist in the scene, and no model listed twice, whether live or free.
    const Broken broken[] = {
        {"31 entries", [](Items& t) { t.entries.resize(kMaxEntries + 1, t.entries[0]); }},
        {"an entry outside the scene", [](Items& t) { t.entries[2].model = 500; }},
        {"a free model outside the scene", [](Items& t) { t.free[0].model = 500; }},
        {"a model live twice", [](Items& t) { t.entries[2].model = t.entries[5].model; }},
        {"a model live and free", [](Items& t) { t.free[0].model = t.entries[5].model; }},
        {"a model free twice", [](Items& t) { t.free.push_back(t.free[0]); }},
        {"a marker outside the scene", [](Items& t) { t.markers[0] = 500; }},
    };
    for (const Broken& b : broken) {
        SCOPED_TRACE(b.what);
        Items t = table;
        b.change(t);
        EXPECT_EQ(t.check(models).error(), "Invalid Morvek 2 item table");
        // The item table alone reads as it is; the World refuses it.
        EXPECT_TRUE(codec::decode<Items>(codec::encode(t)).ok());
        world::World w;
        // The World checks its items against its own scene, so it needs as many models as the
        // table was built with. With fewer, even the unchanged table would be refused.
        w.scene.models.resize(models);
        w.items = t;
        EXPECT_EQ(codec::decode<world::World>(codec::encode(w)).error(), "Invalid Morvek 2 item table");
    }
    // The unchanged table goes the same way as a control, which shows that the refusals above come
    // from the changes and not from the setup.
    world::World w;
    w.scene.models.resize(models);
    w.items = table;
    const auto restored = codec::decode<world::World>(codec::encode(w));
    ASSERT_TRUE(restored.ok()) << restored.error();
    EXPECT_EQ(restored->items, table);
}

TEST(Morvek2ItemForms, DiagnosticJson) {
    Stage stage;
    Items table;
    stage.insert(table, kind(16));
    const auto json = entry_json(table.entries[0], stage.models);
    // Compared as text and not as parsed JSON, so key order and number format are pinned along
    // with the values.
    EXPECT_EQ(json.dump(),
              R"({"slot":0,"state":{"Marker":{"owner":1,"color":3,"position":{"x":1700,"y":-300,"z":5000},)"
              R"("floor":640}},"model":1,"transform":)" +
                  codec::to_json(at_point({1700, -300, 5000})).dump() + "}");
    Entry outside = table.entries[0];
    // The scene has two models, so index 9 finds none. The entry still prints, with null for the
    // transform.
    outside.model = 9;
    EXPECT_TRUE(entry_json(outside, stage.models)["transform"].is_null());

    // Each kind prints under its name, its record's keys in field order.
    const char* const names[] = {"Grapple", "Projectile", "Arrow",      "Gunshot",     "Grenade",  "Mine",
                                 "Smoke",   "Caltrop",    "Rice",       "Dart",        "SleepBomb", "Powder",
                                 "Invisibility", "FireBreath", "FireBlast", "Teleport", "Marker",  "Resurrection",
                                 "Cloud",   "Spear",      "Pickup"};
    const std::vector<State> all = morvek_test::every_item_kind();
    // Ties the fixture to the variant: a kind added to State without a record in the fixture fails
    // here instead of going untested.
    ASSERT_EQ(all.size(), std::variant_size_v<State>);
    for (size_t i = 0; i < all.size(); ++i) {
        const codec::Json j = codec::to_json(all[i]);
        ASSERT_TRUE(j.is_object());
        EXPECT_EQ(j.begin().key(), names[i]);
        EXPECT_EQ(all[i].index(), i);
    }
    // Sixty characters reach just past the position's x, enough to pin the order of the leading
    // keys without repeating the whole record.
    EXPECT_EQ(codec::to_json(all[1])["Projectile"].dump().substr(0, 60),
              R"({"kind":"Shuriken","owner":1,"flight":{"position":{"x":200,")");

    nlohmann::ordered_json report = nlohmann::ordered_json::object();
    table.held = 0;
    table.aim.reach = 300;
    table.report(report);
    EXPECT_EQ(report["item_held"], 0);
    EXPECT_EQ(report["item_aim"]["reach"], 300);
    table.held.reset();
    // Reports into the same object again, so the earlier 0 has to be replaced by null. An absent
    // value must be written out, not skipped.
    table.report(report);
    EXPECT_TRUE(report["item_held"].is_null());
}

}  // namespace
}  // namespace morvek_core::morvek2::items
