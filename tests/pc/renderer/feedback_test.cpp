// Frame feedback: the history rules, its place in the pass order (recording
// device) and the blend it draws (Mesa).
#include "pc/renderer/feedback.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "pc/gpu/backend.h"
#include "pc/renderer/renderer.h"
#include "tests/support/gpu_device.h"
#include "tests/support/gpu_target.h"
#include "tests/support/renderer_frames.h"
#include "tests/support/vertex_builder.h"

namespace {

namespace gpu = morvek_pc::gpu;
namespace recording = morvek_pc::gpu::recording;
namespace rm = morvek_pc::render_mesh;
using morvek_pc::renderer::FeedbackRequest;
using morvek_pc::renderer::Renderer;
using morvek_pc::renderer::feedback::Feedback;
using ::testing::ElementsAre;

// Reads the bytes that prepare wrote to the weight buffer back from the recording device. They
// come as raw bytes, so they are copied into floats. The first float scales the frame just drawn
// and the second the history picture.
std::array<float, 4> written_weights(const Feedback& f) {
    std::array<float, 4> w{};
    const auto bytes = recording::contents(f.weights);
    std::memcpy(w.data(), bytes.data(), sizeof(w));
    return w;
}

// Each case runs its requests through one component and checks after each prepare whether the
// history was continued, whether the pictures swapped and which weights were written. A request is
// frame number, scene and mode: 0 blends equally, 1 leaves a strong trail and 2 does not blend.
TEST(Feedback, PrepareContinuesFlipsAndWeighsAsTheHistoryAllows) {
    // The state expected after one prepare. `flips` compares the index with the one before that
    // step, so the test does not depend on the starting index.
    struct Step {
        FeedbackRequest request;
        bool continuous;
        bool flips;
        std::array<float, 2> weights;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // The history continues while scene and frame order hold and the gap is at most eight: 0 to 8
    // continues, 0 to 9 starts again. Without continuity the weights are {1, 0}, which drops
    // whatever the old picture holds. Drawing frame 11 twice keeps the index, so the second
    // drawing blends with the picture of frame 10 again and not with its own result.
    const Case cases[] = {
        {"equal blend, the same frame drawn twice",
         {{{10, 1, 0}, false, true, {1, 0}},
          {{11, 1, 0}, true, true, {0.5f, 0.5f}},
          {{11, 1, 0}, true, false, {0.5f, 0.5f}},
          {{12, 1, 0}, true, true, {0.5f, 0.5f}}}},
        {"a gap of nine", {{{0, 1, 0}, false, true, {1, 0}}, {{9, 1, 0}, false, true, {1, 0}}}},
        {"a gap of eight", {{{0, 1, 0}, false, true, {1, 0}}, {{8, 1, 0}, true, true, {0.5f, 0.5f}}}},
        {"a frame number going back", {{{12, 1, 0}, false, true, {1, 0}}, {{11, 1, 0}, false, true, {1, 0}}}},
        {"no blending", {{{5, 1, 2}, false, true, {1, 0}}, {{6, 1, 2}, true, true, {1, 0}}}},
        {"another scene", {{{5, 1, 0}, false, true, {1, 0}}, {{6, 2, 0}, false, true, {1, 0}}}},
        {"the same frame of another scene", {{{5, 1, 0}, false, true, {1, 0}}, {{5, 2, 0}, false, true, {1, 0}}}},
        {"strong trail", {{{5, 1, 1}, false, true, {1, 0}}, {{6, 1, 1}, true, true, {1, 0.75f}}}},
    };
    for (const auto& c : cases) {
        // A fresh device and component for each case, so no history carries over from the case
        // before.
        morvek_test::RecordingDevice r;
        auto f = Feedback::create(r.device, {8, 8}, gpu::TextureFormat::Rgba8Unorm);
        // Nothing has been prepared yet, so there is no picture to continue from; the first
        // prepare sets valid, whatever the request.
        EXPECT_FALSE(f.valid);
        uint32_t index = f.index;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const auto& step = c.steps[i];
            f.prepare(r.device.queue(), step.request);
            EXPECT_TRUE(f.valid) << c.name << " " << i;
            EXPECT_EQ(f.continuous, step.continuous) << c.name << " " << i;
            EXPECT_EQ(f.index != index, step.flips) << c.name << " " << i;
            // Exact comparison works because 0.5, 0.75 and 1 have exact float forms. The last two
            // floats of the buffer must be written as zero.
            EXPECT_EQ(written_weights(f), (std::array{step.weights[0], step.weights[1], 0.0f, 0.0f}))
                << c.name << " " << i;
            // The request's frame and scene are stored even when the history was not continued,
            // since the next prepare measures its gap from them.
            EXPECT_EQ(f.frame, step.request.frame) << c.name << " " << i;
            EXPECT_EQ(f.scene, step.request.scene) << c.name << " " << i;
            index = f.index;
        }
    }
}

// Records one combine and one present after a single prepare, then checks the pass settings, the
// commands and which views the bind groups hold.
TEST(Feedback, EachFrameReadsThePictureThePreviousOneWrote) {
    morvek_test::RecordingDevice r;
    auto f = Feedback::create(r.device, {8, 8}, gpu::TextureFormat::Rgba8Unorm);
    EXPECT_EQ(f.history[0].texture().descriptor().label, "Post-processing target");
    EXPECT_EQ(f.depth.texture().format(), gpu::TextureFormat::Depth32Float);
    EXPECT_EQ(f.current.texture().size().width, 8u);
    // The first prepare flips the index to 1, so the checks below look at group 1 of both sets.
    f.prepare(r.device.queue(), {1, 0, 0});
    auto encoder = r.device.create_command_encoder("");
    f.combine(encoder);
    f.present(encoder, f.current);
    r.device.queue().submit(encoder.finish());
    const auto& passes = r.log().passes;
    ASSERT_EQ(passes.size(), 2u);
    // Both passes draw one triangle over opaque black and need no depth attachment. The shared
    // label means that they can be told apart only by their order.
    for (const auto& p : passes) {
        EXPECT_EQ(p.label, "Original frame feedback");
        ASSERT_EQ(p.colours.size(), 1u);
        EXPECT_EQ(p.colours[0].load, gpu::LoadOp::Clear);
        const auto clear = p.colours[0].clear;
        EXPECT_EQ((std::array{clear.r, clear.g, clear.b, clear.a}), (std::array{0.0, 0.0, 0.0, 1.0}));
        EXPECT_FALSE(p.depth);
    }
    // Combine group i reads `current` and history 1 − i; present group i
    // reads history i.
    EXPECT_THAT(r.log().submissions.back(),
                ElementsAre("begin render pass \"Original frame feedback\"", "set pipeline \"Post-processing pass\"",
                            "set bind group 0 \"Original frame feedback\"", "draw 3 1 0 0", "end render pass",
                            "begin render pass \"Original frame feedback\"", "set pipeline \"Post-processing pass\"",
                            "set bind group 0 \"Original frame feedback\"", "draw 3 1 0 0", "end render pass"));
    // output() is the picture that this frame's combine writes. Its group must therefore read the
    // other picture, as a pass cannot sample the texture it is rendering to.
    EXPECT_EQ(f.output(), f.history[1]);
    const auto& combine = f.combine_groups[1].object()->resources;
    EXPECT_EQ(combine[0].view, f.current.object());
    EXPECT_EQ(combine[1].view, f.history[0].object());
    const auto& present = f.present_groups[1].object()->resources;
    EXPECT_EQ(present[0].view, f.history[1].object());
    EXPECT_EQ(present[1].view, f.current.object());
    // Sixteen bytes are the four floats that written_weights reads.
    EXPECT_EQ(combine[3].buffer, f.weights.object());
    EXPECT_EQ(f.weights.size(), 16u);
}

// A renderer on the recording device drawing into a 64 × 64 "Target".
struct FeedbackFrame : morvek_test::RecordedRenderer {
    // Marks the log and then draws, so frame_passes covers just the latest draw. ASSERT_TRUE
    // returns from this helper alone; the calling test goes on after a failure.
    void draw(morvek_pc::renderer::EffectMesh* effects = nullptr) {
        mark();
        ASSERT_TRUE(renderer.draw_lit(target, glm::mat4(1.0f), {}, effects, {}, {}).ok());
    }
};

// The first draw creates the component, which gives the second one something to drop. With the
// mode at 0xFF the renderer releases it and draws the scene straight to the target in a single
// pass.
TEST(FeedbackPassOrder, WithoutARequestTheSceneGoesToTheTarget) {
    FeedbackFrame f;
    f.renderer.feedback_request = {3, 1, 0};
    f.draw();
    ASSERT_TRUE(f.renderer.feedback);
    f.renderer.feedback_request.mode = 0xFF;
    f.draw();
    EXPECT_FALSE(f.renderer.feedback);
    const auto passes = f.frame_passes();
    ASSERT_EQ(passes.size(), 1u);
    EXPECT_EQ(passes[0].label, "Scene");
    EXPECT_EQ(passes[0].colours[0].view, "Target");
}

// Follows one frame with a HUD triangle through four passes: the scene into `current`, the combine
// into the history, the HUD over that, and the present into the target.
TEST(FeedbackPassOrder, TheSceneIsCombinedIntoTheHistoryAndPresented) {
    FeedbackFrame f;
    morvek_pc::render_effects::Geometry g;
    morvek_test::VertexBuilder hud;
    hud.flags(rm::UI | rm::SCREEN);
    hud.triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    g.vertices = hud.build();
    auto effects = f.renderer.upload_effects(g);
    f.renderer.feedback_request = {3, 1, 0};
    f.draw(&effects);
    // Taken after the draw, so output() still names the picture written in that frame; another
    // prepare could flip it.
    const auto& fb = *f.renderer.feedback;
    EXPECT_EQ(fb.size, (morvek_pc::renderer::Size{64, 64}));
    const auto passes = f.frame_passes();
    std::vector<std::string> labels;
    for (const auto& p : passes) labels.push_back(p.label);
    ASSERT_THAT(labels, ElementsAre("Scene", "Original frame feedback", "Unprocessed HUD and inspection overlays",
                                    "Original frame feedback"));
    // The history picture written this frame takes the HUD before it is
    // presented.
    EXPECT_EQ(passes[0].colours[0].view_id, fb.current.object()->id);
    EXPECT_EQ(passes[1].colours[0].view_id, fb.output().object()->id);
    EXPECT_EQ(passes[2].colours[0].view_id, fb.output().object()->id);
    // Load keeps the combined picture under the HUD; a clear here would leave the HUD on an empty
    // background.
    EXPECT_EQ(passes[2].colours[0].load, gpu::LoadOp::Load);
    ASSERT_TRUE(passes[2].depth);
    // The HUD pass uses the component's own depth texture, cleared to the far value 1, so depth
    // left by the scene cannot hide the HUD.
    EXPECT_EQ(passes[2].depth->view_id, fb.depth.object()->id);
    EXPECT_EQ(passes[2].depth->load, gpu::LoadOp::Clear);
    EXPECT_EQ(passes[2].depth->clear, 1.0f);
    EXPECT_EQ(passes[3].colours[0].view, "Target");
}

// Frames 3 to 6 follow one another in the same scene, so only the loss of the component can break
// the continuity.
TEST(FeedbackPassOrder, ANewSizeOrClearingMakesANewComponent) {
    FeedbackFrame f;
    f.renderer.feedback_request = {3, 1, 0};
    f.draw();
    f.renderer.feedback_request.frame = 4;
    f.draw();
    ASSERT_TRUE(f.renderer.feedback);
    EXPECT_TRUE(f.renderer.feedback->continuous);
    // The old view is kept to show that the resized renderer draws into a different one.
    const auto first = f.renderer.feedback->current;

    f.renderer.resize({32, 16});
    // Frame 5 would continue from frame 4 if the old component were still in use.
    f.renderer.feedback_request.frame = 5;
    f.draw();
    ASSERT_TRUE(f.renderer.feedback);
    EXPECT_NE(f.renderer.feedback->current, first);
    EXPECT_EQ(f.renderer.feedback->size, (morvek_pc::renderer::Size{32, 16}));
    EXPECT_EQ(f.renderer.feedback->current.texture().size().width, 32u);
    // A new component has no history to continue.
    EXPECT_FALSE(f.renderer.feedback->continuous);

    // Clearing drops the component at once, and the next draw with a request still set builds a
    // new one.
    f.renderer.clear_feedback();
    EXPECT_FALSE(f.renderer.feedback);
    f.renderer.feedback_request.frame = 6;
    f.draw();
    ASSERT_TRUE(f.renderer.feedback);
    EXPECT_FALSE(f.renderer.feedback->continuous);
}

// On Mesa: a flat colour drawn into `current`, then blended.
class FeedbackOnGl : public morvek_test::GlTest {
protected:
    // The pass has no draws: its clear alone gives every texel of `current` the colour.
    void fill(const Feedback& f, gpu::Color colour) const {
        auto encoder = device().create_command_encoder("");
        encoder.begin_render_pass({"Fill", {{f.current, std::nullopt, gpu::LoadOp::Clear, colour}}, std::nullopt})
            .end();
        device().queue().submit(encoder.finish());
    }
    // Runs one whole frame up to the combine. The fill is submitted first so that the combine
    // samples the new colour, and prepare comes before combine because it chooses the history
    // picture and the weights. The scene stays 7, so rising frame numbers continue the history.
    void frame(Feedback& f, gpu::Color colour, uint64_t number, uint8_t mode = 0) const {
        fill(f, colour);
        f.prepare(device().queue(), {number, 7, mode});
        auto encoder = device().create_command_encoder("");
        f.combine(encoder);
        device().queue().submit(encoder.finish());
    }
};

// The first frame is stored whole, with weights {1, 0}, and the second is averaged with it. Red is
// (0.8 + 0.2) / 2 = 0.5, or 128; green is (0.2 + 0.4) / 2 = 0.3, or 77; blue is (0 + 1) / 2, or
// 128. The alphas 0.3 and 0.6 do not enter the result, which is opaque.
TEST_F(FeedbackOnGl, TwoFramesOfEqualBlendAverage) {
    auto f = Feedback::create(device(), {8, 8}, gpu::TextureFormat::Rgba8Unorm);
    frame(f, {0.8, 0.2, 0.0, 0.3}, 1);
    frame(f, {0.2, 0.4, 1.0, 0.6}, 2);
    const auto pixels = morvek_test::read_by_drawing(device(), f.output().texture());
    const std::array<uint8_t, 4> expected{128, 77, 128, 255};
    for (const auto& [x, y] : {std::pair{0u, 0u}, {7u, 7u}, {3u, 5u}}) EXPECT_TRUE(pixels.near(x, y, expected));
}

TEST_F(FeedbackOnGl, ColoursAboveOneClampAndAlphaIsOne) {
    // A float format can hold 2.0 and 1.5, so the limit to one has to come from the combine; an
    // 8-bit format would clamp by itself and prove nothing.
    auto f = Feedback::create(device(), {4, 4}, gpu::TextureFormat::Rgba16Float);
    frame(f, {2.0, 1.5, 0.25, 0.5}, 1);
    const auto pixels = morvek_test::read_by_drawing(device(), f.output().texture());
    // Eight bytes are four 16-bit channels, the size copied out below.
    ASSERT_EQ(pixels.texel, 8u);
    std::array<uint16_t, 4> halves{};
    std::memcpy(halves.data(), pixels.at(1, 2), sizeof(halves));
    // 1.0, 1.0, 0.25, 1.0 as half floats.
    EXPECT_EQ(halves, (std::array<uint16_t, 4>{0x3C00, 0x3C00, 0x3400, 0x3C00}));
}

TEST_F(FeedbackOnGl, PresentCopiesTheCombinedPicture) {
    auto f = Feedback::create(device(), {64, 64}, gpu::TextureFormat::Rgba8Unorm);
    frame(f, {1.0, 0.0, 0.0, 1.0}, 1);
    // The mode changes from 0 to 1 between the frames without breaking the history. Red becomes
    // 1.0 × 0.75, which is 191, while blue is added at full weight and gives 255.
    frame(f, {0.0, 0.0, 1.0, 1.0}, 2, 1);
    morvek_test::Target target(device());
    auto encoder = device().create_command_encoder("");
    f.present(encoder, target.view());
    device().queue().submit(encoder.finish());
    const auto pixels = target.read();
    // Strong trail: the blue frame over three quarters of the red one.
    for (const auto& [x, y] : {std::pair{0u, 0u}, {63u, 63u}, {20u, 41u}})
        EXPECT_TRUE(pixels.near(x, y, {191, 0, 255, 255})) << x << " " << y;
}

}  // namespace
