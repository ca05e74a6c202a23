// The drawn form of an actor: borrowed or re-posed, its matrices from the
// frame part by part, and where a severed part would hang.
#include "pc/visuals/appearance/presentation.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/mission_kit.h"

namespace appearance_presentation_test {

namespace app = morvek_pc::visuals::appearance;
namespace ip = morvek_pc::visuals::interpolation;
using morvek_core::math::Matrix;
using morvek_core::math::Vector3;

TEST(RenderedActor, BorrowedForTheUpdatesOwnPoseAndReposedOtherwise) {
    auto game = morvek_test::posed_game();
    const auto& player = *game.roster.get(game.player);
    const auto live = app::rendered_actor(game, player, false);
    EXPECT_EQ(&*live, &player);
    EXPECT_FALSE(live.owned);
    const auto presented = app::rendered_actor(game, player, true);
    ASSERT_TRUE(presented.owned);
    EXPECT_EQ(presented->id, player.id);
    // An update that did not pose its actors for drawing: re-posed as the
    // walk re-poses them.
    game.drawing.step = morvek_core::drawing::Step::AfterLoad;
    EXPECT_TRUE(app::rendered_actor(game, *game.roster.get(game.player), false).owned);
}

TEST(RenderedActor, MatricesFromTheFrameWhereItHoldsThePart) {
    const auto game = morvek_test::posed_game();
    const auto& player = *game.roster.get(game.player);
    ip::Frame frame;
    const Matrix blended{morvek_core::math::kIdentityRotation, {7, 8, 9}};
    frame.parts[ip::part::Actor{player.id, player.models[2], player.drawn_mesh_kind, false}] = blended;
    // The same part of the presented walk is another key.
    frame.parts[ip::part::Actor{player.id, player.models[3], player.drawn_mesh_kind, true}] = blended;
    const auto matrices = app::rendered_matrices(player, false, &frame);
    ASSERT_EQ(matrices.size(), player.part_matrices.size());
    for (size_t i = 0; i < matrices.size(); ++i)
        EXPECT_EQ(matrices[i], i == 2 ? blended : player.part_matrices[i]) << i;
    EXPECT_EQ(app::rendered_matrices(player, false, nullptr), player.part_matrices);
}

TEST(SeveredPose, TheSeveredPartHangsFromItsParentByTheActorsOwnPose) {
    const auto game = morvek_test::posed_game();
    auto actor = game.roster.get(game.player)->clone();
    // A chain 10 <- 11 <- 12 <- 13 <- 14 drawn with its own offsets.
    std::vector<morvek_assets::model::Part> parts(5);
    for (size_t i = 0; i < parts.size(); ++i) {
        parts[i].number = int16_t(10 + i);
        parts[i].parent = i == 0 ? -1 : int16_t(9 + i);
    }
    parts[2].offset = {5, 6, 7};
    actor.motion.pose.rotations.assign(5, {});
    actor.motion.pose.translations.assign(5, {});
    actor.motion.pose.rotations[2] = {0, 1024, 0};
    actor.motion.pose.translations[2] = {100, 200, 300};
    std::vector<Matrix> matrices(5);
    matrices[1].translation = {1000, 0, 0};

    EXPECT_FALSE(app::attached_severed_pose(game, actor, parts, matrices));  // nothing severed
    actor.severed = morvek_core::game::dismemberment::Part{};
    actor.severed->index = 2;
    const auto pose = app::attached_severed_pose(game, actor, parts, matrices);
    ASSERT_TRUE(pose);
    EXPECT_EQ(pose->part, 2u);
    EXPECT_EQ(pose->drawn.rotation, game.math.rotate_yxz({0, 1024, 0}));
    // The kit model's own offsets are zero.
    EXPECT_EQ(pose->drawn.translation, (Vector3<int32_t>{1105, 206, 307}));

    // A root, a part past the list and a parent past the matrices attach to
    // nothing.
    for (const uint64_t index : {uint64_t(0), uint64_t(9)}) {
        actor.severed->index = index;
        EXPECT_FALSE(app::attached_severed_pose(game, actor, parts, matrices)) << index;
    }
    actor.severed->index = 2;
    EXPECT_FALSE(app::attached_severed_pose(game, actor, parts, std::span(matrices).first(1)));
}

}  // namespace appearance_presentation_test
