#include "pc/renderer/post.h"

namespace morvek_pc::renderer::post {

gpu::TextureView target(const gpu::Device& device, Size size, gpu::TextureFormat format) {
    gpu::TextureDescriptor d;
    d.label = kTargetLabel;
    d.size = {size.width, size.height, 1};
    d.format = format;
    d.usage = gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::TextureBinding;
    return device.create_texture(d).create_view();
}

gpu::RenderPipeline pipeline(const gpu::Device& device, const gpu::BindGroupLayout& layout,
                             const gpu::ShaderModule& module, std::string_view fragment_entry,
                             gpu::TextureFormat format, bool depth) {
    gpu::RenderPipelineDescriptor d;
    d.label = kPassLabel;
    d.layout = device.create_pipeline_layout({kPassLabel, {layout}});
    d.vertex = {module, "vertex", {}};
    if (depth) {
        gpu::DepthStencilState stencil;
        stencil.format = gpu::TextureFormat::Depth32Float;
        stencil.depth_write_enabled = true;
        stencil.depth_compare = gpu::CompareFunction::Always;
        d.depth_stencil = stencil;
    }
    d.fragment = gpu::FragmentState{module, std::string(fragment_entry), {gpu::ColorTargetState(format)}};
    return device.create_render_pipeline(d);
}

// The chain's passes come with post-processing itself.
void Post::prepare(const gpu::Queue&, const glm::mat4&, const settings::Graphics&, std::span<const lighting::Light>,
                   float) {}
void Post::draw(gpu::CommandEncoder&, const gpu::TextureView&, bool) {}

}  // namespace morvek_pc::renderer::post
