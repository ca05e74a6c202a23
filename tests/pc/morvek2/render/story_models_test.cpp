// The cutscene model set against a renderer on Mesa: what each model id of
// the scene is prepared as, the animated materials, how actors are posed
// with and without a body override, and the messages of broken scenes.
#include "pc/morvek2/native/render/story/models.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "pc/morvek2/native/story.h"
#include "pc/renderer/renderer.h"
#include "pc/settings/graphics.h"
#include "pc/settings/presets.h"
#include "pc/visuals/pack/pack.h"
#include "pc/visuals/appearance/presentation.h"
#include "pc/visuals/interpolation/interpolation.h"
#include "tests/support/gpu_device.h"
#include "tests/support/lit_frame.h"
#include "tests/support/morvek2_world.h"
#include "tests/support/pack_folder.h"
#include "tests/support/test_paths.h"

namespace {

namespace render = morvek_pc::morvek2::native::render;
namespace models = morvek_pc::morvek2::native::render::story::models;
using morvek_core::math::Matrix;
using morvek_pc::morvek2::native::story::Story;

// The image comparisons below expect the scene's own pixels, so pack, smoothing and model detail
// are pinned after the preset is loaded, whatever the preset holds for them.
morvek_pc::settings::Graphics story_models_graphics() {
    morvek_pc::settings::Graphics graphics = morvek_pc::settings::presets::preset(0);
    graphics.asset_pack = false;
    graphics.smooth_models = false;
    graphics.model_detail = 0;
    return graphics;
}

// The first material image of a model's meshes.
const morvek_pc::visuals::pixels::Image& story_first_image(const models::Models& set, int16_t id) {
    // Returns a reference into an image the set holds, so the set has to outlive it. A missing id
    // or a model without materials throws from at() and fails the test.
    return *set.models.at(id).materials.at(0).image;
}

class GlMorvek2CutsceneModels : public morvek_test::GlTest {
protected:
    // Creates a new frame each time, so renderer() refers to the latest build only and has no
    // frame to return before the first one.
    morvek_assets::Result<models::Models> build(const Story& story) {
        frame_.emplace(adapter(), morvek_pc::renderer::Size{64, 64}, *story.stage.vram);
        return models::Models::create(story, story_models_graphics(), frame_->renderer);
    }
    morvek_pc::renderer::Renderer& renderer() { return frame_->renderer; }

