// The renderer's material manager: the group-2 layout "Decoded materials",
// the atlas with the material table, and a copy of the texture memory that
// texture changes are compared against. This form holds no entries yet: it
// starts with the initial atlas of side 1 and the single empty record.
#pragma once

#include <cstdint>

#include "assets/texture/vram.h"
#include "pc/gpu/gpu.h"
#include "pc/renderer/materials/atlas.h"

namespace morvek_pc::renderer::materials {

using morvek_assets::texture::Vram;

// Binding 0 the material images, 1 their sampler, 2 the table in the
// device's form, 3 the coverage classes; all for the fragment stage.
gpu::BindGroupLayout layout(const gpu::Device& device);

class Materials {
public:
    static Materials create(const gpu::Device& device, const gpu::Queue& queue, const Vram& vram);

    // Follows texture-memory changes; with no entries there is nothing to
    // read again, so it only keeps the new copy.
    void update(const Vram& vram);

    const gpu::BindGroupLayout& layout() const { return layout_; }
    const gpu::BindGroup& bind_group() const { return bind_group_; }
    const atlas::Atlas& atlas() const { return atlas_; }
    const Vram& vram() const { return vram_; }
    uint32_t layers_per_page() const { return layers_per_page_; }
    uint16_t upscale() const { return upscale_; }
    bool use_pack() const { return use_pack_; }

private:
    Vram vram_;
    atlas::Atlas atlas_;
    gpu::BindGroupLayout layout_;
    gpu::BindGroup bind_group_;
    uint32_t layers_per_page_ = 2;
    uint16_t upscale_ = 1;
    bool use_pack_ = true;
};

}  // namespace morvek_pc::renderer::materials
