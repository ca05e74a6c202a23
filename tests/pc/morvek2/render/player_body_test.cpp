// The player drawn with another body: the joint tables between the
// appearance library's order and the second game's rig, the body override's
// skeleton, and the first-game cinematic body, weapons and equipment.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "pc/morvek2/native/render/custom.h"
#include "pc/morvek2/native/render/dravel/player.h"
#include "pc/morvek2/native/session.h"
#include "pc/settings/graphics.h"
#include "pc/settings/presets.h"
#include "tests/support/gpu_device.h"
#include "tests/support/lit_frame.h"
#include "tests/support/morvek2_world.h"

namespace {

namespace render = morvek_pc::morvek2::native::render;
namespace custom = render::custom;
namespace player = render::dravel::player;
namespace model = morvek_assets::model;
using morvek_core::math::Matrix;
using morvek_pc::morvek2::native::Session;

// Preset 0 with three fields set by hand, so the body tests run with the same values for them
// whatever the preset holds.
morvek_pc::settings::Graphics body_graphics() {
    morvek_pc::settings::Graphics graphics = morvek_pc::settings::presets::preset(0);
    graphics.asset_pack = false;
    graphics.smooth_models = false;
    graphics.model_detail = 0;
    return graphics;
}

// Takes the assets by value: a caller that passes a named object keeps its own copy to compare
// against or edit further, while one that moves gives it up. The bank is a default-made one.
Session body_session(morvek_core::morvek2::world::assets::Assets assets) {
    // The world is built in a statement of its own because it reads the assets. Inside the call
    // below, the order of arguments is unspecified and the move could come first.
    auto world = morvek_test::render_world(assets);
    return Session::from_parts(std::move(world), std::move(assets),
                               std::make_shared<const morvek_pc::morvek2::native::Bank>());
}

// The tests below translate with either table, so they rest on this round trip. For example,
// native joint 11 is override joint 14: to_override[11] is 14 and to_native[14] has to be 11.
TEST(Morvek2PlayerBody, JointTablesAreInversePermutations) {
    for (size_t j = 0; j < custom::kJoints; ++j) {
        EXPECT_EQ(custom::to_override[custom::to_native[j]], j) << j;
        EXPECT_EQ(custom::to_native[custom::to_override[j]], j) << j;
    }
}

TEST(Morvek2PlayerBody, AttachKeepsMatricesPastTheBody) {
    Matrix held;
    held.translation = {1, 2, 3};
    // Index 15 is valid in the native list but one past the end of the override list, so this
    // matrix has no override joint to move to.
    std::vector<Matrix> native(16), override_joints(15);
    // Placed far away so that a result moved by this joint could not equal the held matrix.
    native[15].translation = {500, 0, 0};
    EXPECT_EQ(custom::Player::attach(held, 15, native, override_joints), held);

    // Native joint 11 is override joint 14: a hold 10 above the native hand
    // ends 10 above the override hand.
    native[11].translation = {100, 0, 0};
    override_joints[14].translation = {0, 200, 0};
    held.translation = {100, 10, 0};
    const Matrix moved = custom::Player::attach(held, 11, native, override_joints);
    // The hold's distance from the native hand, (100, 10, 0) less (100, 0, 0), is (0, 10, 0).
    // Added to the override hand at (0, 200, 0) it gives (0, 210, 0).
    EXPECT_EQ(moved.translation, (morvek_core::math::Vector3<int32_t>{0, 210, 0}));
    // Both hands keep the default rotation, so the hold's own rotation has to come through
    // unchanged.
    EXPECT_EQ(moved.rotation, held.rotation);
}

// A rig of `parts` chain parts with `edit` applied.
std::vector<model::Part> cinematic_rig(size_t parts, const std::function<void(std::vector<model::Part>&)>& edit) {
    auto rig = morvek_test::render_rig(parts);
    // Cases without an edit pass nullptr, which makes an empty std::function; calling that would
    // throw.
    if (edit) edit(rig);
    return rig;
}

TEST(Morvek2PlayerBody, CinematicRigsAndTheirFailures) {
    struct Case {
        const char* name;
        std::vector<model::Part> rig;
        std::string error;  // empty for a conversion
    };
    const std::vector<Case> cases = {
        {"fifteen parts", cinematic_rig(15, nullptr), ""},
        {"a sixteenth part under part 9", cinematic_rig(16,
                                                    [](auto& r) {
                                                        // Index 15 is the sixteenth part, past the fifteen
                                                        // that become joints. Its geometry is folded into
                                                        // the joint of the part it hangs from, moved by its
                                                        // own offset.
                                                        r[15].parent = 9;
                                                        r[15].offset = {7, 0, 3};
                                                    }),
         ""},
        {"a second root past the body", cinematic_rig(16, [](auto& r) { r[15].parent = -1; }),
         "Cinematic body has an unmapped root"},
        {"a joint 40,000 from its parent joint", cinematic_rig(16,
                                                           [](auto& r) {
                                                               // 0 → 15 → 1: part 15 is no joint.
                                                               r[15].parent = 0;
                                                               r[15].offset = {0, 20000, 0};
                                                               r[1].parent = 15;
                                                               // Each 20,000 fits in an int16_t, but part 15 is
                                                               // skipped as a joint, so both offsets add up between
                                                               // joints 0 and 1: 40,000 is above 32,767.
                                                               r[1].offset = {0, 20000, 0};
                                                           }),
         "Cinematic joint position overflow"},
        {"a vertex shifted out of range", cinematic_rig(16,
                                                    [](auto& r) {
                                                        r[15].parent = 9;
                                                        r[15].offset = {30000, 0, 0};
                                                        // Folding part 15 into part 9 adds its offset to
                                                        // this vertex: 30,000 + 5,000 = 35,000, too large
                                                        // for an int16_t although both terms fit.
                                                        r[15].geometry[0].vertices[1][0] = 5000;
                                                    }),
         "Cinematic vertex position overflow"},
        {"a byte naming no part", cinematic_rig(15, [](auto& r) { r[4].geometry[0].vertex_tags[0] = 15; }),
         "Invalid cinematic joint"},
        {"fourteen parts", cinematic_rig(14, nullptr), "Incomplete cinematic body rig"},
        {"an unknown parent", cinematic_rig(15, [](auto& r) { r[3].parent = 40; }), "Missing model parent"},
    };
    for (const Case& c : cases) {
        // An ASSERT that fails below returns from the whole test and skips the remaining cases, so
        // the trace tells which one stopped it.
        SCOPED_TRACE(c.name);
        const auto joints = player::joints(c.rig);
        if (!c.error.empty()) {
            ASSERT_FALSE(joints.ok());
            EXPECT_EQ(joints.error(), c.error);
            continue;
        }
        ASSERT_TRUE(joints.ok()) << joints.error();
        ASSERT_EQ(joints->size(), 15u);
        for (size_t k = 0; k < 15; ++k) {
            const model::Part& joint = (*joints)[k];
            // k counts in override order and s is the same joint in the native rig, where the
            // expected parent and offset are known.
            const size_t s = custom::to_native[k];
            EXPECT_EQ(joint.number, int16_t(k));
            // Both converted rigs keep their first fifteen parts as a chain, each hanging from the
            // one before. Joint 14 is native 11, so its parent is the override number of native
            // 10; native 0 is the root and gets -1.
            EXPECT_EQ(joint.parent, s == 0 ? -1 : int16_t(custom::to_override[s - 1])) << k;
            EXPECT_EQ(joint.offset, (s == 0 ? model::Short3{} : model::Short3{0, 10, 0})) << k;
        }
        // Rig part i lands on joint to_override[i], unshifted, its bytes
        // renamed to the joint.
        for (size_t i = 0; i < 15; ++i) {
            const model::Part& joint = (*joints)[custom::to_override[i]];
            // Stops the test before the indexing below could read an empty list.
            ASSERT_FALSE(joint.geometry.empty()) << i;
            EXPECT_EQ(joint.geometry[0].vertices, c.rig[i].geometry[0].vertices) << i;
            EXPECT_EQ(joint.geometry[0].vertex_tags[0], uint8_t(custom::to_override[i])) << i;
        }
        if (c.rig.size() == 16) {
            // Joint 5 stands for part 9 and takes part 15 shifted by (7, 0, 3).
            const model::Part& joint = (*joints)[5];
            // Part 9's own geometry stays first, as the loop above checked, and the folded part
            // follows it at index 1.
            ASSERT_EQ(joint.geometry.size(), 2u);
            auto expected = c.rig[15].geometry[0].vertices;
            // The sums are of type int, and brace initialisation refuses to narrow them without
            // the casts.
            for (auto& v : expected) v = {int16_t(v[0] + 7), v[1], int16_t(v[2] + 3)};
            EXPECT_EQ(joint.geometry[1].vertices, expected);
            // The folded part's bytes name the joint that took it in, not its old index 15.
            EXPECT_EQ(joint.geometry[1].vertex_tags[0], 5);
        }
    }
}

TEST(Morvek2PlayerBody, BodyNeedsTheRigAndTheLibrary) {
    const Session session = body_session(morvek_test::render_assets());
    const auto graphics = body_graphics();
    const auto missing = player::body(session, "nobody", graphics);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "Missing Morvek 2 model nobody");
    // The cinematic rig becomes a body of the fifteen override joints,
    // each drawn by a mesh of its own geometry.
    const auto built = player::body(session, morvek_test::kRenderCinematicRig, graphics);
    ASSERT_TRUE(built.ok()) << built.error();
    ASSERT_EQ(built->parts.size(), 15u);
    // The stored parent list has to agree with the one derived from the finished parts.
    EXPECT_EQ(built->parents, morvek_pc::visuals::appearance::parents(built->parts));
    for (const auto& part : built->parts)
        if (!part.geometry.empty()) {
            EXPECT_TRUE(built->meshes.meshes.contains(morvek_pc::visuals::models::identity(part.geometry)));
        }
    const auto appearance = player::appearance(session, graphics);
    ASSERT_TRUE(appearance.ok()) << appearance.error();
    // The result has two layers: ok() says nothing failed, and the value inside can still be
    // empty, as it is for the assets without the rig below.
    ASSERT_TRUE(*appearance);
    EXPECT_EQ((*appearance)->parts, built->parts);

