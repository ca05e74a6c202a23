// Game text drawn onto captured frames on Mesa: inside the run's box with
// its shadow down and right, over the picture, the same every time and the
// same as a context made afresh; nothing at all for no runs.
#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>
#include <vector>

#include "pc/fonts/capture.h"
#include "pc/fonts/install.h"
#include "pc/renderer/renderer.h"
#include "tests/support/gpu_device.h"
#include "tests/support/gpu_target.h"
#include "tests/support/gui_harness.h"
#include "tests/support/lit_frame.h"

namespace {

namespace fonts = morvek_pc::fonts;
namespace gpu = morvek_pc::gpu;

// Draws text runs onto a texture and reads the pixels back to judge them. Each picture starts with
// a clear to a known colour, because capture draws over what is already there. One test derives
// the shadow from the same run on two backgrounds, one compares repeated captures byte by byte,
// and one uses a recording device without GL to count submissions. The GL tests share one run of
// text, whose expected box is measured separately with the program's font.
class GlGameText : public morvek_test::GlTest {};

// A render pass without any draw: its load operation alone sets the colour, and the pass has to
// end before the encoder is finished and submitted.
void fill(const morvek_pc::renderer::Renderer& r, const gpu::Texture& target, gpu::Color color) {
    auto encoder = r.device.create_command_encoder("Clear");
    auto pass = encoder.begin_render_pass(
        {"Clear", {{target.create_view(), std::nullopt, gpu::LoadOp::Clear, color}}, std::nullopt});
    pass.end();
    r.queue.submit(encoder.finish());
}

constexpr float kSize = 28;
// Hiragana, katakana, kanji and a Latin letter in one run. The position counts from the middle of
// the target, so 0, -10 puts the top edge at 240 / 2 - 10 = 110.
const std::vector<fonts::Text> kRun = {{"あア亜A", 0, -10, {255, 255, 255, 255}, kSize, 300, true}};

// The run's box on a 320 × 240 target, from its layout.
struct Box {
    float left, top, right, bottom;
};
// Measures the text with the same game font and size in a separate GUI context. The run is centred
// on x = 160, so a width of 100 would give a box from 110 to 210, and from 110 down to 138.
Box run_box() {
    morvek_test::GuiHarness gui(64, 64, morvek_test::GuiHarness::kProgramFonts);
    const ImFont* font = fonts::game_text_font(*gui.io().Fonts);
    const std::string& text = kRun[0].text;
    const float width = font->CalcTextSizeA(kSize, FLT_MAX, 0, text.data(), text.data() + text.size()).x;
    return {160 - width / 2, 110, 160 + width / 2, 110 + kSize};
}

TEST_F(GlGameText, WhiteTextOnBlackLiesInItsBoxWithItsShadowDownRight) {
    morvek_test::LitFrame frame(adapter(), {320, 240}, {});
    const Box box = run_box();
    std::vector<morvek_test::Pixels> shots;
    // The order matters below: shots[0] is the picture on black and shots[1] the one on grey.
    for (const uint8_t ground : {0, 128}) {
        const double g = ground / 255.0;
        fill(frame.renderer, frame.capture, {g, g, g, 1});
        ASSERT_TRUE(fonts::capture(frame.renderer, frame.capture, kRun).ok());
        const auto pixels = morvek_test::read_texture(frame.renderer.device, frame.capture);
        if (ground == 0) pixels.write_png("game_text_capture");
        uint32_t lit = 0, outside = 0;
        for (uint32_t y = 0; y < 240; ++y)
            for (uint32_t x = 0; x < 320; ++x) {
                const auto p = pixels.rgba(x, y);
                // One pixel of slack for soft edges at the left and top, three at the right and
                // bottom, where the shadow reaches further.
                const bool in_box = x + 1 >= box.left && x <= box.right + 3 && y + 1 >= box.top && y <= box.bottom + 3;
                // No tolerance: a pixel outside the box has to keep the exact background colour.
                if (!in_box && !pixels.near(x, y, {ground, ground, ground, 255}, 0)) ++outside;
                // Above the grey ground of 128, so only the white text can be this bright. Such
                // pixels have to lie in the tighter box, without the room left for the shadow.
                if (p[0] > 160) {
                    ++lit;
                    EXPECT_TRUE(x + 1 >= box.left && x <= box.right + 1 && y + 1 >= box.top && y <= box.bottom + 1)
                        << x << ", " << y;
                }
                EXPECT_EQ(p[0], p[1]) << "grey only";
            }
        EXPECT_GT(lit, 100u);
        EXPECT_EQ(outside, 0u) << "the picture stays outside the run";
        shots.push_back(pixels);
    }
    // On black the run's coverage t shows alone; on grey the shadow's s
    // shows too: grey = 255 t + 128 (1 − t)(1 − s). The shadow is the run
    // one pixel down and right, not in place and not two pixels away.
    auto error = [&](int dx, int dy) {
        double sum = 0;
        int count = 0;
        // The margin of two pixels keeps the moved lookup inside the picture for offsets up to 2.
        for (uint32_t y = 2; y < 238; ++y)
            for (uint32_t x = 2; x < 318; ++x) {
                const double t = shots[0].rgba(x, y)[0] / 255.0;
                // The next step divides by 1 - t, which is 0 under solid text and magnifies
                // rounding errors near it.
                if (t > 0.5) continue;
                // The grey formula solved for s. Where no text lies, t is 0: a pixel still at 128
                // gives s = 0, and one darkened to 64 gives s = 0.5.
                const double s = 1 - (shots[1].rgba(x, y)[0] - 255 * t) / (128 * (1 - t));
                const double shifted = shots[0].rgba(x - dx, y - dy)[0] / 255.0;
                sum += std::abs(s - shifted);
                ++count;
            }
        return sum / count;
    };
    const double right = error(1, 1);
    EXPECT_LT(right, 0.002);
    // A small error alone could come from a picture that is mostly empty, so the right offset also
    // has to fit three times better than no offset and than two pixels.
    EXPECT_LT(right * 3, error(0, 0));
    EXPECT_LT(right * 3, error(2, 2));
}

TEST_F(GlGameText, CapturesRepeatAndEqualAFreshContext) {
    morvek_test::LitFrame frame(adapter(), {320, 240}, {});
    std::vector<std::vector<uint8_t>> pictures;
    for (int pass = 0; pass < 3; ++pass) {
        // Cleared again for each pass; otherwise the second text would blend over the first and
        // the pictures would differ.
        fill(frame.renderer, frame.capture, {0.2, 0.3, 0.6, 1});
        const auto status = pass < 2 ? fonts::capture(frame.renderer, frame.capture, kRun)
                                     : fonts::capture_fresh(frame.renderer, frame.capture, kRun);
        ASSERT_TRUE(status.ok()) << status.error();
        pictures.push_back(morvek_test::read_texture(frame.renderer.device, frame.capture).bytes);
    }
    EXPECT_TRUE(pictures[0] == pictures[1]) << "the kept atlas draws the same twice";
    EXPECT_TRUE(pictures[0] == pictures[2]) << "and the same as a context of its own";
}

TEST_F(GlGameText, NoRunsLeaveTheTextureAndSubmitNothing) {
    morvek_test::LitFrame frame(adapter(), {320, 240}, {});
    fill(frame.renderer, frame.capture, {0.5, 0.1, 0.1, 1});
    const auto before = morvek_test::read_texture(frame.renderer.device, frame.capture).bytes;
    ASSERT_TRUE(fonts::capture(frame.renderer, frame.capture, {}).ok());
    // A run with an empty string has to count as nothing to draw, just like an empty list.
    const std::vector<fonts::Text> empty_text = {{"", 0, 0, {255, 255, 255, 255}, 20, 300, true}};
    ASSERT_TRUE(fonts::capture(frame.renderer, frame.capture, empty_text).ok());
    EXPECT_TRUE(morvek_test::read_texture(frame.renderer.device, frame.capture).bytes == before);

    // Without GL: nothing is submitted for no runs, and runs are refused.
    morvek_test::RecordingDevice r;
    auto made = morvek_pc::renderer::Renderer::create(r.recorder.adapter, {64, 64}, gpu::TextureFormat::Rgba8Unorm, {});
    ASSERT_TRUE(made.ok());
    gpu::TextureDescriptor d;
    d.size = {64, 64, 1};
    d.format = gpu::TextureFormat::Rgba8Unorm;
    d.usage = gpu::TextureUsage::RenderAttachment;
    const gpu::Texture target = made->device.create_texture(d);
    // Taken after the renderer and the texture are made, so whatever their creation submits is not
    // counted against capture.
    const size_t submissions = r.log().submissions.size();
    EXPECT_TRUE(fonts::capture(*made, target, {}).ok());
    EXPECT_EQ(r.log().submissions.size(), submissions);
    const auto refused = fonts::capture(*made, target, kRun);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "Game text needs an OpenGL device to be drawn");
    // The refusal has to come before any work is handed to the queue.
    EXPECT_EQ(r.log().submissions.size(), submissions);
}

}  // namespace