    std::optional<morvek_test::LitFrame> frame_;
};

TEST_F(GlMorvek2CutsceneModels, EachModelIdIsPreparedByItsRange) {
    const Story story = morvek_test::cutscene_host();
    auto built = build(story);
    ASSERT_TRUE(built.ok()) << built.error();
    const models::Models& set = *built;
    // Every model of the scene must be prepared, including those that no actor wears at the
    // moment.
    for (const auto& [id, model] : story.resources.models) EXPECT_TRUE(set.models.contains(id)) << id;

    // Every id against the image it was prepared with: 12 and 75 have the
    // checker, the rest a solid image of their own; the proxy 292 wears 12's.
    const auto& checker = story_first_image(set, morvek_test::kCutsceneBody).pixels;
    const auto& solid = story_first_image(set, morvek_test::kCutsceneLoneProxy).pixels;
    // If the two pictures were equal, the checkered column of the table would prove nothing.
    ASSERT_NE(checker, solid);
    // The expected shadow size of the body is the sum of its two reach values.
    const int16_t reach = int16_t(morvek_test::kCutsceneReach[0] + morvek_test::kCutsceneReach[1]);
    struct Case {
        int16_t id;
        // Empty means that the id has no entry in shadow_sizes at all, which differs from an entry
        // of size zero.
        std::optional<int16_t> shadow;
        bool checkered;
    };
    const Case cases[] = {
        {morvek_test::kCutsceneBody, reach, true},
        {morvek_test::kCutsceneShadowless, std::nullopt, true},
        {morvek_test::kCutsceneWeaponRange, std::nullopt, false},
        {morvek_test::kCutsceneExtraActor, std::nullopt, false},  // no reach, and not a proxy
        {morvek_test::kCutsceneProxy, std::nullopt, true},
        {morvek_test::kCutsceneLoneProxy, std::nullopt, false},
        {morvek_test::kCutsceneEvent, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const auto size = set.shadow_sizes.find(c.id);
        EXPECT_EQ(size == set.shadow_sizes.end() ? std::nullopt : std::optional<int16_t>(size->second), c.shadow);
        EXPECT_EQ(story_first_image(set, c.id).pixels, c.checkered ? checker : solid);
    }

    // Actors wearing 150 and 290 over 12 remap neither.
    Story worn = story;
    auto over = worn.resources.script.actors[0];
    // The extra actors copy actor 0, including what it wears its model over, and go to the front
    // of the list. They are met before the original actors, yet neither id may take on the body's
    // checker the way the proxy does.
    for (const int16_t id : {morvek_test::kCutsceneWeaponRange, morvek_test::kCutsceneExtraActor}) {
        over.model = id;
        worn.resources.script.actors.insert(worn.resources.script.actors.begin(), over);
    }
    // Images are chosen when a set is created, so the changed actors need a second one. The first
    // must stay alive, because solid still refers to pixels inside it.
    auto rebuilt = build(worn);
    ASSERT_TRUE(rebuilt.ok()) << rebuilt.error();
    EXPECT_EQ(story_first_image(*rebuilt, morvek_test::kCutsceneWeaponRange).pixels, solid);
    EXPECT_EQ(story_first_image(*rebuilt, morvek_test::kCutsceneExtraActor).pixels, solid);

    // The face patch over model 12's page animates its one material, keyed
    // as the cutscene's own; the proxy worn over 12 animates it too.
    ASSERT_EQ(set.animated.size(), 2u);
    for (const auto& entry : set.animated) {
        // The model names the source of the pixels, not the wearer: the proxy's entry also points
        // to the body, since a face change there has to reach both images.
        EXPECT_EQ(entry.model, morvek_test::kCutsceneBody);
        // No revision is recorded until the first refresh, so that refresh cannot mistake a new
        // entry for one already up to date.
        EXPECT_FALSE(entry.revision);
        ASSERT_EQ(entry.materials.size(), 1u);
        // At creation the game has changed nothing yet, so both pixel lists start out the same;
        // later refreshes move last away from the baseline.
        EXPECT_EQ(entry.materials[0].baseline, entry.materials[0].last);
        EXPECT_FALSE(entry.materials[0].baseline.empty());
    }
    // The event number is part of the key, which keeps the same model id in two cutscenes from
    // sharing a replacement picture.
    EXPECT_EQ(set.animated[0].materials[0].material.identity,
              "morvek2/event/" + std::to_string(story.event) + "/actor/12/0");
    EXPECT_EQ(set.animated[1].materials[0].material.identity,
              "morvek2/event/" + std::to_string(story.event) + "/actor/292/0");

    EXPECT_TRUE(set.weapons.contains(std::string(morvek_test::kCutsceneWeapon)));
    ASSERT_TRUE(set.equipment.contains(1));
    ASSERT_EQ(set.equipment.at(1).size(), 1u);
    const models::Equipment& gear = set.equipment.at(1)[0];
    EXPECT_EQ(gear.joint, 2u);
    EXPECT_EQ(gear.offset, (std::array<int16_t, 3>{1, 2, 3}));
    EXPECT_EQ(gear.model_class, render::kRampStyle);
    // This story selects no override, so the map of replacement bodies stays empty.
    EXPECT_TRUE(set.players.empty());
    EXPECT_FALSE(set.scenery.meshes.empty());
}

// A material is animated only where a face patch overlaps the part of the page it uses. Moving the
// body's patch away removes the proxy's entry too, as that one depends on the same patch.
TEST_F(GlMorvek2CutsceneModels, WithoutAnOverlappingPatchNothingAnimates) {
    Story story = morvek_test::cutscene_host();
    story.resources.faces[morvek_test::kCutsceneBody][0].y = 300;  // below the page
    auto built = build(story);
    ASSERT_TRUE(built.ok()) << built.error();
    EXPECT_TRUE(built->animated.empty());
}

TEST_F(GlMorvek2CutsceneModels, ActorsArePosedFromTheStory) {
    const Story story = morvek_test::cutscene_host();
    auto built = build(story);
    ASSERT_TRUE(built.ok()) << built.error();
    for (size_t i = 0; i < story.resources.script.actors.size(); ++i) {
        // A null interpolation frame means that the joints come straight from the story.
        auto posed = built->actor(story, i, nullptr);
        ASSERT_TRUE(posed.ok()) << posed.error();
        ASSERT_TRUE(posed->has_value());
        const auto matrices = story.matrices(i);
        ASSERT_TRUE(matrices.ok());
        EXPECT_EQ((*posed)->matrices, **matrices);
        // Source is filled in only for an overridden body, whose own matrices differ from the
        // story's.
        EXPECT_FALSE((*posed)->source);
        EXPECT_EQ((*posed)->model_class, render::kRampStyle);
        EXPECT_EQ((*posed)->model, story.resources.script.actors[i].model);
    }

    // An interpolation frame's joint replaces the story's.
    morvek_pc::visuals::interpolation::Frame frame;
    Matrix moved;
    moved.translation = {11, 22, 33};
    // The key joins actor 1, joint 4 and the model id. All three have to match, so a frame
    // recorded for another model cannot move this actor's joints.
    frame.parts[models::joint_key(1, 4, morvek_test::kCutsceneBody)] = moved;
    auto blended = built->actor(story, 1, &frame);
    ASSERT_TRUE(blended.ok());
    const auto own = story.matrices(1);
    EXPECT_EQ((*blended)->matrices[4], moved);
    // Joint 3 has no entry in the frame and keeps the story's matrix: the replacement is made
    // joint by joint.
    EXPECT_EQ((*blended)->matrices[3], (**own)[3]);

    // A model the scene lacks is drawn by nobody.
    Story lacking = story;
    // The set was built without model 99. That is an ordinary case and gives an empty result,
    // whereas the actor index past the end further down is an error.
    lacking.resources.script.actors[1].model = 99;
    auto none = built->actor(lacking, 1, nullptr);
    ASSERT_TRUE(none.ok());
    EXPECT_FALSE(*none);

    auto past = built->actor(story, 2, nullptr);
    ASSERT_FALSE(past.ok());
    EXPECT_EQ(past.error(), "Missing Morvek 2 story actor");
}

TEST_F(GlMorvek2CutsceneModels, AnOverrideStandsWhereItsOwnModelStood) {
    const Story story = morvek_test::cutscene_host();
    auto built = build(story);
    ASSERT_TRUE(built.ok()) << built.error();
    // A body whose squares hang 40 units lower than the rig's.
    auto joints = morvek_test::render_rig(15);
    // Every joint gets the same square, shifted by 40 along y, which points down. The replacement
    // therefore reaches lower than the original and needs a lift that is not zero.
    for (auto& part : joints) part.geometry = {morvek_test::render_square(5, {0, 40, 0})};
    const auto& own_parts = story.resources.models.at(morvek_test::kCutsceneBody).parts;
    auto player =
        morvek_test::cutscene_body(story, morvek_test::kCutsceneBody, std::move(joints), story_models_graphics(), renderer());
    ASSERT_TRUE(player.ok()) << player.error();
    // Placed in the set by hand, under the id of the model it replaces; the actor lookup finds
    // overrides by that id.
    built->players.emplace(morvek_test::kCutsceneBody, std::move(*player));

    auto posed = built->actor(story, 1, nullptr);
    ASSERT_TRUE(posed.ok()) << posed.error();
    ASSERT_TRUE(*posed);
    const models::Actor& actor = **posed;
    EXPECT_EQ(actor.model_class, render::kPlainStyle);
    ASSERT_TRUE(actor.source);
    const auto story_matrices = story.matrices(1);
    // The matrices of an overridden actor are fitted to the new body, so the story's own pose is
    // kept beside them.
    EXPECT_EQ(*actor.source, **story_matrices);
    const auto& player_body = built->players.at(morvek_test::kCutsceneBody);
    // The actor borrows the meshes from the set by pointer and copies nothing, so it must not be
    // used after the set or this entry is gone.
    EXPECT_EQ(actor.meshes, &player_body.appearance.meshes);
    ASSERT_EQ(actor.matrices.size(), 15u);

    // The bottom is the largest y of the posed vertices, as y grows downward. This one is for the
    // original model and is the height the replacement has to meet.
    const float own = models::pose_bottom(built->models.at(morvek_test::kCutsceneBody), own_parts, **story_matrices);
    // The body fitted onto the joints in its order, then lifted.
    std::vector<Matrix> ordered(15);
    // The body counts its joints in another order than the story: to_native[i] gives the story's
    // index for body joint i. Skipping this step would fit limbs to the wrong joints.
    for (size_t i = 0; i < 15; ++i) ordered[i] = (**story_matrices)[render::custom::to_native[i]];
    const std::vector<Matrix> unlifted = morvek_pc::visuals::appearance::retarget(
        player_body.appearance, player_body.rig, ordered, render::custom::story_anchor(player_body.rig, ordered.front()),
        std::nullopt);
    const float before = models::pose_bottom(player_body.appearance.meshes, player_body.appearance.parts, unlifted);
    ASSERT_TRUE(std::isfinite(own) && std::isfinite(before));
    // Rounded because translations are whole numbers. With an original bottom of 100 and a fitted
    // one of 140, the lift would be −40, which moves the body up.
    const int32_t lift = int32_t(std::lround(own - before));
    EXPECT_NE(lift, 0);
    // All fifteen joints move by the same amount, so the pose keeps its shape and only its height
    // changes.
    for (size_t i = 0; i < 15; ++i) EXPECT_EQ(actor.matrices[i].translation.y, unlifted[i].translation.y + lift);
    const float after = models::pose_bottom(player_body.appearance.meshes, player_body.appearance.parts, actor.matrices);
    // Half a unit is the largest error that rounding the lift can leave.
    EXPECT_NEAR(after, own, 0.5f);

    // Fewer than fifteen joints cannot carry the body.
    Story short_rig = story;
    // Only the story passed in is cut down; the set still holds the override. The refusal
    // therefore comes when the actor is posed, where the joint order needs fifteen matrices.
    short_rig.resources.models.at(morvek_test::kCutsceneBody).parts.resize(3);
    auto refused = built->actor(short_rig, 1, nullptr);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "Invalid Morvek 2 cutscene override");
}

TEST_F(GlMorvek2CutsceneModels, ASkinPartsOverrideIsBuiltUnderItsModelId) {
    Story story = morvek_test::cutscene_host();
    // An override needs two things: the ids it applies to, listed here, and a body, which is
    // either a skin or a custom one from a pack.
    story.player_model.models = {morvek_test::kCutsceneBody};
    morvek_pc::morvek2::native::models::story::Skin skin;
    skin.parts = morvek_test::render_rig(15);
    skin.vram = std::make_shared<const morvek_assets::texture::Vram>(*story.stage.vram);
    story.player_model.skin = std::move(skin);
    auto built = build(story);
    ASSERT_TRUE(built.ok()) << built.error();
    ASSERT_EQ(built->players.size(), 1u);
    const auto& player = built->players.at(morvek_test::kCutsceneBody);
    ASSERT_EQ(player.appearance.parts, morvek_test::render_rig(15));
    // The parent list is derived from the parts, so both have to describe the same skeleton.
    EXPECT_EQ(player.appearance.parents, morvek_pc::visuals::appearance::parents(player.appearance.parts));
    EXPECT_EQ(player.rig.size(), 15u);
}

TEST_F(GlMorvek2CutsceneModels, ACustomBodyOverrideIsBuiltFromTheModelFolder) {
    Story story = morvek_test::cutscene_host();
    const morvek_test::TempDir dir;
    story.player_model.models = {morvek_test::kCutsceneBody};
    story.player_model.custom = morvek_pc::morvek2::native::models::Custom{
        .name = "body", .pack = morvek_pc::visuals::pack::Pack::bodies(morvek_test::chain_body(dir.path() / "bodies")).value()};
    auto built = build(story);
    ASSERT_TRUE(built.ok()) << built.error();
    const auto& player = built->players.at(morvek_test::kCutsceneBody);
    ASSERT_EQ(player.appearance.parts.size(), 15u);
    // Fifteen replaced meshes for fifteen parts: no joint fell back to the geometry of the scene's
    // model.
    EXPECT_EQ(player.appearance.meshes.replaced, 15u);
    // A body the folder lacks is said so.
    story.player_model.custom->name = "nobody";
    // The name is looked up when the set is built, so an unknown body stops the whole build
    // instead of leaving the original model in place.
    const auto missing = build(story);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "Selected body is missing from the model folder");
}