    // An identity list too short for a joint names no model.
    auto assets = morvek_test::render_assets();
    assets.model_sources[std::string(morvek_test::kRenderCinematicRig)] = {"actors/0001/0"};
    const auto short_list = player::body(body_session(std::move(assets)), morvek_test::kRenderCinematicRig, graphics);
    ASSERT_FALSE(short_list.ok());
    // The error names override-player and not the rig's key that was asked for.
    EXPECT_EQ(short_list.error(), "Missing Morvek 2 model override-player");

    // Without the imported body there is nothing to draw.
    auto bare = morvek_test::render_assets();
    bare.rigs.erase(std::string(morvek_test::kRenderCinematicRig));
    const auto none = player::appearance(body_session(std::move(bare)), graphics);
    // A missing imported body is a normal outcome here, an empty value without an error, whereas
    // asking body() for an unknown name fails.
    ASSERT_TRUE(none.ok()) << none.error();
    EXPECT_FALSE(*none);
}

TEST(Morvek2PlayerBody, WeaponSetsAsFirstGameAttachments) {
    auto assets = morvek_test::render_assets();
    const auto bow = assets.imported_models.at("bow");
    // Passes a copy, since the assets are still compared with the result and copied for the
    // variants further down.
    const Session session = body_session(assets);
    const auto equipment = player::weapons(session, morvek_test::kRenderWeaponSet);
    ASSERT_TRUE(equipment.ok()) << equipment.error();
    EXPECT_EQ(equipment->draw, morvek_assets::weapon::Draw::Single);
    ASSERT_EQ(equipment->entries.size(), 2u);
    const auto& blade = equipment->entries[0];
    // The prefix follows the registry's edition; the European variant below gets "morvek2:" for
    // the same blade.
    EXPECT_EQ(blade.model->key, "morvek2-jp:weapons/blade");
    EXPECT_EQ(blade.model->name, "morvek2/weapons/blade/0");
    EXPECT_EQ(blade.model->geometry, assets.weapon_models.at("blade")[0].geometry);
    EXPECT_EQ(*blade.model->vram, assets.weapon_textures);
    EXPECT_EQ(blade.attachment, 14u);  // native joint 11
    EXPECT_EQ(blade.slot, 4u);         // holster slot 2
    EXPECT_EQ(blade.grip, 1);
    const auto& imported = equipment->entries[1];
    EXPECT_EQ(imported.model, bow);  // shared, not copied
    EXPECT_EQ(imported.attachment, 3u);
    EXPECT_EQ(imported.slot, 0u);
    EXPECT_EQ(imported.grip, 0);

    EXPECT_EQ(player::weapons(session, 0x0305)->draw, morvek_assets::weapon::Draw::Fixed);
    EXPECT_EQ(player::weapons(session, 0x0205)->draw, morvek_assets::weapon::Draw::Twin);

    // One articulated weapon fails the whole set, and the error names it.
    const auto flail = player::weapons(session, morvek_test::kRenderFlailSet);
    ASSERT_FALSE(flail.ok());
    EXPECT_EQ(flail.error(), "Unsupported articulated cinematic weapon: flail");

    auto europe = assets;
    europe.resources.registry.edition = morvek_assets::morvek2::edition::Edition::Europe;
    // The body joints run from 0 to 14, so 15 is the first index without an override joint to
    // attach to.
    europe.resources.weapons.parts[0].joint = 15;
    const Session far = body_session(europe);
    const auto bone = player::weapons(far, morvek_test::kRenderWeaponSet);
    ASSERT_FALSE(bone.ok());
    EXPECT_EQ(bone.error(), "Unsupported cinematic weapon attachment bone");
    // Back to a joint that can be mapped, leaving the edition as the difference from the first
    // session. The session made above holds its own copy and does not see this change.
    europe.resources.weapons.parts[0].joint = 11;
    EXPECT_EQ(player::weapons(body_session(europe), morvek_test::kRenderWeaponSet)->entries[0].model->key,
              "morvek2:weapons/blade");

    auto unknown = assets;
    // The weapon set still names the blade, so the lookup fails when the set is converted.
    unknown.weapon_models.erase("blade");
    const auto lost = player::weapons(body_session(unknown), morvek_test::kRenderWeaponSet);
    ASSERT_FALSE(lost.ok());
    EXPECT_EQ(lost.error(), "Missing Morvek 2 model blade");
}

