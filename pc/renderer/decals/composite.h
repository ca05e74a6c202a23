// The blood composition: where many stains overlap, a coverage pass
// gathers per pixel the combined opacity, one stain triangle's identity
// and a proof that every stain there lies on one receiver; the composite
// pass then lets that one triangle draw with the combined opacity. Stains
// over different receivers blend as usual.
#pragma once

#include <optional>

#include <glm/mat4x4.hpp>

#include "pc/gpu/gpu.h"
#include "pc/renderer/size.h"

namespace morvek_pc::renderer {
struct Renderer;
}
namespace morvek_pc::renderer::configuration {
struct Context;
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
    gpu::BindGroupLayout layout;  // "Blood composition"
    gpu::RenderPipeline coverage;
    gpu::RenderPipeline composite;
    gpu::RenderPipeline snow_composite;
    std::optional<Targets> targets;

    // The pipelines from the context's scene module and layouts.
    static Composite create(const configuration::Context& context);

    // Targets at the given size: what a frame composes into, and what a
    // prepared change warms, so both have the same formats.
    void make_targets(const gpu::Device& device, Size size);

    // Every visible decal with its identities at vertex buffer 2, into the
    // bound pipeline: decal k as instance 1 + the triangles of the visible
    // decals before it, so both passes give one triangle one identity.
    void geometry(const Renderer& renderer, gpu::RenderPass& pass, const glm::mat4& view_projection) const;
};

}  // namespace morvek_pc::renderer::decals::composite
