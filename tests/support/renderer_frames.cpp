/*
 * Sets up a renderer on the recording device and reads back what it submitted. `mark` remembers
 * the current ends of the submission and pass logs, and the readers return what was logged after
 * those positions, so call it just before the frame under test.
 */
#include "tests/support/renderer_frames.h"

#include <algorithm>

namespace morvek_test {

namespace gpu = morvek_pc::gpu;

RecordedRenderer::RecordedRenderer(morvek_pc::renderer::Size size, const gpu::AdapterReport& report) : r(report) {
    auto made = morvek_pc::renderer::Renderer::create(r.recorder.adapter, size, gpu::TextureFormat::Rgba8Unorm, {});
    EXPECT_TRUE(made.ok()) << made.error();
    // The expectation above doesn't stop the constructor; on failure `renderer` and `target` stay
    // default-constructed.
    if (!made) return;
    renderer = std::move(*made);
    // Hooked up before the target is made, so errors from creating it count too.
    fail_on_gpu_errors(renderer.device);
    gpu::TextureDescriptor d;
    d.label = "Target";
    d.size = {size.width, size.height, 1};
    d.usage = gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc;
    target = renderer.device.create_texture(d).create_view();
}

void RecordedRenderer::mark() {
    submissions = r.log().submissions.size();
    passes = r.log().passes.size();
}

std::vector<std::string> RecordedRenderer::commands() const {
    std::vector<std::string> out;
    for (size_t i = submissions; i < r.log().submissions.size(); ++i)
        out.insert(out.end(), r.log().submissions[i].begin(), r.log().submissions[i].end());
    return out;
}

std::vector<gpu::recording::Pass> RecordedRenderer::frame_passes() const {
    return {r.log().passes.begin() + std::ptrdiff_t(passes), r.log().passes.end()};
}

std::vector<std::string> RecordedRenderer::pass(const std::string& label) const {
    const auto all = commands();
    const auto begin = std::find(all.begin(), all.end(), "begin render pass \"" + label + "\"");
    if (begin == all.end()) return {};
    // Both marker lines are left out. A pass without an end marker runs to the end of the
    // commands.
    return {begin + 1, std::find(begin, all.end(), "end render pass")};
}

void mark_every_stage(const morvek_pc::renderer::timing::Timer& timer, gpu::CommandEncoder& encoder,
                      const gpu::TextureView& target) {
    timer.mark(encoder, 1);
    timer.mark_scene_boundary(encoder, 0);
    {
        auto pass = encoder.begin_render_pass({"Scene", {{target}}, std::nullopt});
        for (uint32_t stage = 1; stage <= 6; ++stage) timer.mark_scene(pass, stage);
        // The pass has to end before the encoder takes the marks that follow.
        pass.end();
    }
    timer.mark(encoder, 2);
    timer.mark(encoder, 3);
    timer.resolve(encoder);
}

}  // namespace morvek_test
