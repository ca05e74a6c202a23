/*
 * Fills a 3D haze texture with one compute pass per draw() and hands out the view and sampler to
 * read it with. create() decides once whether the volume computes: on a readable device it stops
 * before the pipeline, and the missing pipeline then makes draw() and warm_dispatch() do nothing.
 * draw() uploads the uniform bytes, reuses its bind group while the shelter stays the same, and
 * dispatches over the full size.
 */
#include "pc/renderer/shadows/rain_haze.h"

#include <string_view>

#include "pc/gpu/bindings.h"
#include "pc/renderer/scene_program.h"
#include "pc/renderer/shader_text.h"

namespace morvek_pc::renderer::shadows::rain_haze {

namespace {

constexpr const char* kLabel = "Rain haze volume";

const std::string_view kShader = shader_text::rain_haze();

}  // namespace

// Replaces the first IMAGE_UNIT with the unit of group 0, binding 3, where create() puts the
// storage volume. The text must contain that name, because string::replace throws out_of_range
// when find() returns npos.
std::string shader() {
    std::string text(kShader);
    const std::string_view name = "IMAGE_UNIT";
    text.replace(text.find(name), name.size(), std::to_string(gpu::bindings::image_unit(0, 3)));
    return scene_program::bind(text);
}

Volume Volume::create(const gpu::Device& device, bool readable) {
    constexpr uint32_t kCompute = gpu::ShaderStage::Compute;
    Volume v;
    v.size_ = readable ? std::array<uint32_t, 3>{1, 1, 1} : kSize;
    gpu::TextureDescriptor d;
    d.label = kLabel;
    d.dimension = gpu::TextureDimension::D3;
    d.size = {v.size_[0], v.size_[1], v.size_[2]};
    d.format = gpu::TextureFormat::Rgba16Float;
    // Storage use is asked for only when the compute pass will write the texture.
    d.usage = gpu::TextureUsage::TextureBinding | (readable ? 0u : uint32_t(gpu::TextureUsage::StorageBinding));
    v.view_ = device.create_texture(d).create_view();
    gpu::SamplerDescriptor s;
    s.label = "Rain haze interpolation";
    s.mag_filter = gpu::FilterMode::Linear;
    s.min_filter = gpu::FilterMode::Linear;
    v.sampler_ = device.create_sampler(s);
    v.uniform_ = device.create_buffer({"Rain haze rays", kUniformSize, gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst});
    // View, sampler and uniform buffer exist by now, so the accessors work on a readable device
    // too; pipeline_ stays empty and computes() returns false.
    if (readable) return v;
    gpu::StorageTextureBindingLayout storage;
    storage.access = gpu::StorageTextureAccess::WriteOnly;
    storage.format = gpu::TextureFormat::Rgba16Float;
    storage.view_dimension = gpu::TextureViewDimension::D3;
    // draw() and warm_dispatch() both build bind groups against this layout, so a change to its
    // bindings must be made in both, and in the shader.
    v.layout_ = device.create_bind_group_layout(
        {kLabel,
         {{0, kCompute, gpu::BufferBindingLayout(gpu::BufferBindingType::Uniform)},
          {1, kCompute, gpu::TextureBindingLayout(gpu::TextureSampleType::Depth, gpu::TextureViewDimension::D2Array, false, 2)},
          {2, kCompute, gpu::SamplerBindingLayout{gpu::SamplerBindingType::Comparison}},
          {3, kCompute, storage}}});
    const auto module = device.create_shader_module({kLabel, {{kLabel, shader()}}});
    v.pipeline_ =
        device.create_compute_pipeline({kLabel, device.create_pipeline_layout({kLabel, {v.layout_}}), module, "main"});
    return v;
}

// Uses its own uniform buffer and target texture, so the volume's contents and cached bind group
// stay untouched. Without a pipeline the returned function is empty, and calling an empty
// std::function throws, so the caller must test it first.
std::function<void(gpu::CommandEncoder&)> Volume::warm_dispatch(const gpu::Device& device,
                                                                const gpu::TextureView& shelter,
                                                                const gpu::Sampler& comparison) const {
    if (!pipeline_) return {};
    gpu::TextureDescriptor d;
    d.label = "Warm-up rain haze volume";
    d.dimension = gpu::TextureDimension::D3;
    d.size = {size_[0], size_[1], size_[2]};
    d.format = gpu::TextureFormat::Rgba16Float;
    d.usage = gpu::TextureUsage::TextureBinding | gpu::TextureUsage::StorageBinding;
    const auto uniform =
        device.create_buffer({"Warm-up rain haze rays", kUniformSize, gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst});
    const auto group = device.create_bind_group(
        {"Warm-up rain haze preparation",
         layout_,
         {{0, gpu::BufferBinding(uniform)}, {1, shelter}, {2, comparison}, {3, device.create_texture(d).create_view()}}});
    // The bind group and pipeline are captured by value and not through this, so the function can
    // be called after the Volume has been moved or destroyed.
    return [group, pipeline = *pipeline_](gpu::CommandEncoder& encoder) {
        auto pass = encoder.begin_compute_pass("Warm-up rain haze");
        pass.set_pipeline(pipeline);
        pass.set_bind_group(0, group);
        pass.dispatch_workgroups(1, 1, 1);
        pass.end();
    };
}

namespace {

// The shelter's array view is made once per shelter texture.
bool same_view(const gpu::TextureView& a, const gpu::TextureView& b) { return a == b || a.texture() == b.texture(); }

}  // namespace

void Volume::draw(const gpu::Device& device, const gpu::Queue& queue, gpu::CommandEncoder& encoder,
                  const gpu::TextureView& shelter, const gpu::Sampler& comparison,
                  std::span<const uint8_t, kUniformSize> uniform) {
    if (!pipeline_) return;
    // The shelter alone decides whether the group is remade; the comparison sampler is taken in at
    // that moment. New uniform bytes need no new group, since they go into the same buffer.
    if (!bind_group_ || !shelter_ || !same_view(*shelter_, shelter)) {
        shelter_ = shelter;
        bind_group_ = device.create_bind_group({"Rain haze preparation",
                                                layout_,
                                                {{0, gpu::BufferBinding(uniform_)}, {1, shelter}, {2, comparison}, {3, view_}}});
    }
    queue.write_buffer(uniform_, 0, uniform);
    auto pass = encoder.begin_compute_pass("");
    pass.set_pipeline(*pipeline_);
    pass.set_bind_group(0, *bind_group_);
    // One workgroup covers 8 × 8 cells of a single slice, rounded up at the edges: 128 × 72 × 64
    // gives 16 × 9 × 64 workgroups.
    pass.dispatch_workgroups((size_[0] + 7) / 8, (size_[1] + 7) / 8, size_[2]);
    pass.end();
}

}  // namespace morvek_pc::renderer::shadows::rain_haze
