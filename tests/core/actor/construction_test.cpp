/*
 * Builds actors of various kinds inside an ActorWorld and checks the state they start with, what a
 * failed creation leaves behind, and how their weapons move between slots. An actor stores indices
 * into the world's scene models, and its waist model in turn names a collision slot, so the
 * assertions follow actor to model to slot. Tests on one actor edit a local Actor while its models
 * stay in the shared scene. Scene and collision counts taken before a call show whether it added
 * anything.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/actor/actor.h"
#include "core/actor/context.h"
#include "tests/support/acm_writer.h"
#include "tests/support/actor_world.h"
#include "tests/support/printers.h"

namespace morvek_core::actor {
namespace {

using morvek_test::ActorWorld;
namespace t = morvek_test;

// The y of -500 differs from the floor height of 0 on purpose: a creation that merely copied the
// spot would fail the position check.
constexpr Vector3<int32_t> kSpot{t::kFloorX, -500, 3000};

// Returns by value, so a test can damage the actor's fields freely. The check is an EXPECT because
// gtest's ASSERT macros only work in functions returning void.
Actor spawned(ActorWorld& world, int16_t kind, int16_t facing = 0) {
    const auto id = world.spawn(kind, kSpot, facing);
    EXPECT_TRUE(id.ok()) << id.error();
    return world.actor(id.value());
}

TEST(ActorConstruction, KindsSetTheirStartingStance) {
    struct Case {
        int16_t kind;
        bool armed;
    };
    for (const Case c : {Case{t::kHeroKind, true}, Case{t::kBossKind, true}, Case{t::kMedicKind, true},
                         Case{t::kGuardKind, false}, Case{t::kCitizenKind, false}, Case{t::kDogKind, false}}) {
        SCOPED_TRACE(c.kind);
        ActorWorld world;
        const Actor a = spawned(world, c.kind);
        if (c.armed) {
            // Comparing with the whole mask demands both bits, 0x40 and 0x02; a plain non-zero
            // test would pass with just one. The unarmed kinds must have neither.
            EXPECT_EQ(a.attribute & 0x0042, 0x0042);
            EXPECT_EQ(code(a.motion.action), 0x0501);
            EXPECT_EQ(a.status, state::State::Engage);
        } else {
            EXPECT_EQ(a.attribute & 0x0042, 0);
            EXPECT_EQ(a.motion.action, 0);
            EXPECT_EQ(a.status, state::State::Normal);
        }
    }
}

TEST(ActorConstruction, FieldsAndTheWaistSlot) {
    ActorWorld world;
    const Actor a = spawned(world, t::kGuardKind, 700);
    EXPECT_EQ(a.kind, t::kGuardKind);
    EXPECT_EQ(a.mesh_kind, t::kGuardKind);
    EXPECT_EQ(a.rotation, (std::array<int16_t, 3>{0, 700, 0}));
    EXPECT_EQ(a.health, 60);
    EXPECT_EQ(a.max_health, 60);
    EXPECT_EQ(a.position, (Vector3<int32_t>{kSpot.x, 0, kSpot.z})) << "set down on the floor";
    // Home keeps only x and z, so the drop from y -500 to 0 does not touch it.
    EXPECT_EQ(a.home, (std::array<int32_t, 2>{kSpot.x, kSpot.z}));
    EXPECT_EQ(a.models.size(), 15u);
    EXPECT_EQ(a.part_matrices.size(), 15u);
    EXPECT_EQ(a.render_mask, 0xFFFFFFFFu);
    EXPECT_TRUE(a.encounters.ready);
    EXPECT_EQ(a.map.level, 0);

    const auto& root = world.scene.models[a.root_model];
    EXPECT_EQ(root.local.translation, a.position);
    EXPECT_EQ(root.flags, 0x1C);
    EXPECT_EQ(root.point, (std::array<int16_t, 3>{0, -900, 0}));
    // Part 0 hangs from the root model. The others take their parent from the pose's table, whose
    // entry is an index into the actor's own parts and must be mapped through models to get a
    // scene index. The table is not read for part 0.
    for (size_t i = 0; i < a.models.size(); ++i) {
        const auto parent = world.scene.models[a.models[i]].parent;
        EXPECT_EQ(parent, i == 0 ? a.root_model : a.models[a.motion.pose.parents[i].value()]) << i;
    }

    const auto slot = world.scene.models[a.models[0]].slot;
    ASSERT_TRUE(slot);
    const collision::Slot& s = world.collision.slots[*slot];
    EXPECT_EQ(s.owner, collision::Owner(collision::owner::Actor{a.id}));
    EXPECT_EQ(s.extent, (std::array<int16_t, 3>{120, 900, 120}));
    // Worked through: -h/2 is -900 and the waist's offset y is -900, so -900 - (-900) = 0.
    EXPECT_EQ(s.offset, (std::array<int16_t, 3>{0, -900 + 900, 0})) << "-h/2 minus the waist's offset y";
}

TEST(ActorConstruction, KindRules) {
    ActorWorld world;
    EXPECT_EQ(spawned(world, t::kMedicKind).inventory[3], 1);
    EXPECT_EQ(spawned(world, t::kGuardKind).inventory[3], 0);
    // The low kind gets a slot offset of its own, with a z part too, unlike the guard's 0, 0, 0.
    const Actor low = spawned(world, t::kLowKind);
    EXPECT_EQ(world.collision.slots[*world.scene.models[low.models[0]].slot].offset,
              (std::array<int16_t, 3>{0, -453, 192}));
    EXPECT_EQ(spawned(world, t::kClimberKind).attribute & 0x0020, 0x0020);
    EXPECT_EQ(spawned(world, t::kCitizenKind).attribute & 0x0020, 0);
}

TEST(ActorConstruction, FailuresLeaveTheWorldAsItWas) {
    struct Case {
        int16_t kind;
        const char* message;
    };
    const Case cases[] = {
        {99, "Missing actor definition"},
        {t::kNoModelKind, "Missing actor model"},
        {t::kNoIdleKind, "Actor has no initial motion"},
        {t::kNoPartsKind, "Actor model has no waist"},
        {t::kNoHandKind, "Missing weapon attachment part"},
    };
    ActorWorld world;
    // One successful spawn first, so the rollback is checked in a world that already holds an
    // actor's models and slot.
    spawned(world, t::kGuardKind);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Counts are taken anew for each case; a failure at any stage must give back the models
        // and slots claimed before it.
        const size_t models = world.scene.models.size();
        const size_t used = world.collision.used;
        auto ctx = world.context();
        EXPECT_EQ(Actor::create(7, c.kind, kSpot, 0, ctx).error(), c.message);
        EXPECT_EQ(world.scene.models.size(), models);
        EXPECT_EQ(world.collision.used, used);
    }
    auto ctx = world.context();
    // The index equals the size, one past the last definition, while the kind itself is valid, so
    // only the index can cause the error.
    EXPECT_EQ(Actor::from_definition(7, world.assets.characters.size(), t::kGuardKind, kSpot, 0, ctx).error(),
              "Missing actor definition");
}

// A hero or boss whose stance has no clip would stay in its first motion
// unnoticed: the construction says so, and undoes itself.
TEST(ActorConstruction, AMissingStartingStanceIsRefused) {
    for (const int16_t kind : {t::kHeroKind, t::kBossKind}) {
        SCOPED_TRACE(kind);
        ActorWorld world;
        // Removes the 0x0501 clips from this kind alone. The world is rebuilt on each pass, so the
        // edit does not carry over to the next kind.
        for (auto& c : world.assets.characters.edit())
            if (c.kind == kind) std::erase_if(c.motions, [](const auto& r) { return r.action == 0x0501; });
        const size_t models = world.scene.models.size();
        const size_t used = world.collision.used;
        auto ctx = world.context();
        EXPECT_EQ(Actor::create(7, kind, kSpot, 0, ctx).error(),
                  "Actor kind " + std::to_string(kind) + " has no starting stance (action 0x0501)");
        EXPECT_EQ(world.scene.models.size(), models);
        EXPECT_EQ(world.collision.used, used);
    }
}

TEST(ActorWeapons, StyleTwentyTwoHangsThePairAThirdOfTheWidthAside) {
    ActorWorld world;
    Actor a = spawned(world, t::kHeroKind);
    auto ctx = world.context();
    // Drawn at creation: the hand blade (22) came out of slot 2.
    ASSERT_TRUE(a.weapons[0]);
    EXPECT_EQ(a.weapons[0]->number, 22);
    // Holstering exchanges slots 0 and 2: 22, 23, 24 while drawn becomes 24, 23, 22. Slot 1 keeps
    // its weapon.
    ASSERT_TRUE(a.equip(ctx, false).ok());
    ASSERT_TRUE(a.weapons[0] && a.weapons[1] && a.weapons[2]);
    EXPECT_EQ(a.weapons[2]->number, 22);
    EXPECT_EQ(world.scene.models[a.weapons[2]->model].parent, a.models[13]);
    // The pair hangs from the waist, part 0, while weapon 22 stays on part 13 even when holstered.
    for (size_t slot : {0u, 1u}) {
        const auto& m = world.scene.models[a.weapons[slot]->model];
        EXPECT_EQ(m.parent, a.models[0]);
        EXPECT_EQ(m.local.translation, (Vector3<int32_t>{t::kHeroWidth / 3, 0, 0}));
    }
    EXPECT_EQ(a.weapons[0]->number, 24);
    EXPECT_EQ(a.weapons[1]->number, 23);
    EXPECT_EQ(a.weapons[2]->grip, 2);
    EXPECT_EQ(a.hitboxes[0], 2u) << "row of weapon 22";
}

TEST(ActorWeapons, EquipTwiceChangesNothingAndHolsteringUndoesAPoseSwap) {
    ActorWorld world;
    Actor a = spawned(world, t::kHeroKind);
    auto ctx = world.context();
    const auto drawn = a.weapons;
    // The weapons are already drawn, so this call must not exchange slots again; a second exchange
    // would put weapon 22 back into slot 2.
    ASSERT_TRUE(a.equip(ctx, true).ok());
    EXPECT_EQ(a.weapons, drawn);
    EXPECT_EQ(a.attribute & 0x40, 0x40);

    // Imitates a pose swap by hand. From drawn A, B, C this gives C, B, A; equip first restores A,
    // B, C and then holsters to C, B, A. Without the restore the result would be A, B, C, which
    // the last two checks would catch.
    std::swap(a.weapons[0], a.weapons[2]);
    a.pose_swap = true;
    ASSERT_TRUE(a.equip(ctx, false).ok());
    EXPECT_FALSE(a.pose_swap);
    EXPECT_EQ(a.attribute & 0x40, 0);
    // Restored to the drawn set, then holstered.
    EXPECT_EQ(a.weapons[2], drawn[0]);
    EXPECT_EQ(a.weapons[0], drawn[2]);
}

TEST(ActorWeapons, DrawStylesMoveTheirSlots) {
    struct Case {
        std::optional<Draw> draw;
        std::array<size_t, 4> holstered;  // where each drawn slot's weapon goes
    };
    // Entry i is the slot that drawn weapon i ends up in. Twin exchanges 0 with 2 and 1 with 3, so
    // weapons 0, 1, 2, 3 end as 2, 3, 0, 1. Each table is its own inverse.
    const Case cases[] = {
        {Draw::Single, {2, 1, 0, 3}},
        {Draw::Twin, {2, 3, 0, 1}},
        {Draw::Fixed, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        ActorWorld world;
        Actor a = spawned(world, t::kBossKind);
        auto ctx = world.context();
        // Fills all four slots with distinguishable weapons, so a wrong move in any slot shows.
        // The boss starts drawn, which makes the holstering below a real change.
        for (size_t i = 0; i < 4; ++i) a.weapons[i] = weapon::Weapon{int16_t(i), i, Matrix::identity(), 2};
        const auto before = a.weapons;
        a.draw_style = c.draw;
        ASSERT_TRUE(a.equip(ctx, false).ok());
        for (size_t i = 0; i < 4; ++i) EXPECT_EQ(a.weapons[c.holstered[i]], before[i]) << i;
    }
}

TEST(ActorWeapons, RebuildReusesTheSceneModels) {
    ActorWorld world;
    Actor a = spawned(world, t::kHeroKind);
    auto ctx = world.context();
    std::vector<size_t> pool;
    // Sorted because a rebuild may hand the same models to different slots; only the set of models
    // in use has to match.
    const auto models_of = [](const Actor& x) {
        std::vector<size_t> m;
        for (const auto& w : x.weapons)
            if (w) m.push_back(w->model);
        std::sort(m.begin(), m.end());
        return m;
    };
    const auto before = models_of(a);
    ASSERT_EQ(before.size(), 3u);
    const auto weapons = a.weapons;
    const size_t length = world.scene.models.size();
    ASSERT_TRUE(a.rebuild_weapons(ctx, pool).ok());
    // The three models already in use plus two new ones make five, which is why the scene grows by
    // 2 here and by nothing on the second rebuild.
    EXPECT_EQ(pool.size(), 5u);
    EXPECT_EQ(world.scene.models.size(), length + 2) << "the pool filled up once";
    EXPECT_EQ(models_of(a), before);
    EXPECT_EQ(a.attribute & 0x40, 0x40) << "drawn again";
    ASSERT_TRUE(a.rebuild_weapons(ctx, pool).ok());
    EXPECT_EQ(world.scene.models.size(), length + 2);
    EXPECT_EQ(models_of(a), before);
    for (size_t i = 0; i < kWeaponSlots; ++i) {
        ASSERT_EQ(a.weapons[i].has_value(), weapons[i].has_value());
        if (!a.weapons[i]) continue;
        EXPECT_EQ(a.weapons[i]->number, weapons[i]->number);
        const auto& m = world.scene.models[a.weapons[i]->model];
        EXPECT_EQ(m.parent, a.weapons[i]->number == 22 ? a.models[13] : a.models[0]);
    }
}

TEST(ActorWeapons, AWeaponWithoutModelStillSetsTheHitboxRow) {
    ActorWorld world;
    Actor a = spawned(world, t::kGuardKind);
    const size_t length = world.scene.models.size();
    const auto weapons = a.weapons;
    ASSERT_TRUE(a.weapon(world.assets, world.scene, 13, 1, true, 1, 3).ok());
    EXPECT_EQ(a.hitboxes[1], 3u);
    EXPECT_EQ(world.scene.models.size(), length);
    EXPECT_EQ(a.weapons, weapons);
    // An id without a hitbox row clears the stored 3 instead of leaving the previous weapon's row
    // in place.
    ASSERT_TRUE(a.weapon(world.assets, world.scene, 13, 77, true, 1, 3).ok());
    EXPECT_EQ(a.hitboxes[1], std::nullopt) << "no row for the id";
    // The guard has 15 parts, numbered 0 to 14, so 15 is the first index out of range.
    EXPECT_EQ(a.weapon(world.assets, world.scene, 15, 9, false, 0, 3).error(), "Missing weapon attachment part");
}

TEST(ActorWeapons, RenderedMatricesFollowTheParts) {
    ActorWorld world;
    Actor a = spawned(world, t::kGuardKind, 1024);
    ASSERT_TRUE(a.weapons[0]);
    const auto& blade = world.scene.models[a.weapons[0]->model];
    // The hand's matrix comes first and the blade's local one second; composition order matters,
    // and the facing of 1024 keeps the actor from being unrotated.
    EXPECT_EQ(a.weapons[0]->offset, Matrix::compose(a.part_matrices[13], blade.local));
    EXPECT_EQ(a.part_matrices, a.motion.pose.matrices(world.math, a.root(world.math)));

    // With a severed part the matrices come from the scene's own chain.
    a.severed = game::dismemberment::Part{};
    // Moves part 2 under model 0, a change the pose knows nothing of. Its matrix must then equal
    // its local one, while part 1 still follows part 0.
    world.scene.models[a.models[2]].parent = 0;
    ASSERT_TRUE(a.initialize_rendered(world.scene, world.math).ok());
    EXPECT_EQ(a.part_matrices[0], Matrix::compose(a.root(world.math), world.scene.models[a.models[0]].local));
    EXPECT_EQ(a.part_matrices[2], world.scene.models[a.models[2]].local) << "under the world root";
    EXPECT_EQ(a.part_matrices[1], Matrix::compose(a.part_matrices[0], world.scene.models[a.models[1]].local));
}

TEST(ActorWeapons, AccessorsCheckStoredIndices) {
    ActorWorld world;
    Actor a = spawned(world, t::kGuardKind);
    auto ctx = world.context();
    // Computes the slots from the scene before the center is compared with the waist slot's
    // position.
    ASSERT_TRUE(world.collision.compute(world.scene).ok());
    const auto center = a.collision_center(ctx);
    ASSERT_TRUE(center.ok()) << center.error();
    EXPECT_EQ(center.value(), world.collision.slots[*world.scene.models[a.models[0]].slot].position);
    EXPECT_EQ(a.part(15).error(), "Actor has no body part 15");
    // One past the last scene model: a waist index that exists but points nowhere gives a
    // different error from the empty part list tried next.
    a.models[0] = world.scene.models.size();
    EXPECT_EQ(a.collision_center(ctx).error(), "Missing coordinate");
    a.models.clear();
    EXPECT_EQ(a.collision_center(ctx).error(), "Actor model has no waist");
    a.definition = 99;
    EXPECT_EQ(a.equip(ctx, true).error(), "Missing actor definition");

    a.sheathing = game::sheathing::State{};
    a.sheathing->settings.speed = 70;
    a.attribute = 0;
    // The same stored state is asked twice; only the drawn bit changes, and with it set the
    // settings are withheld.
    ASSERT_TRUE(a.sheathed_settings());
    EXPECT_EQ(a.sheathed_settings()->speed, 70);
    a.attribute = kWeaponDrawn;
    EXPECT_FALSE(a.sheathed_settings());
}

TEST(ActorContext, OrvanTerrainSwap) {
    ActorWorld world;
    // The context sees the world's own data: the map assigned to the assets further down is found
    // through this same ctx.
    auto ctx = world.context();
    EXPECT_EQ(ctx.swap_orvan_terrain().error(), "Missing Orvan terrain");

    world.assets.orvan_terrain = morvek_assets::terrain::AreaMap{};
    // Kept for comparison, since a refused swap must leave both maps and the cursor alone. A map
    // that is present but empty is refused just like an absent one, with its own message.
    const auto terrain = world.assets.terrain;
    const auto cursor = world.cursor;
    EXPECT_EQ(ctx.swap_orvan_terrain().error(), "Empty Orvan terrain");
    EXPECT_EQ(world.assets.terrain, terrain) << "nothing exchanged";
    EXPECT_EQ(world.assets.orvan_terrain, morvek_assets::terrain::AreaMap{});
    EXPECT_EQ(world.cursor, cursor);

    auto other = morvek_test::terrain_map({{100, {morvek_test::flat_node(0, 0, 99, 99, -300)}}});
    world.assets.orvan_terrain = other;
    // Makes the cursor differ from its earlier state, so the last check proves that the swap
    // rebuilds it for the new map.
    world.cursor.key = 77;
    ASSERT_TRUE(ctx.swap_orvan_terrain().ok());
    EXPECT_EQ(world.assets.terrain, other);
    EXPECT_EQ(world.assets.orvan_terrain, terrain);
    EXPECT_EQ(world.cursor, terrain::Cursor(other));
}

}  // namespace
}  // namespace morvek_core::actor
