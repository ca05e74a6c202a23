#include "pc/renderer/decals/composite.h"

#include "pc/renderer/renderer.h"

namespace morvek_pc::renderer::decals::composite {

void Composite::geometry(const Renderer& renderer, gpu::RenderPass& pass, const glm::mat4& view_projection) const {
    const auto frustum = culling::Frustum::create(view_projection);
    for (const auto& decal : renderer.decals) {
        if (!decal.projected || !decal.source_ids || decal.mesh.count == 0) continue;
        if (!frustum.contains(decal.bounds, kMargin)) continue;
        decal.mesh.bind(pass);
        pass.set_vertex_buffer(2, *decal.source_ids);
        decal.mesh.draw(pass, 0, decal.mesh.count);
    }
}

}  // namespace morvek_pc::renderer::decals::composite
