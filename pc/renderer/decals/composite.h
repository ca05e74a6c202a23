// The blood composition: when many stains overlap, their coverage is first
// drawn into three full-screen targets (opacity, triangle identity, source
// tag) and then composited once over the scene.
#pragma once

#include <optional>

#include <glm/mat4x4.hpp>

#include "pc/gpu/gpu.h"

namespace morvek_pc::renderer {
struct Renderer;
}

namespace morvek_pc::renderer::decals::composite {

// Made at the renderer's size when composition is first chosen, kept until
// the decal list empties or the attachments change.
struct Targets {
    gpu::TextureView opacity;   // r16float
    gpu::TextureView identity;  // r32uint
    gpu::TextureView surface;   // rgba16float
    gpu::BindGroup group;       // "Blood composition textures"
};

struct Composite {
    gpu::RenderPipeline coverage;
    gpu::RenderPipeline composite;
    gpu::RenderPipeline snow_composite;
    gpu::BindGroupLayout targets_layout;
    std::optional<Targets> targets;

    // Every visible projected decal with its source ids at vertex buffer
    // 2, into the bound pipeline.
    void geometry(const Renderer& renderer, gpu::RenderPass& pass, const glm::mat4& view_projection) const;
};

}  // namespace morvek_pc::renderer::decals::composite
