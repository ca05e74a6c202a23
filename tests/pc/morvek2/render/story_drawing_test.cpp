// A cutscene frame's geometry and the cutscene drawing on Mesa: the
// animated textures' refresh, equipment hiding weapons, the messages of
// broken scenes, a failed frame keeping the last one, and the still
// capture's step count.
#include "pc/morvek2/native/render/story.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <optional>
#include <string>

#include "pc/morvek2/native/render/builder.h"
#include "pc/morvek2/native/story.h"
#include "pc/renderer/renderer.h"
#include "pc/settings/graphics.h"
#include "pc/settings/presets.h"
#include "tests/support/gpu_device.h"
#include "tests/support/lit_frame.h"
#include "tests/support/morvek2_world.h"

namespace {

namespace render = morvek_pc::morvek2::native::render;
namespace models = morvek_pc::morvek2::native::render::story::models;
using morvek_pc::morvek2::native::story::Story;

// The expected count is the smaller of frames − 1 and the request, plus one, because showing frame
// n takes n + 1 steps from the start. Frames 120 with request 10 gives min(119, 10) + 1 = 11.
TEST(Morvek2CutsceneCapture, StepsUpToTheLastFrame) {
    struct Case {
        uint32_t frames;
        uint32_t requested;
        // Sixty-four bits wide because the last row expects 2^32, one more than a uint32_t can
        // hold. The minimum is taken in 32 bits, and the final + 1 must happen after widening.
        uint64_t steps;
    };
    const Case cases[] = {
        {120, 500, 120},  // past the end: the last frame
        {120, 0, 1},
        {120, 10, 11},
        {0, 5, 6},                          // frames − 1 wraps: the request decides
        {0, 0xFFFFFFFFu, 0x100000000ull},  // and the count does not
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.frames) + " " + std::to_string(c.requested));
        EXPECT_EQ(render::story::capture_steps(c.frames, c.requested), c.steps);
    }
}

// Preset 0 supplies the base, and the three fields set afterwards are pinned here so that the
// tests do not depend on what the preset holds for them. A test that needs another setting, such
// as interpolation, changes its own copy.
morvek_pc::settings::Graphics story_drawing_graphics() {
    morvek_pc::settings::Graphics graphics = morvek_pc::settings::presets::preset(0);
    graphics.asset_pack = false;
    graphics.smooth_models = false;
    graphics.model_detail = 0;
    return graphics;
}

class GlMorvek2CutsceneDrawing : public morvek_test::GlTest {
protected:
    // Replaces frame_ on each call, which destroys the renderer handed out before, so a reference
    // or a model set from an earlier call must not be used with the new one. The story needs a
    // non-null stage.vram, as it is dereferenced here.
    morvek_pc::renderer::Renderer& renderer(const Story& story) {
        frame_.emplace(adapter(), morvek_pc::renderer::Size{64, 48}, *story.stage.vram);
        frame_->renderer.configure(story_drawing_graphics());
        return frame_->renderer;
    }
    std::optional<morvek_test::LitFrame> frame_;
};

// Texel (x, y) of a 15-bit image as RGBA8.
uint32_t story_texel(const morvek_pc::visuals::pixels::Image& image, size_t x, size_t y) {
    // Rows are packed without padding, four bytes to a texel, so (6, 10) in a 64-wide image starts
    // at byte (10 × 64 + 6) × 4 = 2584. Nothing checks the range: x and y must lie inside the
    // image. The copy through memcpy avoids an unaligned or aliased read.
    uint32_t out = 0;
    std::memcpy(&out, image.pixels.data() + (y * image.width + x) * 4, 4);
    return out;
}

