#include "pc/renderer/materials.h"

#include <vector>

#include "pc/renderer/materials/data.h"

namespace morvek_pc::renderer::materials {

gpu::BindGroupLayout layout(const gpu::Device& device) {
    using gpu::TextureBindingLayout;
    using gpu::TextureSampleType;
    using gpu::TextureViewDimension;
    constexpr uint32_t kFragment = gpu::ShaderStage::Fragment;
    return device.create_bind_group_layout(
        {"Decoded materials",
         {
             {0, kFragment, TextureBindingLayout(TextureSampleType::Float, TextureViewDimension::D2Array, false, 1)},
             {1, kFragment, gpu::SamplerBindingLayout{gpu::SamplerBindingType::Filtering}},
             {2, kFragment, data::binding_type(device)},
             {3, kFragment, TextureBindingLayout(TextureSampleType::UnfilterableFloat, TextureViewDimension::D2Array)},
         }});
}

Materials Materials::create(const gpu::Device& device, const gpu::Queue& queue, const Vram& vram) {
    Materials m;
    m.layout_ = materials::layout(device);
    m.atlas_ = atlas::Atlas::create(device, queue, 1, m.layers_per_page_, {data::Material{}}, {});
    m.bind_group_ = m.atlas_.bindings(device, m.layout_);
    m.vram_ = vram;
    return m;
}

void Materials::update(const Vram& vram) { vram_ = vram; }

}  // namespace morvek_pc::renderer::materials