TEST_F(GlMorvek2CutsceneModels, NothingPosedHasNoBottom) {
    const Story story = morvek_test::cutscene_host();
    auto built = build(story);
    ASSERT_TRUE(built.ok()) << built.error();
    // With no parts and no matrices there is no vertex to measure, and the search for the largest
    // y returns its starting value. Callers have to test for a finite result before they compute a
    // lift from it.
    EXPECT_EQ(models::pose_bottom(built->models.at(morvek_test::kCutsceneBody), {}, {}),
              -std::numeric_limits<float>::infinity());
}

TEST_F(GlMorvek2CutsceneModels, BrokenScenesAreRefusedWithAMessage) {
    struct Case {
        const char* name;
        void (*edit)(Story&);
        const char* message;
    };
    // These edits are made before the build, so the refusal comes from creating the set. A mistake
    // in the scene is reported before any frame is drawn.
    const Case cases[] = {
        {"proxy over a missing model",
         [](Story& s) { s.resources.script.actors[0].clothing_owner = 44; }, "Missing Morvek 2 cutscene model 44"},
        {"override of a missing model",
         [](Story& s) {
             // Id 45 is not among the scene's models. An empty skin is enough to switch the
             // override on, and the missing model is reported before the skin's lack of parts
             // matters.
             s.player_model.models = {45};
             s.player_model.skin = morvek_pc::morvek2::native::models::story::Skin{};
         },
         "Missing Morvek 2 cutscene model 45"},
        {"override of a model without parts",
         [](Story& s) {
             // Model −7 does exist, so it passes the check for a missing model and fails on the
             // next one: without parts there are no joints to carry a body.
             s.resources.models[-7] = {"empty", {}, {}};
             s.player_model.models = {-7};
             s.player_model.skin = morvek_pc::morvek2::native::models::story::Skin{};
         },
         "Invalid Morvek 2 cutscene override"},
        {"a broken joint chain",
         [](Story& s) { s.resources.models.at(morvek_test::kCutsceneBody).parts[3].parent = 77; },
         "Missing Morvek 2 joint"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Story story = morvek_test::cutscene_host();
        c.edit(story);
        auto built = build(story);
        ASSERT_FALSE(built.ok());
        EXPECT_EQ(built.error(), c.message);
    }
}

}  // namespace
