#include "tests/support/renderer_frames.h"

namespace morvek_test {

namespace gpu = morvek_pc::gpu;

RecordedRenderer::RecordedRenderer(morvek_pc::renderer::Size size, const gpu::AdapterReport& report) : r(report) {
    auto made = morvek_pc::renderer::Renderer::create(r.recorder.adapter, size, gpu::TextureFormat::Rgba8Unorm, {});
    EXPECT_TRUE(made.ok()) << made.error();
    if (!made) return;
    renderer = std::move(*made);
    fail_on_gpu_errors(renderer.device);
    gpu::TextureDescriptor d;
    d.label = "Target";
    d.size = {size.width, size.height, 1};
    d.usage = gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc;
    target = renderer.device.create_texture(d).create_view();
}

void mark_every_stage(const morvek_pc::renderer::timing::Timer& timer, gpu::CommandEncoder& encoder,
                      const gpu::TextureView& target) {
    timer.mark(encoder, 1);
    timer.mark_scene_boundary(encoder, 0);
    {
        auto pass = encoder.begin_render_pass({"Scene", {{target}}, std::nullopt});
        for (uint32_t stage = 1; stage <= 6; ++stage) timer.mark_scene(pass, stage);
        pass.end();
    }
    timer.mark(encoder, 2);
    timer.mark(encoder, 3);
    timer.resolve(encoder);
}

}  // namespace morvek_test