TEST(Morvek2PlayerBody, EquipmentOnlyWithAnOverride) {
    Session session = body_session(morvek_test::render_assets());
    const auto none = player::equipment(session);
    ASSERT_TRUE(none.ok()) << none.error();
    EXPECT_FALSE(*none);

    // Equipment reads the selection at each call, so changing it on the live session is enough.
    session.player_model.selection.body = "0094";
    const auto worn = player::equipment(session);
    ASSERT_TRUE(worn.ok()) << worn.error();
    ASSERT_TRUE(*worn);
    EXPECT_EQ((*worn)->entries.size(), 2u);

    // No definition exists for this kind. With a body still selected that is an error, not the
    // empty result of a session without an override.
    session.world.agents[0].actor.kind = 77;
    const auto lost = player::equipment(session);
    ASSERT_FALSE(lost.ok());
    EXPECT_EQ(lost.error(), "Missing imported cinematic player definition");
}

// Kept apart from the plain tests because building the override's skeleton takes a renderer, which
// needs the fixture's GPU adapter.
class GlMorvek2PlayerBody : public morvek_test::GlTest {};

TEST_F(GlMorvek2PlayerBody, SkeletonFromTheNativeRig) {
    morvek_test::LitFrame frame(adapter(), {64, 64}, morvek_test::stage_vram());
    // Left empty: the joints checked below come from the native rig, not from the body's parts.
    morvek_pc::visuals::appearance::Appearance body;
    const auto short_rig = custom::Player::from_appearance(body, morvek_test::render_rig(14), frame.renderer);
    ASSERT_FALSE(short_rig.ok());
    EXPECT_EQ(short_rig.error(), "The player has no compatible humanoid rig");

    // Seventeen parts: the first fifteen are used; part 9 hangs from part 3.
    auto native = morvek_test::render_rig(17);
    // Every part gets an offset of its own, so a joint filled from the wrong part shows. Override
    // joint 14, for one, has to carry native 11's (11, 22, 0).
    for (size_t i = 0; i < native.size(); ++i) native[i].offset = {int16_t(i), int16_t(2 * i), 0};
    // Breaks the chain, so the parent has to be read from the part and cannot be taken as the
    // index before it.
    native[9].parent = 3;
    native[16].parent = 15;
    const auto built = custom::Player::from_appearance(body, native, frame.renderer);
    ASSERT_TRUE(built.ok()) << built.error();
    ASSERT_EQ(built->rig.size(), 15u);
    for (size_t i = 0; i < 15; ++i) {
        const model::Part& joint = built->rig[i];
        const size_t n = custom::to_native[i];
        // The rig holds joints alone, without the native body's shapes.
        EXPECT_TRUE(joint.geometry.empty());
        EXPECT_EQ(joint.number, int16_t(i));
        EXPECT_EQ(joint.offset, native[n].offset) << i;
        // The root has no parent, native 9 follows the edit above, and the others hang from the
        // part before them, renumbered into override order.
        const int16_t parent = n == 0 ? -1 : n == 9 ? int16_t(custom::to_override[3]) : int16_t(custom::to_override[n - 1]);
        EXPECT_EQ(joint.parent, parent) << i;
    }

    // Posing hands over the native matrices in override order.
    std::vector<Matrix> matrices(15);
    for (size_t i = 0; i < 15; ++i) matrices[i].translation = {int32_t(i), 0, 0};
    const auto posed = built->pose(matrices, Matrix{});
    ASSERT_TRUE(posed.ok()) << posed.error();
    // Fourteen matrices leave one of the fifteen joints without a pose, which has to be reported
    // as an error.
    const auto few = built->pose(std::span(matrices).first(14), Matrix{});
    ASSERT_FALSE(few.ok());
}

}  // namespace