TEST_F(GlMorvek2CutsceneDrawing, AnimatedTexturesFollowTheImage) {
    Story story = morvek_test::cutscene_host();
    auto& r = renderer(story);
    auto built = models::Models::create(story, story_drawing_graphics(), r);
    ASSERT_TRUE(built.ok()) << built.error();
    ASSERT_FALSE(built->animated.empty());
    // Held by reference because refresh_animated changes the set in place; the checks after each
    // call read its results through this name.
    models::AnimatedMaterial& material = built->animated[0].materials[0];
    const auto region = material.region;
    // The test touches columns 6 and 7 of row 10. A region narrower than that would make the index
    // 10 * region.width + 6 fall in another row.
    ASSERT_GT(region.width, 8);

    // The first refresh reads the same pixels: nothing is rebuilt.
    const auto first = material.image;
    ASSERT_TRUE(models::refresh_animated(built->animated, story, r).ok());
    // A refresh stores the story revision it has seen. The next call compares against it and reads
    // pixels only when the number has moved.
    EXPECT_EQ(built->animated[0].revision, std::optional<uint64_t>(0));
    // This compares pointers, not pixels: the very same image object has to stay in place, since
    // an equal copy would still count as a rebuild.
    EXPECT_EQ(material.image, first);

    // An artwork story_texel at (1, 1), then the story rewrites the game's story_texel
    // at (6, 10); the revision is unchanged at first, so nothing is read.
    auto pack = std::make_shared<morvek_pc::visuals::pixels::Image>(*first);
    const uint32_t artwork = 0xFF00FF00u;
    std::memcpy(pack->pixels.data() + (1 * pack->width + 1) * 4, &artwork, 4);
    // Only the shown image is swapped for the artwork. The baseline and last pixels keep what was
    // read from the game, and that is how a later refresh tells a texel the game changed from one
    // the artwork changed.
    material.image = pack;
    auto& vram = story.resources.models.at(morvek_test::kCutsceneBody).vram;
    // The pixels are indexed as row × 1024 + column in 16-bit units, with row region.v + 10 and
    // column 64 + region.u + 6. One unit is one texel here, so exactly one texel of the region
    // changes.
    vram.pixels.set(size_t(region.v + 10) * 1024 + 64 + region.u + 6, 0x001F);
    ASSERT_TRUE(models::refresh_animated(built->animated, story, r).ok());
    EXPECT_EQ(material.image, pack);

    // Changing the pixels alone goes unnoticed. Code that writes to a model's texture memory has
    // to move that model's revision as well, or the refresh skips it.
    story.revisions[morvek_test::kCutsceneBody] = 1;
    ASSERT_TRUE(models::refresh_animated(built->animated, story, r).ok());
    // The refresh puts a new image in place instead of writing into the one it was given, so
    // whoever else holds the old pointer keeps an unchanged picture.
    ASSERT_NE(material.image, pack);
    const auto& now = *material.image;
    EXPECT_EQ(story_texel(now, 1, 1), artwork);  // the game left it as it was
    EXPECT_NE(story_texel(now, 6, 10), story_texel(*first, 6, 10));
    // The last pixels are a flat array with region.width entries to a row, so row 10, column 6 is
    // entry 10 × width + 6. The shown texel and the remembered one must agree after a change by
    // the game.
    EXPECT_EQ(story_texel(now, 6, 10), material.last[10 * region.width + 6]);
    // The neighbour checks that the update works texel by texel and does not overwrite a whole row
    // or the whole region.
    EXPECT_EQ(story_texel(now, 7, 10), story_texel(*first, 7, 10));
    EXPECT_NE(material.last, material.baseline);
}

// The frame's indexed vertices.
size_t story_frame_vertices(models::Models& set, const Story& story, morvek_pc::renderer::Renderer& r) {
    // Default inputs carry no free camera, so the frame is seen through the story's own.
    auto frame = set.geometry(story, r, render::Inputs{});
    EXPECT_TRUE(frame.ok()) << frame.error();
    // A failed frame has already been recorded by the EXPECT above; returning 0 lets the caller go
    // on without reading a value that is not there.
    return frame.ok() ? frame->geometry.mesh.vertices.size() + frame->geometry.effects.vertices.size() : 0;
}

