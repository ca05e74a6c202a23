// Post-processing of the scene target into the output view. Its chain is
// built with its own component; until then no renderer holds one and the
// pass order draws the scene straight into its target.
#pragma once

#include <span>

#include <glm/mat4x4.hpp>

#include "pc/gpu/gpu.h"
#include "pc/lighting/light.h"
#include "pc/settings/graphics.h"

namespace morvek_pc::renderer::post {

class Post {
public:
    void prepare(const gpu::Queue& queue, const glm::mat4& view_projection, const settings::Graphics& graphics,
                 std::span<const lighting::Light> lights, float clock);
    void draw(gpu::CommandEncoder& encoder, const gpu::TextureView& output, bool bloom);

    // The scene colour target the scene pass draws into, and the depth view
    // the unprocessed HUD pass loads.
    const gpu::TextureView& scene_view() const { return scene_view_; }
    const gpu::TextureView& depth_view() const { return depth_view_; }

private:
    gpu::TextureView scene_view_;
    gpu::TextureView depth_view_;
};

}  // namespace morvek_pc::renderer::post
