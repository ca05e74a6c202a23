// The walk over the second game's actors: which parts and weapons each
// drawn actor hands on, with which key, matrix and style; the severed-part
// sources of the dead; and the secondary-motion inputs of bound parts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pc/morvek2/native/render/builder.h"
#include "pc/morvek2/native/render/custom.h"
#include "pc/morvek2/native/render/geometry.h"
#include "pc/morvek2/native/render/models.h"
#include "pc/morvek2/native/session.h"
#include "pc/settings/motion.h"
#include "pc/visuals/blood/blood.h"
#include "pc/visuals/motion.h"
#include "tests/support/mesh_builder.h"
#include "tests/support/morvek2_world.h"

namespace {

namespace render = morvek_pc::morvek2::native::render;
namespace m2 = morvek_core::morvek2;
namespace interpolation = morvek_pc::visuals::interpolation;
using morvek_core::math::Matrix;
using morvek_test::DrawnCast;

struct Record {
    interpolation::Part key;
    const morvek_pc::visuals::models::Meshes* meshes = nullptr;
    const morvek_assets::model::Part* part = nullptr;
    Matrix matrix;
    uint8_t style = 0;
};

// The model set over the cast's meshes; `cast` must outlive it.
struct CastModels {
    morvek_test::CastMeshes meshes;
    render::Models models;

    explicit CastModels(const DrawnCast& cast) : meshes(morvek_test::cast_meshes(cast.assets)) {
        models.actors = meshes.actors;
        models.weapons = meshes.weapons;
        models.items = meshes.items;
        models.weapon_names = cast.weapon_names;
    }
};

morvek_assets::Result<std::vector<Record>> walk(const render::Models& models, const DrawnCast& cast,
                                                const interpolation::Frame* frame = nullptr,
                                                std::optional<Matrix>* hand = nullptr) {
    std::vector<Record> out;
    morvek_core::scene::Scene scene = cast.world.scene;
    auto result = models.visit_actors(cast.world, cast.assets, scene, frame, [&](const render::Visit& v) {
        out.push_back({v.key, &v.meshes, &v.part, v.matrix, v.style});
    });
    if (!result.ok()) return morvek_assets::fail(result.error());
    if (hand) *hand = *result;
    return out;
}

size_t owned_by(const std::vector<Record>& records, size_t root) {
    return size_t(std::count_if(records.begin(), records.end(), [&](const Record& r) {
        return std::get<interpolation::part::Actor>(r.key).owner == root;
    }));
}

const Record* at_node(const std::vector<Record>& records, size_t node) {
    for (const Record& r : records)
        if (std::get<interpolation::part::Actor>(r.key).node == node) return &r;
    return nullptr;
}

Matrix world_of(const DrawnCast& cast, size_t node) {
    morvek_core::scene::Scene scene = cast.world.scene;
    return scene.world(node).value();
}

TEST(Morvek2ActorWalk, EachDrawnActorHandsOnItsPartsUnderTheSnapshotsKeysAndItsHeldWeapon) {
    const DrawnCast cast = morvek_test::drawn_cast();
    CastModels set(cast);
    const auto records = walk(set.models, cast).value();
    const auto& guard = cast.world.instances[morvek_test::kCastGuard];
    // 15 parts each for the player, the guard and the corpse, one sword part.
    EXPECT_EQ(records.size(), 3 * morvek_test::kCastJoints + 1);
    EXPECT_EQ(owned_by(records, cast.world.instances[morvek_test::kCastHidden].rig.root), 0u);
    for (size_t j = 0; j < morvek_test::kCastJoints; ++j) {
        const Record* r = at_node(records, guard.rig.joints[j]);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->key, (interpolation::Part{interpolation::part::Actor{guard.rig.root, guard.rig.joints[j],
                                                                          morvek_test::kCastGuardKind, false}}));
        EXPECT_EQ(r->matrix, world_of(cast, guard.rig.joints[j]));
        EXPECT_EQ(r->style, render::kRampStyle);
    }
    const Record* sword = at_node(records, cast.guard_sword + 1);
    ASSERT_NE(sword, nullptr);
    EXPECT_EQ(sword->meshes, &set.models.weapons);
    EXPECT_EQ(sword->style, render::kRampStyle);
    EXPECT_EQ(sword->matrix, world_of(cast, cast.guard_sword + 1));
    EXPECT_EQ(at_node(records, cast.guard_stowed + 1), nullptr) << "slot 3 is stowed, not drawn";
}

