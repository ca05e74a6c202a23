// The GUI overlay on Mesa with a headless Dear ImGui context: upright over
// the frame, clipped to its windows, nothing without paint jobs, and freed
// textures released one frame late.
#include <gtest/gtest.h>
#include <imgui.h>

#include <optional>

#include "pc/renderer/overlay.h"
#include "pc/renderer/renderer.h"
#include "tests/support/gpu_device.h"
#include "tests/support/gpu_target.h"
#include "tests/support/gl_gui_test.h"
#include "tests/support/gui_harness.h"
#include "tests/support/lit_frame.h"

namespace {

namespace gpu = morvek_pc::gpu;
namespace overlay = morvek_pc::renderer::overlay;

// Builds a painter on a real GL device, feeds it texture changes or ImGui draw data through a
// renderer, then checks read-back pixels, a recording device's submission log or the painter's
// texture lookup. The caller owns the waiting list, which must be passed to successive update
// calls because it carries freed ids from one call to the next.
class GlOverlay : public morvek_test::GlGuiTest {};

// A red 64 × 64 target.
void clear_red(const morvek_pc::renderer::Renderer& r, const morvek_test::Target& target) {
    // The pass draws nothing; the attachment's clear colour does the work. It is submitted before
    // the overlay, so pixels the overlay leaves alone read back as exact red.
    auto encoder = r.device.create_command_encoder("Clear");
    auto pass = encoder.begin_render_pass({"Clear", {target.attachment({1, 0, 0, 1})}, std::nullopt});
    pass.end();
    r.queue.submit(encoder.finish());
}

// Position and size apply to the next Begin, so they come first. ImGui owns the returned data,
// which lasts until the next NewFrame.
ImDrawData* window_frame() {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({40, 36});
    ImGui::Begin("Settings", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoDecoration);
    ImGui::Text("A line far wider than its window");
    ImGui::End();
    ImGui::Render();
    return ImGui::GetDrawData();
}

TEST_F(GlOverlay, AWindowAtTheTopLeftLandsInTheTopRowsClippedToItself) {
    morvek_test::LitFrame frame(adapter(), {64, 64}, {});
    auto painter = overlay::Painter::create(frame.renderer.device);
    ASSERT_TRUE(painter);
    std::vector<overlay::TextureId> waiting;
    frame.renderer.update_overlay_textures(*painter, waiting, {true, {}, {}});
    morvek_test::Target target(frame.renderer.device);
    clear_red(frame.renderer, target);
    frame.renderer.draw_overlay(target.view(), *painter, window_frame(), {64, 64, 1.0f});
    const auto pixels = target.read();
    pixels.write_png("overlay_window");
    EXPECT_FALSE(pixels.near(2, 2, {255, 0, 0, 255}, 8)) << "the window's background";
    // Row 60 lies below the 36-row window. Drawn upside down, the window would cover rows 28 to 63
    // and fail this check.
    EXPECT_TRUE(pixels.near(2, 60, {255, 0, 0, 255}, 0)) << "the bottom rows stay";
    // The text's first line is near the top: some of row 8 to 16 is lit.
    bool lit = false;
    // Clear red also exceeds this threshold, so the result means text only together with the zero
    // inside_red count below.
    for (uint32_t y = 8; y < 16; ++y)
        for (uint32_t x = 8; x < 40; ++x) lit = lit || pixels.rgba(x, y)[0] > 128;
    EXPECT_TRUE(lit);
    uint32_t outside = 0, inside_red = 0;
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x) {
            const bool red = pixels.near(x, y, {255, 0, 0, 255}, 0);
            if ((x >= 40 || y >= 36) && !red) ++outside;
            if (x < 40 && y < 36 && red) ++inside_red;
        }
    EXPECT_EQ(outside, 0u) << "the text is clipped to the window";
    EXPECT_EQ(inside_red, 0u);
}

TEST_F(GlOverlay, NoPaintJobsSubmitNothing) {
    morvek_test::RecordingDevice r;
    auto made = morvek_pc::renderer::Renderer::create(r.recorder.adapter, {64, 64}, gpu::TextureFormat::Rgba8Unorm, {});
    ASSERT_TRUE(made.ok());
    EXPECT_FALSE(overlay::Painter::create(made->device)) << "no GL";
    morvek_test::LitFrame frame(adapter(), {64, 64}, {});
    auto painter = overlay::Painter::create(frame.renderer.device);
    ASSERT_TRUE(painter);
    ImDrawData empty;
    // Counted after both renderers exist, so set-up work cannot hide a submission made by the two
    // draws.
    const size_t submissions = r.log().submissions.size();
    made->draw_overlay({}, *painter, &empty, {64, 64, 1.0f});
    made->draw_overlay({}, *painter, nullptr, {64, 64, 1.0f});
    EXPECT_EQ(r.log().submissions.size(), submissions);
}

TEST_F(GlOverlay, AFreedTextureIsReleasedAtTheNextCall) {
    morvek_test::LitFrame frame(adapter(), {64, 64}, {});
    auto painter = overlay::Painter::create(frame.renderer.device);
    ASSERT_TRUE(painter);
    std::vector<overlay::TextureId> waiting;
    // Four pixels of four bytes each make the 16 bytes.
    const overlay::Image image{2, 2, std::vector<uint8_t>(16, 200)};
    frame.renderer.update_overlay_textures(*painter, waiting, {false, {{7, image}}, {}});
    EXPECT_NE(painter->texture(7), nullptr) << "set at once";
    // Id 7 is freed in the same call that sets 8, and must outlive that call.
    frame.renderer.update_overlay_textures(*painter, waiting, {false, {{8, image}}, {7}});
    EXPECT_NE(painter->texture(7), nullptr) << "frame n still draws it";
    EXPECT_NE(painter->texture(8), nullptr);
    // An update with no changes of its own still releases what the previous call left waiting.
    frame.renderer.update_overlay_textures(*painter, waiting, {});
    EXPECT_EQ(painter->texture(7), nullptr) << "released at frame n + 1";
    EXPECT_NE(painter->texture(8), nullptr);
    EXPECT_TRUE(waiting.empty());
}

}  // namespace
