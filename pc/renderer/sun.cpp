#include "pc/renderer/sun.h"

namespace morvek_pc::renderer::sun {

gpu::TextureView target(const gpu::Device& device, uint32_t size) {
    gpu::TextureDescriptor d;
    d.label = "Directional shadow";
    d.size = {size, size, 1};
    d.format = gpu::TextureFormat::Depth32Float;
    d.usage = gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::TextureBinding;
    return device.create_texture(d).create_view();
}

}  // namespace morvek_pc::renderer::sun