// One model set draws three variants of the same story. The weapons are looked up for each frame
// from the story passed in, so any difference in the vertex count comes from the attachments and
// not from rebuilding.
TEST_F(GlMorvek2CutsceneDrawing, EquipmentHidesTheWeaponsOfItsActor) {
    Story story = morvek_test::cutscene_host();
    ASSERT_TRUE(story.step(true).ok());
    auto& r = renderer(story);
    auto built = models::Models::create(story, story_drawing_graphics(), r);
    ASSERT_TRUE(built.ok()) << built.error();
    const size_t with_weapon = story_frame_vertices(*built, story, r);

    Story unarmed = story;
    unarmed.resources.attachments.clear();
    const size_t without = story_frame_vertices(*built, unarmed, r);
    EXPECT_GT(with_weapon, without);  // actor 0 draws its knife

    Story both = unarmed;
    // The same weapon moves to actor 1, who has equipment. It has to be left out completely, which
    // makes the count equal to the unarmed one and not merely smaller than the first.
    both.resources.attachments = {{std::string(morvek_test::kCutsceneWeapon), 1, 1, 0}};
    EXPECT_EQ(story_frame_vertices(*built, both, r), without);  // actor 1 wears its gear instead
}

TEST_F(GlMorvek2CutsceneDrawing, TheAnimationClockFollowsTheFrame) {
    Story story = morvek_test::cutscene_host();
    auto& r = renderer(story);
    auto built = models::Models::create(story, story_drawing_graphics(), r);
    ASSERT_TRUE(built.ok()) << built.error();
    // The clock is the frame number divided by 30, with negative frames held at zero: 45 / 30 =
    // 1.5 seconds, while −5 gives 0 and not a negative time.
    for (const auto& [frame, seconds] : {std::pair{int16_t(-5), 0.0f}, std::pair{int16_t(45), 1.5f}}) {
        story.playback.frame = frame;
        // The clock is set as a side effect of building the geometry, so the call has to come
        // before r.clock is read.
        ASSERT_TRUE(built->geometry(story, r, render::Inputs{}).ok());
        EXPECT_FLOAT_EQ(r.clock, seconds);
    }
}

