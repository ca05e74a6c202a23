// A cutscene actor's blob shadow on Mesa: which two joints it spans, on an
// override body too, the ground under them (a floor, a hole, a slope), the
// projection cull, the messages of scenes that cannot carry it, and the
// drawn frame it darkens.
#include "pc/morvek2/native/render/story.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "core/morvek2/effects/shadow.h"
#include "pc/morvek2/native/story.h"
#include "pc/renderer/renderer.h"
#include "pc/settings/graphics.h"
#include "pc/settings/presets.h"
#include "tests/support/gpu_device.h"
#include "tests/support/gpu_target.h"
#include "tests/support/lit_frame.h"
#include "tests/support/morvek2_world.h"

namespace {

namespace render = morvek_pc::morvek2::native::render;
namespace models = morvek_pc::morvek2::native::render::story::models;
namespace rm = morvek_pc::render_mesh;
namespace shadow = morvek_core::morvek2::effects::shadow;
using morvek_core::math::Vector3;
using morvek_pc::morvek2::native::story::Story;

// Culls shadows by projection: fog on at distance 100.
morvek_pc::settings::Graphics shadow_graphics() {
    // The fields the shadows depend on are set over the preset, so retuning preset 0 in them
    // cannot move the expected results. Tests that need other values change a copy and configure
    // the renderer again.
    morvek_pc::settings::Graphics graphics = morvek_pc::settings::presets::preset(0);
    graphics.asset_pack = false;
    graphics.smooth_models = false;
    graphics.model_detail = 0;
    graphics.blob_shadows = true;
    graphics.fog = true;
    graphics.fog_distance = 100;
    return graphics;
}

// Where a shadow quad lies: the extent of its corners.
struct Box {
    std::array<float, 3> low{};
    std::array<float, 3> high{};
    // Compares floats exactly. That works because both sides come from whole-number coordinates
    // turned into float, with no rounding at the sizes used here.
    bool operator==(const Box&) const = default;
};

// Lets googletest print the two boxes when a comparison fails. It has to stay in the namespace of
// Box to be found.
std::ostream& operator<<(std::ostream& out, const Box& b) {
    return out << "(" << b.low[0] << ".." << b.high[0] << ", " << b.low[1] << ".." << b.high[1] << ", " << b.low[2]
               << ".." << b.high[2] << ")";
}

Box box_of(std::span<const std::array<float, 3>> points) {
    // Starts from the first point and so needs at least one; starting from zeros would stretch
    // every box to the origin.
    Box b{points[0], points[0]};
    for (const auto& p : points)
        for (size_t axis = 0; axis < 3; ++axis) {
            b.low[axis] = std::min(b.low[axis], p[axis]);
            b.high[axis] = std::max(b.high[axis], p[axis]);
        }
    return b;
}

// The frame's blob shadows: the world quads (not on the screen) drawn with
// effect sprite 28's texture.
std::vector<Box> shadow_boxes(const morvek_pc::render_effects::Geometry& effects) {
    // Filtering keeps the vertex order, so the six corners of one quad stay next to each other and
    // can be cut apart by count.
    std::vector<std::array<float, 3>> corners;
    for (const rm::Vertex& v : effects.vertices)
        if (!(v.flags & rm::SCREEN) && v.page == morvek_test::kCutsceneShadowPage) corners.push_back(v.position);
    std::vector<Box> out;
    // Takes whole groups of six only. Seven corners would give one box, and the remainder check
    // after the loop reports the stray one.
    for (size_t i = 0; i + 6 <= corners.size(); i += 6) out.push_back(box_of(std::span(corners).subspan(i, 6)));
    EXPECT_EQ(corners.size() % 6, 0u);
    return out;
}

// The quad a shadow between two feet over a floor at `ground` makes, one
// unit above it.
Box expected_box(const Vector3<int32_t>& a, const Vector3<int32_t>& b, int32_t ground, int16_t size,
                 const morvek_core::math::Math& math) {
    // Asks the game's own shadow code for the quad, with the same ground under both feet, so the
    // drawn result is compared with the rule itself and not with copied numbers.
    const auto s = shadow::Shadow::create({morvek_core::morvek2::world::Foot{a, ground}, {b, ground}}, size, math);
    EXPECT_TRUE(s);
    // The failure is already recorded; an empty box lets the test go on without reading a shadow
    // that was not made.
    if (!s) return {};
    std::vector<std::array<float, 3>> corners;
    // The corners are offsets from the centre. Y grows downwards, so taking 1 away lifts the quad
    // one unit off the floor.
    for (const auto& c : s->corners)
        corners.push_back({float(s->centre.x + c.x), float(s->centre.y + c.y - 1), float(s->centre.z + c.z)});
    return box_of(corners);
}

class GlMorvek2CutsceneShadow : public morvek_test::GlTest {
protected:
    // Replaces the previous frame and its renderer, so references handed out earlier die here.
    // Call it before `build` and `shadows`, which use `frame_`, and let models built on the old
    // renderer go first, as the loops below do by declaring them inside the body.
    morvek_pc::renderer::Renderer& renderer(const Story& story, morvek_pc::renderer::Size size = {64, 48}) {
        frame_.emplace(adapter(), size, *story.stage.vram);
        frame_->renderer.configure(shadow_graphics());
        return frame_->renderer;
    }
    // A failed build is recorded and gives an empty set, so the caller's later checks fail
    // normally instead of reading a value that is not there.
    models::Models build(const Story& story) {
        auto built = models::Models::create(story, frame_->renderer.graphics, frame_->renderer);
        EXPECT_TRUE(built.ok()) << built.error();
        return built.ok() ? std::move(built).value() : models::Models{};
    }
    // The shadows of one frame; none when it fails.
    std::vector<Box> shadows(models::Models& set, const Story& story, render::Inputs inputs = {}) {
        auto frame = set.geometry(story, frame_->renderer, std::move(inputs));
        EXPECT_TRUE(frame.ok()) << frame.error();
        return frame.ok() ? shadow_boxes(frame->geometry.effects) : std::vector<Box>{};
    }
    // Holds the renderer that the models and geometry of the current case use.
    std::optional<morvek_test::LitFrame> frame_;
};

// The second shadow joint of each rig.
struct Legs {
    int16_t model;
    size_t second;
};
// Both rigs share joint 8 as the first foot; only the second differs.
constexpr std::array<Legs, 2> kLegs{{{morvek_test::kCutsceneShortLegged, 11}, {morvek_test::kCutsceneLongLegged, 14}}};

TEST_F(GlMorvek2CutsceneShadow, SpansTheRigsFootJoints) {
    for (const Legs& legs : kLegs) {
        SCOPED_TRACE(legs.model);
        const Story story = morvek_test::cutscene_shadow_host(legs.model);
        renderer(story);
        models::Models set = build(story);
        const auto found = shadows(set, story);
        ASSERT_EQ(found.size(), 1u);  // actor 0's proxy casts none
        // Two layers can be empty, the result and the matrices inside it, so both are checked
        // before the double dereference.
        const auto joints = story.matrices(1);
        ASSERT_TRUE(joints.ok() && *joints);
        EXPECT_EQ(found[0], expected_box((**joints)[8].translation, (**joints)[legs.second].translation,
                                         morvek_test::kCutsceneFloorY, set.shadow_sizes.at(legs.model), story.math));
        // Joint 11 lies forward of joint 8, joint 14 sideways: the quad
        // stretches that way.
        const float along_x = found[0].high[0] - found[0].low[0];
        const float along_z = found[0].high[2] - found[0].low[2];
        if (legs.second == 11)
            EXPECT_GT(along_z, along_x);
        else
            EXPECT_GT(along_x, along_z);
        // Low and high agree, so the quad is flat, and one less than the floor's y means one unit
        // above it.
        EXPECT_EQ(found[0].low[1], float(morvek_test::kCutsceneFloorY - 1));
        EXPECT_EQ(found[0].high[1], float(morvek_test::kCutsceneFloorY - 1));
    }
}

TEST_F(GlMorvek2CutsceneShadow, UnderAnOverrideItSpansTheBodysJoints) {
    // The body's first foot is joint 9 instead of 8. Its second is 14 where the short-legged rig
    // uses 11, and 12 where the long-legged one uses 14.
    for (const auto& [legs, body_second] : {std::pair{kLegs[0], size_t(14)}, std::pair{kLegs[1], size_t(12)}}) {
        SCOPED_TRACE(legs.model);
        const Story story = morvek_test::cutscene_shadow_host(legs.model);
        auto& r = renderer(story);
        models::Models set = build(story);
        // A body whose own offsets part its feet: retargeting places its
        // joints by them.
        auto body = morvek_test::cutscene_body(story, legs.model, morvek_test::cutscene_feet_rig(), r.graphics, r);
        ASSERT_TRUE(body.ok()) << body.error();
        // Registered under the game model's number after the set was built; from here on that
        // model is drawn with this body.
        set.players.emplace(legs.model, std::move(*body));
        // Posed after the body is registered, so these matrices are numbered as the body's joints.
        const auto posed = set.actor(story, 1, nullptr);
        ASSERT_TRUE(posed.ok() && *posed);
        ASSERT_TRUE((*posed)->source);
        const auto& drawn = (*posed)->matrices;
        // The size is still looked up by the game model, not by the body that replaces it.
        const int16_t size = set.shadow_sizes.at(legs.model);

        const auto found = shadows(set, story);
        ASSERT_EQ(found.size(), 1u);
        const Box on_body =
            expected_box(drawn[9].translation, drawn[body_second].translation, morvek_test::kCutsceneFloorY, size, story.math);
        EXPECT_EQ(found[0], on_body);
        // The body numbers its joints otherwise: its own 8 and 11 or 14 lie
        // elsewhere.
        EXPECT_NE(on_body, expected_box(drawn[8].translation, drawn[legs.second].translation,
                                        morvek_test::kCutsceneFloorY, size, story.math));
    }
}

// Each foot needs ground of its own. From 100 units before the hole's edge, joint 8 stands about
// 80 short of it and joint 14 about 120 past it, so the long-legged actor loses its shadow, while
// joint 11 lies forward and stays on the floor.
TEST_F(GlMorvek2CutsceneShadow, TheGroundUnderBothJointsDecides) {
    struct Case {
        const char* name;
        int16_t model;
        int32_t x;
        size_t shadows;
    };
    using morvek_test::kCutsceneLongLegged;
    using morvek_test::kCutsceneShortLegged;
    // Joint 8 stands about 20 units right of the origin, joint 14 200 more.
    const Case cases[] = {
        {"over the hole", kCutsceneLongLegged, morvek_test::kCutsceneHoleX, 0},
        {"over the hole, short legged", kCutsceneShortLegged, morvek_test::kCutsceneHoleX, 0},
        {"joint 14 past the hole's edge", kCutsceneLongLegged, morvek_test::kCutsceneHoleEdgeX - 100, 0},
        {"joint 11 before the hole's edge", kCutsceneShortLegged, morvek_test::kCutsceneHoleEdgeX - 100, 1},
        {"on the slope", kCutsceneLongLegged, morvek_test::kCutsceneSlopeX, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Story story = morvek_test::cutscene_shadow_host(c.model, c.x);
        renderer(story);
        models::Models set = build(story);
        const auto found = shadows(set, story);
        ASSERT_EQ(found.size(), c.shadows);
        // The other cases are settled by the count alone.
        if (c.x != morvek_test::kCutsceneSlopeX) continue;
        // The slope falls by 500 over 2,000 units from the floor's height:
        // the quad lies on it, tilted.
        EXPECT_GT(found[0].low[1], float(morvek_test::kCutsceneFloorY));
        EXPECT_LT(found[0].high[1], float(morvek_test::kCutsceneFloorY + 500));
        // The slope drops one unit in four and the feet are about 200 apart, which makes roughly
        // 50 units of tilt; a quad laid flat would give 0.
        EXPECT_GT(found[0].high[1] - found[0].low[1], 40.0f);
    }
}

// The actor stands to the side, where the story camera's projection test rejects its shadow.
// Changing one condition at a time shows that fog, the distance of 100 and the story camera are
// all needed for the cull.
TEST_F(GlMorvek2CutsceneShadow, OnlyTheStoryCameraInFogCullsByProjection) {
    struct Case {
        const char* name;
        bool fog;
        uint16_t fog_distance;
        bool free_camera;
        size_t shadows;
    };
    const Case cases[] = {
        {"fog at 100", true, 100, false, 0},
        {"fog at 101", true, 101, false, 1},
        {"no fog", false, 100, false, 1},
        {"the free camera", true, 100, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Story story = morvek_test::cutscene_shadow_host(morvek_test::kCutsceneLongLegged, morvek_test::kCutsceneAsideX);
        auto& r = renderer(story);
        auto graphics = shadow_graphics();
        graphics.fog = c.fog;
        graphics.fog_distance = c.fog_distance;
        // Has to follow `renderer`, which configures the default shadow settings, and come before
        // `build`, which reads the renderer's graphics.
        r.configure(graphics);
        models::Models set = build(story);
        render::Inputs inputs;
        // A camera with default values is enough: having one at all turns the cull off.
        if (c.free_camera) inputs.free_camera = morvek_pc::debug::camera::Camera{};
        EXPECT_EQ(shadows(set, story, std::move(inputs)).size(), c.shadows);
    }
}

TEST_F(GlMorvek2CutsceneShadow, ScenesThatCannotCarryItGiveMessages) {
    struct Case {
        const char* name;
        int16_t model;
        size_t joints;            // of the model's rig
        size_t effect_sprites;    // of the stage's table
        const char* message;      // none: drawn
    };
    using morvek_test::kCutsceneLongLegged;
    using morvek_test::kCutsceneShortLegged;
    // The shadow uses effect sprite 28, so 29 entries are the fewest that work. Likewise joint 14
    // needs a rig of 15 joints and joint 11 one of 12.
    const Case cases[] = {
        {"28 effect sprites", kCutsceneLongLegged, 15, 28, "Morvek 2 effect sprite table too short"},
        {"29 effect sprites", kCutsceneLongLegged, 15, 29, nullptr},
        {"a rig without joint 14", kCutsceneLongLegged, 14, 32, "Missing Morvek 2 cutscene shadow joint"},
        {"a short rig with joint 11", kCutsceneShortLegged, 12, 32, nullptr},
        {"a short rig without it", kCutsceneShortLegged, 11, 32, "Missing Morvek 2 cutscene shadow joint"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Story story = morvek_test::cutscene_shadow_host(c.model);
        renderer(story);
        models::Models set = build(story);
        // Cut down only after the models are built from the full data, so the error has to come
        // from making the frame's geometry.
        story.resources.models.at(c.model).parts.resize(c.joints);
        story.sprites.effects.resize(c.effect_sprites);
        auto frame = set.geometry(story, frame_->renderer, render::Inputs{});
        if (!c.message) {
            ASSERT_TRUE(frame.ok()) << frame.error();
            EXPECT_EQ(shadow_boxes(frame->geometry.effects).size(), 1u);
            continue;
        }
        ASSERT_FALSE(frame.ok());
        EXPECT_EQ(frame.error(), c.message);
    }
}

// The pixel a world point lands on through `camera`'s view.
std::array<uint32_t, 2> pixel_of(const morvek_pc::debug::camera::Camera& camera, std::array<float, 3> point,
                                 uint32_t width, uint32_t height) {
    // Dividing by w brings the point to -1..1, which is then stretched to the image: x 0 lands on
    // column 160 of 320. Y is flipped because rows count downwards, so y 1 lands on row 0. The
    // point must lie in front of the camera.
    const glm::vec4 clip = camera.matrix(float(width) / float(height)) * glm::vec4(point[0], point[1], point[2], 1.0f);
    const float x = (clip.x / clip.w * 0.5f + 0.5f) * float(width);
    const float y = (0.5f - clip.y / clip.w * 0.5f) * float(height);
    // A point left of or above the image rounds to a negative number and wraps to a huge unsigned
    // one, which a plain comparison with the width or height then catches.
    return {uint32_t(std::lround(x)), uint32_t(std::lround(y))};
}

TEST_F(GlMorvek2CutsceneShadow, DarkensTheFloorUnderTheActor) {
    constexpr uint32_t kWidth = 320, kHeight = 240;
    Story story = morvek_test::cutscene_shadow_host(morvek_test::kCutsceneLongLegged);
    // The scene opens from black: without its fade the floor shows.
    story.playback.presentation_frame.overlays.clear();
    // Looking down at the floor from above and behind the actor.
    morvek_pc::debug::camera::Camera above;
    above.position = {0.0f, -2500.0f, 2000.0f};
    // About 70 degrees below the horizontal.
    above.pitch = -std::atan2(2800.0f, 1000.0f);
    above.fov = 60.0f;
    // Indexed by the bool of the loop: 0 holds the frame without blob shadows, 1 the frame with
    // them.
    std::array<morvek_test::Pixels, 2> drawn;
    for (const bool shadows : {false, true}) {
        // Each pass gets a fresh renderer of the same size, so the two pictures differ by the
        // shadow setting alone.
        auto& r = renderer(story, {kWidth, kHeight});
        auto graphics = shadow_graphics();
        graphics.blob_shadows = shadows;
        r.configure(graphics);
        auto drawing = render::story::Drawing::create(story, graphics, r);
        ASSERT_TRUE(drawing.ok()) << drawing.error();
        drawing->free_camera = above;
        ASSERT_TRUE(drawing->update(story, r, nullptr).ok());
        ASSERT_TRUE(drawing->draw(frame_->view, r).ok());
        // Read back within the pass, since the next one replaces `frame_` and its capture texture.
        drawn[shadows] = morvek_test::read_texture(r.device, frame_->capture);
    }
    drawn[1].write_png("morvek2_cutscene_shadow");

    // The quad's middle, between joints 8 and 14, and a floor point well
    // beside it.
    const auto joints = story.matrices(1);
    ASSERT_TRUE(joints.ok() && *joints);
    const auto& a = (**joints)[8].translation;
    const auto& b = (**joints)[14].translation;
    const float floor = float(morvek_test::kCutsceneFloorY);
    const auto middle = pixel_of(above, {float(a.x + b.x) / 2, floor, float(a.z + b.z) / 2}, kWidth, kHeight);
    const auto beside = pixel_of(above, {-1000.0f, floor, float(a.z)}, kWidth, kHeight);
    // Guards the pixel reads below, also against coordinates that wrapped around.
    ASSERT_LT(middle[0], kWidth);
    ASSERT_LT(middle[1], kHeight);
    const auto lit = drawn[0].rgba(middle[0], middle[1]);
    const auto shaded = drawn[1].rgba(middle[0], middle[1]);
    const int lit_sum = lit[0] + lit[1] + lit[2];
    EXPECT_GT(lit_sum, 60);  // the floor is there to be darkened
    // The multiplication comes first, so whole-number division loses less than one: a lit sum of
    // 240 requires the shaded one to be below 180.
    EXPECT_LT(shaded[0] + shaded[1] + shaded[2], lit_sum * 3 / 4);
    // The floor away from the actor must stay the same within 2 a channel, which rules out a frame
    // that simply came out darker overall.
    EXPECT_TRUE(drawn[1].near(beside[0], beside[1], drawn[0].rgba(beside[0], beside[1]), 2));
}

}  // namespace
