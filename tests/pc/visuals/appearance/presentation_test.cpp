// The drawn form of an actor: borrowed or re-posed, its matrices from the
// frame part by part, and where a severed part would hang.
#include "pc/visuals/appearance/presentation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/game/game.h"
#include "pc/visuals/appearance/fitting.h"
#include "tests/support/mission_kit.h"

namespace appearance_presentation_test {

namespace app = morvek_pc::visuals::appearance;
namespace ip = morvek_pc::visuals::interpolation;
using morvek_core::math::Matrix;
using morvek_core::math::Vector3;

// The result either points at the live actor or owns a re-posed copy, and the owned flag tells
// which.
TEST(RenderedActor, BorrowedForTheUpdatesOwnPoseAndReposedOtherwise) {
    auto game = morvek_test::posed_game();
    const auto& player = *game.roster.get(game.player);
    const auto live = app::rendered_actor(game, player, false);
    // Compares addresses: an equal copy would not do, as this case must hand out the roster's own
    // actor.
    EXPECT_EQ(&*live, &player);
    EXPECT_FALSE(live.owned);
    const auto presented = app::rendered_actor(game, player, true);
    ASSERT_TRUE(presented.owned);
    EXPECT_EQ(presented->id, player.id);
    // An update that did not pose its actors for drawing: re-posed as the
    // walk re-poses them.
    game.drawing.step = morvek_core::drawing::Step::AfterLoad;
    // The presented flag is false again, so the changed step alone causes the copy.
    EXPECT_TRUE(app::rendered_actor(game, *game.roster.get(game.player), false).owned);
}

// A frame's matrix replaces the actor's own only where the whole key matches: actor id, model
// node, mesh kind and the presented flag. Parts without an entry keep the actor's matrix.
TEST(RenderedActor, MatricesFromTheFrameWhereItHoldsThePart) {
    const auto game = morvek_test::posed_game();
    const auto& player = *game.roster.get(game.player);
    ip::Frame frame;
    const Matrix blended{morvek_core::math::kIdentityRotation, {7, 8, 9}};
    // Stored for part 2 with the flag false, as in the call below; part 3 is stored with the flag
    // true and must be passed over.
    frame.parts[ip::part::Actor{player.id, player.models[2], player.drawn_mesh_kind, false}] = blended;
    // The same part of the presented walk is another key.
    frame.parts[ip::part::Actor{player.id, player.models[3], player.drawn_mesh_kind, true}] = blended;
    const auto matrices = app::rendered_matrices(player, false, &frame);
    ASSERT_EQ(matrices.size(), player.part_matrices.size());
    for (size_t i = 0; i < matrices.size(); ++i)
        EXPECT_EQ(matrices[i], i == 2 ? blended : player.part_matrices[i]) << i;
    // Without a frame the actor's matrices come back unchanged.
    EXPECT_EQ(app::rendered_matrices(player, false, nullptr), player.part_matrices);
}

TEST(SeveredPose, TheSeveredPartHangsFromItsParentByTheActorsOwnPose) {
    const auto game = morvek_test::posed_game();
    // A clone, so the pose and the severed part set below leave the roster's actor alone.
    auto actor = game.roster.get(game.player)->clone();
    // A chain 10 <- 11 <- 12 <- 13 <- 14 drawn with its own offsets.
    std::vector<morvek_assets::model::Part> parts(5);
    for (size_t i = 0; i < parts.size(); ++i) {
        // Numbers start at 10 to keep them apart from list positions. A parent is given by number:
        // position 2 has number 12 and parent 11, which must be resolved to position 1.
        parts[i].number = int16_t(10 + i);
        parts[i].parent = i == 0 ? -1 : int16_t(9 + i);
    }
    parts[2].offset = {5, 6, 7};
    actor.motion.pose.rotations.assign(5, {});
    actor.motion.pose.translations.assign(5, {});
    actor.motion.pose.rotations[2] = {0, 1024, 0};
    actor.motion.pose.translations[2] = {100, 200, 300};
    std::vector<Matrix> matrices(5);
    // Position 1 is the parent of the severed part, so this is the matrix it has to hang from.
    matrices[1].translation = {1000, 0, 0};

    EXPECT_FALSE(app::attached_severed_pose(game, actor, parts, matrices));  // nothing severed
    actor.severed = morvek_core::game::dismemberment::Part{};
    actor.severed->index = 2;
    // The place adds up from the parent's position, the part's offset and its pose: 1000 + 5 + 100
    // = 1105 in x, 0 + 6 + 200 = 206 in y, and 0 + 7 + 300 = 307 in z.
    const auto pose = app::attached_severed_pose(game, actor, parts, matrices);
    ASSERT_TRUE(pose);
    EXPECT_EQ(pose->part, 2u);
    EXPECT_EQ(pose->drawn.rotation, game.math.rotate_yxz({0, 1024, 0}));
    // The kit model's own offsets are zero.
    EXPECT_EQ(pose->drawn.translation, (Vector3<int32_t>{1105, 206, 307}));

    // A root, a part past the list and a parent past the matrices attach to
    // nothing.
    for (const uint64_t index : {uint64_t(0), uint64_t(9)}) {
        // Position 0 has no parent and 9 lies beyond the five parts.
        actor.severed->index = index;
        EXPECT_FALSE(app::attached_severed_pose(game, actor, parts, matrices)) << index;
    }
    actor.severed->index = 2;
    // One matrix covers position 0 only, and the parent is at position 1.
    EXPECT_FALSE(app::attached_severed_pose(game, actor, parts, std::span(matrices).first(1)));
}

// ---- Fitting a body onto a posed model --------------------------------------

using morvek_core::math::Rotation;
constexpr Rotation kI = morvek_core::math::kIdentityRotation;
using Parts = std::vector<morvek_assets::model::Part>;

// Rotation entries are in units of 1/4096, so 4096 stands for 1. The columns show where the axes
// go: this turn takes x to y and y to -x, the next takes y to z and z to -y, and their product
// takes x to y, y to z and z to x.
constexpr Rotation kTurnZ = {{{0, -4096, 0}, {4096, 0, 0}, {0, 0, 4096}}};  // 90 degrees about z
constexpr Rotation kTurnX = {{{4096, 0, 0}, {0, 0, -4096}, {0, 4096, 0}}};  // 90 degrees about x
constexpr Rotation kTurnZX = {{{0, 0, 4096}, {4096, 0, 0}, {0, 4096, 0}}};  // kTurnZ × kTurnX

morvek_assets::model::Part part(int16_t number, int16_t parent, morvek_assets::model::Short3 offset) {
    morvek_assets::model::Part p;
    p.number = number;
    p.parent = parent;
    p.offset = offset;
    return p;
}

app::Appearance body_of(Parts parts) {
    app::Appearance a;
    // The parents must be worked out before the next line moves the parts away.
    a.parents = app::parents(parts);
    a.parts = std::move(parts);
    return a;
}

// A chain 0 <- 1 <- 2 posed on the base (1000, 0, 3000): the anchor turns
// part 0 about z at (0, -100, 0), part 1 turns about x at (0, -50, 0),
// part 2 sits (10, 0, 0) out.
const Parts kChain = {part(0, -1, {0, -100, 0}), part(1, 0, {0, -50, 0}), part(2, 1, {10, 0, 0})};
const Matrix kAnchor{kTurnZ, {0, -100, 0}};
// Each offset is turned by its parent's rotation. Part 1's (0, -50, 0) under the z turn becomes
// (50, 0, 0), moving x from 1000 to 1050. Part 2's (10, 0, 0) under the combined turn becomes (0,
// 10, 0), moving y from -100 to -90.
const std::vector<Matrix> kPosed = {Matrix{kTurnZ, {1000, -100, 3000}}, Matrix{kTurnZX, {1050, -100, 3000}},
                                    Matrix{kTurnZX, {1050, -90, 3000}}};

// Fits a body's own proportions onto the pose of another model. The base is what remains of the
// first matrix once the anchor is taken off, and the body's parts are then hung from it with the
// pose's rotations and the body's offsets.
TEST(Retarget, TheHandComputedFits) {
    struct Case {
        const char* what;
        Parts body, model;
        std::vector<Matrix> matrices;
        Matrix anchor;
        // Position of a severed part, whose matrix is kept as given instead of being solved from
        // its parent.
        std::optional<size_t> severed;
        std::vector<Matrix> expected;
    };
    // Far from the chain and without a turn, so a part that hangs from it cannot be confused with
    // one that follows the posed body.
    const Matrix severed_piece{morvek_core::math::kIdentityRotation, {5000, 0, 0}};
    // Some of the sums: twice the height scales the anchor's y from -500 to -1000. At model height
    // 0 no ratio exists, so base (100, 0, 50) plus the body's (5, -200, 7) gives (105, -200, 57).
    // The extra part's (0, 0, 20) turns into 20 along x, from 1050 to 1070. The severed part's
    // child adds its 10 to 5000 without a turn, yet keeps its own rotation.
    const Case cases[] = {
        {"the model itself", kChain, kChain, kPosed, kAnchor, std::nullopt, kPosed},
        {"twice the first part's height",
         {part(0, -1, {0, -200, 0})},
         {part(0, -1, {0, -100, 0})},
         {Matrix{kI, {100, -500, 50}}},
         Matrix{kI, {0, -500, 0}},
         std::nullopt,
         {Matrix{kI, {100, -1000, 50}}}},
        {"a model first part at height 0: the body's own offset",
         {part(0, -1, {5, -200, 7})},
         {part(0, -1, {0, 0, 0})},
         {Matrix{kI, {100, -500, 50}}},
         Matrix{kI, {0, -500, 0}},
         std::nullopt,
         {Matrix{kI, {105, -200, 57}}}},
        {"parts beyond the matrices turn with their parent",
         {part(0, -1, {0, -100, 0}), part(1, 0, {0, -50, 0}), part(2, 1, {0, 0, 20})},
         {part(0, -1, {0, -100, 0}), part(1, 0, {0, -50, 0})},
         {kPosed[0], kPosed[1]},
         kAnchor,
         std::nullopt,
         {kPosed[0], kPosed[1], Matrix{kTurnZX, {1070, -100, 3000}}}},
        {"a second root hangs from the base",
         {part(0, -1, {0, -100, 0}), part(1, -1, {1, 2, 3})},
         {part(0, -1, {0, -100, 0}), part(1, -1, {0, 0, 0})},
         {kPosed[0], Matrix{kTurnZ, {7, 8, 9}}},
         kAnchor,
         std::nullopt,
         {kPosed[0], Matrix{kTurnZ, {1001, 2, 3003}}}},
        {"the severed part as the game moved it, its child with it",
         kChain,
         kChain,
         {kPosed[0], severed_piece, kPosed[2]},
         kAnchor,
         1,
         {kPosed[0], severed_piece, Matrix{kTurnZX, {5010, 0, 0}}}},
        {"a severed index past the matrices is none", kChain, kChain, kPosed, kAnchor, 7, kPosed},
        {"a singular anchor converts to zeros",
         kChain,
         kChain,
         kPosed,
         Matrix{Rotation{}, {0, -100, 0}},
         std::nullopt,
         {Matrix{Rotation{}, {0, 0, 0}}, Matrix{Rotation{}, {0, 0, 0}}, Matrix{Rotation{}, {0, 0, 0}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto fitted = app::retarget(body_of(c.body), c.model, c.matrices, c.anchor, c.severed);
        // Compared exactly, because the turns are right angles and the results are whole numbers.
        EXPECT_EQ(fitted, c.expected);
    }
    // No matrices, no fitting.
    EXPECT_TRUE(app::retarget(body_of(kChain), kChain, {}, kAnchor, std::nullopt).empty());
}

// A body may list a child before its parent, so the solution cannot simply run through the list
// once in order.
TEST(Retarget, APartWhoseParentComesLaterSolvesToTheSameMatrix) {
    // Both later parts have no offset in the model, so the distances in the results come from the
    // body alone.
    const Parts model = {part(0, -1, {0, -100, 0}), part(1, 0, {0, 0, 0}), part(2, 0, {0, 0, 0})};
    const std::vector<Matrix> pose(3, Matrix{kI, {100, -100, 0}});
    const Matrix anchor{kI, {0, -100, 0}};
    // In order: 0 <- 1 <- 2; reversed: 0 <- 2 <- 1, the same joints.
    const auto in_order = app::retarget(
        body_of({part(0, -1, {0, -100, 0}), part(1, 0, {10, 0, 0}), part(2, 1, {0, 20, 0})}), model, pose, anchor,
        std::nullopt);
    const auto reversed = app::retarget(
        body_of({part(0, -1, {0, -100, 0}), part(1, 2, {0, 20, 0}), part(2, 0, {10, 0, 0})}), model, pose, anchor,
        std::nullopt);
    ASSERT_EQ(in_order.size(), 3u);
    ASSERT_EQ(reversed.size(), 3u);
    // From (100, -100, 0), the first joint adds 10 in x and the second 20 in y, giving (110, -80,
    // 0).
    EXPECT_EQ(in_order[2], (Matrix{kI, {110, -80, 0}}));
    EXPECT_EQ(reversed[1], in_order[2]);
    EXPECT_EQ(reversed[2], in_order[1]);
}

// Rotations are multiplied by 4096 and stored in 16 bits, translations are stored in 32 bits
// without scaling. Values beyond the range stop at its ends, infinities too, and NaN becomes 0.
TEST(Retarget, ConversionRoundsHalfAwayClampsAndSaturates) {
    namespace fit = app::fitting;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    fit::Transform t;
    // 10 times 4096 is 40960, above 32767, so it is clamped. The second row lands exactly on 0.5,
    // -0.5 and 1.5, which round away from zero to 1, -1 and 2.
    t.rotation = {{{10.0f, -10.0f, nan}, {0.5f / 4096.0f, -0.5f / 4096.0f, 1.5f / 4096.0f}, {inf, -inf, 1.0f}}};
    t.translation = {3e9f, -3e9f, nan};
    const Matrix m = fit::to_matrix(t);
    EXPECT_EQ(m.rotation, (Rotation{{{32767, -32768, 0}, {1, -1, 2}, {32767, -32768, 4096}}}));
    EXPECT_EQ(m.translation, (Vector3<int32_t>{INT32_MAX, INT32_MIN, 0}));
    // Rounding half to even would turn 2.5 into 2, so this value separates the two rules.
    t.translation = {2.5f, -2.5f, inf};
    EXPECT_EQ(fit::to_matrix(t).translation, (Vector3<int32_t>{3, -3, INT32_MAX}));
}

// Expresses a matrix relative to its old anchor and then applies the new one.
TEST(Relocate, CarriedBetweenAnchorsByTheGeneralInverse) {
    // Equal anchors give the matrix back, also when the anchor's rows are
    // scaled by 1.1 (the transpose would scale it by 1.21).
    const Matrix held{kTurnX, {150, 250, 350}};
    // 4506 / 4096 is about 1.1, so the rows are no longer of unit length.
    const Matrix scaled{{{{0, -4506, 0}, {4506, 0, 0}, {0, 0, 4506}}}, {100, 200, 300}};
    for (const Matrix& anchor : {kAnchor, scaled}) {
        const Matrix back = app::relocate(held, anchor, anchor);
        for (size_t r = 0; r < 3; ++r)
            for (size_t c = 0; c < 3; ++c) EXPECT_NEAR(back.rotation[r][c], held.rotation[r][c], 1);
        EXPECT_NEAR(back.translation.x, held.translation.x, 1);
        EXPECT_NEAR(back.translation.y, held.translation.y, 1);
        EXPECT_NEAR(back.translation.z, held.translation.z, 1);
    }
    // A hand 10 along x and 20 down from its old joint, carried to a joint
    // turned about z.
    const Matrix moved = app::relocate(Matrix{kI, {110, 20, 0}}, Matrix{kI, {100, 0, 0}}, Matrix{kTurnZ, {0, 500, 0}});
    // Relative to the old joint the hand is at (10, 20, 0). The z turn makes that (-20, 10, 0),
    // and the new joint adds 500 to y.
    EXPECT_EQ(moved, (Matrix{kTurnZ, {-20, 510, 0}}));
}

// The posed game's player drawn through a body of its own model's shape.
TEST(Offsets, DisplacementsByNodeForABodyOfTheModelsShape) {
    auto game = morvek_test::posed_game();
    // The player's model as a chain 0 <- 1 <- 2 beside two roots, its first
    // part turned about z.
    auto models = std::make_shared<morvek_assets::stage::CharacterModels>(game.assets.character_models());
    auto& chain = (*models)[game.roster.get(game.player)->drawn_mesh_kind];
    // Parents refer to part numbers, so numbers equal to positions make the two parent links set
    // next mean what they say.
    for (size_t k = 0; k < chain.size(); ++k) chain[k].number = int16_t(k);
    chain[1].parent = 0;
    chain[2].parent = 1;
    // Only this game receives the altered copy of the model table.
    game.assets.models = models;
    // A turned parent is needed here: with no turn, a displacement carried by the parent would
    // look the same as one that was not.
    game.roster.get_mut(game.player)->part_matrices.edit()[0].rotation = kTurnZ;
    const auto& player = *game.roster.get(game.player);
    const auto& model = game.assets.character_models().at(player.drawn_mesh_kind);
    ASSERT_GE(player.models.size(), 3u);
    const auto same = app::offsets(body_of(model), game, false, nullptr);
    ASSERT_FALSE(same.empty());
    // A body of the same shape moves nothing, but each node still gets an entry, with zeros.
    for (const auto& [node, d] : same) EXPECT_EQ(d, (std::array<float, 3>{0, 0, 0})) << node;
    for (size_t i = 0; i < model.size() && i < player.models.size(); ++i) EXPECT_TRUE(same.contains(player.models[i]));

    // A part moved 4096 along x carries its parent's rotation.
    const auto parents = app::parents(model);
    size_t child = 0;
    while (child < model.size() && !parents[child]) ++child;
    ASSERT_LT(child, model.size());
    const size_t parent = *parents[child];
    Parts moved = model;
    // 4096 cancels the scale of the rotation, so the expected displacement is simply the first
    // column of the parent's matrix, (0, 4096, 0) under the z turn.
    moved[child].offset[0] = int16_t(moved[child].offset[0] + 4096);
    const auto shifted = app::offsets(body_of(moved), game, false, nullptr);
    const auto& r = player.part_matrices[parent].rotation;
    EXPECT_EQ(shifted.at(player.models[child]),
              (std::array<float, 3>{float(r[0][0]), float(r[1][0]), float(r[2][0])}));
    // The displacement passes down the chain only; the parent itself stays put.
    EXPECT_EQ(shifted.at(player.models[parent]), (std::array<float, 3>{0, 0, 0}));

    // A held object whose node hangs from the moved part takes its value.
    auto held = game;
    auto& holder = *held.roster.get(held.player);
    ASSERT_TRUE(holder.weapons[0]);
    // Hangs the weapon's node from the moved part's node, which is the link the displacement has
    // to follow.
    held.scene.models[holder.weapons[0]->model].parent = holder.models[child];
    EXPECT_EQ(app::offsets(body_of(moved), held, false, nullptr).at(holder.weapons[0]->model),
              shifted.at(player.models[child]));

    // The severed part stays where the game put it.
    auto severed = game;
    // The same moved body as before, but now the moved part is the severed one, so its
    // displacement must vanish.
    severed.roster.get_mut(severed.player)->severed.emplace().index = child;
    EXPECT_EQ(app::offsets(body_of(moved), severed, false, nullptr).at(player.models[child]),
              (std::array<float, 3>{0, 0, 0}));
}

TEST(Offsets, ARestoredGameWithoutThePlayersModelOrNodeGivesNoFitting) {
    const auto game = morvek_test::posed_game();
    const auto& player = *game.roster.get(game.player);
    const auto body = body_of(game.assets.character_models().at(player.drawn_mesh_kind));
    // Shows first that the untouched game does give a fitting, so the refusals below come from the
    // changes made.
    EXPECT_TRUE(app::transforms(body, game, false, nullptr).has_value());
    auto unknown = game;
    unknown.roster.get_mut(unknown.player)->drawn_mesh_kind = 999;
    auto outside = game;
    // A node number past the end of the scene's list, which must be noticed before it is used as
    // an index.
    outside.roster.get_mut(outside.player)->models[0] = game.scene.models.size() + 5;
    for (const auto* g : {&unknown, &outside}) {
        EXPECT_TRUE(app::offsets(body, *g, false, nullptr).empty());
        EXPECT_FALSE(app::transforms(body, *g, false, nullptr).has_value());
    }
}

// The retargeting is fed with the player's part matrices as the pose and the local matrix of the
// node of the player's first part as the anchor.
TEST(Transforms, ThePlayersPoseRetargetedOntoTheBody) {
    const auto game = morvek_test::posed_game();
    const auto& player = *game.roster.get(game.player);
    const auto& model = game.assets.character_models().at(player.drawn_mesh_kind);
    const auto body = body_of(model);
    const auto fitted = app::transforms(body, game, false, nullptr);
    ASSERT_TRUE(fitted);
    EXPECT_EQ(*fitted, app::retarget(body, model, player.part_matrices, game.scene.models[player.models[0]].local,
                                     std::nullopt));
    ASSERT_EQ(fitted->size(), model.size());
}

}  // namespace appearance_presentation_test