TEST_F(GlMorvek2CutsceneDrawing, TheProjectionDistanceIsTheFreeCamerasOr300) {
    Story story = morvek_test::cutscene_host();
    ASSERT_TRUE(story.step(true).ok());
    morvek_core::morvek2::effects::sprites::Drawing glow;
    // The point lies off both screen axes. On an axis it would project to zero at any distance,
    // and a wrong projection would go unseen.
    glow.position = {400, -200, 3000};
    glow.size = {16, 16};
    story.playback.effects.sprites = {{morvek_test::kStoryGlow, glow}};
    auto& r = renderer(story);
    auto built = models::Models::create(story, story_drawing_graphics(), r);
    ASSERT_TRUE(built.ok()) << built.error();

    // A copy of the story's camera shifted sideways, to show that the distance stays at 300 for
    // whatever camera the story supplies.
    morvek_core::math::Matrix turned = story.playback.camera;
    turned.translation.x += 700;
    struct Case {
        const char* name;
        std::optional<morvek_core::math::Matrix> story_camera;  // replacing the story's
        std::optional<float> fov;                               // of the free camera
        float projection;
    };
    // For the free camera the distance is 120 / tan(fov / 2). At 90 degrees that is 120 / tan 45°
    // = 120, and at 60 degrees 120 / tan 30°, about 207.8. The story's camera has no angle of its
    // own and uses 300.
    const Case cases[] = {
        {"the story camera", std::nullopt, std::nullopt, 300.0f},
        {"another story camera", turned, std::nullopt, 300.0f},
        {"the free camera at 90 degrees", std::nullopt, 90.0f, 120.0f},
        {"the free camera at 60 degrees", std::nullopt, 60.0f, 120.0f / std::tan(float(std::numbers::pi) / 6.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case works on a copy, so a camera replaced in one row does not carry over into the
        // next.
        Story shown = story;
        if (c.story_camera) shown.playback.camera = *c.story_camera;
        render::Inputs inputs;
        if (c.fov) {
            inputs.free_camera = morvek_pc::debug::camera::Camera{};
            inputs.free_camera->fov = *c.fov;
        }
        // The expected centre comes from the same projecting class with camera and distance set by
        // hand. The test therefore checks which camera and distance the frame picks, not the
        // projection arithmetic itself.
        render::Builder expected;
        // The view has to be read here, before inputs is moved into the geometry call below.
        expected.camera = c.fov ? inputs.free_camera->source_view() : shown.playback.camera;
        expected.projection = c.projection;
        const auto centre = expected.project(glow.position);

        auto frame = built->geometry(shown, r, std::move(inputs));
        ASSERT_TRUE(frame.ok()) << frame.error();
        // The glow's quad, textured with effect sprite 15 (u 15 of the checker page).
        float low_x = 1e9f, high_x = -1e9f, low_y = 1e9f, high_y = -1e9f;
        size_t corners = 0;
        for (const auto& v : frame->geometry.effects.vertices) {
            // The page and the u range from 15 to 23 pick out the glow's vertices among all the
            // effects of the frame. Moving the sprite within the page, or adding another effect in
            // that range, would break the selection.
            if (v.page != morvek_test::kCheckerPage || v.uv[0] < 15.0f || v.uv[0] > 23.0f) continue;
            ++corners;
            low_x = std::min(low_x, v.position[0]);
            high_x = std::max(high_x, v.position[0]);
            low_y = std::min(low_y, v.position[1]);
            high_y = std::max(high_y, v.position[1]);
        }
        // Six corners are the two triangles of one quad. More would mean that another effect
        // passed the filter, and the extents would no longer be the glow's.
        ASSERT_EQ(corners, 6u);
        EXPECT_NEAR((low_x + high_x) / 2, centre[0], 0.01f);
        EXPECT_NEAR((low_y + high_y) / 2, centre[1], 0.01f);
        // Guards the comparison above: if the projected point were at the middle of the screen, a
        // quad that ignored the camera could pass.
        EXPECT_GT(std::abs(centre[0]), 1.0f);
    }
}

TEST_F(GlMorvek2CutsceneDrawing, WithoutInterpolationTheBlendChangesNothing) {
    Story story = morvek_test::cutscene_host();
    // Interpolation is switched on before the steps so that they leave snapshots behind; the blend
    // needs both a previous and a current one.
    ASSERT_TRUE(story.interpolate(true).ok());
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(story.step(true).ok());
    ASSERT_TRUE(story.interpolation && story.interpolation->previous && story.interpolation->current);
    // The cutscene's snapshots keep no roots, and an actor without one in
    // both is drawn as it stands: give each actor a root that stays.
    for (auto* snapshot : {&*story.interpolation->previous, &*story.interpolation->current})
        for (const size_t actor : {size_t(0), size_t(1)}) snapshot->roots[actor] = {};
    auto& r = renderer(story);
    // The characters' vertices of one updated frame.
    const auto drawn = [&](bool interpolation, float blend) {
        // Every call configures the renderer and creates a new drawing, so no motion or kept frame
        // from an earlier call can enter the comparison.
        auto graphics = story_drawing_graphics();
        graphics.interpolation = interpolation;
        r.configure(graphics);
        auto drawing = render::story::Drawing::create(story, graphics, r);
        EXPECT_TRUE(drawing.ok()) << drawing.error();
        if (!drawing.ok()) return std::vector<morvek_pc::render_mesh::Vertex>{};
        // Set after creation, because a new drawing starts with a blend of 1.
        drawing->blend = blend;
        const auto updated = drawing->update(story, r, nullptr);
        EXPECT_TRUE(updated.ok()) << updated.error();
        return drawing->scene.characters.vertices;
    };
    const auto whole = drawn(false, 1.0f);
    // A failed call returns an empty list, and two empty lists would compare equal; this stops the
    // test before that can happen.
    ASSERT_FALSE(whole.empty());
    EXPECT_TRUE(drawn(false, 0.25f) == whole);
    // With it on the same blend draws the actors between the last two
    // updates.
    const auto between = drawn(true, 0.25f);
    // At a blend of 1 the actors stand exactly at the current update, so turning interpolation on
    // must give the same vertices as leaving it off.
    EXPECT_TRUE(drawn(true, 1.0f) == whole);
    // Without this check the equalities would also hold if interpolation did nothing at all.
    EXPECT_FALSE(between == whole);
}

TEST_F(GlMorvek2CutsceneDrawing, BrokenScenesGiveMessages) {
    struct Case {
        const char* name;
        // A plain function pointer, so the edits below have to be lambdas without captures.
        void (*edit)(Story&);
        const char* message;
    };
    const Case cases[] = {
        {"a prop past the props",
         [](Story& s) {
             morvek_assets::morvek2::level::objects::Dynamic prop;
             prop.model = 5;
             s.stage.objects.dynamics = {prop};
         },
         "Invalid Morvek 2 cutscene prop"},
        {"an unknown weapon",
         [](Story& s) { s.resources.attachments = {{"spear", 0, 1, 0}}; }, "Missing Morvek 2 model spear"},
        {"a sprite the scene lacks",
         [](Story& s) { s.playback.effects.sprites = {{999, {}}}; }, "Missing Morvek 2 cutscene sprite"},
        {"too few effect sprites",
         [](Story& s) {
             s.playback.effects.sprites = {{morvek_test::kStoryGlow, {}}};
             // Fifteen entries are indices 0 to 14, while the glow needs entry 15: the shortest
             // table that would do has sixteen.
             s.sprites.effects.resize(15);
         },
         "Morvek 2 effect sprite table too short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Story story = morvek_test::cutscene_host();
        ASSERT_TRUE(story.step(true).ok());
        auto& r = renderer(story);
        auto built = models::Models::create(story, story_drawing_graphics(), r);
        ASSERT_TRUE(built.ok()) << built.error();
        // The edit comes after the set has been created from an intact story, so the error has to
        // come from building the frame and not from preparing the models.
        c.edit(story);
        auto frame = built->geometry(story, r, render::Inputs{});
        ASSERT_FALSE(frame.ok());
        EXPECT_EQ(frame.error(), c.message);
    }
}

TEST_F(GlMorvek2CutsceneDrawing, AFailedFrameKeepsTheLastOne) {
    Story story = morvek_test::cutscene_host();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(story.step(true).ok());
    auto& r = renderer(story);
    auto drawing = render::story::Drawing::create(story, r.graphics, r);
    ASSERT_TRUE(drawing.ok()) << drawing.error();
    EXPECT_EQ(drawing->event, story.event);
    // The drawing keeps the sequence in 16 bits, hence the cast on the story's value.
    EXPECT_EQ(drawing->sequence, uint16_t(story.sequence));
    EXPECT_EQ(drawing->blend, 1.0f);
    EXPECT_TRUE(drawing->motion.last_tick);  // the first tick ran
    ASSERT_TRUE(drawing->update(story, r, nullptr).ok());
    EXPECT_EQ(drawing->camera, story.playback.camera);
    ASSERT_TRUE(drawing->draw(frame_->view, r).ok());

    // Copies, not references: they have to keep the values of the good frame while the next update
    // runs on the same drawing.
    const auto texts = drawing->texts;
    const auto camera = drawing->camera;
    ASSERT_TRUE(story.step(true).ok());
    // The story has moved on by a step and now names a sprite it does not have. The update must
    // find that out before it replaces any of the state compared below.
    story.playback.effects.sprites = {{999, {}}};
    auto failed = drawing->update(story, r, nullptr);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), "Missing Morvek 2 cutscene sprite");
    EXPECT_EQ(drawing->texts, texts);
    EXPECT_EQ(drawing->camera, camera);

    // A changed motion setting runs the springs again within the same story
    // frame; unchanged ones leave them.
    story.playback.effects.sprites.clear();
    auto graphics = r.graphics;
    ASSERT_TRUE(drawing->tick(story, graphics).ok());
    ASSERT_TRUE(drawing->motion.settings);
    EXPECT_EQ(*drawing->motion.settings, graphics.motion);
    // Chosen to differ from whatever the settings hold: 0 becomes 50 and any other strength
    // becomes 0. The story is not stepped in between, so only the setting can cause the springs to
    // run.
    graphics.motion.strength = uint16_t(graphics.motion.strength == 0 ? 50 : 0);
    ASSERT_TRUE(drawing->tick(story, graphics).ok());
    EXPECT_EQ(*drawing->motion.settings, graphics.motion);

    // The state round trip: no wounds, the motion kept.
    const auto state = drawing->capture_state();
    EXPECT_FALSE(state.wounds);
    ASSERT_TRUE(drawing->restore_state(state, story, r).ok());
    EXPECT_EQ(drawing->motion.last_tick, state.motion.last_tick);
}

}  // namespace