TEST(Morvek2ActorWalk, TheWalksMessagesEndIt) {
    struct Case {
        const char* name;
        void (*change)(DrawnCast&, render::Models&);
        const char* message;
    };
    const Case cases[] = {
        {"unknown definition, even far off camera",
         [](DrawnCast& c, render::Models&) {
             c.world.agents[morvek_test::kCastGuard].actor.kind = 0x55;
             c.world.agents[morvek_test::kCastGuard].actor.position = {0, 0, -900000};
         },
         "Missing native actor definition"},
        {"weapon instance without a table entry",
         [](DrawnCast& c, render::Models& m) { m.weapon_names.erase(c.guard_sword); },
         "Missing native weapon instance"},
        {"definition without a rig",
         [](DrawnCast& c, render::Models&) { c.assets.rigs.erase("cast_guard"); },
         "Missing Morvek 2 model cast_guard"},
        {"weapon name without models",
         [](DrawnCast& c, render::Models&) { c.assets.weapon_models.clear(); },
         "Missing Morvek 2 model sword"},
    };
    for (const Case& c : cases) {
        DrawnCast cast = morvek_test::drawn_cast();
        CastModels set(cast);
        c.change(cast, set.models);
        const auto result = walk(set.models, cast);
        ASSERT_FALSE(result.ok()) << c.name;
        EXPECT_EQ(result.error(), c.message) << c.name;
    }
}

TEST(Morvek2ActorWalk, BetweenUpdatesAPartInTheFrameIsDrawnAtItsMatrixAndOneAbsentAtTheScenes) {
    const DrawnCast cast = morvek_test::drawn_cast();
    CastModels set(cast);
    const auto& guard = cast.world.instances[morvek_test::kCastGuard];
    interpolation::Frame frame;
    const Matrix blended{morvek_core::math::kIdentityRotation, {11, 22, 33}};
    frame.parts[render::part_key(morvek_test::kCastGuardKind, guard.rig.root, guard.rig.joints[3])] = blended;
    frame.parts[render::part_key(morvek_test::kCastGuardKind, guard.rig.root, cast.guard_sword + 1)] = blended;
    const auto records = walk(set.models, cast, &frame).value();
    EXPECT_EQ(at_node(records, guard.rig.joints[3])->matrix, blended);
    EXPECT_EQ(at_node(records, guard.rig.joints[4])->matrix, world_of(cast, guard.rig.joints[4]));
    EXPECT_EQ(at_node(records, cast.guard_sword + 1)->matrix, blended);
}

TEST(Morvek2ActorWalk, AnIdentityFromOutsideTheSecondGameKeepsTheInstanceStyle) {
    DrawnCast cast = morvek_test::drawn_cast();
    cast.world.instances[morvek_test::kCastGuard].instance_state = render::kTranslucentStyle;
    cast.assets.model_sources["cast_guard"] = {"", "morvek2/actors/cast_guard/1"};
    CastModels set(cast);
    auto records = walk(set.models, cast).value();
    const size_t node = cast.world.instances[morvek_test::kCastGuard].rig.joints[0];
    EXPECT_EQ(at_node(records, node)->style, render::kTranslucentRampStyle);
    cast.assets.model_sources["cast_guard"] = {"", "stages/st01/map/0"};
    records = walk(set.models, cast).value();
    EXPECT_EQ(at_node(records, node)->style, render::kTranslucentStyle);
}

}  // namespace