// ---- The still capture from a disc ------------------------------------------

#include "pc/settings/settings.h"
#include "tests/support/png_reader.h"
#include "tests/support/test_paths.h"

namespace {

// The four numbers all differ, so arguments passed in the wrong order would show up in the text.
TEST(Morvek2CutsceneCapture, TheSummaryLine) {
    EXPECT_EQ(render::story::summary(7, 102, 10, 2),
              "Native JP event 7, sequence 102, frame 10: 2 actor tracks. Authored effects are active; this still "
              "capture omits framebuffer history and audio.");
}

// Asks for event 99 of a sequence that the next test loads with its own event. The failure must
// come back as a result and must not leave a file at the output path.
TEST(Morvek2CutsceneCapture, TheLoadersMessagePassesThrough) {
    const morvek_test::TempDir folder;
    const auto captured = render::story::capture(morvek_test::story_disc().input(), morvek_test::kStorySequence, 99, 0,
                                                 7, morvek_pc::settings::Settings{}, folder.path() / "still.png");
    ASSERT_FALSE(captured.ok());
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "still.png"));
}

TEST(Morvek2CutsceneCapture, AStillOfTheDiscsCutscene) {
    const morvek_test::TempDir folder;
    // Frame 10 exists and is shown as asked; 500 lies past the end and is held at the last frame,
    // kStoryFrames − 1, which the summary line must name.
    for (const auto& [requested, shown] : {std::pair{10u, 10}, std::pair{500u, int(morvek_test::kStoryFrames) - 1}}) {
        SCOPED_TRACE(requested);
        const auto path = folder.path() / ("still-" + std::to_string(requested) + ".png");
        ::testing::internal::CaptureStderr();
        const auto captured = render::story::capture(morvek_test::story_disc().input(), morvek_test::kStorySequence,
                                                     morvek_test::kStoryEvent, requested, 7,
                                                     morvek_pc::settings::Settings{}, path);
        // Taken before any assertion, because a failing ASSERT returns from the test and would
        // leave the capture of stderr running.
        const std::string line = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(captured.ok()) << captured.error();
        // The frame routine names the file, then the capture its summary.
        EXPECT_EQ(line, "Saved " + path.string() + "\n" + render::story::summary(morvek_test::kStoryEvent, morvek_test::kStorySequence, int16_t(shown), 2) +
                            "\n");
        const auto picture = morvek_test::read_png(path);
        ASSERT_TRUE(picture);
        // Copied out of the temporary folder before the picture is examined, so a still that fails
        // the checks below can be looked at afterwards.
        std::filesystem::copy_file(path, morvek_test::output_dir() / ("morvek2_cutscene_" + path.filename().string()),
                                   std::filesystem::copy_options::overwrite_existing);
        EXPECT_EQ(picture->width, 1280u);
        EXPECT_EQ(picture->height, 720u);
        // The offset assumes four bytes a pixel and rows of 1280, the width checked above: (640,
        // 300) is at (300 × 1280 + 640) × 4 = 1538560.
        const auto pixel = [&](uint32_t x, uint32_t y) { return picture->rgba.data() + (size_t(y) * 1280 + x) * 4; };
        // The letterbox bars: black top and bottom rows.
        for (const uint32_t y : {0u, 719u})
            for (const uint32_t x : {0u, 640u, 1279u}) {
                const uint8_t* p = pixel(x, y);
                EXPECT_LT(p[0] + p[1] + p[2], 12) << x << " " << y;
            }
        // The story's camera, pitched down from behind, sees Vendaryo's
        // green body left of the centre and Quira's blue one right of it
        // (both drift right by frame 40: these columns lie inside both
        // frames' bodies); the floor's grey between them.
        const uint8_t* venda = pixel(300, 300);
        // The bytes are printed through int, as a uint8_t would be streamed as a character.
        EXPECT_TRUE(venda[1] > 200 && venda[0] < 40 && venda[2] < 40) << int(venda[0]) << " " << int(venda[1]) << " " << int(venda[2]);
        const uint8_t* quira = pixel(1100, 300);
        EXPECT_TRUE(quira[2] > 200 && quira[0] < 40 && quira[1] < 40) << int(quira[0]) << " " << int(quira[1]) << " " << int(quira[2]);
        const uint8_t* between = pixel(640, 300);
        // Each 5-bit channel of that texel is 16, scaled to eight bits by integer division: 16 ×
        // 255 / 31 = 131.
        constexpr int kFloorGrey = 16 * 255 / 31;  // the floor's texel 0x4210
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(int(between[c]), kFloorGrey, 4) << c;
        // The blob shadows: each body's grey subtracted from the floor at
        // its feet, one either side of the centre, nowhere above the
        // floor's far edge.
        constexpr int kShadowGrey = kFloorGrey - morvek_test::kStoryShadowGrey * 255 / 31;
        std::array<size_t, 2> shadowed{};
        size_t shadowed_high = 0;
        // The rows stop at 619, above the ones searched for the caption further down.
        for (uint32_t y = 100; y < 620; ++y)
            for (uint32_t x = 0; x < 1280; ++x) {
                const uint8_t* p = pixel(x, y);
                bool dark = true;
                // All three channels have to be near the grey, so a coloured pixel that matches in
                // one channel is not taken for a shadow.
                for (int c = 0; c < 3; ++c) dark = dark && std::abs(int(p[c]) - kShadowGrey) <= 4;
                if (!dark) continue;
                // Rows 100 to 399 are counted apart and must hold no shadow; from row 400 down,
                // column 640 divides the left shadow from the right one.
                if (y < 400) ++shadowed_high;
                else ++shadowed[x < 640 ? 0 : 1];
            }
        EXPECT_GT(shadowed[0], 3000u);
        EXPECT_GT(shadowed[1], 3000u);
        EXPECT_EQ(shadowed_high, 0u);
        // The caption, held from frame 4, white on the bottom bar around the
        // centre column.
        size_t white = 0, white_aside = 0;
        for (uint32_t y = 630; y < 680; ++y)
            for (uint32_t x = 0; x < 1280; ++x) {
                const uint8_t* p = pixel(x, y);
                if (p[0] > 200 && p[1] > 200 && p[2] > 200) {
                    ++white;
                    // The band from 560 to 720 reaches 80 pixels to either side of column 640. Any
                    // white outside it means the caption is off centre or wider than expected.
                    if (x < 560 || x > 720) ++white_aside;
                }
            }
        EXPECT_GT(white, 200u);
        EXPECT_EQ(white_aside, 0u);
    }
}

}  // namespace
